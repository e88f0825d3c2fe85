#include "appserver/appserver.h"

#include "platform/errors.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <utility>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Bytes read from a connection at one go at most, and reads per wake-up: a fast sender
// does not keep the others waiting. A read asks for the room the frame being collected
// has reserved (its whole length once its header is in), at least SmallestReadBytes.
constexpr qsizetype ReadChunkBytes = 4 * 1024 * 1024;
constexpr qsizetype SmallestReadBytes = 16 * 1024;
constexpr int ReadsPerWake = 16;
// After its last answer a refused or dropped connection stops sending, then reads what
// the client still sends until the client closes (so the answer is not lost to a reset),
// but no longer than this.
constexpr qint64 LingerMs = 2000;
// With no descriptor left and no connection of its own to close, accepting is tried again
// after this long.
constexpr qint64 AcceptRetryMs = 500;

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr qint64 NsPerMs = 1000000;

// Answers gathered into one write at most.
constexpr size_t MaxPiecesPerWrite = 64;

bool OutOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

int TAppServerLimits::ConnectionCap() const
{
    if (maxConnections > 0)
        return maxConnections;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 65536;
    return int(std::clamp<rlim_t>(limit.rlim_cur, ReservedDescriptors + 1, 65536 + ReservedDescriptors)) -
           ReservedDescriptors;
}

struct TAppServer::TConnection {
    enum class TState {
        Open,      // reads and answers requests
        Stalled,   // holds a call it will never answer; bytes that follow are ignored
        Closing,   // sends its last answers, then stops sending; bytes that follow are ignored
        Lingering, // has stopped sending; waits for the client to close
        Closed,    // its descriptor is closed; forgotten at the next turn of the loop
    };

    int fd = -1;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
    TRpcServerSession session;
    TRpcFrameBuffer frames;
    qint64 counted = 0; // bytes of `frames` counted in the server's buffered total
    std::deque<QByteArray> outgoing;
    qsizetype sentOfFirst = 0;
    TState state = TState::Open;
    bool peerClosed = false; // the client sends no more
    qint64 lastActivity = 0; // steady clock, ns
    qint64 lingerSince = 0;

    bool Live() const { return state != TState::Closed; }
};

TAppServer::TAppServer(TServerMethodsBase &methods, const TAppServerLimits &limits)
    : m_dispatcher(methods), m_limits(limits), m_cap(limits.ConnectionCap()), m_sweeper(std::make_unique<QTimer>())
{
    m_dispatcher.SetBeforeExecute([this](const TRpcMethod &method) {
        const QString name = QLatin1StringView(method.name);
        ++m_executedCalls;
        if (m_dropsArmed > 0) {
            --m_dropsArmed;
            if (m_eventSink)
                m_eventSink(QStringLiteral("dropped ") + name);
            return TRpcHookAction::Drop;
        }
        if (m_stallsArmed > 0) {
            --m_stallsArmed;
            if (m_eventSink)
                m_eventSink(QStringLiteral("stalled ") + name);
            return TRpcHookAction::Stall;
        }
        const auto armed = std::find_if(m_dropRepliesArmed.begin(), m_dropRepliesArmed.end(), [&](const QString &f) {
            return f.isEmpty() || f.compare(name, Qt::CaseInsensitive) == 0 || f == QString::number(method.number);
        });
        if (armed != m_dropRepliesArmed.end()) {
            m_dropRepliesArmed.erase(armed);
            m_dropReplyOf = name;
        }
        return TRpcHookAction::Run;
    });
    m_sweeper->setInterval(std::clamp(m_limits.incompleteFrameIdleMs / 4, 10, 1000));
    QObject::connect(m_sweeper.get(), &QTimer::timeout, [this] { Sweep(); });
    m_sweeper->start();
}

TAppServer::~TAppServer()
{
    for (const auto &connection : m_connections) {
        connection->reader.reset();
        connection->writer.reset();
        if (connection->fd >= 0)
            ::close(connection->fd);
    }
    m_acceptor.reset();
    if (m_listener >= 0)
        ::close(m_listener);
}

void TAppServer::Listen(const QHostAddress &address, quint16 port)
{
    auto fail = [&](const char *doing) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        throw EAppError(QStringLiteral("Cannot listen on %1:%2: %3 (%4)")
                            .arg(address.toString())
                            .arg(port)
                            .arg(why, QLatin1StringView(doing)));
    };
    sockaddr_storage storage{};
    socklen_t length = 0;
    const bool any = address == QHostAddress(QHostAddress::Any);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *v4;
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol || any) {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = any ? Q_IPV6ADDR{} : address.toIPv6Address();
        std::memcpy(&v6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof *v6;
    } else {
        errno = EAFNOSUPPORT;
        fail("address");
    }
    m_listener = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        fail("socket");
    const int one = 1;
    const int zero = 0;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (any)
        ::setsockopt(m_listener, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero); // IPv4 as well
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&storage), length) != 0)
        fail("bind");
    if (::listen(m_listener, SOMAXCONN) != 0)
        fail("listen");
    m_acceptor = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    QObject::connect(m_acceptor.get(), &QSocketNotifier::activated, [this] { Accept(); });
}

QHostAddress TAppServer::Address() const
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (m_listener < 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&storage));
}

quint16 TAppServer::Port() const
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (m_listener < 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return 0;
    return storage.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_port)
                                          : ntohs(reinterpret_cast<const sockaddr_in *>(&storage)->sin_port);
}

void TAppServer::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Adopt(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (OutOfResources(errno))
            AcceptFailed();
        return; // EAGAIN: none waiting
    }
}

int TAppServer::OpenConnections() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const auto &c) { return c->Live(); }));
}

void TAppServer::Adopt(int fd)
{
    if (OpenConnections() >= m_cap)
        CloseIdlest();
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // a reply leaves at once

    auto connection = std::make_unique<TConnection>();
    TConnection *raw = connection.get();
    raw->fd = fd;
    raw->lastActivity = NowNs();
    raw->reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    raw->writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    raw->writer->setEnabled(false);
    QObject::connect(raw->reader.get(), &QSocketNotifier::activated, [this, raw] {
        if (raw->Live())
            Receive(*raw);
    });
    QObject::connect(raw->writer.get(), &QSocketNotifier::activated, [this, raw] {
        if (raw->Live())
            Flush(*raw);
    });
    m_connections.push_back(std::move(connection));
}

void TAppServer::AcceptFailed()
{
    // No descriptor (or no memory) for the next connection. The listening socket stays
    // readable, so trying again at once would spin: accepting pauses until a connection
    // closes, and the idlest one is given up to that end.
    m_acceptor->setEnabled(false);
    m_acceptPaused = true;
    m_acceptPausedAt = NowNs();
    CloseIdlest();
}

void TAppServer::ResumeAccepting()
{
    if (!m_acceptPaused)
        return;
    m_acceptPaused = false;
    m_acceptor->setEnabled(true);
}

void TAppServer::Receive(TConnection &connection)
{
    char discard[64 * 1024];
    for (int round = 0; round < ReadsPerWake && connection.Live() && !connection.peerClosed; ++round) {
        ssize_t got;
        qsizetype wanted = sizeof discard;
        if (connection.state == TConnection::TState::Open) {
            wanted = std::clamp<qsizetype>(connection.frames.Room(), SmallestReadBytes, ReadChunkBytes);
            // Straight from the socket into the frame being collected: a large packet is
            // not copied once more on its way.
            char *room = connection.frames.Reserve(wanted);
            got = ::recv(connection.fd, room, size_t(wanted), 0);
            connection.frames.Commit(wanted, got > 0 ? qsizetype(got) : 0);
        } else {
            got = ::recv(connection.fd, discard, sizeof discard, 0);
        }
        if (got == 0) {
            connection.peerClosed = true;
            break;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                Close(connection);
                return;
            }
            break;
        }
        connection.lastActivity = NowNs();
        if (connection.state == TConnection::TState::Open) {
            if (!Answer(connection))
                return;
            if (connection.state == TConnection::TState::Open && m_buffered > m_limits.maxBufferedBytes)
                Refuse(connection,
                       QStringLiteral("The incomplete frames held by the server pass its budget of %1 bytes; "
                                      "the connection closes.")
                           .arg(m_limits.maxBufferedBytes));
        }
        // A read that did not fill its room took all there was. With no frame begun the
        // client now waits for its answers: the next bytes (or its close) wake the
        // notifier again, so no read is spent to learn that nothing more has come. Amid a
        // large frame more is on its way and reading on saves a turn of the loop.
        if (got < wanted && (connection.state != TConnection::TState::Open || connection.frames.Buffered() == 0))
            break;
    }
    if (!connection.Live() || !connection.peerClosed)
        return;
    // The client sends no more. What it asked is answered (above); the connection closes
    // once the answers are out.
    connection.reader->setEnabled(false);
    if (connection.outgoing.empty())
        Close(connection);
}

bool TAppServer::Answer(TConnection &connection)
{
    try {
        while (connection.state == TConnection::TState::Open) {
            std::optional<QByteArray> payload = connection.frames.TakeFrame();
            if (!payload)
                break;
            // The frame is handed over, so a large packet in it is not copied out again.
            TRpcDispatchResult result = m_dispatcher.Handle(connection.session, std::move(*payload));
            if (const std::optional<QString> dropped = std::exchange(m_dropReplyOf, std::nullopt)) {
                // The call ran (and committed); its answer is lost with the connection.
                if (m_eventSink)
                    m_eventSink(QStringLiteral("dropped reply ") + *dropped);
                result.reply.clear();
                result.close = true;
            }
            if (!result.reply.isEmpty())
                connection.outgoing.push_back(std::move(result.reply));
            if (result.stall)
                connection.state = TConnection::TState::Stalled;
            else if (result.close)
                connection.state = TConnection::TState::Closing;
        }
    } catch (const EDecodeError &e) {
        // A header that is empty or past the limit: the rest of the stream cannot be framed.
        connection.outgoing.push_back(TRpcDispatcher::Refuse(e.message()).reply);
        connection.state = TConnection::TState::Closing;
    }
    if (connection.state != TConnection::TState::Open)
        connection.frames = TRpcFrameBuffer(); // nothing more is read from it
    const qint64 held = connection.frames.Buffered();
    m_buffered += held - connection.counted;
    connection.counted = held;
    Flush(connection);
    return connection.Live();
}

void TAppServer::Refuse(TConnection &connection, const QString &why)
{
    connection.outgoing.push_back(TRpcDispatcher::Refuse(why).reply);
    connection.state = TConnection::TState::Closing;
    connection.frames = TRpcFrameBuffer();
    m_buffered -= connection.counted;
    connection.counted = 0;
    Flush(connection);
}

void TAppServer::Flush(TConnection &connection)
{
    while (!connection.outgoing.empty()) {
        // Every answer waiting goes out in one gathered write.
        iovec pieces[MaxPiecesPerWrite];
        size_t count = 0;
        for (const QByteArray &answer : connection.outgoing) {
            if (count == MaxPiecesPerWrite)
                break;
            const qsizetype skip = count == 0 ? connection.sentOfFirst : 0;
            pieces[count++] = {const_cast<char *>(answer.constData()) + skip, size_t(answer.size() - skip)};
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        ssize_t sent = ::sendmsg(connection.fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                connection.writer->setEnabled(true);
                return;
            }
            Close(connection); // the client is gone
            return;
        }
        connection.lastActivity = NowNs();
        while (sent > 0) {
            const qsizetype left = connection.outgoing.front().size() - connection.sentOfFirst;
            if (sent < left) {
                connection.sentOfFirst += sent;
                break;
            }
            sent -= left;
            connection.outgoing.pop_front(); // lets the dispatcher reuse the reply's buffer
            connection.sentOfFirst = 0;
        }
    }
    connection.writer->setEnabled(false);
    if (connection.peerClosed) {
        Close(connection);
    } else if (connection.state == TConnection::TState::Closing) {
        ::shutdown(connection.fd, SHUT_WR);
        connection.state = TConnection::TState::Lingering;
        connection.lingerSince = NowNs();
    }
}

void TAppServer::Close(TConnection &connection)
{
    if (!connection.Live())
        return;
    connection.reader->setEnabled(false);
    connection.writer->setEnabled(false);
    ::close(connection.fd);
    connection.fd = -1;
    connection.state = TConnection::TState::Closed;
    connection.outgoing.clear();
    connection.frames = TRpcFrameBuffer();
    m_buffered -= connection.counted;
    connection.counted = 0;
    // The notifiers may be the ones whose signal runs now: they go at the next turn.
    QMetaObject::invokeMethod(m_sweeper.get(), [this] {
        std::erase_if(m_connections, [](const auto &c) { return !c->Live(); });
    }, Qt::QueuedConnection);
    ResumeAccepting();
}

void TAppServer::CloseIdlest()
{
    TConnection *idlest = nullptr;
    for (const auto &c : m_connections) {
        if (c->Live() && (!idlest || c->lastActivity < idlest->lastActivity))
            idlest = c.get();
    }
    if (idlest)
        Close(*idlest);
}

void TAppServer::Sweep()
{
    const qint64 now = NowNs();
    for (size_t i = 0; i < m_connections.size(); ++i) {
        TConnection &c = *m_connections[i];
        if (c.state == TConnection::TState::Lingering && now - c.lingerSince >= LingerMs * NsPerMs)
            Close(c);
        else if (c.state == TConnection::TState::Open && c.frames.Buffered() > 0 &&
                 now - c.lastActivity >= qint64(m_limits.incompleteFrameIdleMs) * NsPerMs)
            Refuse(c, QStringLiteral("No byte of the incomplete frame came for %1 ms; the connection closes.")
                          .arg(m_limits.incompleteFrameIdleMs));
    }
    if (m_acceptPaused && now - m_acceptPausedAt >= AcceptRetryMs * NsPerMs)
        ResumeAccepting();
}
