// The client's call layer against the real stand-in server over a real socket: every
// method the stand-in answers, through the real proxy and wrappers, and the failures
// that matter: a dropped first attempt, both attempts failing, another version, a
// server killed in the middle of a call, frames past the limit and garbage.
#include "metadata/core/datasettable.h"
#include "metadata/core/moduleregistry.h"
#include "metadata/core/systemdatalist.h"
#include "platform/dataset/clientdataset.h"
#include "platform/packet/packetreader.h"
#include "platform/rpc/partnerlinktext.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcsocketstream.h"
#include "server/accountsetcalls.h"
#include "server/basedatacalls.h"
#include "server/servercall.h"
#include "server/supplychaincalls.h"
#include "server/versionlesscalls.h"
#include "tests/server/callrig.h"
#include "tests/support/appserverprocess.h"

#include <gtest/gtest.h>

#include <QFile>

#include <thread>
#include <zlib.h>

namespace {

// The system data's edit count the built-in seed names (a checksum of the seed's tables),
// read from the seed's settings table.
qint32 SeedEditCount()
{
    // The path is built from the source-directory environment variable. A file that cannot be
    // opened gives -1, which no edit count the server reports is expected to equal, so the
    // comparisons that use this fail instead of passing by chance.
    QFile file(qEnvironmentVariable("TESMORA_SOURCE_DIR") + QStringLiteral("/appserver/seed/data/StandInSetting.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Each line is split on tabs: the first cell is the setting's name and the second its value.
    // Rows with fewer than two cells are skipped. The value is trimmed so a trailing carriage
    // return does not spoil toInt; for example "SystemDataEditCount\t1234\r" gives 1234.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() >= 2 && cells[0] == "SystemDataEditCount")
            return cells[1].trimmed().toInt();
    }
    // No row named the setting, so -1 is returned, the same result as an unreadable file.
    return -1;
}

// A client context pointed at a running stand-in, with the interface hints of the
// stand-in's own hint table.
struct TClient {
    // Records every box the call layer shows, so tests can check their kinds, their count, their
    // text and any request to end the program.
    TRecordingUi ui;
    TServerCallContext context;

    // Sets both the context's current address and the connection's host and port, so the first
    // call made through this context goes to this server. Nothing connects here; the connection
    // opens on the first call.
    explicit TClient(const TAppServerProcess &server)
    {
        context.Ui = &ui;
        context.CurrentServerAddress = server.Host();
        context.CurrentServerPort = server.Port();
        context.ServerConnection.SetHostName(server.Host());
        context.ServerConnection.SetPort(server.Port());
    }

    // The system tables in the order both sides build from the module table (index 0).
    QStringList SystemDataCodes()
    {
        // The counter starts at 0, and the module table at index 0 is expected to come back as a
        // packet. The position of each code in the list built from it is the index the server
        // answers for that table.
        qint32 count = 0;
        TPacketVariant modules;
        CallInterfaceGetSystemDataByIndex(context, 0, count, modules);
        // No packet means the module table was not sent, so no order can be built and the list is
        // empty.
        if (!modules)
            return {};
        TModuleRegistry registry;
        registry.LoadFromRows(MetaTableFromPacket(*modules));
        return BuildSystemDataCodeList(registry);
    }

    // Fetches "frmInterfaceHint" by its place in that list and loads the hints from it.
    void LoadHints()
    {
        // indexOf gives -1 when the hint table is not in the list; the ASSERT then stops this
        // helper and the calling test.
        const int index = int(SystemDataCodes().indexOf(QStringLiteral("frmInterfaceHint")));
        ASSERT_GE(index, 0);
        qint32 count = 0;
        TPacketVariant packet;
        CallInterfaceGetSystemDataByIndex(context, index, count, packet);
        ASSERT_TRUE(packet.has_value());
        TClientDataSet table;
        DecodePacket(*packet, table);
        // Fills the context's hint texts from the decoded table. The check that follows proves the
        // network-error hint number was found, since later tests compare call results with it.
        LoadInterfaceHints(context, 10, table, QStringLiteral("InterfaceHintNo"), QStringLiteral("InterfaceHintCode"),
                           QStringLiteral("InterfaceHintName"));
        ASSERT_GT(context.NetworkConnectionErrorHintNo, 0);
    }
};

// Creates an account set and then opens it. Each call returns empty text on success and the
// server's message on failure, and each result is checked separately so a failed creation still
// shows what opening reported.
bool CreateAndOpen(TClient &client, const QString &name, const QString &password)
{
    const QString created = CallServerCreateUserDatabase(client.context, name, password, QStringLiteral("公司"),
                                                         QStringLiteral("contact"), QStringLiteral("web"), true,
                                                         false, true);
    EXPECT_EQ(created, QString());
    // The three flags read back are expected to match the last three creation arguments in order:
    // true, false, true.
    bool color = false, size = false, shelf = false;
    const QString opened = CallServerCheckDatabase(client.context, name, password, color, size, shelf);
    EXPECT_EQ(opened, QString());
    EXPECT_TRUE(color);
    EXPECT_FALSE(size);
    EXPECT_TRUE(shelf);
    // True only when both steps succeeded, so the caller can ASSERT on it and stop before using
    // the account set.
    return created.isEmpty() && opened.isEmpty();
}

// Sends raw bytes to the server and reads what comes back until it closes the connection.
QByteArray RawExchange(const TAppServerProcess &server, const QByteArray &bytes)
{
    // Opens a bare connection that bypasses the client context and its preparation of calls, so
    // the server sees exactly these bytes and nothing else.
    auto stream = TRpcSocketStream::Connect(server.Host(), server.Port(), TRpcTimeouts{5000, 30000});
    stream->WriteAll(bytes.constData(), bytes.size());
    QByteArray received;
    char chunk[4096];
    // Reads until ReadSome throws. The server closing the connection is expected to arrive as an
    // ETransportError whose message mentions "closed". Any other transport error fails the
    // expectation, but whatever was read before it is still returned.
    try {
        for (;;)
            received.append(chunk, stream->ReadSome(chunk, sizeof chunk));
    } catch (const ETransportError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("closed"))) << e.message().toStdString();
    }
    return received;
}

} // namespace

TEST(RpcStandIn, AnswersEveryMethodItOffersThroughTheRealProxy)
{
    // The two download-link options give the server something to answer for the two link calls
    // below.
    TAppServerProcess server({QStringLiteral("--exe-download-link"), QStringLiteral("https://example.test/app.exe"),
                              QStringLiteral("--exe-zip-download-base"), QStringLiteral("https://example.test/zip")});
    ASSERT_GT(server.Port(), 0);
    TClient client(server);
    TServerCallContext &c = client.context;

    EXPECT_TRUE(TestServerConnection(c, server.Host(), server.Port()));
    EXPECT_EQ(GetServerVersionNo(c), std::optional<qint32>(653));
    EXPECT_GT(GetServerDateTime(c), 45000.0); // after 2023
    EXPECT_EQ(CallGetApplicationExeDownloadLink(c), QStringLiteral("https://example.test/app.exe"));
    // The application type name holds a space, slashes and "..". The expected link has them
    // percent-encoded with ".zip" appended, so the name cannot add path segments to the base.
    EXPECT_EQ(CallGetApplicationTypeExeZipDownloadLink(c, QStringLiteral("Edition Zeta/../x")),
              QStringLiteral("https://example.test/zip/Edition%20Zeta%2F..%2Fx.zip"));
    EXPECT_FALSE(CallServerIsOnTesmoraCloud(c));
    EXPECT_EQ(CallServerTest3(c, QStringLiteral("回声 3")), QStringLiteral("回声 3"));
    EXPECT_EQ(CallServerTest4(c, QStringLiteral("echo 4")), QStringLiteral("echo 4"));
    EXPECT_TRUE(CallInterface_UserDatabase_IsAllowClientCreate(c));
    // The server's edit count must equal the one named in the seed's settings file.
    EXPECT_EQ(CallInterfaceGetSystemDataEditCount(c), SeedEditCount());

    // System tables by index: sent when the client's counter differs, not when it matches.
    client.LoadHints();
    EXPECT_EQ(GetInterfaceHintText(c, c.NetworkConnectionErrorHintNo), QStringLiteral("网络连接错误，操作没有完成。"));
    // Built again from the module table. More than eight tables keeps the loop below from passing
    // on a nearly empty list.
    const int tableCount = int(client.SystemDataCodes().size());
    ASSERT_GT(tableCount, 8);
    // Each table is fetched twice. The first call, with a counter of 0, gets the packet and writes
    // back the server's count. The second call sends that count back and must get no packet.
    for (int index = 0; index < tableCount; ++index) {
        SCOPED_TRACE(index);
        qint32 count = 0;
        TPacketVariant packet;
        CallInterfaceGetSystemDataByIndex(c, index, count, packet);
        EXPECT_EQ(count, SeedEditCount());
        ASSERT_TRUE(packet.has_value());
        TClientDataSet table;
        DecodePacket(*packet, table);
        EXPECT_GT(table.RecordCount(), 0);
        CallInterfaceGetSystemDataByIndex(c, index, count, packet);
        EXPECT_FALSE(packet.has_value()) << "the client's files are current";
    }
    {
        qint32 count = 0;
        // The packet is filled with "x" beforehand, so an empty result proves the call cleared it
        // for an index past the list rather than leaving it as it was.
        TPacketVariant packet = QByteArray("x");
        CallInterfaceGetSystemDataByIndex(c, tableCount, count, packet);
        EXPECT_FALSE(packet.has_value()) << "past the list";
    }

    // Account sets: create, open, refuse, change the password.
    ASSERT_TRUE(CreateAndOpen(client, QStringLiteral("  Acme "), QStringLiteral("s3cret")));
    // Kept to check that a password change keeps the same account set, and to build a code that no
    // account set has.
    const qint64 code = c.UserDatabaseCode;
    EXPECT_GT(code, 0);
    EXPECT_NE(c.CurrentDataAccountPublicKey, 0);
    EXPECT_EQ(c.CurrentDataAccountUserName, QStringLiteral("公司"));
    EXPECT_FALSE(CallServerCreateUserDatabase(c, QStringLiteral("ACME"), QStringLiteral("x"), "", "", "", false,
                                              false, false)
                     .isEmpty())
        << "names are unique without regard to case";
    bool color = false, size = false, shelf = false;
    const QString refused = CallServerCheckDatabase(c, QStringLiteral("acme"), QStringLiteral("wrong"), color, size,
                                                    shelf);
    EXPECT_FALSE(refused.isEmpty());
    // The refusal text for an unknown name must be identical to the one for a wrong password.
    EXPECT_EQ(CallServerCheckDatabase(c, QStringLiteral("nobody"), QStringLiteral("wrong"), color, size, shelf),
              refused)
        << "an unknown name and a wrong password read alike";
    EXPECT_FALSE(CallInterfaceUserDatabaseModifyPassword(c, QStringLiteral("acme"), QStringLiteral("wrong"),
                                                         QStringLiteral("new")));
    EXPECT_TRUE(CallInterfaceUserDatabaseModifyPassword(c, QStringLiteral("acme"), QStringLiteral("s3cret"),
                                                        QStringLiteral("n3w")));
    // After the change, only the new password opens the set, and it opens under a differently
    // cased name to the same code.
    EXPECT_EQ(CallServerCheckDatabase(c, QStringLiteral("ACME"), QStringLiteral("n3w"), color, size, shelf), QString());
    EXPECT_EQ(c.UserDatabaseCode, code);

    // The employee of a new account set changes his password.
    EXPECT_TRUE(CallInterfaceEmployeeModifyPassword(c, 1, QString(), QStringLiteral("p1")));
    EXPECT_FALSE(CallInterfaceEmployeeModifyPassword(c, 1, QString(), QStringLiteral("p2")));
    EXPECT_TRUE(CallInterfaceEmployeeModifyPassword(c, 1, QStringLiteral("p1"), QStringLiteral("p2")));
    // Employee 99 does not exist in the new set, so the change is refused.
    EXPECT_FALSE(CallInterfaceEmployeeModifyPassword(c, 99, QString(), QStringLiteral("x")));
    // None of these refusals showed a box; they only returned false.
    EXPECT_TRUE(client.ui.boxes.empty());

    // A code no account set has is refused by the server: one attempt, the server's text in
    // the box.
    c.UserDatabaseCode = code + 1;
    EXPECT_FALSE(CallInterfaceEmployeeModifyPassword(c, 1, QStringLiteral("p2"), QStringLiteral("p3")));
    // Exactly one Refused box: a refusal by the server is not retried the way a connection failure
    // is.
    ASSERT_EQ(client.ui.Kinds(), std::vector<TCallBox>{TCallBox::Refused});
    // Refused as a call on an account set this connection did not open; the text names no code.
    EXPECT_TRUE(client.ui.boxes[0].text.contains(QStringLiteral("未登录或者登录已经失效，请重新登录。")));
    EXPECT_FALSE(client.ui.boxes[0].text.contains(QString::number(code + 1)));
}

TEST(RpcStandIn, MethodsTheClientNeverCallsAreRefusedAndTheConnectionLivesOn)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TClient client(server);
    // A client logged in, as the program is when it could call them.
    bool color = false, size = false, shelf = false;
    // The demo account set and employee 1 are logged in first, so each refusal below comes from
    // the method itself and not from a missing log-in.
    ASSERT_EQ(CallServerCheckDatabase(client.context, QStringLiteral("demo"), QStringLiteral("907"), color, size, shelf),
              QString());
    ASSERT_EQ(CallServerLogIn(client.context, 1, QStringLiteral("admin")), QString());
    // The proxy is called directly, not through the wrappers, so a refusal reaches the test as an
    // EServerError instead of a box.
    TServerMethodsBaseClient &proxy = GetServerMethods(client.context);
    qint32 version = ClientVersionNo;
    QString appId;
    QString secret;
    struct Case {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        {"ServerAccessApplyUpdate", [&] { proxy.ServerAccessApplyUpdate(version, "p", "t", TRpcPacket()); }},
        {"InterfaceJson", [&] { proxy.InterfaceJson(version, "f", "p"); }},
        {"ClothingMallInterface", [&] { proxy.ClothingMallInterface(version, "f", "p"); }},
        {"BrenvikInterface", [&] { proxy.BrenvikInterface(version, "f", "p"); }},
        {"ProductMadeInGermanyInterface", [&] { proxy.ProductMadeInGermanyInterface(version, "f", "p"); }},
        {"InterfaceGetBaiduApi_AppId_SecretKey",
         [&] { proxy.InterfaceGetBaiduApi_AppId_SecretKey(version, client.context.UserDatabaseCode, appId, secret); }},
        {"ServerTest5", [&] { proxy.ServerTest5("x"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only if the call returned normally, which counts as a failure.
            ADD_FAILURE() << "expected a refusal";
        } catch (const EServerError &e) {
            // The refusal must name the method that was refused.
            EXPECT_TRUE(e.message().contains(QLatin1StringView(c.name))) << e.message().toStdString();
        }
        // A refused call must leave the connection open, not close it.
        EXPECT_TRUE(client.context.ServerConnection.Connected());
    }
    // version is passed by reference to every case. A refused call must not write back into it.
    EXPECT_EQ(version, ClientVersionNo) << "no Var parameter is changed by a failed call";
    // A normal call after all the refusals still gets its answer on the same connection.
    EXPECT_EQ(proxy.ServerTest3(QStringLiteral("still here")), QStringLiteral("still here"));
}

TEST(RpcStandIn, ADroppedFirstAttemptSucceedsOnTheSecondWithoutABox)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TClient client(server);
    // The warm-up opens the connection, so the generation recorded below belongs to an open
    // connection.
    EXPECT_EQ(CallServerTest3(client.context, QStringLiteral("warm up")), QStringLiteral("warm up"));
    const quint64 generation = client.context.ServerConnection.Generation();

    // The "drop" command makes the server drop the next call's connection and print "dropped" with
    // the method's name.
    server.Command(QStringLiteral("drop"));
    EXPECT_EQ(CallServerTest4(client.context, QStringLiteral("after a drop")), QStringLiteral("after a drop"));
    EXPECT_EQ(server.WaitForLine(QStringLiteral("dropped")), QStringLiteral("dropped ServerTest4"));
    EXPECT_TRUE(client.ui.boxes.empty());
    // The generation goes up by one for each reopen, so exactly one reopen happened for the retry.
    EXPECT_EQ(client.context.ServerConnection.Generation(), generation + 1) << "reopened, with a new proxy";
    // The proxy made for the new connection has prepared only ServerTest4, the call that was
    // retried.
    EXPECT_EQ(client.context.ServerMethodsClient->PreparedCommandCount(), 1);
}

TEST(RpcStandIn, BothAttemptsFailingShowOneBoxAndTheNetworkErrorNumber)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TClient client(server);
    // The hint table is needed so the network-error hint number is known before the calls fail.
    client.LoadHints();
    const int netErr = client.context.NetworkConnectionErrorHintNo;

    struct Case {
        const char *name;
        // Whether the wrapper shows the network-error hint as a box after the connection box.
        bool hintBox;
        std::function<qint32(TServerCallContext &)> call;
    } cases[] = {
        {"operation log (hint box)", true,
         [](TServerCallContext &c) { return CallServerSaveOperationLog(c, 1, 1, QStringLiteral("log")); }},
        {"usage check (no hint box)", false,
         [](TServerCallContext &c) {
             qint32 module = 0;
             QString key;
             return CallCheckDataUsage(c, 1, QStringLiteral("v"), module, key);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client.ui.boxes.clear();
        // Two drops: one for the first attempt and one for the retry, so both attempts fail.
        server.Command(QStringLiteral("drop"));
        server.Command(QStringLiteral("drop"));
        // On failure the wrapper returns the network-error hint number as its result.
        EXPECT_EQ(c.call(client.context), netErr);
        EXPECT_EQ(client.ui.Count(TCallBox::Connection), 1);
        EXPECT_EQ(client.ui.Count(TCallBox::Hint), c.hintBox ? 1 : 0);
        if (c.hintBox) {
            EXPECT_EQ(client.ui.boxes.back().text, QStringLiteral("网络连接错误，操作没有完成。"));
        }
    }
    // With the server gone altogether.
    server.Kill();
    client.ui.boxes.clear();
    // nullopt is expected, not a version number, so the caller can tell an unreachable server from
    // one of another version.
    EXPECT_EQ(GetServerVersionNo(client.context), std::nullopt) << "unreachable, not another version";
    EXPECT_EQ(client.ui.Kinds(), std::vector<TCallBox>{TCallBox::Connection});
    // An unreachable server shows a box but, unlike a server of another version, makes no request
    // to end the program.
    EXPECT_EQ(client.ui.endRequests, 0);
    bool color = false, size = false, shelf = false;
    // Opening an account set reports failure as non-empty text.
    EXPECT_FALSE(CallServerCheckDatabase(client.context, QStringLiteral("a"), QStringLiteral("b"), color, size, shelf)
                     .isEmpty());
}

TEST(RpcStandIn, AnUpgradedServerShowsTheVersionBoxAndEndsTheProgramWithoutRetrying)
{
    // The server starts reporting version 654.
    TAppServerProcess server({QStringLiteral("--version"), QStringLiteral("654")});
    ASSERT_GT(server.Port(), 0);
    TClient client(server);
    EXPECT_EQ(GetServerVersionNo(client.context), std::optional<qint32>(654));
    EXPECT_TRUE(client.ui.boxes.empty()) << "the version query itself carries no version";

    // A version mismatch makes the edit-count call return 0, after a single answer and a single
    // box.
    EXPECT_EQ(CallInterfaceGetSystemDataEditCount(client.context), 0);
    ASSERT_EQ(client.ui.Kinds(), std::vector<TCallBox>{TCallBox::Version}) << "one answer, one box: no retry";
    EXPECT_TRUE(client.ui.boxes[0].text.contains(QStringLiteral("654")));
    EXPECT_TRUE(client.ui.boxes[0].text.contains(QStringLiteral("653")));
    // The version box comes with exactly one request to end the program.
    EXPECT_EQ(client.ui.endRequests, 1);
    // The output arguments are set beforehand, so a later check can show the failed call left them
    // untouched.
    qint32 module = 5;
    QString key = QStringLiteral("k");
    // The result may be any failure code, but never 0.
    EXPECT_NE(CallCheckDataUsage(client.context, 1, QStringLiteral("v"), module, key), 0) << "never a success";
    EXPECT_EQ(module, 5);

    // A running server switched to another version is noticed on the next call.
    server.Command(QStringLiteral("version 653"));
    client.ui.boxes.clear();
    EXPECT_EQ(CallInterfaceGetSystemDataEditCount(client.context), SeedEditCount());
    EXPECT_TRUE(client.ui.boxes.empty());
}

TEST(RpcStandIn, AServerKilledInTheMiddleOfACallIsAConnectionFailure)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TClient client(server);
    EXPECT_EQ(CallServerTest3(client.context, QStringLiteral("before")), QStringLiteral("before"));

    // The "stall" command makes the server hold the next call and print "stalled" with the
    // method's name.
    server.Command(QStringLiteral("stall"));
    // The thread kills the server only after the call is seen stalled, so the kill lands while the
    // main thread is blocked inside the call. The join comes before the result checks.
    std::thread killer([&server] {
        EXPECT_EQ(server.WaitForLine(QStringLiteral("stalled")), QStringLiteral("stalled ServerTest3"));
        server.Kill();
    });
    const QString answer = CallServerTest3(client.context, QStringLiteral("during"));
    killer.join();
    // The failed call returns empty text and shows one Connection box.
    EXPECT_EQ(answer, QString());
    EXPECT_EQ(client.ui.Kinds(), std::vector<TCallBox>{TCallBox::Connection});
    // After the failure the connection is left closed.
    EXPECT_FALSE(client.context.ServerConnection.Connected());
}

TEST(RpcStandIn, FramesPastTheLimitAndGarbageAreAnsweredWithAnErrorAndAClose)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    // The method's description is used only to decode the error replies below; it must exist.
    const TRpcMethod &echo = *FindServerMethod(u"ServerTest3");
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *error;
    } cases[] = {
        {"a header one past the limit",
         QByteArray("\x01\x00\x00\x20", 4), // 0x20000001 = 512 MiB + 1
         "exceeds the limit"},
        {"a header of 4 GiB", QByteArray("\xff\xff\xff\xff", 4), "exceeds the limit"},
        {"an empty frame", QByteArray("\x00\x00\x00\x00", 4), "empty"},
        {"an HTTP request (its first bytes read as a length past the limit)",
         QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "exceeds the limit"},
        {"a frame of bytes that are no message", QByteArray("\x03\x00\x00\x00\xc1\xc1\xc1", 7), "Malformed"},
        {"a call before its preparation", EncodeRpcExecute(echo, {QStringLiteral("x")}), "before it was prepared"},
        {"a prepared call, then garbage",
         EncodeRpcPrepare(echo) + EncodeRpcExecute(echo, {QStringLiteral("x")}) + QByteArray("\x03\x00\x00\x00\xc1\xc1\xc1", 7),
         "Malformed"},
    };
    // Every case runs on a fresh raw connection, so one case's close cannot affect the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray received = RawExchange(server, c.bytes);
        // The last frame received is an error that says the server closes.
        TRpcFrameBuffer frames;
        frames.Append(received.constData(), received.size());
        std::optional<QByteArray> last;
        while (const auto frame = frames.TakeFrame())
            last = frame;
        ASSERT_TRUE(last.has_value());
        const TRpcMessage reply = DecodeRpcReply(last->constData(), size_t(last->size()), echo);
        EXPECT_EQ(reply.kind, TRpcMessageKind::Error);
        EXPECT_TRUE(reply.closing);
        EXPECT_TRUE(reply.errorText.contains(QLatin1StringView(c.error))) << reply.errorText.toStdString();
    }
    // The server serves other clients as before.
    TClient client(server);
    EXPECT_EQ(CallServerTest3(client.context, QStringLiteral("fine")), QStringLiteral("fine"));
}

TEST(RpcStandIn, AFramePastTheLimitIsRefusedByTheClientBeforeSending)
{
    TAppServerProcess server;
    ASSERT_GT(server.Port(), 0);
    TClient client(server);
    TServerMethodsBaseClient &proxy = GetServerMethods(client.context);
    qint32 version = ClientVersionNo;
    QString sku, goods;
    // Never touched: the size is refused before the bytes are read.
    const TRpcPacket huge(QByteArray(qsizetype(TesmoraLimits::MaxFrameBytes) + 1, Qt::Uninitialized));
    // The refusal comes from the client as an ETransportError, before anything is sent.
    EXPECT_THROW(proxy.CheckEditedGoodsSKU(version, 1, huge, sku, goods), ETransportError);
    // The refused call leaves the connection usable for the next one.
    EXPECT_EQ(proxy.ServerTest3(QStringLiteral("next")), QStringLiteral("next"));
}

TEST(RpcStandIn, PartnerCallsReachThePartnerAndComeBackToTheOwnServer)
{
    // Two separate server processes: the client's own server and a partner reached by address.
    TAppServerProcess own;
    TAppServerProcess partner;
    ASSERT_GT(own.Port(), 0);
    ASSERT_GT(partner.Port(), 0);
    TClient client(own);
    // The partner has no account set "theirs" and the call carries no key: it refuses the call
    // in words the user can act on (the same refusal as for a wrong key, so nobody learns which
    // account sets it has), and the connection to the own server stays as it was.
    const qint32 purchasePlanOrders = 13001;
    // The call returns false and shows exactly one Refused box carrying the partner's text.
    EXPECT_FALSE(CallInterfaceCheck_MyCodeInForeignSystem(client.context, partner.Host(), partner.Port(),
                                                          QStringLiteral("theirs"), purchasePlanOrders,
                                                          QStringLiteral("me")));
    ASSERT_EQ(client.ui.Kinds(), std::vector<TCallBox>{TCallBox::Refused});
    EXPECT_TRUE(client.ui.boxes.front().text.contains(QStringLiteral("needs the key it issued for this link")))
        << client.ui.boxes.front().text.toStdString();
    // After the partner call, the context's connection again points at the own server's port and
    // is open.
    EXPECT_EQ(client.context.ServerConnection.Port(), own.Port());
    EXPECT_TRUE(client.context.ServerConnection.Connected());

    // With the partner killed, the expected boxes are a Connection box followed by a
    // PartnerAddress box, in that order.
    partner.Kill();
    client.ui.boxes.clear();
    EXPECT_FALSE(CallInterfaceCheck_MyCodeInForeignSystem(client.context, partner.Host(), partner.Port(),
                                                          QStringLiteral("theirs"), 3, QStringLiteral("me")));
    EXPECT_EQ(client.ui.Kinds(), (std::vector<TCallBox>{TCallBox::Connection, TCallBox::PartnerAddress}));
    EXPECT_EQ(client.context.ServerConnection.Port(), own.Port());
    // The own server still answers on the restored connection.
    EXPECT_EQ(CallServerTest3(client.context, QStringLiteral("home")), QStringLiteral("home"));
}

namespace {

// A packed packet of `size` zero bytes as the wire carries it (the stated size, then one zlib
// stream), made a megabyte at a time: a few hundred kilobytes that state, and inflate to,
// hundreds of megabytes.
QByteArray PackedZeros(quint32 size)
{
    // The first four bytes hold the stated size, low byte first. For example, 200 << 20 =
    // 209715200 = 0x0C800000 gives the bytes 00 00 80 0C.
    QByteArray out(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        out[i] = char((size >> (8 * i)) & 0xff);
    // The stream is zero-initialized before deflateInit, so zlib uses its default allocators;
    // level 9 asks for the strongest compression.
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    // A single megabyte of zeros is reused as the input of every pass.
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> chunk(1 << 16);
    quint32 left = size;
    int flush = Z_NO_FLUSH;
    // Each pass feeds up to 1 MiB, and the pass that uses up the size finishes the stream. 200 MiB
    // takes 200 passes, and only the 200th uses Z_FINISH. A size of 0 makes one finishing pass
    // with no input.
    do {
        const quint32 take = std::min<quint32>(left, quint32(zeros.size()));
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = const_cast<unsigned char *>(zeros.data());
        z.avail_in = take;
        // Output is drained 64 KiB at a time. A full buffer means deflate may have more to write,
        // so the loop repeats until some room is left.
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char *>(chunk.data()), qsizetype(chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    // Frees zlib's state; the packed bytes are already in out.
    deflateEnd(&z);
    return out;
}

// The most memory the process has held so far, in kilobytes (its VmHWM); -1 when unknown.
qint64 PeakKilobytes(pid_t pid)
{
    // Reads the Linux per-process status file. A line such as "VmHWM:   12345 kB" gives 12345
    // after the label is cut, the line is trimmed and the first space-separated word is taken.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

} // namespace

// A partner order without a key: two packets of about 250 KB each stating 200 MiB of zeros.
// The partner refuses the call before it inflates either (a connection without a log-in gets
// nothing unpacked for it beforehand), so its memory does not grow by the packets.
TEST(RpcStandIn, APartnerCallWithoutItsKeyHasNothingUnpacked)
{
    TAppServerProcess partner;
    ASSERT_GT(partner.Port(), 0);
    TClient client(partner);
    TServerMethodsBaseClient &proxy = GetServerMethods(client.context);
    // Each packet states 200 MiB of zeros.
    const TRpcPacket zeros(PackedZeros(200u << 20));
    // The packed form stays under a megabyte, so the test measures inflation and not the cost of
    // receiving the bytes.
    ASSERT_LT(zeros->size(), 1 << 20);
    // The peak must be readable before the calls, or the growth check below would mean nothing.
    const qint64 before = PeakKilobytes(partner.Pid());
    ASSERT_GT(before, 0);
    const qint32 purchasePlanOrders = 13001;
    // Two plain names and one link built with a key. Each must get the same refusal text.
    for (const QString &link : {QStringLiteral("demo"), QStringLiteral("nobody"),
                                PartnerLinkText(QStringLiteral("demo"), QStringLiteral("0123456789abcdef"))}) {
        SCOPED_TRACE(link.toStdString());
        qint32 version = ClientVersionNo;
        qint64 number = 0;
        try {
            // The same packet is passed for both packet arguments, so the server receives two.
            proxy.InterfaceSupplyChain_SaveToForeignOrder(version, link, QStringLiteral("S001"), purchasePlanOrders,
                                                          zeros, zeros, number, QStringLiteral("{zeros}"), 0);
            ADD_FAILURE() << "answered";
        } catch (const EServerError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("needs the key it issued for this link")))
                << e.message().toStdString();
        }
    }
    const qint64 after = PeakKilobytes(partner.Pid());
    // The limit is 64 MiB (64 × 1024 kB). Inflating even one 200 MiB packet would exceed it.
    EXPECT_LT(after - before, 64 * 1024) << "kilobytes grown: " << after - before;
    // The connection still answers after the three refusals.
    EXPECT_EQ(proxy.ServerTest3(QStringLiteral("still here")), QStringLiteral("still here"));
}
