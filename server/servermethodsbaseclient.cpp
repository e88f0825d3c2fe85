/*
 * Implements the proxy declared by TESMORA_SERVER_METHODS. Each generated method body fetches its
 * command through PreparedCommand, writes the parameters, executes, checks the reply packets,
 * reads the Var outputs and returns the result. A command is created only on a method's first call
 * and then stays in its slot for every later call, so each proxy prepares a method at most once.
 * The connection is only pointed to, never owned.
 */
#include "server/servermethodsbaseclient.h"

#include "platform/rpc/methodtable.h"
#include "platform/rpc/rpcreplylimits.h"

TServerMethodsBaseClient::TServerMethodsBaseClient(TRpcConnection &ADBXConnection) : FDBXConnection(&ADBXConnection)
{
}

TServerMethodsBaseClient::~TServerMethodsBaseClient() = default;

// Creates the command only while the slot is empty. Its text is ServerClassName, a dot and the
// method name. Later calls get the same command back.
TRpcCommand &TServerMethodsBaseClient::PreparedCommand(std::unique_ptr<TRpcCommand> &slot, const char *methodName)
{
    if (!slot) {
        auto command = FDBXConnection->CreateCommand();
        command->SetText(QLatin1StringView(ServerClassName) + u'.' + QLatin1StringView(methodName));
        // Its preparation travels with its first call: one round trip, not two. A refused
        // preparation closes the connection, so the command is never run again.
        command->PrepareWithFirstExecute();
        slot = std::move(command);
    }
    return *slot;
}

int TServerMethodsBaseClient::PreparedCommandCount() const
{
    int count = 0;
// Counts the method slots that hold a command, which are the methods called at least once through
// this proxy.
#define X(number, name, ...) count += F##name##Command ? 1 : 0;
    TESMORA_SERVER_METHODS(X)
#undef X
    return count;
}

// The reply packets are checked before anything is read back, so a refused reply throws before any
// Var parameter is written. The ordinal counter is marked maybe_unused for methods whose expansion
// reads nothing.
#define X(number, name, result, ...)                                                                          \
    TESMORA_RPC_RESULT(result) TServerMethodsBaseClient::name(TESMORA_RPC_PARAMS(__VA_ARGS__))                \
    {                                                                                                         \
        TRpcCommand &command = PreparedCommand(F##name##Command, #name);                                      \
        command.SetParameters({TESMORA_RPC_SEND_ALL(__VA_ARGS__)});                                           \
        command.ExecuteUpdate();                                                                              \
        CheckRpcReplyPackets(command);                                                                        \
        [[maybe_unused]] int ordinal = 0;                                                                     \
        TESMORA_RPC_READ_ALL(__VA_ARGS__)                                                                     \
        TESMORA_RPC_RETURN(result)                                                                            \
    }
TESMORA_SERVER_METHODS(X)
#undef X
