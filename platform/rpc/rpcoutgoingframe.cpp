/*
 * Builds an outgoing frame from its written bytes plus shared bodies placed at offsets in them, so
 * a large body is sent without being copied. Pieces interleaves the written slices with the
 * bodies; Joined copies them into one array.
 */
#include "platform/rpc/rpcoutgoingframe.h"

void TRpcOutgoingFrame::ShareBody(qsizetype at, const QByteArray &body)
{
    // Pieces walks bodies in insertion order, so their offsets must not decrease.
    m_shared.push_back({at, body});
}

qsizetype TRpcOutgoingFrame::Size() const
{
    qsizetype size = m_written.size();
    for (const TSharedBody &body : m_shared)
        size += body.bytes.size();
    return size;
}

QVarLengthArray<TRpcByteSpan, 8> TRpcOutgoingFrame::Pieces() const
{
    QVarLengthArray<TRpcByteSpan, 8> pieces;
    pieces.reserve(qsizetype(2 * m_shared.size() + 1));
    qsizetype from = 0;
    for (const TSharedBody &body : m_shared) {
        // Example: 10 written bytes with a 100-byte body at 4 give pieces [0,4), the body, [4,10);
        // Size is 110.
        if (body.at > from)
            pieces.push_back({m_written.constData() + from, body.at - from});
        pieces.push_back({body.bytes.constData(), body.bytes.size()});
        from = body.at;
    }
    // A frame with nothing written and no body still yields one empty piece.
    if (from < m_written.size() || pieces.empty())
        pieces.push_back({m_written.constData() + from, m_written.size() - from});
    return pieces;
}

QByteArray TRpcOutgoingFrame::Joined() const
{
    if (m_shared.empty())
        return m_written;
    QByteArray joined;
    joined.reserve(Size());
    for (const TRpcByteSpan &piece : Pieces())
        joined.append(piece.data, piece.size);
    return joined;
}
