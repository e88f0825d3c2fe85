#pragma once
// The plain cell ranges a sheet names in its attributes (merged areas, conditional-format and
// validation ranges, hyperlinks, filters, selections): "B4", "$B$4:C9", whole columns "A:C"
// and whole rows "3:5", several separated by blanks. The package editor moves them itself
// when it inserts or copies rows; formulas go through the formula reference rules.
#include "platform/spreadsheet/cellref.h"

#include <QString>
#include <functional>
#include <optional>

// How one range's rows change: given its first and last row, the new ones, or nothing when
// the range leaves the sheet.
using TRowMapping = std::function<std::optional<std::pair<int, int>>(int row1, int row2)>;

// Each range of the list with its rows mapped; ranges that leave the sheet are dropped, text
// that is no range is kept as it stands. Whole-column ranges never change.
QString MapRangeListRows(const QString &ranges, const TRowMapping &mapping);

// Rows at..at+count-1 were inserted: a range wholly at or below `at` moves down, one that
// spans `at` grows, one above stays; a range pushed past the grid's last row is cut there or
// dropped.
std::optional<std::pair<int, int>> RowsAfterInsertion(int row1, int row2, int at, int count);
QString ShiftRangeListRows(const QString &ranges, int at, int count);
// Every range moved by delta rows (a copy); ranges leaving the grid are dropped.
QString MoveRangeListRows(const QString &ranges, int delta);

// The ranges of a list that are plain cell ranges ("A1", "B2:C4", "$A$1"); others skipped.
std::vector<TCellRange> ParseRangeList(const QString &ranges);

// A formula's relative column references moved by delta columns, as for the cells to the
// right of a shared formula's first cell: "A1+$B1+C$2" moved 1 → "B1+$B1+D$2". Quoted text,
// quoted sheet names, sheet names before "!" and function names before "(" are left alone; a
// reference that would leave the grid becomes "#REF!".
QString TranslateFormulaColumns(const QString &formula, int delta);

// The note boxes of a legacy (VML) drawing after rows at..at+count-1 were inserted: a box
// whose cell (<x:Row>, counted from 0) moves, moves with it, its anchor's rows (<x:Anchor>:
// column, offset, top row, offset, column, offset, bottom row, offset) by as much. Such
// drawings are often not well-formed XML, so they are edited as text; any prefix is accepted.
QString ShiftLegacyDrawingRows(const QString &vml, int at, int count);
