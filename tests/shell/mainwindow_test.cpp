// The main window's own work: the clock, the question about unsaved orders when it closes,
// the title row and module menu, the caption, and an installation without its
// application type.
#include "foundation/datefunctions.h"
#include "foundation/programclock.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/startup/startupsequence.h"
#include "tests/shell/mainwindowfixture.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QMessageBox>

namespace {
// An order screen whose save can be told to fail.
class TFakeOrderScreen final : public TModuleForm {
public:
    using TModuleForm::TModuleForm;
    // An order counts as unsaved for exactly as long as `editing` stays true.
    bool HasUnsavedOrder() const override { return editing; }
    // Every call is counted, including failed ones. `editing` is cleared only when `saveWorks` is
    // set, and the result is returned, so a failed save leaves the order unsaved.
    bool SaveUnsavedOrder() override
    {
        ++saves;
        if (saveWorks)
            editing = false;
        return saveWorks;
    }
    bool editing = true;
    bool saveWorks = true;
    int saves = 0;
};
} // namespace

using MainWindowTest = TMainWindowFixture;

// Each call of the one-second timer handler advances the program clock by one second. When the
// clock crosses the hour, the handler reads the server's time instead, and every registered
// periodic procedure runs on every tick.
TEST_F(MainWindowTest, TheClockAdvancesAndReadsTheServerOnTheHour)
{
    int serverReads = 0;
    // The server query is replaced by a counter that returns a time 30 seconds past the hour. Each
    // read shows as a jump in the clock, not a one-second step.
    ProgramClock().queryServer = [&] {
        ++serverReads;
        return EncodeDateTime(2024, 3, 1, 10, 0, 30); // the server's clock runs ahead
    };
    ProgramClock().Set(EncodeDateTime(2024, 3, 1, 9, 59, 58));
    QStringList ticks;
    int screenA = 0, screenB = 0;
    // The addresses of the two ints serve only as owners for the registered procedures.
    ctx().PeriodicProcedures.Add(&screenA, [&](QObject *) { ticks << QStringLiteral("A"); });
    // This procedure throws on every tick. The expected "BABABA" shows that the error stops
    // neither the other procedure nor later ticks.
    ctx().PeriodicProcedures.Add(&screenB, [&](QObject *) {
        ticks << QStringLiteral("B");
        throw EAppError(QStringLiteral("a broken timed procedure"));
    });

    // From 09:59:58 the first tick gives 09:59:59 with no read. The second reaches 10:00:00 and
    // reads the server, giving 10:00:30. The third steps to 10:00:31 without another read.
    struct Step {
        const char *after;
        int reads;
    } steps[] = {{"09:59:59", 0}, {"10:00:30", 1}, {"10:00:31", 1}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.after);
        main->tmr1sForServerDateTimeTimer();
        // Only the text from index 11 onward is compared, so the date part of the text is left
        // out.
        EXPECT_EQ(DateTimeToText(ServerDateTime()).mid(11), QLatin1String(s.after));
        EXPECT_EQ(serverReads, s.reads);
    }
    EXPECT_EQ(ticks.join(QString()), QStringLiteral("BABABA")) << "last added first, on every tick";
}

// Closing asks one question that names every screen with an unsaved order. The answer decides
// whether those screens are saved and whether the window may close.
TEST_F(MainWindowTest, ClosingAsksAboutUnsavedOrdersAndKeepsTheWindowWhenASaveFails)
{
    QList<TFakeOrderScreen *> screens;
    // Every module of class TfrmBaseOrder is built as a fake, and each fake is kept so its state
    // can be set and read.
    ctx().FormFactory->RegisterClass(QStringLiteral("TfrmBaseOrder"), [&](TAppContext &c, const QString &cls) {
        auto *s = new TFakeOrderScreen(c, cls);
        screens << s;
        return s;
    });
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmGoods"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmSaleOrder"), QString()));
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmPurchaseOrder"), QString()));
    // Only the sale and purchase orders use TfrmBaseOrder. The goods screen is opened but has no
    // order to ask about.
    ASSERT_EQ(screens.size(), 2);

    struct Case {
        const char *what;
        int key;            // the answer; 0: no question expected
        bool firstSaves;    // how the first order's save ends
        bool closes;        // what ApplicationCheckUnsavedData answers
        int savesExpected;  // saves called on each screen
    } cases[] = {
        {"保存, every save works", Qt::Key_Return, true, true, 1},
        {"保存, one save fails: the window stays", Qt::Key_Return, false, false, 1},
        {"否 closes without saving", Qt::Key_N, true, true, 0},
        {"Escape keeps the window", Qt::Key_Escape, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // State is reset per case, because the previous case changed `editing` and the save
        // counts.
        for (TFakeOrderScreen *s : screens) {
            s->editing = true;
            s->saveWorks = true;
            s->saves = 0;
        }
        // Even when the first save fails, the second screen is still saved once. A failed save
        // only makes ApplicationCheckUnsavedData answer false.
        screens[0]->saveWorks = c.firstSaves;
        TModalDriver driver;
        QString question;
        driver.On([&](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d)
                return false;
            question = d->txtTitle->toPlainText();
            // For N the character "n" is sent along with the key code.
            PressKey(d, c.key, Qt::NoModifier, c.key == Qt::Key_N ? QStringLiteral("n") : QString());
            // If the key did not close the box, it is rejected so the modal loop ends and the test
            // cannot hang.
            if (d->isVisible())
                d->reject();
            return true;
        });
        EXPECT_EQ(main->ApplicationCheckUnsavedData(), c.closes);
        // The question names the screens whose data is unsaved (the box shows CR LF as one break).
        EXPECT_EQ(question, QStringLiteral("【销售订单】、【采购订单】：数据未保存。\n是否要保存？"));
        for (TFakeOrderScreen *s : screens)
            EXPECT_EQ(s->saves, c.savesExpected);
    }

    // Without an order in editing nothing is asked.
    for (TFakeOrderScreen *s : screens)
        s->editing = false;
    // This driver has no handler. An empty `Windows` list proves that no modal window was opened
    // at all.
    TModalDriver driver;
    EXPECT_TRUE(main->ApplicationCheckUnsavedData());
    EXPECT_TRUE(driver.Windows.isEmpty());

    // The close event follows the answer.
    screens[1]->editing = true;
    // Return chooses to save, and this save fails, so the close event must come back ignored.
    screens[1]->saveWorks = false;
    driver.On([](QWidget *w) {
        if (auto *d = qobject_cast<TfrmMessageDialog *>(w)) {
            PressKey(d, Qt::Key_Return);
            return true;
        }
        return false;
    });
    QCloseEvent event;
    QCoreApplication::sendEvent(main.get(), &event);
    EXPECT_FALSE(event.isAccepted());
}

// The title row shows the login details. The menu gets one group per allowed top-level map, each
// group made of five controls whose first control carries the map's code.
TEST_F(MainWindowTest, TheTitleShowsTheLoginAndOneMenuGroupPerTopLevelMapAllowed)
{
    ctx().Call.CurrentServerAddress = QStringLiteral("127.0.0.1");
    ctx().State.CurrentUserDatabaseName = QStringLiteral("demo");
    ctx().State.CurrentEmployeeName = QStringLiteral("王建国");
    ctx().State.CompanyName = QStringLiteral("杭州锦程服饰有限公司");
    struct Case {
        const char *what;
        bool system;
        QSet<int> granted;
        QStringList groups;
    } cases[] = {
        // frmMapHidden is invisible, frmMapSub no multiple of 1000, the home map never a group.
        {"a system employee", true, {}, {"frmMapSales", "frmMapPurchase"}},
        {"an employee without the purchase right", false, {1000}, {"frmMapSales"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A system employee sees every group. Otherwise only maps whose right number is in
        // `Granted` appear, so {1000} leaves out purchase.
        env->data->System = c.system;
        env->data->Granted = c.granted;
        // InitForm is called again for each case. The expected lists show that groups from the
        // previous case do not remain.
        main->InitForm();
        QStringList groups;
        // The list is stepped one group at a time, and the first control of each group gives the
        // map code through its help keyword.
        for (int i = 0; i < main->MenuControlList.size(); i += main->pControlCountInGroup)
            groups << HelpKeyword(main->MenuControlList[i]);
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(main->pControlCountInGroup, 5);
        for (const QString &code : groups) {
            // Each group has a message-count label and a shape, both named after the map's code.
            EXPECT_NE(main->findChild<TLabel *>(QStringLiteral("dynamicLabel_") + code + QStringLiteral("_MessageCount")),
                      nullptr);
            EXPECT_NE(main->findChild<QWidget *>(QStringLiteral("dynamicShape_") + code + QStringLiteral("_MessageCount")),
                      nullptr);
        }
    }
    auto *employee = main->findChild<TLabel *>(QStringLiteral("lblTitle_当前登陆员工"));
    ASSERT_NE(employee, nullptr);
    EXPECT_EQ(employee->text(), QStringLiteral("王建国"));
    EXPECT_EQ(main->findChild<TLabel *>(QStringLiteral("lblTitle_账套"))->text(), QStringLiteral("demo"));
    // The title panel's height is taken from the top of the last menu control plus fixed offsets.
    EXPECT_EQ(main->pnlTitle->height(), main->MenuControlList.last()->y() + 24 + 4 + 16);

    main->SetMainFormCaption();
    // The caption is the company name followed by the edition and version text.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("杭州锦程服饰有限公司 服装生产版 v653"));
    // The pending-approval count is shown as plain text.
    main->Refresh_PendingAuditProcedureOrder_Count(3);
    EXPECT_EQ(main->Label_MyPendingAuditProcedureOrder_Count->text(), QStringLiteral("3"));
}

// If the application-type file is missing, or holds no row for the sixth edition, construction
// ends the program after an error box. The expected termination count of one and the unset
// `Created` show this.
TEST(MainWindowInstallTest, WithoutItsApplicationTypeTheProgramEndsBeforeAnyDialog)
{
    TestApp();
    struct Case {
        const char *what;
        bool fileThere;
        const char *code;
    } cases[] = {{"no file", false, "EditionZeta"}, {"no row of the sixth edition", true, "EditionOther"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TShellTestContext env;
        // The file is removed first, so a file written by a previous case cannot satisfy this one.
        QFile::remove(DataFolders().SystemDataFolder + QStringLiteral("frmApplicationType.dataset"));
        if (c.fileThere)
            WriteApplicationTypeFile(DataFolders().SystemDataFolder, QLatin1String(c.code));
        QString shown;
        // The program's own error box (错误), as every message of it.
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<TfrmMessageDialog *>(QApplication::activeModalWidget())) {
                shown = box->txtTitle->toPlainText();
                box->reject();
            }
        });
        TfrmMain main(env.context);
        EXPECT_FALSE(main.Created());
        EXPECT_EQ(env.terminations, 1);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("System Error: Can not Init Application Type."))) << shown.toStdString();
    }
}

TEST_F(MainWindowTest, ClosingTheMainWindowClosesEveryWindowOfTheProgramAndEndsIt)
{
    // The windows that stand on their own beside the main window: a map opened from the
    // menu, the employee's pending approvals, a dialog left open.
    auto pending = std::make_unique<QWidget>();
    pending->setObjectName(QStringLiteral("frmMyPendingAuditProcedureOrder"));
    // Opening pending approvals is replaced by a function that shows the test's widget and reports
    // two rows.
    ctx().ShowMyPendingAuditOrders = [&](TAppContext &, int &rowCount) -> QWidget * {
        pending->show();
        rowCount = 2;
        return pending.get();
    };
    int rowCount = 0;
    ASSERT_EQ(ctx().ShowMyPendingAuditOrders(ctx(), rowCount), pending.get());
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmMapSales"), QString()));
    TModuleForm *map = forms().FindFormByName(QStringLiteral("frmMapSales"));
    ASSERT_NE(map, nullptr);
    // The map opened from the menu is its own top-level window, not a child of the main window.
    ASSERT_TRUE(map->isWindow());
    QDialog dialog;
    dialog.show();
    // The main window is not shown: showing it would start the log-in sequence.
    ASSERT_TRUE(pending->isVisible() && map->isVisible() && dialog.isVisible());

    // A refused close (an unsaved order kept) ends nothing.
    auto *order = new TFakeOrderScreen(ctx(), QStringLiteral("TfrmBaseOrder"));
    // The factory hands out the single order made above, so its `editing` can be changed after it
    // opens.
    ctx().FormFactory->RegisterClass(QStringLiteral("TfrmBaseOrder"), [&](TAppContext &, const QString &) { return order; });
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmSaleOrder"), QString()));
    {
        TModalDriver driver;
        driver.On([](QWidget *w) {
            if (auto *d = qobject_cast<TfrmMessageDialog *>(w)) {
                // Rejecting the box counts as Escape, so close is refused and nothing is hidden or
                // ended.
                d->reject(); // Escape: the window stays
                return true;
            }
            return false;
        });
        EXPECT_FALSE(main->close());
    }
    EXPECT_TRUE(pending->isVisible() && map->isVisible() && dialog.isVisible());
    EXPECT_EQ(env->terminations, 0);

    // Closed: every window goes with it and the program is asked to end.
    order->editing = false;
    // With nothing left unsaved, no question is asked and close succeeds. The window closes the
    // other windows and asks for termination exactly once.
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(pending->isVisible());
    EXPECT_FALSE(map->isVisible());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(env->terminations, 1);
}
