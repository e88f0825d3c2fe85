/*
 * Implements the stream over a POSIX TCP socket. Connect resolves the host and tries each address
 * in turn through ConnectOne, which connects without blocking and then waits. ConnectOne then
 * switches the socket back to blocking, so that receives can block for one slice of the wait under
 * SO_RCVTIMEO. Sends pass MSG_DONTWAIT and, when the buffer is full, wait in Wait through
 * RpcWaitReady. ReadSome splits its wait into slices with TRpcWaitSlices. The failures raised here
 * are ETransportError, whose kind (Cancelled, TimedOut, Lost, Unreachable) tells the caller what
 * happened.
 */
#include "platform/rpc/rpcsocketstream.h"

#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcwait.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QVarLengthArray>
#include <algorithm>
#include <climits>

namespace {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a wait that did not end ready means, for the messages below.
ETransportError WaitError(TRpcWaitEnd end, const QString &peer, const char *doing, int inactivityMs)
{
    switch (end) {
    case TRpcWaitEnd::Cancelled:
        return ETransportError(QStringLiteral("Waiting for %1 was cancelled while %2.").arg(peer, QLatin1StringView(doing)),
                               TTransportFailure::Cancelled);
    case TRpcWaitEnd::DeadlinePassed:
        return ETransportError(QStringLiteral("%1 did not finish within the time allowed for one attempt while %2.")
                                   .arg(peer, QLatin1StringView(doing)),
                               TTransportFailure::TimedOut);
    case TRpcWaitEnd::Idle:
        return ETransportError(QStringLiteral("No answer from %1 within %2 seconds while %3.")
                                   .arg(peer)
                                   .arg(inactivityMs / 1000.0)
                                   .arg(QLatin1StringView(doing)),
                               TTransportFailure::TimedOut);
    case TRpcWaitEnd::Failed:
    // Failed and Ready fall through to a lost connection, reported with errno as the last failed
    // call left it.
    case TRpcWaitEnd::Ready:
        break;
    }
    return ETransportError(QStringLiteral("Connection to %1 failed: %2").arg(peer, ErrnoText(errno)),
                           TTransportFailure::Lost);
}

// Connects one resolved address; returns the socket or -1 with the reason in error.
// A cancel or the attempt's deadline ends the whole connect (ETransportError).
int ConnectOne(const addrinfo &address, int timeoutMs, const QString &peer, int &error)
{
    // Created non-blocking so that connect returns at once and the wait for it can be timed and
    // cancelled.
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        // EINPROGRESS means the connection is underway; any other error rejects only this address.
        if (errno != EINPROGRESS) {
            error = errno;
            ::close(fd);
            return -1;
        }
        const TRpcWaitEnd end = RpcWaitReady(fd, POLLOUT, timeoutMs, peer);
        // A cancel or a passed deadline ends the whole Connect by throwing; other failures move on
        // to the next address.
        if (end == TRpcWaitEnd::Cancelled || end == TRpcWaitEnd::DeadlinePassed) {
            ::close(fd);
            throw WaitError(end, peer, "connecting", timeoutMs);
        }
        if (end != TRpcWaitEnd::Ready) {
            // Idle is reported as ETIMEDOUT, so the final message reads as a time-out.
            error = end == TRpcWaitEnd::Idle ? ETIMEDOUT : errno;
            ::close(fd);
            return -1;
        }
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError != 0) {
            error = soError;
            ::close(fd);
            return -1;
        }
    }
    // Calls are small request/answer pairs: send each frame at once.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Receives block, each for a slice of the wait (the socket's receive time-out), so an
    // answer that is on its way costs one receive instead of a failed one, a poll and
    // another; sends stay non-blocking by their flags.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::unique_ptr<TRpcSocketStream> TRpcSocketStream::Connect(const QString &host, int port,
                                                            const TRpcTimeouts &timeouts)
{
    const QString peer = QStringLiteral("%1:%2").arg(host).arg(port);
    // Checked before resolving, because AI_NUMERICSERV takes the port only as a number string.
    if (port < 1 || port > 65535)
        throw ETransportError(QStringLiteral("Cannot connect to %1: invalid port.").arg(peer),
                              TTransportFailure::Unreachable);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (rc != 0)
        throw ETransportError(
            QStringLiteral("Cannot connect to %1: %2").arg(peer, QString::fromLocal8Bit(::gai_strerror(rc))),
            TTransportFailure::Unreachable);
    int error = 0;
    int fd = -1;
    try {
        // Tries addresses in the resolver's order and stops at the first connected socket; error
        // keeps the reason from the last address tried.
        for (const addrinfo *a = found; a && fd < 0; a = a->ai_next)
            fd = ConnectOne(*a, timeouts.connectMs, peer, error);
    } catch (...) {
        ::freeaddrinfo(found);
        throw;
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        throw ETransportError(QStringLiteral("Cannot connect to %1: %2").arg(peer, ErrnoText(error)),
                              TTransportFailure::Unreachable);
    // The stream takes over the descriptor and closes it in its destructor.
    return std::unique_ptr<TRpcSocketStream>(new TRpcSocketStream(fd, timeouts, peer));
}

TRpcSocketStream::TRpcSocketStream(int fd, const TRpcTimeouts &timeouts, QString peer)
    : m_fd(fd), m_timeouts(timeouts), m_peer(std::move(peer))
{
}

TRpcSocketStream::~TRpcSocketStream()
{
    ::close(m_fd);
}

void TRpcSocketStream::Wait(short events, const char *doing)
{
    const TRpcWaitEnd end = RpcWaitReady(m_fd, events, m_timeouts.readMs, m_peer);
    if (end != TRpcWaitEnd::Ready)
        throw WaitError(end, m_peer, doing, m_timeouts.readMs);
}

void TRpcSocketStream::WriteAll(const char *data, qsizetype size)
{
    while (size > 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT keeps the
        // blocking socket from blocking here, leaving the wait to Wait.
        const ssize_t sent = ::send(m_fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            size -= sent;
            continue;
        }
        // An interrupted send is simply retried.
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Wait(POLLOUT, "sending");
            continue;
        }
        throw ETransportError(QStringLiteral("Connection to %1 lost while sending: %2").arg(m_peer, ErrnoText(errno)),
                              TTransportFailure::Lost);
    }
}

void TRpcSocketStream::WriteGathered(std::span<const TRpcByteSpan> pieces)
{
    // Empty pieces are left out, so every vector carries bytes.
    QVarLengthArray<iovec, 8> vectors;
    for (const TRpcByteSpan &piece : pieces) {
        if (piece.size > 0)
            vectors.push_back({const_cast<char *>(piece.data), size_t(piece.size)});
    }
    qsizetype next = 0; // the first vector not wholly sent
    while (next < vectors.size()) {
        msghdr message{};
        message.msg_iov = vectors.data() + next;
        // At most IOV_MAX vectors go in one call; the rest follow in later rounds.
        message.msg_iovlen = size_t(std::min<qsizetype>(vectors.size() - next, IOV_MAX));
        const ssize_t sent = ::sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            // For vectors of 10 and 20 bytes with 15 sent, the first is passed with 5 left over,
            // and the second then starts 5 bytes in, with 15 bytes still to go.
            auto left = size_t(sent);
            while (next < vectors.size() && left >= vectors[next].iov_len)
                left -= vectors[next++].iov_len;
            if (left > 0) {
                vectors[next].iov_base = static_cast<char *>(vectors[next].iov_base) + left;
                vectors[next].iov_len -= left;
            }
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Wait(POLLOUT, "sending");
            continue;
        }
        throw ETransportError(QStringLiteral("Connection to %1 lost while sending: %2").arg(m_peer, ErrnoText(errno)),
                              TTransportFailure::Lost);
    }
}

void TRpcSocketStream::SetReceiveTimeout(int ms)
{
    if (ms == m_receiveTimeoutMs)
        return;
    // Splits ms into seconds and microseconds: 1500 gives 1 s and 500000 us.
    const timeval limit{ms / 1000, (ms % 1000) * 1000};
    // The cached value changes only when the option was actually set, so a failed set is tried
    // again next time.
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0)
        m_receiveTimeoutMs = ms;
}

qsizetype TRpcSocketStream::ReadSome(char *data, qsizetype maxSize)
{
    // Before fills sliceMs and returns an end only when the whole wait is already over.
    TRpcWaitSlices wait(m_timeouts.readMs, m_peer, QuietReceiveSliceMs);
    for (;;) {
        int sliceMs = 0;
        const std::optional<TRpcWaitEnd> over = wait.Before(sliceMs);
        // A wait that is over before it blocks still takes what has arrived.
        if (!over)
            SetReceiveTimeout(sliceMs);
        // Once the wait is over, MSG_DONTWAIT takes only bytes already there; otherwise the
        // receive blocks for up to the slice under SO_RCVTIMEO.
        const ssize_t got = ::recv(m_fd, data, size_t(maxSize), over ? MSG_DONTWAIT : 0);
        if (got > 0)
            return got;
        // A return of 0 from recv is an orderly close by the peer, not a time-out.
        if (got == 0)
            throw ETransportError(QStringLiteral("The server %1 closed the connection.").arg(m_peer),
                                  TTransportFailure::Lost);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The slice passed without a byte.
            const std::optional<TRpcWaitEnd> end = over ? over : wait.After();
            if (end)
                throw WaitError(*end, m_peer, "waiting for the answer", m_timeouts.readMs);
            continue;
        }
        throw ETransportError(QStringLiteral("Connection to %1 lost: %2").arg(m_peer, ErrnoText(errno)),
                              TTransportFailure::Lost);
    }
}

TRpcStreamFactory RpcTcpStreamFactory()
{
    return [](const QString &host, int port, const TRpcTimeouts &timeouts) -> std::unique_ptr<TRpcStream> {
        // The socket stream is returned through its base class, as the factory type requires.
        return TRpcSocketStream::Connect(host, port, timeouts);
    };
}
