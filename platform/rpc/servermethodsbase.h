#pragma once
// The server side of the method table: one virtual method per server method, with
// the signature the list declares. A server derives from it and overrides what it
// offers; every other method answers an error. Invoke runs a method on the values
// a request carried.
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcexpand.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// How a call may run beside the calls of other connections.
enum class TRpcCallSharing {
    Alone,  // beside no other call
    Reads,  // beside any call that does not run alone: it only reads
    Writes, // beside the calls that read, one at a time with the other writing calls
};

// A call's turn to run, held while the object lives (a server's locks, say).
class TRpcTurn {
public:
    TRpcTurn() = default;
    explicit TRpcTurn(std::function<void()> release) : m_release(std::move(release)) {}
    ~TRpcTurn()
    {
        if (m_release)
            m_release();
    }
    TRpcTurn(TRpcTurn &&other) noexcept : m_release(std::exchange(other.m_release, {})) {}
    TRpcTurn &operator=(TRpcTurn &&) = delete;
    TRpcTurn(const TRpcTurn &) = delete;
    TRpcTurn &operator=(const TRpcTurn &) = delete;

private:
    std::function<void()> m_release;
};

// Waits until a call of that sharing may run and returns its turn.
using TRpcTurnTaker = std::function<TRpcTurn(TRpcCallSharing)>;

class TServerMethodsBase {
public:
    virtual ~TServerMethodsBase();

#define X(number, name, result, ...) virtual TESMORA_RPC_RESULT(result) name(TESMORA_RPC_PARAMS(__VA_ARGS__));
    TESMORA_SERVER_METHODS(X)
#undef X

    // `values` holds every parameter in the method's types; on return the Var parameters
    // hold what the method wrote. Returns the result (nullopt for a method without one).
    std::optional<TRpcValue> Invoke(const TRpcMethod &method, std::vector<TRpcValue> &values);

    // Runs a call a client sent, taking its turn from `takeTurn` (none: at once) before it
    // touches anything other calls share. By default the call runs alone and is invoked as
    // it came; a server overrides it to work on a request before it waits (unpacking what
    // it carries) and to run its reading calls beside others.
    virtual std::optional<TRpcValue> Serve(const TRpcMethod &method, std::vector<TRpcValue> &values,
                                           const TRpcTurnTaker &takeTurn);

    // The identity the client gave the request being served on this thread (the same in every
    // attempt of one call; empty when the client sent none): a server keeps its receipts of
    // writes under it. Set by the dispatcher around Serve, through TRequestIdentityScope.
    static const QByteArray &RequestIdentity();
    class TRequestIdentityScope {
    public:
        explicit TRequestIdentityScope(const QByteArray &identity);
        ~TRequestIdentityScope();
        TRequestIdentityScope(const TRequestIdentityScope &) = delete;
        TRequestIdentityScope &operator=(const TRequestIdentityScope &) = delete;

    private:
        QByteArray m_outer;
    };

    // Who the connection serving this call on this thread has proved to be: the account set it
    // opened and the employee who logged in on it, both with their passwords. Null while the
    // connection has none (before the log-in, or a connection that never logged in). The
    // server sets it around Serve through TCallSessionScope; methods read it to decide what
    // the caller may see and do.
    struct TCallSession {
        qint64 accountSetCode = 0;
        int employeeNo = 0;
    };
    static const TCallSession *CallSession();
    class TCallSessionScope {
    public:
        explicit TCallSessionScope(const TCallSession *session);
        ~TCallSessionScope();
        TCallSessionScope(const TCallSessionScope &) = delete;
        TCallSessionScope &operator=(const TCallSessionScope &) = delete;

    private:
        const TCallSession *m_outer;
    };

    // What a server keeps of one connection between its calls (who proved to be at the other
    // end, a log-in under way). The dispatcher asks the server for one when a connection's first
    // call comes (NewConnectionState; none by default), keeps it as long as the connection, and
    // makes it current around each of the connection's calls (CurrentConnection). `peer`: the
    // address the connection comes from (empty where there is none, in process).
    class TConnectionState {
    public:
        virtual ~TConnectionState() = default;
    };
    virtual std::unique_ptr<TConnectionState> NewConnectionState(const QString &peer) { return nullptr; }
    static TConnectionState *CurrentConnection();
    class TConnectionScope {
    public:
        explicit TConnectionScope(TConnectionState *connection);
        ~TConnectionScope();
        TConnectionScope(const TConnectionScope &) = delete;
        TConnectionScope &operator=(const TConnectionScope &) = delete;

    private:
        TConnectionState *m_outer;
    };

protected:
    // Runs around every method; a server stamps its protocol version here, for example.
    virtual void BeforeInvoke(const TRpcMethod &method, std::vector<TRpcValue> &values) {}
    virtual void AfterInvoke(const TRpcMethod &method, std::vector<TRpcValue> &values) {}
    // Lets a server answer methods without their typed overrides (a scripted test server,
    // a relay): return true after writing the Var values and the result.
    virtual bool Intercept(const TRpcMethod &method, std::vector<TRpcValue> &values,
                           std::optional<TRpcValue> &result)
    {
        return false;
    }
    // What a method the server does not offer raises.
    [[noreturn]] static void NotOffered(const char *name);
};
