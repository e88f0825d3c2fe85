#pragma once
// The current record of a client dataset as a TRecordView, so the GUI-free record rules
// (required fields, copies by column name) read datasets too.
#include "metadata/core/recordview.h"

class TClientDataSet;

class TDataSetRecordView final : public TRecordView {
public:
    explicit TDataSetRecordView(const TClientDataSet &dataSet) : m_ds(dataSet) {}
    int columnCount() const override;
    QString columnName(int column) const override;
    TFieldType columnType(int column) const override;
    QVariant value(int column) const override;

private:
    const TClientDataSet &m_ds;
};
