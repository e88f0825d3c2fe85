#pragma once
// A system table in memory as the metadata build reads it: typed columns and rows of
// values. The client fills it from a data packet, the stand-in server from SQLite, tests
// by hand; the descriptors are copied out of its records by column name.
#include "metadata/core/recordview.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

class TMetaTable {
public:
    struct TColumn {
        QString name;
        TFieldType type = TFieldType::String;
    };

    // A view of one row; valid while the table lives and is not changed.
    class TRecord final : public TRecordView {
    public:
        TRecord(const TMetaTable &table, int row) : m_table(&table), m_row(row) {}
        int columnCount() const override { return int(m_table->m_columns.size()); }
        QString columnName(int column) const override { return m_table->m_columns[column].name; }
        TFieldType columnType(int column) const override { return m_table->m_columns[column].type; }
        QVariant value(int column) const override;
        int row() const { return m_row; }

        // Typed reads by column name (NULL, absent → 0 / false / empty).
        int32_t intValue(QStringView name) const;
        bool boolValue(QStringView name) const;
        QString textValue(QStringView name) const;

    private:
        const TMetaTable *m_table;
        int m_row;
    };

    int addColumn(const QString &name, TFieldType type);
    // Missing trailing values are NULL; extra values are dropped.
    void addRow(const QVariantList &values);

    int columnCount() const { return int(m_columns.size()); }
    const TColumn &column(int c) const { return m_columns[c]; }
    int indexOf(QStringView name) const; // letter case ignored; -1 when absent
    int rowCount() const { return int(m_rows.size()); }
    TRecord record(int row) const { return TRecord(*this, row); }
    const QVariant &cell(int row, int column) const { return m_rows[row][column]; }
    void setCell(int row, int column, const QVariant &value) { m_rows[row][column] = value; }
    bool isEmpty() const { return m_rows.empty(); }
    void clearRows() { m_rows.clear(); }

    // Positions of the rows whose integer columns equal the given values, in row order
    // (the metadata loader's "ModuleNo=n and TableNo=t").
    std::vector<int> rowsWhere(QStringView column1, int32_t value1, QStringView column2 = {},
                               int32_t value2 = 0) const;

private:
    std::vector<TColumn> m_columns;
    std::vector<QVariantList> m_rows;
};
