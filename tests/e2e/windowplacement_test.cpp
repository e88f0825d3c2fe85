// The main window and the map windows of the demo account set on a screen of a fixed size
// (1600 x 1000, offscreen, with window frames), after the whole start-up against the real
// stand-in: the main window is maximised with its frame on the screen, a map opened from
// its menu button floats under that button inside the work area (the production map,
// taller than the screen, scrolls to its buttons), the home map's exit and Esc close it
// without an empty tab, every enabled map item has a screen to open and every other one
// says why it waits, the module search, the rights screen and the rename pop-up act.
// Pictures: the main window with a map under its button, and the English main window.
#include "foundation/recorditeration.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/inifile.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "shell/common/basedatachooser.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/map/basemap.h"
#include "shell/rights/employeerightseditor.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/scriptededitform.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

constexpr int ScreenWidth = 1600;
constexpr int ScreenHeight = 1000;

using TFixedScreen = TFixedScreenOf<ScreenWidth, ScreenHeight>;

class WindowPlacementE2E : public TFixedScreen, public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, ScreenWidth, ScreenHeight));
        TDemoMainWindowE2E::SetUp();
        RegisterRightsEditorScreens(*env->context.FormFactory);
    }
    void start()
    {
        StartMainWindow(true);
        // The pending-approval window of the start-up is not looked at here.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && !qobject_cast<TModuleForm *>(w))
                w->close();
        QCoreApplication::processEvents();
    }

    QRect workArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The caption label of the main window's menu button of a map.
    QWidget *menuCaption(const QString &code)
    {
        const QList<QPointer<QWidget>> &controls = main->MenuControlList;
        for (int i = 2; i < controls.size(); i += main->pControlCountInGroup)
            if (controls[i] && HelpKeyword(controls[i]) == code)
                return controls[i];
        return nullptr;
    }
    // What the screen shows: the main window and every window of its own above it.
    QImage screenPicture()
    {
        QCoreApplication::processEvents();
        QImage picture(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        QPainter painter(&picture);
        painter.drawPixmap(main->geometry().topLeft(), main->grab());
        for (TModuleForm *form : ctx().Forms->Forms())
            if (form->isWindow() && form->isVisible())
                painter.drawPixmap(form->geometry().topLeft(), form->grab());
        return picture;
    }
};

} // namespace

TEST_F(WindowPlacementE2E, TheMainWindowIsMaximisedWithItsFrameOnTheScreen)
{
    start();
    ASSERT_TRUE(RunUntil([&] { return main->isMaximized() && main->geometry().width() > 1000; }));
    EXPECT_TRUE(workArea().contains(main->frameGeometry()))
        << main->frameGeometry().x() << "," << main->frameGeometry().y();
    EXPECT_EQ(main->MainFormHeight, main->height());
}

TEST_F(WindowPlacementE2E, AMenuButtonFloatsItsMapUnderItAndATallMapScrollsToItsButtons)
{
    start();
    ASSERT_TRUE(RunUntil([&] { return main->isMaximized(); }));
    const struct {
        const char *code;
        bool taller;
    } maps[] = {{"frmMapSale", false}, {"frmMapManufacture", true}};
    for (const auto &m : maps) {
        const QString code = QLatin1String(m.code);
        SCOPED_TRACE(m.code);
        QWidget *caption = menuCaption(code);
        ASSERT_NE(caption, nullptr);
        ASSERT_TRUE(CallOnClick(caption));
        TfrmBaseMap *floating = map(code);
        ASSERT_NE(floating, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(floating->isWindow());
        EXPECT_TRUE(floating->isVisible());
        const QPoint under = caption->mapToGlobal(QPoint(0, caption->height()));
        EXPECT_EQ(floating->geometry().top(), under.y());
        EXPECT_TRUE(workArea().contains(floating->frameGeometry()));
        const QSize content = floating->WindowContentSize();
        EXPECT_EQ(content.height() > workArea().height(), m.taller) << content.height();
        auto *exit = floating->findChild<TButton *>(QStringLiteral("btnExit"));
        ASSERT_NE(exit, nullptr);
        ASSERT_NE(floating->scrMain, nullptr);
        if (m.taller) {
            // Shorter than its content: it scrolls, and scrolled down its exit is there.
            EXPECT_EQ(floating->geometry().bottom(), workArea().bottom());
            EXPECT_TRUE(floating->scrMain->verticalScrollBar()->isVisible());
            floating->scrMain->ensureWidgetVisible(exit);
            QCoreApplication::processEvents();
            const QRect seen(floating->scrMain->viewport()->mapFromGlobal(exit->mapToGlobal(QPoint(0, 0))),
                             exit->size());
            EXPECT_TRUE(floating->scrMain->viewport()->rect().contains(seen));
            SaveScreenshot(floating, QStringLiteral("map_production_scrolled"));
        } else {
            EXPECT_EQ(floating->size(), content);
            EXPECT_FALSE(floating->scrMain->verticalScrollBar()->isVisible());
            const QImage picture = screenPicture();
            EXPECT_TRUE(picture.save(ScreenshotFolder() + QStringLiteral("/main_window_with_map.png")));
        }
        exit->click();
        EXPECT_FALSE(floating->isVisible());
    }
}

TEST_F(WindowPlacementE2E, TheHomeMapsExitAndEscCloseItWithoutAnEmptyTab)
{
    start();
    TfrmBaseMap *home = map(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(main->WorkArea->currentWidget(), home);
    // In its tab the map fills the work area (less room than the map would scroll).
    EXPECT_EQ(home->size(), main->WorkArea->size());
    auto *exit = home->findChild<TButton *>(QStringLiteral("btnExit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("退出 (Esc)"));
    exit->click();
    EXPECT_FALSE(home->isVisible());
    QWidget *shown = main->WorkArea->currentWidget();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible()); // another screen or the background, never an empty page
    EXPECT_EQ(main->TabFormNames().first(), QStringLiteral("frmMapSystemNavigation"));

    main->ShowHomeMap();
    EXPECT_EQ(main->WorkArea->currentWidget(), home);
    EXPECT_TRUE(home->isVisible());
    // Esc where the user presses it: on a control of the map that has the focus.
    QApplication::setActiveWindow(main.get());
    exit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), exit);
    PressKey(main.get(), Qt::Key_Escape);
    EXPECT_FALSE(home->isVisible());
    EXPECT_TRUE(main->WorkArea->currentWidget()->isVisible());
}

TEST_F(WindowPlacementE2E, EveryEnabledMapItemOpensAScreenAndEveryWaitingOneSaysWhy)
{
    start();
    QStringList maps{QStringLiteral("frmMapSystemNavigation")};
    for (int i = 0; i + 2 < main->MenuControlList.size(); i += main->pControlCountInGroup)
        maps << HelpKeyword(main->MenuControlList[i + 2]);
    ASSERT_GT(maps.size(), 5);
    int enabled = 0, waiting = 0;
    for (const QString &code : maps) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(ctx().Forms->HasScreen(code));
        TModuleForm *form = nullptr;
        ASSERT_TRUE(ctx().Forms->OpenModule(*ctx().Metadata.Modules.GetModuleByCode(code), QString(), &form));
        auto *m = qobject_cast<TfrmBaseMap *>(form);
        ASSERT_NE(m, nullptr);
        for (const MapItemRecordType &item : m->MapItemList) {
            QWidget *control = item.RelatedControl;
            // Shapes are drawing, not controls: they take no clicks.
            if (!control || !control->isVisibleTo(m) || item.ModuleCode.isEmpty() || item.ControlTypeCode == u"Shape")
                continue;
            SCOPED_TRACE(item.ModuleCode.toStdString());
            if (control->isEnabled()) {
                ++enabled;
                EXPECT_TRUE(ctx().Forms->HasScreen(item.ModuleCode)) << item.ControlTypeCode.toStdString();
            } else if (!ctx().Forms->HasScreen(item.ModuleCode)) {
                ++waiting;
                EXPECT_EQ(control->toolTip(), NoScreenYetText());
            }
        }
        for (const char *button : {"btnExit", "btnRefresh"})
            EXPECT_NE(m->findChild<TButton *>(QLatin1String(button)), nullptr);
        if (m->isWindow())
            m->close();
    }
    EXPECT_GT(enabled, 0);
    EXPECT_GT(waiting, 0);
    // Without a help site there is no help icon and the application name is no link.
    EXPECT_EQ(main->findChild<QWidget *>(QStringLiteral("btnOperatingInstruction")), nullptr);
}

TEST_F(WindowPlacementE2E, TheModuleSearchAndTheRightsScreenAskThroughAList)
{
    start();
    TfrmBaseMap *home = map(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_NE(home, nullptr);
    // The search lists the demo's modules in the module list's picker; choosing "员工操作权限"
    // opens the rights screen, which asks for the employee in the employee list's picker.
    QStringList modules, employees;
    QString chooseModule = QStringLiteral("员工操作权限"), chooseEmployee = QStringLiteral("王建国");
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *list = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
        // Once its select bar shows; each picker is answered once.
        if (!list || !list->btnSelect || !list->btnSelect->isVisible() || dialog->property("answered").toBool())
            return false;
        dialog->setProperty("answered", true);
        const bool employeeList = list->MP->ModuleCode == QLatin1String("frmEmployee");
        const QString nameField = employeeList ? QStringLiteral("EmployeeName") : QStringLiteral("ModuleName");
        TClientDataSet &rows = *list->dtsBaseData;
        QStringList lines;
        for (rows.First(); !rows.Eof(); rows.Next())
            lines << rows.FieldByName(nameField).AsString();
        (employeeList ? employees : modules) = lines;
        const QString choice = employeeList ? chooseEmployee : chooseModule;
        if (choice.isEmpty() || !LocateByFieldList(rows, nameField, choice)) {
            list->btnExit->click();
            return true;
        }
        list->btnSelect->click();
        return true;
    });
    auto *search = home->findChild<TButton *>(QStringLiteral("btnSearch"));
    ASSERT_NE(search, nullptr);
    search->click();
    EXPECT_TRUE(modules.contains(QStringLiteral("员工操作权限")));
    EXPECT_FALSE(modules.contains(QStringLiteral("模块字段"))); // a system module (number below 10000)
    auto *rights = qobject_cast<TfrmEmployeeModuleOperationRight *>(
        ctx().Forms->FindFormByName(QStringLiteral("frmEmployeeModuleOperationRight")));
    ASSERT_NE(rights, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !employees.isEmpty(); }));
    // Employees who may log in and are no system employees.
    EXPECT_FALSE(employees.contains(QStringLiteral("系统管理员")));
    EXPECT_TRUE(employees.contains(QStringLiteral("李梅")));
    ASSERT_TRUE(RunUntil([&] { return rights->Editor() && rights->Editor()->EmployeeNo == 2; }));
    EXPECT_TRUE(rights->isVisible());
    EXPECT_EQ(main->WorkArea->currentWidget(), rights);

    // Cancelling the question closes the screen (the user's own choice, no message).
    main->RzPageControlNavigatorClose(main->TabIndexOfForm(QStringLiteral("frmEmployeeModuleOperationRight")));
    employees.clear();
    chooseEmployee.clear();
    ASSERT_TRUE(ctx().Forms->OpenModuleByCode(QStringLiteral("frmEmployeeModuleOperationRight"), QString()));
    ASSERT_TRUE(RunUntil([&] { return !employees.isEmpty() && !rights->isVisible(); }));
    EXPECT_FALSE(main->TabFormNames().contains(QStringLiteral("frmEmployeeModuleOperationRight")));
}

TEST_F(WindowPlacementE2E, TheRenamePopUpOfMapItemsActsThroughTheShellsWiring)
{
    start();
    // The caption pop-up of field labels is wired too.
    EXPECT_TRUE(bool(ModuleFieldControlSeams().PopupToEditUserModuleField));
    ASSERT_TRUE(bool(EditUserModuleNameHook()));
    TfrmBaseMap *home = map(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_NE(home, nullptr);
    QWidget *item = itemOf(home, QStringLiteral("frmMapSale"));
    ASSERT_NE(item, nullptr);

    // Offers "修改" when asked, and picks it.
    QStringList offered;
    const auto answerMenu = [&offered] {
        QTimer::singleShot(20, [&offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                offered << a->text();
            menu->setActiveAction(menu->actions().value(0));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
        });
    };

    // Without an edit screen for the name rows (made a placeholder here): nothing is offered.
    ctx().FormFactory->RegisterClass(QStringLiteral("TfrmBaseDataEdit"), TModuleFormCreator(),
                                     {QStringLiteral("TfrmBase")});
    answerMenu();
    home->ItemOnContextPopup(item, QPoint(4, 4));
    {
        QEventLoop wait; // lets the timer above look for a menu
        QTimer::singleShot(100, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_TRUE(offered.isEmpty());

    // With the edit screen: "修改" edits the account set's name row of the module.
    RegisterScriptedEditForm(*ctx().FormFactory);
    int editedModule = 0;
    QStringList presets;
    ctx().EditBaseDataRecordByModule = [&](TAppContext &, int moduleNo, QString &, const QStringList &values, bool,
                                           QString &) {
        editedModule = moduleNo;
        presets = values;
        return true;
    };
    answerMenu();
    home->ItemOnContextPopup(item, QPoint(4, 4));
    EXPECT_EQ(offered, QStringList{QStringLiteral("修改")});
    const TModuleClass *names = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmUserModule"));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(editedModule, names->ModuleNo);
    const int saleNo = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmMapSale"))->ModuleNo;
    EXPECT_TRUE(presets.contains(QStringLiteral("ModuleNo=") + QString::number(saleNo))) << presets.join(u';').toStdString();
    // The rename takes effect at the next login, and says so.
    ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty(); }));
    EXPECT_TRUE(driver.Messages[0].title.contains(QStringLiteral("重新登陆之后才会生效。")));
    driver.Messages.clear();
}

TEST_F(WindowPlacementE2E, TheEnglishMainWindow)
{
    TIniFile(DataFolders().ConfigIniFileName).writeString(QStringLiteral("Language"), QStringLiteral("LanguageFlag"),
                                                         QStringLiteral("1"));
    start();
    ASSERT_TRUE(RunUntil([&] { return main->isMaximized(); }));
    QWidget *sale = menuCaption(QStringLiteral("frmMapSale"));
    ASSERT_NE(sale, nullptr);
    EXPECT_TRUE(qobject_cast<TLabel *>(sale)->text().startsWith(QStringLiteral("Sales")))
        << qobject_cast<TLabel *>(sale)->text().toStdString();
    ASSERT_TRUE(CallOnClick(sale));
    const QImage picture = screenPicture();
    EXPECT_TRUE(picture.save(ScreenshotFolder() + QStringLiteral("/main_window_english.png")));
}

// The pending-approval badge stands beside the employee's name, not over its end.
TEST_F(WindowPlacementE2E, TheApprovalBadgeStandsClearOfTheEmployeesName)
{
    start();
    QWidget *name = main->findChild<QWidget *>(QStringLiteral("lblTitle_当前登陆员工"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(main->Label_MyPendingAuditProcedureOrder_Count, nullptr);
    const QRect badge = main->Label_MyPendingAuditProcedureOrder_Count->geometry();
    EXPECT_GT(badge.left(), name->geometry().right()) << badge.left() << " vs " << name->geometry().right();
}
