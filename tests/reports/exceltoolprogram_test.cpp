// The spreadsheet tool programs: the real main window with the application type fixed as a
// tool program fixes it, over the type table the build ships. The start-up sets the tool up
// in the background panel and stops there: no server, no account set, no login.
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/panel.h"
#include "reports/exceltoolhost.h"
#include "reports/reportservices.h"
#include "shell/excel/excelapplication.h"
#include "shell/excel/excelfiles.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/applicationtype.h"
#include "tests/shell/shelltesting.h"

#include <QFile>
#include <QStackedWidget>
#include <QTabBar>

namespace {

class ExcelToolProgramTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeExcelToolObjects();
        RunningExcelInstance().reset();
        SetPlainMessageHandler([this](const QString &text) { plainMessages << text; });
    }
    void TearDown() override
    {
        SetFixedApplicationTypeCode(QString());
        ExcelToolStartFiles().clear();
        SetPlainMessageHandler({});
        OnExcelToolSheetListRefreshed() = {};
        FreeExcelToolObjects();
        RunningExcelInstance().reset();
    }
    QStringList plainMessages;
};

TEST_F(ExcelToolProgramTest, EachToolStartsWithoutServerAndShowsItsPanel)
{
    const struct {
        const char *code;
        const char16_t *name;
        QStringList buttons;
    } tools[] = {
        {"FinanceTool", u"财务工具", {QStringLiteral("生成【凭证(标准格式)列表】、【账簿】")}},
        {"WarehousePickingTool",
         u"仓库拣货工具",
         {QStringLiteral("生成【拣货路径】"), QStringLiteral("按出库数排序【货位】")}},
    };
    for (const auto &tool : tools) {
        SCOPED_TRACE(tool.code);
        plainMessages.clear();
        TShellTestContext env;
        // The type table as the build ships it, not the test folder's one-edition table.
        QFile::remove(DataFolders().SystemDataFolder + QStringLiteral("frmApplicationType.dataset"));
        env.context.Settings.ShippedSystemDataFolder =
            qEnvironmentVariable("TESMORA_BINARY_DIR") + QStringLiteral("/app/SystemData/");
        InstallReportServices(env.context);
        SetFixedApplicationTypeCode(QLatin1String(tool.code));
        // A workbook named on the command line is open from the start.
        const QString book = env.folder.Base() + QStringLiteral("/凭证.xlsx");
        {
            TWorkbook wb;
            TWorksheet &s = wb.AddSheet(QStringLiteral("Sheet1"));
            s.SetText(1, 1, QStringLiteral("日期"));
            WriteXlsxFile(wb, book);
        }
        ExcelToolStartFiles() = {book};

        TModalDriver driver;
        auto main = std::make_unique<TfrmMain>(env.context);
        ASSERT_TRUE(main->Created());
        EXPECT_EQ(env.context.ApplicationType.ApplicationTypeCode, QLatin1String(tool.code));
        main->resize(1280, 720);
        main->StartUp();

        EXPECT_TRUE(main->ToolMode());
        EXPECT_FALSE(main->Started()); // the log-in sequence never ran
        EXPECT_EQ(main->windowTitle(), QString::fromUtf16(tool.name));
        EXPECT_FALSE(env.call.ServerConnection.Connected());
        EXPECT_EQ(env.terminations, 0);
        EXPECT_TRUE(driver.Windows.isEmpty()) << driver.Windows.join(u',').toStdString();
        EXPECT_TRUE(main->pnlTab->isHidden());
        EXPECT_EQ(main->WorkArea->currentWidget(), main->RzPanelBackground);
        ASSERT_TRUE(RunningExcelInstance());
        ASSERT_EQ(RunningExcelInstance()->WorkbookCount(), 1);
        EXPECT_EQ(RunningExcelInstance()->Workbook(0)->Name, QStringLiteral("凭证.xlsx"));

        // The tool's panel in the background panel, with the tool's buttons and the
        // workbook from the command line listed.
        auto *picker = main->RzPanelBackground->findChild<TComboBoxEh *>(QLatin1String(ExcelToolFileControlName));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->currentText(), QStringLiteral("凭证.xlsx"));
        QStringList captions;
        for (const TButton *b : main->RzPanelBackground->findChildren<TButton *>())
            captions << b->text();
        for (const QString &caption : tool.buttons)
            EXPECT_TRUE(captions.contains(caption)) << caption.toStdString();
        EXPECT_TRUE(plainMessages.isEmpty()) << plainMessages.join(u'|').toStdString();
        main.reset();
        ExcelToolStartFiles().clear();
        RunningExcelInstance().reset();
    }
}

TEST_F(ExcelToolProgramTest, TheClientEditionIsNoTool)
{
    const struct {
        QString code;
        bool tool;
    } cases[] = {{QStringLiteral("FinanceTool"), true},
                 {QStringLiteral("WarehousePickingTool"), true},
                 {QStringLiteral("CarMaintenanceManagementTool"), true},
                 {QStringLiteral("EditionZeta"), false},
                 {QStringLiteral("financetool"), false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsExcelToolApplicationType(c.code), c.tool) << c.code.toStdString();
    EXPECT_EQ(CurrentEditionCode(), QStringLiteral("EditionZeta"));
    SetFixedApplicationTypeCode(QStringLiteral("WarehousePickingTool"));
    EXPECT_EQ(CurrentEditionCode(), QStringLiteral("WarehousePickingTool"));
    SetFixedApplicationTypeCode(QString());
    EXPECT_EQ(CurrentEditionCode(), QStringLiteral("EditionZeta"));
}

} // namespace
