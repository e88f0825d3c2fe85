#pragma once
// System tables arrive as data packets; the metadata build reads them as TMetaTable.
#include "metadata/core/metatable.h"

#include <QByteArrayView>

class TClientDataSet;

// Every record of the dataset's view, from the first, with the dataset's columns and
// types. Currency and decimal values are kept as their exact text. The cursor ends past
// the last record.
TMetaTable MetaTableFromDataSet(TClientDataSet &dataSet);
// The table a packet holds; an empty packet gives an empty table. Throws EDecodeError for
// bad bytes.
TMetaTable MetaTableFromPacket(QByteArrayView packet);
