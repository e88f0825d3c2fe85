#pragma once
// Encodes a dataset (or its bare storage) as a data packet; see packetformat.h.
#include "platform/dataset/datasetstorage.h"

#include <QByteArray>

class TClientDataSet;

class TPacketWriter {
public:
    static QByteArray write(const TDataSetStorage &storage, TPacketContent content);
};

QByteArray EncodePacket(const TClientDataSet &dataSet, TPacketContent content = TPacketContent::Current);
QByteArray EncodePacket(const TDataSetStorage &storage, TPacketContent content = TPacketContent::Current);
