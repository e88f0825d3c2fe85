// The reference arithmetic the package editor does itself: range lists of a sheet's
// attributes after rows are inserted or copied, the columns of shared formulas, and the note
// boxes of legacy drawings.
#include "platform/spreadsheet/xlsxeditranges.h"

#include <gtest/gtest.h>

namespace {

struct TShiftCase {
    const char *Ranges;
    int At, Count;
    const char *Expected;
};

TEST(XlsxEditRanges, RangeListsFollowInsertedRows)
{
    const TShiftCase cases[] = {
        {"A1:B2 C5", 3, 2, "A1:B2 C7"},          // above stays, below moves
        {"A3:B4", 3, 1, "A4:B5"},                // starting at the insertion: moves whole
        {"A2:B4", 3, 2, "A2:B6"},                // spanning it: grows
        {"$A$5:$C$5", 5, 1, "$A$6:$C$6"},        // absolute or not
        {"A:C", 1, 5, "A:C"},                    // whole columns never change
        {"2:3", 2, 1, "3:4"},                    // whole rows move
        {"A1048576 B2", 10, 1, "B2"},            // pushed off the grid: dropped
        {"A1048570:B1048576", 1048575, 5, "A1048570:B1048576"}, // its bottom cut at the grid
        {"A1 what", 1, 1, "A2 what"},            // text that is no range stays
        {"", 1, 1, ""},
    };
    for (const TShiftCase &c : cases)
        EXPECT_EQ(ShiftRangeListRows(QString::fromLatin1(c.Ranges), c.At, c.Count), QLatin1String(c.Expected))
            << c.Ranges << " at " << c.At;
}

TEST(XlsxEditRanges, RangeListsMoveWithCopies)
{
    EXPECT_EQ(MoveRangeListRows(QStringLiteral("D3 B4:C5"), 7), u"D10 B11:C12");
    EXPECT_EQ(MoveRangeListRows(QStringLiteral("A2 B9"), -5), u"B4");
    EXPECT_EQ(ParseRangeList(QStringLiteral("B4:A2 $C$1 A:B 3:4")),
              (std::vector<TCellRange>{{2, 1, 4, 2}, {1, 3, 1, 3}}));
}

TEST(XlsxEditRanges, SharedFormulasMoveTheirRelativeColumns)
{
    const std::pair<const char *, const char *> cases[] = {
        {"A1+$B1+C$2", "B1+$B1+D$2"},
        {"SUM(A1:B2)*'My A1'!A1", "SUM(B1:C2)*'My A1'!B1"},
        {"\"A1\"&LOG10(A1)", "\"A1\"&LOG10(B1)"},
        {"Sheet1!A1+TRUE", "Sheet1!B1+TRUE"},
        {"A:B", "B:C"},
        {"1E+5*A1", "1E+5*B1"},
        {"XFD1+A1", "#REF!+B1"},
        {"[1]Data!A1", "[1]Data!B1"},
    };
    for (const auto &[formula, expected] : cases)
        EXPECT_EQ(TranslateFormulaColumns(QString::fromLatin1(formula), 1), QLatin1String(expected)) << formula;
    EXPECT_EQ(TranslateFormulaColumns(QStringLiteral("C1*2"), -2), u"A1*2");
    EXPECT_EQ(TranslateFormulaColumns(QStringLiteral("C1*2"), 0), u"C1*2");
}

TEST(XlsxEditRanges, NoteBoxesMoveWithTheirCells)
{
    // As a spreadsheet program writes a note on A5 (row 4 from 0) with its box above it, and
    // one on A2 above the insertion.
    const QString vml = QStringLiteral(
        "<xml><v:shape><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:Anchor>\n"
        " 1, 15, 3, 10, 3, 15, 7, 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>4</x:Row>"
        "<x:Column>0</x:Column></x:ClientData></v:shape><br>"
        "<v:shape><x:ClientData ObjectType=\"Note\"><x:Anchor>1, 15, 0, 2, 3, 15, 4, 16</x:Anchor>"
        "<x:Row>1</x:Row><x:Column>0</x:Column></x:ClientData></v:shape></xml>");
    const QString expected = QStringLiteral(
        "<xml><v:shape><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:Anchor>\n"
        " 1, 15, 5, 10, 3, 15, 9, 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>6</x:Row>"
        "<x:Column>0</x:Column></x:ClientData></v:shape><br>"
        "<v:shape><x:ClientData ObjectType=\"Note\"><x:Anchor>1, 15, 0, 2, 3, 15, 4, 16</x:Anchor>"
        "<x:Row>1</x:Row><x:Column>0</x:Column></x:ClientData></v:shape></xml>");
    EXPECT_EQ(ShiftLegacyDrawingRows(vml, 5, 2), expected);
    EXPECT_EQ(ShiftLegacyDrawingRows(vml, 6, 2), vml); // below both notes
    // Any prefix: <ns2:Row> as openpyxl writes it.
    EXPECT_EQ(ShiftLegacyDrawingRows(QStringLiteral("<ns2:ClientData><ns2:Row>4</ns2:Row></ns2:ClientData>"), 1, 3),
              u"<ns2:ClientData><ns2:Row>7</ns2:Row></ns2:ClientData>");
}

} // namespace
