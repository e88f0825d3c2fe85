// The call procedure: the connection opened on demand and the proxy made anew on every
// reopen, two attempts, one connection box after the second failure, the version check,
// and the connection test and reconnect.
#include "server/accountsetcalls.h"
#include "server/basedatacalls.h"
#include "server/ordercalls.h"
#include "server/servercall.h"
#include "server/versionlesscalls.h"
#include "tests/server/callrig.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ServerCall, FirstCallOpensTheConnectionAndLaterCallsReuseConnectionAndCommands)
{
    TCallRig rig;
    // No connection is opened until a call needs one.
    EXPECT_FALSE(rig.context.ServerConnection.Connected());
    EXPECT_EQ(CallServerTest3(rig.context, QStringLiteral("a")), QStringLiteral("answer"));
    EXPECT_TRUE(rig.context.ServerConnection.Connected());
    const TServerMethodsBaseClient *proxy = rig.context.ServerMethodsClient.get();
    EXPECT_EQ(CallServerTest3(rig.context, QStringLiteral("b")), QStringLiteral("answer"));
    EXPECT_EQ(CallServerTest4(rig.context, QStringLiteral("c")), QStringLiteral("answer"));
    EXPECT_EQ(rig.context.ServerMethodsClient.get(), proxy);
    // One connection carries all three calls. ServerTest3 and ServerTest4 are each prepared once,
    // and the three calls give three executes.
    EXPECT_EQ(rig.server.ConnectionCount(), 1);
    EXPECT_EQ(rig.server.PrepareCount(), 2) << "each method is prepared once per proxy";
    EXPECT_EQ(rig.server.ExecuteCount(), 3);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST(ServerCall, AFailedFirstAttemptIsRetriedOnANewConnectionWithoutABox)
{
    // Fail each read or write of a first call in turn: the second attempt always succeeds.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        TCallRig rig;
        *rig.faults = TRpcFaultPlan{n, false, 0, 0};
        rig.methods.resultNo = 0;
        qint32 useModule = 0;
        QString key;
        EXPECT_EQ(CallCheckDataUsage(rig.context, 5, QStringLiteral("v"), useModule, key), 0);
        EXPECT_TRUE(rig.ui.boxes.empty());
        // injected counts the faults that actually fired. Zero means n is past the call's last
        // read or write, so the loop has tried every one of them.
        if (rig.faults->injected == 0)
            break; // past the last operation of the call
        // The scripted server sets every Var Int32 to 77, so 77 in useModule shows that the
        // outputs came from the answered attempt.
        EXPECT_EQ(useModule, TScriptedServer::VarInt32) << "the second attempt's outputs are used";
        EXPECT_EQ(rig.server.ConnectionCount(), 2) << "the failed attempt closed the connection";
        // Generation 2 means the connection was reopened once, and the proxy was made anew with
        // it.
        EXPECT_EQ(rig.context.ServerConnection.Generation(), 2u);
    }
}

TEST(ServerCall, BothAttemptsFailingShowOneConnectionBoxAndTheFailureValue)
{
    // Every read or write of the call in turn, until the call has no such operation (a
    // method's preparation travels with its first call, so the call is one write and its reads).
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        TCallRig rig;
        *rig.faults = TRpcFaultPlan{n, true, 0, 0};
        const QString answer = CallServerTest3(rig.context, QStringLiteral("x"));
        if (rig.faults->injected == 0) {
            // A call needs at least one write and one read, so n of 1 and 2 must both inject a
            // fault before the loop can end.
            EXPECT_GT(n, 2) << "a call writes and reads at least once";
            break;
        }
        // An empty string is the failure value of a Text call.
        EXPECT_EQ(answer, QString());
        EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Connection});
        EXPECT_FALSE(rig.context.ServerConnection.Connected());
    }
}

TEST(ServerCall, ConnectionBoxStartsWithTheConnectionTextOnceItIsBuilt)
{
    TCallRig rig;
    // The server refuses every connection, so both attempts fail at connecting.
    rig.ServerDown();
    CallServerTest3(rig.context, QString());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    // The failure's own line (in the user's language), then its technical account.
    EXPECT_TRUE(rig.ui.boxes[0].text.startsWith(QStringLiteral("\r\n连接服务器失败。\r\nCannot connect to localhost:605")))
        << "before the login the box begins with an empty line: " << rig.ui.boxes[0].text.toStdString();

    // Translated pieces come back in angle brackets. The doubled brackets at the end show that one
    // translated line is itself placed inside another translated text.
    rig.context.Translate = [](const QString &t) { return QStringLiteral("<") + t + QStringLiteral(">"); };
    const QString text = BuildConnectionErrorText(rig.context);
    EXPECT_EQ(text, QStringLiteral("<无法连接到服务器。>\r\n<如果您的设备无法连接网络，请向网络管理员寻求帮助。\r\n"
                                   "<如果您的设备可以正常连接网络，则可能是服务器出现了异常，请与软件提供商联系。>>"));
    CallServerTest3(rig.context, QString());
    ASSERT_EQ(rig.ui.boxes.size(), 2u);
    EXPECT_TRUE(rig.ui.boxes[1].text.startsWith(text + QStringLiteral("\r\n<连接服务器失败。>\r\nCannot connect")))
        << rig.ui.boxes[1].text.toStdString();
}

TEST(ServerCall, AServerRefusalIsNotAskedAgainAndItsBoxSaysWhatTheServerDid)
{
    // The server's error (it ran the call and kept the connection) and its time limit.
    const struct {
        const char *name;
        QString error;
        QString firstLine;
    } cases[] = {
        {"error", QStringLiteral("数据库出错"), QStringLiteral("<服务器报告了一个错误。>")},
        {"time limit",
         QStringLiteral("The query was stopped: it ran past the server's time limit of 120000 ms for one statement."),
         QStringLiteral("<服务器在 %1 秒后停止了该查询。请缩小查询的范围后再试。>").arg(120)},
        {"time limit below a second",
         QStringLiteral("The query was stopped: it ran past the server's time limit of 300 ms for one statement."),
         QStringLiteral("<服务器在 %1 秒后停止了该查询。请缩小查询的范围后再试。>").arg(QStringLiteral("0.3"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCallRig rig;
        rig.context.Translate = [](const QString &t) { return QStringLiteral("<") + t + QStringLiteral(">"); };
        // The text is built here so that a connection box would begin with it; the expected first
        // line shows that a refusal box does not.
        BuildConnectionErrorText(rig.context); // as after the log-in: a connection box would begin with it
        // failWith makes the scripted server throw EServerError from every method. The call
        // returns an empty text, and calls shows that the method was not asked a second time.
        rig.methods.failWith = c.error;
        // The time-limit cases expect the milliseconds given in seconds: 120000 ms gives 120, and
        // 300 ms gives 0.3.
        EXPECT_EQ(CallInterfaceGetSystemParameter(rig.context, QStringLiteral("P")), QString());
        EXPECT_EQ(rig.methods.calls.value(QStringLiteral("InterfaceGetSystemParameter")), 1);
        ASSERT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Refused});
        EXPECT_EQ(rig.ui.boxes[0].text, c.firstLine + QStringLiteral("\r\n") + c.error);
    }
}

TEST(ServerCall, AnotherVersionShowsTheVersionBoxEndsTheProgramAndIsNeverRetried)
{
    TCallRig rig;
    // The server answers 654 while the client's own version is 653, so the versions do not match.
    rig.methods.versionNo = 654;
    // The Int32 result of a call whose version did not match is 0.
    EXPECT_EQ(CallInterfaceGetSystemDataEditCount(rig.context), 0);
    EXPECT_EQ(rig.methods.calls.value(QStringLiteral("InterfaceGetSystemDataEditCount")), 1);
    ASSERT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Version});
    EXPECT_EQ(rig.ui.boxes[0].text,
              QStringLiteral("服务器已经升级。\r\n服务器[版本号]: 654\r\n您的[版本号]: 653\r\n请重新登陆。"));
    EXPECT_EQ(rig.ui.endRequests, 1);
    // The server did answer, so the connection stays open.
    EXPECT_TRUE(rig.context.ServerConnection.Connected()) << "an answer is not a connection failure";
}

TEST(ServerCall, VersionBoxTranslatesEachPieceButNotTheBrackets)
{
    TServerCallContext context;
    context.Translate = [](const QString &t) { return QStringLiteral("«") + t + QStringLiteral("»"); };
    // Only the word pieces are translated. The brackets, the colons, the server's 700 and the
    // client's 653 are placed outside them.
    EXPECT_EQ(VersionBoxText(context, 700), QStringLiteral("«服务器已经升级。»\r\n«服务器»[«版本号»]: 700\r\n"
                                                           "«您的»[«版本号»]: 653\r\n«请重新登陆。»"));
}

TEST(ServerCall, CallsWithoutVersionNeverShowTheVersionBox)
{
    TCallRig rig;
    // Version 1 would not match 653, so any box here would mean one of these calls carried a
    // version.
    rig.methods.versionNo = 1; // would be a mismatch if these calls carried a version
    // The version comes back as the scripted Int32 result, resultNo, which is 0. A reachable
    // server therefore gives 0 and not nullopt.
    EXPECT_EQ(GetServerVersionNo(rig.context), std::optional<qint32>(0));
    EXPECT_TRUE(CallServerIsOnTesmoraCloud(rig.context));
    EXPECT_EQ(CallGetApplicationExeDownloadLink(rig.context), QStringLiteral("answer"));
    EXPECT_EQ(CallGetApplicationTypeExeZipDownloadLink(rig.context, QStringLiteral("T")), QStringLiteral("answer"));
    // 45000.25 is the scripted answer of every DateTime result.
    EXPECT_EQ(GetServerDateTime(rig.context), 45000.25);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST(ServerCall, AnUnreachableServerHasNoVersionRatherThanVersionZero)
{
    TCallRig rig;
    rig.ServerDown();
    EXPECT_EQ(GetServerVersionNo(rig.context), std::nullopt);
    EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Connection});
    // A connection failure does not ask for the program to end.
    EXPECT_EQ(rig.ui.endRequests, 0);
}

TEST(ServerCall, ServerTimeFallsBackToTheComputerClockInWholeSeconds)
{
    TCallRig rig;
    rig.ServerDown();
    const double before = LocalDateTimeToSeconds();
    const double time = GetServerDateTime(rig.context);
    const double after = LocalDateTimeToSeconds();
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
    // Times are counted in days, so multiplying by 86400 gives seconds, which must be whole. For
    // example, 45000.25 days is 3888021600 seconds.
    const double seconds = time * 86400.0;
    EXPECT_NEAR(seconds, std::round(seconds), 1e-3) << "no milliseconds";
}

TEST(ServerCall, TestServerConnectionPointsTheConnectionAtThePartnerWhateverTheOutcome)
{
    TCallRig rig;
    rig.context.CurrentServerAddress = QStringLiteral("own");
    rig.context.CurrentServerPort = 605;
    // The rig's stream factory reaches the scripted server whatever the host name is, so the test
    // succeeds and the connection now points at "partner".
    EXPECT_TRUE(TestServerConnection(rig.context, QStringLiteral("partner"), 7000));
    EXPECT_EQ(rig.context.ServerConnection.HostName(), QStringLiteral("partner"));

    rig.ServerDown();
    EXPECT_FALSE(TestServerConnection(rig.context, QStringLiteral("gone"), 7001));
    EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Connection});
    EXPECT_EQ(rig.context.ServerConnection.HostName(), QStringLiteral("gone"));
    EXPECT_EQ(rig.context.ServerConnection.Port(), 7001);
    EXPECT_EQ(rig.context.CurrentServerAddress, QStringLiteral("own"));

    // While the server refuses connections, the reconnect throws ETransportError instead of
    // showing a box.
    EXPECT_THROW(ReconnectServer(rig.context), ETransportError) << "a failed reconnect reaches the caller";
    rig.server.SetRefusingConnections(false);
    ReconnectServer(rig.context);
    EXPECT_EQ(rig.context.ServerConnection.HostName(), QStringLiteral("own"));
    EXPECT_TRUE(rig.context.ServerConnection.Connected());
}

TEST(ServerCall, HintBoxFollowsEachAnsweredAttemptOnly)
{
    {
        SCOPED_TRACE("refused save");
        TCallRig rig;
        // A result of 4 is a hint number that the table knows, so the save's result brings up hint
        // 4's box.
        rig.methods.resultNo = 4;
        EXPECT_EQ(CallServerSaveOperationLog(rig.context, 1, 2, QStringLiteral("log")), 4);
        ASSERT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Hint});
        EXPECT_EQ(rig.ui.boxes[0].text, QStringLiteral("记录已经被其他人修改。"));
    }
    {
        SCOPED_TRACE("first attempt fails, second is refused");
        TCallRig rig;
        rig.methods.resultNo = 4;
        *rig.faults = TRpcFaultPlan{1, false, 0, 0};
        qint64 another = 0;
        EXPECT_EQ(CallServerGetAnotherOrderOfThisYearMonth(rig.context, 1, 2024, 5, 10, another), 4);
        EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Hint});
        EXPECT_EQ(another, TScriptedServer::VarInt64);
    }
    {
        SCOPED_TRACE("both attempts fail: the connection box, then the network-error hint");
        TCallRig rig;
        rig.ServerDown();
        // When both attempts fail, the call returns the network-error hint number, 1, and its hint
        // box follows the connection box.
        EXPECT_EQ(CallServerSaveOperationLog(rig.context, 1, 2, QStringLiteral("log")), TCallRig::NetErr);
        EXPECT_EQ(rig.ui.Kinds(), (std::vector<TCallBox>{TCallBox::Connection, TCallBox::Hint}));
        EXPECT_EQ(rig.ui.boxes[1].text, QStringLiteral("网络连接错误。"));
    }
}

TEST(ServerCall, ResultsNeverReadAsSuccessBeforeTheHintsAreLoaded)
{
    TCallRig rig;
    rig.context.InterfaceHints.Clear();
    // The hint number is reset to the context's default, which is -1 after a failed load, as the
    // hint tests show.
    rig.context.NetworkConnectionErrorHintNo = TServerCallContext().NetworkConnectionErrorHintNo;
    rig.ServerDown();
    qint32 module = 0;
    QString key;
    const qint32 result = CallInterfaceDeleteBaseData(rig.context, 1, QStringLiteral("k"), module, key);
    // A failed call then gives -1 and not 0, so it cannot be read as success.
    EXPECT_NE(result, 0);
    EXPECT_EQ(result, -1);
}

TEST(ServerCall, ObjectParametersTravelAsJsonOrNull)
{
    TCallRig rig;
    // These proxy calls go straight to the server, without the call procedure around them.
    TServerMethodsBaseClient &proxy = GetServerMethods(rig.context);
    proxy.DSServerModuleCreate(std::nullopt);
    // An absent object travels as an empty TRpcJsonObject, which is the Null.
    EXPECT_EQ(rig.methods.receivedValues, std::vector<TRpcValue>{TRpcJsonObject()}) << "an absent object is Null";
    const QJsonObject sender{{QStringLiteral("ClassName"), QStringLiteral("TfrmMain")}};
    proxy.DSServerModuleDestroy(sender);
    EXPECT_EQ(rig.methods.receivedValues, std::vector<TRpcValue>{TRpcJsonObject(sender)});
    EXPECT_EQ(rig.methods.lastMethod, QStringLiteral("DSServerModuleDestroy"));
}

namespace {

// Runs `call` with every read and write failing from the first one after the server ran the
// method: the server applied it, the client never got its answer in either attempt.
template <class Call>
bool LoseEveryAnswerAfterTheServerRan(TCallRig &rig, Call &&call)
{
    // The test tries at most 63 operations before giving up.
    for (int n = 1; n < 64; ++n) {
        // ran is the number of calls the server ran before this try, so that the try's own call
        // can be counted.
        const size_t ran = rig.methods.identities.size();
        *rig.faults = TRpcFaultPlan{n, true, 0, 0};
        // Closing the connection makes each try start with a fresh connection and preparation, so
        // n counts from the same first operation every time.
        rig.context.ServerConnection.Close();
        rig.ui.boxes.clear();
        call();
        // The answer was lost when the server ran exactly one call and a fault still fired: the
        // first attempt ran, and no answer reached the client.
        const bool lost = rig.methods.identities.size() == ran + 1 && rig.faults->injected > 0;
        *rig.faults = TRpcFaultPlan{};
        if (lost)
            return true;
        // Not yet at the answer: undo what this try left and try one operation later.
        rig.methods.identities.resize(ran);
    }
    return false;
}

} // namespace

TEST(ServerCall, EveryAttemptOfACallCarriesOneIdentityAndEveryNewCallANewOne)
{
    bool sawBothAttemptsRun = false;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        TCallRig rig;
        *rig.faults = TRpcFaultPlan{n, false, 0, 0};
        EXPECT_EQ(CallServerTest3(rig.context, QStringLiteral("a")), QStringLiteral("answer"));
        if (rig.faults->injected == 0)
            break;
        const std::vector<QByteArray> ids = rig.methods.identities;
        ASSERT_FALSE(ids.empty());
        // An identity is 16 bytes.
        EXPECT_EQ(ids.front().size(), 16);
        for (const QByteArray &id : ids)
            EXPECT_EQ(id, ids.front()) << "both attempts are one request";
        // Two identities mean that both attempts reached the server, and both carried the same
        // identity.
        sawBothAttemptsRun = sawBothAttemptsRun || ids.size() == 2;
        // The same call made again after an answer is a new request.
        EXPECT_EQ(CallServerTest3(rig.context, QStringLiteral("a")), QStringLiteral("answer"));
        // The same call made after an answer gets a new identity.
        EXPECT_NE(rig.methods.identities.back(), ids.front());
    }
    EXPECT_TRUE(sawBothAttemptsRun) << "a fault after the server ran the first attempt was injected";
}

TEST(ServerCall, ACallThatGotNoAnswerPassesItsIdentityOnlyToTheVerySameRequestNext)
{
    const struct {
        const char *what;
        const char *between; // a call answered in between: none, or its method (with "other")
        const char *method;  // of the next call
        const char *text;    // its parameter; the lost call sent "save"
        bool sameIdentity;
    } cases[] = {
        {"the same request next, as Save pressed again after the box", nullptr, "ServerTest3", "save", true},
        {"another parameter", nullptr, "ServerTest3", "save 2", false},
        {"another method", nullptr, "ServerTest4", "save", false},
        {"the same request after a call of another method (a read of the clock, say)", "ServerTest4", "ServerTest3",
         "save", true},
        {"the same request after another call of its method was answered", "ServerTest3", "ServerTest3", "save",
         false},
        // A write answered in between may have undone what the lost call did (an approval
        // withdrawn): the same request after it is a new one.
        {"the same request after a write of another method was answered", "ServerSaveOperationLog", "ServerTest3",
         "save", false},
    };
    const auto callOf = [](TCallRig &rig, const char *method, const QString &text) {
        // The save returns a number, so it is turned into text. Its scripted result is 0, which
        // gives "0" on success.
        if (QLatin1StringView(method) == u"ServerSaveOperationLog")
            return QString::number(CallServerSaveOperationLog(rig.context, 1, 1, text));
        return QLatin1StringView(method) == u"ServerTest3" ? CallServerTest3(rig.context, text)
                                                            : CallServerTest4(rig.context, text);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCallRig rig;
        // After this, the server holds the effects of a "save" whose answer never arrived, and its
        // identity is the last one recorded.
        ASSERT_TRUE(LoseEveryAnswerAfterTheServerRan(rig, [&] { CallServerTest3(rig.context, QStringLiteral("save")); }));
        EXPECT_EQ(rig.ui.Count(TCallBox::Connection), 1);
        const QByteArray lost = rig.methods.identities.back();
        if (c.between)
            EXPECT_EQ(callOf(rig, c.between, QStringLiteral("other")),
                      QLatin1StringView(c.between) == u"ServerSaveOperationLog" ? QStringLiteral("0")
                                                                                 : QStringLiteral("answer"));
        EXPECT_EQ(callOf(rig, c.method, QString::fromLatin1(c.text)), QStringLiteral("answer"));
        // The lost identity is used again only when the next call has the same method and
        // parameter and no call of that method and no write was answered in between.
        EXPECT_EQ(rig.methods.identities.back() == lost, c.sameIdentity);
        // Once a call of its method or a write is answered, the identity is spent: the same
        // request after that is a new one.
        EXPECT_EQ(CallServerTest3(rig.context, QStringLiteral("read")), QStringLiteral("answer"));
        EXPECT_EQ(CallServerTest3(rig.context, QStringLiteral("save")), QStringLiteral("answer"));
        // The "read" call answered just before spends the lost identity, so the same "save" now
        // gets a new one.
        EXPECT_NE(rig.methods.identities.back(), lost);
    }
}
