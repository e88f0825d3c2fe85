#pragma once
// An in-process server connection: a stream whose every request frame is handed to a
// dispatcher at once and whose replies are read back, with no socket in between. Used
// where the real server would be too much: unit tests of the call layer, benchmarks
// of the codec, tools that embed a server.
#include "platform/rpc/rpcdispatcher.h"
#include "platform/rpc/rpcstream.h"

#include <memory>

class TRpcLoopbackServer {
public:
    explicit TRpcLoopbackServer(TServerMethodsBase &methods);
    ~TRpcLoopbackServer();

    // Each stream made is a new connection with a session of its own.
    TRpcStreamFactory Factory();
    TRpcDispatcher &Dispatcher() { return m_dispatcher; }

    // While set, connecting fails as with a server that is down.
    void SetRefusingConnections(bool refusing) { m_refusing = refusing; }

    int ConnectionCount() const { return m_connections; }
    int PrepareCount() const { return m_prepares; }
    int ExecuteCount() const { return m_executes; }

private:
    class TStream;
    TRpcDispatcher m_dispatcher;
    bool m_refusing = false;
    int m_connections = 0;
    int m_prepares = 0;
    int m_executes = 0;
};

// Fault injection: counts the reads and writes of every stream made through the factory
// and fails the Nth one (1-based) with ETransportError, or every one from the Nth on.
struct TRpcFaultPlan {
    int failAt = 0;          // 0: never
    bool failOnward = false; // fail every operation from failAt on
    int operations = 0;      // reads and writes so far
    int injected = 0;        // faults raised so far
};

TRpcStreamFactory RpcFaultInjectingFactory(TRpcStreamFactory inner, std::shared_ptr<TRpcFaultPlan> plan);
