// Remote calls on loopback: round trips of a small call, and a 10 MB packet sent and
// returned, each through the real proxy to the stand-in's TCP server, against a raw TCP
// echo of the same request bytes measured in the same run. Prints "RATIO" lines: how
// many times longer a call takes than the echo of its bytes.
#include "bench/ratioreporter.h"
#include "appserver/appserver.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcconnection.h"
#include "server/servermethodsbaseclient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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

// The stand-in's TCP server on a thread of its own, with its own event loop.
class TServerThread {
public:
    TServerThread()
    {
        std::atomic<int> port{0};
        m_thread = QThread::create([this, &port] {
            TAppServer server(m_methods);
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

private:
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
        m_thread = std::thread([this] {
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
    }
    ~TEchoServer()
    {
        ::close(m_listen);
        m_thread.join();
    }
    int Port() const { return m_port; }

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
            const ssize_t got = ::recv(m_fd, m_buffer.data(), m_buffer.size(), sent < bytes.size() ? MSG_DONTWAIT : 0);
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
        proxy = std::make_unique<TServerMethodsBaseClient>(connection);
        echoClient = std::make_unique<TEchoClient>(echo.Port());
    }
};

// Made on first use and released before the application object goes.
std::unique_ptr<TRig> &RigSlot()
{
    static std::unique_ptr<TRig> rig;
    return rig;
}

TRig &Rig()
{
    if (!RigSlot())
        RigSlot() = std::make_unique<TRig>();
    return *RigSlot();
}

const QString SmallText = QStringLiteral("ping");

QByteArray BigPacket()
{
    QByteArray bytes(BigPacketBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131 + (i >> 9));
    return bytes;
}

void BM_RpcSmallCall(benchmark::State &state)
{
    TRig &rig = Rig();
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.proxy->ServerTest3(SmallText));
    state.SetItemsProcessed(state.iterations());
}

void BM_RawEchoSmallCall(benchmark::State &state)
{
    TRig &rig = Rig();
    const QByteArray request = EncodeRpcExecute(*FindServerMethod(u"ServerTest3"), {SmallText});
    for (auto _ : state)
        rig.echoClient->RoundTrip(request);
    state.SetItemsProcessed(state.iterations());
}

void BM_RpcTenMegabytePacket(benchmark::State &state)
{
    TRig &rig = Rig();
    const QByteArray packet = BigPacket();
    for (auto _ : state) {
        qint32 version = 653;
        qint32 module = 0;
        QString key;
        QString field;
        TRpcPacket data(packet);
        rig.proxy->InterfaceAuditOrder(version, 1, 1, 1, 1, true, module, key, field, data);
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(state.iterations() * 2 * BigPacketBytes);
}

void BM_RawEchoTenMegabytePacket(benchmark::State &state)
{
    TRig &rig = Rig();
    const TRpcMethod &method = *FindServerMethod(u"InterfaceAuditOrder");
    const QByteArray request =
        EncodeRpcExecute(method, {qint32(653), qint64(1), qint32(1), qint64(1), qint32(1), true, qint32(0), QString(),
                                  QString(), TRpcPacket(BigPacket())});
    for (auto _ : state)
        rig.echoClient->RoundTrip(request);
    state.SetBytesProcessed(state.iterations() * 2 * BigPacketBytes);
}

BENCHMARK(BM_RpcSmallCall)->UseRealTime();
BENCHMARK(BM_RawEchoSmallCall)->UseRealTime();
BENCHMARK(BM_RpcTenMegabytePacket)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEchoTenMegabytePacket)->UseRealTime()->Unit(benchmark::kMillisecond);


void PrintRatio(const TRatioReporter &reporter, const char *what, const std::string &measured,
                const std::string &baseline)
{
    const auto m = reporter.seconds.find(measured);
    const auto b = reporter.seconds.find(baseline);
    if (m == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
        return;
    std::printf("RATIO %s: %.2f (call %.1f us, raw echo of its bytes %.1f us)\n", what, m->second / b->second,
                m->second * 1e6, b->second * 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "rpc small call round trip / raw TCP echo", "BM_RpcSmallCall/real_time",
               "BM_RawEchoSmallCall/real_time");
    PrintRatio(reporter, "rpc 10 MB packet there and back / raw TCP echo", "BM_RpcTenMegabytePacket/real_time",
               "BM_RawEchoTenMegabytePacket/real_time");
    RigSlot().reset();
    benchmark::Shutdown();
    return 0;
}
