#pragma once
// Which server methods only read. The stand-in runs them side by side on read-only
// connections; the client may keep the answer of one sent ahead of time (server/servercallbatch.h)
// until a request that writes goes out. One table serves both ends, so they cannot drift.
#include "platform/rpc/methodtable.h"

#include <QLatin1StringView>

// True for a method that reads and changes no stored data; a method not listed writes.
bool IsReadingServerMethod(const TRpcMethod &method);
bool IsReadingServerMethodName(QLatin1StringView name);
// The reading methods that change what the connection's session is (an account set opened, a
// log-in proved, resumed or ended): what was read before them may not be what the session now
// sees.
bool ChangesConnectionSession(const TRpcMethod &method);
