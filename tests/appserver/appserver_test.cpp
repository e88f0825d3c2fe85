// The stand-in's network side under careless and hostile clients, over real loopback
// sockets: the server runs on a thread of its own (or as its own process, where the
// descriptor limit matters) and the clients are plain sockets that send exactly the
// bytes a case needs. Waits have generous safety deadlines so that a server that never
// answers fails the test instead of hanging it; nothing here measures time.
#include "appserver/net/appserver.h"
#include "tests/appserver/rawrpcclient.h"
#include "platform/rpc/rpcconnection.h"
#include "tests/support/appserverprocess.h"
#include "tests/support/threadmeter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace RawRpc;

// A server thread needs the application object; the tests never run its loop.
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "appserver_test";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};
[[maybe_unused]] const auto *const qtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

class TEchoMethods final : public TServerMethodsBase {
public:
    QString ServerTest3(const QString &strText) override
    {
        ++ran;
        if (linger)
            Enter();
        return strText;
    }
    // Marks a stretch of work on the methods' state, lingering in it a little so that work
    // let run at the same time as another would be seen doing so.
    void Enter()
    {
        const int now = ++inside;
        for (int seen = mostInside.load(); now > seen && !mostInside.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --inside;
    }
    std::atomic<int> ran{0};          // echo calls that reached the method
    std::atomic<bool> linger{false};  // each echo call enters as well
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};   // the most stretches of work seen at the same time
};

// The server with the given limits on a thread with its own event loop, where it accepts;
// each connection is served on a thread of the server's.
class TServerThread {
public:
    explicit TServerThread(const TAppServerLimits &limits = {})
    {
        std::atomic<int> port{0};
        m_thread = QThread::create([this, &port, limits] {
            identity = TThreadIdentity::Current();
            TAppServer server(m_methods, limits);
            server.SetConnectionThreadStart([this] {
                const std::lock_guard lock(m_lock);
                m_connectionThreads.push_back(TThreadIdentity::Current());
            });
            server.Listen(QHostAddress::LocalHost, 0);
            m_server = &server;
            QEventLoop loop;
            m_loop = &loop;
            port = server.Port();
            loop.exec();
            m_server = nullptr;
        });
        m_thread->start();
        while (port == 0)
            QThread::msleep(1);
        m_port = port;
    }
    ~TServerThread()
    {
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        m_thread->wait();
        delete m_thread;
    }
    int Port() const { return m_port; }
    TThreadIdentity identity; // the accepting thread's, set before the port is known

    // The server itself, for what may be asked or armed from any thread.
    TAppServer &Server() { return *m_server.load(); }
    TEchoMethods &Methods() { return m_methods; }
    // The threads of the connections served so far, in the order they started.
    std::vector<TThreadIdentity> ConnectionThreads()
    {
        const std::lock_guard lock(m_lock);
        return m_connectionThreads;
    }

private:
    std::atomic<TAppServer *> m_server{nullptr};
    std::mutex m_lock;
    std::vector<TThreadIdentity> m_connectionThreads;
    TEchoMethods m_methods;
    QThread *m_thread = nullptr;
    QEventLoop *m_loop = nullptr;
    int m_port = 0;
};

// Waits (with a safety deadline) until `condition` holds: the connections' threads read and
// close on their own time, so a case that needs the server to have read (or let go of)
// some bytes waits for that, not for a round trip on another connection.
bool WaitFor(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The error text of the last frame before the server closed, which must be a closing error.
QString ClosingError(TRawClient &client)
{
    const std::vector<QByteArray> frames = client.Read(size_t(-1));
    if (frames.empty())
        return QStringLiteral("<no frame>");
    const TRpcMessage reply = DecodeRpcReply(frames.back().constData(), size_t(frames.back().size()), Echo());
    if (reply.kind != TRpcMessageKind::Error || !reply.closing)
        return QStringLiteral("<not a closing error>");
    return reply.errorText;
}

// The first bytes of an Execute of the echo whose text is `size` bytes long.
QByteArray LargeEcho(qsizetype size)
{
    return EncodeRpcPrepare(Echo()) + EncodeRpcExecute(Echo(), {QString(size, u'x')});
}

} // namespace

TEST(AppServerNetwork, RequestsFollowedAtOnceByTheClientsHalfCloseAreAnsweredThenTheConnectionCloses)
{
    TServerThread server;
    // The race between the last request and the end of the client's sending side is lost
    // only now and then: many trials, each with a fresh connection.
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        TRawClient client(server.Port());
        ASSERT_TRUE(client.Connected());
        const QString text = QStringLiteral("half-closed %1").arg(trial);
        ASSERT_TRUE(client.Send(EncodeRpcPrepare(Echo()) + EncodeRpcExecute(Echo(), {text}) +
                                EncodeRpcExecute(Echo(), {text + u'!'})));
        client.HalfClose();
        const std::vector<QByteArray> frames = client.Read(3);
        ASSERT_EQ(frames.size(), 3u);
        const TRpcMessage first = DecodeRpcReply(frames[1].constData(), size_t(frames[1].size()), Echo());
        const TRpcMessage second = DecodeRpcReply(frames[2].constData(), size_t(frames[2].size()), Echo());
        ASSERT_EQ(first.kind, TRpcMessageKind::Returned);
        ASSERT_EQ(second.kind, TRpcMessageKind::Returned);
        EXPECT_EQ(std::get<QString>(first.values.at(0)), text);
        EXPECT_EQ(std::get<QString>(second.values.at(0)), text + u'!');
        EXPECT_TRUE(client.ClosedByServer()) << "the server closes once it has answered";
    }
}

TEST(AppServerNetwork, AnIncompleteFrameIdleForTooLongIsRefusedAndClosedWhileAnIdleConnectionStays)
{
    TAppServerLimits limits;
    limits.incompleteFrameIdleMs = 200;
    TServerThread server(limits);
    TRawClient between(server.Port()); // answered, then idle between requests
    ASSERT_EQ(between.Call(QStringLiteral("first")), QStringLiteral("first"));

    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a header only", QByteArray("\x40\x00\x00\x00", 4)},
        {"half a header", QByteArray("\x40\x00", 2)},
        {"most of a request", LargeEcho(5000).left(3000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRawClient stalled(server.Port());
        ASSERT_TRUE(stalled.Send(c.bytes));
        const QString error = ClosingError(stalled);
        EXPECT_TRUE(error.contains(QStringLiteral("incomplete frame")) && error.contains(QStringLiteral("200 ms")))
            << error.toStdString();
        EXPECT_TRUE(stalled.ClosedByServer());
    }
    // Idle for longer than that, but with no frame begun: still served.
    EXPECT_EQ(between.Call(QStringLiteral("second")), QStringLiteral("second"));
}

TEST(AppServerNetwork, BytesOfIncompleteFramesPastTheBudgetAreRefusedAndTheOthersServed)
{
    TAppServerLimits limits;
    limits.maxBufferedBytes = 64 * 1024;
    TServerThread server(limits);
    TRawClient probe(server.Port());
    ASSERT_EQ(probe.Call(QStringLiteral("before")), QStringLiteral("before"));

    // Two connections each begin a frame of 60 KiB and send 40 KiB of it: together past
    // the budget of 64 KiB. The first one's bytes are held (the server has read them before
    // the second comes); the second is refused.
    const QByteArray first = LargeEcho(60 * 1024);
    const QByteArray second = LargeEcho(60 * 1024);
    TRawClient holder(server.Port());
    ASSERT_TRUE(holder.Send(first.left(40 * 1024)));
    // All of it is counted: the answered Prepare in front goes with the frame behind it.
    ASSERT_TRUE(WaitFor([&] { return server.Server().BufferedBytes() == 40 * 1024; }));
    ASSERT_EQ(probe.Call(QStringLiteral("one")), QStringLiteral("one"));
    ASSERT_EQ(probe.Call(QStringLiteral("two")), QStringLiteral("two"));
    TRawClient refused(server.Port());
    ASSERT_TRUE(refused.Send(second.left(40 * 1024)));
    const QString error = ClosingError(refused);
    EXPECT_TRUE(error.contains(QStringLiteral("budget of 65536 bytes"))) << error.toStdString();
    EXPECT_TRUE(refused.ClosedByServer());

    // The holder completes its frame and is answered; the others are served as before.
    ASSERT_TRUE(holder.Send(first.mid(40 * 1024)));
    const std::vector<QByteArray> frames = holder.Read(2);
    ASSERT_EQ(frames.size(), 2u);
    const TRpcMessage reply = DecodeRpcReply(frames[1].constData(), size_t(frames[1].size()), Echo());
    ASSERT_EQ(reply.kind, TRpcMessageKind::Returned);
    EXPECT_EQ(std::get<QString>(reply.values.at(0)).size(), 60 * 1024);
    EXPECT_EQ(probe.Call(QStringLiteral("after")), QStringLiteral("after"));
    TRawClient fresh(server.Port());
    EXPECT_EQ(fresh.Call(QStringLiteral("fresh")), QStringLiteral("fresh"));
}

TEST(AppServerNetwork, AConnectionPastTheCapClosesTheIdlestOne)
{
    TAppServerLimits limits;
    limits.maxConnections = 3;
    TServerThread server(limits);
    // Served in this order, so the first is the idlest.
    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TRawClient>(server.Port()));
        ASSERT_EQ(clients.back()->Call(QString::number(i)), QString::number(i));
    }
    ASSERT_EQ(clients[0]->Call(QStringLiteral("again")), QStringLiteral("again")); // now the second is the idlest
    TRawClient fourth(server.Port());
    EXPECT_EQ(fourth.Call(QStringLiteral("fourth")), QStringLiteral("fourth"));
    EXPECT_TRUE(clients[1]->ClosedByServer());
    EXPECT_EQ(clients[0]->Call(QStringLiteral("still")), QStringLiteral("still"));
    EXPECT_EQ(clients[2]->Call(QStringLiteral("still")), QStringLiteral("still"));
}

TEST(AppServerNetwork, IdleConnectionsBeyondTheDescriptorLimitDoNotStopTheServerAnswering)
{
    // The server as its own process under a small descriptor limit: by default its cap
    // stays below the limit; with a cap above it, accepting fails for want of descriptors
    // and the server gives up its idlest connection instead.
    constexpr rlim_t DescriptorLimit = 96;
    struct Case {
        const char *name;
        QStringList arguments;
    } cases[] = {
        {"the cap from the descriptor limit", {}},
        {"a cap above the descriptor limit", {QStringLiteral("--max-connections"), QStringLiteral("1000")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rlimit original{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
        rlimit lowered = original;
        lowered.rlim_cur = DescriptorLimit;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        // The child inherits the limit; this process gets its own back at once.
        auto process = std::make_unique<TAppServerProcess>(c.arguments);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
        ASSERT_GT(process->Port(), 0);

        // More idle connections than the server has descriptors, all started at once.
        std::vector<std::unique_ptr<TRawClient>> idle;
        for (rlim_t i = 0; i < DescriptorLimit + 60; ++i)
            idle.push_back(std::make_unique<TRawClient>(process->Port(), false));
        for (int round = 0; round < 3; ++round) {
            TRawClient client(process->Port());
            ASSERT_TRUE(client.Connected());
            EXPECT_EQ(client.Call(QStringLiteral("through %1").arg(round)), QStringLiteral("through %1").arg(round));
        }
    }
}

TEST(AppServerNetwork, RequestsAreAnsweredInOrderHoweverTheirBytesAreCut)
{
    TServerThread server;
    // The echo texts of a case and how the bytes of their requests (behind one Prepare) are
    // cut into writes; a pause between writes lets the server read each one apart.
    enum class TCut { OnePerRequest, AllAtOnce, ByteByByte, InsideEachHeader, SevenPieces };
    struct Case {
        const char *name;
        std::vector<QString> texts;
        TCut cut;
    } cases[] = {
        {"a write per request", {QStringLiteral("a"), QStringLiteral("bb"), QString(300, u'c')}, TCut::OnePerRequest},
        {"forty requests in one write", [] {
             std::vector<QString> texts;
             for (int i = 0; i < 40; ++i)
                 texts.push_back(QStringLiteral("pipelined %1").arg(i));
             return texts;
         }(), TCut::AllAtOnce},
        {"byte by byte", {QStringLiteral("slow"), QStringLiteral("bytes")}, TCut::ByteByByte},
        {"cut inside each header", {QStringLiteral("x"), QStringLiteral("yy"), QStringLiteral("zzz")},
         TCut::InsideEachHeader},
        {"a 200 KB text in seven pieces", {QString(200 * 1024, u'q')}, TCut::SevenPieces},
        {"a 6 MB text in one write, then a small one", {QString(6 * 1024 * 1024, u'm'), QStringLiteral("after")},
         TCut::AllAtOnce},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QByteArray> requests{EncodeRpcPrepare(Echo())};
        for (const QString &text : c.texts)
            requests.push_back(EncodeRpcExecute(Echo(), {text}));
        QByteArray all;
        for (const QByteArray &r : requests)
            all += r;
        std::vector<QByteArray> writes;
        switch (c.cut) {
        case TCut::OnePerRequest:
            writes = requests;
            break;
        case TCut::AllAtOnce:
            writes = {all};
            break;
        case TCut::ByteByByte:
            for (char byte : all)
                writes.push_back(QByteArray(1, byte));
            break;
        case TCut::InsideEachHeader:
            for (const QByteArray &r : requests) {
                writes.push_back(r.left(2));
                writes.push_back(r.mid(2));
            }
            break;
        case TCut::SevenPieces:
            for (qsizetype at = 0, step = all.size() / 7 + 1; at < all.size(); at += step)
                writes.push_back(all.mid(at, step));
            break;
        }
        TRawClient client(server.Port());
        ASSERT_TRUE(client.Connected());
        for (const QByteArray &w : writes) {
            ASSERT_TRUE(client.Send(w));
            if (writes.size() > 1 && writes.size() < 200)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::vector<QByteArray> frames = client.Read(requests.size());
        ASSERT_EQ(frames.size(), requests.size());
        for (size_t i = 0; i < c.texts.size(); ++i) {
            const TRpcMessage reply = DecodeRpcReply(frames[i + 1].constData(), size_t(frames[i + 1].size()), Echo());
            ASSERT_EQ(reply.kind, TRpcMessageKind::Returned) << i;
            EXPECT_TRUE(std::get<QString>(reply.values.at(0)) == c.texts[i]) << i;
        }
        EXPECT_EQ(client.Call(QStringLiteral("still served")), QStringLiteral("still served"));
    }
}

TEST(AppServerNetwork, AClientGoneInTheMiddleOfAFrameCostsTheOthersNothing)
{
    TAppServerLimits limits;
    limits.maxBufferedBytes = 256 * 1024; // room for one such half frame at a time
    TServerThread server(limits);
    TRawClient other(server.Port());
    ASSERT_EQ(other.Call(QStringLiteral("before")), QStringLiteral("before"));
    // Each leaves 150 KiB of a 200 KiB frame behind; were the bytes of a gone client kept,
    // the second would be refused for the budget.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        {
            TRawClient gone(server.Port());
            ASSERT_TRUE(gone.Send(LargeEcho(200 * 1024).left(150 * 1024)));
            ASSERT_TRUE(WaitFor([&] { return server.Server().BufferedBytes() == 150 * 1024; }));
            ASSERT_EQ(other.Call(QStringLiteral("one")), QStringLiteral("one"));
            ASSERT_EQ(other.Call(QStringLiteral("two")), QStringLiteral("two"));
        }
        // And its close: the half frame is let go of.
        ASSERT_TRUE(WaitFor([&] { return server.Server().BufferedBytes() == 0; }));
        ASSERT_EQ(other.Call(QStringLiteral("three")), QStringLiteral("three"));
        ASSERT_EQ(other.Call(QStringLiteral("four")), QStringLiteral("four"));
        TRawClient next(server.Port());
        const QByteArray frame = LargeEcho(200 * 1024);
        ASSERT_TRUE(next.Send(frame));
        const std::vector<QByteArray> frames = next.Read(2);
        ASSERT_EQ(frames.size(), 2u);
        const TRpcMessage reply = DecodeRpcReply(frames[1].constData(), size_t(frames[1].size()), Echo());
        ASSERT_EQ(reply.kind, TRpcMessageKind::Returned);
        EXPECT_EQ(std::get<QString>(reply.values.at(0)).size(), 200 * 1024);
    }
}

TEST(AppServerNetwork, ASmallCallCostsTheClientAndTheServingThreadEachASendAndAReceive)
{
    // What an echo over a plain socket costs each side is one send and one receive, and so
    // does a call: the connection's thread waits in its receive, no loop polls in between,
    // and the accepting thread does nothing per call. Counted by the kernel for each thread.
    TServerThread server;
    const TThreadMeter client(TThreadIdentity::Current());
    const TThreadMeter acceptor(server.identity);
    if (client.Read().syscalls < 0 || acceptor.Read().syscalls < 0)
        GTEST_SKIP() << "this system does not let the process count its system calls";
    TRpcConnection connection;
    connection.SetHostName(QStringLiteral("127.0.0.1"));
    connection.SetPort(server.Port());
    connection.Open();
    connection.Exchange(EncodeRpcPrepare(Echo()), Echo());
    const std::vector<TThreadIdentity> threads = server.ConnectionThreads();
    ASSERT_EQ(threads.size(), 1u);
    const TThreadMeter serving(threads[0]);
    const QByteArray request = EncodeRpcExecute(Echo(), {QStringLiteral("ping")});
    for (int i = 0; i < 20; ++i) // buffers and socket options settle
        connection.Exchange(request, Echo());
    constexpr int Calls = 500;
    const TThreadMeter::TReading client0 = client.Read();
    const TThreadMeter::TReading serving0 = serving.Read();
    const TThreadMeter::TReading acceptor0 = acceptor.Read();
    for (int i = 0; i < Calls; ++i)
        ASSERT_EQ(std::get<QString>(connection.Exchange(request, Echo()).values.at(0)), QStringLiteral("ping"));
    const TThreadMeter::TReading acceptor1 = acceptor.Read();
    const TThreadMeter::TReading serving1 = serving.Read();
    const TThreadMeter::TReading client1 = client.Read();
    // A few to spare for the readings themselves and a timer of the accepting loop.
    EXPECT_LE(client1.syscalls - client0.syscalls, 2 * Calls + 10);
    EXPECT_LE(serving1.syscalls - serving0.syscalls, 2 * Calls + 10);
    EXPECT_LE(acceptor1.syscalls - acceptor0.syscalls, 10);
}

TEST(AppServerNetwork, CallsOfManyConnectionsRunOneAtATimeAndNeverBesideWorkFromOutside)
{
    // Each connection has a thread of its own, but the methods' state is shared: calls
    // from many clients at once, and changes made from outside between them (as a test
    // server's control lines do), must each run alone.
    TServerThread server;
    server.Methods().linger = true;
    constexpr int Clients = 6;
    constexpr int CallsEach = 30;
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c) {
        clients.emplace_back([&, c] {
            TRawClient client(server.Port());
            for (int i = 0; i < CallsEach; ++i) {
                const QString text = QStringLiteral("client %1 call %2").arg(c).arg(i);
                if (client.Call(text) != text)
                    ++wrong;
            }
        });
    }
    for (int i = 0; i < 100; ++i)
        server.Server().WhileNoCallRuns([&] { server.Methods().Enter(); });
    for (std::thread &t : clients)
        t.join();
    EXPECT_EQ(wrong.load(), 0) << "every call is answered with its own text";
    EXPECT_EQ(server.Methods().ran.load(), Clients * CallsEach);
    EXPECT_EQ(server.Methods().mostInside.load(), 1) << "no two ran at the same time";
}

TEST(AppServerNetwork, TheAnsweringTimeCountsTheCallsWorkAndNotTheWaitsBetweenRequests)
{
    // Benchmarks take this time off the client's waits, so it must hold each call's work
    // (here at least 200 us inside every echo) and never the idle time between requests.
    TServerThread server;
    server.Methods().linger = true;
    TRawClient client(server.Port());
    constexpr int Calls = 20;
    constexpr auto Idle = std::chrono::milliseconds(600);
    const qint64 before = server.Server().AnsweringNs();
    for (int i = 0; i < Calls; ++i) {
        ASSERT_EQ(client.Call(QStringLiteral("call %1").arg(i)), QStringLiteral("call %1").arg(i));
        if (i == Calls / 2)
            std::this_thread::sleep_for(Idle);
    }
    const qint64 spent = server.Server().AnsweringNs() - before;
    EXPECT_GE(spent, Calls * 200'000);
    EXPECT_LT(spent, std::chrono::nanoseconds(Idle).count());
}

TEST(AppServerNetwork, AnArmedSwitchBreaksOnlyTheNextCallAndItsConnectionWhileTheOthersAreServed)
{
    TServerThread server;
    TRawClient other(server.Port());
    ASSERT_EQ(other.Call(QStringLiteral("before")), QStringLiteral("before"));
    struct Case {
        const char *name;
        std::function<void(TAppServer &)> arm;
        bool methodRuns;      // the call's work is done
        bool connectionStays; // the connection stays open, the call unanswered
    } cases[] = {
        {"drop", [](TAppServer &s) { s.ArmDrop(); }, false, false},
        {"stall", [](TAppServer &s) { s.ArmStall(); }, false, true},
        {"drop reply of any method", [](TAppServer &s) { s.ArmDropReply(); }, true, false},
        {"drop reply of the echo by name", [](TAppServer &s) { s.ArmDropReply(QStringLiteral("servertest3")); }, true,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRawClient broken(server.Port());
        ASSERT_EQ(broken.Call(QStringLiteral("first")), QStringLiteral("first"));
        const qint64 executed = server.Server().ExecutedCalls();
        const int ran = server.Methods().ran.load();
        c.arm(server.Server());
        ASSERT_TRUE(broken.Send(EncodeRpcExecute(Echo(), {QStringLiteral("broken")})));
        ASSERT_TRUE(WaitFor([&] { return server.Server().ExecutedCalls() == executed + 1; }));
        if (c.connectionStays) {
            // Held: no answer comes, and the connection is not closed.
            EXPECT_TRUE(broken.Read(1, std::chrono::milliseconds(200)).empty());
            EXPECT_FALSE(broken.ClosedByServer(std::chrono::milliseconds(0)));
        } else {
            EXPECT_TRUE(broken.Read(1).empty()) << "closed without an answer";
            EXPECT_TRUE(broken.ClosedByServer());
        }
        // The others are served meanwhile, and the switch is used up.
        EXPECT_EQ(other.Call(c.name), QString::fromLatin1(c.name));
        TRawClient fresh(server.Port());
        EXPECT_EQ(fresh.Call(QStringLiteral("fresh")), QStringLiteral("fresh"));
        EXPECT_EQ(server.Methods().ran.load(), ran + (c.methodRuns ? 1 : 0) + 2);
    }
    // The held connection, once its client has gone, is let go of as well: only `other`
    // stays open.
    EXPECT_TRUE(WaitFor([&] { return server.Server().OpenConnections() == 1; }));
}
