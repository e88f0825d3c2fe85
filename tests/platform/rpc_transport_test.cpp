// Prepared commands over a connection: parameters by ordinal, Var parameters and the
// result read back, server errors, bad replies, injected read and write faults, and
// the TCP stream's refusals and time-outs.
#include "platform/rpc/rpcloopbackserver.h"
#include "platform/rpc/rpccommand.h"
#include "platform/rpc/rpcconnection.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcsocketstream.h"
#include "tests/support/loopbacklistener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Each override answers in a way the tests can recognise: ServerCheckDatabase gives every Var
// parameter its own distinct change, and AfterInvoke replaces the version a caller sent. Methods
// not overridden here are left to TServerMethodsBase.
class TTestMethods final : public TServerMethodsBase {
public:
    bool TestConnectToServer() override { return true; }
    QString ServerTest3(const QString &strText) override { return QStringLiteral("echo:") + strText; }
    QString ServerTest4(const QString &strText) override
    {
        // Always throws. The client should see exactly "refused: " plus its text as the
        // EServerError message, while the connection stays usable.
        throw EServerError(QStringLiteral("refused: ") + strText);
    }
    QString ServerCheckDatabase(qint32 &intVersionNo, const QString &strDatabaseName, const QString &strPassword,
                                qint64 &intUserDatabaseCode, qint64 &intDataAccountPublicKey,
                                QString &strDataAccountUserName, bool &blnGoodsColorEnabled,
                                bool &blnGoodsSizeEnabled, bool &blnShelfLifeEnabled) override
    {
        // Records the incoming version, so the test can check that the caller's 653 went out
        // before AfterInvoke replaces it in the reply.
        lastVersionSeen = intVersionNo;
        // Each Var output is distinct so a mixed-up ordinal shows: 1 becomes 1001, the key is
        // overwritten with -5, the name joins the two In texts ("demo/907"), and colour true is
        // flipped to false.
        intUserDatabaseCode += 1000;
        intDataAccountPublicKey = -5;
        strDataAccountUserName = strDatabaseName + QStringLiteral("/") + strPassword;
        blnGoodsColorEnabled = !blnGoodsColorEnabled;
        blnGoodsSizeEnabled = true;
        blnShelfLifeEnabled = false;
        return QStringLiteral("checked");
    }
    TRpcPacket InterfaceGetModuleTableData(qint32 &intVersionNo, qint64 intCode, qint32 intModuleNo,
                                           const QString &strWhere) override
    {
        // The reply size comes from the module number, so a caller picks a large reply by passing,
        // for example, 70000, which gives 70000 bytes of 'p'.
        return QByteArray(intModuleNo, 'p');
    }

    int lastVersionSeen = 0;

protected:
    // For methods with a version column, reply value 0 is the version. Forcing it to 654 proves
    // the client reads the server's value back rather than keeping its own 653.
    void AfterInvoke(const TRpcMethod &method, std::vector<TRpcValue> &values) override
    {
        if (method.HasVersion())
            values[0] = qint32(654);
    }
};

// Creates and prepares the command only when the slot is empty. A slot reused across calls
// therefore sends one Prepare and many executes. The command text is "TServerMethodsBase."
// followed by the method name.
TRpcCommand &Prepared(std::unique_ptr<TRpcCommand> &slot, TRpcConnection &connection, const char *name)
{
    if (!slot) {
        slot = connection.CreateCommand();
        slot->SetText(QStringLiteral("TServerMethodsBase.") + QLatin1StringView(name));
        slot->Prepare();
    }
    return *slot;
}

// Uses a fresh slot on each call, so every Echo prepares and then executes. The result sits at
// ordinal 1, right after ServerTest3's single Text parameter.
QString Echo(TRpcConnection &connection, const QString &text)
{
    std::unique_ptr<TRpcCommand> command;
    TRpcCommand &c = Prepared(command, connection, "ServerTest3");
    c.SetParameters({text});
    c.ExecuteUpdate();
    return c.Get<TRpcType::Text>(1);
}

// Replies scripted byte for byte, handed out a few bytes per read.
class TScriptedStream final : public TRpcStream {
public:
    TScriptedStream(QByteArray replies, qsizetype step) : m_replies(std::move(replies)), m_step(step) {}
    // Writes are discarded. Only the scripted replies drive the client, whatever it sends.
    void WriteAll(const char *, qsizetype) override {}
    // Hands out at most m_step bytes per read, so frames are split at arbitrary points. Once the
    // script is used up, the read fails the way a closed connection would.
    qsizetype ReadSome(char *data, qsizetype maxSize) override
    {
        if (m_at >= m_replies.size())
            throw ETransportError(QStringLiteral("script ended"));
        // With step 3, maxSize 4096 and 10 bytes left, n is 3. With step 1 << 20 and 10 bytes
        // left, n is 10.
        const qsizetype n = std::min({maxSize, m_step, m_replies.size() - m_at});
        std::memcpy(data, m_replies.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }

private:
    QByteArray m_replies;
    qsizetype m_step;
    qsizetype m_at = 0;
};

// Host, port and timeouts are ignored. Each Open gets a new stream that replays the captured
// replies from byte 0.
TRpcStreamFactory Scripted(QByteArray replies, qsizetype step)
{
    return [=](const QString &, int, const TRpcTimeouts &) -> std::unique_ptr<TRpcStream> {
        return std::make_unique<TScriptedStream>(replies, step);
    };
}

// A listening socket on a free loopback port that never accepts or answers.
using TSilentListener = TLoopbackListener;

} // namespace

// The same prepared command runs twice, and each round must read back the server's Var values and
// result.
TEST(RpcTransport, CommandsPrepareOnceAndReadBackVarParametersAndResult)
{
    TTestMethods methods;
    TRpcLoopbackServer server(methods);
    TRpcConnection connection;
    connection.SetStreamFactory(server.Factory());
    connection.Open();

    std::unique_ptr<TRpcCommand> command;
    for (int round = 1; round <= 2; ++round) {
        TRpcCommand &c = Prepared(command, connection, "ServerCheckDatabase");
        // Ordinals 0 and 3 to 8 are Var; 1 and 2 are In. The result follows at ordinal 9, one past
        // the nine parameters.
        c.SetParameters({qint32(653), QStringLiteral("demo"), QStringLiteral("907"), qint64(1), qint64(2),
                         QString(), true, false, true});
        c.ExecuteUpdate();
        EXPECT_EQ(methods.lastVersionSeen, 653) << "Var parameters go out with the caller's values";
        EXPECT_EQ(c.Get<TRpcType::Int32>(0), 654) << "and come back with the server's";
        EXPECT_EQ(c.Get<TRpcType::Text>(1), QStringLiteral("demo")) << "In parameters are not read back";
        EXPECT_EQ(c.Get<TRpcType::Int64>(3), 1001);
        EXPECT_EQ(c.Get<TRpcType::Int64>(4), -5);
        EXPECT_EQ(c.Get<TRpcType::Text>(5), QStringLiteral("demo/907"));
        EXPECT_FALSE(c.Get<TRpcType::Boolean>(6));
        EXPECT_TRUE(c.Get<TRpcType::Boolean>(7));
        EXPECT_FALSE(c.Get<TRpcType::Boolean>(8));
        EXPECT_EQ(c.Get<TRpcType::Text>(9), QStringLiteral("checked")) << "the result follows the last parameter";
    }
    // One Prepare for two executes, because the slot kept the prepared command between rounds.
    EXPECT_EQ(server.PrepareCount(), 1);
    EXPECT_EQ(server.ExecuteCount(), 2);

    // A method without parameters answers at ordinal 0.
    std::unique_ptr<TRpcCommand> test;
    TRpcCommand &t = Prepared(test, connection, "TestConnectToServer");
    t.SetParameters({});
    t.ExecuteUpdate();
    // With no parameters, the result takes ordinal 0.
    EXPECT_TRUE(t.Get<TRpcType::Boolean>(0));
}

// A server-side exception reaches the client as EServerError and must not close the connection.
TEST(RpcTransport, ServerErrorsCarryTheServersTextAndKeepTheConnection)
{
    TTestMethods methods;
    TRpcLoopbackServer server(methods);
    TRpcConnection connection;
    connection.SetStreamFactory(server.Factory());
    connection.Open();

    std::unique_ptr<TRpcCommand> command;
    TRpcCommand &c = Prepared(command, connection, "ServerTest4");
    c.SetParameters({QStringLiteral("x")});
    try {
        c.ExecuteUpdate();
        FAIL() << "expected a server error";
    } catch (const EServerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("refused: x"));
    }
    EXPECT_TRUE(connection.Connected());
    // A fresh Echo after the error proves the stream is still in step with the server, not merely
    // marked connected.
    EXPECT_EQ(Echo(connection, QStringLiteral("again")), QStringLiteral("echo:again"));

    // A method the server does not offer is an error too, and the connection survives it.
    std::unique_ptr<TRpcCommand> other;
    TRpcCommand &o = Prepared(other, connection, "ServerTest5");
    o.SetParameters({QStringLiteral("y")});
    EXPECT_THROW(o.ExecuteUpdate(), EServerError);
    EXPECT_TRUE(connection.Connected());
}

// Commands belong to the open in which they were prepared. After Close and Open, the old command
// fails with ETransportError even though the connection is open again.
TEST(RpcTransport, CommandsOfAnEarlierOpenRefuseToRun)
{
    TTestMethods methods;
    TRpcLoopbackServer server(methods);
    TRpcConnection connection;
    connection.SetStreamFactory(server.Factory());
    connection.Open();
    std::unique_ptr<TRpcCommand> command;
    TRpcCommand &c = Prepared(command, connection, "ServerTest3");
    connection.Close();
    connection.Open();
    c.SetParameters({QStringLiteral("stale")});
    EXPECT_THROW(c.ExecuteUpdate(), ETransportError);
}

// Round n fails the nth read or write of a fixed sequence: Echo, then prepare and execute of a
// 70000-byte packet reply. Rounds go on until n exceeds the number of operations.
TEST(RpcTransport, EveryInjectedReadOrWriteFaultIsACleanErrorThatClosesTheConnection)
{
    TTestMethods methods;
    TRpcLoopbackServer server(methods);
    auto plan = std::make_shared<TRpcFaultPlan>();
    TRpcConnection connection;
    connection.SetStreamFactory(RpcFaultInjectingFactory(server.Factory(), plan));

    // Prepare and execute two methods: fail each read and write in turn.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        *plan = TRpcFaultPlan{n, false, 0, 0};
        // Reopening each round gives a new stream from the fault-injecting factory, so faults from
        // the previous round cannot carry over.
        connection.Close();
        connection.Open();
        try {
            EXPECT_EQ(Echo(connection, QStringLiteral("a")), QStringLiteral("echo:a"));
            std::unique_ptr<TRpcCommand> data;
            TRpcCommand &d = Prepared(data, connection, "InterfaceGetModuleTableData");
            d.SetParameters({qint32(653), qint64(1), qint32(70000), QString()});
            d.ExecuteUpdate();
            EXPECT_EQ(d.Get<TRpcType::Packet>(4)->size(), 70000);
        } catch (const ETransportError &) {
            // A failed round must have injected exactly one fault and left the connection closed,
            // with no half-read state kept.
            EXPECT_EQ(plan->injected, 1);
            EXPECT_FALSE(connection.Connected());
        }
        if (plan->injected == 0)
            break; // n passed the number of operations: every one has been failed once
        // The connection works again once reopened.
        plan->failAt = 0;
        connection.Open();
        EXPECT_EQ(Echo(connection, QStringLiteral("b")), QStringLiteral("echo:b"));
    }
    // The fault-free round counted more than six operations, so at least seven distinct fault
    // positions were exercised.
    EXPECT_GT(plan->operations, 6);
}

TEST(RpcTransport, RepliesAreReadWhateverTheirSlicing)
{
    TTestMethods methods;
    const TRpcMethod &echo = *FindServerMethod(u"ServerTest3");
    // The prepared answer followed by a 5000-character non-ASCII reply. Every step delivers these
    // same bytes, only cut differently.
    const QByteArray replies = EncodeRpcPrepared(echo) + EncodeRpcReturned(echo, {QString(5000, u'啊')});
    // Step 1 and step 3 split the frame header and the text anywhere, 4096 splits only the text's
    // body, and 1 << 20 hands over everything at once.
    for (qsizetype step : {qsizetype(1), qsizetype(3), qsizetype(4096), qsizetype(1) << 20}) {
        SCOPED_TRACE(step);
        // A new connection per step, since each scripted stream starts again from the first reply.
        TRpcConnection connection;
        connection.SetStreamFactory(Scripted(replies, step));
        connection.Open();
        EXPECT_EQ(Echo(connection, QString()), QString(5000, u'啊'));
    }
}

// Each script answers the Prepare wrongly in its own way. The client must raise an error and drop
// the connection rather than read on.
TEST(RpcTransport, BadRepliesCloseTheConnection)
{
    const TRpcMethod &echo = *FindServerMethod(u"ServerTest3");
    const QByteArray prepared = EncodeRpcPrepared(echo);
    struct Case {
        const char *name;
        QByteArray replies;
        uint32_t maxFrame;
    } cases[] = {
        {"garbage", QByteArray("\x05\x00\x00\x00hello", 9), TesmoraLimits::MaxFrameBytes},
        {"a frame past the limit", prepared + QByteArray("\x41\x00\x00\x00", 4) + QByteArray(65, 'x'), 64},
        {"the connection ends inside a frame", prepared + EncodeRpcReturned(echo, {QStringLiteral("cut")}).chopped(1),
         TesmoraLimits::MaxFrameBytes},
        {"a server that closes after its error",
         prepared + EncodeRpcError(QStringLiteral("bye"), true), TesmoraLimits::MaxFrameBytes},
        {"an answer out of turn", prepared + EncodeRpcPrepared(echo), TesmoraLimits::MaxFrameBytes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRpcConnection connection;
        // Only the "past the limit" case lowers the limit, to 64, so its 65-byte frame is one byte
        // too long.
        connection.SetMaxFrameBytes(c.maxFrame);
        connection.SetStreamFactory(Scripted(c.replies, 7));
        connection.Open();
        // Checked only as EAppError, since the cases fail in different ways.
        EXPECT_THROW(Echo(connection, QStringLiteral("x")), EAppError);
        EXPECT_FALSE(connection.Connected());
    }
}

// Covers a refused connect, invalid ports, an unresolvable name, and a read on an accepted but
// silent socket.
TEST(RpcTransport, TcpStreamRefusesAndTimesOutCleanly)
{
    TRpcTimeouts quick{2000, 100};
    {
        SCOPED_TRACE("nobody listens");
        int port;
        {
            // Opening and closing a listener yields a port that was just free and now has nothing
            // listening.
            TSilentListener gone;
            port = gone.port;
        }
        EXPECT_THROW(TRpcSocketStream::Connect(QStringLiteral("127.0.0.1"), port, quick), ETransportError);
    }
    for (int port : {0, -1, 65536}) {
        SCOPED_TRACE(port);
        EXPECT_THROW(TRpcSocketStream::Connect(QStringLiteral("127.0.0.1"), port, quick), ETransportError);
    }
    // Names under .invalid never resolve, so the lookup itself must fail.
    EXPECT_THROW(TRpcSocketStream::Connect(QStringLiteral("no-such-host.invalid"), 605, quick), ETransportError);
    {
        SCOPED_TRACE("connected, never answered");
        TSilentListener silent;
        auto stream = TRpcSocketStream::Connect(QStringLiteral("127.0.0.1"), silent.port, quick);
        // The write succeeds because the kernel completes the connection in the listener's
        // backlog, even though nothing ever accepts it.
        stream->WriteAll("ping", 4);
        char buffer[4];
        try {
            stream->ReadSome(buffer, 4);
            FAIL() << "expected a time-out";
        } catch (const ETransportError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("No answer"))) << e.message().toStdString();
        }
    }
}

TEST(RpcTransport, LargePacketRepliesAreReadWhateverTheirSlicingUpToTheFrameLimit)
{
    // A reply large enough for the client to hand the packet its receive buffer, with the
    // frame exactly at the connection's limit, then one byte past it.
    const TRpcMethod &data = *FindServerMethod(u"InterfaceGetModuleTableData"); // Var Int32, ... -> Packet
    // 1000 bytes past RpcTakenPacketBytes, so the client takes the packet from its receive buffer.
    // The index-derived fill makes any misplaced slice compare unequal.
    QByteArray packet(RpcTakenPacketBytes + 1000, Qt::Uninitialized);
    for (qsizetype i = 0; i < packet.size(); ++i)
        packet[i] = char(i * 7 + (i >> 8));
    const QByteArray returned = EncodeRpcReturned(data, {qint32(654), TRpcPacket(packet)});
    // The payload size alone. A limit of atLimit must pass, and atLimit - 1 must fail.
    const auto atLimit = uint32_t(returned.size() - RpcFrameHeaderBytes);
    const QByteArray replies = EncodeRpcPrepared(data) + returned;
    const auto call = [](TRpcConnection &connection) {
        std::unique_ptr<TRpcCommand> command;
        TRpcCommand &c = Prepared(command, connection, "InterfaceGetModuleTableData");
        c.SetParameters({qint32(653), qint64(1), qint32(70), QString()});
        c.ExecuteUpdate();
        EXPECT_EQ(c.Get<TRpcType::Int32>(0), 654);
        // The packet result sits at ordinal 4, after the method's four parameters.
        return c.Get<TRpcType::Packet>(4);
    };
    for (qsizetype step : {qsizetype(1), qsizetype(5), qsizetype(65536), qsizetype(1) << 20}) {
        SCOPED_TRACE(step);
        TRpcConnection connection;
        connection.SetMaxFrameBytes(atLimit);
        connection.SetStreamFactory(Scripted(replies, step));
        connection.Open();
        const TRpcPacket back = call(connection);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, packet);
    }
    TRpcConnection connection;
    // One byte under the frame's payload: the same reply is now refused and the connection closed.
    connection.SetMaxFrameBytes(atLimit - 1);
    connection.SetStreamFactory(Scripted(replies, 4096));
    connection.Open();
    EXPECT_THROW(call(connection), EAppError);
    EXPECT_FALSE(connection.Connected());
}

// The packet is a Var parameter three times RpcTakenPacketBytes long, sent in two rounds with
// different fills.
TEST(RpcTransport, LargePacketsCrossTheInProcessServerBothWays)
{
    // A Var packet goes out gathered, the server decodes it into its buffer, answers it
    // changed, and the client reads it back; the next call still sees its own data.
    class TAuditMethods final : public TServerMethodsBase {
    public:
        // data is ordinal 9 and strKey ordinal 7; the Int32 result comes back at ordinal 10.
        qint32 InterfaceAuditOrder(qint32 &, qint64, qint32, qint64, qint32, bool, qint32 &, QString &strKey,
                                   QString &, TRpcPacket &data) override
        {
            // Copied before the append, so the test compares what the server received with what
            // was sent.
            seen = data;
            strKey = QStringLiteral("key after the packet");
            data->append(QByteArray(3, '!'));
            // The returned size, sent.size() + 3, shows the server saw the whole packet plus its
            // own three bytes.
            return qint32(data->size());
        }
        TRpcPacket seen;
    } methods;
    TRpcLoopbackServer server(methods);
    TRpcConnection connection;
    connection.SetStreamFactory(server.Factory());
    connection.Open();
    std::unique_ptr<TRpcCommand> command;
    // The second round reuses the prepared command. Its 'b' bytes must replace the first round's
    // 'a' everywhere.
    for (char fill : {'a', 'b'}) {
        SCOPED_TRACE(fill);
        const QByteArray sent(3 * RpcTakenPacketBytes, fill);
        TRpcCommand &c = Prepared(command, connection, "InterfaceAuditOrder");
        c.SetParameters({qint32(653), qint64(1), qint32(2), qint64(3), qint32(4), true, qint32(5), QString(),
                         QStringLiteral("field"), TRpcPacket(sent)});
        c.ExecuteUpdate();
        EXPECT_EQ(*methods.seen, sent);
        EXPECT_EQ(*c.Get<TRpcType::Packet>(9), sent + "!!!");
        EXPECT_EQ(c.Get<TRpcType::Text>(7), QStringLiteral("key after the packet"));
        EXPECT_EQ(c.Get<TRpcType::Int32>(10), sent.size() + 3);
        EXPECT_EQ(sent, QByteArray(3 * RpcTakenPacketBytes, fill)) << "the caller's bytes are untouched";
    }
}

TEST(RpcTransport, GatheredWritesSendEveryPieceInOrderOverTcp)
{
    // Pieces larger than the socket buffers, so sends stop part-way through a piece.
    const QByteArray a("head"), b(5 * 1024 * 1024 + 3, 'b'), c("x"), d(3 * 1024 * 1024, 'd');
    QByteArray expected = a + b + c + d;
    // Every 4093rd byte is altered, so pieces sent out of order or twice would not compare equal.
    for (qsizetype i = 0; i < expected.size(); i += 4093)
        expected[i] = char(i >> 12);
    // Contiguous slices of expected, including an empty piece, which must send nothing and not
    // stop the remaining pieces.
    const TRpcByteSpan pieces[] = {{expected.constData(), a.size()},
                                   {expected.constData() + a.size(), 0},
                                   {expected.constData() + a.size(), b.size()},
                                   {expected.constData() + a.size() + b.size(), c.size()},
                                   {expected.constData() + a.size() + b.size() + c.size(), d.size()}};
    TSilentListener listener;
    QByteArray received;
    // Reads concurrently because the pieces exceed the socket buffers. Without a reader, the
    // sender would block once those buffers fill.
    std::thread reader([&] {
        // TSilentListener never accepts by itself, so this thread accepts the one connection.
        const int fd = ::accept(listener.fd, nullptr, nullptr);
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, got);
        }
        ::close(fd);
    });
    {
        auto stream = TRpcSocketStream::Connect(QStringLiteral("127.0.0.1"), listener.port, TRpcTimeouts{});
        EXPECT_NO_THROW(stream->WriteGathered(pieces));
    }
    // Joined only after the stream's scope has closed. The reader stops only when recv reports end
    // of stream or an error.
    reader.join();
    EXPECT_EQ(received.size(), expected.size());
    // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print megabytes of both arrays.
    EXPECT_TRUE(received == expected);
}
