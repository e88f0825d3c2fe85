// Who may call the stand-in: probes of the raw wire against the real server over a real socket.
// A connection without a session, with another account set's session, with a replayed log-in
// and with a token that a password change ended is refused by every data method; only the
// methods a client needs before its log-in answer. The log-in itself is proved, never sent.
#include "foundation/packing.h"
#include "platform/loginwait.h"
#include "platform/passwordhash.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpccommand.h"
#include "platform/rpc/rpcdispatcher.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcsocketstream.h"
#include "platform/scram.h"
#include "server/accountsetcalls.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "server/ordercalls.h"
#include "server/planningcalls.h"
#include "server/servercall.h"
#include "tests/appserver/rawrpcclient.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/support/extracolumn.h"
#include "tests/support/sqlitefile.h"

#include <gtest/gtest.h>

#include <QSet>
#include <deque>
#include <memory>

using namespace DataMethodsRig;

namespace {

// The stand-in's words for a call without the session it needs.
const QString NotLoggedIn = QStringLiteral("未登录或者登录已经失效，请重新登录。");

// What a connection may run before any log-in: the server dialog's and the version check's
// calls, the account sets' opening, checking and creation, the log-in steps, and the partner
// exchange's calls.
const QSet<QString> OpenMethods{
    "TestConnectToServer",
    "ServerTest3",
    "ServerTest4",
    "ServerGetServerDateTime",
    "GetVersionNo",
    "GetApplicationExeDownloadLink",
    "GetApplicationTypeExeZipDownloadLink",
    "ServerIsOnTesmoraCloud",
    "Interface_UserDatabase_IsAllowClientCreate",
    "ServerCreateUserDatabase",
    "ServerCheckDatabase",
    "InterfaceUserDatabaseModifyPassword",
    "ServerLogInBegin",
    "ServerLogInProve",
    "ServerResumeSession",
    "ServerLogOut",
    "InterfaceCheck_MyCodeInForeignSystem",
    "InterfaceSupplyChain_SaveToForeignOrder",
    "InterfaceSupplyChain_SaveToForeignOrder_Confirm",
    "InterfaceGetSystemDataEditCount",
    "InterfaceGetSystemDataByIndex",
    "InterfaceGetSystemDataByIndexList",
};

// What runs, besides the open methods, on a connection that opened an account set and has no
// employee yet, when called with zero values: the methods of no module (module data of module 0
// are refused).
QStringList AccountSetStageMethods()
{
    return {"InterfaceGetUserDatabaseInfo", "InterfaceEmployeeModifyPassword"};
}

// A raw connection to the stand-in: each method by its name, with zero values and the given
// account-set code.
struct TRawWire {
    TRpcConnection connection;
    std::map<QString, std::unique_ptr<TRpcCommand>> commands;

    explicit TRawWire(const TAppServerProcess &server)
    {
        connection.SetHostName(server.Host());
        connection.SetPort(server.Port());
        connection.Open();
    }
    TRpcCommand &Command(const TRpcMethod &method)
    {
        std::unique_ptr<TRpcCommand> &c = commands[QString::fromLatin1(method.name)];
        if (!c) {
            c = std::make_unique<TRpcCommand>(connection);
            c->SetText(QStringLiteral("TServerMethodsBase.") + QString::fromLatin1(method.name));
            c->Prepare();
        }
        return *c;
    }
    // The server's refusal text, or empty when the method ran (answered or failed otherwise).
    QString RefusalOf(const TRpcMethod &method, qint64 code)
    {
        std::vector<TRpcValue> values;
        for (const TRpcParam &p : method.params)
            values.push_back(RpcDefaultValue(p.type));
        if (method.HasVersion())
            values[0] = qint32(ClientVersionNo);
        if (method.HasCode())
            values[1] = code;
        TRpcCommand &c = Command(method);
        c.SetParameters(values);
        try {
            c.ExecuteUpdate();
        } catch (const EServerError &e) {
            return e.message();
        }
        return {};
    }
    template <class... T>
    std::vector<TRpcValue> Run(const char *name, T... values)
    {
        TRpcCommand &c = Command(*FindServerMethod(QString::fromLatin1(name)));
        c.SetParameters({TRpcValue(values)...});
        c.ExecuteUpdate();
        std::vector<TRpcValue> out;
        for (int i = 0; i <= int(c.Method().params.size()); ++i)
            out.push_back(c.Parameter(i));
        return out;
    }
    QString Text(const std::vector<TRpcValue> &reply) { return std::get<QString>(reply.back()); }

    // Opens the account set by its proof; the token both ends derived.
    QString OpenAccountSet(const QString &name, const QString &password)
    {
        TScramClient scram(name, password);
        const QString first =
            Text(Run("ServerLogInBegin", qint32(653), name, qint32(0), QStringLiteral("n,,") + scram.ClientFirstBare()));
        const QString proof = scram.ClientFinal(first).value_or(QString());
        const std::vector<TRpcValue> reply = Run("ServerCheckDatabase", qint32(653), name, proof, qint64(0), qint64(0),
                                                 QString(), false, false, false);
        // Opened: the server's final message, which proves it holds the account set's keys.
        EXPECT_TRUE(scram.VerifyServerFinal(Text(reply))) << name.toStdString() << ": " << Text(reply).toStdString();
        code = std::get<qint64>(reply[3]);
        return Scram::SessionToken(scram.SharedKey());
    }
    // Logs an employee in; the server's final message (or "e=...").
    QString LogIn(int employeeNo, const QString &password, QString *clientFirst = nullptr, QString *clientFinal = nullptr,
                  QString *token = nullptr)
    {
        TScramClient scram(QString::number(employeeNo), password);
        const QString first = Text(
            Run("ServerLogInBegin", qint32(653), QString(), qint32(employeeNo), QStringLiteral("n,,") + scram.ClientFirstBare()));
        const QString proof = scram.ClientFinal(first).value_or(QString());
        if (clientFirst)
            *clientFirst = scram.ClientFirstBare();
        if (clientFinal)
            *clientFinal = proof;
        const QString answer = Text(Run("ServerLogInProve", qint32(653), qint32(employeeNo), scram.ClientFirstBare(), proof));
        if (token && !answer.startsWith(QStringLiteral("e=")))
            *token = Scram::SessionToken(scram.SharedKey());
        return answer;
    }
    // Whether the account set opens with this password (its proof, as the client sends it).
    bool Opens(const QString &name, const QString &password)
    {
        TScramClient scram(name, password);
        const QString first =
            Text(Run("ServerLogInBegin", qint32(653), name, qint32(0), QStringLiteral("n,,") + scram.ClientFirstBare()));
        return scram.VerifyServerFinal(Text(Run("ServerCheckDatabase", qint32(653), name,
                                                scram.ClientFinal(first).value_or(QString()), qint64(0), qint64(0),
                                                QString(), false, false, false)));
    }
    // Changes an employee's password as the log-in dialog does: the old one proved in an
    // exchange of its own, the new one as its keys sealed under that exchange's key.
    // `freshToken`: the token of the change's own exchange (the changer's session when the
    // change came through his own).
    bool ChangeEmployeePassword(int employeeNo, const QString &oldPassword, const QString &newPassword,
                                QString *freshToken = nullptr)
    {
        TScramClient scram(QString::number(employeeNo), oldPassword);
        const QString first = Text(
            Run("ServerLogInBegin", qint32(653), QString(), qint32(employeeNo), QStringLiteral("n,,") + scram.ClientFirstBare()));
        const QString proof = scram.ClientFinal(first).value_or(QString());
        const QString keys = TScramKeys::FromPassword(newPassword, TPasswordHash::DefaultIterations).ToText();
        if (freshToken)
            *freshToken = Scram::SessionToken(scram.SharedKey());
        return std::get<bool>(Run("InterfaceEmployeeModifyPassword", qint32(653), code, qint32(employeeNo), proof,
                                  Scram::SealKeys(scram.SharedKey(), keys))
                                  .back());
    }
    // Every method outside the open list (only those that carry an account-set code, when
    // `codedOnly`), with this code: the names that were not refused with the log-in hint.
    QStringList NotRefused(qint64 withCode, bool codedOnly = false)
    {
        QStringList ran;
        for (const TRpcMethod &m : ServerMethodTable()) {
            if (OpenMethods.contains(QString::fromLatin1(m.name)) || (codedOnly && !m.HasCode()))
                continue;
            if (RefusalOf(m, withCode) != NotLoggedIn)
                ran << QString::fromLatin1(m.name);
        }
        return ran;
    }

    qint64 code = 0;
};

QString DemoName()
{
    return SeedSetting(QStringLiteral("DemoAccountSetName"));
}
QString DemoPassword()
{
    return SeedSetting(QStringLiteral("DemoAccountSetPassword"));
}

} // namespace

TEST(Sessions, EveryDataMethodRefusesAConnectionWithoutASession)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    // The demo account set's code, as a client that opened it learns it.
    TRawWire opener(server);
    opener.OpenAccountSet(DemoName(), DemoPassword());
    ASSERT_GT(opener.code, 0);

    TRawWire stranger(server);
    EXPECT_EQ(stranger.NotRefused(opener.code), QStringList()) << "the account-set code alone opens nothing";
    // The open methods answer.
    EXPECT_TRUE(std::get<bool>(stranger.Run("TestConnectToServer").back()));
    // The account set's stage allows the log-in dialog's reads only: the account set's details
    // and an employee's own password change; module data of the modules the
    // dialog reads (not module 0, nor the customers); a save is refused.
    EXPECT_EQ(opener.NotRefused(opener.code), AccountSetStageMethods());
    EXPECT_EQ(opener.RefusalOf(*FindServerMethod(u"SaveBaseData"), opener.code), NotLoggedIn);
    EXPECT_EQ(opener.RefusalOf(*FindServerMethod(u"InterfaceGetStatementOfFinancialPosition"), opener.code),
              NotLoggedIn);
}

TEST(Sessions, AnotherAccountSetsOrAnotherConnectionsSessionOpensNothingHere)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TRawWire maker(server);
    ASSERT_EQ(maker.Text(maker.Run("ServerCreateUserDatabase", qint32(653), QStringLiteral("other"), QStringLiteral("pw-other"),
                                   QStringLiteral("Other Ltd"), QString(), QStringLiteral("probe"), false, false, false)),
              QString());
    TRawWire other(server);
    other.OpenAccountSet(QStringLiteral("other"), QStringLiteral("pw-other"));
    ASSERT_EQ(other.LogIn(1, QString()).left(2), QStringLiteral("v=")) << "a new account set's first employee has no password";

    TRawWire demo(server);
    demo.OpenAccountSet(DemoName(), DemoPassword());
    const qint64 demoCode = demo.code;
    QString demoToken;
    ASSERT_EQ(demo.LogIn(1, DemoAdministratorPassword(), nullptr, nullptr, &demoToken).left(2), QStringLiteral("v="));
    // Logged in to the other account set: every data method on the demo's code is refused.
    EXPECT_EQ(other.NotRefused(demoCode, true), QStringList());
    // A token nobody was given resumes nothing; the demo's token on a new connection resumes
    // the demo's session only.
    TRawWire guesser(server);
    EXPECT_FALSE(std::get<bool>(guesser.Run("ServerResumeSession", qint32(653), Scram::RandomText(32)).back()));
    EXPECT_EQ(guesser.NotRefused(demoCode), QStringList());
    TRawWire resumed(server);
    EXPECT_TRUE(std::get<bool>(resumed.Run("ServerResumeSession", qint32(653), demoToken).back()));
    EXPECT_EQ(resumed.RefusalOf(*FindServerMethod(u"InterfaceGetUserDatabaseInfo"), demoCode), QString());
    EXPECT_EQ(resumed.NotRefused(other.code, true), QStringList());
    // A stranger cannot end a session he does not hold.
    EXPECT_FALSE(std::get<bool>(guesser.Run("ServerLogOut", qint32(653), demoToken).back()));
    EXPECT_EQ(resumed.RefusalOf(*FindServerMethod(u"InterfaceGetUserDatabaseInfo"), demoCode), QString());
}

TEST(Sessions, ARecordedLogInSentAgainIsRefused)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TRawWire first(server);
    first.OpenAccountSet(DemoName(), DemoPassword());
    QString clientFirst, clientFinal;
    ASSERT_EQ(first.LogIn(2, QStringLiteral("8888"), &clientFirst, &clientFinal).left(2), QStringLiteral("v="));

    // Sent again on the same connection and on another that opened the account set itself.
    TRawWire second(server);
    second.OpenAccountSet(DemoName(), DemoPassword());
    for (TRawWire *wire : {&first, &second}) {
        EXPECT_TRUE(wire->Text(wire->Run("ServerLogInProve", qint32(653), qint32(2), clientFirst, clientFinal))
                        .startsWith(QStringLiteral("e=")));
        // Also after a fresh first message: the proof is bound to the nonce of its own exchange.
        TScramClient scram(QStringLiteral("2"), QStringLiteral("guess"));
        wire->Run("ServerLogInBegin", qint32(653), QString(), qint32(2), QStringLiteral("n,,") + scram.ClientFirstBare());
        EXPECT_TRUE(wire->Text(wire->Run("ServerLogInProve", qint32(653), qint32(2), clientFirst, clientFinal))
                        .startsWith(QStringLiteral("e=")));
    }
    // The replay gave the second connection no session: it holds the account set's stage only.
    EXPECT_EQ(second.NotRefused(second.code), AccountSetStageMethods());

    // The account set's proof replayed: a new exchange's nonce, the old proof.
    TScramClient scram(DemoName(), DemoPassword());
    TRawWire third(server);
    const QString serverFirst = third.Text(
        third.Run("ServerLogInBegin", qint32(653), DemoName(), qint32(0), QStringLiteral("n,,") + scram.ClientFirstBare()));
    const QString proof = scram.ClientFinal(serverFirst).value_or(QString());
    EXPECT_TRUE(scram.VerifyServerFinal(third.Text(third.Run("ServerCheckDatabase", qint32(653), DemoName(), proof,
                                                             qint64(0), qint64(0), QString(), false, false, false))));
    TRawWire fourth(server);
    fourth.Run("ServerLogInBegin", qint32(653), DemoName(), qint32(0), QStringLiteral("n,,") + scram.ClientFirstBare());
    EXPECT_FALSE(fourth.Text(fourth.Run("ServerCheckDatabase", qint32(653), DemoName(), proof, qint64(0), qint64(0),
                                        QString(), false, false, false))
                     .isEmpty());
    // The clear password in the proof's place opens nothing either.
    TRawWire fifth(server);
    fifth.Run("ServerLogInBegin", qint32(653), DemoName(), qint32(0), QStringLiteral("n,,") + scram.ClientFirstBare());
    EXPECT_FALSE(fifth.Text(fifth.Run("ServerCheckDatabase", qint32(653), DemoName(), DemoPassword(), qint64(0), qint64(0),
                                      QString(), false, false, false))
                     .isEmpty());
}

TEST(Sessions, APasswordChangeEndsTheOldToken)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TRawWire wire(server);
    wire.OpenAccountSet(DemoName(), DemoPassword());
    QString token;
    ASSERT_EQ(wire.LogIn(2, QStringLiteral("8888"), nullptr, nullptr, &token).left(2), QStringLiteral("v="));
    TRawWire before(server);
    ASSERT_TRUE(std::get<bool>(before.Run("ServerResumeSession", qint32(653), token).back()));

    // Changed as the log-in dialog changes it, on another connection that opened the account set.
    // The old password and the new one sent as they are change nothing.
    TRawWire changer(server);
    changer.OpenAccountSet(DemoName(), DemoPassword());
    EXPECT_FALSE(std::get<bool>(changer
                                    .Run("InterfaceEmployeeModifyPassword", qint32(653), changer.code, qint32(2),
                                         QStringLiteral("8888"), QStringLiteral("9999"))
                                    .back()));
    ASSERT_TRUE(std::get<bool>(before.Run("ServerResumeSession", qint32(653), token).back()));
    ASSERT_TRUE(changer.ChangeEmployeePassword(2, QStringLiteral("8888"), QStringLiteral("9999")));
    // The connections that still held the session lose it, and the token resumes nothing.
    EXPECT_EQ(wire.NotRefused(wire.code), QStringList());
    EXPECT_EQ(before.NotRefused(wire.code), QStringList());
    TRawWire after(server);
    EXPECT_FALSE(std::get<bool>(after.Run("ServerResumeSession", qint32(653), token).back()));
    EXPECT_EQ(after.NotRefused(wire.code), QStringList());
    // The new password logs in; the old one no longer does.
    TRawWire again(server);
    again.OpenAccountSet(DemoName(), DemoPassword());
    EXPECT_TRUE(again.LogIn(2, QStringLiteral("8888")).startsWith(QStringLiteral("e=")));
    QString againToken;
    EXPECT_EQ(again.LogIn(2, QStringLiteral("9999"), nullptr, nullptr, &againToken).left(2), QStringLiteral("v="));

    // Changed again, through his own session: the token it came through is ended as well, for
    // a listener who took it off the wire too.
    TRawWire elsewhere(server);
    ASSERT_TRUE(std::get<bool>(elsewhere.Run("ServerResumeSession", qint32(653), againToken).back()));
    QString fresh;
    ASSERT_TRUE(again.ChangeEmployeePassword(2, QStringLiteral("9999"), QStringLiteral("7777"), &fresh));
    TRawWire listener(server);
    EXPECT_FALSE(std::get<bool>(listener.Run("ServerResumeSession", qint32(653), againToken).back()));
    EXPECT_EQ(listener.NotRefused(wire.code), QStringList());
    EXPECT_EQ(elsewhere.NotRefused(wire.code), QStringList());
    // The changer goes on, on his connection and, after a reconnect, with the token of the
    // change's own exchange.
    const TRpcMethod &read = *FindServerMethod(u"GetUnAuditOrderCount");
    EXPECT_NE(again.RefusalOf(read, wire.code), NotLoggedIn);
    TRawWire reconnected(server);
    EXPECT_TRUE(std::get<bool>(reconnected.Run("ServerResumeSession", qint32(653), fresh).back()));
    EXPECT_NE(reconnected.RefusalOf(read, wire.code), NotLoggedIn);
}

TEST(Sessions, TheClientGoesOnAfterChangingItsOwnPassword)
{
    // The administrator changes his own password and goes on without typing, also on a new
    // connection; the token he had resumes nothing.
    TDemoClient client;
    client.Open();
    ASSERT_FALSE(HasFatalFailure());
    const QString before = client.context.SessionToken;
    ASSERT_TRUE(CallInterfaceEmployeeModifyPassword(client.context, 1, DemoAdministratorPassword(), QStringLiteral("n3w")));
    EXPECT_NE(client.context.SessionToken, before);
    client.context.ServerConnection.Close();
    EXPECT_GT(client.Table(QStringLiteral("frmCustomer"))->RecordCount(), 0);
    EXPECT_TRUE(client.ui.boxes.empty());
    TRawWire old(client.server);
    EXPECT_FALSE(std::get<bool>(old.Run("ServerResumeSession", qint32(653), before).back()));
}

TEST(Sessions, TheClientResumesItsSessionOnANewConnectionAndAfterARestart)
{
    TDemoClient client;
    client.Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(client.context.SessionToken.isEmpty());
    // The connection drops: the next call opens another, which resumes the session.
    client.context.ServerConnection.Close();
    EXPECT_GT(client.Table(QStringLiteral("frmCustomer"))->RecordCount(), 0);
    EXPECT_TRUE(client.ui.boxes.empty());
    // Logged out, the token resumes nothing.
    const QString token = client.context.SessionToken;
    EXPECT_TRUE(CallServerLogOut(client.context));
    TRawWire wire(client.server);
    EXPECT_FALSE(std::get<bool>(wire.Run("ServerResumeSession", qint32(653), token).back()));
}

TEST(Sessions, RepeatedFailuresSlowTheNextAttempts)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TRawWire wire(server);
    wire.OpenAccountSet(DemoName(), DemoPassword());
    // Five wrong passwords are free; after them the next attempt must wait, so even the
    // right password is turned away at once.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(wire.LogIn(3, QStringLiteral("wrong")), QStringLiteral("e=invalid-proof")) << i;
    // The refusal names the wait: the first after the free ones is a second.
    const QString waitOneSecond = QStringLiteral("e=登录失败的次数太多，请稍后再试。\r\n剩余时间：1 秒");
    EXPECT_EQ(wire.LogIn(3, QStringLiteral("1234")), waitOneSecond);
    // Another connection from the same place is slowed for that employee too; another employee
    // is not.
    TRawWire other(server);
    other.OpenAccountSet(DemoName(), DemoPassword());
    EXPECT_TRUE(other.LogIn(3, QStringLiteral("1234")).startsWith(QStringLiteral("e=登录失败的次数太多，请稍后再试。")));
    EXPECT_EQ(other.LogIn(4, QStringLiteral("1234")).left(2), QStringLiteral("v="));
}

// The seconds a log-in refusal names (refusals of the employee step carry "e=" before it);
// -1 for any other answer.
qint64 WaitSeconds(const QString &answer)
{
    return LogInWait::Seconds(answer.startsWith(QStringLiteral("e=")) ? answer.mid(2) : answer).value_or(-1);
}

TEST(Sessions, FailuresFromOnePlaceNeverLockOutARightfulLogInFromAnother)
{
    // Waits of a minute: none ends while the test runs.
    TAppServerProcess server({QStringLiteral("--log-in-first-wait"), QStringLiteral("60000")});
    ASSERT_GT(server.Port(), 0);
    // The guesser comes from another machine (127.0.0.2). He knows the account set's password,
    // as every clerk does, and guesses employee 3's ("1234").
    RawRpc::TRawClient guesser(server.Port(), true, "127.0.0.2");
    ASSERT_TRUE(guesser.Connected());
    qint64 code = 0;
    ASSERT_EQ(guesser.OpenAccountSet(DemoName(), DemoPassword(), code), QString());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(guesser.LogIn(3, QStringLiteral("wrong")), QStringLiteral("e=invalid-proof")) << i;
    // At his place even the right password waits, and is told how long (60 s, give or take the
    // time the test takes).
    const QString refused = guesser.LogIn(3, QStringLiteral("1234"));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("e=登录失败的次数太多，请稍后再试。\r\n剩余时间："))) << refused.toStdString();
    EXPECT_GE(WaitSeconds(refused), 55);
    EXPECT_LE(WaitSeconds(refused), 60);
    // Employee 3 at the office (127.0.0.1) logs in at once; his success clears nothing of the
    // guesser's count.
    TRawWire office(server);
    office.OpenAccountSet(DemoName(), DemoPassword());
    EXPECT_EQ(office.LogIn(3, QStringLiteral("1234")).left(2), QStringLiteral("v="));
    EXPECT_GE(WaitSeconds(guesser.LogIn(3, QStringLiteral("1234"))), 55);

    // The account set's password alike: a stranger who knows only the name.
    RawRpc::TRawClient stranger(server.Port(), true, "127.0.0.2");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stranger.OpenAccountSet(DemoName(), QStringLiteral("000"), code), QStringLiteral("账套不存在或者密码错误。"))
            << i;
    EXPECT_GE(WaitSeconds(stranger.OpenAccountSet(DemoName(), DemoPassword(), code)), 55);
    TRawWire office2(server);
    office2.OpenAccountSet(DemoName(), DemoPassword()); // opened, the server's proof checked
    EXPECT_GT(office2.code, 0);
    RawRpc::TRawClient strangerAgain(server.Port(), true, "127.0.0.2");
    EXPECT_GE(WaitSeconds(strangerAgain.OpenAccountSet(DemoName(), DemoPassword(), code)), 55);
}

// A password change proves the old password as a log-in does: during a wait after failed
// proofs from the same place it is refused with the wait's words and the seconds left (the
// call's error, its answer being only true or false), the client's wrapper hands that text on
// with no box of its own, and nothing changes.
TEST(Sessions, APasswordChangeDuringAWaitSaysTheWaitAndChangesNothing)
{
    // Waits of a minute: none ends while the test runs.
    TDemoClient client({QStringLiteral("--log-in-first-wait"), QStringLiteral("60000")});
    client.Open();
    ASSERT_FALSE(HasFatalFailure());
    const auto waitsAMinute = [](const QString &text) {
        const std::optional<qint64> seconds = LogInWait::Seconds(text);
        return seconds && *seconds >= 55 && *seconds <= 60;
    };

    // Employee 3's password ("1234") after five wrong ones from here.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CallServerLogIn(client.context, 3, QStringLiteral("wrong")), QStringLiteral("【密码】不正确。")) << i;
    QString wait = QStringLiteral("stale");
    EXPECT_FALSE(CallInterfaceEmployeeModifyPassword(client.context, 3, QStringLiteral("1234"), QStringLiteral("n3u"), &wait));
    EXPECT_TRUE(waitsAMinute(wait)) << wait.toStdString();
    // On the raw wire (employee 4): the wait as the call's error.
    {
        TRawWire wire(client.server);
        wire.OpenAccountSet(DemoName(), DemoPassword());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(wire.LogIn(4, QStringLiteral("wrong")), QStringLiteral("e=invalid-proof")) << i;
        QString refusal;
        try {
            wire.ChangeEmployeePassword(4, QStringLiteral("1234"), QStringLiteral("n3u"));
        } catch (const EServerError &e) {
            refusal = e.message();
        }
        EXPECT_TRUE(waitsAMinute(refusal)) << refusal.toStdString();
    }
    // The account set's password ("907") after five wrong ones.
    for (int i = 0; i < 5; ++i) {
        bool color = false, size = false, shelf = false;
        EXPECT_EQ(CallServerCheckDatabase(client.context, DemoName(), QStringLiteral("000"), color, size, shelf),
                  QStringLiteral("账套不存在或者密码错误。"))
            << i;
    }
    wait = QStringLiteral("stale");
    EXPECT_FALSE(CallInterfaceUserDatabaseModifyPassword(client.context, DemoName(), DemoPassword(),
                                                         QStringLiteral("n3u"), &wait));
    EXPECT_TRUE(waitsAMinute(wait)) << wait.toStdString();
    EXPECT_TRUE(client.ui.boxes.empty()) << client.ui.boxes.front().text.toStdString();

    // From another place the old passwords still hold, the new ones do not.
    RawRpc::TRawClient elsewhere(client.server.Port(), true, "127.0.0.2");
    ASSERT_TRUE(elsewhere.Connected());
    qint64 code = 0;
    EXPECT_EQ(elsewhere.OpenAccountSet(DemoName(), QStringLiteral("n3u"), code), QStringLiteral("账套不存在或者密码错误。"));
    ASSERT_EQ(elsewhere.OpenAccountSet(DemoName(), DemoPassword(), code), QString());
    EXPECT_EQ(elsewhere.LogIn(3, QStringLiteral("n3u")), QStringLiteral("e=invalid-proof"));
    EXPECT_EQ(elsewhere.LogIn(3, QStringLiteral("1234")).left(2), QStringLiteral("v="));
    EXPECT_EQ(elsewhere.LogIn(4, QStringLiteral("1234")).left(2), QStringLiteral("v="));
}

TEST(Sessions, UnknownNamesGetASaltOfTheirOwnTheSameAtEveryExchange)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    // The salt of the server's first message for an account set's name, or an employee's number
    // on a connection that opened the demo.
    const auto saltOf = [](TRawWire &wire, const QString &name, int employeeNo) {
        TScramClient scram(name, QString());
        const QString first = wire.Text(wire.Run("ServerLogInBegin", qint32(653), name, qint32(employeeNo),
                                                 QStringLiteral("n,,") + scram.ClientFirstBare()));
        return first.section(QStringLiteral(",s="), 1).section(u',', 0, 0);
    };
    TRawWire a(server), b(server);
    const QString nobody = saltOf(a, QStringLiteral("nobody"), 0);
    EXPECT_EQ(saltOf(b, QStringLiteral("nobody"), 0), nobody);
    EXPECT_EQ(saltOf(a, QStringLiteral(" NoBody "), 0), nobody) << "the name as the registry knows names";
    EXPECT_NE(saltOf(a, QStringLiteral("someone"), 0), nobody);
    // Shaped as a real account set's salt.
    EXPECT_EQ(QByteArray::fromBase64(nobody.toLatin1()).size(),
              QByteArray::fromBase64(saltOf(a, DemoName(), 0).toLatin1()).size());
    // Unknown employees of the demo alike.
    TRawWire demo(server);
    demo.OpenAccountSet(DemoName(), DemoPassword());
    const QString employee99 = saltOf(demo, QString(), 99);
    EXPECT_EQ(saltOf(demo, QString(), 99), employee99);
    EXPECT_NE(saltOf(demo, QString(), 98), employee99);
    // The same after the server started again on its folder.
    server.Kill();
    server.Restart();
    TRawWire again(server);
    EXPECT_EQ(saltOf(again, QStringLiteral("nobody"), 0), nobody);
}

TEST(Sessions, TheClientsNonceComesBackAsItWasSent)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    // A nonce holding placeholders of a text template.
    TRawWire wire(server);
    const QString first = wire.Text(wire.Run("ServerLogInBegin", qint32(653), DemoName(), qint32(0),
                                             QStringLiteral("n,,n=") + DemoName() + QStringLiteral(",r=ab%1cd%2")));
    EXPECT_TRUE(first.startsWith(QStringLiteral("r=ab%1cd%2"))) << first.toStdString();
    // The whole exchange with such a nonce opens the account set and proves the server.
    TRawWire opener(server);
    TScramClient scram(DemoName(), DemoPassword(), QStringLiteral("%1%2%3-nonce"));
    const QString serverFirst = opener.Text(opener.Run("ServerLogInBegin", qint32(653), DemoName(), qint32(0),
                                                       QStringLiteral("n,,") + scram.ClientFirstBare()));
    const std::optional<QString> proof = scram.ClientFinal(serverFirst);
    ASSERT_TRUE(proof.has_value()) << serverFirst.toStdString();
    EXPECT_TRUE(scram.VerifyServerFinal(opener.Text(opener.Run("ServerCheckDatabase", qint32(653), DemoName(), *proof,
                                                               qint64(0), qint64(0), QString(), false, false, false))));
}

namespace {

// The socket under a client connection, keeping every reply the server sent: each frame is
// decoded for the method of the request it answers.
class TTappedStream final : public TRpcStream {
public:
    // `requests`, `sentBytes`: when given, every request decoded and every byte sent.
    TTappedStream(std::unique_ptr<TRpcStream> inner, std::vector<TRpcMessage> &replies,
                  std::vector<TRpcMessage> *requests = nullptr, QByteArray *sentBytes = nullptr)
        : m_inner(std::move(inner)), m_replies(replies), m_requests(requests), m_sentBytes(sentBytes)
    {
    }
    void SetTimeouts(const TRpcTimeouts &timeouts) override { m_inner->SetTimeouts(timeouts); }
    void WriteAll(const char *data, qsizetype size) override
    {
        if (m_sentBytes)
            m_sentBytes->append(data, size);
        m_sent.Append(data, size);
        while (std::optional<QByteArray> frame = m_sent.TakeFrame()) {
            const TRpcMessage request = DecodeRpcRequest(frame->constData(), size_t(frame->size()));
            m_pending.push_back(request.kind == TRpcMessageKind::Execute ? request.method : nullptr);
            if (m_requests)
                m_requests->push_back(request);
        }
        m_inner->WriteAll(data, size);
    }
    qsizetype ReadSome(char *data, qsizetype maxSize) override
    {
        const qsizetype got = m_inner->ReadSome(data, maxSize);
        m_received.Append(data, got);
        while (std::optional<QByteArray> frame = m_received.TakeFrame()) {
            const TRpcMethod *method = m_pending.empty() ? nullptr : m_pending.front();
            if (!m_pending.empty())
                m_pending.pop_front();
            if (method)
                m_replies.push_back(DecodeRpcReply(frame->constData(), size_t(frame->size()), *method));
        }
        return got;
    }

private:
    std::unique_ptr<TRpcStream> m_inner;
    std::vector<TRpcMessage> &m_replies;
    std::vector<TRpcMessage> *m_requests;
    QByteArray *m_sentBytes;
    TRpcFrameBuffer m_sent;
    TRpcFrameBuffer m_received;
    std::deque<const TRpcMethod *> m_pending;
};

// The texts a reply carries: its texts, and its packets unpacked (as bytes read as UTF-8 and
// as Latin-1, so that a key in a binary column shows as well).
QStringList TextsOf(const TRpcMessage &reply)
{
    QStringList texts;
    if (reply.kind != TRpcMessageKind::Returned) {
        texts << reply.errorText;
        return texts;
    }
    for (const TRpcValue &value : reply.values) {
        if (const auto *text = std::get_if<QString>(&value))
            texts << *text;
        if (const auto *packet = std::get_if<TRpcPacket>(&value); packet && *packet) {
            QByteArray bytes = **packet;
            try {
                if (const TPacketVariant unpacked = DecompressVariantData(*packet))
                    bytes = *unpacked;
            } catch (const EAppError &) {
                // sent as it is
            }
            texts << QString::fromUtf8(bytes) << QString::fromLatin1(bytes);
        }
    }
    return texts;
}

} // namespace

// Every reply of a demo session (the log-in, lists, the employees, an order, a save, an audit,
// reports) is searched for what would let someone log in: a stored password form of any kind,
// and each demo employee's hash, salted password and keys as the seed gives them.
TEST(Sessions, NoReplyOfADemoSessionCarriesAPasswordHashOrKey)
{
    std::vector<TRpcMessage> replies;
    TDemoClient client;
    client.context.ServerConnection.SetStreamFactory(
        [&replies, tcp = RpcTcpStreamFactory()](const QString &host, int port, const TRpcTimeouts &timeouts) {
            return std::unique_ptr<TRpcStream>(std::make_unique<TTappedStream>(tcp(host, port, timeouts), replies));
        });
    client.Open();
    ASSERT_FALSE(HasFatalFailure());
    TServerCallContext &cx = client.context;

    // The employees and the customers as the cache loads them, with their references, and
    // synchronised; an order with its rows; the account set's details.
    for (const char *code : {"frmEmployee", "frmCustomer", "frmGoods"})
        client.Table(QString::fromLatin1(code));
    TPacketVariant packet;
    CallInterfaceGetModuleDataAndRefData(cx, client.ModuleNo(QStringLiteral("frmEmployee")), true, QString(), QString(),
                                         QString(), QString(), QString(), packet);
    qint32 index = 0;
    CallInterfaceSyncModuleTable(cx, client.ModuleNo(QStringLiteral("frmEmployee")),
                                 QStringLiteral("19700101 00:00:00"), index, packet);
    CallInterfaceGetModuleSqlFieldData(cx, client.ModuleNo(QStringLiteral("frmEmployee")), 1, QString(), QString(),
                                       QStringLiteral("a.*"), QString(), packet);
    const int sale = client.ModuleNo(QStringLiteral("frmSaleOrder"));
    const qint64 order = CallServerGetMaxOrderNo(cx, sale);
    CallInterfaceGetOrderModuleDataAndRefData(cx, sale, true, order, QString(), QString(), QString(), QString(),
                                              QString(), packet);
    TClientDataSet info;
    CallInterfaceGetUserDatabaseInfo(cx, info);
    // A save of an employee's record and an audit.
    TClientDataSet edited;
    const TPacketVariant original =
        client.Record(QStringLiteral("frmEmployee"), QStringLiteral("a.EmployeeNo=3"), edited);
    edited.Edit();
    edited.FieldByName(QStringLiteral("MobilePhoneNo")).SetAsString(QStringLiteral("13800000003"));
    QString key = QStringLiteral("3"), key2;
    EXPECT_EQ(CallSaveBaseData(cx, client.ModuleNo(QStringLiteral("frmEmployee")), original, edited, key, key2), 0);
    qint32 useModule = 0;
    QString keyValue, field;
    TPacketVariant changed;
    CallInterfaceAuditOrder(cx, sale, order, 1, false, useModule, keyValue, field, changed);
    CallInterfaceAuditOrder(cx, sale, order, 1, true, useModule, keyValue, field, changed);
    // Reports: the balance sheet and the salaries.
    CallInterfaceGetStatementOfFinancialPosition(cx, 45444.0, 45473.0, packet); // June 2024
    CallGetEmployeeSalaryAmount(cx, 2024, 6, packet);
    ASSERT_GT(replies.size(), 20u);

    QStringList needles{QStringLiteral("pbkdf2-sha256$"), QStringLiteral("scram-sha-256$")};
    for (const auto &row : SeedRows(QStringLiteral("Employee"))) {
        const QString hash = row.value(QStringLiteral("Password"));
        const std::optional<TScramKeys> keys = TScramKeys::FromPasswordHash(hash);
        ASSERT_TRUE(keys) << hash.toStdString();
        needles << hash << hash.section(u'$', 3) << QString::fromLatin1(keys->storedKey.toBase64())
                << QString::fromLatin1(keys->serverKey.toBase64()) << QString::fromLatin1(keys->storedKey)
                << QString::fromLatin1(keys->serverKey)
                << QString::fromLatin1(QByteArray::fromBase64(hash.section(u'$', 3).toLatin1()));
    }
    int searched = 0;
    for (const TRpcMessage &reply : replies) {
        for (const QString &text : TextsOf(reply)) {
            ++searched;
            for (const QString &needle : needles)
                EXPECT_FALSE(text.contains(needle)) << (reply.method ? reply.method->name : "?") << " carries "
                                                    << needle.toStdString();
        }
    }
    EXPECT_GT(searched, 20);
}

// A save of an employee's record that carries a password column changes no password: the old
// one still logs in, the one in the record does not, and the stored keys stay as they were.
TEST(Sessions, ASaveOfTheEmployeeRowCannotSetItsPassword)
{
    TDemoClient client;
    client.Open();
    ASSERT_FALSE(HasFatalFailure());
    const QString database =
        QDir(client.server.DataFolder()).filePath(QStringLiteral("accountset-%1.sqlite").arg(client.context.UserDatabaseCode));
    const auto stored = [&] {
        return QueryOnDatabaseFile(database, QStringLiteral("select Password from Employee where EmployeeNo=2"));
    };
    const QString before = stored();
    ASSERT_TRUE(TScramKeys::IsKeysText(before)) << before.toStdString();

    const int employees = client.ModuleNo(QStringLiteral("frmEmployee"));
    for (const char *method : {"SaveBaseData", "InterfaceApplyUpdates"}) {
        SCOPED_TRACE(method);
        TClientDataSet loaded;
        const TPacketVariant original = client.Record(QStringLiteral("frmEmployee"), QStringLiteral("a.EmployeeNo=2"), loaded);
        ASSERT_EQ(loaded.FindField(QStringLiteral("Password")), nullptr) << "the record comes without it";
        // The record as loaded with a password column added, set to the attacker's choice.
        TClientDataSet edited;
        CopyWithTextColumn(loaded, edited, QStringLiteral("Password"));
        edited.SetLogChanges(true);
        edited.Edit();
        edited.FieldByName(QStringLiteral("Password")).SetAsString(QStringLiteral("hacked"));
        edited.FieldByName(QStringLiteral("MobilePhoneNo")).SetAsString(QStringLiteral("13800000002"));
        if (QLatin1StringView(method) == QLatin1StringView("SaveBaseData")) {
            QString key = QStringLiteral("2"), key2;
            EXPECT_EQ(CallSaveBaseData(client.context, employees, original, edited, key, key2), 0);
        } else {
            edited.Post();
            EXPECT_EQ(CallInterfaceApplyUpdates(client.context, edited, employees, 1), 0);
        }
        EXPECT_EQ(stored(), before);
        TRawWire wire(client.server);
        wire.OpenAccountSet(DemoName(), DemoPassword());
        EXPECT_TRUE(wire.LogIn(2, QStringLiteral("hacked")).startsWith(QStringLiteral("e=")));
        EXPECT_EQ(wire.LogIn(2, QStringLiteral("8888")).left(2), QStringLiteral("v="));
    }
}

// A stopped employee (the demo's 0009 周敏, also without the log-in right) proves his password in
// vain: the server opens no session, and says why only to whoever proved it.
TEST(Sessions, AStoppedEmployeeGetsNoSession)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TRawWire wire(server);
    wire.OpenAccountSet(DemoName(), DemoPassword());
    EXPECT_EQ(wire.LogIn(9, QStringLiteral("4321")), QStringLiteral("e=invalid-proof"));
    QString token;
    EXPECT_EQ(wire.LogIn(9, QStringLiteral("1234"), nullptr, nullptr, &token), QStringLiteral("e=account-stopped"));
    EXPECT_TRUE(token.isEmpty());
    // Nothing of the employees' data runs on that connection.
    EXPECT_EQ(wire.RefusalOf(*FindServerMethod(u"InterfaceGetModuleTableData"), wire.code), NotLoggedIn);
    // A working colleague logs in on the same connection.
    EXPECT_EQ(wire.LogIn(4, QStringLiteral("1234")).left(2), QStringLiteral("v="));
}

namespace {

// A client context of its own on the stand-in whose requests are kept, decoded and as sent.
struct TTappedClient {
    TServerCallContext context;
    TRecordingUi ui;
    std::vector<TRpcMessage> replies;
    std::vector<TRpcMessage> requests;
    QByteArray sent;

    explicit TTappedClient(const TAppServerProcess &server)
    {
        context.Ui = &ui;
        context.ServerConnection.SetHostName(server.Host());
        context.ServerConnection.SetPort(server.Port());
        context.ServerConnection.SetStreamFactory(
            [this, tcp = RpcTcpStreamFactory()](const QString &host, int port, const TRpcTimeouts &timeouts) {
                return std::unique_ptr<TRpcStream>(
                    std::make_unique<TTappedStream>(tcp(host, port, timeouts), replies, &requests, &sent));
            });
    }
    bool Open(const QString &name, const QString &password)
    {
        bool color = false, size = false, shelf = false;
        return CallServerCheckDatabase(context, name, password, color, size, shelf).isEmpty();
    }
    // Whether any request carried the text: in a text value, in a packet, or in the bytes sent
    // (as UTF-8 or UTF-16 in either byte order).
    bool Carried(const QString &text) const
    {
        for (const TRpcMessage &request : requests) {
            for (const TRpcValue &value : request.values) {
                if (const auto *t = std::get_if<QString>(&value); t && t->contains(text))
                    return true;
                if (const auto *p = std::get_if<TRpcPacket>(&value); p && *p && (*p)->contains(text.toUtf8()))
                    return true;
            }
        }
        QByteArray le, be;
        for (const QChar c : text) {
            le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        }
        return sent.contains(text.toUtf8()) || sent.contains(le) || sent.contains(be);
    }
};

} // namespace

// A password change, the employee's own, the account set's, and an administrator's reset of
// another employee's: the wire carries neither the old password nor the new one, a wrong old
// password (or a reset by an employee who is no administrator) changes nothing, the new
// password logs in and the old one no longer does, the other sessions end, and the changer's
// own goes on.
TEST(Sessions, APasswordChangeCarriesNoPasswordAndEndsTheOtherSessions)
{
    const QString newPassword = QStringLiteral("Neues-Kennwort-新7");
    // An account set with a password long enough not to turn up by chance in a nonce or a key.
    const QString shop = QStringLiteral("pwshop");
    const QString shopPassword = QStringLiteral("Alt-Kennwort-17");
    enum class TKind { Employee, AccountSet, Reset };
    struct Case {
        const char *name;
        TKind kind;
    } cases[] = {
        {"an employee's own change", TKind::Employee},
        {"the account set's change", TKind::AccountSet},
        {"an administrator's reset", TKind::Reset},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TAppServerProcess server;
        ASSERT_GT(server.Port(), 0);
        TRawWire maker(server);
        ASSERT_EQ(maker.Text(maker.Run("ServerCreateUserDatabase", qint32(653), shop, shopPassword,
                                       QStringLiteral("Shop Ltd"), QString(), QStringLiteral("probe"), false, false,
                                       false)),
                  QString());
        // The account set changed: the shop's; the employee changed: the demo's 0002 ("8888").
        const bool accountSet = c.kind == TKind::AccountSet;
        const QString name = accountSet ? shop : DemoName();
        const QString accountSetPassword = accountSet ? shopPassword : DemoPassword();
        const QString oldPassword = accountSet ? shopPassword : QStringLiteral("8888");
        const int employeeNo = accountSet ? 1 : 2;
        const QString employeePassword = accountSet ? QString() : QStringLiteral("8888");

        // A session of that account set's employee on another connection.
        TRawWire other(server);
        other.OpenAccountSet(name, accountSetPassword);
        QString otherToken;
        ASSERT_EQ(other.LogIn(employeeNo, employeePassword, nullptr, nullptr, &otherToken).left(2), QStringLiteral("v="));
        const qint64 code = other.code;
        const QString database =
            QDir(server.DataFolder()).filePath(QStringLiteral("accountset-%1.sqlite").arg(code));
        const auto stored = [&] {
            return accountSet ? QueryOnDatabaseFile(QDir(server.DataFolder()).filePath(QStringLiteral("registry.sqlite")),
                                                    QStringLiteral("select PasswordHash from AccountSet where Name='pwshop'"))
                              : QueryOnDatabaseFile(database, QStringLiteral("select Password from Employee where EmployeeNo=2"));
        };
        const QString before = stored();
        ASSERT_TRUE(TScramKeys::Parse(before) && TScramKeys::Parse(before)->Matches(oldPassword)) << before.toStdString();

        // The changer: the account-set dialog's connection, the log-in dialog's (the account set
        // open), or the administrator logged in.
        TTappedClient changer(server);
        ASSERT_TRUE(changer.Open(name, accountSetPassword));
        if (c.kind == TKind::Reset)
            ASSERT_EQ(CallServerLogIn(changer.context, 1, DemoAdministratorPassword()), QString());
        const auto change = [&](TTappedClient &who, const QString &old) {
            switch (c.kind) {
            case TKind::Employee:
                return CallInterfaceEmployeeModifyPassword(who.context, 2, old, newPassword);
            case TKind::AccountSet:
                return CallInterfaceUserDatabaseModifyPassword(who.context, name, old, newPassword);
            case TKind::Reset:
                return CallInterfaceEmployeeResetPassword(who.context, 2, newPassword);
            }
            return false;
        };

        // Refused: a wrong old password, or a reset by an employee who is no administrator (0003).
        if (c.kind == TKind::Reset) {
            TTappedClient clerk(server);
            ASSERT_TRUE(clerk.Open(name, accountSetPassword));
            ASSERT_EQ(CallServerLogIn(clerk.context, 3, QStringLiteral("1234")), QString());
            EXPECT_FALSE(change(clerk, QString()));
        } else {
            EXPECT_FALSE(change(changer, QStringLiteral("wrong-old")));
        }
        // The passwords as they are, in the places the call used to carry them, change nothing.
        {
            TServerMethodsBaseClient &proxy = GetServerMethods(changer.context);
            qint32 version = 653;
            EXPECT_FALSE(accountSet ? proxy.InterfaceUserDatabaseModifyPassword(version, name, oldPassword, newPassword)
                                    : proxy.InterfaceEmployeeModifyPassword(version, code, 2,
                                                                            c.kind == TKind::Reset ? QString() : oldPassword,
                                                                            newPassword));
        }
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(std::get<bool>(TRawWire(server).Run("ServerResumeSession", qint32(653), otherToken).back()))
            << "a refused change ends no session";

        changer.requests.clear();
        changer.sent.clear();
        ASSERT_TRUE(change(changer, oldPassword));
        EXPECT_TRUE(changer.ui.boxes.empty());
        ASSERT_FALSE(changer.requests.empty());
        EXPECT_FALSE(changer.Carried(newPassword)) << "the new password crossed the wire";
        EXPECT_FALSE(changer.Carried(oldPassword)) << "the old password crossed the wire";
        // Nor what the server now stores: the keys travelled sealed.
        const std::optional<TScramKeys> now = TScramKeys::Parse(stored());
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->Matches(newPassword));
        EXPECT_FALSE(changer.Carried(QString::fromLatin1(now->storedKey.toBase64())));
        EXPECT_FALSE(changer.Carried(QString::fromLatin1(now->serverKey.toBase64())));
        EXPECT_FALSE(changer.sent.contains(now->storedKey));

        // The change recorded and sent again on another connection, after a fresh exchange of
        // its own (or as another administrator's session): refused, nothing changes.
        const char *method = accountSet ? "InterfaceUserDatabaseModifyPassword" : "InterfaceEmployeeModifyPassword";
        const auto recorded = std::find_if(changer.requests.rbegin(), changer.requests.rend(), [&](const TRpcMessage &m) {
            return m.method && QLatin1StringView(m.method->name) == QLatin1StringView(method);
        });
        ASSERT_NE(recorded, changer.requests.rend());
        const QString changedTo = stored();
        {
            TRawWire replay(server);
            replay.OpenAccountSet(name, accountSet ? newPassword : accountSetPassword);
            TScramClient scram(accountSet ? name : QStringLiteral("2"), QStringLiteral("guess"));
            if (c.kind == TKind::Reset)
                ASSERT_EQ(replay.LogIn(1, DemoAdministratorPassword()).left(2), QStringLiteral("v="));
            else
                replay.Run("ServerLogInBegin", qint32(653), accountSet ? name : QString(), qint32(accountSet ? 0 : 2),
                           QStringLiteral("n,,") + scram.ClientFirstBare());
            TRpcCommand &command = replay.Command(*recorded->method);
            command.SetParameters(recorded->values);
            command.ExecuteUpdate();
            EXPECT_FALSE(std::get<bool>(command.Parameter(int(recorded->method->params.size()))));
        }
        EXPECT_EQ(stored(), changedTo);

        // The new password logs in, the old one does not.
        TRawWire after(server);
        if (accountSet) {
            EXPECT_FALSE(after.Opens(name, oldPassword));
            EXPECT_TRUE(after.Opens(name, newPassword));
        } else {
            after.OpenAccountSet(name, accountSetPassword);
            EXPECT_EQ(after.LogIn(2, oldPassword), QStringLiteral("e=invalid-proof"));
            EXPECT_EQ(after.LogIn(2, newPassword).left(2), QStringLiteral("v="));
        }
        // The other session ended, on its connection and as a token.
        EXPECT_EQ(other.NotRefused(code), QStringList());
        EXPECT_FALSE(std::get<bool>(TRawWire(server).Run("ServerResumeSession", qint32(653), otherToken).back()));
        // The changer's own goes on, on its connection and on a new one.
        TClientDataSet info;
        CallInterfaceGetUserDatabaseInfo(changer.context, info);
        EXPECT_TRUE(info.Active());
        EXPECT_TRUE(changer.ui.boxes.empty());
        TRawWire resumed(server);
        EXPECT_TRUE(std::get<bool>(resumed.Run("ServerResumeSession", qint32(653), changer.context.SessionToken).back()));
        EXPECT_EQ(resumed.RefusalOf(*FindServerMethod(u"InterfaceGetUserDatabaseInfo"), code), QString());
    }
}
