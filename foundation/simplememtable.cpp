/*
 * Keeps rows of strings in a vector whose length can run past RowCount, so rows freed by Delete or
 * made by TableSetLength are reused by Add. Value checks its bounds against the vector, while
 * IndexOf, Join and Delete only go up to RowCount. AddIfNotExists calls IndexOf on column 0 before
 * it calls Add.
 */
#include "foundation/simplememtable.h"

#include "foundation/stringfunctions.h"

namespace {
constexpr int AddColumns = 8;
}

void TSimpleMemTableClass::TableSetLength(int rowCount, int columnCount)
{
    rowCount = std::max(rowCount, 0);
    columnCount = std::max(columnCount, 0);
    // Every earlier row is replaced. RowCount and ColumnCount keep their values, so the caller
    // sets them to match.
    Table.assign(size_t(rowCount), QStringList(columnCount, QString()));
    FieldList.resize(columnCount);
}

void TSimpleMemTableClass::Add(const QString &str1, const QString &str2, const QString &str3,
                               const QString &str4, const QString &str5, const QString &str6,
                               const QString &str7, const QString &str8)
{
    ++RowCount;
    // The vector only grows when it has no spare row past RowCount.
    if (Table.size() < size_t(RowCount))
        Table.resize(size_t(RowCount));
    QStringList &row = Table[size_t(RowCount - 1)];
    if (row.size() < AddColumns)
        row.resize(AddColumns); // a longer row left from earlier use keeps its length
    const QString *texts[AddColumns] = {&str1, &str2, &str3, &str4, &str5, &str6, &str7, &str8};
    // Only columns 0..7 are written, so a reused longer row still holds its old texts in the
    // columns after these.
    for (int i = 0; i < AddColumns; ++i)
        row[i] = *texts[i];
    ColumnCount = AddColumns;
}

void TSimpleMemTableClass::AddIfNotExists(const QString &str1, const QString &str2, const QString &str3,
                                          const QString &str4, const QString &str5, const QString &str6,
                                          const QString &str7, const QString &str8)
{
    if (IndexOf(0, str1) < 0)
        Add(str1, str2, str3, str4, str5, str6, str7, str8);
}

int TSimpleMemTableClass::IndexOf(int columnIndex, const QString &value) const
{
    for (int r = 0; r < RowCount; ++r)
        if (Value(r, columnIndex) == value && columnIndex < Table[size_t(r)].size())
            return r;
    return -1;
}

QString TSimpleMemTableClass::Value(int rowIndex, int columnIndex) const
{
    // The bound is the vector's size rather than RowCount, so a row left past the end by Delete
    // can still be read here.
    if (rowIndex < 0 || size_t(rowIndex) >= Table.size() || columnIndex < 0)
        return QString();
    const QStringList &row = Table[size_t(rowIndex)];
    return columnIndex < row.size() ? row[columnIndex] : QString();
}

int TSimpleMemTableClass::GetFieldIndex(const QString &fieldName) const
{
    return int(FieldList.indexOf(fieldName));
}

QString TSimpleMemTableClass::Join(int columnIndex, const QString &delimiter) const
{
    QString text;
    if (columnIndex < 0 || columnIndex >= ColumnCount)
        return text;
    for (int r = 0; r < RowCount; ++r)
        AppendWithDelimiter(text, delimiter, Value(r, columnIndex));
    return text;
}

void TSimpleMemTableClass::Delete(int index)
{
    if (index < 0 || index >= RowCount)
        return;
    // Each row in use takes the cells of the next row, up to ColumnCount. The last row's old texts
    // stay in the vector past RowCount.
    for (int r = index; r + 1 < RowCount; ++r)
        for (int c = 0; c < ColumnCount; ++c) {
            QStringList &row = Table[size_t(r)];
            // A shorter row is widened first, so the assignment stays inside the list.
            if (row.size() <= c)
                row.resize(c + 1);
            row[c] = Value(r + 1, c);
        }
    --RowCount;
}
