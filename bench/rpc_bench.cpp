// Remote calls on loopback: round trips of a small call, and a 10 MB packet sent and
// returned, each through the real proxy to the stand-in's TCP server, against a raw TCP
// echo of the same request bytes measured in the same run, the two taking turns. Each
// repeat prints both, and for each side what the client thread and the thread that serves
// its connection spent per call (system calls and processor time), so that neither side
// hides in the ratio. The closing "RATIO" lines give the minimum and median over the repeats with the
// goal beside them; nothing here asserts on time.
//
//   rpc_bench [--repeats N] [--calls N] [--packets N]
//
// --repeats: turns of each measure (5); --calls: small calls per turn (20,000);
// --packets: 10 MB packets per turn (20).
#include "appserver/net/appserver.h"
#include "bench/countarguments.h"
#include "bench/repeatsummary.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcconnection.h"
#include "server/servermethodsbaseclient.h"
#include "tests/support/threadmeter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr qsizetype BigPacketBytes = 10 * 1024 * 1024;

// Echoes what the client sends: the small call's text, and the 10 MB in-out packet.
class TBenchMethods final : public TServerMethodsBase {
public:
    QString ServerTest3(const QString &strText) override { return strText; }
    qint32 InterfaceAuditOrder(qint32 &, qint64, qint32, qint64, qint32, bool, qint32 &, QString &, QString &,
                               TRpcPacket &) override
    {
        return 0; // the Var packet goes back as it came
    }
};

// The stand-in's TCP server on a thread of its own, with its own event loop (where it
// accepts); each connection is served on a thread of the server's.
class TServerThread {
public:
    TServerThread()
    {
        std::atomic<int> port{0};
        m_thread = QThread::create([this, &port] {
            TAppServer server(m_methods);
            server.SetConnectionThreadStart([this] {
                identity = TThreadIdentity::Current();
                m_serving = true;
            });
            server.Listen(QHostAddress::LocalHost, 0);
            QEventLoop loop;
            m_loop = &loop;
            port = server.Port();
            loop.exec();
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
    // Once a connection is open: until its thread has started, `identity` is not set.
    void WaitForConnectionThread() const
    {
        while (!m_serving)
            QThread::msleep(1);
    }
    TThreadIdentity identity; // the thread of the last connection opened

private:
    std::atomic<bool> m_serving{false};
    TBenchMethods m_methods;
    QThread *m_thread = nullptr;
    QEventLoop *m_loop = nullptr;
    int m_port = 0;
};

// A raw TCP echo: whatever arrives goes straight back.
class TEchoServer {
public:
    TEchoServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        std::atomic<bool> metered{false};
        m_thread = std::thread([this, &metered] {
            identity = TThreadIdentity::Current();
            metered = true;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::vector<char> buffer(1 << 20);
            for (;;) {
                const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    break;
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t n = ::send(fd, buffer.data() + sent, size_t(got - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
            }
            ::close(fd);
        });
        while (!metered)
            std::this_thread::yield();
    }
    ~TEchoServer()
    {
        ::close(m_listen);
        m_thread.join();
    }
    int Port() const { return m_port; }
    TThreadIdentity identity; // the echo thread's

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Sends a request and reads back as many bytes, on one blocking socket.
class TEchoClient {
public:
    explicit TEchoClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_buffer.resize(1 << 20);
    }
    ~TEchoClient() { ::close(m_fd); }

    void RoundTrip(const QByteArray &bytes)
    {
        // Send and receive together, so a large echo cannot fill both socket buffers.
        qsizetype sent = 0;
        qsizetype received = 0;
        while (received < bytes.size()) {
            if (sent < bytes.size()) {
                const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent),
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += n;
            }
            const ssize_t got =
                ::recv(m_fd, m_buffer.data(), m_buffer.size(), sent < bytes.size() ? MSG_DONTWAIT : 0);
            if (got > 0)
                received += got;
            else if (got == 0)
                break;
        }
    }

private:
    int m_fd = -1;
    std::vector<char> m_buffer;
};

struct TRig {
    TServerThread server;
    TRpcConnection connection;
    std::unique_ptr<TServerMethodsBaseClient> proxy;
    TEchoServer echo;
    std::unique_ptr<TEchoClient> echoClient;

    TRig()
    {
        connection.SetHostName(QStringLiteral("127.0.0.1"));
        connection.SetPort(server.Port());
        connection.Open();
        server.WaitForConnectionThread();
        proxy = std::make_unique<TServerMethodsBaseClient>(connection);
        echoClient = std::make_unique<TEchoClient>(echo.Port());
    }
};

const QString SmallText = QStringLiteral("ping");

QByteArray BigPacket()
{
    QByteArray bytes(BigPacketBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131 + (i >> 9));
    // A packet's first four bytes state its unpacked size, which the client checks before it
    // takes a reply: state the packet's own size, as a stored (not deflated) packet would.
    const auto stated = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((stated >> (8 * i)) & 0xff);
    return bytes;
}

// What one turn of a measure cost, per call.
struct TTurn {
    double seconds = 0;        // real time
    double clientSyscalls = 0; // < 0: not countable here
    double clientCpuUs = 0;
    double serverSyscalls = 0;
    double serverCpuUs = 0;
};

// Times `calls` calls; with `countSyscalls` counts the system calls of both threads as
// well (which slows each of them a little, so timed turns leave them uncounted).
TTurn Measure(long long calls, const TThreadIdentity &server, const std::function<void()> &call,
              bool countSyscalls = false)
{
    const TThreadMeter clientMeter(TThreadIdentity::Current(), countSyscalls);
    const TThreadMeter serverMeter(server, countSyscalls);
    const TThreadMeter::TReading client0 = clientMeter.Read();
    const TThreadMeter::TReading server0 = serverMeter.Read();
    const auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < calls; ++i)
        call();
    const auto end = std::chrono::steady_clock::now();
    const TThreadMeter::TReading client1 = clientMeter.Read();
    const TThreadMeter::TReading server1 = serverMeter.Read();
    const double n = double(calls);
    TTurn turn;
    turn.seconds = std::chrono::duration<double>(end - start).count() / n;
    turn.clientSyscalls = client0.syscalls < 0 ? -1 : double(client1.syscalls - client0.syscalls) / n;
    turn.serverSyscalls = server0.syscalls < 0 ? -1 : double(server1.syscalls - server0.syscalls) / n;
    turn.clientCpuUs = double(client1.cpuNs - client0.cpuNs) / n / 1000;
    turn.serverCpuUs = double(server1.cpuNs - server0.cpuNs) / n / 1000;
    return turn;
}

std::string Syscalls(double perCall)
{
    char text[32];
    if (perCall < 0)
        return "n/a";
    std::snprintf(text, sizeof text, "%.1f", perCall);
    return text;
}

void PrintTurn(const char *what, const TTurn &turn)
{
    std::printf("  %-6s %9.1f us per call | client thread %.1f us CPU | serving thread %.1f us CPU\n", what,
                turn.seconds * 1e6, turn.clientCpuUs, turn.serverCpuUs);
}

// Runs `repeats` turns of the call and of the echo of its bytes, in alternating order, and
// prints each turn and the summary. The ratio is the echo's time over the call's when
// `speed` (round trips per second of the call against the echo's), the call's over the
// echo's otherwise.
void Compare(const char *title, long long repeats, long long calls, TRig &rig, const std::function<void()> &call,
             const std::function<void()> &echo, bool speed, const char *goal)
{
    const long long few = std::max<long long>(calls / 10, 1);
    Measure(few, rig.server.identity, call); // warm up
    Measure(few, rig.echo.identity, echo);
    std::printf("%s (%lld per turn):\n", title, calls);
    std::vector<double> ratios;
    std::vector<double> clientCpu;
    for (long long r = 0; r < repeats; ++r) {
        TTurn rpc;
        TTurn raw;
        if (r % 2) {
            raw = Measure(calls, rig.echo.identity, echo);
            rpc = Measure(calls, rig.server.identity, call);
        } else {
            rpc = Measure(calls, rig.server.identity, call);
            raw = Measure(calls, rig.echo.identity, echo);
        }
        const double ratio = speed ? raw.seconds / rpc.seconds : rpc.seconds / raw.seconds;
        ratios.push_back(ratio);
        clientCpu.push_back(rpc.clientCpuUs);
        std::printf(" turn %lld: ratio %.2f\n", r + 1, ratio);
        PrintTurn("call", rpc);
        PrintTurn("echo", raw);
    }
    // System calls per call, counted in turns of their own.
    const TTurn rpcCounted = Measure(few, rig.server.identity, call, true);
    const TTurn rawCounted = Measure(few, rig.echo.identity, echo, true);
    std::printf(" system calls per call: call: client thread %s, serving thread %s | echo: client thread %s, "
                "serving thread %s\n",
                Syscalls(rpcCounted.clientSyscalls).c_str(), Syscalls(rpcCounted.serverSyscalls).c_str(),
                Syscalls(rawCounted.clientSyscalls).c_str(), Syscalls(rawCounted.serverSyscalls).c_str());
    const TRepeatSummary ratio = SummariseRepeats(ratios);
    std::printf("RATIO %s: min %.2f, median %.2f (goal %s); the client's own share per call: %s system calls, "
                "%.1f us CPU at the median\n",
                title, ratio.min, ratio.median, goal, Syscalls(rpcCounted.clientSyscalls).c_str(),
                SummariseRepeats(clientCpu).median);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    long long repeats = 5;
    long long calls = 20000;
    long long packets = 20;
    if (!TakeCountArguments(argc, argv,
                            {{"--repeats", &repeats}, {"--calls", &calls}, {"--packets", &packets}},
                            "rpc_bench") ||
        argc > 1 || repeats < 1 || calls < 1 || packets < 1) {
        std::fprintf(stderr, "usage: rpc_bench [--repeats N] [--calls N] [--packets N]\n");
        return 2;
    }
    TRig rig;

    const QByteArray smallRequest = EncodeRpcExecute(*FindServerMethod(u"ServerTest3"), {SmallText});
    Compare(
        "small call round trips per second / raw TCP echo's", repeats, calls, rig,
        [&] { (void)rig.proxy->ServerTest3(SmallText); }, [&] { rig.echoClient->RoundTrip(smallRequest); },
        true, ">= 0.8");

    const QByteArray packet = BigPacket();
    const TRpcMethod &audit = *FindServerMethod(u"InterfaceAuditOrder");
    const QByteArray bigRequest =
        EncodeRpcExecute(audit, {qint32(653), qint64(1), qint32(1), qint64(1), qint32(1), true, qint32(0),
                                 QString(), QString(), TRpcPacket(packet)});
    Compare(
        "10 MB packet there and back / raw TCP echo (time)", repeats, packets, rig,
        [&] {
            qint32 version = 653;
            qint32 module = 0;
            QString key;
            QString field;
            TRpcPacket data(packet);
            rig.proxy->InterfaceAuditOrder(version, 1, 1, 1, 1, true, module, key, field, data);
        },
        [&] { rig.echoClient->RoundTrip(bigRequest); }, false, "<= 2");
    return 0;
}
