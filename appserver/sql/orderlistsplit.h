#pragma once
// A list of one row per order read as two statements instead of one. The statement of an
// order list reads a union of selects, one for each kind of order (its order table joined to
// its detail table), and joins the references to that union: every detail row computes the
// order's own columns (the date's parts, the creator's and the customer's names...) again and
// joins the order's references again, only for the grouping to keep one value of each.
//
// Taken apart, the detail rows are read with the columns that vary between the rows of one
// order only (the detail's own, and the references they key), and each kind's orders are read
// once per order with the order's own columns and references, each select grouped by the
// order key before the joins. Grouped by the key together, the two give what the whole
// statement's rows give: the detail rows are the same rows in the same order under the same
// conditions, and an order's own columns hold one value over all the detail rows of its kind.
//
// The statement is taken apart only where that holds by its text: the key is a unique
// column of each select's first table; a column counts as the order's own only when it reads
// nothing but that table; the condition after the union and the joins the order's columns use
// read nothing but the order's own columns. Anything else is read with the detail rows.
#include "appserver/sql/sqlitedatabase.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

struct TOrderListSplit {
    // A row per detail row: the key, then the columns of the detail rows.
    QString DetailRows;
    // The same for the keys from ?1 (NULL: from the first) up to before ?2 (NULL: to the last;
    // a NULL key goes with the first): each order's rows in the same order as in DetailRows.
    QString DetailRowsInSpan;
    // The first select's order table and its key column, whose keys can bound the spans.
    QString KeyTable;
    QString KeyColumn;
    // A row per order of each kind: the key, then the order's own columns.
    QString OrderRows;
    // The same for the keys of a span, as DetailRowsInSpan.
    QString OrderRowsInSpan;
    // Per column of the whole statement, in its order: whether the order rows read it, and
    // its column in the statement that reads it.
    struct TSource {
        bool PerOrder = false;
        int Column = 0;
    };
    std::vector<TSource> Sources;
};

// `sqlite`: the list's statement as SQLite runs it, without grouping; `key`: the name of the
// column it is grouped by; `perRow`: names (lower case) of columns read with the detail rows
// whatever they read (the summed ones, which add up every row); `db`: where the tables'
// columns and keys are looked up. Nullopt when the statement has another shape or taking it
// apart would not be sure to give the same.
std::optional<TOrderListSplit> SplitOrderList(const QString &sqlite, const QString &key,
                                              const QSet<QString> &perRow, TSqliteDatabase &db);
