#include "platform/rpc/rpcconnection.h"

#include "platform/errors.h"
#include "platform/rpc/rpcbuffers.h"
#include "platform/rpc/rpccommand.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcsocketstream.h"
#include "platform/rpc/rpcwait.h"

#include <algorithm>

namespace {
// Room reserved for a frame as soon as its length is known. Frames up to this size are
// read into one allocation; a larger one grows in steps as its bytes arrive, so a peer
// that announces a huge frame and then stalls has cost little memory.
constexpr qsizetype UpfrontBytes = 16 * 1024 * 1024;
constexpr qsizetype FirstReadStep = 64 * 1024;
} // namespace

TRpcConnection::TRpcConnection() : m_factory(RpcTcpStreamFactory()) {}

TRpcConnection::~TRpcConnection() = default;

void TRpcConnection::SetStreamFactory(TRpcStreamFactory factory)
{
    m_factory = std::move(factory);
}

namespace {
// Marks the connection as in use for the length of an open or an exchange.
class TInUse {
public:
    explicit TInUse(int &depth) : m_depth(depth) { ++m_depth; }
    ~TInUse() { --m_depth; }
    TInUse(const TInUse &) = delete;
    TInUse &operator=(const TInUse &) = delete;

private:
    int &m_depth;
};
} // namespace

void TRpcConnection::RefuseNestedUse() const
{
    // Only something run while a call waits (its observer's doing) gets here: the stream
    // holds that call's half-read answer and must not be touched.
    if (m_inUse > 0)
        throw ETransportError(QStringLiteral("A call to %1:%2 started while another one was waiting for its answer.")
                                  .arg(m_hostName)
                                  .arg(m_port),
                              TTransportFailure::Busy);
}

void TRpcConnection::SetTimeouts(const TRpcTimeouts &timeouts)
{
    m_timeouts = timeouts;
    if (m_stream && m_inUse == 0)
        m_stream->SetTimeouts(timeouts);
}

void TRpcConnection::Open()
{
    if (m_stream)
        return;
    RefuseNestedUse();
    TInUse inUse(m_inUse);
    TRpcWaitScope waiting(m_timeouts.attemptMs);
    m_pending.clear();
    DropKeptReplies();
    m_preparedTogether.reset();
    m_stream = m_factory(m_hostName, m_port, m_timeouts);
    if (!m_stream)
        throw ETransportError(QStringLiteral("Cannot connect to %1:%2.").arg(m_hostName).arg(m_port),
                              TTransportFailure::Unreachable);
    ++m_generation;
}

void TRpcConnection::Close()
{
    if (m_inUse > 0)
        return; // a nested failure: the waiting call owns the stream and closes it itself
    m_stream.reset();
    m_pending.clear();
    DropKeptReplies();
    m_preparedTogether.reset();
}

std::vector<TRpcRecordedCall> *TRpcConnection::SetRecorder(std::vector<TRpcRecordedCall> *recorder)
{
    std::swap(m_recorder, recorder);
    return recorder;
}

void TRpcConnection::MarkPreparedTogether(const TRpcMethod &method)
{
    m_preparedTogether.set(size_t(method.number));
}

bool TRpcConnection::PreparedTogether(const TRpcMethod &method) const
{
    return m_preparedTogether.test(size_t(method.number));
}

void TRpcConnection::KeepReply(const QByteArray &fingerprint, TRpcMessage reply, const QByteArray &identity,
                               bool writes)
{
    m_kept[fingerprint].append({std::move(reply), identity, writes, ++m_answers});
}

std::optional<TRpcMessage> TRpcConnection::TakeKeptReply(const QByteArray &fingerprint)
{
    const auto it = m_kept.find(fingerprint);
    if (it == m_kept.end())
        return std::nullopt;
    m_lastAnswer = it->first().number;
    if (it->size() == 1 && !it->first().writes)
        return it->first().reply; // a read's last reply answers again
    TRpcMessage reply = std::move(it->first().reply);
    it->removeFirst();
    if (it->isEmpty())
        m_kept.erase(it);
    return reply;
}

bool TRpcConnection::KeepsReadReply(const QByteArray &fingerprint) const
{
    const auto it = m_kept.constFind(fingerprint);
    return it != m_kept.cend() && !it->isEmpty() && !it->first().writes;
}

std::optional<quint64> TRpcConnection::KeptReadNumber(const QByteArray &fingerprint) const
{
    const auto it = m_kept.constFind(fingerprint);
    if (it == m_kept.cend() || it->isEmpty() || it->first().writes)
        return std::nullopt;
    return it->first().number;
}

void TRpcConnection::DropKeptReads()
{
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        it->removeIf([](const TKeptReply &kept) { return !kept.writes; });
        it = it->isEmpty() ? m_kept.erase(it) : std::next(it);
    }
}

void TRpcConnection::DropKeptReplies()
{
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
        for (const TKeptReply &kept : it.value())
            if (kept.writes)
                m_requestIdentities.Offer(it.key(), kept.identity);
    m_kept.clear();
}

std::vector<TRpcMessage> TRpcConnection::ExchangeMany(std::span<const TRpcByteSpan> frames,
                                                      std::span<const TRpcMethod *const> methods)
{
    RefuseNestedUse();
    if (!m_stream)
        throw ETransportError(QStringLiteral("Not connected to the server."));
    std::vector<TRpcMessage> replies;
    replies.reserve(methods.size());
    try {
        TInUse inUse(m_inUse);
        TRpcWaitScope waiting(m_timeouts.attemptMs);
        m_stream->SetTimeouts(m_timeouts);
        m_stream->WriteGathered(frames);
        // The server answers one connection's frames strictly in turn.
        for (const TRpcMethod *method : methods) {
            replies.push_back(DecodeRpcReply(ReadFramePayload(), *method));
            const TRpcMessage &reply = replies.back();
            if (reply.kind == TRpcMessageKind::Error && reply.closing)
                throw EServerError(reply.errorText).SetClosedConnection(true);
        }
    } catch (const EAppError &) {
        Close(); // the stream may hold half a frame, or the server closes it
        throw;
    }
    return replies;
}

std::unique_ptr<TRpcCommand> TRpcConnection::CreateCommand()
{
    return std::make_unique<TRpcCommand>(*this);
}

TRpcMessage TRpcConnection::Exchange(const QByteArray &requestFrame, const TRpcMethod &method)
{
    const TRpcByteSpan whole{requestFrame.constData(), requestFrame.size()};
    return ExchangePieces(std::span(&whole, 1), method);
}

TRpcMessage TRpcConnection::Exchange(const TRpcOutgoingFrame &requestFrame, const TRpcMethod &method)
{
    const auto pieces = requestFrame.Pieces();
    return ExchangePieces(std::span(pieces.constData(), size_t(pieces.size())), method);
}

TRpcMessage TRpcConnection::ExchangeAfterPrepare(const QByteArray &prepareFrame, const TRpcOutgoingFrame &requestFrame,
                                                 const TRpcMethod &method)
{
    QVarLengthArray<TRpcByteSpan, 9> pieces{TRpcByteSpan{prepareFrame.constData(), prepareFrame.size()}};
    for (const TRpcByteSpan &piece : requestFrame.Pieces())
        pieces.append(piece);
    return ExchangePieces(std::span(pieces.constData(), size_t(pieces.size())), method, true);
}

TRpcMessage TRpcConnection::ExchangePieces(std::span<const TRpcByteSpan> requestFrame, const TRpcMethod &method,
                                           bool preparedFirst)
{
    RefuseNestedUse();
    if (!m_stream)
        throw ETransportError(QStringLiteral("Not connected to the server."));
    TRpcMessage reply;
    try {
        TInUse inUse(m_inUse);
        TRpcWaitScope waiting(m_timeouts.attemptMs);
        m_stream->SetTimeouts(m_timeouts);
        m_stream->WriteGathered(requestFrame);
        if (preparedFirst) {
            const TRpcMessage prepared = DecodeRpcReply(ReadFramePayload(), method);
            if (prepared.kind == TRpcMessageKind::Error) {
                // The request behind the refused preparation was refused as well.
                Close();
                throw EServerError(prepared.errorText).SetClosedConnection(true);
            }
            if (prepared.kind != TRpcMessageKind::Prepared)
                throw ETransportError(QStringLiteral("The server answered the preparation of %1 out of turn.")
                                          .arg(QLatin1StringView(method.name)));
        }
        // The reply's buffer goes to the decoder, which hands it to a large packet as it is.
        reply = DecodeRpcReply(ReadFramePayload(), method);
    } catch (const EServerError &) {
        throw;
    } catch (const EAppError &) {
        Close(); // the stream may hold half a frame: it cannot carry another call
        throw;
    }
    if (reply.kind == TRpcMessageKind::Error) {
        if (reply.closing)
            Close();
        throw EServerError(reply.errorText).SetClosedConnection(reply.closing);
    }
    return reply;
}

QByteArray TRpcConnection::ReadFramePayload()
{
    // The header and whatever comes with it land on the stack (or come from bytes left
    // over before); the payload gets its room once its length is known and checked.
    char chunk[16 * 1024];
    const bool leftover = !m_pending.isEmpty();
    qsizetype held = 0;
    if (leftover) {
        while (m_pending.size() < RpcFrameHeaderBytes) {
            const qsizetype got = m_stream->ReadSome(chunk, sizeof chunk);
            m_pending.append(chunk, got);
        }
    } else {
        while (held < RpcFrameHeaderBytes)
            held += m_stream->ReadSome(chunk + held, qsizetype(sizeof chunk) - held);
    }
    const char *bytes = leftover ? m_pending.constData() : chunk;
    const qsizetype count = leftover ? m_pending.size() : held;
    const uint32_t length = RpcFramePayloadLength(bytes, m_maxFrameBytes);
    const qsizetype inHand = std::min<qsizetype>(length, count - RpcFrameHeaderBytes);
    QByteArray payload;
    RpcReserveBytes(payload, std::min<qsizetype>(qsizetype(length), UpfrontBytes));
    payload.append(bytes + RpcFrameHeaderBytes, inHand);
    if (leftover)
        m_pending.remove(0, RpcFrameHeaderBytes + inHand);
    else
        m_pending = QByteArray(chunk + RpcFrameHeaderBytes + inHand, count - RpcFrameHeaderBytes - inHand);
    while (payload.size() < qsizetype(length)) {
        const qsizetype have = payload.size();
        const qsizetype step = std::min<qsizetype>(qsizetype(length) - have, std::max(FirstReadStep, have));
        RpcReserveBytes(payload, have + step);
        payload.resize(have + step);
        const qsizetype got = m_stream->ReadSome(payload.data() + have, step);
        payload.resize(have + got);
    }
    return payload;
}
