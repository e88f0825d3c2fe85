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

// Where a formula that GrowRangesEndingAtRow rewrites stands.
enum class TBlockFormula {
    // Anywhere but on the repeated row: besides the ranges ending at the row, a single cell of
    // the row that is an aggregate's range grows too (a table total LibreOffice saved as
    // "SUM(Sheet!$B$5)", as a one-row range reads there): a whole argument of SUM, AVERAGE,
    // COUNT, MAX or MIN, a range argument of SUBTOTAL (after its function number) or SUMIF
    // (its first and third), and any reference to the row inside SUMPRODUCT.
    Outside,
    // On the repeated row itself: only ranges whose last row is written absolute ("$D$4")
    // grow. A relative last row means "this line" (a running total), which the copies move
    // line by line; an absolute one means the row, that is the block. Single cells stay.
    OnTheRow,
    // The data of a chart series (its values or categories): every reference to the row
    // grows, single cells too (openpyxl and LibreOffice write a one-row series as "$D$5").
    ChartSeries,
};

// Row `row` of sheet `editedSheet` was repeated count times right below itself (the detail row of
// a filled template): every range into that sheet whose last row is `row` grows over the copies,
// so a total under the block sums all of it; single cells grow where `where` says. Other ranges
// and references stay as written.
QString GrowRangesEndingAtRow(const QString &formula, const QString &formulaSheet, const QString &editedSheet,
                              int row, int count, TBlockFormula where = TBlockFormula::Outside);

// The formula copied rowDelta rows lower (negative: higher), as a paste moves it: relative
// row references move, those with "$" before the row stay. A reference that would leave the
// grid becomes "#REF!" (a range as a whole). References into other workbooks stay as written.
QString TranslateFormulaRows(const QString &formula, int rowDelta);

// A list of ranges separated by blanks, as conditional formats, data validations and merged
// areas name them ("A1:B2 C5"), after rows at..at+count-1 were inserted. An area pushed wholly
// beyond the last row is dropped from the list.
QString ShiftRangeListForRowInsertion(const QString &ranges, int at, int count);
