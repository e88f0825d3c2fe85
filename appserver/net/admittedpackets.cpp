/*
 * Checks the unpacked size every packet of a request states, then unpacks its In packets, all
 * before the call waits for its turn. A TScope makes that set the one UnpackedPacket consults on
 * its thread. UnpackedPacket matches a packet by the bytes it came in, and unpacks any packet it
 * cannot match at that moment.
 */
#include "appserver/net/admittedpackets.h"

#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcreplylimits.h"


namespace {

// The set UnpackedPacket consults on this thread; null when no TScope lives.
thread_local const TAdmittedPackets *t_admitted = nullptr;

} // namespace

quint32 TAdmittedPackets::StatedSize(const QByteArray &packed)
{
    return RpcPackedStatedSize(packed);
}

TAdmittedPackets::TAdmittedPackets(const TRpcMethod &method, const std::vector<TRpcValue> &values, qint64 maxBytes,
                                   bool unpack)
{
    // Every size first: a request refused for one packet unpacks none of the others.
    for (size_t i = 0; i < values.size() && i < method.params.size(); ++i) {
        const auto *packet = std::get_if<TRpcPacket>(&values[i]);
        if (!packet || !*packet || (*packet)->isEmpty())
            continue;
        const quint32 stated = StatedSize(**packet);
        // Widened so the comparison is signed: for example, 4,000,000 stated against a maxBytes of
        // 1,000,000 throws before anything is unpacked.
        if (qint64(stated) > maxBytes)
            throw EServerError(QStringLiteral("The packet %1 of %2 states %3 bytes unpacked; the method takes at most "
                                              "%4 bytes.")
                                   .arg(QLatin1StringView(method.params[i].name), QLatin1StringView(method.name))
                                   .arg(stated)
                                   .arg(maxBytes));
    }
    for (size_t i = 0; unpack && i < values.size() && i < method.params.size(); ++i) {
        const auto *packet = std::get_if<TRpcPacket>(&values[i]);
        // Only In packets are kept here; any other packet that UnpackedPacket is asked for is
        // unpacked then.
        if (!packet || !*packet || (*packet)->isEmpty() || method.params[i].direction != TRpcDirection::In)
            continue;
        try {
            m_entries.push_back({(*packet)->constData(), (*packet)->size(), DecompressVariantData(*packet)});
        } catch (const EAppError &) {
            // A packet that does not unpack is left to its method, which refuses it in its own words.
        }
    }
}

const TPacketVariant *TAdmittedPackets::Find(const TRpcPacket &packet) const
{
    if (!packet)
        return nullptr;
    for (const TEntry &entry : m_entries) {
        // Matched by data pointer and size, not content: equal bytes held elsewhere miss and are
        // unpacked again.
        if (entry.bytes == packet->constData() && entry.size == packet->size())
            return &entry.unpacked;
    }
    return nullptr;
}

// The previous set is kept, so nested scopes restore it when they end.
TAdmittedPackets::TScope::TScope(const TAdmittedPackets &packets) : m_before(t_admitted)
{
    t_admitted = &packets;
}

TAdmittedPackets::TScope::~TScope()
{
    t_admitted = m_before;
}

TPacketVariant UnpackedPacket(const TRpcPacket &packet)
{
    if (t_admitted) {
        if (const TPacketVariant *unpacked = t_admitted->Find(packet))
            return *unpacked;
    }
    return DecompressVariantData(packet);
}
