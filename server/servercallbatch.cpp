#include "server/servercallbatch.h"

#include "platform/rpc/framecodec.h"
#include "platform/rpc/readingmethods.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcwait.h"
#include "server/servercall.h"

#include <algorithm>
#include <bitset>

namespace {

// Sets the connection's recorder for its lifetime.
class TRecording {
public:
    TRecording(TRpcConnection &connection, std::vector<TRpcRecordedCall> &into)
        : m_connection(connection), m_outer(connection.SetRecorder(&into))
    {
    }
    ~TRecording() { m_connection.SetRecorder(m_outer); }
    TRecording(const TRecording &) = delete;
    TRecording &operator=(const TRecording &) = delete;

private:
    TRpcConnection &m_connection;
    std::vector<TRpcRecordedCall> *m_outer;
};

} // namespace

TServerCallBatch::TServerCallBatch(TServerCallContext &context) : m_context(context) {}

TServerCallBatch::~TServerCallBatch()
{
    m_context.ServerConnection.DropKeptReplies();
    m_context.ServerConnection.RequestIdentities().DropOffered();
}

bool TServerCallBatch::Record(TItem &item)
{
    try {
        // The connection is opened (and its session resumed) before anything is recorded.
        GetServerMethods(m_context);
        const TRecording recording(m_context.ServerConnection, m_recorded);
        item.call();
        return true;
    } catch (const TRpcCallRecorded &) {
        // Noted (or made no request it could note).
    } catch (const EAppError &) {
        // No connection to be had now: it runs as it would alone, with its box.
    }
    return false;
}

void TServerCallBatch::Add(std::function<void()> call)
{
    if (m_sent) {
        call(); // sent already: it runs as any call, taking a kept reply when one fits
        return;
    }
    TItem item{std::move(call)};
    item.done = Record(item);
    m_items.push_back(std::move(item));
}

void TServerCallBatch::Prefetch(std::function<void()> call)
{
    if (m_sent)
        return;
    TItem item{std::move(call)};
    Record(item);
}

void TServerCallBatch::Send()
{
    if (m_sent)
        return;
    m_sent = true;
    TRpcConnection &connection = m_context.ServerConnection;
    // Reads answered from replies kept before travel only when a write goes with them: the
    // write drops the kept reads, and those calls then take the replies sent now.
    const bool writes = std::any_of(m_recorded.cbegin(), m_recorded.cend(), [](const TRpcRecordedCall &call) {
        return !call.answeredFromKept &&
               (!IsReadingServerMethod(*call.method) || ChangesConnectionSession(*call.method));
    });
    std::erase_if(m_recorded, [writes](const TRpcRecordedCall &call) { return call.answeredFromKept && !writes; });
    if (!m_recorded.empty()) {
        try {
            std::vector<QByteArray> prepares;
            std::vector<TRpcOutgoingFrame> executes;
            std::vector<const TRpcMethod *> methods;
            std::vector<bool> isPrepare;
            std::bitset<ServerMethodCount + 1> preparing;
            prepares.reserve(m_recorded.size());
            executes.reserve(m_recorded.size());
            QVarLengthArray<TRpcByteSpan, 32> pieces;
            for (const TRpcRecordedCall &call : m_recorded) {
                const TRpcMethod &method = *call.method;
                if (call.prepare && !preparing.test(size_t(method.number))) {
                    preparing.set(size_t(method.number));
                    prepares.push_back(EncodeRpcPrepare(method, connection.MaxFrameBytes()));
                    pieces.append(TRpcByteSpan{prepares.back().constData(), prepares.back().size()});
                    methods.push_back(&method);
                    isPrepare.push_back(true);
                }
                executes.push_back(
                    EncodeRpcExecuteGathered(method, call.params, connection.MaxFrameBytes(), call.identity));
                for (const TRpcByteSpan &piece : executes.back().Pieces())
                    pieces.append(piece);
                methods.push_back(&method);
                isPrepare.push_back(false);
            }
            // Reads kept from before may not answer after the writes among these.
            for (const TRpcRecordedCall &call : m_recorded)
                if (!IsReadingServerMethod(*call.method) || ChangesConnectionSession(*call.method)) {
                    connection.DropKeptReads();
                    break;
                }
            std::vector<TRpcMessage> replies;
            {
                // The busy sign and the waiting box, as for any call.
                TRpcWaitScope waiting(connection.Timeouts().attemptMs);
                replies = connection.ExchangeMany(std::span(pieces.constData(), size_t(pieces.size())), methods);
            }
            for (size_t i = 0; i < replies.size(); ++i)
                if (isPrepare[i] && replies[i].kind != TRpcMessageKind::Prepared)
                    // A method the server does not offer: each call meets that on its own.
                    throw ETransportError(QStringLiteral("The server refused the preparation of %1.")
                                              .arg(QLatin1StringView(methods[i]->name)));
            size_t next = 0;
            for (size_t i = 0; i < replies.size(); ++i) {
                if (isPrepare[i]) {
                    connection.MarkPreparedTogether(*methods[i]);
                    continue;
                }
                const TRpcRecordedCall &call = m_recorded[next++];
                connection.KeepReply(TRpcRequestIdentities::Fingerprint(*call.method, call.params),
                                     std::move(replies[i]), call.identity, !IsReadingServerMethod(*call.method));
            }
        } catch (const EAppError &) {
            // Nothing kept: every call runs alone, with its two attempts. A write that went out
            // carries its identity again, so the server answers it from its receipt when it
            // applied it.
            connection.Close();
            for (const TRpcRecordedCall &call : m_recorded)
                if (!IsReadingServerMethod(*call.method))
                    connection.RequestIdentities().Offer(
                        TRpcRequestIdentities::Fingerprint(*call.method, call.params), call.identity);
        }
    }
    for (TItem &item : m_items)
        if (!item.done)
            item.call();
}
