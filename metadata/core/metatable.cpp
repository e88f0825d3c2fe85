/*
 * Implements the in-memory table: columns are name/type pairs and each row is a QVariantList kept
 * exactly as long as the column list. addColumn pads existing rows with NULL and addRow trims or
 * pads, so any column index under columnCount is valid in every row. Records read values by
 * position; the by-name readers find the column case-insensitively, turn an absent column into 0,
 * false or empty text, and leave conversion of present values to RecordValue.
 */
#include "metadata/core/metatable.h"

QVariant TMetaTable::TRecord::value(int column) const
{
    // The caller must pass a column under columnCount; the row is the one the record was made for.
    return m_table->m_rows[m_row][column];
}

int32_t TMetaTable::TRecord::intValue(QStringView name) const
{
    const int c = m_table->indexOf(name);
    return c < 0 ? 0 : RecordValue::toInt32(columnType(c), value(c));
}

bool TMetaTable::TRecord::boolValue(QStringView name) const
{
    const int c = m_table->indexOf(name);
    return c < 0 ? false : RecordValue::toBool(columnType(c), value(c));
}

QString TMetaTable::TRecord::textValue(QStringView name) const
{
    const int c = m_table->indexOf(name);
    return c < 0 ? QString() : RecordValue::text(columnType(c), value(c));
}

int TMetaTable::addColumn(const QString &name, TFieldType type)
{
    // The new column is NULL in every existing row; the index returned is its position, e.g. 2
    // when two columns already exist.
    m_columns.push_back({name, type});
    for (QVariantList &row : m_rows)
        row.append(QVariant());
    return int(m_columns.size()) - 1;
}

void TMetaTable::addRow(const QVariantList &values)
{
    // With three columns, a five-value list keeps its first three and a one-value list gets two
    // NULLs appended.
    QVariantList row = values.mid(0, qsizetype(m_columns.size()));
    while (row.size() < qsizetype(m_columns.size()))
        row.append(QVariant());
    m_rows.push_back(std::move(row));
}

int TMetaTable::indexOf(QStringView name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        // The first match wins, so of two columns differing only in letter case the earlier one is
        // found.
        if (QStringView(m_columns[c].name).compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return -1;
}

std::vector<int> TMetaTable::rowsWhere(QStringView column1, int32_t value1, QStringView column2,
                                       int32_t value2) const
{
    std::vector<int> out;
    const int c1 = indexOf(column1);
    // An empty column2 means a single condition; a column that is named but absent yields no rows
    // rather than dropping that test.
    const int c2 = column2.isEmpty() ? -1 : indexOf(column2);
    if (c1 < 0 || (!column2.isEmpty() && c2 < 0))
        return out;
    for (int r = 0; r < rowCount(); ++r) {
        const TRecord rec = record(r);
        if (RecordValue::toInt32(m_columns[c1].type, rec.value(c1)) != value1)
            continue;
        if (c2 >= 0 && RecordValue::toInt32(m_columns[c2].type, rec.value(c2)) != value2)
            continue;
        out.push_back(r);
    }
    return out;
}
