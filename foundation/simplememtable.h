#pragma once
// A growable table of strings in rows and (optionally named) columns: the scratch list of
// rows of up to eight texts that the SQL composition keeps, found by the text in one column.
#include <QString>
#include <QStringList>
#include <vector>

class TSimpleMemTableClass {
public:
    int RowCount = 0;      // rows in use
    int ColumnCount = 0;   // columns in use
    QStringList FieldList; // column names (optional)
    // The cells; may hold more rows than RowCount after deletions.
    std::vector<QStringList> Table;

    void InitField(const QStringList &fields) { FieldList = fields; }
    // That many rows of that many empty cells; FieldList gets that many entries.
    void TableSetLength(int rowCount, int columnCount);
    // Appends a row holding the texts in columns 0..7; ColumnCount becomes 8.
    void Add(const QString &str1, const QString &str2 = {}, const QString &str3 = {},
             const QString &str4 = {}, const QString &str5 = {}, const QString &str6 = {},
             const QString &str7 = {}, const QString &str8 = {});
    // Add, unless a row already holds str1 in column 0 (exact comparison).
    void AddIfNotExists(const QString &str1, const QString &str2 = {}, const QString &str3 = {},
                        const QString &str4 = {}, const QString &str5 = {}, const QString &str6 = {},
                        const QString &str7 = {}, const QString &str8 = {});
    int IndexOf(int columnIndex, const QString &value) const; // first exact match, or -1
    QString Value(int rowIndex, int columnIndex) const;       // "" outside the table
    int GetFieldIndex(const QString &fieldName) const;        // exact; -1 when absent
    // The column's texts in row order joined with AppendWithDelimiter; "" without rows or
    // for a column not below ColumnCount.
    QString Join(int columnIndex, const QString &delimiter) const;
    // Removes a row, moving the later ones up; a row number out of range does nothing.
    void Delete(int index);
};
