#pragma once
// One row of a client data set read by name without moving the cursor: the current row of
// a screen's list, or any row a grid paints. Missing fields read as Null.
#include "platform/dataset/clientdataset.h"

#include <QString>
#include <QVariant>

class TDataRow {
public:
    // The data set's current row.
    explicit TDataRow(const TClientDataSet &dataSet) : m_dataSet(&dataSet), m_pos(dataSet.CurrentViewPos()) {}
    TDataRow(const TClientDataSet &dataSet, int viewPos) : m_dataSet(&dataSet), m_pos(viewPos) {}

    const TClientDataSet &dataSet() const { return *m_dataSet; }
    int viewPos() const { return m_pos; }
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    // Null for a missing field or no row.
    bool isNull(const QString &name) const
    {
        const int f = fieldIndex(name);
        return f < 0 || !validRow() || m_dataSet->IsNullAt(m_pos, f);
    }
    // An invalid QVariant for Null.
    QVariant value(const QString &name) const
    {
        const int f = fieldIndex(name);
        if (f < 0 || !validRow() || m_dataSet->IsNullAt(m_pos, f))
            return {};
        return m_dataSet->ValueAt(m_pos, f);
    }
    QString text(const QString &name) const
    {
        const int f = fieldIndex(name);
        return f < 0 || !validRow() ? QString() : m_dataSet->TextAt(m_pos, f);
    }

private:
    int fieldIndex(const QString &name) const
    {
        const TField *f = name.isEmpty() || !m_dataSet->Active() ? nullptr : m_dataSet->FindField(name);
        return f ? f->Index() : -1;
    }
    bool validRow() const { return m_pos >= 0 && m_pos < m_dataSet->ViewCount(); }

    const TClientDataSet *m_dataSet;
    int m_pos;
};
