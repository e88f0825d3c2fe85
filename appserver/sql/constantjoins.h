#pragma once
// The left joins of a select that give every row the same values. A module's select takes
// its typed empty columns from joins of the helper tables on a condition that reads none of
// the other tables ("left join TempTable tt on 0=1"); on a long table SQLite spends a good
// part of its time on them and on their columns, row after row. Such a select is split in
// two: the select without those joins and the columns they give, read row by row, and the
// columns they give, read once.
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct TConstantJoins {
    // The select without the joins and their columns; its other columns in their order.
    QString Reduced;
    // "select 1, <the joins' columns in their order> from (select 1) <the joins>": one row,
    // unless a join repeats the rows (a helper table with several rows matching), when the
    // split does not hold.
    QString Values;
    // Per column of the whole select: its column in Reduced, or -1 for one of the joins'
    // columns (the next column of Values).
    std::vector<int> ReducedColumn;
};

// Nullopt when the select has no such join, or a shape this does not take apart: anything
// after the joins, a join other than a left join, more than one "*" column, a join's column
// named anywhere but as a column of the select on its own ("tt.varchar255 as GoodsCode").
// `columnCount`: the whole select's result columns; `isHelperTable`: whether a table is one
// of the helper tables.
std::optional<TConstantJoins>
SplitConstantJoins(const QString &sqlite, int columnCount,
                   const std::function<bool(const QString &table)> &isHelperTable);
