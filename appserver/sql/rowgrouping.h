#pragma once
// A statement's rows grouped by one column in memory, with the answer SQLite gives to
//   select <key>, sum(<x>), case when min(<y>)=max(<y>) then min(<y>) end ...
//   from (<the statement>) g group by <key>
// without sorting the rows of every group into one long, wide temporary tree first. A list
// of one row per order groups the few detail rows of each order; SQLite spends most of such
// a statement moving each detail row's every column into its sorter and through two
// aggregates a column, where here each row's values are compared with the first one of its
// group as they come.
//
// The groups come out in SQLite's order of their keys (no key, numbers, texts, blobs); a
// sum follows SQLite's sum() (whole numbers while every value is one, else a float; "integer
// overflow" past the largest whole number); a column that holds one value in a group (NULLs
// aside, texts compared byte by byte, 2 and 2.0 alike) answers it, any other column NULL.
#include "appserver/sql/sqlitedatabase.h"
#include "appserver/sql/sqlitepacket.h"

#include <QByteArray>
#include <vector>

struct TGroupedColumn {
    enum class TKind {
        Key,      // the grouping column
        Sum,      // sum(x)
        OneValue, // case when min(x)=max(x) then min(x) end
    };
    int Source = 0; // the statement's column
    TKind Kind = TKind::OneValue;
    int Stream = 0; // which kind of statement reads it (GroupedStreamsPacket)
};

// A statement whose rows are grouped with those of others, its key column, and its kind: it
// reads the columns whose Stream is that kind. Several statements of one kind read the same
// columns for groups of keys none of the others has (spans of the keys). `Span`, when every
// statement read side by side has one: the keys it reads are those of its span, which no
// statement of another span reads, and a span with a greater number holds greater keys (in
// the order the groups come out in); each span's groups are then put together, ordered and
// answered on a thread of their own.
struct TGroupedStream {
    TSqliteStatement *Rows = nullptr;
    int Key = 0;
    int Kind = 0;
    int Span = -1;
};

// Runs `rows` to its end (on `db`, whose time limit the caller sets) and answers its groups by
// the column of the one Key entry as a packet with a column per entry, named as the
// statement's column; `declaredKeyType`: the key's declared type (the statement's own), the
// others have none, as the results of aggregates.
QByteArray GroupedRowsPacket(TSqliteDatabase &db, TSqliteStatement &rows, const std::vector<TGroupedColumn> &columns,
                             const SqlitePacket::TColumnTypeOf &typeOf, const SqlitePacket::TColumnWithheld &withheld);
// The same over the rows of several statements read one after another, grouped together by
// their keys: each column of the answer is read by the statements of the kind its entry names
// (the Key entry's kind gives the key's name and declared type), as if each row of each
// statement were a row of one statement with NULL in the columns it does not read.
// `sideBySide`: each statement is read on a thread of its own (each must be on a connection of
// its own); a group's sums must then come from one statement (a sum adds its rows in their
// order), else EServerError.
QByteArray GroupedStreamsPacket(TSqliteDatabase &db, const std::vector<TGroupedStream> &streams,
                                const std::vector<TGroupedColumn> &columns, const SqlitePacket::TColumnTypeOf &typeOf,
                                const SqlitePacket::TColumnWithheld &withheld, bool sideBySide = false);
