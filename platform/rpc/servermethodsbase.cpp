/*
 * Forms the base of the server side. Each published method gets a default body that throws "not
 * offered". Invoke checks a decoded call against the method table, dispatches by number to the
 * bound method and wraps its result as a TRpcValue. Thread-local pointers give the method running
 * on a thread its connection, request identity and session. Each scope class saves the outer value
 * and restores it on exit, so scopes nest. Subclasses override the methods they serve and may hook
 * BeforeInvoke, Intercept and AfterInvoke.
 */
#include "platform/rpc/servermethodsbase.h"

#include "platform/rpc/rpcerrors.h"

TServerMethodsBase::~TServerMethodsBase() = default;

std::optional<TRpcValue> TServerMethodsBase::Serve(const TRpcMethod &method, std::vector<TRpcValue> &values,
                                                   const TRpcTurnTaker &takeTurn)
{
    // The turn object lives until Invoke returns, so the whole call runs inside the turn taken
    // with Alone sharing; without a taker, a default-constructed turn is used.
    const TRpcTurn turn = takeTurn ? takeTurn(TRpcCallSharing::Alone) : TRpcTurn();
    return Invoke(method, values);
}

namespace {
// These are thread_local, so calls served at the same time on different threads each see only
// their own identity, session and connection.
thread_local QByteArray t_requestIdentity;
thread_local const TServerMethodsBase::TCallSession *t_callSession = nullptr;
thread_local TServerMethodsBase::TConnectionState *t_connection = nullptr;
}

TServerMethodsBase::TConnectionState *TServerMethodsBase::CurrentConnection()
{
    return t_connection;
}

TServerMethodsBase::TConnectionScope::TConnectionScope(TConnectionState *connection)
    : m_outer(std::exchange(t_connection, connection))
{
}

TServerMethodsBase::TConnectionScope::~TConnectionScope()
{
    t_connection = m_outer;
}

const QByteArray &TServerMethodsBase::RequestIdentity()
{
    return t_requestIdentity;
}

TServerMethodsBase::TRequestIdentityScope::TRequestIdentityScope(const QByteArray &identity)
    : m_outer(std::exchange(t_requestIdentity, identity))
{
}

TServerMethodsBase::TRequestIdentityScope::~TRequestIdentityScope()
{
    // The saved value is moved back because the scope is ending and no longer needs its copy.
    t_requestIdentity = std::move(m_outer);
}

const TServerMethodsBase::TCallSession *TServerMethodsBase::CallSession()
{
    return t_callSession;
}

TServerMethodsBase::TCallSessionScope::TCallSessionScope(const TCallSession *session)
    : m_outer(std::exchange(t_callSession, session))
{
}

TServerMethodsBase::TCallSessionScope::~TCallSessionScope()
{
    t_callSession = m_outer;
}

void TServerMethodsBase::NotOffered(const char *name)
{
    // The message names ServerClassName and the method, joined by a dot.
    throw EServerError(QStringLiteral("%1.%2 is not offered by this server.")
                           .arg(QLatin1StringView(ServerClassName), QLatin1StringView(name)));
}

// Each default body throws through NotOffered, so a method with a result never reaches the end of
// its body without returning.
#define X(number, name, result, ...)                                                                          \
    TESMORA_RPC_RESULT(result) TServerMethodsBase::name(TESMORA_RPC_PARAMS(__VA_ARGS__))                      \
    {                                                                                                         \
        NotOffered(#name);                                                                                    \
    }
TESMORA_SERVER_METHODS(X)
#undef X

#define TESMORA_RPC_INVOKE_None(call)                                                                         \
    call;                                                                                                     \
    return std::nullopt;
#define TESMORA_RPC_INVOKE_TYPED(type, call) return TRpcValue(std::in_place_index<size_t(TRpcType::type)>, call);
#define TESMORA_RPC_INVOKE_Int32(call) TESMORA_RPC_INVOKE_TYPED(Int32, call)
#define TESMORA_RPC_INVOKE_Int64(call) TESMORA_RPC_INVOKE_TYPED(Int64, call)
#define TESMORA_RPC_INVOKE_Text(call) TESMORA_RPC_INVOKE_TYPED(Text, call)
#define TESMORA_RPC_INVOKE_Boolean(call) TESMORA_RPC_INVOKE_TYPED(Boolean, call)
#define TESMORA_RPC_INVOKE_Packet(call) TESMORA_RPC_INVOKE_TYPED(Packet, call)
#define TESMORA_RPC_INVOKE_Currency(call) TESMORA_RPC_INVOKE_TYPED(Currency, call)
#define TESMORA_RPC_INVOKE_DateTime(call) TESMORA_RPC_INVOKE_TYPED(DateTime, call)

std::optional<TRpcValue> TServerMethodsBase::Invoke(const TRpcMethod &method, std::vector<TRpcValue> &values)
{
    // The count is checked first and then each type, both before any hook runs, so BeforeInvoke
    // and the bound methods see only values that match the table.
    if (values.size() != method.params.size())
        throw EServerError(QStringLiteral("%1 takes %2 parameters.")
                               .arg(QLatin1StringView(method.name))
                               .arg(method.params.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        // RpcTypeOf is the variant index. Example: an Int64 sent where the table says Int32 throws
        // "Parameter 1 of … has the wrong type.", with indices counted from 0.
        if (RpcTypeOf(values[i]) != method.params[i].type)
            throw EServerError(QStringLiteral("Parameter %1 of %2 has the wrong type.")
                                   .arg(i)
                                   .arg(QLatin1StringView(method.name)));
    }
    BeforeInvoke(method, values);
    std::optional<TRpcValue> result;
    // When Intercept returns true, the switch is skipped, the result is whatever Intercept stored,
    // and AfterInvoke still runs.
    if (Intercept(method, values, result)) {
        AfterInvoke(method, values);
        return result;
    }
    // The lambda lets a None method return nullopt, while a typed method builds the variant at the
    // index of its result type, matching the TRpcValue order.
    switch (method.number) {
#define X(number, name, result_, ...)                                                                         \
    case number: {                                                                                            \
        [[maybe_unused]] size_t ordinal = 0;                                                                  \
        TESMORA_RPC_BIND_ALL(__VA_ARGS__)                                                                     \
        result = [&]() -> std::optional<TRpcValue> {                                                          \
            TESMORA_RPC_INVOKE_##result_(name(TESMORA_RPC_ARGS(__VA_ARGS__)))                                 \
        }();                                                                                                  \
        break;                                                                                                \
    }
        TESMORA_SERVER_METHODS(X)
#undef X
    default:
        // An unknown number throws after BeforeInvoke has already run, and AfterInvoke is not
        // called.
        throw EServerError(QStringLiteral("No server method number %1.").arg(method.number));
    }
    // AfterInvoke runs only when the method returned normally; an exception thrown by the method
    // skips it.
    AfterInvoke(method, values);
    return result;
}
