/*
 * TRpcCommand binds its text to an entry of the method table, keeps one value per parameter plus
 * one for the result, and runs the method over its TRpcConnection. Prepare or
 * PrepareWithFirstExecute must come first; both end in Prepared, which notes the connection's
 * generation and resets every value to its type's default. ExecuteUpdate then records the request
 * for a batch, answers it from a reply the connection kept, or sends it, and copies the Var values
 * and the result back.
 */
#include "platform/rpc/rpccommand.h"

#include "platform/errors.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcconnection.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/readingmethods.h"

namespace {
// "TServerMethodsBase.GetVersionNo" looks up "GetVersionNo"; another prefix or an unknown name is
// an internal error, not a server refusal.
const TRpcMethod &MethodOfText(const QString &text)
{
    const QString prefix = QLatin1StringView(ServerClassName) + u'.';
    const TRpcMethod *method = text.startsWith(prefix) ? FindServerMethod(QStringView(text).mid(prefix.size())) : nullptr;
    if (!method)
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("no server method for the command text \"%1\"").arg(text));
    return *method;
}
} // namespace

void TRpcCommand::Prepare()
{
    const TRpcMethod &method = MethodOfText(m_text);
    // An error reply already raises EServerError inside Exchange; any other kind than Prepared
    // closes the connection here.
    const TRpcMessage reply = m_connection.Exchange(EncodeRpcPrepare(method, m_connection.MaxFrameBytes()), method);
    if (reply.kind != TRpcMessageKind::Prepared) {
        m_connection.Close();
        throw ETransportError(QStringLiteral("The server answered the preparation of \"%1\" out of turn.").arg(m_text));
    }
    Prepared(method);
}

void TRpcCommand::PrepareWithFirstExecute()
{
    Prepared(MethodOfText(m_text));
    // Set after Prepared, which clears the flag.
    m_prepareUnsent = true;
}

void TRpcCommand::Prepared(const TRpcMethod &method)
{
    m_prepareUnsent = false;
    m_method = &method;
    // A later reopen changes the generation, and ExecuteUpdate then refuses to run this command.
    m_generation = m_connection.Generation();
    m_values.clear();
    for (const TRpcParam &p : method.params)
        m_values.push_back(RpcDefaultValue(p.type));
    if (method.result)
        m_values.push_back(RpcDefaultValue(*method.result));
}

const TRpcMethod &TRpcCommand::Method() const
{
    if (!m_method)
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("command \"%1\" is not prepared").arg(m_text));
    return *m_method;
}

void TRpcCommand::SetParameters(std::vector<TRpcValue> values)
{
    const TRpcMethod &method = Method();
    // The count covers the parameters only; the result slot keeps its value.
    if (values.size() != method.params.size())
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("%1 takes %2 parameters, not %3")
                                         .arg(QLatin1StringView(method.name))
                                         .arg(method.params.size())
                                         .arg(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        m_values[i] = std::move(values[i]);
}

const TRpcValue &TRpcCommand::Parameter(int ordinal) const
{
    // Ordinal equal to the parameter count reads the result.
    if (ordinal < 0 || size_t(ordinal) >= m_values.size())
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("no parameter %1 in \"%2\"").arg(ordinal).arg(m_text));
    return m_values[size_t(ordinal)];
}

void TRpcCommand::ExecuteUpdate()
{
    const TRpcMethod &method = Method();
    if (!m_connection.Connected() || m_connection.Generation() != m_generation)
        throw ETransportError(QStringLiteral("The connection of \"%1\" was closed.").arg(m_text));
    // The span leaves out the result slot.
    const std::span<const TRpcValue> params(m_values.data(), method.params.size());
    TRpcRequestIdentities &identities = m_connection.RequestIdentities();
    std::vector<TRpcRecordedCall> *recorder = m_connection.Recorder();
    // A read whose reply is kept already (calls sent together before) is answered from it
    // also while calls are noted to be sent together: it need not travel again, unless a
    // write goes with them.
    if (recorder && IsReadingServerMethod(method) && !ChangesConnectionSession(method) &&
        m_connection.HasKeptReplies() &&
        m_connection.KeepsReadReply(TRpcRequestIdentities::Fingerprint(method, params))) {
        recorder->push_back({&method, std::vector<TRpcValue>(params.begin(), params.end()),
                             identities.ForExecute(method, params), m_prepareUnsent, true});
        // Clearing the local recorder sends execution on to take the kept reply below, without
        // throwing.
        recorder = nullptr;
    }
    if (recorder) {
        // Sent later with others: the request as it stands, with the identity it carries.
        recorder->push_back({&method, std::vector<TRpcValue>(params.begin(), params.end()),
                             identities.ForExecute(method, params), m_prepareUnsent});
        // m_values stay as they were; the code that set the recorder catches this.
        throw TRpcCallRecorded{};
    }
    if (m_prepareUnsent && m_connection.PreparedTogether(method))
        m_prepareUnsent = false;
    const QByteArray identity = identities.ForExecute(method, params);
    TRpcMessage reply;
    std::optional<TRpcMessage> kept;
    if (m_connection.HasKeptReplies()) {
        // Taking a kept reply advances the connection's last answer number.
        kept = m_connection.TakeKeptReply(TRpcRequestIdentities::Fingerprint(method, params));
        // A request that writes goes out: no reply read before it may answer a later call.
        if (!kept && (!IsReadingServerMethod(method) || ChangesConnectionSession(method)))
            m_connection.DropKeptReads();
    }
    if (kept) {
        // The reply came with others sent together: the same reply, without the network.
        identities.Answered(method);
        if (kept->kind == TRpcMessageKind::Error)
            throw EServerError(kept->errorText).SetFromKeptReply(true);
        reply = std::move(*kept);
    } else {
        try {
            const TRpcOutgoingFrame frame =
                EncodeRpcExecuteGathered(method, params, m_connection.MaxFrameBytes(), identity);
            if (m_prepareUnsent) {
                // Sent now, whatever follows: a refusal or a failure closes the connection, and a
                // command is never run again on a later one.
                m_prepareUnsent = false;
                reply = m_connection.ExchangeAfterPrepare(EncodeRpcPrepare(method, m_connection.MaxFrameBytes()),
                                                          frame, method);
            } else {
                reply = m_connection.Exchange(frame, method);
            }
            // Numbered after every reply kept before it.
            m_connection.NoteAnswerOffNetwork();
        } catch (const EServerError &) {
            // The server answered, so the identity is settled; a transport failure leaves it
            // unanswered, so a second attempt sends the same identity.
            identities.Answered(method);
            throw;
        } catch (const EAppError &) {
            identities.Unanswered(method, params);
            throw;
        }
        identities.Answered(method);
    }
    if (reply.kind != TRpcMessageKind::Returned) {
        m_connection.Close();
        throw ETransportError(QStringLiteral("The server answered \"%1\" out of turn.").arg(m_text));
    }
    // Example: (Var Int32, In Int64, In Text) returning Packet puts reply.values[0] into ordinal 0
    // and reply.values[1] into the result at ordinal 3.
    size_t next = 0;
    for (size_t i = 0; i < method.params.size(); ++i) {
        if (method.params[i].direction == TRpcDirection::Var)
            m_values[i] = std::move(reply.values[next++]);
    }
    if (method.result)
        m_values.back() = std::move(reply.values[next]);
}
