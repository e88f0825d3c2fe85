// Formula references moved as a spreadsheet program moves them: when rows are inserted into a
// sheet (references at or below the insertion move down, ranges spanning it grow) and when a
// formula is copied to another row (relative rows follow, "$" rows stay). Everything that only
// looks like a reference (strings, function names, defined and table names, other workbooks)
// is left as written.
#include "platform/spreadsheet/formularefs.h"

#include <gtest/gtest.h>

namespace {

TEST(FormulaRowInsertion, MovesReferencesAtOrBelowTheInsertedRows)
{
    // Two rows inserted at row 5 of Sheet1; the formula lives on Sheet1.
    const struct {
        const char *formula, *expected;
    } cases[] = {
        // cells, absolute or not
        {"A4", "A4"},
        {"A5", "A7"},
        {"$A$5", "$A$7"},
        {"A$5", "A$7"},
        {"$A5", "$A7"},
        {"b5*c6", "b7*c8"},
        {"A4+A5-A6", "A4+A7-A8"},
        {"-A5%", "-A7%"},
        {"A5 A6", "A7 A8"},
        // ranges: below moves, spanning grows, above stays
        {"SUM(B5:B9)", "SUM(B7:B11)"},
        {"SUM(B2:B9)", "SUM(B2:B11)"},
        {"SUM(B2:B5)", "SUM(B2:B7)"},
        {"SUM(B2:B4)", "SUM(B2:B4)"},
        {"SUM($A$1:$B$9)", "SUM($A$1:$B$11)"},
        {"SUM($A1:B$9)", "SUM($A1:B$11)"},
        {"SUM(A1:A3,C5:D6)", "SUM(A1:A3,C7:D8)"},
        // whole rows move, whole columns do not
        {"SUM(3:5)", "SUM(3:7)"},
        {"SUM($5:$6)", "SUM($7:$8)"},
        {"SUM(1:2)", "SUM(1:2)"},
        {"SUM(A:C)", "SUM(A:C)"},
        {"SUM($A:$C)", "SUM($A:$C)"},
        {"COUNTIF(B:B,\"x\")+B5", "COUNTIF(B:B,\"x\")+B7"},
        // sheet-qualified references into the edited sheet, names compared without case
        {"Sheet1!A5", "Sheet1!A7"},
        {"sheet1!A5+SHEET1!$B$9", "sheet1!A7+SHEET1!$B$11"},
        {"'Sheet1'!A1:B9", "'Sheet1'!A1:B11"},
        {"Sheet2!A5+A5", "Sheet2!A5+A7"},
        {"'My Sheet'!A5", "'My Sheet'!A5"},
        // text, function names, names and literals are no references
        {"\"A5\"&A5", "\"A5\"&A7"},
        {"\"say \"\"A5\"\"\"&B5", "\"say \"\"A5\"\"\"&B7"},
        {"LOG10(A5)", "LOG10(A7)"},
        {"LOG10+A5", "LOG12+A7"}, // without "(" LOG10 is the cell in column LOG
        {"_xlfn.STDEV.S(A5:A9)", "_xlfn.STDEV.S(A7:A11)"},
        {"ABCD5+A5", "ABCD5+A7"},
        {"XFD5+XFE5", "XFD7+XFE5"},
        {"IF(A5>0,TRUE,FALSE)", "IF(A7>0,TRUE,FALSE)"},
        {"Tax_Rate*A5+Rate2024", "Tax_Rate*A7+Rate2024"},
        {"Sheet1!Total+A5", "Sheet1!Total+A7"},
        {"IFERROR(A5,#N/A)+#REF!", "IFERROR(A7,#N/A)+#REF!"},
        {"IFERROR(1/A5,#DIV/0!)", "IFERROR(1/A7,#DIV/0!)"},
        {"1.5E+5*A5+0.5", "1.5E+5*A7+0.5"},
        {"SUM({5,6;7,8})", "SUM({5,6;7,8})"},
        {"R1C1+RC5", "R1C1+RC7"},
        // structured references
        {"Table1[Col5]+A5", "Table1[Col5]+A7"},
        {"SUM(Table1[[#This Row],[Q5]])", "SUM(Table1[[#This Row],[Q5]])"},
        {"[@Qty]*A5", "[@Qty]*A7"},
        {"Table1[Col'[5']]", "Table1[Col'[5']]"},
        // other workbooks never move; several sheets keep their rows
        {"[1]Sheet1!A5+A5", "[1]Sheet1!A5+A7"},
        {"'[1]Sheet1'!A5:B9", "'[1]Sheet1'!A5:B9"},
        {"[1]!Total", "[1]!Total"},
        {"SUM(Sheet1:Sheet3!A5)", "SUM(Sheet1:Sheet3!A5)"},
        {"SUM('Sheet 1:Sheet 3'!A5)", "SUM('Sheet 1:Sheet 3'!A5)"},
        // pushed off the grid
        {"A1048576", "#REF!"},
        {"A1048575", "#REF!"},
        {"A1048574", "A1048576"},
        {"Sheet1!A1048575+1", "Sheet1!#REF!+1"},
        {"SUM(A1048575:A1048576)", "SUM(#REF!)"},
        {"SUM(1048576:1048576)", "SUM(#REF!)"},
        {"SUM(A2:A1048576)", "SUM(A2:A1048576)"},
        {"SUM(A5:A1048576)", "SUM(A7:A1048576)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShiftFormulaForRowInsertion(QString::fromUtf8(c.formula), QStringLiteral("Sheet1"),
                                              QStringLiteral("Sheet1"), 5, 2),
                  QString::fromUtf8(c.expected))
            << c.formula;
}

TEST(FormulaRowInsertion, FollowsTheSheetTheReferenceNames)
{
    const struct {
        const char *formula, *formulaSheet, *editedSheet;
        int at, count;
        const char *expected;
    } cases[] = {
        // an unqualified reference means the formula's own sheet
        {"A5", "Sheet2", "Sheet1", 5, 1, "A5"},
        {"Sheet1!A5+A5", "Sheet2", "Sheet1", 5, 1, "Sheet1!A6+A5"},
        {"A5", "sheet1", "SHEET1", 5, 1, "A6"},
        {"'My Sheet'!A1:B9", "Sheet1", "My Sheet", 5, 2, "'My Sheet'!A1:B11"},
        {"'my sheet'!B5", "Sheet1", "My Sheet", 5, 1, "'my sheet'!B6"},
        {"'It''s'!A5+Its!A5", "Sheet1", "It's", 5, 1, "'It''s'!A6+Its!A5"},
        {"明细!B5+'销售 明细'!B5", "Sheet1", "明细", 4, 3, "明细!B8+'销售 明细'!B5"},
        {"'销售 明细'!B5:C5", "明细", "销售 明细", 5, 1, "'销售 明细'!B6:C6"},
        {"'A!B'!C5+'A!B'!C4", "Sheet1", "A!B", 5, 1, "'A!B'!C6+'A!B'!C4"},
        {"SUM(Data!3:5)+SUM(Data!$A:$A)", "Sheet1", "data", 4, 1, "SUM(Data!3:6)+SUM(Data!$A:$A)"},
        {"Data!#REF!+Data!B5", "Sheet1", "Data", 5, 1, "Data!#REF!+Data!B6"},
        // the first row, and nothing inserted
        {"A1+$A$1", "Sheet1", "Sheet1", 1, 1, "A2+$A$2"},
        {"A5", "Sheet1", "Sheet1", 5, 0, "A5"},
        // a range that ends right above the insertion does not grow
        {"SUM(C2:C4)", "Sheet1", "Sheet1", 5, 10, "SUM(C2:C4)"},
        {"SUM(C2:C5)", "Sheet1", "Sheet1", 5, 10, "SUM(C2:C15)"},
        {"SUM(3:5)", "Sheet1", "Sheet1", 4, 2, "SUM(3:7)"},
        {"SUM($3:$5)", "Sheet1", "Sheet1", 3, 1, "SUM($4:$6)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShiftFormulaForRowInsertion(QString::fromUtf8(c.formula), QString::fromUtf8(c.formulaSheet),
                                              QString::fromUtf8(c.editedSheet), c.at, c.count),
                  QString::fromUtf8(c.expected))
            << c.formula << " on " << c.formulaSheet << ", rows inserted into " << c.editedSheet;
}

TEST(FormulaCopy, MovesRelativeRowsAndKeepsAbsoluteOnes)
{
    const struct {
        const char *formula;
        int delta;
        const char *expected;
    } cases[] = {
        {"B4*C4", 1, "B5*C5"},
        {"B4*$C$1", 3, "B7*$C$1"},
        {"$B4+B$4", 2, "$B6+B$4"},
        {"SUM(B2:B9)", 1, "SUM(B3:B10)"},
        {"SUM($B$2:B9)", 1, "SUM($B$2:B10)"},
        {"A5", -4, "A1"},
        {"SUM(3:5)", 2, "SUM(5:7)"},
        {"SUM($3:$5)", 2, "SUM($3:$5)"},
        {"SUM($3:5)", 2, "SUM($3:7)"},
        {"SUM(A:C)", 5, "SUM(A:C)"},
        {"'My Sheet'!A1+Sheet2!B2", 2, "'My Sheet'!A3+Sheet2!B4"},
        {"SUM(Sheet1:Sheet3!A1)", 1, "SUM(Sheet1:Sheet3!A2)"},
        {"\"B4\"&B4", 1, "\"B4\"&B5"},
        {"LOG10(A1)+ABCD1+Table1[Col1]", 1, "LOG10(A2)+ABCD1+Table1[Col1]"},
        {"[1]Sheet1!A1+A1", 1, "[1]Sheet1!A1+A2"},
        {"B4", 0, "B4"},
        // leaving the grid: a cell or the whole range becomes #REF!
        {"A1", -1, "#REF!"},
        {"A1+$A$1", -1, "#REF!+$A$1"},
        {"Sheet2!A1", -1, "Sheet2!#REF!"},
        {"SUM(A1:A3)", -1, "SUM(#REF!)"},
        {"SUM($A$1:A3)", -1, "SUM($A$1:A2)"},
        {"A1048576", 1, "#REF!"},
        {"SUM(A2:A1048576)", 1, "SUM(#REF!)"},
        {"SUM(1:2)", -1, "SUM(#REF!)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslateFormulaRows(QString::fromUtf8(c.formula), c.delta), QString::fromUtf8(c.expected))
            << c.formula << " moved by " << c.delta;
}

TEST(RangeListRowInsertion, MovesEveryAreaOfTheList)
{
    const struct {
        const char *ranges;
        int at, count;
        const char *expected;
    } cases[] = {
        {"A1:B2 C5", 3, 2, "A1:B2 C7"},
        {"A2:D9", 5, 2, "A2:D11"},
        {"B5:C6 E7", 5, 1, "B6:C7 E8"},
        {"A1:A4", 5, 1, "A1:A4"},
        {"A4:A5", 5, 1, "A4:A6"},
        {"A1:A1048576", 5, 3, "A1:A1048576"},
        // an area pushed wholly off the grid is gone
        {"A1 A1048576", 5, 1, "A1"},
        {"A1048576", 5, 1, ""},
        {"", 5, 1, ""},
        {"C5", 5, 0, "C5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShiftRangeListForRowInsertion(QString::fromUtf8(c.ranges), c.at, c.count),
                  QString::fromUtf8(c.expected))
            << c.ranges;
}

} // namespace

namespace {

// Row 4 of sheet "Order" became rows 4..6 (two copies below it): ranges ending there grow over
// the copies, whichever sheet the formula lives on, as long as the range is one of "Order".
TEST(FormulaDetailBlock, RangesEndingOnTheRepeatedRowGrowOverItsCopies)
{
    const struct {
        const char *formula, *formulaSheet, *expected;
    } cases[] = {
        {"SUM(D4:D4)", "Order", "SUM(D4:D6)"},
        {"SUM(D4:D4)", "Totals", "SUM(D4:D4)"}, // another sheet's own D4:D4
        {"SUM(Order!D4:D4)", "Totals", "SUM(Order!D4:D6)"},
        {"SUM(order!$D$2:$D$4)", "Totals", "SUM(order!$D$2:$D$6)"},
        {"SUM(D4:D4)+D4+SUM(D5:D9)", "Order", "SUM(D4:D6)+D4+SUM(D5:D9)"},
        {"SUM(A:A)+SUM(4:4)", "Order", "SUM(A:A)+SUM(4:6)"},
        {"\"D4:D4\"", "Order", "\"D4:D4\""},
        {"[1]Order!D4:D4", "Order", "[1]Order!D4:D4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GrowRangesEndingAtRow(QString::fromUtf8(c.formula), QString::fromUtf8(c.formulaSheet),
                                        QStringLiteral("Order"), 4, 2),
                  QString::fromUtf8(c.expected))
            << c.formula;
    EXPECT_EQ(GrowRangesEndingAtRow(QStringLiteral("SUM(D1048576:D1048576)"), {}, {}, 1048576, 2),
              u"SUM(D1048576:D1048576)");
}

// A formula standing on the repeated row: only ranges whose last row is absolute mean the row
// as such (the block); a relative last row means the formula's own line.
TEST(FormulaDetailBlock, OnTheRowItselfOnlyAbsoluteLastRowsGrow)
{
    const struct {
        const char *formula, *expected;
    } cases[] = {
        {"D4/SUM($D$4:$D$4)", "D4/SUM($D$4:$D$6)"},
        {"SUM($D$4:D4)", "SUM($D$4:D4)"}, // a running total
        {"SUM(B4:D4)", "SUM(B4:D4)"},     // across the line
        {"SUM($B4:$D4)", "SUM($B4:$D4)"},
        {"SUM(D$4:D$4)+SUM($4:$4)", "SUM(D$4:D$6)+SUM($4:$6)"},
        {"SUM(D4:$D$4)", "SUM(D4:$D$6)"},
        {"$D$4", "$D$4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GrowRangesEndingAtRow(QString::fromUtf8(c.formula), QStringLiteral("Order"), QStringLiteral("Order"),
                                        4, 2, TBlockFormula::OnTheRow),
                  QString::fromUtf8(c.expected))
            << c.formula;
    // A single cell in an aggregate on the row is the line's own figure.
    EXPECT_EQ(GrowRangesEndingAtRow(QStringLiteral("D4/SUM($D$4)"), QStringLiteral("Order"), QStringLiteral("Order"), 4,
                                    2, TBlockFormula::OnTheRow),
              u"D4/SUM($D$4)");
}

// A single cell of the repeated row is a range where an aggregate reads one: LibreOffice saves
// the total of a one-row table as "SUM(Sheet!$B$4)". Anywhere else it names the first line.
TEST(FormulaDetailBlock, SingleCellsAnAggregateReadsAsRangesGrow)
{
    const struct {
        const char *formula, *formulaSheet, *expected;
    } cases[] = {
        {"SUM(D4)", "Order", "SUM(D4:D6)"},
        {"SUM($D$4)", "Order", "SUM($D$4:$D$6)"},
        {"SUM(明细!$B$4)", "Totals", "SUM(明细!$B$4)"}, // another sheet's row 4
        {"sum( Order!$D$4 , 'Order'!E4 )", "Totals", "sum( Order!$D$4:$D$6 , 'Order'!E4:E6 )"},
        {"SUBTOTAL(9,D4)+SUBTOTAL(109,$E$4)", "Order", "SUBTOTAL(9,D4:D6)+SUBTOTAL(109,$E$4:$E$6)"},
        {"AVERAGE(D4)+COUNT(D4)+MAX(D4,E4)-MIN(D4)", "Order", "AVERAGE(D4:D6)+COUNT(D4:D6)+MAX(D4:D6,E4:E6)-MIN(D4:D6)"},
        {"SUMIF(A4,\"衬衫\",D4)", "Order", "SUMIF(A4:A6,\"衬衫\",D4:D6)"},
        {"SUMIF(A4,A4,D4)", "Order", "SUMIF(A4:A6,A4,D4:D6)"}, // the criterion is one value
        {"SUMPRODUCT(C4,D4)+SUMPRODUCT((A4=\"x\")*D4)", "Order", "SUMPRODUCT(C4:C6,D4:D6)+SUMPRODUCT((A4:A6=\"x\")*D4:D6)"},
        {"ROUND(SUM(D4),2)", "Order", "ROUND(SUM(D4:D6),2)"},
        // Where a single value is meant it stays: arithmetic, other functions, other rows,
        // an argument that is more than the cell.
        {"D4*2+ROUND(D4,2)+SUM(D4*2)+SUM(D3)+SUM(D5)", "Order", "D4*2+ROUND(D4,2)+SUM(D4*2)+SUM(D3)+SUM(D5)"},
        {"SUM(IF(D4>0,D4))+SUM((D4))", "Order", "SUM(IF(D4>0,D4))+SUM((D4))"},
        {"SUBTOTAL(D4,E4)", "Order", "SUBTOTAL(D4,E4:E6)"}, // the function number is one value
        {"SUM(\"D4\")&SUM(\"x,D4\")", "Order", "SUM(\"D4\")&SUM(\"x,D4\")"},
        {"SUM({1,2},D4)", "Order", "SUM({1,2},D4:D6)"},
        {"[1]Order!D4+SUM([1]Order!D4)", "Order", "[1]Order!D4+SUM([1]Order!D4)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GrowRangesEndingAtRow(QString::fromUtf8(c.formula), QString::fromUtf8(c.formulaSheet),
                                        QStringLiteral("Order"), 4, 2),
                  QString::fromUtf8(c.expected))
            << c.formula;
    // A sheet named like the edited one in another case is that sheet.
    EXPECT_EQ(GrowRangesEndingAtRow(QStringLiteral("SUM(明细!$B$4)"), QStringLiteral("汇总"), QStringLiteral("明细"), 4, 999),
              u"SUM(明细!$B$4:$B$1003)");
}

// A chart series reads its data as a range: openpyxl and LibreOffice write a one-row series as
// a single cell.
TEST(FormulaDetailBlock, ChartSeriesOfOneCellGrow)
{
    const struct {
        const char *formula, *expected;
    } cases[] = {
        {"'Order'!$E$4", "'Order'!$E$4:$E$6"},
        {"Order!$E$4:$E$4", "Order!$E$4:$E$6"},
        {"(Order!$E$4,Order!$G$4)", "(Order!$E$4:$E$6,Order!$G$4:$G$6)"},
        {"Order!$E$3", "Order!$E$3"},
        {"Other!$E$4", "Other!$E$4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GrowRangesEndingAtRow(QString::fromUtf8(c.formula), QStringLiteral("Other"), QStringLiteral("Order"),
                                        4, 2, TBlockFormula::ChartSeries),
                  QString::fromUtf8(c.expected))
            << c.formula;
}

} // namespace
