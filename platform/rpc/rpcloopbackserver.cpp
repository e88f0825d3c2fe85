/*
 * Serves connections in process: each TStream from Factory feeds written bytes through its own
 * TRpcFrameBuffer into the shared dispatcher synchronously and queues the replies in m_outgoing
 * for ReadSome. Each stream adds its session's prepare and execute counts to the server totals as
 * deltas. RpcFaultInjectingFactory wraps any factory so every stream it makes counts reads and
 * writes in a shared TRpcFaultPlan and throws at the planned operation before delegating.
 */
#include "platform/rpc/rpcloopbackserver.h"

#include "platform/rpc/rpcerrors.h"

#include <cstring>

class TRpcLoopbackServer::TStream final : public TRpcStream {
public:
    explicit TStream(TRpcLoopbackServer &server) : m_server(server) {}

    void WriteAll(const char *data, qsizetype size) override
    {
        const TRpcByteSpan whole{data, size};
        WriteGathered(std::span(&whole, 1));
    }

    void WriteGathered(std::span<const TRpcByteSpan> pieces) override
    {
        // After a close, every further write fails as a lost connection.
        if (m_closed)
            throw ETransportError(QStringLiteral("The in-process server closed the connection."), TTransportFailure::Lost);
        for (const TRpcByteSpan &piece : pieces)
            m_incoming.Append(piece.data, piece.size);
        try {
            // Every complete frame is dispatched before the write returns; a partial frame stays
            // buffered for the next write.
            while (std::optional<QByteArray> payload = m_incoming.TakeFrame()) {
                const TRpcDispatchResult result = m_server.m_dispatcher.Handle(m_session, std::move(*payload));
                // Session counters are cumulative; adding only the change since the last count
                // keeps the totals from counting a request twice.
                m_server.m_prepares += m_session.prepareCount - m_countedPrepares;
                m_server.m_executes += m_session.executeCount - m_countedExecutes;
                m_countedPrepares = m_session.prepareCount;
                m_countedExecutes = m_session.executeCount;
                // Drop, Stall and DropReply give an empty reply, which appends nothing.
                m_outgoing += result.reply;
                m_stalled = m_stalled || result.stall;
                // Frames after a closing result are not dispatched.
                if (result.close) {
                    m_closed = true;
                    break;
                }
            }
        } catch (const EDecodeError &e) {
            // A frame header TakeFrame rejects is answered with a refusal and closes the stream.
            m_outgoing += TRpcDispatcher::Refuse(e.message()).reply;
            m_closed = true;
        }
    }

    qsizetype ReadSome(char *data, qsizetype maxSize) override
    {
        // With every reply read, nothing more can arrive, since dispatch runs inside the write; a
        // closed stream reports Lost, an open one a plain failure.
        if (m_read == m_outgoing.size()) {
            if (m_closed)
                throw ETransportError(QStringLiteral("The in-process server closed the connection."), TTransportFailure::Lost);
            throw ETransportError(QStringLiteral("No answer from the in-process server."));
        }
        const qsizetype n = std::min(maxSize, m_outgoing.size() - m_read);
        std::memcpy(data, m_outgoing.constData() + m_read, size_t(n));
        m_read += n;
        // Resets once drained so m_outgoing does not keep growing.
        if (m_read == m_outgoing.size()) {
            m_outgoing.clear();
            m_read = 0;
        }
        return n;
    }

private:
    TRpcLoopbackServer &m_server;
    TRpcServerSession m_session;
    TRpcFrameBuffer m_incoming;
    QByteArray m_outgoing;
    qsizetype m_read = 0;
    bool m_closed = false;
    bool m_stalled = false;
    int m_countedPrepares = 0;
    int m_countedExecutes = 0;
};

TRpcLoopbackServer::TRpcLoopbackServer(TServerMethodsBase &methods) : m_dispatcher(methods) {}

TRpcLoopbackServer::~TRpcLoopbackServer() = default;

TRpcStreamFactory TRpcLoopbackServer::Factory()
{
    // The lambda captures this, so the server must outlive the factory and every stream it makes.
    return [this](const QString &host, int port, const TRpcTimeouts &) -> std::unique_ptr<TRpcStream> {
        if (m_refusing)
            throw ETransportError(QStringLiteral("Cannot connect to %1:%2: Connection refused").arg(host).arg(port),
                                  TTransportFailure::Unreachable);
        // Only connections that were accepted are counted.
        ++m_connections;
        return std::make_unique<TStream>(*this);
    };
}

namespace {

class TFaultyStream final : public TRpcStream {
public:
    TFaultyStream(std::unique_ptr<TRpcStream> inner, std::shared_ptr<TRpcFaultPlan> plan)
        : m_inner(std::move(inner)), m_plan(std::move(plan))
    {
    }

    void WriteAll(const char *data, qsizetype size) override
    {
        Count("write");
        m_inner->WriteAll(data, size);
    }

    void WriteGathered(std::span<const TRpcByteSpan> pieces) override
    {
        Count("write");
        m_inner->WriteGathered(pieces);
    }

    qsizetype ReadSome(char *data, qsizetype maxSize) override
    {
        Count("read");
        return m_inner->ReadSome(data, maxSize);
    }

private:
    void Count(const char *what)
    {
        // The count is 1-based and shared by every stream made with the same plan.
        const int n = ++m_plan->operations;
        // Example: failAt 3 fails the third operation; with failOnward, every one from the third
        // on. failAt 0 never fails. The check runs before delegating, so a failed operation never
        // reaches the inner stream.
        if (m_plan->failAt > 0 && (n == m_plan->failAt || (m_plan->failOnward && n > m_plan->failAt))) {
            ++m_plan->injected;
            throw ETransportError(QStringLiteral("Injected fault in %1 %2.").arg(QLatin1StringView(what)).arg(n));
        }
    }

    std::unique_ptr<TRpcStream> m_inner;
    std::shared_ptr<TRpcFaultPlan> m_plan;
};

} // namespace

TRpcStreamFactory RpcFaultInjectingFactory(TRpcStreamFactory inner, std::shared_ptr<TRpcFaultPlan> plan)
{
    return [inner = std::move(inner), plan = std::move(plan)](const QString &host, int port,
                                                              const TRpcTimeouts &timeouts) -> std::unique_ptr<TRpcStream> {
        return std::make_unique<TFaultyStream>(inner(host, port, timeouts), plan);
    };
}
