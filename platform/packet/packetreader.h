#pragma once
// Decodes a data packet (packetformat.h) into dataset storage. Every count and
// length is checked against the bytes held and the limits before allocating;
// bad input raises EDecodeError carrying the byte offset.
#include "platform/dataset/datasetstorage.h"

#include <QByteArrayView>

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
TDataSetStorage DecodePacketStorage(QByteArrayView bytes, int nestingLevel = 0);
// Loads the packet into the dataset and opens it (AfterOpen fires).
void DecodePacket(QByteArrayView bytes, TClientDataSet &target, int nestingLevel = 0);
// Loads the packet held by a blob field of the current record (for example
// "DataBlobFieldName" of a combined reply) into target, one nesting level deeper
// than the field's dataset. A null or empty blob closes target and returns false.
bool LoadNestedPacket(const TField &blobField, TClientDataSet &target);
