// The three log-in dialogs on their own: what they show at first, the checks they make
// before asking the server, the countdown, and what they remember in Config.ini. Then,
// against the real stand-in server, the account-set creation, both password changes and
// the demo link with its password setting.
#include "foundation/scrambledtext.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/inifile.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/accountsetcalls.h"
#include "shell/dialogs/autologincountdown.h"
#include "shell/dialogs/createuserdatabasedialog.h"
#include "shell/dialogs/dialoglayout.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/modifypassworddialog.h"
#include "shell/dialogs/selectserverdialog.h"
#include "shell/dialogs/selectuserdatabasedialog.h"
#include "shell/shellsettings.h"
#include "shell/startup/applicationtype.h"
#include "shell/startup/configini.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/appserverprocess.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTcpServer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A loopback port nobody listens on: connections are refused at once.
int refusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

class LoginDialogsTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        // The connection goes nowhere: every server call fails quickly.
        env->call.CurrentServerPort = refusedPort();
        env->call.ServerConnection.SetPort(env->call.CurrentServerPort);
        env->call.ServerConnection.SetHostName(QStringLiteral("127.0.0.1"));
    }
    void TearDown() override { env.reset(); }

    void writeConfig(const QString &section, const QString &key, const QString &value)
    {
        TIniFile(DataFolders().ConfigIniFileName).writeString(section, key, value);
    }
    QString readConfig(const QString &section, const QString &key)
    {
        return TIniFile(DataFolders().ConfigIniFileName).readString(section, key);
    }
    TAppContext &ctx() { return env->context; }

    std::unique_ptr<TShellTestContext> env;
};

QStringList titles(const TModalDriver &driver)
{
    QStringList out;
    for (const TSeenMessage &m : driver.Messages)
        out << m.title;
    return out;
}

// A mouse click in the middle of a link label.
void clickLabel(TLabel *label)
{
    ASSERT_NE(label, nullptr);
    const QPointF at = QRectF(label->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
}

// Config.ini's bytes, which must not hold the text, and that only its owner may read it.
void expectPrivateConfigWithout(const QString &plain)
{
    QFile file(DataFolders().ConfigIniFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(plain.toUtf8())) << plain.toStdString();
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// The employee module as the login dialog looks it up.
void addEmployeeModule(TAppContext &context)
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = 150;
    m->ModuleCode = QStringLiteral("frmEmployee");
    m->ModuleName = QStringLiteral("员工");
    m->ModuleTypeCode = QStringLiteral("BaseData");
    m->TableName = QStringLiteral("Employee");
    m->PrimaryKeyField = QStringLiteral("EmployeeNo");
    m->PrimaryCodeField = QStringLiteral("EmployeeCode");
    m->PrimaryNameField = QStringLiteral("EmployeeName");
    context.Metadata.Modules.Append(std::move(m));
}

} // namespace

TEST(AccountSetCodeTest, NewCodesFollowTheRules)
{
    TestApp();
    const QString head = QStringLiteral("【账套编号】:\r\n");
    struct Case {
        const char *code;
        QStringList messages;
    } cases[] = {
        {"shop01", {}},
        {"  Shop01 ", {}}, // trimmed and lower-cased first
        {"", {"不能为空。"}},
        {"1shop", {"要以字母开头。"}},
        {"abcdefghi", {"长度不能大于 8"}},
        {"ab-c", {"只允许字母和数字。"}},
        {"1bcdefg-ij", {"长度不能大于 8", "要以字母开头。", "只允许字母和数字。"}},
        {"商店", {"要以字母开头。", "只允许字母和数字。"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QString expected;
        for (const QString &m : c.messages)
            expected += head + m;
        EXPECT_EQ(CheckUserDatabaseName(QString::fromUtf8(c.code)), expected);
    }
}

TEST_F(LoginDialogsTest, AFreshInstallationShowsTheDefaults)
{
    TfrmSelectServer server(ctx());
    server.show();
    EXPECT_EQ(server.edtServerAddress->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.edtPortNo->text(), QStringLiteral("605"));
    EXPECT_EQ(server.edtCountDown->text(), QStringLiteral("3"));
    EXPECT_FALSE(server.CheckBoxAutoLogin->isChecked());
    EXPECT_FALSE(server.Countdown->Running());
    EXPECT_EQ(server.windowTitle(), QStringLiteral("选择【服务器】"));
    EXPECT_EQ(server.cmbLanguage->currentIndex(), 0);
}

TEST_F(LoginDialogsTest, StoredValuesAndOddCountdowns)
{
    struct Case {
        const char *stored;
        const char *shown;
    } cases[] = {{"0", "1"}, {"-4", "1"}, {"x", "1"}, {"5", "5"}, {"", "3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        for (const char *section : {"Server", "Database"})
            writeConfig(QLatin1String(section), QStringLiteral("AutoLoginAfterSeconds"), QLatin1String(c.stored));
        TfrmSelectServer server(ctx());
        server.show();
        EXPECT_EQ(server.edtCountDown->text(), QLatin1String(c.shown));
        TfrmSelectUserDatabase database(ctx());
        EXPECT_EQ(database.edtCountDown->text(), QLatin1String(c.shown));
    }
}

TEST_F(LoginDialogsTest, TheServerDialogRefusesAnEmptyAddressOrPortBeforeConnecting)
{
    struct Case {
        const char *address;
        const char *port;
        const char *hint;
    } cases[] = {
        {"", "605", "【服务器地址】不能为空。"},
        {"127.0.0.1", "0", "【端口号】不能为空。"},
        {"127.0.0.1", "", "【端口号】不能为空。"},
        {"127.0.0.1", "-3", "【端口号】不能为空。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hint);
        TfrmSelectServer server(ctx());
        server.show();
        server.edtServerAddress->setText(QLatin1String(c.address));
        server.edtPortNo->setText(QLatin1String(c.port));
        TModalDriver driver;
        server.btnOKClick();
        EXPECT_EQ(titles(driver), QStringList{QString::fromUtf8(c.hint)});
        EXPECT_FALSE(server.IsOK);
        EXPECT_FALSE(QFile::exists(DataFolders().ConfigIniFileName)) << "nothing is written before a connection";
    }
}

TEST_F(LoginDialogsTest, AFailedConnectionTestKeepsTheDialogOpenAndWritesNothing)
{
    TfrmSelectServer server(ctx());
    server.show();
    server.edtPortNo->setText(QString::number(env->call.CurrentServerPort));
    TModalDriver driver;
    server.btnOKClick();
    EXPECT_FALSE(server.IsOK);
    EXPECT_TRUE(server.isVisible());
    // One box: the dialog's two lines, then why the connection failed.
    ASSERT_EQ(titles(driver).size(), 1);
    EXPECT_TRUE(titles(driver).value(0).startsWith(QStringLiteral("【连接到服务器】:\n失败。\n连接服务器失败。\n")))
        << titles(driver).value(0).toStdString();
    EXPECT_TRUE(readConfig(QStringLiteral("Server"), QStringLiteral("ServerAddress")).isEmpty());
}

TEST_F(LoginDialogsTest, TheCountdownPressesOkAtZeroAndStopsWhenUnticked)
{
    writeConfig(QStringLiteral("Server"), QStringLiteral("AutoLogin"), QStringLiteral("1"));
    writeConfig(QStringLiteral("Server"), QStringLiteral("AutoLoginAfterSeconds"), QStringLiteral("2"));
    TfrmSelectServer server(ctx());
    server.show();
    EXPECT_TRUE(server.Countdown->Running()) << "a stored auto-login starts counting at once";
    int okPressed = 0;
    QObject::connect(server.btnOK, &QPushButton::clicked, [&] { ++okPressed; });
    server.edtServerAddress->clear(); // pressing OK then only shows a hint
    TModalDriver driver;
    server.Timer1Timer();
    EXPECT_EQ(server.edtCountDown->text(), QStringLiteral("1"));
    EXPECT_EQ(okPressed, 0);
    server.Timer1Timer();
    EXPECT_EQ(server.edtCountDown->text(), QStringLiteral("0"));
    EXPECT_EQ(okPressed, 1);
    EXPECT_FALSE(server.Countdown->Running());

    // Ticking again restarts it from 3; unticking stops it; an emptied count counts from 3.
    server.CheckBoxAutoLogin->setChecked(false);
    server.CheckBoxAutoLogin->setChecked(true);
    EXPECT_EQ(server.edtCountDown->text(), QStringLiteral("3"));
    EXPECT_TRUE(server.Countdown->Running());
    server.CheckBoxAutoLogin->setChecked(false);
    EXPECT_FALSE(server.Countdown->Running());
    server.edtCountDown->clear();
    server.Timer1Timer();
    EXPECT_EQ(server.edtCountDown->text(), QStringLiteral("2"));
    EXPECT_EQ(readConfig(QStringLiteral("Server"), QStringLiteral("AutoLoginAfterSeconds")), QStringLiteral("3"));
}

TEST_F(LoginDialogsTest, ALanguageFlagBeyondTheListSelectsNothing)
{
    writeConfig(QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QStringLiteral("9"));
    TfrmSelectServer server(ctx());
    server.show();
    EXPECT_EQ(server.cmbLanguage->currentIndex(), -1);
    // Choosing any language then re-creates the dialog in it.
    server.cmbLanguage->setCurrentIndex(0);
    EXPECT_TRUE(server.ReCreateForm);
    EXPECT_EQ(readConfig(QStringLiteral("Language"), QStringLiteral("LanguageFlag")), QStringLiteral("0"));
    EXPECT_FALSE(server.isVisible());
    writeConfig(QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QStringLiteral("-2"));
    TfrmSelectServer again(ctx());
    again.show();
    EXPECT_EQ(again.cmbLanguage->currentIndex(), 0) << "a negative flag is the first language";
}

TEST_F(LoginDialogsTest, TheAccountSetDialogChecksNameAndPasswordBeforeTheServer)
{
    struct Case {
        const char *name;
        const char *password;
        const char *hintStart;
        const char *databaseName;
    } cases[] = {
        {"  ", "x", "【账套】不能为空。", ""},
        {" Shop ", "", "【密码】不能为空。", "shop"},
        // A name ending in "_Test" goes to the server with an empty password (which here
        // cannot be reached: its reason comes back).
        {"Shop_TEST", "", "【shop_test】", "shop_test"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmSelectUserDatabase dialog(ctx());
        dialog.show();
        dialog.edtDatabaseName->setText(QLatin1String(c.name));
        dialog.edtPassword->setText(QLatin1String(c.password));
        TModalDriver driver;
        dialog.btnOKClick();
        ASSERT_FALSE(titles(driver).isEmpty());
        EXPECT_TRUE(titles(driver).last().startsWith(QString::fromUtf8(c.hintStart))) << titles(driver).last().toStdString();
        EXPECT_EQ(ctx().State.CurrentUserDatabaseName, QLatin1String(c.databaseName));
        EXPECT_FALSE(dialog.IsOK);
    }
    EXPECT_TRUE(readConfig(QStringLiteral("Database"), QStringLiteral("DatabaseName")).isEmpty());
}

TEST_F(LoginDialogsTest, TheAccountSetDialogShowsTheRememberedSetAndForgetsIt)
{
    writeConfig(QStringLiteral("Database"), QStringLiteral("DatabaseName"), QStringLiteral("demo"));
    writeConfig(QStringLiteral("Database"), QStringLiteral("Password"), ScrambleText(QStringLiteral("907")));
    TfrmSelectUserDatabase dialog(ctx());
    EXPECT_EQ(dialog.edtDatabaseName->text(), QStringLiteral("demo"));
    EXPECT_EQ(dialog.edtPassword->text(), QStringLiteral("907"));
    EXPECT_EQ(dialog.edtPassword->echoMode(), QLineEdit::Password);
    // Not the hosted service and no server allowing creation: neither link.
    EXPECT_EQ(dialog.lblEnterDemoDatabase, nullptr);
    EXPECT_EQ(dialog.lblCreateUserDatabase, nullptr);
    dialog.btnClearRecordClick();
    EXPECT_TRUE(dialog.edtDatabaseName->text().isEmpty());
    EXPECT_TRUE(readConfig(QStringLiteral("Database"), QStringLiteral("DatabaseName")).isEmpty());
    EXPECT_TRUE(readConfig(QStringLiteral("Database"), QStringLiteral("Password")).isEmpty());
}

namespace {
// A stand-in with the demo account set on a free port, and the call context pointed at it.
std::unique_ptr<TAppServerProcess> StartStandIn(TServerCallContext &call, const QStringList &arguments = {})
{
    auto server = std::make_unique<TAppServerProcess>(arguments);
    call.CurrentServerAddress = server->Host();
    call.CurrentServerPort = server->Port();
    call.ServerConnection.SetHostName(server->Host());
    call.ServerConnection.SetPort(server->Port());
    return server;
}

class EmployeeLoginTest : public LoginDialogsTest {
protected:
    void SetUp() override
    {
        LoginDialogsTest::SetUp();
        addEmployeeModule(ctx());
        data().AddEmployee(1, QStringLiteral("0001"), QStringLiteral("系统管理员"), QString(), false, false, true);
        data().AddEmployee(2, QStringLiteral("0002"), QStringLiteral("王建国"), QStringLiteral("8888"), true);
        data().AddEmployee(3, QStringLiteral("0003"), QStringLiteral("李四"), QStringLiteral("lisi"), false);
        data().AddEmployee(4, QStringLiteral("0004"), QStringLiteral("赵六"), QStringLiteral("zhao"), true, true);
    }
    TFakeDataServices &data() { return *env->data; }

    // Makes the dialog with a remembered employee, selects an employee and types.
    std::unique_ptr<TfrmEmployeeLogin> open(int remembered)
    {
        writeConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QString::number(remembered));
        auto dialog = std::make_unique<TfrmEmployeeLogin>(ctx());
        dialog->show();
        return dialog;
    }
};

// The log-in against the demo account set on a stand-in, which checks the passwords: the
// dialog's list is the demo's employees 1, 2, 3 and 9 (周敏, stopped on the server), and its
// connection opened the set as the account-set dialog does.
class EmployeeLogInStandInTest : public LoginDialogsTest {
protected:
    void SetUp() override
    {
        LoginDialogsTest::SetUp();
        server = StartStandIn(env->call);
        ASSERT_GT(server->Port(), 0);
        OpenDemo();
        addEmployeeModule(ctx());
        // The cached rows carry no password: the server holds them.
        data().AddEmployee(1, QStringLiteral("0001"), QStringLiteral("系统管理员"), QString(), true, false, true);
        data().AddEmployee(2, QStringLiteral("0002"), QStringLiteral("王建国"), QString(), true);
        data().AddEmployee(3, QStringLiteral("0003"), QStringLiteral("李梅"), QString(), false);
        data().AddEmployee(9, QStringLiteral("0009"), QStringLiteral("周敏"), QString(), true, true);
    }
    void TearDown() override
    {
        LoginDialogsTest::TearDown();
        server.reset();
    }
    // Opens the demo set on the connection and reads the employees' log-in salts, as the
    // start-up does before the log-in dialog.
    void OpenDemo()
    {
        bool color = false, size = false, shelfLife = false;
        ASSERT_TRUE(CallServerCheckDatabase(env->call, QStringLiteral("demo"), QStringLiteral("907"), color, size,
                                            shelfLife)
                        .isEmpty());
        TClientDataSet info;
        CallInterfaceGetUserDatabaseInfo(env->call, info);
    }
    TFakeDataServices &data() { return *env->data; }
    std::unique_ptr<TfrmEmployeeLogin> open(int remembered)
    {
        writeConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QString::number(remembered));
        auto dialog = std::make_unique<TfrmEmployeeLogin>(ctx());
        dialog->show();
        return dialog;
    }

    std::unique_ptr<TAppServerProcess> server;
};
} // namespace

TEST_F(EmployeeLogInStandInTest, TheListOffersWhoMayLogInAndEmployeeOneWithoutPasswordNeedsNone)
{
    {
        // With a password (the demo's "admin"), employee 1 is asked for it.
        auto dialog = open(1);
        EXPECT_FALSE(dialog->edtPassword->isHidden());
    }
    // The administrator's password cleared on the server: the salts read anew tell the dialog.
    ASSERT_TRUE(CallInterfaceEmployeeModifyPassword(env->call, 1, QStringLiteral("admin"), QString()));
    OpenDemo();
    auto dialog = open(1);
    QStringList items;
    for (int i = 0; i < dialog->cbbEmployee->count(); ++i)
        items << dialog->cbbEmployee->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("0001 | 系统管理员"), QStringLiteral("0002 | 王建国"),
                                  QStringLiteral("0009 | 周敏")}));
    EXPECT_EQ(dialog->cbbEmployee->currentIndex(), 0);
    EXPECT_TRUE(dialog->edtPassword->isHidden()) << "employee 1 without a password";
    EXPECT_TRUE(dialog->lblPassword->isHidden());
    TModalDriver driver;
    dialog->btnOKClick();
    EXPECT_TRUE(dialog->IsOK);
    EXPECT_EQ(ctx().Call.CurrentEmployeeNo, 1);
    EXPECT_EQ(ctx().State.CurrentEmployeeName, QStringLiteral("系统管理员"));
    EXPECT_TRUE(ctx().State.CurrentEmployeeIsSystem);
    EXPECT_TRUE(ctx().State.CanViewFinanceFields);
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(EmployeeLogInStandInTest, WrongPasswordsAndStoppedAccountsAreRefused)
{
    // A wrong password is an error, shown with the error icon; a stopped account is told, by
    // the server, and only to whoever proved its password ("1234").
    struct Case {
        int employee;
        const char *typed;
        const char *hint; // empty: logged in
        int kind;
    } cases[] = {
        {2, "8889", "【密码】不正确。", DialogTypeError},
        {2, " 8888 ", "", -1}, // the typed text is trimmed first
        {2, "", "【密码】不正确。", DialogTypeError},
        {9, "4321", "【密码】不正确。", DialogTypeError},
        {9, "1234", "该账号已经被停用。", DialogTypeHint},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = open(c.employee);
        dialog->edtPassword->setText(QLatin1String(c.typed));
        TModalDriver driver;
        dialog->btnOKClick();
        EXPECT_EQ(dialog->IsOK, *c.hint == 0);
        if (!*c.hint) {
            EXPECT_EQ(ctx().Call.CurrentEmployeeNo, c.employee);
            EXPECT_FALSE(ctx().Call.SessionToken.isEmpty());
        }
        EXPECT_EQ(titles(driver), *c.hint ? QStringList{QString::fromUtf8(c.hint)} : QStringList());
        if (*c.hint && !driver.Messages.empty())
            EXPECT_EQ(driver.Messages.front().kind, c.kind);
    }
}

// The log-in has a Cancel beside OK, as the account-set dialog has: it ends the log-in as
// Escape does, and lies over neither OK nor the link beside it.
TEST_F(EmployeeLoginTest, TheLoginDialogHasACancelButton)
{
    auto dialog = open(2);
    ASSERT_NE(dialog->btnCancel, nullptr);
    EXPECT_TRUE(dialog->btnCancel->isVisible());
    EXPECT_EQ(dialog->btnCancel->text(), QStringLiteral("取消 (Esc)"));
    EXPECT_EQ(dialog->btnCancel->y(), dialog->btnOK->y());
    EXPECT_GT(dialog->btnCancel->x(), dialog->btnOK->geometry().right());
    EXPECT_LT(dialog->btnCancel->geometry().right(), dialog->lblModifyPassword->x());
    EXPECT_LE(dialog->btnCancel->geometry().right(), dialog->width());
    TModalDriver driver;
    dialog->btnCancel->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->IsOK);
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(EmployeeLoginTest, WithoutARememberedEmployeeNothingIsAskedBeforeTheUserActs)
{
    writeConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QString());
    TModalDriver driver;
    TfrmEmployeeLogin dialog(ctx());
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(driver.Messages.empty()) << "a first log-in opens without a message";
    EXPECT_EQ(dialog.cbbEmployee->currentIndex(), -1);
    EXPECT_FALSE(dialog.edtPassword->isHidden());
    // OK asks for the employee.
    dialog.btnOKClick();
    EXPECT_EQ(titles(driver), QStringList{QStringLiteral("【员工】不能为空。")});
    EXPECT_FALSE(dialog.IsOK);
}

TEST_F(EmployeeLogInStandInTest, TheStoredPasswordNeverReachesTheScreenOrTheFile)
{
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        writeConfig(QStringLiteral("Employee"), QStringLiteral("Password"), QString());
        auto dialog = open(2);
        // Nothing in the dialog holds employee 2's password before it is typed.
        for (QLineEdit *e : dialog->findChildren<QLineEdit *>())
            EXPECT_NE(e->text(), QStringLiteral("8888")) << e->objectName().toStdString();
        for (int i = 0; i < dialog->cbbEmployee->count(); ++i)
            EXPECT_FALSE(dialog->cbbEmployee->itemText(i).contains(QStringLiteral("8888")));
        const int checksBefore = data().SecretChecks;
        dialog->edtPassword->setText(QStringLiteral("8888"));
        dialog->ckbRememberPassword->setChecked(remember);
        TModalDriver driver;
        dialog->btnOKClick();
        ASSERT_TRUE(dialog->IsOK);
        EXPECT_EQ(data().SecretChecks, checksBefore) << "the server checks the password, not the cache";
        EXPECT_FALSE(ctx().Call.SessionToken.isEmpty());

        QFile file(DataFolders().ConfigIniFileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_FALSE(text.contains("8888"));
        EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
        const QString stored = readConfig(QStringLiteral("Employee"), QStringLiteral("Password"));
        EXPECT_EQ(UnscrambleText(stored), remember ? QStringLiteral("8888") : QString());
        EXPECT_EQ(readConfig(QStringLiteral("Employee"), QStringLiteral("RememberPassword")),
                  remember ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

TEST_F(EmployeeLogInStandInTest, ARememberedPasswordIsScrambledAnewAtEveryLogin)
{
    QStringList stored;
    for (int i = 0; i < 2; ++i) {
        auto dialog = open(2);
        dialog->edtPassword->setText(QStringLiteral("8888"));
        dialog->ckbRememberPassword->setChecked(true);
        TModalDriver driver;
        dialog->btnOKClick();
        ASSERT_TRUE(dialog->IsOK);
        stored << readConfig(QStringLiteral("Employee"), QStringLiteral("Password"));
    }
    EXPECT_NE(stored[0], stored[1]);
    // The next dialog shows it back (masked) and remembers the choice.
    auto dialog = open(2);
    EXPECT_EQ(dialog->edtPassword->text(), QStringLiteral("8888"));
    EXPECT_TRUE(dialog->ckbRememberPassword->isChecked());
    dialog->btnClearRecordClick();
    EXPECT_TRUE(readConfig(QStringLiteral("Employee"), QStringLiteral("Password")).isEmpty());
    EXPECT_TRUE(readConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo")).isEmpty());
}

TEST_F(EmployeeLoginTest, CancellingTheLoginEndsTheProgramWithoutLoadingTheRights)
{
    writeConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QStringLiteral("2"));
    TModalDriver driver;
    driver.On([](QWidget *w) {
        if (auto *login = qobject_cast<TfrmEmployeeLogin *>(w)) {
            login->reject();
            return true;
        }
        return false;
    });
    EXPECT_FALSE(ShowEmployeeLoginDialog(ctx()));
    EXPECT_EQ(titles(driver), QStringList{QStringLiteral("登陆失败，系统将退出。")});
    EXPECT_EQ(env->terminations, 1);
    // The server answers rights only to a logged-in connection: nobody logged in, none are read.
    EXPECT_EQ(data().RightLoads, 0);
}

TEST_F(LoginDialogsTest, TheDemoPasswordIsASettingThatConfigIniMayOverride)
{
    EXPECT_EQ(TShellSettings().DemoDatabasePassword, QStringLiteral("907"));
    struct Case {
        const char *stored; // [Database] DemoPassword; null: not written
        const char *expected;
    } cases[] = {{nullptr, "907"}, {"", "907"}, {"Demo-4711", "Demo-4711"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        QFile::remove(DataFolders().ConfigIniFileName);
        if (c.stored)
            writeConfig(QStringLiteral("Database"), QStringLiteral("DemoPassword"), QLatin1String(c.stored));
        TShellSettings settings;
        ApplyConfigIniOverrides(settings);
        EXPECT_EQ(settings.DemoDatabasePassword, QLatin1String(c.expected));
    }
}

TEST_F(LoginDialogsTest, ThePasswordChangeDialogChecksItsFields)
{
    struct Case {
        bool allowEmpty;
        const char *oldText, *newText, *confirm;
        const char *hint; // empty: confirmed
        const char *newAnswered;
    } cases[] = {
        {false, "", "n1", "n1", "【旧密码】不能为空。", ""},
        {true, "", "n1", "n1", "", "n1"}, // employee 1 without a password
        {false, "o1", "", "", "【新密码】不能为空。", ""},
        {false, "o1", "n1", "n2", "【确认密码】，【新密码】：不一致。", ""},
        {false, "o1", " n1 ", "n1", "", "n1"}, // both trimmed before they are compared
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hint);
        TfrmModifyPassword dialog;
        dialog.AllowEmptyPassword = c.allowEmpty;
        for (QLineEdit *e : {dialog.edtPassword, dialog.edtNewPassword, dialog.edtConfirmNewPassword})
            EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        dialog.edtPassword->setText(QLatin1String(c.oldText));
        dialog.edtNewPassword->setText(QLatin1String(c.newText));
        dialog.edtConfirmNewPassword->setText(QLatin1String(c.confirm));
        TModalDriver driver;
        dialog.btnOKClick();
        EXPECT_EQ(titles(driver), *c.hint ? QStringList{QString::fromUtf8(c.hint)} : QStringList());
        EXPECT_EQ(dialog.IsOK, *c.hint == 0);
        if (dialog.IsOK) {
            EXPECT_EQ(dialog.edtNewPassword->text(), QLatin1String(c.newAnswered));
        }
    }
}

TEST_F(LoginDialogsTest, TheCreationDialogChecksItsFieldsBeforeTheServer)
{
    struct Case {
        const char *name, *password, *confirm, *channel;
        const char *hintStart;
    } cases[] = {
        {"", "pw", "pw", "x", "【账套】不能为空。"},
        {"1Shop", "pw", "pw", "x", "【账套编号】"},
        {"Shop", "", "", "x", "【密码】不能为空。"},
        {"Shop", "pw", "pw2", "x", "【确认密码】，【密码】：不一致。"},
        {"Shop", "pw", "pw", "  ", "【了解的渠道】:不能为空。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hintStart);
        TfrmCreateUserDatabase dialog(ctx());
        EXPECT_EQ(dialog.edtPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.edtConfirmPassword->echoMode(), QLineEdit::Password);
        dialog.edtDatabaseName->setText(QLatin1String(c.name));
        dialog.edtPassword->setText(QLatin1String(c.password));
        dialog.edtConfirmPassword->setText(QLatin1String(c.confirm));
        dialog.edtChannelOfHearingAbout->setText(QLatin1String(c.channel));
        TModalDriver driver;
        dialog.btnOKClick();
        ASSERT_EQ(titles(driver).size(), 1) << titles(driver).join(u'|').toStdString();
        EXPECT_TRUE(titles(driver).first().startsWith(QString::fromUtf8(c.hintStart)))
            << titles(driver).first().toStdString();
        EXPECT_FALSE(dialog.IsOK);
        EXPECT_EQ(dialog.edtDatabaseName->text(), QString::fromLatin1(c.name).toLower());
    }
}

namespace {

// Keys typed as the keyboard sends them: each to whichever control holds the focus.
void TypeKeys(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        PressKey(window, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), Qt::NoModifier, QString(c));
}

} // namespace

// The account-set dialog takes the keys where they are typed: focus starts in the name box
// (a remembered name is replaced, not added to), Tab goes on to the password and Enter
// opens the set. Cancel ends the dialog as Escape does; the create link has its icon.
TEST_F(LoginDialogsTest, TheAccountSetDialogTakesTypingInOrderAndHasACancelButton)
{
    for (const char *remembered : {"", "shop"}) {
        SCOPED_TRACE(remembered);
        writeConfig(QStringLiteral("Database"), QStringLiteral("DatabaseName"), QLatin1String(remembered));
        TfrmSelectUserDatabase dialog(ctx());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_EQ(QApplication::focusWidget(), dialog.edtDatabaseName);
        TypeKeys(&dialog, QStringLiteral("demo"));
        PressKey(&dialog, Qt::Key_Tab);
        TypeKeys(&dialog, QStringLiteral("907"));
        EXPECT_EQ(dialog.edtDatabaseName->text(), QStringLiteral("demo"));
        EXPECT_EQ(dialog.edtPassword->text(), QStringLiteral("907"));
        ASSERT_NE(dialog.btnCancel, nullptr);
        EXPECT_TRUE(dialog.btnCancel->isVisible());
        EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("取消 (Esc)"));
        // Cancel lays nothing over the link beside it and stays within the dialog (the
        // buttons may reach past the boxes above when their captions need it).
        TLabel *forget = nullptr;
        for (TLabel *l : dialog.findChildren<TLabel *>())
            if (l->text().startsWith(QStringLiteral("清除记录")))
                forget = l;
        ASSERT_NE(forget, nullptr);
        EXPECT_LT(dialog.btnCancel->geometry().right(), forget->x());
        EXPECT_LE(dialog.btnCancel->geometry().right(), dialog.width());
        dialog.btnCancel->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.IsOK);
    }
}

namespace {

// Answers every dialog of that class as it comes up: fills it and presses its OK once
// (from the event loop, so that the hints OK may show are answered too); a dialog still
// open after that, because its own checks refused, is cancelled.
template <class TDialog>
void AnswerDialog(TModalDriver &driver, std::function<void(TDialog &)> fill)
{
    driver.On([fill](QWidget *w) {
        auto *dialog = qobject_cast<TDialog *>(w);
        if (!dialog)
            return false;
        const char *const state = "answerState";
        const int at = dialog->property(state).toInt();
        if (at == 1) // an answer is on its way
            return true;
        dialog->setProperty(state, 1);
        QTimer::singleShot(0, dialog, [dialog, fill, at, state] {
            if (at == 0) {
                fill(*dialog);
                dialog->btnOKClick();
            } else {
                dialog->reject();
            }
            dialog->setProperty(state, 2);
        });
        return true;
    });
}

void AnswerPasswordChange(TModalDriver &driver, const QString &oldPassword, const QString &newPassword)
{
    AnswerDialog<TfrmModifyPassword>(driver, [=](TfrmModifyPassword &d) {
        d.edtPassword->setText(oldPassword);
        d.edtNewPassword->setText(newPassword);
        d.edtConfirmNewPassword->setText(newPassword);
    });
}

// The dialogs against the real stand-in server with its demo account set ("demo", "907";
// employee 2 "8888").
class StandInDialogsTest : public LoginDialogsTest {
protected:
    void SetUp() override
    {
        LoginDialogsTest::SetUp();
        server = StartStandIn(env->call);
        ASSERT_GT(server->Port(), 0);
    }
    void TearDown() override
    {
        LoginDialogsTest::TearDown();
        server.reset();
    }
    // The server's verdict on a name and password.
    bool opens(const QString &name, const QString &password)
    {
        bool color = false, size = false, shelfLife = false;
        return CallServerCheckDatabase(env->call, name, password, color, size, shelfLife).isEmpty();
    }
    QString storedDatabasePassword() { return readConfig(QStringLiteral("Database"), QStringLiteral("Password")); }

    std::unique_ptr<TAppServerProcess> server;
};

} // namespace

TEST_F(StandInDialogsTest, TheDemoLinkOpensTheDemoSetWithThePasswordSetting)
{
    ASSERT_TRUE(LoadApplicationType(ctx()));
    ctx().State.IsServerOnTesmoraCloud = true; // the link is offered on the hosted service only
    struct Case {
        const char *serverPassword; // the demo set's password on the server by then
        const char *override;       // [Database] DemoPassword; empty: the built-in default
        bool opened;
    } cases[] = {
        {"907", "", true},
        {"907", "Demo-4711", false},
        // A site whose demo password was changed keeps the link working through the setting.
        {"Demo-4711", "Demo-4711", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.override);
        const QString setting = *c.override ? QLatin1String(c.override) : QStringLiteral("907");
        if (!opens(QStringLiteral("demo"), QLatin1String(c.serverPassword))) {
            ASSERT_TRUE(CallInterfaceUserDatabaseModifyPassword(env->call, QStringLiteral("demo"), QStringLiteral("907"),
                                                                QLatin1String(c.serverPassword)));
        }
        QFile::remove(DataFolders().ConfigIniFileName);
        writeConfig(QStringLiteral("Database"), QStringLiteral("DemoPassword"), QLatin1String(c.override));
        ctx().Settings.DemoDatabasePassword = TShellSettings().DemoDatabasePassword;
        ApplyConfigIniOverrides(ctx().Settings);

        TfrmSelectUserDatabase dialog(ctx());
        dialog.show();
        TModalDriver driver;
        clickLabel(dialog.lblEnterDemoDatabase);
        EXPECT_EQ(dialog.edtDatabaseName->text(), QStringLiteral("demo"));
        EXPECT_EQ(dialog.edtPassword->text(), setting);
        EXPECT_EQ(dialog.IsOK, c.opened);
        if (c.opened) {
            EXPECT_TRUE(driver.Messages.empty());
            EXPECT_NE(ctx().Call.UserDatabaseCode, 0);
            EXPECT_EQ(readConfig(QStringLiteral("Database"), QStringLiteral("DatabaseName")), QStringLiteral("demo"));
            EXPECT_EQ(UnscrambleText(storedDatabasePassword()), setting);
        } else {
            EXPECT_EQ(titles(driver), QStringList{QStringLiteral("【demo】账套不存在或者密码错误。")});
            EXPECT_TRUE(storedDatabasePassword().isEmpty());
        }
    }
}

TEST_F(StandInDialogsTest, TheAccountSetPasswordChangeAndWhenConfigIniIsRewritten)
{
    // Opened twice with the same password: the stored (scrambled) text is not rewritten.
    QStringList stored;
    for (int i = 0; i < 2; ++i) {
        TfrmSelectUserDatabase dialog(ctx());
        dialog.show();
        if (i == 0) {
            dialog.edtDatabaseName->setText(QStringLiteral("Demo"));
            dialog.edtPassword->setText(QStringLiteral("907"));
        }
        EXPECT_EQ(dialog.edtPassword->text(), QStringLiteral("907"));
        TModalDriver driver;
        dialog.btnOKClick();
        ASSERT_TRUE(dialog.IsOK) << titles(driver).join(u'|').toStdString();
        stored << storedDatabasePassword();
    }
    EXPECT_EQ(UnscrambleText(stored[0]), QStringLiteral("907"));
    EXPECT_EQ(stored[1], stored[0]);

    const QString newPassword = QStringLiteral("Neu-Pw-xyz");
    struct Case {
        const char *typedOld;
        bool changed;
    } cases[] = {{"wrong", false}, {"907", true}};
    TfrmSelectUserDatabase dialog(ctx());
    dialog.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typedOld);
        TModalDriver driver;
        AnswerPasswordChange(driver, QLatin1String(c.typedOld), newPassword);
        dialog.edtPassword->setText(QStringLiteral("907"));
        dialog.btnModifyPasswordClick();
        EXPECT_EQ(titles(driver), c.changed ? QStringList() : QStringList{QStringLiteral("修改密码\n失败。")});
        EXPECT_EQ(dialog.edtPassword->text(), c.changed ? newPassword : QStringLiteral("907"));
        // Nothing reaches Config.ini before the account set is opened with it.
        EXPECT_EQ(storedDatabasePassword(), stored[0]);
        EXPECT_EQ(opens(QStringLiteral("demo"), newPassword), c.changed);
    }
    TModalDriver driver;
    dialog.btnOKClick();
    ASSERT_TRUE(dialog.IsOK);
    EXPECT_NE(storedDatabasePassword(), stored[0]);
    EXPECT_EQ(UnscrambleText(storedDatabasePassword()), newPassword);
    expectPrivateConfigWithout(newPassword);
}

TEST_F(StandInDialogsTest, TheEmployeePasswordChangeRefreshesTheListAndKeepsTheChoice)
{
    ASSERT_TRUE(opens(QStringLiteral("demo"), QStringLiteral("907")));
    addEmployeeModule(ctx());
    env->data->AddEmployee(1, QStringLiteral("0001"), QStringLiteral("系统管理员"), QStringLiteral("admin"), true,
                           false, true);
    env->data->AddEmployee(2, QStringLiteral("0002"), QStringLiteral("王建国"), QStringLiteral("8888"), true);
    writeConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QStringLiteral("2"));

    const QString newPassword = QStringLiteral("Neu-8888-xyz");
    const QString newcomer = QStringLiteral("0005 | 新同事");
    struct Case {
        const char *typedOld;
        bool changed;
    } cases[] = {{"falsch", false}, {"8888", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typedOld);
        TfrmEmployeeLogin dialog(ctx());
        dialog.show();
        ASSERT_EQ(dialog.cbbEmployee->currentText(), QStringLiteral("0002 | 王建国"));
        // A row the cache's next synchronisation brings: only a refreshed list shows it.
        env->data->AddEmployee(5, QStringLiteral("0005"), QStringLiteral("新同事"), QStringLiteral("x"), true);
        dialog.edtPassword->setText(QLatin1String(c.typedOld));
        TModalDriver driver;
        AnswerPasswordChange(driver, QLatin1String(c.typedOld), newPassword);
        dialog.btnModifyPasswordClick();

        EXPECT_EQ(titles(driver), c.changed ? QStringList() : QStringList{QStringLiteral("修改密码\n失败。")});
        QStringList items;
        for (int i = 0; i < dialog.cbbEmployee->count(); ++i)
            items << dialog.cbbEmployee->itemText(i);
        EXPECT_EQ(items.contains(newcomer), c.changed);
        EXPECT_EQ(dialog.cbbEmployee->currentText(), QStringLiteral("0002 | 王建国")) << "the choice stays";
        EXPECT_EQ(dialog.edtPassword->text(), c.changed ? newPassword : QLatin1String(c.typedOld));
        EXPECT_TRUE(readConfig(QStringLiteral("Employee"), QStringLiteral("Password")).isEmpty());
        ASSERT_TRUE(env->data->Employees.Locate(QStringLiteral("EmployeeNo"), 5));
        env->data->Employees.Delete();
    }
    // The server took the new password: it is the old one of the next change.
    EXPECT_TRUE(CallInterfaceEmployeeModifyPassword(env->call, 2, newPassword, QStringLiteral("8888")));
}

TEST_F(StandInDialogsTest, ACreatedAccountSetOpensAtOnceAndIsRemembered)
{
    const QString password = QStringLiteral("Shop-Pw-xyz");
    auto fill = [password](TfrmCreateUserDatabase &d) {
        d.edtDatabaseName->setText(QStringLiteral("Shop7"));
        d.edtPassword->setText(password);
        d.edtConfirmPassword->setText(password);
        d.edtUserName->setText(QStringLiteral("锦程二店"));
        d.edtChannelOfHearingAbout->setText(QStringLiteral("展会"));
    };
    {
        TfrmSelectUserDatabase dialog(ctx());
        dialog.show();
        TModalDriver driver;
        AnswerDialog<TfrmCreateUserDatabase>(driver, fill);
        clickLabel(dialog.lblCreateUserDatabase); // the stand-in allows clients to create sets
        EXPECT_EQ(titles(driver), QStringList{QStringLiteral("\n操作成功。")});
        ASSERT_TRUE(dialog.IsOK);
        EXPECT_EQ(ctx().State.CurrentUserDatabaseName, QStringLiteral("shop7"));
        EXPECT_EQ(readConfig(QStringLiteral("Database"), QStringLiteral("DatabaseName")), QStringLiteral("shop7"));
        EXPECT_EQ(UnscrambleText(storedDatabasePassword()), password);
        expectPrivateConfigWithout(password);
    }
    // The same code again: the server's refusal, and the dialog stays open.
    TfrmCreateUserDatabase again(ctx());
    fill(again);
    TModalDriver driver;
    again.btnOKClick();
    EXPECT_FALSE(again.IsOK);
    EXPECT_EQ(titles(driver).size(), 1);
    EXPECT_TRUE(opens(QStringLiteral("shop7"), password));
}

namespace {

const QString SettingsNotSaved = QStringLiteral("设置未能保存。");
const QString LogInFailed = QStringLiteral("登陆失败，系统将退出。");

// Config.ini cannot be written: a folder stands where the file belongs. Like another user's
// file of mode 0600 on a shared installation, it reads as empty and refuses every write, and
// it does so for root as well.
void MakeConfigIniUnwritable()
{
    QFile::remove(DataFolders().ConfigIniFileName);
    ASSERT_TRUE(QDir().mkpath(DataFolders().ConfigIniFileName));
}

// Runs `act` on each dialog of the class as it comes up (from the event loop, so that the
// messages it brings up are read), then cancels the dialog.
template <class TDialog>
void ActThenCancel(TModalDriver &driver, std::function<void(TDialog &)> act)
{
    driver.On([act](QWidget *w) {
        auto *dialog = qobject_cast<TDialog *>(w);
        if (!dialog)
            return false;
        if (!dialog->property("acted").toBool()) {
            dialog->setProperty("acted", true);
            QTimer::singleShot(0, dialog, [dialog, act] {
                act(*dialog);
                dialog->reject();
            });
        }
        return true;
    });
}

} // namespace

TEST_F(StandInDialogsTest, AConfigIniThatCannotBeWrittenIsAWarningAndTheLogInGoesOn)
{
    MakeConfigIniUnwritable();
    addEmployeeModule(ctx());
    env->data->AddEmployee(2, QStringLiteral("0002"), QStringLiteral("王建国"), QStringLiteral("8888"), true);
    QStringList details;
    const auto readWarning = [&details](TModalDriver &driver) {
        driver.On([&details](QWidget *w) {
            auto *box = qobject_cast<TfrmMessageDialog *>(w);
            if (box && box->DialogType == DialogTypeWarn && box->txtDetail)
                details << box->txtDetail->toPlainText();
            return false; // the driver reads and closes it as usual
        });
    };
    {
        SCOPED_TRACE("server");
        TModalDriver driver;
        readWarning(driver);
        AnswerDialog<TfrmSelectServer>(driver, [this](TfrmSelectServer &d) {
            d.edtServerAddress->setText(server->Host());
            d.edtPortNo->setText(QString::number(server->Port()));
        });
        EXPECT_TRUE(ShowSelectServerDialog(ctx()));
        EXPECT_EQ(titles(driver), QStringList{SettingsNotSaved});
        EXPECT_EQ(ctx().Call.CurrentServerPort, server->Port());
    }
    {
        SCOPED_TRACE("account set");
        TModalDriver driver;
        AnswerDialog<TfrmSelectUserDatabase>(driver, [](TfrmSelectUserDatabase &d) {
            d.edtDatabaseName->setText(QStringLiteral("demo"));
            d.edtPassword->setText(QStringLiteral("907"));
        });
        EXPECT_TRUE(ShowSelectUserDatabaseDialog(ctx()));
        EXPECT_EQ(titles(driver), QStringList{SettingsNotSaved});
        EXPECT_EQ(ctx().State.CurrentUserDatabaseName, QStringLiteral("demo"));
        EXPECT_NE(ctx().Call.UserDatabaseCode, 0);
    }
    {
        SCOPED_TRACE("employee");
        TModalDriver driver;
        AnswerDialog<TfrmEmployeeLogin>(driver, [](TfrmEmployeeLogin &d) {
            d.cbbEmployee->setCurrentIndex(d.cbbEmployee->findKey(QStringLiteral("2")));
            d.edtPassword->setText(QStringLiteral("8888"));
            d.ckbRememberPassword->setChecked(true);
        });
        EXPECT_TRUE(ShowEmployeeLoginDialog(ctx()));
        EXPECT_EQ(titles(driver), QStringList{SettingsNotSaved});
        EXPECT_EQ(ctx().Call.CurrentEmployeeNo, 2);
        EXPECT_TRUE(ctx().State.LoggedIn);
    }
    EXPECT_EQ(env->terminations, 0);
    // The warning says which file and why, the system's words below.
    ASSERT_EQ(details.size(), 1);
    EXPECT_TRUE(details[0].startsWith(QStringLiteral("无法写入文件：") + DataFolders().ConfigIniFileName))
        << details[0].toStdString();
    EXPECT_TRUE(QFileInfo(DataFolders().ConfigIniFileName).isDir()) << "nothing was put in its place";
}

TEST_F(EmployeeLoginTest, WithAConfigIniThatCannotBeWrittenCancelStillEndsTheProgram)
{
    MakeConfigIniUnwritable();
    // Each dialog is cancelled after a write that fails: a tick of its auto-login box
    // remembers the countdown.
    const struct {
        const char *dialog;
        std::function<bool(TModalDriver &)> run;
        QStringList messages;
    } cases[] = {
        {"server",
         [this](TModalDriver &driver) {
             ActThenCancel<TfrmSelectServer>(driver, [](TfrmSelectServer &d) { d.CheckBoxAutoLogin->setChecked(true); });
             return ShowSelectServerDialog(ctx());
         },
         {SettingsNotSaved, LogInFailed}},
        {"account set",
         [this](TModalDriver &driver) {
             ActThenCancel<TfrmSelectUserDatabase>(driver, [](TfrmSelectUserDatabase &d) {
                 d.CheckBoxAutoLogin->setChecked(true);
             });
             return ShowSelectUserDatabaseDialog(ctx());
         },
         {SettingsNotSaved, LogInFailed}},
        {"employee",
         [this](TModalDriver &driver) {
             ActThenCancel<TfrmEmployeeLogin>(driver, [](TfrmEmployeeLogin &d) {
                 d.CheckBoxAutoLogin->setChecked(true);
             });
             return ShowEmployeeLoginDialog(ctx());
         },
         {SettingsNotSaved, LogInFailed}},
    };
    int terminations = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        TModalDriver driver;
        EXPECT_FALSE(c.run(driver));
        EXPECT_EQ(titles(driver), c.messages);
        EXPECT_EQ(env->terminations, ++terminations);
    }
    EXPECT_FALSE(ctx().State.LoggedIn);
}

TEST_F(LoginDialogsTest, ALanguageChosenWithAConfigIniThatCannotBeWrittenHoldsForTheRunAndCancelEnds)
{
    struct TRestore {
        ~TRestore()
        {
            SetCurrentLanguageFlag(0);
            LanguageTable().Clear();
        }
    } restore;
    LanguageTable().SetColumns({QStringLiteral("Chinese"), QStringLiteral("English")});
    MakeConfigIniUnwritable();
    TModalDriver driver;
    QList<int> shownIn; // the display language of each dialog shown
    driver.On([&shownIn](QWidget *w) {
        auto *d = qobject_cast<TfrmSelectServer *>(w);
        if (!d)
            return false;
        if (d->property("acted").toBool())
            return true;
        d->setProperty("acted", true);
        shownIn << CurrentLanguageFlag();
        const bool first = shownIn.size() == 1;
        QTimer::singleShot(0, d, [d, first] {
            if (first)
                d->cmbLanguage->setCurrentIndex(1); // closes it; a new one comes in English
            else
                d->reject();
        });
        return true;
    });
    EXPECT_FALSE(ShowSelectServerDialog(ctx()));
    EXPECT_EQ(shownIn, (QList<int>{0, 1}));
    EXPECT_EQ(titles(driver), (QStringList{SettingsNotSaved, LogInFailed}));
    EXPECT_EQ(env->terminations, 1);
}

// The dialogs that make their controls after they were created are centred with the size
// those controls give them (the offscreen screen has a fixed size).
TEST_F(EmployeeLoginTest, TheServerAndLoginDialogsAreCentredWithTheirFinalSize)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the few pixels of a window frame.
    const auto centredIn = [&area](const QWidget &w) {
        const QPoint offset = w.frameGeometry().center() - area.center();
        return std::abs(offset.x()) <= 4 && std::abs(offset.y()) <= 4;
    };
    TfrmSelectServer server(ctx());
    server.show();
    EXPECT_TRUE(centredIn(server)) << server.frameGeometry().x() << "," << server.frameGeometry().y();
    TfrmEmployeeLogin login(ctx());
    login.show();
    EXPECT_TRUE(centredIn(login)) << login.frameGeometry().x() << "," << login.frameGeometry().y() << " "
                                  << login.frameGeometry().width() << "x" << login.frameGeometry().height() << " on "
                                  << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    TfrmSelectUserDatabase database(ctx());
    database.show();
    EXPECT_TRUE(centredIn(database)) << database.frameGeometry().x() << "," << database.frameGeometry().y();
}

namespace {

// The language table the program ships (Chinese and English), as the build writes it.
bool LoadShippedLanguageTable()
{
    SetLanguageDataLoader(LanguageFileLoader(qEnvironmentVariable("TESMORA_BINARY_DIR") +
                                             QStringLiteral("/app/SystemData/frmSystemLanguage.dataset")));
    return LoadLanguageTable();
}

// Every visible caption on the dialog's panel shows its whole text, and no two visible
// controls there overlap.
void ExpectCaptionsWholeAndApart(const QWidget *panel)
{
    QList<QWidget *> controls;
    for (QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(panel->window()))
            controls << w;
    // Labels and check boxes; the buttons lay their captions out on two lines by design.
    for (QWidget *w : controls) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            text = label->text();
            // One line: a wrapped caption reads as two.
            if (label->wordWrap() && !text.isEmpty())
                EXPECT_LE(label->heightForWidth(label->width()), label->fontMetrics().height() * 3 / 2)
                    << "wrapped: " << text.toStdString();
        }
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            text = box->text();
        if (text.isEmpty())
            continue;
        EXPECT_LE(TextWidthNeeded(w), w->width()) << "cut off or wrapped: " << text.toStdString();
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " " << controls[j]->objectName().toStdString() << " at "
                << controls[i]->x() << "," << controls[i]->y() << " and " << controls[j]->x() << ","
                << controls[j]->y();
}

} // namespace

TEST_F(EmployeeLoginTest, InBothLanguagesEveryCaptionShowsWholeAndNothingOverlaps)
{
    struct TRestore {
        ~TRestore()
        {
            SetCurrentLanguageFlag(0);
            SetLanguageDataLoader({});
            LanguageTable().Clear();
        }
    } restore;
    ASSERT_TRUE(LoadShippedLanguageTable());
    ctx().State.IsServerOnTesmoraCloud = true; // the demo link as well
    writeConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QStringLiteral("1"));
    TModalDriver driver; // the creation check finds no server: its box is closed
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        writeConfig(QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QString::number(language));
        const QString suffix = language ? QStringLiteral("_english") : QString();
        TfrmSelectServer server(ctx());
        server.show();
        ExpectCaptionsWholeAndApart(server.pnlMain);
        SaveScreenshot(&server, QStringLiteral("startup_server_dialog") + suffix);
        TfrmSelectUserDatabase database(ctx());
        database.show();
        ExpectCaptionsWholeAndApart(database.pnlMain);
        SaveScreenshot(&database, QStringLiteral("startup_account_set_dialog") + suffix);
        TfrmEmployeeLogin login(ctx());
        login.show();
        // "0001 | 系统管理员" fits its box whole.
        TComboBoxEh *box = login.cbbEmployee;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        int room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
        if (box->editButton() && box->editButton()->isVisibleTo(box))
            room -= box->editButton()->width();
        for (int i = 0; i < box->count(); ++i)
            EXPECT_GE(room, box->fontMetrics().horizontalAdvance(box->itemText(i))) << box->itemText(i).toStdString();
        ExpectCaptionsWholeAndApart(login.pnlMain);
        SaveScreenshot(&login, QStringLiteral("startup_login_dialog") + suffix);
    }
}

TEST_F(StandInDialogsTest, TheAccountSetDialogOpensTheSetTypedWithKeysAndItsCreateLinkHasAnIcon)
{
    TfrmSelectUserDatabase dialog(ctx());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    TModalDriver driver;
    TypeKeys(&dialog, QStringLiteral("demo"));
    PressKey(&dialog, Qt::Key_Tab);
    TypeKeys(&dialog, QStringLiteral("907"));
    PressKey(&dialog, Qt::Key_Return);
    EXPECT_TRUE(driver.Messages.empty());
    EXPECT_TRUE(dialog.IsOK);
    EXPECT_EQ(ctx().State.CurrentUserDatabaseName, QStringLiteral("demo"));
    // The link's picture stands just left of its caption.
    ASSERT_NE(dialog.lblCreateUserDatabase, nullptr);
    const TImage *icon = nullptr;
    for (const TImage *image : dialog.pnlMain->findChildren<TImage *>())
        if (image->geometry().right() < dialog.lblCreateUserDatabase->x() &&
            image->geometry().right() >= dialog.lblCreateUserDatabase->x() - 8 &&
            image->y() == dialog.lblCreateUserDatabase->y())
            icon = image;
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->picture().isNull());
}

// The buttons of the server and account-set dialogs show their captions on one line in both
// languages ("取消 (Esc)" broke onto two lines in a box sized for the Chinese word alone), and
// the log-in dialog's language box is written in the font of the boxes above it.
TEST_F(EmployeeLoginTest, StartUpButtonsKeepTheirCaptionsOnOneLineAndTheLanguageBoxTakesTheInputsFont)
{
    struct TRestore {
        ~TRestore()
        {
            SetCurrentLanguageFlag(0);
            SetLanguageDataLoader({});
            LanguageTable().Clear();
        }
    } restore;
    ASSERT_TRUE(LoadShippedLanguageTable());
    writeConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QStringLiteral("1"));
    TModalDriver driver;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        writeConfig(QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QString::number(language));
        TfrmSelectServer server(ctx());
        server.show();
        TfrmSelectUserDatabase database(ctx());
        database.show();
        for (QWidget *dialog : {static_cast<QWidget *>(&server), static_cast<QWidget *>(&database)}) {
            QList<TButton *> buttons;
            for (TButton *b : dialog->findChildren<TButton *>()) {
                if (!b->isVisibleTo(dialog))
                    continue;
                buttons << b;
                // Narrower than the one-line caption needs, the caption wraps.
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
                EXPECT_LE(b->geometry().right(), dialog->width()) << b->text().toStdString();
            }
            ASSERT_EQ(buttons.size(), 2) << dialog->objectName().toStdString();
            EXPECT_FALSE(buttons[0]->geometry().intersects(buttons[1]->geometry()));
        }
        TfrmEmployeeLogin login(ctx());
        login.show();
        const QFontInfo box(login.cmbLanguage->font());
        for (QWidget *input : {static_cast<QWidget *>(login.edtPassword), static_cast<QWidget *>(login.cbbEmployee)}) {
            const QFontInfo other(input->font());
            EXPECT_EQ(box.pixelSize(), other.pixelSize()) << input->objectName().toStdString();
            EXPECT_EQ(box.family(), other.family()) << input->objectName().toStdString();
        }
    }
}

namespace {
// Waits of a minute after the free failed log-ins: none ends while a test runs.
const QStringList LongWaits{QStringLiteral("--log-in-first-wait"), QStringLiteral("60000")};

// The messages a dialog showed for each press of OK with these passwords, until one says to
// wait (at most `presses`); the last message's kind.
QStringList PressUntilWait(const std::function<void()> &press, int presses, int &lastKind)
{
    QStringList seen;
    for (int i = 0; i < presses; ++i) {
        TModalDriver driver;
        press();
        if (driver.Messages.size() != 1)
            break;
        seen << QString(driver.Messages.front().title).remove(u'\r');
        lastKind = driver.Messages.front().kind;
        if (seen.last().contains(QStringLiteral("剩余时间")))
            break;
    }
    return seen;
}

// Whether a message says to wait, with 55 to 60 seconds left.
bool SaysToWaitAMinute(const QString &message, const QString &head)
{
    const QString start = head + QStringLiteral("登录失败的次数太多，请稍后再试。\n剩余时间：");
    if (!message.startsWith(start) || !message.endsWith(QStringLiteral(" 秒")))
        return false;
    const int seconds = message.mid(start.size(), message.size() - start.size() - 2).toInt();
    return seconds >= 55 && seconds <= 60;
}

// A password change pressed (`press`) during the wait with the right old password: one error
// under the change's caption that says to wait, with the seconds left.
void ExpectThePasswordChangeWaits(TModalDriver &driver, const QString &oldPassword, const std::function<void()> &press)
{
    driver.Messages.clear();
    AnswerPasswordChange(driver, oldPassword, QStringLiteral("Neu-") + oldPassword + QStringLiteral("-xyz"));
    press();
    ASSERT_EQ(driver.Messages.size(), 1u) << titles(driver).join(u'|').toStdString();
    EXPECT_TRUE(SaysToWaitAMinute(QString(driver.Messages.front().title).remove(u'\r'), QStringLiteral("修改密码\n")))
        << driver.Messages.front().title.toStdString();
    EXPECT_EQ(driver.Messages.front().kind, DialogTypeError);
}
} // namespace

// Failed proofs from this place make the next log-in wait: each dialog says so when OK is
// pressed, as an error, with the seconds left; the right password waits too.
TEST_F(StandInDialogsTest, AWaitAfterFailedProofsIsAnErrorWithTheSecondsLeft)
{
    server = StartStandIn(env->call, LongWaits);
    ASSERT_GT(server->Port(), 0);
    TfrmSelectUserDatabase dialog(ctx());
    dialog.show();
    dialog.edtDatabaseName->setText(QStringLiteral("demo"));
    int kind = -1;
    const QStringList seen = PressUntilWait(
        [&] {
            dialog.edtPassword->setText(QStringLiteral("000"));
            dialog.btnOKClick();
        },
        8, kind);
    // Five wrong passwords are refused as such, the next during the wait.
    ASSERT_EQ(seen.size(), 6) << seen.join(u'|').toStdString();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(seen[i], QStringLiteral("【demo】账套不存在或者密码错误。"));
    EXPECT_TRUE(SaysToWaitAMinute(seen.last(), QStringLiteral("【demo】"))) << seen.last().toStdString();
    EXPECT_EQ(kind, DialogTypeError);
    dialog.edtPassword->setText(QStringLiteral("907"));
    TModalDriver driver;
    dialog.btnOKClick();
    EXPECT_FALSE(dialog.IsOK);
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_TRUE(SaysToWaitAMinute(QString(driver.Messages.front().title).remove(u'\r'), QStringLiteral("【demo】")));
    EXPECT_EQ(driver.Messages.front().kind, DialogTypeError);

    // A change of the password proves the old one: it waits alike and says so, as an error.
    ExpectThePasswordChangeWaits(driver, QStringLiteral("907"), [&] { dialog.btnModifyPasswordClick(); });
    EXPECT_EQ(dialog.edtPassword->text(), QStringLiteral("907"));
}

TEST_F(EmployeeLogInStandInTest, AWaitAfterFailedProofsIsAnErrorWithTheSecondsLeft)
{
    server = StartStandIn(env->call, LongWaits);
    ASSERT_GT(server->Port(), 0);
    OpenDemo();
    auto dialog = open(2);
    int kind = -1;
    const QStringList seen = PressUntilWait(
        [&] {
            dialog->edtPassword->setText(QStringLiteral("0000"));
            dialog->btnOKClick();
        },
        8, kind);
    ASSERT_EQ(seen.size(), 6) << seen.join(u'|').toStdString();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(seen[i], QStringLiteral("【密码】不正确。"));
    EXPECT_TRUE(SaysToWaitAMinute(seen.last(), QString())) << seen.last().toStdString();
    EXPECT_EQ(kind, DialogTypeError);
    dialog->edtPassword->setText(QStringLiteral("8888"));
    TModalDriver driver;
    dialog->btnOKClick();
    EXPECT_FALSE(dialog->IsOK);
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_TRUE(SaysToWaitAMinute(QString(driver.Messages.front().title).remove(u'\r'), QString()));
    EXPECT_EQ(driver.Messages.front().kind, DialogTypeError);

    // A change of the password proves the old one: it waits alike and says so, as an error.
    ExpectThePasswordChangeWaits(driver, QStringLiteral("8888"), [&] { dialog->btnModifyPasswordClick(); });
    EXPECT_EQ(dialog->edtPassword->text(), QStringLiteral("8888"));
}
