// Formula results computed as LibreOffice computes them, from a small workbook held in a
// table: every expected figure below is worked out by hand from the cells listed.
#include "platform/spreadsheet/formulaeval.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace {

// Sheet "Order":            Sheet "Sum":
//   A      B     C   D       A1 =SUM(Order!D2:D4)
// 1 Item   Qty   Price Line  A2 =Order!D9
// 2 pen    2     1.5  =B2*C2 (3)
// 3 box    3     4    =B3*C3 (12)
// 4 ink    (empty) 0.3 =B4*C4 (0)
// 5 total  =SUBTOTAL(9,B2:B4) (5)
// 6 hidden 100 (the row is hidden)
// 7 true   TRUE
// 8 err    #N/A
// 9 sum    =SUM(D2:D4) (15)
// Names: Lines = Order!$D$2:$D$4; Order's own Rate = 0.5; global Rate = 2; Loop = Loop2, Loop2 = Loop.
class TTableCells : public TFormulaCells {
public:
    std::map<std::tuple<QString, int, int>, TCellValue> Values;
    std::map<std::tuple<QString, int, int>, QString> Formulas;
    std::set<std::pair<QString, int>> Hidden;
    std::map<std::pair<QString, QString>, QString> Names; // (name, sheet or "") → text
    std::set<std::tuple<QString, int, int>> Busy;
    int Reads = 0; // cells read through Result

    QString SheetNamed(const QString &name) override
    {
        for (const char *s : {"Order", "Sum"})
            if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
                return QLatin1String(s);
        return {};
    }
    std::optional<TCellValue> Result(const QString &sheet, int row, int column) override
    {
        ++Reads;
        const auto key = std::make_tuple(sheet, row, column);
        const auto f = Formulas.find(key);
        if (f != Formulas.end()) {
            if (!Busy.insert(key).second)
                return std::nullopt; // a formula that comes back to itself
            const std::optional<TCellValue> result = EvaluateFormula(f->second, sheet, *this);
            Busy.erase(key);
            return result;
        }
        const auto v = Values.find(key);
        return v == Values.end() ? TCellValue{} : v->second;
    }
    QString Formula(const QString &sheet, int row, int column) override
    {
        const auto f = Formulas.find(std::make_tuple(sheet, row, column));
        return f == Formulas.end() ? QString() : f->second;
    }
    bool RowHidden(const QString &sheet, int row) override { return Hidden.count({sheet, row}) > 0; }
    QString DefinedName(const QString &name, const QString &sheet) override
    {
        if (const auto local = Names.find({name, sheet}); local != Names.end())
            return local->second;
        const auto global = Names.find({name, QString()});
        return global == Names.end() ? QString() : global->second;
    }
};

class FormulaEval : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString o = QStringLiteral("Order");
        const auto text = [&](int r, int c, const char *t) {
            cells.Values[{o, r, c}] = TCellValue::FromText(QString::fromUtf8(t));
        };
        const auto number = [&](int r, int c, double v) {
            cells.Values[{o, r, c}] = TCellValue::FromNumber(v);
        };
        const auto formula = [&](const QString &sheet, int r, int c, const char *f) {
            cells.Formulas[{sheet, r, c}] = QString::fromUtf8(f);
        };
        text(1, 1, "Item");
        text(1, 2, "Qty");
        text(1, 3, "Price");
        text(1, 4, "Line");
        text(2, 1, "pen");
        number(2, 2, 2);
        number(2, 3, 1.5);
        formula(o, 2, 4, "B2*C2");
        text(3, 1, "box");
        number(3, 2, 3);
        number(3, 3, 4);
        formula(o, 3, 4, "B3*C3");
        text(4, 1, "ink");
        number(4, 3, 0.3);
        formula(o, 4, 4, "B4*C4");
        text(5, 1, "total");
        formula(o, 5, 2, "SUBTOTAL(9,B2:B4)");
        text(6, 1, "hidden");
        number(6, 2, 100);
        cells.Hidden.insert({o, 6});
        text(7, 1, "true");
        cells.Values[{o, 7, 2}] = TCellValue::FromBoolean(true);
        text(8, 1, "err");
        cells.Values[{o, 8, 2}] = TCellValue::FromError(QStringLiteral("#N/A"));
        text(9, 1, "sum");
        formula(o, 9, 4, "SUM(D2:D4)");
        formula(QStringLiteral("Sum"), 1, 1, "SUM(Order!D2:D4)");
        formula(QStringLiteral("Sum"), 2, 1, "Order!D9");
        cells.Names[{QStringLiteral("Lines"), QString()}] = QStringLiteral("Order!$D$2:$D$4");
        cells.Names[{QStringLiteral("Rate"), o}] = QStringLiteral("0.5");
        cells.Names[{QStringLiteral("Rate"), QString()}] = QStringLiteral("2");
        cells.Names[{QStringLiteral("Loop"), QString()}] = QStringLiteral("Loop2");
        cells.Names[{QStringLiteral("Loop2"), QString()}] = QStringLiteral("Loop");
    }
    std::optional<TCellValue> eval(const char *formula, const char *sheet = "Order")
    {
        return EvaluateFormula(QString::fromUtf8(formula), QString::fromUtf8(sheet), cells);
    }
    TTableCells cells;
};

TEST_F(FormulaEval, AggregatesAndArithmeticOverCellsNamesAndSheets)
{
    const struct {
        const char *formula, *sheet;
        double expected;
    } cases[] = {
        {"B2*C2", "Order", 3},
        {"SUM(D2:D4)", "Order", 15}, // 3 + 12 + 0
        {"sum(d2:d4)", "Order", 15},
        {"SUM($D$2:$D$4)*2", "Order", 30},
        {"SUM(B2:B7)", "Order", 110},                    // 2 + 3 + 5 + 100; texts, TRUE and empty left out
        {"SUM(B2:B4,10,C2)", "Order", 16.5},             // 5 + 10 + 1.5
        {"AVERAGE(C2:C4)", "Order", 1.9333333333333333}, // (1.5 + 4 + 0.3) / 3
        {"COUNT(A1:C4)", "Order", 5},                    // 2, 1.5, 3, 4, 0.3
        {"MAX(C2:C4)", "Order", 4},
        {"MIN(C2:C4)", "Order", 0.3},
        {"MIN(A1:A4)", "Order", 0},          // no numbers at all
        {"SUBTOTAL(109,B2:B7)", "Order", 5}, // 2 + 3; B5 a subtotal, row 6 hidden
        {"SUBTOTAL(101,B2:B3)", "Order", 2.5},
        {"SUBTOTAL(102,B2:B7)", "Order", 2},
        {"SUBTOTAL(104,B2:B7)", "Order", 3},
        {"SUBTOTAL(105,B2:B7)", "Order", 2},
        {"(B2+B3)*-C2/2", "Order", -3.75}, // 5 × -1.5 / 2
        {"+B2-B3", "Order", -1},
        {"B4+1", "Order", 1}, // an empty cell is 0
        {"B7*3", "Order", 3}, // TRUE is 1
        {"1.5E2+.5", "Order", 150.5},
        {"C4-0.1-0.2", "Order", 0}, // 0.3 - 0.1 - 0.2 cancels to exactly 0
        {"SUM(Lines)", "Order", 15},
        {"SUM(Lines)", "Sum", 15},
        {"Rate*4", "Order", 2}, // the sheet's own name
        {"Rate*4", "Sum", 8},   // the global one
        {"SUM('Order'!D2:D4)+order!B2", "Sum", 17},
        {" SUM( D2:D4 ) ", "Order", 15},
        {"Order!D9", "Sum", 15},
        {"B4", "Order", 0}, // a reference to an empty cell reads 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        const std::optional<TCellValue> v = eval(c.formula, c.sheet);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->Kind, TCellKind::Number);
        EXPECT_DOUBLE_EQ(v->Number, c.expected);
    }
    // A reference to one cell gives that cell's value as it is.
    EXPECT_EQ(eval("A2"), TCellValue::FromText(QStringLiteral("pen")));
    EXPECT_EQ(eval("Order!B7", "Sum"), TCellValue::FromBoolean(true));
    // Computed results of other formula cells are read through.
    EXPECT_EQ(eval("A1+A2", "Sum"), TCellValue::FromNumber(30));
}

TEST_F(FormulaEval, WhatIsNotComputedHereHasNoResult)
{
    const char *const cases[] = {
        "LEN(A2)",         // other functions
        "A2*2",            // a text where a number is needed
        "B8+1",            // an error value
        "SUM(B2:B8)+0*B8", // an error met in a range
        "SUM(B8:B8)",
        "B2/B4",          // a division by an empty cell: #DIV/0!
        "AVERAGE(A1:A4)", // no numbers to average
        "\"x\"&A2",       // text operators and literals
        "B2>1",           // comparisons
        "B2^2",
        "10%",
        "D2:D4", // a range where one value is wanted
        "D2:D4*2",
        "SUM(A:A)", // whole columns and rows
        "SUM(2:4)",
        "Missing!A1",  // no such sheet
        "[1]Order!A1", // another workbook
        "NoSuchName",
        "TRUE",
        "Loop",              // names naming each other
        "SUBTOTAL(9,5)",     // SUBTOTAL takes references
        "SUBTOTAL(3,B2:B4)", // COUNTA: not computed here
        "SUBTOTAL(9,B2:B7)", // 9 counts rows hidden by hand, not those a filter hides: row 6 is
                             // one of the two, and only the program knows which
        "SUM(B2:B4",         // not a formula
        "SUM(B2 B3)",
        "",
    };
    for (const char *formula : cases)
        EXPECT_FALSE(eval(formula).has_value()) << formula;
    // A formula that reads itself through another cell has no result either.
    cells.Formulas[{QStringLiteral("Order"), 20, 1}] = QStringLiteral("A21+1");
    cells.Formulas[{QStringLiteral("Order"), 21, 1}] = QStringLiteral("A20+1");
    EXPECT_FALSE(eval("A20").has_value());
}

// A column of shares, each line over the same total, with a memo kept over the workbook's
// formulas: the total's range is walked once, not once per line, and every result is the one
// computed without the memo. Lines 1..200 of column A on "Order" hold 1..200 (total 20,100).
TEST_F(FormulaEval, AMemoWalksEachRangeOnce)
{
    const QString o = QStringLiteral("Order");
    for (int r = 1; r <= 200; ++r)
        cells.Values[{o, r, 1}] = TCellValue::FromNumber(r);
    TFormulaMemo memo;
    cells.Reads = 0;
    for (int r = 1; r <= 200; ++r) {
        const QString share = QStringLiteral("A%1/SUM($A$1:$A$200)").arg(r);
        const std::optional<TCellValue> kept = EvaluateFormula(share, o, cells, &memo);
        ASSERT_TRUE(kept.has_value());
        EXPECT_DOUBLE_EQ(kept->Number, r / 20100.0);
    }
    EXPECT_EQ(cells.Reads, 200 + 200); // each line's own cell, and the range once
    // Another aggregate over the same range reads no cell again; one without the memo does.
    cells.Reads = 0;
    EXPECT_DOUBLE_EQ(EvaluateFormula(QStringLiteral("MAX(A1:A200)-AVERAGE(A1:A200)"), o, cells, &memo)->Number, 99.5);
    EXPECT_EQ(cells.Reads, 0);
    EXPECT_DOUBLE_EQ(EvaluateFormula(QStringLiteral("MAX(A1:A200)-AVERAGE(A1:A200)"), o, cells)->Number, 99.5);
    EXPECT_EQ(cells.Reads, 400);
    // A range without a result keeps none: an error in it.
    cells.Values[{o, 250, 1}] = TCellValue::FromError(QStringLiteral("#N/A"));
    EXPECT_FALSE(EvaluateFormula(QStringLiteral("SUM(A1:A250)"), o, cells, &memo).has_value());
    EXPECT_FALSE(EvaluateFormula(QStringLiteral("COUNT(A1:A250)+1"), o, cells, &memo).has_value());
}

} // namespace
