/*
 * Holds either the kept rows or a packet, never both, because Keep and KeepPacket clear first. The
 * first Packet() call encodes the rows and drops them, so later calls return the cached bytes.
 */
#include "orders/saving/asloadedpacket.h"

#include "platform/dataset/clientdataset.h"
#include "platform/packet/packetwriter.h"

void TAsLoadedPacket::Keep(const TClientDataSet &rows)
{
    Clear();
    if (rows.Active())
        m_rows = rows.Storage();
}

void TAsLoadedPacket::KeepPacket(TPacketVariant packet)
{
    Clear();
    m_packet = std::move(packet);
}

void TAsLoadedPacket::Clear()
{
    m_rows.reset();
    m_packet.reset();
}

const TPacketVariant &TAsLoadedPacket::Packet() const
{
    if (m_rows) {
        // The packet the set's own Data() gave when the rows were kept.
        m_packet = EncodePacket(*m_rows, TPacketContent::Current);
        m_rows.reset();
    }
    return m_packet;
}

const QByteArray &TAsLoadedPacket::operator*() const
{
    // A shared empty array lets a reference be returned even when nothing is kept.
    static const QByteArray none;
    const TPacketVariant &packet = Packet();
    return packet ? *packet : none;
}
