/*
 * Reads a client dataset, or the packet that fills one, into a TMetaTable: first the columns with
 * their types, then every row in order.
 */
#include "metadata/core/datasettable.h"

#include "platform/dataset/clientdataset.h"

TMetaTable MetaTableFromDataSet(TClientDataSet &dataSet)
{
    TMetaTable table;
    // An inactive dataset gives a table with no columns.
    if (!dataSet.Active())
        return table;
    const int n = dataSet.FieldCount();
    std::vector<bool> exactText(size_t(n), false);
    for (int c = 0; c < n; ++c) {
        const TField &f = dataSet.Fields(c);
        table.addColumn(f.FieldName(), f.DataType());
        const TStorageClass storage = StorageClassOf(f.DataType());
        // The exact-text choice is made once per column from its storage class. Currency and
        // decimal columns are then read through AsString in every row.
        exactText[size_t(c)] = storage == TStorageClass::Currency || storage == TStorageClass::Decimal;
    }
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            const TField &f = dataSet.Fields(c);
            // A null value becomes an empty QVariant, whatever the column type.
            if (f.IsNull())
                row.append(QVariant());
            else if (exactText[size_t(c)])
                row.append(f.AsString());
            else
                row.append(f.AsVariant());
        }
        table.addRow(row);
    }
    return table;
}

TMetaTable MetaTableFromPacket(QByteArrayView packet)
{
    // An empty packet returns before any dataset is made, so it never reaches SetData.
    if (packet.isEmpty())
        return {};
    TClientDataSet dataSet;
    dataSet.SetData(packet);
    return MetaTableFromDataSet(dataSet);
}
