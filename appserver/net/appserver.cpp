#include "appserver/net/appserver.h"

#include "platform/errors.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The address a connection comes from, as text (an IPv4 client of a dual-stack socket as its
// IPv4 address): failed log-ins count per source.
QString PeerAddress(int fd)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&storage);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else if (storage.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&storage);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

// Bytes read from a connection at one go at most. A read asks for the room the frame
// being collected has reserved (its whole length once its header is in), at least
// SmallestReadBytes.
constexpr qsizetype ReadChunkBytes = 4 * 1024 * 1024;
constexpr qsizetype SmallestReadBytes = 16 * 1024;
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

void SetReceiveTimeOut(int fd, qint64 ms)
{
    timeval wait{};
    wait.tv_sec = time_t(ms / 1000);
    wait.tv_usec = suseconds_t((ms % 1000) * 1000);
    if (wait.tv_sec == 0 && wait.tv_usec == 0)
        wait.tv_usec = 1000; // zero would mean no time-out at all
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

// Sends every answer, in gathered writes, and lets go of them. False when the client is
// gone (or its connection was closed under it).
bool SendAll(int fd, std::vector<QByteArray> &outgoing)
{
    size_t first = 0;
    qsizetype sentOfFirst = 0;
    while (first < outgoing.size()) {
        iovec pieces[MaxPiecesPerWrite];
        size_t count = 0;
        for (size_t i = first; i < outgoing.size() && count < MaxPiecesPerWrite; ++i) {
            const qsizetype skip = i == first ? sentOfFirst : 0;
            pieces[count++] = {const_cast<char *>(outgoing[i].constData()) + skip, size_t(outgoing[i].size() - skip)};
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            outgoing.clear();
            return false;
        }
        while (sent > 0) {
            const qsizetype left = outgoing[first].size() - sentOfFirst;
            if (sent < left) {
                sentOfFirst += sent;
                break;
            }
            sent -= left;
            outgoing[first] = QByteArray(); // lets the dispatcher reuse the reply's buffer
            ++first;
            sentOfFirst = 0;
        }
    }
    outgoing.clear();
    return true;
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
    int fd = -1;          // under the connections' lock; -1 once its thread has closed it
    bool evicted = false; // under the connections' lock: the server closes it
    std::thread thread;   // started and joined on the accepting thread only
    std::atomic<qint64> lastActivity{0}; // steady clock, ns
    std::atomic<bool> finished{false};   // its thread is done and its descriptor closed

    bool Live() const { return fd >= 0 && !evicted; }
};

TAppServer::TAppServer(TServerMethodsBase &methods, const TAppServerLimits &limits)
    : m_methods(methods), m_limits(limits), m_cap(limits.ConnectionCap()), m_sweeper(std::make_unique<QTimer>())
{
    m_sweeper->setInterval(std::clamp(m_limits.incompleteFrameIdleMs / 4, 10, 1000));
    QObject::connect(m_sweeper.get(), &QTimer::timeout, [this] { Sweep(); });
    m_sweeper->start();
}

TAppServer::~TAppServer()
{
    m_acceptor.reset();
    if (m_listener >= 0)
        ::close(m_listener);
    {
        // Every connection's thread wakes from its receive or send and ends.
        const std::lock_guard lock(m_connectionsLock);
        for (const auto &connection : m_connections) {
            connection->evicted = true;
            if (connection->fd >= 0)
                ::shutdown(connection->fd, SHUT_RDWR);
        }
    }
    for (const auto &connection : m_connections) {
        if (connection->thread.joinable())
            connection->thread.join();
    }
}

void TAppServer::ArmDrop(const QString &methodFilter)
{
    const std::lock_guard lock(m_switchLock);
    m_dropsArmed.push_back(methodFilter);
}

void TAppServer::ArmStall()
{
    const std::lock_guard lock(m_switchLock);
    ++m_stallsArmed;
}

void TAppServer::ArmDropReply(const QString &methodFilter)
{
    const std::lock_guard lock(m_switchLock);
    m_dropRepliesArmed.push_back(methodFilter);
}

TRpcHookAction TAppServer::BeforeExecute(const TRpcMethod &method)
{
    // Runs inside the dispatcher, before the call takes its turn.
    const std::lock_guard lock(m_switchLock);
    const QString name = QLatin1StringView(method.name);
    ++m_executedCalls;
    const auto matches = [&](const QString &f) {
        return f.isEmpty() || f.compare(name, Qt::CaseInsensitive) == 0 || f == QString::number(method.number);
    };
    if (const auto drop = std::find_if(m_dropsArmed.begin(), m_dropsArmed.end(), matches); drop != m_dropsArmed.end()) {
        m_dropsArmed.erase(drop);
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
    const auto armed = std::find_if(m_dropRepliesArmed.begin(), m_dropRepliesArmed.end(), matches);
    if (armed != m_dropRepliesArmed.end()) {
        m_dropRepliesArmed.erase(armed);
        return TRpcHookAction::DropReply;
    }
    return TRpcHookAction::Run;
}

TRpcTurn TAppServer::TakeTurn(TRpcCallSharing sharing)
{
    switch (sharing) {
    case TRpcCallSharing::Reads:
        m_turns.lock_shared();
        return TRpcTurn([this] { m_turns.unlock_shared(); });
    case TRpcCallSharing::Writes:
        // The writing turn first, so that a writer waiting for it holds no share that would
        // keep a call that runs alone waiting as well.
        m_writes.lock();
        m_turns.lock_shared();
        return TRpcTurn([this] {
            m_turns.unlock_shared();
            m_writes.unlock();
        });
    case TRpcCallSharing::Alone:
        break;
    }
    m_turns.lock();
    return TRpcTurn([this] { m_turns.unlock(); });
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
    Reap();
    for (;;) {
        // A blocking socket: its thread waits in its receives and sends.
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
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
    const std::lock_guard lock(m_connectionsLock);
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const auto &c) { return c->Live(); }));
}

void TAppServer::Adopt(int fd)
{
    if (OpenConnections() >= m_cap)
        CloseIdlest();
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // a reply leaves at once
    // A receive that waits this long with nothing coming tells the thread to look at the
    // incomplete frame it may hold.
    SetReceiveTimeOut(fd, m_limits.incompleteFrameIdleMs);

    auto connection = std::make_unique<TConnection>();
    TConnection *raw = connection.get();
    raw->fd = fd;
    raw->lastActivity = NowNs();
    {
        const std::lock_guard lock(m_connectionsLock);
        m_connections.push_back(std::move(connection));
    }
    try {
        raw->thread = std::thread([this, raw] { Serve(*raw); });
    } catch (const std::system_error &) {
        // No thread to be had: the connection closes at once, as when no descriptor is left.
        const std::lock_guard lock(m_connectionsLock);
        ::close(raw->fd);
        raw->fd = -1;
        raw->finished = true;
    }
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

void TAppServer::Serve(TConnection &connection)
{
    if (m_threadStart)
        m_threadStart();
    const int fd = connection.fd; // set before the thread started; only this thread closes it
    TRpcDispatcher dispatcher(m_methods);
    dispatcher.SetBeforeExecute([this](const TRpcMethod &method) { return BeforeExecute(method); });
    dispatcher.SetTurnTaker([this](TRpcCallSharing sharing) { return TakeTurn(sharing); });
    TRpcServerSession session;
    session.peer = PeerAddress(fd);
    TRpcFrameBuffer frames;
    qint64 counted = 0; // bytes of `frames` counted in the server's buffered total
    std::vector<QByteArray> outgoing;
    auto account = [&] {
        const qint64 held = frames.Buffered();
        m_buffered += held - counted;
        counted = held;
    };
    auto refuse = [&](const QString &why) {
        outgoing.push_back(TRpcDispatcher::Refuse(why).reply);
        frames = TRpcFrameBuffer(); // nothing more is read from it
        account();
    };

    enum class TState {
        Open,       // reads and answers requests
        Stalled,    // holds a call it will never answer; bytes that follow are ignored
        Closing,    // sends its last answers, then stops sending; bytes that follow are ignored
        PeerClosed, // the client sends no more: what it asked has been answered
        Broken,     // the connection failed (or was closed by the server)
    };
    TState state = TState::Open;
    while (state == TState::Open) {
        const qsizetype wanted = std::clamp<qsizetype>(frames.Room(), SmallestReadBytes, ReadChunkBytes);
        // Straight from the socket into the frame being collected: a large packet is not
        // copied once more on its way.
        char *room = frames.Reserve(wanted);
        const ssize_t got = ::recv(fd, room, size_t(wanted), 0);
        frames.Commit(wanted, got > 0 ? qsizetype(got) : 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Nothing came for the whole time-out: fine between requests, not amid one.
                if (frames.Buffered() > 0) {
                    refuse(QStringLiteral("No byte of the incomplete frame came for %1 ms; the connection closes.")
                               .arg(m_limits.incompleteFrameIdleMs));
                    state = TState::Closing;
                }
                continue;
            }
            state = TState::Broken;
            break;
        }
        if (got == 0) {
            state = TState::PeerClosed;
            break;
        }
        const qint64 readAt = NowNs();
        connection.lastActivity = readAt;
        bool answered = false;
        try {
            for (;;) {
                std::optional<QByteArray> payload = frames.TakeFrame();
                if (!payload)
                    break;
                // The frame is handed over, so a large packet in it is not copied out again.
                answered = true;
                TRpcDispatchResult result = dispatcher.Handle(session, std::move(*payload));
                if (result.replyDropped && m_eventSink)
                    m_eventSink(QStringLiteral("dropped reply ") + QLatin1StringView(result.method->name));
                if (!result.reply.isEmpty())
                    outgoing.push_back(std::move(result.reply));
                if (result.stall || result.close) {
                    state = result.stall ? TState::Stalled : TState::Closing;
                    frames = TRpcFrameBuffer();
                    break;
                }
            }
        } catch (const EDecodeError &e) {
            // A header that is empty or past the limit: the rest of the stream cannot be framed.
            refuse(e.message());
            state = TState::Closing;
        }
        account();
        if (state == TState::Open && m_buffered.load() > m_limits.maxBufferedBytes) {
            refuse(QStringLiteral("The incomplete frames held by the server pass its budget of %1 bytes; "
                                  "the connection closes.")
                       .arg(m_limits.maxBufferedBytes));
            state = TState::Closing;
        }
        // Every answer waiting goes out in one gathered write.
        if (!outgoing.empty() && !SendAll(fd, outgoing))
            state = TState::Broken;
        if (answered)
            m_answeringNs += NowNs() - readAt;
    }
    frames = TRpcFrameBuffer();
    account();

    char discard[64 * 1024];
    if (state == TState::Stalled) {
        // Held open, answering nothing, until the client (or the server) closes it.
        for (;;) {
            const ssize_t got = ::recv(fd, discard, sizeof discard, 0);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                break;
        }
    } else if (state == TState::Closing && SendAll(fd, outgoing)) {
        // The last answer is out: stop sending, then read what the client still sends until
        // it closes, so that the answer is not lost to a reset, but not for ever.
        ::shutdown(fd, SHUT_WR);
        const qint64 until = NowNs() + LingerMs * NsPerMs;
        for (qint64 left = LingerMs * NsPerMs; left > 0; left = until - NowNs()) {
            SetReceiveTimeOut(fd, (left + NsPerMs - 1) / NsPerMs);
            const ssize_t got = ::recv(fd, discard, sizeof discard, 0);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                break;
        }
    }
    Finished(connection);
}

void TAppServer::Finished(TConnection &connection)
{
    {
        const std::lock_guard lock(m_connectionsLock);
        ::close(connection.fd);
        connection.fd = -1;
        connection.finished = true;
    }
    // A descriptor is free again: accepting resumes if it waited for one. The accepting
    // thread also forgets the connection (and joins its thread) there.
    QMetaObject::invokeMethod(m_sweeper.get(), [this] {
        ResumeAccepting();
        Reap();
    }, Qt::QueuedConnection);
}

void TAppServer::CloseIdlest()
{
    const std::lock_guard lock(m_connectionsLock);
    TConnection *idlest = nullptr;
    for (const auto &c : m_connections) {
        if (c->Live() && (!idlest || c->lastActivity.load() < idlest->lastActivity.load()))
            idlest = c.get();
    }
    if (!idlest)
        return;
    // Its thread wakes from its receive (or send) and closes it; the client sees the end at once.
    idlest->evicted = true;
    ::shutdown(idlest->fd, SHUT_RDWR);
}

void TAppServer::Reap()
{
    std::vector<std::unique_ptr<TConnection>> done;
    {
        const std::lock_guard lock(m_connectionsLock);
        for (auto &c : m_connections) {
            if (c->finished.load())
                done.push_back(std::move(c));
        }
        std::erase(m_connections, nullptr);
    }
    for (const auto &c : done) {
        if (c->thread.joinable())
            c->thread.join();
    }
}

void TAppServer::Sweep()
{
    Reap();
    if (m_acceptPaused && NowNs() - m_acceptPausedAt >= AcceptRetryMs * NsPerMs)
        ResumeAccepting();
}
