#pragma once
// The client's connection to the application server: where it points, whether it
// is open, and the exchange of one request frame for one reply frame. Server
// methods are run through prepared commands made on it (TRpcCommand).
#include "platform/limits.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcrequestidentity.h"
#include "platform/rpc/rpcstream.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TRpcCommand;

class TRpcConnection {
public:
    TRpcConnection();
    ~TRpcConnection();
    TRpcConnection(const TRpcConnection &) = delete;
    TRpcConnection &operator=(const TRpcConnection &) = delete;

    // Where the next Open connects; changing them does not touch an open connection.
    const QString &HostName() const { return m_hostName; }
    void SetHostName(const QString &host) { m_hostName = host; }
    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }
    const TRpcTimeouts &Timeouts() const { return m_timeouts; }
    // Applies from the next wait on, also to an open connection.
    void SetTimeouts(const TRpcTimeouts &timeouts);
    // Tests replace the TCP socket with their own streams.
    void SetStreamFactory(TRpcStreamFactory factory);
    // The largest frame sent or accepted; tests lower it to probe the limit.
    void SetMaxFrameBytes(uint32_t bytes) { m_maxFrameBytes = bytes; }
    uint32_t MaxFrameBytes() const { return m_maxFrameBytes; }

    // Connects when closed (ETransportError when that fails); does nothing when open.
    // Opening and every exchange are one attempt of rpcwait.h unless the caller's attempt
    // scope is open already. While one waits, another open or exchange on this connection
    // (started by something the wait let run) is refused with a Busy failure and a Close
    // from it is ignored.
    void Open();
    void Close();
    bool Connected() const { return m_stream != nullptr; }
    // Counts the opens: commands prepared on an earlier open refuse to run.
    quint64 Generation() const { return m_generation; }

    std::unique_ptr<TRpcCommand> CreateCommand();

    // The identities of the requests executed on this connection: they outlive a close, as
    // the second attempt of a call reopens the connection and sends the same request.
    TRpcRequestIdentities &RequestIdentities() { return m_requestIdentities; }

    // Sends one request frame and reads the reply, decoded for `method`. A transport or
    // decoding failure closes the connection and raises; an error reply raises EServerError
    // with the server's text (and closes when the server said it closes).
    TRpcMessage Exchange(const QByteArray &requestFrame, const TRpcMethod &method);
    // The same for a frame in pieces, sent by one gathered write.
    TRpcMessage Exchange(const TRpcOutgoingFrame &requestFrame, const TRpcMethod &method);
    // A method's preparation and its first request sent together, in one write, and both
    // replies read: one round trip instead of two. A preparation the server refuses raises
    // its EServerError and closes the connection (the request behind it was refused too).
    TRpcMessage ExchangeAfterPrepare(const QByteArray &prepareFrame, const TRpcOutgoingFrame &requestFrame,
                                     const TRpcMethod &method);

private:
    TRpcMessage ExchangePieces(std::span<const TRpcByteSpan> requestFrame, const TRpcMethod &method,
                               bool preparedFirst = false);
    QByteArray ReadFramePayload();
    void RefuseNestedUse() const;

    QString m_hostName = QStringLiteral("localhost");
    int m_port = 605;
    TRpcTimeouts m_timeouts;
    uint32_t m_maxFrameBytes = TesmoraLimits::MaxFrameBytes;
    TRpcStreamFactory m_factory;
    std::unique_ptr<TRpcStream> m_stream;
    QByteArray m_pending; // bytes read past the last frame (only a misbehaving server sends them)
    quint64 m_generation = 0;
    TRpcRequestIdentities m_requestIdentities;
    int m_inUse = 0; // opens and exchanges under way (more than one only while a call waits)
};
