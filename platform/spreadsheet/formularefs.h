#pragma once
// References in the formulas and ranges of a sheet, moved as a spreadsheet program moves them
// when rows are inserted or cells are copied. A formula is the text of an <f> element (no
// leading "="), in A1 style: cell references ("B4", "$B$4"), ranges ("B4:C9"), whole rows
// ("$1:$3") and whole columns ("A:C"), each maybe behind a sheet name ("Sheet1!A1",
// "'My sheet'!A1:B2"). Text in double quotes, function names ("LOG10(") and defined names are
// not references and are never changed.
#include <QString>

// Rows at..at+count-1 were inserted into sheet `editedSheet` (every row from `at` down moved
// count rows lower). The formula lives on sheet `formulaSheet`; a reference without a sheet
// name refers to that sheet. Every reference into the edited sheet whose row is at or below
// `at` moves down by count, absolute ("$") or not; a range that spans `at` grows. A reference
// pushed beyond the last row of the grid becomes "#REF!"; a range whose bottom only is pushed
// beyond it keeps ending at the last row. References into other workbooks ("[1]Sheet1!A1")
// and across several sheets ("Sheet1:Sheet3!A1") stay as written.
QString ShiftFormulaForRowInsertion(const QString &formula, const QString &formulaSheet, const QString &editedSheet,
                                    int at, int count);

// Row `row` of sheet `editedSheet` was repeated count times right below itself (the detail row of
// a filled template): every range into that sheet whose last row is `row` grows over the copies,
// so a total under the block sums all of it. Single cells and other ranges stay as written.
// With absoluteRowsOnly only ranges whose last row is written absolute ("$D$4") grow: a formula
// standing on the repeated row itself reads a relative last row as "this line" (a running
// total), which its copies move line by line, and an absolute one as the row, that is the block.
QString GrowRangesEndingAtRow(const QString &formula, const QString &formulaSheet, const QString &editedSheet,
                              int row, int count, bool absoluteRowsOnly = false);

// The formula copied rowDelta rows lower (negative: higher), as a paste moves it: relative
// row references move, those with "$" before the row stay. A reference that would leave the
// grid becomes "#REF!" (a range as a whole). References into other workbooks stay as written.
QString TranslateFormulaRows(const QString &formula, int rowDelta);

// A list of ranges separated by blanks, as conditional formats, data validations and merged
// areas name them ("A1:B2 C5"), after rows at..at+count-1 were inserted. An area pushed wholly
// beyond the last row is dropped from the list.
QString ShiftRangeListForRowInsertion(const QString &ranges, int at, int count);
