#pragma once
// A connected byte stream under the remote-call frames. The TCP socket is the real
// one; tests put in-memory and fault-injecting streams in its place.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

struct TRpcTimeouts {
    int connectMs = 10'000; // a server that does not accept within this is unreachable
    int readMs = 300'000;   // long enough for the largest query; a dead peer ends sooner by a reset
};

class TRpcStream {
public:
    virtual ~TRpcStream() = default;
    // Sends every byte; ETransportError when the peer is gone or the time-out passes.
    virtual void WriteAll(const char *data, qsizetype size) = 0;
    // Blocks until at least one byte arrives and returns how many were stored (1..maxSize);
    // ETransportError on end of stream, error or time-out. Never returns 0.
    virtual qsizetype ReadSome(char *data, qsizetype maxSize) = 0;
};

// Makes a connected stream to host:port or raises ETransportError.
using TRpcStreamFactory =
    std::function<std::unique_ptr<TRpcStream>(const QString &host, int port, const TRpcTimeouts &timeouts)>;
