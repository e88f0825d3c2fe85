// The three log-in dialogs on their own: what they show at first, the checks they make
// before asking the server, the countdown, and what they remember in Config.ini.
#include "foundation/scrambledtext.h"
#include "platform/inifile.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/label.h"
#include "shell/dialogs/autologincountdown.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/selectserverdialog.h"
#include "shell/dialogs/selectuserdatabasedialog.h"
#include "shell/startup/configini.h"
#include "tests/shell/shelltesting.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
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
    EXPECT_EQ(titles(driver).value(0), QStringLiteral("【连接到服务器】:\n失败。"));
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
class EmployeeLoginTest : public LoginDialogsTest {
protected:
    void SetUp() override
    {
        LoginDialogsTest::SetUp();
        auto m = std::make_unique<TModuleClass>();
        m->ModuleNo = 150;
        m->ModuleCode = QStringLiteral("frmEmployee");
        m->ModuleName = QStringLiteral("员工");
        m->ModuleTypeCode = QStringLiteral("BaseData");
        m->TableName = QStringLiteral("Employee");
        m->PrimaryKeyField = QStringLiteral("EmployeeNo");
        m->PrimaryCodeField = QStringLiteral("EmployeeCode");
        m->PrimaryNameField = QStringLiteral("EmployeeName");
        ctx().Metadata.Modules.Append(std::move(m));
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
} // namespace

TEST_F(EmployeeLoginTest, TheListOffersWhoMayLogInAndEmployeeOneWithoutPasswordNeedsNone)
{
    auto dialog = open(1);
    QStringList items;
    for (int i = 0; i < dialog->cbbEmployee->count(); ++i)
        items << dialog->cbbEmployee->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("0001 | 系统管理员"), QStringLiteral("0002 | 王建国"),
                                  QStringLiteral("0004 | 赵六")}));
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

TEST_F(EmployeeLoginTest, WrongPasswordsAndStoppedAccountsAreRefused)
{
    struct Case {
        int employee;
        const char *typed;
        const char *hint; // empty: logged in
    } cases[] = {
        {2, "8889", "【密码】不正确。"},
        {2, " 8888 ", ""}, // the typed text is trimmed first
        {2, "", "【密码】不正确。"},
        {4, "zhao", "该账号已经被停用。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto dialog = open(c.employee);
        dialog->edtPassword->setText(QLatin1String(c.typed));
        TModalDriver driver;
        dialog->btnOKClick();
        EXPECT_EQ(dialog->IsOK, *c.hint == 0);
        EXPECT_EQ(titles(driver), *c.hint ? QStringList{QString::fromUtf8(c.hint)} : QStringList());
    }
}

TEST_F(EmployeeLoginTest, WithoutARememberedEmployeeTheBoxAsksForOneAtOnce)
{
    writeConfig(QStringLiteral("Employee"), QStringLiteral("EmployeeNo"), QString());
    TModalDriver driver;
    TfrmEmployeeLogin dialog(ctx());
    dialog.show();
    EXPECT_EQ(titles(driver), QStringList{QStringLiteral("【员工】不能为空。")});
}

TEST_F(EmployeeLoginTest, TheStoredPasswordNeverReachesTheScreenOrTheFile)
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
        EXPECT_GT(data().SecretChecks, checksBefore) << "the cache compares the password";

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

TEST_F(EmployeeLoginTest, ARememberedPasswordIsScrambledAnewAtEveryLogin)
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

TEST_F(EmployeeLoginTest, CancellingTheLoginEndsTheProgramAndStillLoadsTheRights)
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
    EXPECT_EQ(data().RightLoads, 1);
}
