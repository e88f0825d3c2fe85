#include "platform/rpc/rpcbuffers.h"

#include <cstdint>
#include <sys/mman.h>

namespace {
constexpr uintptr_t HugePageBytes = 2 * 1024 * 1024;
} // namespace

// Only the whole huge pages inside the buffer's room are advised; the bytes around them
// (and what the allocator keeps next to the buffer) stay as they are.
void RpcAdviseLargeBuffer(const QByteArray &bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes.capacity() < RpcLargeBufferBytes)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(bytes.constData());
    const uintptr_t first = (begin + HugePageBytes - 1) & ~(HugePageBytes - 1);
    const uintptr_t last = (begin + uintptr_t(bytes.capacity())) & ~(HugePageBytes - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // advice only: failure is harmless
#else
    Q_UNUSED(bytes);
#endif
}

QByteArray RpcUninitializedBytes(qsizetype size)
{
    if (size < RpcLargeBufferBytes)
        return QByteArray(size, Qt::Uninitialized);
    QByteArray bytes;
    bytes.reserve(size);
    RpcAdviseLargeBuffer(bytes);
    bytes.resize(size);
    return bytes;
}

void RpcReserveBytes(QByteArray &bytes, qsizetype capacity)
{
    if (capacity <= bytes.capacity())
        return;
    bytes.reserve(capacity);
    RpcAdviseLargeBuffer(bytes);
}
