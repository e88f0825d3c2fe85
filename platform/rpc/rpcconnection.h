#pragma once
// The client's connection to the application server: where it points, whether it
// is open, and the exchange of one request frame for one reply frame. Server
// methods are run through prepared commands made on it (TRpcCommand).
#include "platform/limits.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcrequestidentity.h"
#include "platform/rpc/servermethodlist.h"
#include "platform/rpc/rpcstream.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <bitset>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TRpcCommand;

// A request recorded to be sent together with others.
struct TRpcRecordedCall {
    const TRpcMethod *method = nullptr;
    std::vector<TRpcValue> params;
    QByteArray identity;  // the request identity it carries
    bool prepare = false; // its method is not prepared on this connection yet
    // A read a reply kept already answered while it was noted: it travels only with a write
    // (which drops the kept reads).
    bool answeredFromKept = false;
};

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

    // Calls sent together (server/servercallbatch.h). While a recorder is set, a command's
    // ExecuteUpdate records its request there instead of sending it and leaves by
    // TRpcCallRecorded.
    std::vector<TRpcRecordedCall> *Recorder() const { return m_recorder; }
    // Returns the recorder it replaces.
    std::vector<TRpcRecordedCall> *SetRecorder(std::vector<TRpcRecordedCall> *recorder);

    // Many frames in one write, then every reply read in turn, each decoded for the method
    // of its frame (`methods` in frame order; a preparation names its method too). Error
    // replies are handed back as they came, except one after which the server closes: that
    // one raises its EServerError, as a failure to send or read raises; both close the
    // connection.
    std::vector<TRpcMessage> ExchangeMany(std::span<const TRpcByteSpan> frames,
                                          std::span<const TRpcMethod *const> methods);
    // A method whose preparation went out with calls sent together on the open connection.
    void MarkPreparedTogether(const TRpcMethod &method);
    bool PreparedTogether(const TRpcMethod &method) const;

    // Replies kept for calls the client will make (keyed by the fingerprint of the request:
    // its method and every parameter). A write's reply answers one call: an equal write later is
    // a new request. A read's reply answers every equal call (several kept for one request are
    // taken in turn, the last stays) until a request that writes goes out (DropKeptReads) or
    // the connection closes: no write of this client came between, so the answer is what the
    // call would read. A write's reply is its outcome and never goes stale; when it is dropped
    // unused, the identity the write carried is offered to the very same request
    // (rpcrequestidentity.h), so that sending it again is answered from its receipt, never
    // applied twice.
    void KeepReply(const QByteArray &fingerprint, TRpcMessage reply, const QByteArray &identity, bool writes);
    bool HasKeptReplies() const { return !m_kept.isEmpty(); }
    std::optional<TRpcMessage> TakeKeptReply(const QByteArray &fingerprint);
    // Whether a read's reply is kept for the request (it answers again when taken).
    bool KeepsReadReply(const QByteArray &fingerprint) const;
    void DropKeptReads();
    void DropKeptReplies();
    // Answers are numbered as they arrive: kept replies in the order they were sent together,
    // an answer off the network after every reply kept before it. A read answered by a reply
    // numbered after another was answered after that one on the server too (one connection's
    // requests are answered in turn).
    quint64 LastAnswerNumber() const { return m_lastAnswer; }
    void NoteAnswerOffNetwork() { m_lastAnswer = ++m_answers; }
    // The number of the read's reply kept for the request; nullopt when none is kept.
    std::optional<quint64> KeptReadNumber(const QByteArray &fingerprint) const;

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
    std::vector<TRpcRecordedCall> *m_recorder = nullptr;
    std::bitset<ServerMethodCount + 1> m_preparedTogether;
    struct TKeptReply {
        TRpcMessage reply;
        QByteArray identity;
        bool writes = false;
        quint64 number = 0;
    };
    QHash<QByteArray, QList<TKeptReply>> m_kept;
    quint64 m_answers = 0;
    quint64 m_lastAnswer = 0;
};

// What a command's ExecuteUpdate throws while the connection records: not an EAppError, so the
// call layer lets it through to the one who set the recorder.
struct TRpcCallRecorded {};
