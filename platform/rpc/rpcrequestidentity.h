#pragma once
// Which attempts are one request. The call layer may send a call twice (its second attempt
// after a failed first), and a user may press the same button again after the connection box;
// when the answer of an applied write was lost, the server must know such a resend from a new
// request that happens to be equal (an audit after an unaudit, a second print, a new record
// with the fields of an earlier one), or it would answer "applied" for work it never did.
//
// So the call layer opens a TRpcRequestScope around every call, and each Execute inside it
// carries the same identity: 16 random bytes made at its first Execute. A server keeps a
// receipt under the identity and answers from it only a request that carries the identity
// again. The identity of a call that got no answer at all (every attempt lost or cancelled)
// is kept: a later call on the connection reuses it when it is the very same request (same
// method, same parameters), as when the user presses Save once more after the box, even after
// other calls (reading the server's clock, a list, the session resumed) were answered. An
// answer to any call of that method or to any write forgets it, so an equal request after other
// work (an unaudit between two audits, a withdrawal between two approvals) is a new request.
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcvalue.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <span>
#include <vector>

class TRpcConnection;
struct TRpcRecordedCall;

class TRpcRequestIdentities {
public:
    static constexpr qsizetype IdentityBytes = 16;

    // The identity the next Execute carries: none outside a scope.
    QByteArray ForExecute(const TRpcMethod &method, std::span<const TRpcValue> params);
    // The Execute got an answer (a result or the server's error): its outcome is known.
    void Answered(const TRpcMethod &method);
    // The Execute got none (the connection failed, the user cancelled): it may have been applied.
    void Unanswered(const TRpcMethod &method, std::span<const TRpcValue> params);

    // A request sent together with others whose answers were lost (server/servercallbatch.h):
    // when the very same request (method and parameters) is executed again, it carries this
    // identity, so that a write that was applied is answered from its receipt.
    void Offer(const QByteArray &fingerprint, const QByteArray &identity);
    void DropOffered() { m_offered.clear(); }

    // What one scope knows of its request.
    struct TScope {
        bool open = false;
        QByteArray identity;
        QByteArray fingerprint; // of its first Execute, made only when that went unanswered
        int method = 0;         // that Execute's method
        bool answered = false;
    };
    // A scope given an identity (a kept request sent again later) carries that one.
    TScope Begin(const QByteArray &identity = {});
    // Ends the scope and answers the identity it carried (empty when it sent nothing).
    QByteArray End(TScope outer);
    // Steps outside the open scope for a call of the connection's own (resuming its session):
    // the call carries no identity, takes none from the scope and leaves its answered state alone.
    TScope Suspend();
    void Restore(TScope suspended);

    // The fingerprint of a request: its method and every parameter it sends.
    static QByteArray Fingerprint(const TRpcMethod &method, std::span<const TRpcValue> params);

private:
    TScope m_scope;
    QByteArray m_unansweredIdentity;
    QByteArray m_unansweredFingerprint;
    int m_unansweredMethod = 0;
    QList<QPair<QByteArray, QByteArray>> m_offered; // fingerprint, identity
};

// One call as the user made it: every attempt made while it lives carries one identity. A
// caller that keeps a request to send it again later (an order whose save got no answer) keeps
// its identity too: given `identity`, the scope carries the one it holds, or makes one and
// writes it there.
class TRpcRequestScope {
public:
    explicit TRpcRequestScope(TRpcConnection &connection, QByteArray *identity = nullptr);
    ~TRpcRequestScope();
    TRpcRequestScope(const TRpcRequestScope &) = delete;
    TRpcRequestScope &operator=(const TRpcRequestScope &) = delete;

private:
    TRpcRequestIdentities &m_identities;
    QByteArray *m_identity;
    TRpcRequestIdentities::TScope m_outer;
};

// A call the connection makes for itself while a user's request is open (the session resumed
// on a new connection before the request's first attempt): it is no part of that request.
class TRpcRequestPause {
public:
    explicit TRpcRequestPause(TRpcConnection &connection);
    ~TRpcRequestPause();
    TRpcRequestPause(const TRpcRequestPause &) = delete;
    TRpcRequestPause &operator=(const TRpcRequestPause &) = delete;

private:
    TRpcConnection &m_connection;
    TRpcRequestIdentities &m_identities;
    TRpcRequestIdentities::TScope m_suspended;
    std::vector<TRpcRecordedCall> *m_recorder; // calls sent together are not recorded meanwhile
};
