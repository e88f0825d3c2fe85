// Pictures of the start-up for people to look at: the server, account-set and login
// dialogs, the main window after a log-in and the box of a call that waits, written as PNG files to
// <build folder>/screenshots/. Best run on an X display (Xvfb) with the CJK font installed.
#include "foundation/widgets/callwaitingbox.h"
#include "platform/inifile.h"
#include "platform/widgets/comboboxeh.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/selectserverdialog.h"
#include "shell/dialogs/selectuserdatabasedialog.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>

namespace {

using ScreenshotsTest = TMainWindowFixture;

} // namespace

TEST_F(ScreenshotsTest, StartUpDialogs)
{
    TModalDriver driver; // closes the connection box: no server listens here
    {
        TfrmSelectServer dialog(ctx());
        dialog.show();
        SaveScreenshot(&dialog, QStringLiteral("startup_server_dialog"));
    }
    {
        TIniFile(DataFolders().ConfigIniFileName)
            .writeString(QStringLiteral("Database"), QStringLiteral("DatabaseName"), QStringLiteral("demo"));
        TfrmSelectUserDatabase dialog(ctx());
        dialog.edtPassword->setText(QStringLiteral("907"));
        dialog.show();
        SaveScreenshot(&dialog, QStringLiteral("startup_account_set_dialog"));
    }
    {
        AddEmployeeModule(ctx().Metadata);
        env->data->AddEmployee(1, QStringLiteral("0001"), QStringLiteral("系统管理员"), QStringLiteral("admin"), true,
                               false, true);
        env->data->AddEmployee(2, QStringLiteral("0002"), QStringLiteral("王建国"), QStringLiteral("8888"), true);
        TIniFile(DataFolders().ConfigIniFileName)
            .writeString(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QStringLiteral("2"));
        TfrmEmployeeLogin dialog(ctx());
        dialog.show();
        dialog.edtPassword->setText(QStringLiteral("8888"));
        SaveScreenshot(&dialog, QStringLiteral("startup_login_dialog"));
    }
}

TEST_F(ScreenshotsTest, MainWindowAfterLogIn)
{
    ctx().Call.CurrentServerAddress = QStringLiteral("127.0.0.1");
    ctx().State.CurrentUserDatabaseName = QStringLiteral("demo");
    ctx().State.CurrentEmployeeName = QStringLiteral("系统管理员");
    ctx().State.CompanyName = QStringLiteral("杭州锦程服饰有限公司");
    env->data->System = true;
    // Shown for the picture; its start-up (due 500 ms after the first show) never comes:
    // the window is gone long before. Should it come, every dialog is cancelled.
    TModalDriver driver;
    driver.On([](QWidget *w) {
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        return true;
    });
    main->show();
    main->resize(1280, 720);
    main->InitForm();
    main->resize(1280, 720);
    main->SetMainFormCaption();
    ASSERT_TRUE(main->LoadTabForm(QStringLiteral("frmMapSystemNavigation"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmSaleOrder"), QString()));
    main->Refresh_PendingAuditProcedureOrder_Count(2);
    main->FormResize();
    SaveScreenshot(main.get(), QStringLiteral("startup_main_window"));
}

TEST_F(ScreenshotsTest, WaitingBoxOfACallThatWaits)
{
    TfrmCallWaiting box;
    box.ShowProgress(QStringLiteral("127.0.0.1:605"), 7'400);
    box.adjustSize();
    box.show();
    SaveScreenshot(&box, QStringLiteral("call_waiting_box"));
    EXPECT_EQ(box.lblSeconds->text(), QStringLiteral("已等待 7 秒"));
}
