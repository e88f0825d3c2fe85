#pragma once
// The two conversions between an account set's database and data packets: the rows of a
// statement become a dataset (and so a packet), and the value of a dataset field becomes
// the value stored for a column.
//
// A result column's field type comes from the declared type of the table column it reads;
// for an expression, from the data type the caller names for that column (the metadata's
// field of the same name), else from the first row's value (integer, float, text, bytes).
// Stored values: integers and Booleans as integers, decimals and money as exact text,
// dates as "YYYY-MM-DD", date-times as "YYYY-MM-DD HH:MM:SS", texts as text, blobs as bytes.
#include "appserver/sql/sqlitedatabase.h"
#include "platform/dataset/fieldtype.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class TClientDataSet;
class TField;

namespace SqlitePacket {

// The data type code of a result column that reads no table column; empty when unknown.
using TColumnTypeOf = std::function<QString(const QString &columnName)>;

struct TFieldSpec {
    TFieldType Type = TFieldType::WideString;
    int Size = 0;
    int Precision = 0;
};
// The dataset column a data type code gives; a type the server does not know is text.
TFieldSpec FieldSpecOf(const QString &dataType);

// Runs the statement to its end into the dataset (which is created with the statement's
// columns and left on its first record).
void Fill(TSqliteStatement &statement, TClientDataSet &dataSet, const TColumnTypeOf &typeOf = {});
// Result columns left out of the packet (by column name).
using TColumnWithheld = std::function<bool(const QString &columnName)>;
// The same as a packet, without the withheld columns.
QByteArray ToPacket(TSqliteStatement &statement, const TColumnTypeOf &typeOf = {},
                    const TColumnWithheld &withheld = {});
// Bounds of a span of one result's rows, bound to a reader's parameters ?1 and ?2.
using TRowSpan = std::pair<qint64, qint64>;
// Columns of a result that its readers leave out, each the same in every row: the packet has
// a column per column of `Whole` (prepared, not run), read from the readers' column
// `ReaderColumn[c]`, or for -1 the value of the next column of `Values` (a statement on its
// one row, whose column 0 is not a column of the result).
struct TFixedColumns {
    const TSqliteStatement *Whole = nullptr;
    std::vector<int> ReaderColumn;
    const TSqliteStatement *Values = nullptr;
};
// The same for one result read in spans side by side. The readers are one statement's text
// prepared on as many connections, each run on a thread of its own; each reader in turn
// takes the next span not yet read, so that a reader slowed down (by a busy processor, say)
// reads fewer spans. The spans' rows are put one after another in the order the spans are
// given. Nullopt, before any span is read, when a column's type would come from a row's
// value, which the spans could settle differently. The columns of each span are made for
// the rows expected at once (0: none expected). With `fixed`, the columns are those of the
// whole statement, some of them fixed.
// With `firstRow` (and no fixed columns), a column neither its declared type nor `typeOf` types
// takes the type of the value in that row of the whole statement (stepped once; text when it
// has none), as the one statement reading the rows would type it.
struct TFirstRow {
    const TSqliteStatement *Statement = nullptr;
    bool HasRow = false;
};
std::optional<QByteArray> ToPacket(const std::vector<TSqliteStatement *> &readers, const std::vector<TRowSpan> &spans,
                                   const TColumnTypeOf &typeOf = {}, const TColumnWithheld &withheld = {},
                                   uint32_t expectedRowsPerSpan = 0, const TFixedColumns *fixed = nullptr,
                                   const TFirstRow *firstRow = nullptr);

// Rows made one at a time elsewhere as a packet, in pieces made side by side: `next(p, cells)`
// puts the next row of piece p, a cell per column of `names` (nullptr for NULL), into `cells`
// and answers false after the piece's last (and on every call after that). Each piece is made
// on a thread of its own (the first on the calling thread), its cells not touched by any
// other; the pieces' rows go into the packet one after another. A column takes its type from
// `declared`, else from `typeOf`, else from the value in the first row of the first piece
// that has rows, as the rows of one statement do; the withheld columns are left out.
QByteArray ToPacket(const QStringList &names, const QStringList &declared, size_t pieces,
                    const std::function<bool(size_t, std::vector<sqlite3_value *> &)> &next,
                    const TColumnTypeOf &typeOf, const TColumnWithheld &withheld);

// The value to store for a field's current value in a column of that data type (Null for a
// null field).
QVariant StoredValue(const TField &field, const QString &dataType);

} // namespace SqlitePacket
