#pragma once
// The server side of one connection: collects frames from the bytes received, decodes
// each request, runs it on a TServerMethodsBase and encodes the reply. Bad input never
// escapes as an exception: it is answered with an error frame and the connection is
// to be closed.
#include "platform/limits.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/servermethodsbase.h"

#include <QByteArray>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>

// Splits the received bytes into frame payloads.
class TRpcFrameBuffer {
public:
    explicit TRpcFrameBuffer(uint32_t maxFrameBytes = TesmoraLimits::MaxFrameBytes) : m_max(maxFrameBytes) {}
    void Append(const char *data, qsizetype size) { m_bytes.append(data, size); }
    // Room for up to `size` more bytes at the end, to read into directly; Commit then
    // keeps the `used` bytes actually read.
    char *Reserve(qsizetype size);
    void Commit(qsizetype reserved, qsizetype used);
    // Bytes that fit behind the buffered ones without growing the buffer (the rest of a
    // frame whose room was reserved when its header came in).
    qsizetype Room() const { return m_bytes.capacity() - m_bytes.size(); }
    // The next complete payload, nullopt while it is incomplete; EDecodeError for a header
    // that is empty or past the limit (known as soon as its four bytes are in).
    std::optional<QByteArray> TakeFrame();
    qsizetype Buffered() const { return m_bytes.size(); }

private:
    uint32_t m_max;
    QByteArray m_bytes;
    qsizetype m_start = 0; // consumed bytes at the front, dropped in batches
};

// Per-connection state: the methods this connection has prepared, and what the server keeps
// of the connection between its calls.
struct TRpcServerSession {
    std::bitset<ServerMethodCount + 1> prepared;
    std::unique_ptr<TServerMethodsBase::TConnectionState> state;
    QString peer; // the address the connection comes from; empty in process
    int prepareCount = 0;
    int executeCount = 0;
};

enum class TRpcHookAction {
    Run,       // run the request and answer it
    Drop,      // close the connection without an answer
    Stall,     // keep the connection, never answer
    DropReply, // run the request, then close the connection without its answer
};

struct TRpcDispatchResult {
    QByteArray reply; // empty for Drop, Stall and DropReply
    bool close = false;
    bool stall = false;
    bool replyDropped = false;          // DropReply: the call ran, its answer was not sent
    const TRpcMethod *method = nullptr; // an Execute's method
};

// One dispatcher serves every connection of a server thread; its calls must not overlap
// (it keeps the last reply's buffer to write the next one into).
class TRpcDispatcher {
public:
    explicit TRpcDispatcher(TServerMethodsBase &methods) : m_methods(methods) {}

    // Consulted before each Execute (never before Prepare): lets a test server drop or hold a call.
    void SetBeforeExecute(std::function<TRpcHookAction(const TRpcMethod &)> hook) { m_beforeExecute = std::move(hook); }
    // Where an Execute waits for its turn (TServerMethodsBase::Serve); without one every
    // call runs at once.
    void SetTurnTaker(TRpcTurnTaker takeTurn) { m_takeTurn = std::move(takeTurn); }

    TRpcDispatchResult Handle(TRpcServerSession &session, const char *payload, size_t size);
    // The same with the payload's buffer handed over: a large packet in it becomes the
    // parameter's value without a copy.
    TRpcDispatchResult Handle(TRpcServerSession &session, QByteArray payload);
    // The answer to bytes that do not form a frame: an error, then the connection closes.
    static TRpcDispatchResult Refuse(const QString &why);

private:
    TRpcDispatchResult Answer(TRpcServerSession &session, TRpcMessage &request);

    TServerMethodsBase &m_methods;
    std::function<TRpcHookAction(const TRpcMethod &)> m_beforeExecute;
    TRpcTurnTaker m_takeTurn;
    QByteArray m_replyRoom; // the last Returned frame, reused once the socket let go of it
};
