#pragma once
// The results of simple formulas, computed as LibreOffice computes them, so that a workbook
// the program filled can carry them for the programs that show a formula's stored result
// instead of calculating (pandas, xlsx2csv, the program's own sheet import).
//
// A formula (the text of an <f> element, without "=") is computed when it is made only of
// numbers, references to cells and ranges (of its own sheet or another, written directly or
// through a defined name), parentheses, the operators + - * / (and a leading - or +), and the
// functions SUM, AVERAGE, MIN, MAX, COUNT and SUBTOTAL with 1/101 (average), 2/102 (count),
// 4/104 (max), 5/105 (min) or 9/109 (sum). Every other formula, and one that meets a text where
// it needs a number, an error value, a division by zero or a cell whose own result cannot be
// computed, has no result here: the program that opens the file computes it.
//
// The arithmetic is LibreOffice's: sums are compensated (Neumaier's summation), and an
// addition or subtraction whose operands cancel to within 2^-48 of their size gives exactly 0.
#include "platform/spreadsheet/workbook.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// The cells a formula reads. Sheet names are the workbook's own, as SheetNamed gives them.
class TFormulaCells {
public:
    virtual ~TFormulaCells() = default;
    // The sheet a name written in a formula means (compared without regard to case); empty
    // when the workbook has no such sheet.
    virtual QString SheetNamed(const QString &name) = 0;
    // The value of a cell: its constant, or for a formula cell the formula's computed result;
    // nothing when that result cannot be computed.
    virtual std::optional<TCellValue> Result(const QString &sheet, int row, int column) = 0;
    // The formula of the cell without "=", empty for a cell without one.
    virtual QString Formula(const QString &sheet, int row, int column) = 0;
    virtual bool RowHidden(const QString &sheet, int row) = 0;
    // The text of a defined name as the sheet sees it (a name of that sheet before a global
    // one of the same name); empty when there is none.
    virtual QString DefinedName(const QString &name, const QString &sheet) = 0;
};

// What the formulas of one workbook computed so far share: the numbers of each distinct
// range and the result of each distinct aggregate (function and ranges), so that a column of
// shares, each line over the same total, sums the total's range once rather than once per
// line. Valid while no cell changes. Nothing where the range or the aggregate has no result.
struct TFormulaMemo {
    QHash<QString, std::optional<double>> Aggregates;          // "SUM|Sheet!r1,c1,r2,c2|..." → result
    QHash<QString, std::optional<std::vector<double>>> Areas; // "Sheet!r1,c1,r2,c2" and how read → numbers
};

// The formula's result as it stands on `sheet`: a number, or for a formula that only refers
// to one cell that cell's value (an empty cell reads 0); nothing when it cannot be computed.
std::optional<TCellValue> EvaluateFormula(const QString &formula, const QString &sheet, TFormulaCells &cells,
                                          TFormulaMemo *memo = nullptr);
