#pragma once
// A whole frame ready to send, kept in pieces: the bytes the encoder wrote, with the
// bodies of large packets left in the caller's own buffers (shared, never copied) and
// sent from there by one gathered write. A 10 MB packet then costs the socket's copy
// only, not a second 10 MB buffer that is filled and thrown away on every call.
#include "platform/rpc/rpcstream.h"

#include <QByteArray>
#include <QVarLengthArray>
#include <vector>

class TRpcOutgoingFrame {
public:
    // A body of at least this many bytes is shared instead of copied into the frame.
    static constexpr qsizetype SharedBodyBytes = 64 * 1024;

    // The bytes the encoder writes, in order; ShareBody puts bodies between them.
    QByteArray &Written() { return m_written; }
    // Sends `body` before Written()[at] (after every body shared before), without copying it.
    void ShareBody(qsizetype at, const QByteArray &body);

    qsizetype Size() const;
    // Every piece in order, pointing into this frame's buffers: valid while it lives.
    QVarLengthArray<TRpcByteSpan, 8> Pieces() const;
    // The frame in one buffer (tests, and streams that cannot gather).
    QByteArray Joined() const;

private:
    struct TSharedBody {
        qsizetype at; // the body goes before m_written[at]
        QByteArray bytes;
    };
    QByteArray m_written;
    std::vector<TSharedBody> m_shared;
};
