/*
 * Answers the record view's questions from the dataset's current record, addressing fields by
 * index.
 */
#include "metadata/datasetrecordview.h"

#include "platform/dataset/clientdataset.h"

int TDataSetRecordView::columnCount() const
{
    return m_ds.FieldCount();
}

QString TDataSetRecordView::columnName(int column) const
{
    return m_ds.Fields(column).FieldName();
}

TFieldType TDataSetRecordView::columnType(int column) const
{
    return m_ds.Fields(column).DataType();
}

QVariant TDataSetRecordView::value(int column) const
{
    const TField &f = m_ds.Fields(column);
    // A null field gives an empty QVariant; currency and decimal fields go out as their text
    // rather than their variant.
    if (f.IsNull())
        return {};
    const TStorageClass storage = StorageClassOf(f.DataType());
    if (storage == TStorageClass::Currency || storage == TStorageClass::Decimal)
        return f.AsString();
    return f.AsVariant();
}
