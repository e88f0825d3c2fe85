#pragma once
// One seed table as its text file holds it: UTF-8, one row per line (LF), values separated
// by TAB, the first line naming the columns. "\N" alone is NULL; inside a value "\\", "\t",
// "\n" and "\r" stand for a backslash, a tab, a line feed and a carriage return, and every
// other backslash sequence is an error. Reading is strict so that a slip in a file that
// people edit by hand is reported with its file and line instead of loading wrong data.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A bad seed file: the message names the file, the line and what is wrong.
#include "platform/errors.h"

class ESeedError : public EAppError {
public:
    using EAppError::EAppError;
};

using TSeedValue = std::optional<QString>; // nullopt is NULL

struct TSeedTable {
    QString Name;        // the file name without ".tsv"
    QString FileName;    // as given to the reader, for messages
    QStringList Columns;
    std::vector<QList<TSeedValue>> Rows;

    int ColumnIndex(const QString &column) const { return int(Columns.indexOf(column)); }
    // Line number in the file of a row (the header is line 1).
    static int LineOfRow(size_t row) { return int(row) + 2; }
};

// Parses the text of one table file; throws ESeedError naming fileName and the line.
TSeedTable ParseSeedTable(const QByteArray &utf8, const QString &fileName);
// Reads and parses a file; the table's name is the file's base name.
TSeedTable ReadSeedTable(const QString &path);

// The escaped form of one value (the inverse of the reader), for tools that write tables.
QString EscapeSeedValue(const TSeedValue &value);
