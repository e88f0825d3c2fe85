#pragma once
// TCP stream over a POSIX socket. Calls block the calling thread with their own
// time-outs: receives block in the receive call itself (a slice at a time, by the
// socket's receive time-out), sends are non-blocking and wait with poll(). Between short
// slices of a wait the observer of rpcwait.h is told (it alone decides what else may run
// meanwhile) and may cancel the wait.
#include "platform/rpc/rpcstream.h"

class TRpcSocketStream final : public TRpcStream {
public:
    // Resolves the host, connects within timeouts.connectMs; ETransportError otherwise.
    static std::unique_ptr<TRpcSocketStream> Connect(const QString &host, int port, const TRpcTimeouts &timeouts);
    ~TRpcSocketStream() override;
    TRpcSocketStream(const TRpcSocketStream &) = delete;
    TRpcSocketStream &operator=(const TRpcSocketStream &) = delete;

    void SetTimeouts(const TRpcTimeouts &timeouts) override { m_timeouts = timeouts; }
    void WriteAll(const char *data, qsizetype size) override;
    void WriteGathered(std::span<const TRpcByteSpan> pieces) override;
    qsizetype ReadSome(char *data, qsizetype maxSize) override;

private:
    TRpcSocketStream(int fd, const TRpcTimeouts &timeouts, QString peer);
    void Wait(short events, const char *doing);
    // Sets the socket's receive time-out when it differs from the one set last.
    void SetReceiveTimeout(int ms);

    // The longest blocking receive while no observer watches: the time-outs are checked
    // after it, and it stays the same from call to call (no option to set again).
    static constexpr int QuietReceiveSliceMs = 1000;

    int m_fd = -1;
    int m_receiveTimeoutMs = 0; // 0: none set (blocks without end)
    TRpcTimeouts m_timeouts;
    QString m_peer;
};

// The factory the connection uses unless a test gives another.
TRpcStreamFactory RpcTcpStreamFactory();
