// The picking tool's two sheets: the route (rows by location, consecutive rows of the same
// location and goods added up) and the location list (ascending locations beside the
// locations ranked by outgoing quantity), with the refusals of inputs they cannot use.
#include "reports/exceltoolpicking.h"

#include "platform/errors.h"
#include "reports/exceltoolhost.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/reports/exceltooltesting.h"

#include <gtest/gtest.h>

namespace {

// Column captions of the route sheet, in order; the tests use them both as the input grid's titles
// and as the expected header row.
const QStringList RouteTitles = {"公司货位", "物料编号", "物料名称", "应发数量"};

// SetUp fills the column table that Route hands to CreatePickingRouteSheet, so each test starts
// with a fresh table.
struct PickingSheetTest : TWithApp, ::testing::Test {
    TExcelToolColumnList columns;
    void SetUp() override { InitPickingToolFieldList(columns); }

    // Builds a route sheet from the grid; the grid is taken by non-const reference because
    // building the route sorts it, as TheRouteLeavesTheGridInLocationOrder checks.
    TWorksheet Route(TClientDataSet &ds)
    {
        TWorksheet sheet(PickingRouteSheetName);
        CreatePickingRouteSheet(sheet, ds, columns);
        return sheet;
    }
    static TWorksheet Locations(TClientDataSet &ds)
    {
        TWorksheet sheet(LocationListSheetName);
        CreateLocationListSheet(sheet, ds);
        return sheet;
    }
    // Returns the message of the EAppError that run throws, or "(none)" when nothing is thrown, so
    // a missing refusal shows up as a readable mismatch; other exception types pass through.
    static QString Refusal(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const EAppError &e) {
            return e.message();
        }
        return QStringLiteral("(none)");
    }
};

// A "!" after a field name marks RequiredFlag, so the expected list says location, goods code and
// quantity are required and the goods name is not.
TEST_F(PickingSheetTest, TheColumnTableNamesTheRouteColumns)
{
    QStringList titles, roles;
    for (const auto &f : columns.Items()) {
        titles << f->FieldCaption;
        roles << f->FieldName + (f->RequiredFlag ? QStringLiteral("!") : QString());
    }
    EXPECT_EQ(titles, RouteTitles);
    EXPECT_EQ(roles, QStringList({"StorageLocationCode!", "GoodsCode!", "GoodsName", "Quantity!"}));
}

TEST_F(PickingSheetTest, RouteLinesAddUpConsecutiveRowsOfOneLocationAndGoods)
{
    // Each case: input rows (location, goods, quantity), then the route lines expected.
    const struct {
        const char *name;
        std::vector<QStringList> rows;
        QStringList lines;
    } cases[] = {
        {"2 + 3 + 5",
         {{"A01", "G1", "2"}, {"A01", "G1", "3"}, {"A01", "G1", "5"}},
         {"A01|G1|名G1|10"}},
        {"another goods between splits the line",
         {{"A01", "G1", "2"}, {"A01", "G2", "3"}, {"A01", "G1", "5"}},
         {"A01|G1|名G1|2", "A01|G2|名G2|3", "A01|G1|名G1|5"}},
        {"same goods at two locations, by location",
         {{"B02", "G1", "4"}, {"A01", "G1", "6"}},
         {"A01|G1|名G1|6", "B02|G1|名G1|4"}},
        {"rows sorted before adding",
         {{"A01", "G1", "1.5"}, {"B02", "G1", "4"}, {"A01", "G1", "2"}},
         {"A01|G1|名G1|3.5", "B02|G1|名G1|4"}},
        {"a first row with empty location and goods still makes a line",
         {{"", "", "7"}},
         {"||名|7"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> rows;
        for (const QStringList &r : c.rows)
            rows.push_back({r[0], r[1], "名" + r[1], r[2]});
        auto ds = MakeTextDataSet(RouteTitles, rows);
        const TWorksheet s = Route(*ds);
        // Row 1 is the header, bold and centred in all four columns; route lines start in row 2.
        EXPECT_EQ(SheetCellsInRows(s, 1, 1), QStringList({"A1=公司货位", "B1=物料编号", "C1=物料名称", "D1=应发数量"}));
        for (int col = 1; col <= 4; ++col) {
            EXPECT_TRUE(s.Style(1, col).Bold);
            EXPECT_EQ(s.Style(1, col).Horizontal, THorizontalAlignment::Center);
        }
        QStringList lines;
        for (int row = 2; row <= s.LastUsedRow(); ++row)
            lines << QStringList({s.Text(row, 1), s.Text(row, 2), s.Text(row, 3), s.Text(row, 4)}).join(u'|');
        EXPECT_EQ(lines, c.lines);
        // The summed quantity is a number cell, not text; in the sorted case 1.5 + 2 gives 3.5 in
        // row 2.
        EXPECT_EQ(s.Value(2, 4).Kind, TCellKind::Number);
    }
}

// Route sorts the grid by location and leaves it sorted: rows read C, A, B come back A, B, C, and
// the grid's controls are enabled again afterwards.
TEST_F(PickingSheetTest, TheRouteLeavesTheGridInLocationOrder)
{
    auto ds = MakeTextDataSet(RouteTitles, {{"C", "1", "", "1"}, {"A", "2", "", "1"}, {"B", "3", "", "1"}});
    Route(*ds);
    QStringList order;
    for (ds->First(); !ds->Eof(); ds->Next())
        order << ds->FieldByName(QStringLiteral("公司货位")).AsString();
    EXPECT_EQ(order, QStringList({"A", "B", "C"}));
    EXPECT_FALSE(ds->ControlsDisabled());
}

// Column A lists locations ascending; columns B and C list them by falling quantity: A 5, C 3, B
// 1, so row 3 pairs B with C 3.
TEST_F(PickingSheetTest, TheLocationListPairsAscendingLocationsWithTheRanking)
{
    auto ds = MakeTextDataSet({"货位", "出货量"}, {{"B", "1"}, {"A", "5"}, {"C", "3"}});
    const TWorksheet s = Locations(*ds);
    EXPECT_EQ(SheetCellsInRows(s, 1, 4), QStringList({"A1=货位", "B1=原货位", "C1=出货量", "A2=A", "B2=A", "C2=5",
                                                      "A3=B", "B3=C", "C3=3", "A4=C", "B4=B", "C4=1"}));
    EXPECT_TRUE(s.Style(1, 2).Bold);
    EXPECT_EQ(s.Value(2, 3).Kind, TCellKind::Number);
}

// The route window counts the three rows read although only two lines result; the list drops the
// row with an empty location and counts 2.
TEST_F(PickingSheetTest, ProgressWindowsAreShownAndClosed)
{
    TNotedProgressWindows progress;
    auto ds = MakeTextDataSet(RouteTitles, {{"A", "1", "", "1"}, {"A", "1", "", "2"}, {"B", "1", "", "2"}});
    Route(*ds);
    auto list = MakeTextDataSet({"货位", "出货量"}, {{"B", "1"}, {"", "5"}, {"C", "3"}});
    Locations(*list);
    // The list's two windows count the rows kept, not those read.
    EXPECT_EQ(progress.Shown, QStringList({"生成【拣货路径】...... /3", "...... /2", "...... /2"}));
    EXPECT_EQ(progress.Open, 0);
    // A refused fraction must still close every progress window it opened.
    auto fraction = MakeTextDataSet({"货位", "出货量"}, {{"B", "0.5"}});
    EXPECT_THROW(Locations(*fraction), EAppError);
    EXPECT_EQ(progress.Open, 0);
}

TEST_F(PickingSheetTest, TheLocationListKeepsRepeatsAndSkipsRowsWithoutLocation)
{
    // Equal quantities rank by location; a location met twice stays twice; a row without
    // a location is left out; a quantity that is no number counts 0.
    auto ds = MakeTextDataSet({"序号", "货位", "出货量"},
                              {{"1", "D", "2"}, {"2", "", "9"}, {"3", "B", "2"}, {"4", "D", "4"}, {"5", "A", "abc"}});
    // By falling quantity: D 4, then the tie at 2 ordered by location as B before D, then A with
    // 0; column A holds all locations ascending: A, B, D, D.
    const TWorksheet s = Locations(*ds);
    EXPECT_EQ(SheetCellsInRows(s, 2, 9), QStringList({"A2=A", "B2=D", "C2=4", "A3=B", "B3=B", "C3=2", "A4=D",
                                                      "B4=D", "C4=2", "A5=D", "B5=A", "C5=0"}));
}

TEST_F(PickingSheetTest, InputsTheToolCannotUseAreRefusedNamingWhatIsWrong)
{
    // The route needs the goods-name column, and the refusal names the missing caption in 【】.
    auto noName = MakeTextDataSet({"公司货位", "物料编号", "应发数量"}, {{"A01", "G1", "1"}});
    const QString route = Refusal([&] { Route(*noName); });
    EXPECT_TRUE(route.contains(QStringLiteral("【物料名称】"))) << route.toStdString();

    // Sheet rows count the header as row 1, so the second data row (B, 2.5) is 第3行; 3000000000 is
    // above the 32-bit integer maximum of 2147483647.
    const struct {
        const char *name;
        QStringList titles;
        std::vector<QStringList> rows;
        QString message;
    } cases[] = {
        {"no location", {"库位", "出货量"}, {{"A", "1"}}, QStringLiteral("找不到【货位】")},
        {"no quantity", {"货位", "数量"}, {{"A", "1"}}, QStringLiteral("找不到【出货量】")},
        {"a fraction names its sheet row", {"货位", "出货量"}, {{"A", "1"}, {"B", "2.5"}, {"C", "3"}},
         QStringLiteral("第3行的【出货量】不是整数：2.5")},
        {"beyond the integer column", {"货位", "出货量"}, {{"A", "3000000000"}},
         QStringLiteral("第2行的【出货量】超出整数范围：3000000000")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = MakeTextDataSet(c.titles, c.rows);
        EXPECT_EQ(Refusal([&] { Locations(*ds); }), c.message);
        // A refusal must leave the grid's controls enabled.
        EXPECT_FALSE(ds->ControlsDisabled());
    }
}

// After Route sorts by location, record A (sheet row 3) comes first; the message still says 第3行,
// so the row number follows the sheet's own order, not the record's place in the sorted grid.
TEST_F(PickingSheetTest, AFractionIsFoundByItsSheetRowAlsoAfterARouteSortedTheGrid)
{
    auto ds = MakeTextDataSet({"公司货位", "物料编号", "物料名称", "应发数量", "货位", "出货量"},
                              {{"C", "1", "", "1", "X", "1"}, {"A", "2", "", "1", "Y", "0.5"}});
    Route(*ds);
    EXPECT_EQ(Refusal([&] { Locations(*ds); }), QStringLiteral("第3行的【出货量】不是整数：0.5"));
}

} // namespace
