#pragma once
// An HTTPS server on a loopback address for the tests of the HTTPS clients: it runs on its
// own thread (the clients block the test's thread), answers each path with a fixed reply
// and counts what it served. Its certificates were made for these tests alone: one from a
// test authority (for 127.0.0.1 and localhost), which a client trusts only when it is
// given that authority's file, and a self-signed one for the same names.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace TestTls {
// The test authority's certificate (PEM).
QByteArray AuthorityPem();
// Writes the authority's certificate to the file and returns its path.
QString WriteAuthorityFile(const QString &path);
} // namespace TestTls

struct TLoopbackHttpsOptions {
    enum class TCertificate { FromTestAuthority, SelfSigned };
    TCertificate certificate = TCertificate::FromTestAuthority;
    // The address listened on, also the host of Url(). Any 127.x.y.z address works on
    // Linux; one other than 127.0.0.1 is a host the certificates do not name.
    QString address = QStringLiteral("127.0.0.1");
    // Offer TLS 1.1 and nothing newer.
    bool tls11Only = false;
};

class TLoopbackHttpsServer {
public:
    struct TReply {
        int status = 200;
        QByteArray body;
        QByteArray location;
    };

    explicit TLoopbackHttpsServer(std::map<QByteArray, TReply> routes, TLoopbackHttpsOptions options = {});
    ~TLoopbackHttpsServer();
    TLoopbackHttpsServer(const TLoopbackHttpsServer &) = delete;
    TLoopbackHttpsServer &operator=(const TLoopbackHttpsServer &) = delete;

    QString Url(const QByteArray &path) const;
    int Port() const { return m_port; }
    // Requests received and answered.
    int Requests() const { return m_requests; }
    // The requests answered, head and body, in arrival order.
    QList<QByteArray> ReceivedRequests() const;

private:
    void run(std::atomic<bool> &ready);

    std::map<QByteArray, TReply> m_routes;
    TLoopbackHttpsOptions m_options;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_port = 0;
    std::atomic<int> m_requests = 0;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_received;
};
