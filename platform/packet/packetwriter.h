#pragma once
// Encodes a dataset (or its bare storage) as a data packet; see packetformat.h.
#include "platform/dataset/datasetstorage.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class TClientDataSet;

class TPacketWriter {
public:
    static QByteArray write(const TDataSetStorage &storage, TPacketContent content);
};

QByteArray EncodePacket(const TClientDataSet &dataSet, TPacketContent content = TPacketContent::Current);
QByteArray EncodePacket(const TDataSetStorage &storage, TPacketContent content = TPacketContent::Current);

// The packet of the parts' rows one after another: the bytes EncodePacket gives of one storage
// holding them all, without first joining them. The parts share one structure and hold plain
// rows as loaded (every row once, in order, none changed): the pieces of one table read side
// by side.
QByteArray EncodeLoadedParts(const std::vector<TDataSetStorage> &parts);

// A packet of one Blob field named `fieldName`, a row per value (a Null cell for nullopt),
// written straight from the values: the same bytes a dataset holding them encodes to,
// without first copying every value into one (a reply that nests large packets would
// otherwise copy each of them twice more).
QByteArray EncodeBlobRowsPacket(const QString &fieldName, const std::vector<std::optional<QByteArray>> &values);
