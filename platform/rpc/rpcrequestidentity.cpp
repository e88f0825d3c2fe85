/*
 * Keeps the identity that ties the attempts of one user request together, and the identity of a
 * request that went unanswered, so that the same request sent later can reuse it. TRpcRequestScope
 * opens a scope with Begin and closes it with End; these nest because each saves the outer scope
 * and puts it back. Inside a scope, ForExecute hands out the identity that was made or reused at
 * its first Execute, while Answered and Unanswered record the outcome. End keeps the identity of a
 * scope that was reported unanswered and never answered. TRpcRequestPause sets the scope and the
 * connection's recorder aside for the connection's own calls, and restores both when it ends.
 */
#include "platform/rpc/rpcrequestidentity.h"

#include "platform/rpc/readingmethods.h"
#include "platform/rpc/rpcconnection.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtEndian>

#include <bit>

namespace {

void AddNumber(QCryptographicHash &hash, qint64 n)
{
    // Every number takes eight little-endian bytes, so the hash is the same on any host byte
    // order.
    const quint64 le = qToLittleEndian(quint64(n));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&le), sizeof le));
}

// Each value with its type and, for the ones of varying size, its length first, so that no two
// parameter lists run together into the same bytes.
void AddValue(QCryptographicHash &hash, const TRpcValue &value)
{
    // The variant's index goes first, so qint32 5 and qint64 5 hash differently.
    AddNumber(hash, qint64(value.index()));
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, qint32> || std::is_same_v<T, qint64> || std::is_same_v<T, bool>) {
                AddNumber(hash, qint64(v));
            } else if constexpr (std::is_same_v<T, QString>) {
                const QByteArray bytes = v.toUtf8();
                AddNumber(hash, bytes.size());
                hash.addData(bytes);
            } else if constexpr (std::is_same_v<T, TRpcPacket>) {
                // A length of -1 marks a null packet, which keeps it apart from an empty one of
                // length 0.
                AddNumber(hash, v ? v->size() : -1);
                if (v)
                    hash.addData(*v);
            } else if constexpr (std::is_same_v<T, TCurrency>) {
                AddNumber(hash, v.raw);
            } else if constexpr (std::is_same_v<T, double>) {
                // The double's bit pattern is hashed, so 0.0 and -0.0 count as different requests.
                AddNumber(hash, std::bit_cast<qint64>(v));
            } else {
                // The remaining alternative, an object, is hashed as compact JSON, with -1 again
                // marking one that is absent.
                const QByteArray bytes = v ? QJsonDocument(*v).toJson(QJsonDocument::Compact) : QByteArray();
                AddNumber(hash, v ? bytes.size() : -1);
                hash.addData(bytes);
            }
        },
        value);
}

QByteArray NewIdentity()
{
    QByteArray identity(TRpcRequestIdentities::IdentityBytes, Qt::Uninitialized);
    // Fills the bytes as 32-bit words from the system generator, so IdentityBytes must stay a
    // multiple of four.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(identity.data()),
                                         reinterpret_cast<quint32 *>(identity.data() + identity.size()));
    return identity;
}

} // namespace

QByteArray TRpcRequestIdentities::Fingerprint(const TRpcMethod &method, std::span<const TRpcValue> params)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The method number and the parameter count go first, so a shorter list never matches the
    // start of a longer one.
    AddNumber(hash, method.number);
    AddNumber(hash, qint64(params.size()));
    for (const TRpcValue &value : params)
        AddValue(hash, value);
    return hash.result();
}

QByteArray TRpcRequestIdentities::ForExecute(const TRpcMethod &method, std::span<const TRpcValue> params)
{
    if (!m_scope.open)
        return {};
    // Only the first Execute of a scope chooses the identity; every later attempt in the scope
    // gets the same one.
    if (m_scope.identity.isEmpty()) {
        // Made only when a call went unanswered: most calls never pay for it.
        if (!m_offered.isEmpty()) {
            // A matching offered identity wins and is taken out of the list, so it serves one
            // request only.
            const QByteArray fingerprint = Fingerprint(method, params);
            for (qsizetype i = 0; i < m_offered.size(); ++i)
                if (m_offered[i].first == fingerprint) {
                    m_scope.identity = m_offered.takeAt(i).second;
                    return m_scope.identity;
                }
        }
        // The kept identity is reused only for the very same fingerprint; it is not cleared here,
        // only by Answered.
        if (!m_unansweredIdentity.isEmpty() && Fingerprint(method, params) == m_unansweredFingerprint)
            m_scope.identity = m_unansweredIdentity;
        else
            m_scope.identity = NewIdentity();
    }
    return m_scope.identity;
}

void TRpcRequestIdentities::Answered(const TRpcMethod &method)
{
    m_scope.answered = true;
    // Any write answered since changes what an equal request means (an approval withdrawn
    // after the approval whose answer was lost): the kept request is then a new one. Reads,
    // the log-in and the session's resume leave it, so Save pressed again after the box
    // still resends the save it was.
    if (method.number == m_unansweredMethod || !IsReadingServerMethod(method)) {
        m_unansweredIdentity.clear();
        m_unansweredFingerprint.clear();
        m_unansweredMethod = 0;
    }
}

void TRpcRequestIdentities::Unanswered(const TRpcMethod &method, std::span<const TRpcValue> params)
{
    // Only the first unanswered Execute of a scope that carries an identity is fingerprinted; a
    // later one leaves that record as it was.
    if (m_scope.open && !m_scope.identity.isEmpty() && m_scope.fingerprint.isEmpty()) {
        m_scope.fingerprint = Fingerprint(method, params);
        m_scope.method = method.number;
    }
}

void TRpcRequestIdentities::Offer(const QByteArray &fingerprint, const QByteArray &identity)
{
    if (!identity.isEmpty())
        m_offered.append({fingerprint, identity});
}

TRpcRequestIdentities::TScope TRpcRequestIdentities::Begin(const QByteArray &identity)
{
    // The outer scope goes back to the caller, who hands it to End; this is what lets scopes nest.
    TScope outer = std::move(m_scope);
    m_scope = TScope{};
    m_scope.open = true;
    m_scope.identity = identity;
    return outer;
}

QByteArray TRpcRequestIdentities::End(TScope outer)
{
    // A scope that got any answer is not kept, even when an earlier attempt in it went unanswered.
    if (!m_scope.answered && !m_scope.fingerprint.isEmpty()) {
        m_unansweredIdentity = m_scope.identity;
        m_unansweredFingerprint = m_scope.fingerprint;
        m_unansweredMethod = m_scope.method;
    }
    QByteArray identity = std::move(m_scope.identity);
    m_scope = std::move(outer);
    return identity;
}

TRpcRequestIdentities::TScope TRpcRequestIdentities::Suspend()
{
    // Unlike Begin, the fresh scope is left closed, so ForExecute gives the connection's own call
    // no identity.
    TScope suspended = std::move(m_scope);
    m_scope = TScope{};
    return suspended;
}

void TRpcRequestIdentities::Restore(TScope suspended)
{
    m_scope = std::move(suspended);
}

TRpcRequestScope::TRpcRequestScope(TRpcConnection &connection, QByteArray *identity)
    : m_identities(connection.RequestIdentities()), m_identity(identity),
      m_outer(m_identities.Begin(identity ? *identity : QByteArray()))
{
}

TRpcRequestScope::~TRpcRequestScope()
{
    QByteArray identity = m_identities.End(std::move(m_outer));
    // Writes back only an identity the scope carried, so the caller's slot stays as it was when
    // nothing was sent.
    if (m_identity && !identity.isEmpty())
        *m_identity = std::move(identity);
}

TRpcRequestPause::TRpcRequestPause(TRpcConnection &connection)
    : m_connection(connection), m_identities(connection.RequestIdentities()), m_suspended(m_identities.Suspend()),
      m_recorder(connection.SetRecorder(nullptr))
{
}

TRpcRequestPause::~TRpcRequestPause()
{
    m_connection.SetRecorder(m_recorder);
    m_identities.Restore(std::move(m_suspended));
}
