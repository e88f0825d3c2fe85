#pragma once
// A connected byte stream under the remote-call frames. The TCP socket is the real
// one; tests put in-memory and fault-injecting streams in its place.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <span>

// A run of bytes owned by someone else, to be sent with others in one go.
struct TRpcByteSpan {
    const char *data = nullptr;
    qsizetype size = 0;
};

struct TRpcTimeouts {
    int connectMs = 10'000;  // a server that does not accept within this is unreachable
    int readMs = 300'000;    // silence allowed: long enough for the largest query; a dead peer ends sooner by a reset
    int attemptMs = 300'000; // one attempt as a whole (connect, request, answer): a trickling server ends too
};

// The connection test of the server dialog asks a server that answers at once or not at all.
inline constexpr TRpcTimeouts RpcConnectionTestTimeouts{3'000, 5'000, 5'000};

class TRpcStream {
public:
    virtual ~TRpcStream() = default;
    // The time-outs of the next waits (the connection's may change while the stream is open).
    virtual void SetTimeouts(const TRpcTimeouts &) {}
    // Sends every byte; ETransportError when the peer is gone or the time-out passes.
    virtual void WriteAll(const char *data, qsizetype size) = 0;
    // Sends the pieces one after another as one write: a frame whose large values stay
    // where they are. Streams that can gather override it; the rest get the pieces
    // joined, so they still see one write per frame.
    virtual void WriteGathered(std::span<const TRpcByteSpan> pieces)
    {
        if (pieces.size() == 1) {
            WriteAll(pieces[0].data, pieces[0].size);
            return;
        }
        QByteArray joined;
        qsizetype total = 0;
        for (const TRpcByteSpan &piece : pieces)
            total += piece.size;
        joined.reserve(total);
        for (const TRpcByteSpan &piece : pieces)
            joined.append(piece.data, piece.size);
        WriteAll(joined.constData(), joined.size());
    }
    // Blocks until at least one byte arrives and returns how many were stored (1..maxSize);
    // ETransportError on end of stream, error or time-out. Never returns 0.
    virtual qsizetype ReadSome(char *data, qsizetype maxSize) = 0;
};

// Makes a connected stream to host:port or raises ETransportError.
using TRpcStreamFactory =
    std::function<std::unique_ptr<TRpcStream>(const QString &host, int port, const TRpcTimeouts &timeouts)>;
