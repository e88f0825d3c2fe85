// The balance sheet's own layout and arithmetic on a data set of the report's twelve
// columns: 44 rows per side, the numbering (assets 1-25, liabilities and equity 26-50), the
// indented names, the section colours, amounts by code (letter case ignored), section sums
// left empty at 0 against totals shown at 0, the undistributed profit balancing the two
// sides, and the cell painting by grid column.
#include "reports/financialposition.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/datasource.h"
#include "tests/platformwidgets/widgettesting.h"

#include <gtest/gtest.h>

namespace {

TCurrency Money(const char *text)
{
    return *TCurrency::fromString(QString::fromLatin1(text));
}

// The report's columns as the server types them; `extra` adds a thirteenth column after them.
void MakeReportRows(TClientDataSet &rows, bool extra = false)
{
    for (const char *side : {"Asset", "Debt"}) {
        const QString s = QString::fromLatin1(side);
        rows.FieldDefs().Add(s + QStringLiteral("Code"), TFieldType::WideString, 255);
        rows.FieldDefs().Add(s + QStringLiteral("Name"), TFieldType::WideString, 3072);
        rows.FieldDefs().Add(s + QStringLiteral("RowNo"), TFieldType::Integer);
        for (const char *amount : {"BeginningAmount", "Amount", "EndingAmount"}) {
            TFieldDef &def = rows.FieldDefs().Add(s + QLatin1String(amount), TFieldType::FMTBcd, 2);
            def.Precision = 18;
        }
    }
    if (extra)
        rows.FieldDefs().Add(QStringLiteral("OrderDate"), TFieldType::Date);
    rows.CreateDataSet();
    BuildFinancialPositionLayout(rows);
}

// A cell of the layout: its text ("" for Null) at record number `row` (1-based).
QString Cell(TClientDataSet &rows, int row, const char *field)
{
    rows.SetRecNo(row);
    const TField &f = rows.FieldByName(QString::fromLatin1(field));
    return f.IsNull() ? QString() : f.AsString();
}

// The three amounts of a side at a row, as text ("" for Null).
QStringList Amounts(TClientDataSet &rows, int row, bool asset)
{
    const char *const names[2][3] = {{"DebtBeginningAmount", "DebtAmount", "DebtEndingAmount"},
                                      {"AssetBeginningAmount", "AssetAmount", "AssetEndingAmount"}};
    QStringList out;
    for (const char *name : names[asset ? 1 : 0]) {
        rows.SetRecNo(row);
        const TField &f = rows.FieldByName(QString::fromLatin1(name));
        out << (f.IsNull() ? QString() : f.AsCurrency().toString());
    }
    return out;
}

// What the search does once the server's lines are in.
void SumUp(TClientDataSet &rows)
{
    SetFinancialPositionAmounts(rows, QStringLiteral("UndistributedProfit"), false, {}, {});
    CalcFixedAssetsNetValue(rows);
    SumFinancialPositionSections(rows, true);
    SumFinancialPositionSections(rows, false);
    CalcUndistributedProfit(rows);
}

} // namespace

TEST(FinancialPositionLayout, FortyFourRowsPerSideNumberedOnFromTheAssetsIntoTheLiabilities)
{
    TClientDataSet rows;
    MakeReportRows(rows);
    ASSERT_EQ(rows.RecordCount(), 44);

    QList<int> assetNumbers, debtNumbers;
    for (int r = 1; r <= 44; ++r) {
        if (!Cell(rows, r, "AssetRowNo").isEmpty())
            assetNumbers << Cell(rows, r, "AssetRowNo").toInt();
        if (!Cell(rows, r, "DebtRowNo").isEmpty())
            debtNumbers << Cell(rows, r, "DebtRowNo").toInt();
    }
    QList<int> one, two;
    for (int n = 1; n <= 25; ++n)
        one << n;
    for (int n = 26; n <= 50; ++n)
        two << n;
    EXPECT_EQ(assetNumbers, one);
    EXPECT_EQ(debtNumbers, two);

    // Every coded row of both sides, where it stands; numbered names are indented by four
    // blanks, headings, sums and totals are not, and blank rows hold nothing.
    const struct {
        int row;
        const char *side;
        const char *code, *name, *number;
    } cases[] = {
        {1, "Asset", "", "流动资产", ""},
        {2, "Asset", "AccountAmount", "    货币资金", "1"},
        {6, "Asset", "ReceivableAmount", "    应收账款", "5"},
        {9, "Asset", "InventoryAmount", "    存货", "8"},
        {12, "Asset", "Sum", "合计", ""},
        {13, "Asset", "", "", ""},
        {19, "Asset", "Sum", "合计", ""},
        {22, "Asset", "", "    长期投资", "15"},
        {25, "Asset", "FixedAssetsOriginalAmount", "    固定资产原价", "16"},
        {26, "Asset", "FixedAssetsDepreciationAmount", "    减：累计折旧", "17"},
        {27, "Asset", "FixedAssetsNetAmount", "    固定资产净值", "18"},
        {31, "Asset", "Sum", "合计", ""},
        {36, "Asset", "Sum", "合计", ""},
        {42, "Asset", "", "    递延税款借项", "25"},
        {44, "Asset", "TotalSum", "资产总计", ""},
        {2, "Debt", "", "    短期借款", "26"},
        {4, "Debt", "PayableAmount", "    应付账款", "28"},
        {7, "Debt", "PayableSalaryAmount", "    应付工资", "31"},
        {16, "Debt", "Sum", "合计", ""},
        {24, "Debt", "Sum", "合计", ""},
        {29, "Debt", "TotalSum", "负债总计", ""},
        {30, "Debt", "", "", ""},
        {33, "Debt", "", "", ""},
        {34, "Debt", "", "所有者权益", ""},
        {39, "Debt", "UndistributedProfit", "    未分配利润", "50"},
        {40, "Debt", "TotalSum", "合计", ""},
        {43, "Debt", "", "", ""},
        {44, "Debt", "TotalSum2", "负债及所有者权益总计", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.side) + " row " + std::to_string(c.row));
        const QString side = QString::fromLatin1(c.side);
        rows.SetRecNo(c.row);
        EXPECT_EQ(rows.FieldByName(side + QStringLiteral("Code")).AsString(), QString::fromUtf8(c.code));
        EXPECT_EQ(rows.FieldByName(side + QStringLiteral("Name")).AsString(), QString::fromUtf8(c.name));
        const TField &number = rows.FieldByName(side + QStringLiteral("RowNo"));
        EXPECT_EQ(number.IsNull() ? QString() : number.AsString(), QString::fromLatin1(c.number));
    }
}

TEST(FinancialPositionLayout, EveryRowTakesItsSectionsColourOnBothSides)
{
    TClientDataSet rows;
    MakeReportRows(rows);
    const auto &colors = FinancialPositionCellColors();
    ASSERT_EQ(colors.size(), 44u);
    const TColor window = TColors::Window;
    const struct {
        int row;
        TColor asset, debt;
    } cases[] = {
        {1, RGBColor(255, 215, 228), RGBColor(210, 255, 200)},
        {12, RGBColor(255, 215, 228), RGBColor(210, 255, 200)},
        {13, window, RGBColor(210, 255, 200)},
        {14, RGBColor(255, 218, 241), RGBColor(210, 255, 200)},
        {17, RGBColor(255, 218, 241), window},
        {20, window, RGBColor(219, 255, 230)},
        {18, RGBColor(255, 218, 241), RGBColor(219, 255, 230)},
        {22, RGBColor(255, 209, 219), RGBColor(219, 255, 230)},
        {26, RGBColor(255, 218, 245), RGBColor(225, 255, 240)},
        {29, RGBColor(255, 218, 245), window},
        {33, RGBColor(250, 213, 209), window},
        {34, RGBColor(250, 213, 209), RGBColor(255, 206, 214)},
        {39, RGBColor(255, 204, 222), RGBColor(255, 206, 214)},
        {40, window, RGBColor(255, 206, 214)},
        {42, RGBColor(255, 235, 203), window},
        {44, window, window},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const TFinancialPositionRowColors &entry = colors[size_t(c.row - 1)];
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(entry[size_t(i)], c.asset) << i;
            EXPECT_EQ(entry[size_t(i + 6)], c.debt) << i + 6;
        }
        EXPECT_EQ(entry[5], window);
    }
}

TEST(FinancialPositionLayout, AServerLineFillsItsRowAndItsSectionSum)
{
    TClientDataSet rows;
    MakeReportRows(rows);
    // Codes are compared without regard to case; a code no row has changes nothing.
    SetFinancialPositionAmounts(rows, QStringLiteral("receivableamount"), true, Money("100"), Money("150"));
    SetFinancialPositionAmounts(rows, QStringLiteral("NoSuchLine"), true, Money("7"), Money("9"));
    SetFinancialPositionAmounts(rows, QStringLiteral("ReceivableAmount"), false, Money("7"), Money("9"));
    SumUp(rows);
    EXPECT_EQ(Amounts(rows, 6, true), QStringList({"100", "50", "150"}));
    EXPECT_EQ(Amounts(rows, 12, true), QStringList({"100", "50", "150"}));
    EXPECT_EQ(Amounts(rows, 44, true), QStringList({"100", "50", "150"}));
    // A section whose lines are all empty shows an empty sum; a total with nothing to add
    // shows 0.
    EXPECT_EQ(Amounts(rows, 19, true), QStringList({"", "", ""}));
    EXPECT_EQ(Amounts(rows, 16, false), QStringList({"", "", ""}));
    EXPECT_EQ(Amounts(rows, 29, false), QStringList({"0", "0", "0"}));
    // Only the undistributed profit takes the assets on the right side.
    EXPECT_EQ(Amounts(rows, 39, false), QStringList({"100", "50", "150"}));
    EXPECT_EQ(Amounts(rows, 44, false), QStringList({"100", "50", "150"}));
    // Headings and blank rows never get amounts.
    EXPECT_EQ(Amounts(rows, 1, true), QStringList({"", "", ""}));
    EXPECT_EQ(Amounts(rows, 13, true), QStringList({"", "", ""}));
}

TEST(FinancialPositionLayout, TheUndistributedProfitBalancesTheTwoSides)
{
    TClientDataSet rows;
    MakeReportRows(rows);
    SetFinancialPositionAmounts(rows, QStringLiteral("AccountAmount"), true, {}, Money("1000"));
    SetFinancialPositionAmounts(rows, QStringLiteral("PayableAmount"), false, {}, Money("600"));
    SumUp(rows);
    EXPECT_EQ(Amounts(rows, 44, true), QStringList({"0", "1000", "1000"}));
    EXPECT_EQ(Amounts(rows, 29, false), QStringList({"0", "600", "600"}));
    EXPECT_EQ(Amounts(rows, 39, false), QStringList({"0", "400", "400"}));
    EXPECT_EQ(Amounts(rows, 40, false), QStringList({"0", "400", "400"}));
    EXPECT_EQ(Amounts(rows, 44, false), QStringList({"0", "1000", "1000"}));

    // A later search with other figures: the old profit counts nowhere, the sides agree again.
    SetFinancialPositionAmounts(rows, QStringLiteral("AccountAmount"), true, Money("200"), Money("300"));
    SetFinancialPositionAmounts(rows, QStringLiteral("FixedAssetsOriginalAmount"), true, Money("500"),
                                Money("500"));
    // The accumulated depreciation comes negative and lowers its section.
    SetFinancialPositionAmounts(rows, QStringLiteral("FixedAssetsDepreciationAmount"), true, Money("-50"),
                                Money("-80"));
    SumUp(rows);
    EXPECT_EQ(Amounts(rows, 27, true), QStringList({"450", "-30", "420"}));
    EXPECT_EQ(Amounts(rows, 31, true), QStringList({"450", "-30", "420"}));
    EXPECT_EQ(Amounts(rows, 44, true), QStringList({"650", "70", "720"}));
    EXPECT_EQ(Amounts(rows, 39, false), QStringList({"650", "-530", "120"}));
    EXPECT_EQ(Amounts(rows, 44, false), QStringList({"650", "70", "720"}));
}

// The net value of the fixed assets restates its two lines: original amount plus the
// (negative) depreciation, shown but never summed, so the section and the totals count the
// assets once. Without either line it stays empty, also after a search that had them.
TEST(FinancialPositionLayout, TheFixedAssetsNetValueIsShownButNotSummedAgain)
{
    TClientDataSet rows;
    MakeReportRows(rows);
    SetFinancialPositionAmounts(rows, QStringLiteral("FixedAssetsOriginalAmount"), true, Money("380000"),
                                Money("380000"));
    SetFinancialPositionAmounts(rows, QStringLiteral("FixedAssetsDepreciationAmount"), true, Money("-45600"),
                                Money("-45600"));
    SetFinancialPositionAmounts(rows, QStringLiteral("InventoryAmount"), true, Money("1000"), Money("1200"));
    SumUp(rows);
    // 380,000 − 45,600 = 334,400 at both ends.
    EXPECT_EQ(Amounts(rows, 27, true), QStringList({"334400", "0", "334400"}));
    EXPECT_EQ(Amounts(rows, 31, true), QStringList({"334400", "", "334400"}));
    EXPECT_EQ(Amounts(rows, 9, true), QStringList({"1000", "200", "1200"}));
    EXPECT_EQ(Amounts(rows, 12, true), QStringList({"1000", "200", "1200"}));
    // 1,000 + 334,400 and 1,200 + 334,400.
    EXPECT_EQ(Amounts(rows, 44, true), QStringList({"335400", "200", "335600"}));
    EXPECT_EQ(Amounts(rows, 44, false), QStringList({"335400", "200", "335600"}));

    // A second search on the same rows, the same figures: nothing counted twice.
    SumUp(rows);
    EXPECT_EQ(Amounts(rows, 44, true), QStringList({"335400", "200", "335600"}));

    TClientDataSet bare;
    MakeReportRows(bare);
    SumUp(bare);
    EXPECT_EQ(Amounts(bare, 27, true), QStringList({"", "", ""}));
    EXPECT_EQ(Amounts(bare, 44, true), QStringList({"0", "0", "0"}));
}

TEST(FinancialPositionLayout, SummingKeepsTheCursorWhereItWas)
{
    TClientDataSet rows;
    MakeReportRows(rows);
    rows.SetRecNo(17);
    SumFinancialPositionSections(rows, true);
    EXPECT_EQ(rows.RecNo(), 17);
}

struct FinancialPositionPainting : TWithApp, ::testing::Test {};

TEST_F(FinancialPositionPainting, CellsTakeTheirRowsColourByGridColumnAndNumbersAreBold)
{
    TClientDataSet rows;
    MakeReportRows(rows, true);
    TDataSource source;
    source.setDataSet(&rows);
    TDBGridEh grid;
    grid.setDataSource(&source);
    ASSERT_EQ(grid.gridColumnCount(), 13);

    const QColor none;
    const QColor grey(128, 128, 128);
    const struct {
        int row, column;
        QColor background, font;
        bool bold;
    } cases[] = {
        {0, 0, none, none, false},                                  // AssetCode: the grid's colour
        {0, 1, ToQColor(RGBColor(255, 215, 228)), none, false},     // AssetName
        {0, 2, ToQColor(RGBColor(255, 215, 228)), grey, false},     // AssetRowNo
        {0, 3, ToQColor(RGBColor(255, 215, 228)), none, true},      // AssetBeginningAmount
        {0, 5, ToQColor(RGBColor(255, 215, 228)), none, true},      // AssetEndingAmount
        {0, 6, ToQColor(TColors::Window), none, false},             // DebtCode: the gap
        {0, 7, ToQColor(RGBColor(210, 255, 200)), none, false},     // DebtName
        {0, 8, ToQColor(RGBColor(210, 255, 200)), grey, false},     // DebtRowNo
        {0, 11, ToQColor(RGBColor(210, 255, 200)), none, true},     // DebtEndingAmount
        {0, 12, none, none, false},                                 // beyond the table
        {12, 1, ToQColor(TColors::Window), none, false},            // a blank asset row
        {12, 7, ToQColor(RGBColor(210, 255, 200)), none, false},
        {43, 3, ToQColor(TColors::Window), none, true},
        {44, 3, none, none, true},                                  // no 45th row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        TGridCellPaintArgs cell;
        cell.row = c.row;
        cell.column = c.column;
        TGridCellPaint paint;
        EXPECT_TRUE(DrawFinancialPositionCell(&grid, cell, paint));
        EXPECT_EQ(paint.background, c.background);
        EXPECT_EQ(paint.fontColor, c.font);
        EXPECT_EQ(paint.bold, c.bold);
    }
}
