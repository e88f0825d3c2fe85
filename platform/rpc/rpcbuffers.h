#pragma once
// Room for large frames and packets. A fresh 10 MB buffer costs more in first-touch page
// faults (thousands of 4 KiB pages, each allocated, cleared and charged on its own) than
// in copying its bytes; buffers this large are asked to be backed by huge pages where the
// system offers them on request, which cuts those faults to a handful. Elsewhere the
// advice is ignored and the buffer is an ordinary one.
#include <QByteArray>

// Buffers from this size on are worth the advice (two huge pages, whatever the alignment).
inline constexpr qsizetype RpcLargeBufferBytes = 4 * 1024 * 1024;

// Advises the room of `bytes` (up to its capacity) when it is that large; call it after
// an allocation, before the new room is written.
void RpcAdviseLargeBuffer(const QByteArray &bytes);
// A byte array of `size` uninitialised bytes.
QByteArray RpcUninitializedBytes(qsizetype size);
// Reserves room for `capacity` bytes in total, keeping what `bytes` holds.
void RpcReserveBytes(QByteArray &bytes, qsizetype capacity);
