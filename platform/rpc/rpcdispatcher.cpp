/*
 * Splits received bytes into length-prefixed frames and turns each decoded request into a reply.
 * TRpcFrameBuffer keeps bytes after the consumed prefix m_start. Bytes arrive either by Append or
 * by reading straight into room from Reserve, which Commit then trims. TakeFrame hands out one
 * payload at a time. TRpcDispatcher::Handle decodes a payload and refuses undecodable ones with a
 * closing error. Answer serves Prepare by marking the method in the session's bitset, and serves
 * Execute only for marked methods, after consulting the hook; errors raised by the method become
 * replies that keep the connection open.
 */
#include "platform/rpc/rpcdispatcher.h"

#include "platform/errors.h"
#include "platform/rpc/rpcbuffers.h"

#include <algorithm>
#include <exception>

namespace {
// Frames up to this size get their whole room as soon as their length is known.
constexpr qsizetype UpfrontBytes = 16 * 1024 * 1024;
} // namespace

std::optional<QByteArray> TRpcFrameBuffer::TakeFrame()
{
    // Only bytes after m_start count; the front holds frames already handed out.
    const qsizetype available = m_bytes.size() - m_start;
    if (available < RpcFrameHeaderBytes)
        return std::nullopt;
    const uint32_t length = RpcFramePayloadLength(m_bytes.constData() + m_start, m_max);
    if (available - RpcFrameHeaderBytes < qsizetype(length)) {
        // Make room for the rest at once (up to a bound): a large packet then arrives
        // without the buffer being copied at every growth.
        const qsizetype wanted = m_start + RpcFrameHeaderBytes + qsizetype(length);
        // Grows only when capacity is short, and only for lengths up to UpfrontBytes; a larger
        // frame grows as its bytes arrive. Example: m_start 0 with a 1000-byte length reserves
        // header plus 1000 bytes.
        if (wanted > m_bytes.capacity() && qsizetype(length) <= UpfrontBytes)
            RpcReserveBytes(m_bytes, wanted);
        return std::nullopt;
    }
    const qsizetype end = m_start + RpcFrameHeaderBytes + qsizetype(length);
    // end equal to the size means no byte of a following frame is buffered yet.
    if (end == m_bytes.size()) {
        // The usual case: the frame is all that is buffered. Hand the buffer over and drop
        // its front, which costs no copy.
        QByteArray payload = std::move(m_bytes);
        // Gives m_bytes a fresh empty array after the move, so later appends start from a defined
        // state.
        m_bytes = QByteArray();
        // Drops the consumed prefix and the header, leaving exactly `length` bytes.
        payload.remove(0, m_start + RpcFrameHeaderBytes);
        m_start = 0;
        return payload;
    }
    // Bytes of a further frame follow, so the payload is copied out and the buffer stays.
    QByteArray payload = m_bytes.mid(m_start + RpcFrameHeaderBytes, qsizetype(length));
    m_start = end;
    // Compacts only when the consumed prefix passes 1 MiB and half the buffer. Example: 3 MiB
    // buffered with m_start at 2 MiB is compacted; with m_start at 512 KiB it is left as is.
    if (m_start > 1024 * 1024 && m_start > m_bytes.size() / 2) {
        m_bytes.remove(0, m_start);
        m_start = 0;
    }
    return payload;
}

char *TRpcFrameBuffer::Reserve(qsizetype size)
{
    const qsizetype old = m_bytes.size();
    const char *before = m_bytes.constData();
    m_bytes.resize(old + size);
    // A moved data pointer means resize reallocated; only then is the buffer passed to
    // RpcAdviseLargeBuffer.
    if (m_bytes.constData() != before)
        RpcAdviseLargeBuffer(m_bytes); // grown: the new room is not written yet
    return m_bytes.data() + old;
}

void TRpcFrameBuffer::Commit(qsizetype reserved, qsizetype used)
{
    // Removes the unread tail of the reservation; a negative `used` counts as 0, so the whole
    // reservation goes. Example: reserved 4096, used 1000 chops 3096.
    m_bytes.chop(reserved - std::max<qsizetype>(used, 0));
}

TRpcDispatchResult TRpcDispatcher::Refuse(const QString &why)
{
    TRpcDispatchResult result;
    result.reply = EncodeRpcError(why, true);
    // Every refusal asks the caller to close the connection.
    result.close = true;
    return result;
}

TRpcDispatchResult TRpcDispatcher::Handle(TRpcServerSession &session, const char *payload, size_t size)
{
    TRpcMessage request;
    try {
        request = DecodeRpcRequest(payload, size);
    } catch (const EDecodeError &e) {
        // Only decode errors become a closing refusal; other exceptions leave Handle.
        return Refuse(e.message());
    }
    return Answer(session, request);
}

TRpcDispatchResult TRpcDispatcher::Handle(TRpcServerSession &session, QByteArray payload)
{
    TRpcMessage request;
    try {
        // The moved buffer lets the decoder take the payload over instead of copying it.
        request = DecodeRpcRequest(std::move(payload));
    } catch (const EDecodeError &e) {
        return Refuse(e.message());
    }
    return Answer(session, request);
}

TRpcDispatchResult TRpcDispatcher::Answer(TRpcServerSession &session, TRpcMessage &request)
{
    TRpcDispatchResult result;
    if (request.kind == TRpcMessageKind::Prepare) {
        // Counted for every Prepare, whether it succeeds or not.
        ++session.prepareCount;
        // An unknown method or mismatched signature gets an error reply but no close, so the
        // client can go on.
        if (!request.method) {
            result.reply = EncodeRpcError(QStringLiteral("The server offers no method \"%1\".").arg(request.errorText), false);
        } else if (request.signature != RpcSignature(*request.method)) {
            result.reply = EncodeRpcError(QStringLiteral("\"%1\" has other parameters on this server.").arg(request.errorText),
                                          false);
        } else {
            // The method's number indexes the bit that later Executes check.
            session.prepared.set(size_t(request.method->number));
            result.reply = EncodeRpcPrepared(*request.method);
        }
        return result;
    }

    const TRpcMethod &method = *request.method;
    // Executing an unprepared method refuses and closes the connection.
    if (!session.prepared.test(size_t(method.number)))
        return Refuse(QStringLiteral("%1 was executed before it was prepared.").arg(QLatin1StringView(method.name)));
    // Counted before the hook, so Drop and Stall calls are counted too.
    ++session.executeCount;
    result.method = &method;
    const TRpcHookAction action = m_beforeExecute ? m_beforeExecute(method) : TRpcHookAction::Run;
    if (action == TRpcHookAction::Drop) {
        result.close = true;
        return result;
    }
    if (action == TRpcHookAction::Stall) {
        result.stall = true;
        return result;
    }
    try {
        const TServerMethodsBase::TRequestIdentityScope identity(request.requestIdentity);
        // The connection state is created on the first Execute and kept in the session for later
        // calls.
        if (!session.state)
            session.state = m_methods.NewConnectionState(session.peer);
        const TServerMethodsBase::TConnectionScope connection(session.state.get());
        const std::optional<TRpcValue> value = m_methods.Serve(method, request.values, m_takeTurn);
        // m_replyRoom is reused as the encoding buffer, which is why dispatcher calls must not
        // overlap.
        result.reply = EncodeRpcReturned(method, RpcReplyValues(method, request.values, value), &m_replyRoom);
    } catch (const EAppError &e) {
        result.reply = EncodeRpcError(e.message(), false);
    } catch (const std::exception &e) {
        result.reply = EncodeRpcError(QString::fromLocal8Bit(e.what()), false);
    } catch (...) {
        result.reply = EncodeRpcError(QStringLiteral("The server failed to run %1.").arg(QLatin1StringView(method.name)),
                                      false);
    }
    // DropReply is applied only after the call has run.
    if (action == TRpcHookAction::DropReply) {
        // The call ran (and committed); its answer is lost with the connection.
        result.reply.clear();
        result.close = true;
        result.replyDropped = true;
    }
    return result;
}
