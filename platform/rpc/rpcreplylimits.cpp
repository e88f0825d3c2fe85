/*
 * Checks, before any packet of a server's reply is inflated, that the unpacked size it states in
 * its first four bytes stays under the method's ceiling and within a fixed ratio of the bytes
 * actually received. CheckRpcReplyPackets walks the executed command's Var packet parameters and
 * its packet result, and hands each to CheckRpcReplyPacket. That function reads the stated size
 * with RpcPackedStatedSize and throws EDecodeError at the first breach.
 */
#include "platform/rpc/rpcreplylimits.h"

#include "platform/errors.h"
#include "platform/limits.h"
#include "platform/rpc/rpccommand.h"

uint32_t RpcPackedStatedSize(QByteArrayView packed)
{
    if (packed.size() < 4)
        return 0;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= uint32_t(uint8_t(packed[i])) << (8 * i);
    return length;
}

uint32_t RpcReplyPacketCeiling(const TRpcMethod &, bool isResult)
{
    return isResult ? TesmoraLimits::MaxReplyPacketBytes : TesmoraLimits::MaxReplyChangeListBytes;
}

void CheckRpcReplyPacket(const TRpcMethod &method, bool isResult, const TRpcPacket &packet)
{
    if (!packet || packet->size() < 4)
        return;
    // Held as qint64 so that the ratio product below cannot wrap, even for a stated size near 2^32
    // - 1.
    const qint64 stated = RpcPackedStatedSize(*packet);
    const qint64 ceiling = RpcReplyPacketCeiling(method, isResult);
    if (stated > ceiling)
        throw EDecodeError(QStringLiteral("The reply of %1 states a packet of %2 bytes unpacked; the method "
                                          "carries at most %3 bytes.")
                               .arg(QLatin1StringView(method.name))
                               .arg(stated)
                               .arg(ceiling),
                           0);
    // The four size bytes are not packed data, so they are left out of the ratio.
    const qint64 packed = packet->size() - 4;
    // With ratio R and slack S, a packet of 1000 packed bytes may state at most R * 1000 + S
    // unpacked bytes.
    if (stated > qint64(TesmoraLimits::MaxReplyPackRatio) * packed + TesmoraLimits::MaxReplyPackSlackBytes)
        throw EDecodeError(QStringLiteral("The reply of %1 states a packet of %2 bytes unpacked from %3 packed "
                                          "bytes, more than %4 times as many.")
                               .arg(QLatin1StringView(method.name))
                               .arg(stated)
                               .arg(packed)
                               .arg(TesmoraLimits::MaxReplyPackRatio),
                           0);
}

void CheckRpcReplyPackets(const TRpcCommand &command)
{
    const TRpcMethod &method = command.Method();
    // Parameters fill slots 0 to count - 1 and the result follows at slot count, which is why the
    // result is read at index count.
    const int count = int(method.params.size());
    for (int i = 0; i < count; ++i) {
        const TRpcParam &p = method.params[size_t(i)];
        // Only Var parameters come back from the server, so packets the client only sent are not
        // checked.
        if (p.direction == TRpcDirection::Var && p.type == TRpcType::Packet)
            CheckRpcReplyPacket(method, false, command.Get<TRpcType::Packet>(i));
    }
    if (method.result == TRpcType::Packet)
        CheckRpcReplyPacket(method, true, command.Get<TRpcType::Packet>(count));
}
