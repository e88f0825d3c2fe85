#pragma once
// Client proxy of the server class TServerMethodsBase: one method per server method,
// with the server's name, parameters and result. Each method turns the call into
// its prepared command (made and prepared on first use, then reused), writes every
// parameter by ordinal, executes, and hands back the Var parameters and the result.
// It has no logic of its own: connecting, retries, the version check and packing
// belong to the call layer and the wrappers; it only refuses a reply whose packets state
// more than the method can carry (platform/rpc/rpcreplylimits.h). Every failure reaches the caller as an
// exception and then no Var parameter is changed.
#include "platform/rpc/rpccommand.h"
#include "platform/rpc/rpcconnection.h"
#include "platform/rpc/rpcexpand.h"
#include "platform/rpc/servermethodlist.h"

#include <memory>

class TServerMethodsBaseClient {
public:
    // The connection must be open; it is not owned and must outlive the proxy.
    explicit TServerMethodsBaseClient(TRpcConnection &ADBXConnection);
    ~TServerMethodsBaseClient();
    TServerMethodsBaseClient(const TServerMethodsBaseClient &) = delete;
    TServerMethodsBaseClient &operator=(const TServerMethodsBaseClient &) = delete;

#define X(number, name, result, ...) TESMORA_RPC_RESULT(result) name(TESMORA_RPC_PARAMS(__VA_ARGS__));
    TESMORA_SERVER_METHODS(X)
#undef X

    // Commands this proxy has prepared so far (each method prepares once).
    int PreparedCommandCount() const;

private:
    TRpcCommand &PreparedCommand(std::unique_ptr<TRpcCommand> &slot, const char *methodName);

    TRpcConnection *FDBXConnection;
    // One command slot per server method, empty until the method is first called.
#define X(number, name, ...) std::unique_ptr<TRpcCommand> F##name##Command;
    TESMORA_SERVER_METHODS(X)
#undef X
};
