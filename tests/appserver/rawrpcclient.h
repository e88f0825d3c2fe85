#pragma once
// A client connection to a stand-in server as a plain loopback socket, sending exactly the
// bytes a test needs and reading frames back with a deadline, so that a server that never
// answers fails a test instead of hanging it. Calls the echo method (ServerTest3), or any
// method with the values a test gives.
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcdispatcher.h"
#include "platform/scram.h"

#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <optional>
#include <vector>

namespace RawRpc {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

inline const TRpcMethod &Echo()
{
    return *FindServerMethod(u"ServerTest3");
}

class TRawClient {
public:
    // Connects (within a deadline); with `wait` false the connection is only started, for
    // many at once. `source`: the loopback address the connection comes from (another one
    // than 127.0.0.1 stands for another machine).
    explicit TRawClient(int port, bool wait = true, const char *source = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (source) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &from.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int rc = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        m_connected = rc == 0 || (!wait && errno == EINPROGRESS);
        if (rc != 0 && wait && errno == EINPROGRESS) {
            pollfd p{m_fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            m_connected = ::poll(&p, 1, 20000) == 1 && ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                          error == 0;
        }
        const int flags = ::fcntl(m_fd, F_GETFL);
        ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    ~TRawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TRawClient(const TRawClient &) = delete;
    TRawClient &operator=(const TRawClient &) = delete;

    bool Connected() const { return m_connected; }

    bool Send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    void HalfClose() { ::shutdown(m_fd, SHUT_WR); }

    // Reads until `frames` more frames are in or the server closes (or the deadline
    // passes); returns the frames read.
    std::vector<QByteArray> Read(size_t frames, std::chrono::milliseconds deadline = 20s)
    {
        std::vector<QByteArray> got;
        const auto end = TClock::now() + deadline;
        while (got.size() < frames && !m_closed) {
            while (got.size() < frames) {
                std::optional<QByteArray> frame = m_frames.TakeFrame();
                if (!frame)
                    break;
                got.push_back(std::move(*frame));
            }
            if (got.size() >= frames)
                break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now());
            if (left <= 0ms)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0)
                m_frames.Append(chunk, n);
            else if (n == 0 || errno != EINTR)
                m_closed = true;
        }
        while (got.size() < frames) {
            std::optional<QByteArray> frame = m_frames.TakeFrame();
            if (!frame)
                break;
            got.push_back(std::move(*frame));
        }
        return got;
    }
    // True once the server has closed the connection (or after the deadline, false).
    bool ClosedByServer(std::chrono::milliseconds deadline = 20s)
    {
        Read(size_t(-1), deadline);
        return m_closed;
    }

    // Prepares the echo on this connection once, then calls it; the text echoed, or why not.
    QString Call(const QString &text)
    {
        QByteArray request = m_prepared ? QByteArray() : EncodeRpcPrepare(Echo());
        request += EncodeRpcExecute(Echo(), {text});
        if (!Send(request))
            return QStringLiteral("<cannot send>");
        const size_t wanted = m_prepared ? 1 : 2;
        m_prepared = true;
        const std::vector<QByteArray> frames = Read(wanted);
        if (frames.size() < wanted)
            return QStringLiteral("<no answer>");
        const TRpcMessage reply = DecodeRpcReply(frames.back().constData(), size_t(frames.back().size()), Echo());
        if (reply.kind != TRpcMessageKind::Returned)
            return QStringLiteral("<error: %1>").arg(reply.errorText);
        return std::get<QString>(reply.values.at(0));
    }

    // Prepares the method on this connection once, then runs it with every parameter's value;
    // the decoded reply (its values: the Var parameters, then the result), or nullopt when the
    // server closed the connection (or the deadline passed) without answering. With a request
    // identity the Execute carries it, as the client's call layer sends every attempt of a call.
    std::optional<TRpcMessage> Invoke(const TRpcMethod &method, const std::vector<TRpcValue> &values,
                                      const QByteArray &requestIdentity = {})
    {
        const bool prepare = std::find(m_preparedMethods.begin(), m_preparedMethods.end(), method.number) ==
                             m_preparedMethods.end();
        QByteArray request = prepare ? EncodeRpcPrepare(method) : QByteArray();
        request += EncodeRpcExecute(method, values, TesmoraLimits::MaxFrameBytes, requestIdentity);
        if (!Send(request))
            return std::nullopt;
        const size_t wanted = prepare ? 2 : 1;
        const std::vector<QByteArray> frames = Read(wanted);
        if (frames.size() < wanted)
            return std::nullopt;
        if (prepare)
            m_preparedMethods.push_back(method.number);
        return DecodeRpcReply(frames.back().constData(), size_t(frames.back().size()), method);
    }

    // Opens an account set as the client does, proving its password: the answer of
    // ServerCheckDatabase (empty: opened, the server's own proof checked; "<no answer>" when none
    // came; "<server not proved>" for an opening without the server's proof) and the code.
    QString OpenAccountSet(const QString &name, const QString &password, qint64 &code)
    {
        TScramClient scram(name, password);
        const QString answer = OpenAccountSet(name, scram, code);
        if (!answer.startsWith(QStringLiteral("v=")))
            return answer;
        return scram.VerifyServerFinal(answer) ? QString() : QStringLiteral("<server not proved>");
    }
    // The same with the exchange's client given; the answer as it came ("v=..." when opened).
    QString OpenAccountSet(const QString &name, TScramClient &scram, qint64 &code)
    {
        const std::optional<TRpcMessage> first = Invoke(*FindServerMethod(u"ServerLogInBegin"),
                                                        {qint32(653), name, qint32(0), QStringLiteral("n,,") + scram.ClientFirstBare()});
        if (!first || first->kind != TRpcMessageKind::Returned)
            return QStringLiteral("<no answer>");
        const QString proof = scram.ClientFinal(std::get<QString>(first->values.back())).value_or(QString());
        const std::optional<TRpcMessage> reply =
            Invoke(*FindServerMethod(u"ServerCheckDatabase"),
                   {qint32(653), name, proof, qint64(0), qint64(0), QString(), false, false, false});
        if (!reply || reply->kind != TRpcMessageKind::Returned)
            return QStringLiteral("<no answer>");
        code = std::get<qint64>(reply->values.at(1));
        return std::get<QString>(reply->values.back());
    }
    // Logs an employee in on the account set opened: the server's final message ("v=..."), or
    // "e=..." when refused.
    QString LogIn(int employeeNo, const QString &password)
    {
        TScramClient scram(QString::number(employeeNo), password);
        const std::optional<TRpcMessage> first =
            Invoke(*FindServerMethod(u"ServerLogInBegin"),
                   {qint32(653), QString(), qint32(employeeNo), QStringLiteral("n,,") + scram.ClientFirstBare()});
        if (!first || first->kind != TRpcMessageKind::Returned)
            return QStringLiteral("e=<no answer>");
        const QString proof = scram.ClientFinal(std::get<QString>(first->values.back())).value_or(QString());
        const std::optional<TRpcMessage> reply = Invoke(*FindServerMethod(u"ServerLogInProve"),
                                                        {qint32(653), qint32(employeeNo), scram.ClientFirstBare(), proof});
        return reply && reply->kind == TRpcMessageKind::Returned ? std::get<QString>(reply->values.back())
                                                                 : QStringLiteral("e=<no answer>");
    }
    // The demo's administrator logged in on the account set of that name; its code, 0 when
    // either step was refused.
    qint64 LogInAsAdministrator(const QString &name, const QString &password)
    {
        qint64 code = 0;
        if (!OpenAccountSet(name, password, code).isEmpty())
            return 0;
        return LogIn(1, QStringLiteral("admin")).startsWith(QStringLiteral("v=")) ? code : 0;
    }

private:
    std::vector<int> m_preparedMethods;
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    bool m_prepared = false;
    TRpcFrameBuffer m_frames;
};

} // namespace RawRpc
