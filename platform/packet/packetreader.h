#pragma once
// Decodes a data packet (packetformat.h) into dataset storage. Every count and
// length is checked against the bytes held and the limits before allocating;
// bad input raises EDecodeError carrying the byte offset.
#include "platform/dataset/datasetstorage.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

class TClientDataSet;
class TField;

class TPacketReader {
public:
    // nestingLevel: how deep this packet sits inside blob-held packets; above
    // TesmoraLimits::MaxPacketNesting the packet is refused.
    explicit TPacketReader(QByteArrayView bytes, int nestingLevel = 0);
    TDataSetStorage read();

private:
    QByteArrayView m_bytes;
    int m_nesting;
};

// Whether the bytes start like a data packet (magic only; no validation).
bool IsDataPacket(QByteArrayView bytes);
// The row count a packet's header gives, read without decoding anything; nullopt when the
// bytes are too short for a header or do not start like a packet (decoding them says why).
std::optional<uint32_t> PacketRowCount(QByteArrayView bytes);
TDataSetStorage DecodePacketStorage(QByteArrayView bytes, int nestingLevel = 0);
// Loads the packet into the dataset and opens it (AfterOpen fires).
void DecodePacket(QByteArrayView bytes, TClientDataSet &target, int nestingLevel = 0);
// Loads the packet held by a blob field of the current record (for example
// "DataBlobFieldName" of a combined reply) into target, one nesting level deeper
// than the field's dataset. A null or empty blob closes target and returns false.
bool LoadNestedPacket(const TField &blobField, TClientDataSet &target);
// The cells of a packet that holds one Bytes field and plain rows (a combined reply, as
// EncodeBlobRowsPacket writes it), viewed where they lie in `bytes` rather than copied out:
// nullopt for a null cell. Nullopt as a whole for a packet of any other shape or one that
// does not add up, which the caller then decodes as any packet (and has refused there).
std::optional<std::vector<std::optional<QByteArrayView>>> ViewBlobRows(QByteArrayView bytes);
