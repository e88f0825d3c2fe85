#pragma once
// The server side of the method table: one virtual method per server method, with
// the signature the list declares. A server derives from it and overrides what it
// offers; every other method answers an error. Invoke runs a method on the values
// a request carried.
#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcexpand.h"

#include <optional>
#include <vector>

class TServerMethodsBase {
public:
    virtual ~TServerMethodsBase();

#define X(number, name, result, ...) virtual TESMORA_RPC_RESULT(result) name(TESMORA_RPC_PARAMS(__VA_ARGS__));
    TESMORA_SERVER_METHODS(X)
#undef X

    // `values` holds every parameter in the method's types; on return the Var parameters
    // hold what the method wrote. Returns the result (nullopt for a method without one).
    std::optional<TRpcValue> Invoke(const TRpcMethod &method, std::vector<TRpcValue> &values);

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
