// The whole start-up of the client, under the offscreen platform, against the real
// stand-in server with the demo account set over a real socket: the dialogs confirm
// themselves by their auto-login countdowns, and the test reads what the server was
// asked, in order, and what the main window shows afterwards. Also the two ways the
// start-up ends the program: a server of another version, and a cancelled login.
#include "basedata/basedataservices.h"
#include "basedata/datarecyclebinform.h"
#include "foundation/scrambledtext.h"
#include "shell/modulepath/modulepathbar.h"
#include "shell/modulepath/modulepathservices.h"
#include "orders/screen/orderservices.h"
#include "platform/inifile.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcsocketstream.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "reports/exceltoolhost.h"
#include "reports/exceltoolwrapper.h"
#include "reports/reportservices.h"
#include "reports/showtableform.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/versioncheck.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/startup/cachedataservices.h"
#include "shell/startup/startupsequence.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/e2e/recordingstream.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/appserverprocess.h"

#include <QDir>
#include <QStackedWidget>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

// What marks a local step of the log-in sequence in the list of server calls.
const QString StepMark = QStringLiteral("step:");

// One client start against a stand-in: the data folder, Config.ini set for auto-login,
// the recorded calls and the messages the user was shown.
class StartupTest : public TWithApp, public ::testing::Test {
protected:
    void startServer(const QStringList &arguments = {})
    {
        server = std::make_unique<TAppServerProcess>(arguments);
        ASSERT_GT(server->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallProgramServices(env->context);
        env->call.ServerConnection.SetStreamFactory(
            [this](const QString &host, int port, const TRpcTimeouts &timeouts) -> std::unique_ptr<TRpcStream> {
                return std::make_unique<TRecordingStream>(RpcTcpStreamFactory()(host, port, timeouts), calls);
            });
        SetInDevelopmentMode(true); // self-closing hints wait 1 second
        // The local steps of the log-in sequence go into the same list as the server calls,
        // so the test sees which step made which call.
        SetStartupStepObserver([this](const QString &step) { calls << StepMark + step; });
    }

    void configure(bool employeeAutoLogin)
    {
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"), employeeAutoLogin);
    }

    // Shows the main window and runs until the start-up has finished or ended the program.
    void run()
    {
        main = std::make_unique<TfrmMain>(env->context);
        ASSERT_TRUE(main->Created());
        main->show();
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
    }

    QStringList messageTitles() const
    {
        QStringList out;
        for (const TSeenMessage &m : driver.Messages)
            out << m.title;
        return out;
    }

    void TearDown() override
    {
        SetStartupStepObserver({});
        main.reset();
        env.reset();
        server.reset();
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    QStringList calls;
    TModalDriver driver;
};

// The local steps of the log-in sequence, in the order they began.
QStringList Steps(const QStringList &log)
{
    QStringList out;
    for (const QString &entry : log)
        if (entry.startsWith(StepMark))
            out << entry.mid(StepMark.size());
    return out;
}

// The server calls without the step marks.
QStringList ServerCalls(const QStringList &log)
{
    QStringList out;
    for (const QString &entry : log)
        if (!entry.startsWith(StepMark))
            out << entry;
    return out;
}

// The server calls made during each step.
QMap<QString, QStringList> CallsByStep(const QStringList &log)
{
    QMap<QString, QStringList> out;
    QString step;
    for (const QString &entry : log) {
        if (entry.startsWith(StepMark))
            step = entry.mid(StepMark.size());
        else
            out[step] << entry;
    }
    return out;
}

// Every name of `expected` appears in `calls`, in that order (other calls may lie between).
::testing::AssertionResult InOrder(const QStringList &calls, const QStringList &expected)
{
    int at = 0;
    for (const QString &name : expected) {
        const int found = int(calls.indexOf(name, at));
        if (found < 0)
            return ::testing::AssertionFailure() << name.toStdString() << " missing after position " << at
                                                 << " in: " << calls.join(u' ').toStdString();
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(StartupTest, AutoLoginRunsTheWholeStartUpAndBuildsTheMainWindow)
{
    startServer();
    configure(true);
    // A first start: no system table of an account set is stored yet, the language table
    // among them.
    const bool languageStored =
        QFile::exists(QDir(DataFolders().SystemDataFolder).filePath(QStringLiteral("frmSystemLanguage.dataset")));
    EXPECT_FALSE(languageStored);
    run();
    ASSERT_TRUE(main->Started()) << "messages: " << messageTitles().join(u'|').toStdString();
    EXPECT_EQ(env->terminations, 0);

    // The local steps in the log-in sequence's order: the shared dialogs and the language
    // table before the server dialog; the metadata, the captions, the cache, the column
    // widths, the account set's information and the switches between the account set and
    // the login; after the login the recent log, the system data, the company, the clock,
    // the shared forms, the edit counter, the date ranges, the badge counters, the number
    // input, the common controls and the module-path bar.
    QStringList expectedSteps{QStringLiteral("CreateSharedDialogs"),
                              QStringLiteral("LoadLanguageTable"),
                              QStringLiteral("ShowSelectServerDialog"),
                              QStringLiteral("CallServerIsOnTesmoraCloud"),
                              QStringLiteral("CheckClientVersion"),
                              QStringLiteral("ShowSelectUserDatabaseDialog"),
                              QStringLiteral("InitModules"),
                              QStringLiteral("ApplyUserModuleFieldCaptions"),
                              QStringLiteral("InitBaseDataCache"),
                              QStringLiteral("LoadColumnWidths"),
                              QStringLiteral("LoadUserDatabaseInfo"),
                              QStringLiteral("ApplyGoodsFeatureSwitches"),
                              QStringLiteral("ShowEmployeeLoginDialog"),
                              QStringLiteral("BuildConnectionErrorText"),
                              QStringLiteral("InitRecentLog"),
                              QStringLiteral("LoadAllModuleSystemData"),
                              QStringLiteral("LoadCompanyInfo"),
                              QStringLiteral("RefreshServerNow"),
                              QStringLiteral("CreateSharedFormsAfterLogin"),
                              QStringLiteral("WriteSystemDataEditCount"),
                              QStringLiteral("RegisterDateRanges"),
                              QStringLiteral("InitModuleRecordCountFunctions"),
                              QStringLiteral("CreateInputNumber"),
                              QStringLiteral("CreateCommonControls"),
                              QStringLiteral("CreateModulePathForm"),
                              QStringLiteral("Done")};
    // Without a stored language table the first load fails; the table is loaded again from
    // the account set's system data right after the metadata and the captions.
    if (!languageStored)
        expectedSteps.insert(expectedSteps.indexOf(QStringLiteral("InitBaseDataCache")),
                             QStringLiteral("LoadLanguageTable"));
    EXPECT_EQ(Steps(calls), expectedSteps);

    // Each server call falls in the step that needs it, or travels ahead with the call of an
    // earlier step that the later one does not depend on: the version with the hosted-service
    // query, the account set's information behind its check, the company and the clock behind
    // the employee's proof, and with them what the main window asks first: the pending
    // approvals with the approval types they show and, for the administrator, the orders
    // waiting behind the menu buttons.
    const QMap<QString, QStringList> byStep = CallsByStep(calls);
    const struct {
        const char *step;
        const char *call;
    } homes[] = {
        {"ShowSelectServerDialog", "TestConnectToServer"},
        {"CallServerIsOnTesmoraCloud", "ServerIsOnTesmoraCloud"},
        {"CallServerIsOnTesmoraCloud", "GetVersionNo"},
        {"ShowSelectUserDatabaseDialog", "ServerCheckDatabase"},
        {"InitModules", "InterfaceGetSystemDataByIndexList"}, // every system table in one call
        // the employees, his rights, the company, the approval types
        {"ShowEmployeeLoginDialog", "InterfaceGetModuleTableData"},
        {"ShowSelectUserDatabaseDialog", "InterfaceGetUserDatabaseInfo"},
        {"ShowEmployeeLoginDialog", "ServerGetServerDateTime"},
        {"ShowEmployeeLoginDialog", "InterfaceGetPendingOrderAuditProcedureData"},
        {"ShowEmployeeLoginDialog", "GetUnAuditOrderCountList"},
    };
    for (const auto &home : homes)
        EXPECT_TRUE(byStep.value(QLatin1String(home.step)).contains(QLatin1String(home.call)))
            << home.call << " not made by " << home.step << ": " << calls.join(u' ').toStdString();
    EXPECT_EQ(byStep.value(QStringLiteral("ShowEmployeeLoginDialog")).count(QStringLiteral("InterfaceGetModuleTableData")), 4)
        << calls.join(u' ').toStdString();
    for (const char *taken : {"CheckClientVersion", "LoadUserDatabaseInfo", "LoadCompanyInfo", "RefreshServerNow"})
        EXPECT_TRUE(byStep.value(QLatin1String(taken)).isEmpty())
            << taken << " took its answer from the round trip before, yet called "
            << byStep.value(QLatin1String(taken)).join(u' ').toStdString();
    // The log-in is proved to the server at two more calls than a password sent in clear: the
    // account set's first message before its check, and the employee's proof in one call (his
    // salt came with the account set's details, the nonce with the account set's exchange).
    const QStringList accountSetCalls = byStep.value(QStringLiteral("ShowSelectUserDatabaseDialog"));
    const QStringList employeeCalls = byStep.value(QStringLiteral("ShowEmployeeLoginDialog"));
    EXPECT_EQ(accountSetCalls.count(QStringLiteral("ServerLogInBegin")), 1) << accountSetCalls.join(u' ').toStdString();
    EXPECT_EQ(accountSetCalls.count(QStringLiteral("ServerCheckDatabase")), 1);
    EXPECT_EQ(employeeCalls.count(QStringLiteral("ServerLogInBegin")), 0) << employeeCalls.join(u' ').toStdString();
    EXPECT_EQ(employeeCalls.count(QStringLiteral("ServerLogInProve")), 1);
    EXPECT_EQ(calls.count(QStringLiteral("ServerLogInBegin")) + calls.count(QStringLiteral("ServerLogInProve")), 2)
        << calls.join(u' ').toStdString();
    EXPECT_EQ(calls.count(QStringLiteral("ServerResumeSession")), 0) << "one connection throughout";
    // The steps that work on the client only.
    // The edit counter stored at the end is the one the system tables' call answered.
    for (const char *local : {"CreateSharedDialogs", "ApplyGoodsFeatureSwitches", "BuildConnectionErrorText",
                              "WriteSystemDataEditCount", "RegisterDateRanges", "CreateInputNumber",
                              "CreateCommonControls"})
        EXPECT_TRUE(byStep.value(QLatin1String(local)).isEmpty())
            << local << " called " << byStep.value(QLatin1String(local)).join(u' ').toStdString();
    calls = ServerCalls(calls);

    // What the server was asked, in the start-up's order: the connection test of the server
    // dialog, the hosted-service query, the version, the account-set check, the system data
    // of the metadata, the account set's information and the clock.
    EXPECT_TRUE(InOrder(calls, {QStringLiteral("TestConnectToServer"), QStringLiteral("ServerIsOnTesmoraCloud"),
                                QStringLiteral("GetVersionNo"), QStringLiteral("ServerCheckDatabase"),
                                QStringLiteral("InterfaceGetSystemDataByIndexList"),
                                QStringLiteral("InterfaceGetUserDatabaseInfo"),
                                QStringLiteral("ServerGetServerDateTime")}));
    // Nothing on the account set's data before the account set was opened.
    const int opened = int(calls.indexOf(QStringLiteral("ServerCheckDatabase")));
    for (int i = 0; i < opened; ++i)
        EXPECT_FALSE(calls[i].startsWith(QLatin1String("Interface")) &&
                     calls[i] != QLatin1String("Interface_UserDatabase_IsAllowClientCreate"))
            << calls[i].toStdString();
    EXPECT_EQ(calls.first(), QStringLiteral("TestConnectToServer"));

    // The logged-in state.
    const TAppContext &ctx = env->context;
    EXPECT_TRUE(ctx.State.LoggedIn);
    EXPECT_EQ(ctx.Call.CurrentEmployeeNo, 1);
    EXPECT_EQ(ctx.State.CurrentUserDatabaseName, QStringLiteral("demo"));
    EXPECT_NE(ctx.Call.UserDatabaseCode, 0);
    EXPECT_FALSE(ctx.State.CurrentEmployeeName.isEmpty());
    EXPECT_TRUE(ctx.State.CurrentEmployeeIsSystem);
    EXPECT_FALSE(ctx.State.CompanyName.isEmpty());

    // The title, the menu and the home map's tab.
    EXPECT_EQ(main->windowTitle(), ctx.State.CompanyName + QStringLiteral(" 服装生产版 v653"));
    QStringList groups;
    for (int i = 0; main->pControlCountInGroup > 0 && i < main->MenuControlList.size(); i += main->pControlCountInGroup)
        groups << HelpKeyword(main->MenuControlList[i]);
    QStringList expectedGroups;
    for (const auto &m : ctx.Metadata.Modules.Items())
        if (m->VisibleFlag && m->ModuleTypeCode == QLatin1String("Map") && m->ModuleNo % 1000 == 0 &&
            m->ModuleCode != QLatin1String("frmMapSystemNavigation"))
            expectedGroups << m->ModuleCode;
    EXPECT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups, expectedGroups);
    ASSERT_FALSE(main->TabFormNames().isEmpty());
    EXPECT_EQ(main->TabFormNames().first(), QStringLiteral("frmMapSystemNavigation"));
    TModuleForm *home = ctx.Forms->FindFormByName(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(main->WorkArea->currentWidget(), home);
    EXPECT_TRUE(home->windowTitle().contains(QString(32, u' ') + QStringLiteral("(快捷键：Ctrl + Win)")));
    EXPECT_EQ(main->findChild<TLabel *>(QStringLiteral("lblTitle_账套"))->text(), QStringLiteral("demo"));
    EXPECT_TRUE(driver.Messages.empty()) << messageTitles().join(u'|').toStdString();

    // The shared windows and objects the start-up makes: the recycle bin and the module-path
    // bar exist but are not shown; the spreadsheet wrappers exist, not connected.
    ASSERT_NE(DataRecycleBinForm(), nullptr);
    EXPECT_FALSE(DataRecycleBinForm()->isVisible());
    ASSERT_NE(ModulePathForm(), nullptr);
    EXPECT_FALSE(ModulePathForm()->isVisible());
    EXPECT_GT(MaxModulePathLength(), 0);
    ASSERT_NE(ExcelToolApplication(), nullptr);
    EXPECT_FALSE(ExcelToolApplication()->Connected());
    // The report screens' cross-table dialog: a window of the main window, not shown.
    ASSERT_NE(ExistingShowTableForm(), nullptr);
    EXPECT_FALSE(ExistingShowTableForm()->isVisible());
    EXPECT_EQ(ExistingShowTableForm()->parentWidget(), static_cast<QWidget *>(&*main));
    // The administrator has four approvals waiting in the demo: the window stays open and
    // the badge counts them.
    EXPECT_EQ(main->findChild<TLabel *>(QStringLiteral("Label_MyPendingAuditProcedureOrder_Count"))->text(),
              QStringLiteral("4"));

    // The picture of the main window on the demo account set, for people to look at.
    const QByteArray root = qgetenv("TESMORA_BINARY_DIR");
    if (!root.isEmpty()) {
        const QString dir = QString::fromLocal8Bit(root) + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        main->resize(1280, 720);
        main->FormResize();
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(dir + QStringLiteral("/startup_main_window_demo.png")));
    }

    // Nothing of the employee's password reached the configuration in clear.
    QFile config(DataFolders().ConfigIniFileName);
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    EXPECT_FALSE(text.contains("=admin"));
    EXPECT_FALSE(text.contains("=907"));
}

TEST_F(StartupTest, AServerOfAnotherVersionShowsTheVersionBoxAndEndsTheProgram)
{
    startServer({QStringLiteral("--version"), QStringLiteral("654")});
    configure(true);
    run();
    EXPECT_FALSE(main->Started());
    EXPECT_EQ(env->terminations, 1);
    // Whether clients may create account sets travelled with the version, unanswered by any step.
    EXPECT_EQ(ServerCalls(calls), (QStringList{QStringLiteral("TestConnectToServer"),
                                               QStringLiteral("ServerIsOnTesmoraCloud"), QStringLiteral("GetVersionNo"),
                                               QStringLiteral("Interface_UserDatabase_IsAllowClientCreate")}));
    EXPECT_EQ(Steps(calls).last(), QStringLiteral("CheckClientVersion")) << "nothing after the version check ran";
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].kind, DialogTypeError);
    QString expected = VersionMismatchText(654);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(driver.Messages[0].title, expected);
    EXPECT_FALSE(driver.Windows.contains(QStringLiteral("frmSelectUserDatabase")));
    EXPECT_FALSE(driver.Windows.contains(QStringLiteral("frmUpgradeSystem")));
    EXPECT_EQ(main->pnlTitle, nullptr);
}

TEST_F(StartupTest, ACancelledLoginEndsTheProgramWithTheHint)
{
    startServer();
    configure(false);
    bool loginSeen = false;
    driver.On([&](QWidget *w) {
        auto *login = qobject_cast<TfrmEmployeeLogin *>(w);
        if (!login)
            return false;
        loginSeen = true;
        login->reject(); // Escape or the close box
        return true;
    });
    run();
    EXPECT_TRUE(loginSeen);
    EXPECT_FALSE(main->Started());
    EXPECT_EQ(env->terminations, 1);
    EXPECT_FALSE(env->context.State.LoggedIn);
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("登陆失败，系统将退出。")});
    EXPECT_EQ(main->pnlTitle, nullptr);
    EXPECT_TRUE(main->TabFormNames().isEmpty());
    EXPECT_FALSE(calls.contains(QStringLiteral("ServerGetServerDateTime"))) << "nothing after the login ran";
    EXPECT_EQ(Steps(calls).last(), QStringLiteral("ShowEmployeeLoginDialog")) << "nothing after the login ran";
}
