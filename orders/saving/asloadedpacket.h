#pragma once
// The rows of an order's master or detail as they were loaded, kept to go with a save as the
// "original" the server compares the stored order against.
//
// Every opening keeps them, but only a save sends them: the rows are kept as they stand (a
// copy of the set's stored rows, cheaper than encoding them) and turned into a packet the
// first time one is asked for. What is kept never follows later edits of the set.
#include "foundation/packing.h"
#include "platform/dataset/datasetstorage.h"

#include <optional>

class TClientDataSet;

class TAsLoadedPacket {
public:
    // The set's rows as they stand now; a closed set keeps nothing.
    void Keep(const TClientDataSet &rows);
    // A packet already made (Null keeps nothing).
    void KeepPacket(TPacketVariant packet);
    void Clear();

    bool has_value() const { return m_rows.has_value() || m_packet.has_value(); }
    // The packet of the kept rows (Null when nothing is kept); the same bytes on every call.
    const TPacketVariant &Packet() const;
    const QByteArray &operator*() const;

private:
    mutable std::optional<TDataSetStorage> m_rows; // still to be encoded
    mutable TPacketVariant m_packet;
};
