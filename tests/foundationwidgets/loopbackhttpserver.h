/*
 * Implements a plain HTTP/1.1 server for tests. The constructor binds a listening socket to the
 * loopback address on a kernel-chosen port and starts a thread that accepts and answers one
 * connection at a time. For each connection it reads the headers and a body of Content-Length
 * bytes, records the request, finds the route by the request path and writes the reply followed by
 * Connection: close. route() and requests() share m_routes and m_requests with that thread under
 * m_mutex. The destructor shuts the listening socket so the blocked accept fails and the thread
 * can be joined.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the tests of the HTTP helpers: it runs on its own
// thread (the client blocks the test's thread), answers each request from a route table
// and records what it received.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TLoopbackHttpServer {
public:
    // handle() appends "Connection: close" and the blank line to head, so routes must not add
    // them.
    struct TReply {
        QByteArray head; // status line and headers, without the final blank line
        QByteArray body;
        bool cutShort = false; // close after a part of the body
    };
    using TRoute = std::function<TReply(const QByteArray &request)>;

    TLoopbackHttpServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads back the one chosen.
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~TLoopbackHttpServer()
    {
        // Shutting and closing the listening socket makes the blocked accept return an error, so
        // serve() returns and join() does not wait forever.
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }

    int port() const { return m_port; }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void route(const QByteArray &path, TRoute r)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(r);
    }
    QList<QByteArray> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // extra is appended right after Content-Length, so each extra header must end in "\r\n". For
    // example, ok("fresh") gives the head "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n".
    static TReply ok(const QByteArray &body, const QByteArray &extra = {})
    {
        return {"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra, body};
    }
    // The reason phrase is always "Status"; only the code varies.
    static TReply status(int code, const QByteArray &body = {})
    {
        return {"HTTP/1.1 " + QByteArray::number(code) + " Status\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n",
                body};
    }

private:
    void serve()
    {
        // Connections are served one after another on this thread, so a slow route delays the next
        // client.
        while (!m_stop) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                return;
            handle(c);
            ::close(c);
        }
    }

    void handle(int c)
    {
        QByteArray in;
        char buf[4096];
        qsizetype headerEnd = -1;
        // Reads until the blank line that ends the headers; a closed or failed socket drops the
        // connection without a reply.
        while ((headerEnd = in.indexOf("\r\n\r\n")) < 0) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            in.append(buf, n);
            // Not HTTP (a TLS hello starts with byte 0x16): answer as a plain server would.
            if (!std::isalpha(static_cast<unsigned char>(in[0]))) {
                const QByteArray bad = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
                ::send(c, bad.constData(), size_t(bad.size()), MSG_NOSIGNAL);
                return;
            }
        }
        // mid(15) skips the 15 characters of "content-length:". Without that header the body is
        // taken as empty.
        qsizetype length = 0;
        for (const QByteArray &line : in.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // Stops when the body is complete. For example, headerEnd 100 and length 9 need 100 + 4 +
        // 9 = 113 bytes; an early close keeps what has arrived.
        while (in.size() < headerEnd + 4 + length) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            in.append(buf, n);
        }
        // Takes the text between the first and second space of the request line: "POST /echo
        // HTTP/1.1" gives "/echo". A query string would stay part of the path.
        const QByteArray path = in.mid(in.indexOf(' ') + 1, in.indexOf(' ', in.indexOf(' ') + 1) - in.indexOf(' ') - 1);
        TRoute route;
        {
            std::lock_guard lock(m_mutex);
            m_requests << in;
            // value() returns an empty function for an unknown path, which leads to the 404 below.
            // The route is copied so it runs after the lock is released.
            route = m_routes.value(path);
        }
        const TReply reply = route ? route(in) : status(404, "no route");
        QByteArray out = reply.head + "Connection: close\r\n\r\n";
        // A cut-short reply sends only the first tenth of the body, for example 20000 of 200000
        // bytes, while Content-Length still names the whole.
        out += reply.cutShort ? reply.body.left(reply.body.size() / 10) : reply.body;
        ::send(c, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QMap<QByteArray, TRoute> m_routes;
    QList<QByteArray> m_requests;
};
