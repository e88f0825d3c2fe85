/*
 * Copies a dataset into the TDataArray members in one pass over its records and writes stored rows
 * back into a dataset. The field list, field count and record count captured on load bound every
 * later read and copy.
 */
#include "foundation/dataarray.h"

#include "foundation/fieldfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"

void TDataArray::LoadFromDataSetAndHashKey(TClientDataSet &dataSet, const QString &keyField)
{
    KeyField = keyField;
    // Both hashes are cleared so a reload replaces the earlier contents instead of adding to them.
    FieldHash.Clear();
    DataHash.Clear();
    FieldCount = dataSet.FieldCount();
    FieldList.clear();
    FieldTypeList.clear();
    for (int i = 0; i < FieldCount; ++i) {
        const TField &field = dataSet.Fields(i);
        FieldList.append(field.FieldName());
        FieldTypeList.push_back(int(field.DataType()));
        FieldHash.Add(field.FieldName(), i);
    }
    // Posts a pending edit first, so the record count and texts include it.
    dataSet.CheckBrowseMode();
    // An inactive dataset gives zero rows.
    RecordCount = dataSet.Active() ? dataSet.RecordCount() : 0;
    DataArray.assign(size_t(RecordCount), QStringList());

    QStringList keys;
    SplitToStrArray(keyField, QStringLiteral(","), keys);
    std::vector<const TField *> keyFields;
    for (const QString &name : keys)
        keyFields.push_back(&dataSet.FieldByName(name));

    int counter = 0;
    while (NextRecord(dataSet, {}, {}, counter)) {
        // The loop uses counter − 1 as the row index, so NextRecord leaves counter at 1 on the
        // first record.
        QStringList &row = DataArray[size_t(counter - 1)];
        row.reserve(FieldCount);
        for (int i = 0; i < FieldCount; ++i)
            row.append(dataSet.Fields(i).AsString());
        QString key;
        for (const TField *field : keyFields)
            AppendWithDelimiter(key, QStringLiteral(","), field->AsString());
        DataHash.Add(key, counter - 1);
    }
}

void TDataArray::LoadFromDataSet(TClientDataSet &dataSet)
{
    LoadFromDataSetAndHashKey(dataSet, QString());
}

void TDataArray::CopyToDataSet(TClientDataSet &dataSet) const
{
    for (int r = 0; r < RecordCount; ++r) {
        dataSet.Append();
        CopyToDataRow(r, dataSet);
        PostIfEditing(dataSet);
    }
}

void TDataArray::CopyToDataRow(int rowIndex, TClientDataSet &dataSet) const
{
    // Edit is entered before the range check, so an out-of-range row still leaves the dataset
    // editing.
    EditIfBrowsing(dataSet);
    if (rowIndex < 0 || rowIndex >= RecordCount)
        return;
    const QStringList &row = DataArray[size_t(rowIndex)];
    // Stops at the shorter of FieldCount and the row's length.
    for (int i = 0; i < FieldCount && i < row.size(); ++i)
        if (TField *field = dataSet.FindField(FieldList[i]))
            field->SetAsString(row[i]);
}

QString TDataArray::FieldValue(int rowIndex, const QString &fieldName) const
{
    const int column = FieldHash.ValueOf(fieldName);
    // A negative column means the field name is not in FieldHash.
    if (column < 0 || rowIndex < 0 || rowIndex >= RecordCount)
        return QString();
    const QStringList &row = DataArray[size_t(rowIndex)];
    return column < row.size() ? row[column] : QString();
}

QString TDataArray::FieldValue(const QString &keyFieldValue, const QString &fieldName) const
{
    const int row = DataHash.ValueOf(keyFieldValue);
    return row < 0 ? QString() : FieldValue(row, fieldName);
}
