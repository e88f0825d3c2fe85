// The finance tool's two sheets built from plain entry rows: vouchers grouped by their
// number in the standard layout (merges, frames, fonts, widths, heights, the total in
// capital money words, the signature line) and the account book with its dates, order and
// running balance per root subject; the default input sheet among a workbook's sheets.
#include "reports/exceltoolfinance.h"

#include "foundation/currencyarithmetic.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/spreadsheet/workbook.h"
#include "reports/exceltoolhost.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/reports/exceltooltesting.h"

#include <gtest/gtest.h>

namespace {

const QStringList EntryTitles = {QStringLiteral("编号"),   QStringLiteral("日期"),     QStringLiteral("结算单位"),
                                 QStringLiteral("摘要"),   QStringLiteral("总科目"),   QStringLiteral("明细科目"),
                                 QStringLiteral("借方金额"), QStringLiteral("贷方金额")};

struct FinanceSheetTest : TWithApp, ::testing::Test {
    TExcelToolColumnList columns;
    void SetUp() override { InitFinanceToolFieldList(columns); }

    TWorksheet Vouchers(TClientDataSet &ds)
    {
        TWorksheet sheet(VoucherSheetName);
        EXPECT_TRUE(CreateVoucherSheet(sheet, ds, columns));
        return sheet;
    }
    TWorksheet Book(TClientDataSet &ds)
    {
        TWorksheet sheet(AccountBookSheetName);
        EXPECT_TRUE(CreateAccountBookSheet(sheet, ds, columns));
        return sheet;
    }
};

TEST_F(FinanceSheetTest, TheColumnTableKeepsItsOrderRolesAndWidths)
{
    const struct {
        const char *role;
        int table;
        const char16_t *title;
        bool required;
        int width;
        bool sum;
    } expected[] = {
        {"OrderNoField", 1, u"编号", true, 1, false},         {"OrderDateField", 1, u"日期", false, 3, false},
        {"SettlementUnitField", 1, u"结算单位", false, 2, false}, {"PeriodField", 1, u"期间", false, 1, false},
        {"SummaryField", 2, u"摘要", true, 3, false},          {"RootSubjectField", 2, u"总科目", true, 2, false},
        {"SubSubjectField", 2, u"明细科目", false, 2, false},    {"DebitAmountField", 2, u"借方金额", true, 2, true},
        {"CreditAmountField", 2, u"贷方金额", true, 2, true},
    };
    ASSERT_EQ(columns.Count(), int(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TModuleFieldClass &f = *columns.Items()[i];
        SCOPED_TRACE(expected[i].role);
        EXPECT_EQ(f.FieldName, QString::fromLatin1(expected[i].role));
        EXPECT_EQ(f.TableNo, expected[i].table);
        EXPECT_EQ(f.FieldCaption, QString::fromUtf16(expected[i].title));
        EXPECT_EQ(f.RequiredFlag, expected[i].required);
        EXPECT_EQ(f.ColumnWidth, expected[i].width);
        EXPECT_EQ(f.SumFlag, expected[i].sum);
    }
    ASSERT_NE(FinanceToolOrderNoColumn(), nullptr);
    EXPECT_EQ(FinanceToolOrderNoColumn()->FieldCaption, QStringLiteral("编号"));
}

// Two vouchers: 1 with two lines of 100.5 each, 2 with one line.
TEST_F(FinanceSheetTest, AVoucherIsLaidOutCellByCell)
{
    auto ds = MakeTextDataSet(EntryTitles, {
                                               {"1", "2022-08-23", "甲公司", "收货款", "银行存款", "工行", "100.5", "0"},
                                               {"1", "2022-08-23", "甲公司", "收货款", "银行存款", "建行", "100.5", ""},
                                               {" 2", "2022-08-24", "乙公司", "付费用", "管理费用", "", "0", "30"},
                                           });
    const TWorksheet s = Vouchers(*ds);

    // The grid: a narrow margin, then B to AF equal.
    EXPECT_EQ(s.ColumnWidths.at(1), 1);
    for (int c = 2; c <= 32; ++c)
        EXPECT_EQ(s.ColumnWidths.at(c), 7) << c;
    EXPECT_EQ(s.ColumnWidths.count(33), 0u);

    // Voucher 1: two empty rows above it.
    EXPECT_EQ(SheetCellsInRows(s, 1, 2), QStringList());
    EXPECT_EQ(s.Text(3, 2), QStringLiteral("记账凭证"));
    ExpectMerged(s, "B3:L3");
    EXPECT_TRUE(s.Style(3, 2).Bold);
    EXPECT_EQ(s.Style(3, 2).FontSize, 28);
    EXPECT_EQ(s.Style(3, 2).Horizontal, THorizontalAlignment::Center);
    EXPECT_EQ(s.RowHeights.at(3), 32);

    // The date is centred under the title: columns F to H, a double line above.
    EXPECT_EQ(s.Text(4, 6), QStringLiteral("2022-08-23"));
    ExpectMerged(s, "F4:H4");
    for (int c = 6; c <= 8; ++c)
        EXPECT_EQ(s.Style(4, c).BorderTop, DoubleTopLine) << c;
    EXPECT_EQ(s.Style(4, 6).Horizontal, THorizontalAlignment::Center);
    EXPECT_EQ(s.Text(4, 10), QStringLiteral("附单据数： 1"));

    EXPECT_EQ(s.Text(5, 2), QStringLiteral("结算单位："));
    ExpectMerged(s, "B5:C5");
    EXPECT_EQ(s.Text(5, 4), QStringLiteral("甲公司"));
    ExpectMerged(s, "D5:E5");
    EXPECT_EQ(s.Text(5, 10), QStringLiteral("凭证号："));
    EXPECT_EQ(s.Text(5, 11), QStringLiteral("1"));

    // Line titles and lines: one framed merged cell per line column.
    const char *spans[] = {"B%1:D%1", "E%1:F%1", "G%1:H%1", "I%1:J%1", "K%1:L%1"};
    for (int row : {6, 7, 8})
        for (const char *span : spans)
            ExpectMergedAndFramed(s, QString::fromLatin1(span).arg(row));
    const QStringList titles = {"摘要", "总科目", "明细科目", "借方金额", "贷方金额"};
    const int starts[] = {2, 5, 7, 9, 11};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.Text(6, starts[i]), titles[i]);
        EXPECT_TRUE(s.Style(6, starts[i]).Bold);
        EXPECT_TRUE(s.Style(6, starts[i]).WrapText);
        EXPECT_EQ(s.Style(6, starts[i]).Horizontal, THorizontalAlignment::Center);
        EXPECT_FALSE(s.Style(7, starts[i]).Bold);
        EXPECT_NE(s.Style(7, starts[i]).Horizontal, THorizontalAlignment::Center);
    }
    EXPECT_EQ(s.Text(7, 2), QStringLiteral("收货款"));
    EXPECT_EQ(s.Text(7, 5), QStringLiteral("银行存款"));
    EXPECT_EQ(s.Text(7, 7), QStringLiteral("工行"));
    EXPECT_EQ(s.Text(8, 7), QStringLiteral("建行"));
    EXPECT_EQ(s.Value(7, 9), TCellValue::FromNumber(100.5));
    EXPECT_EQ(s.Value(8, 11), TCellValue::FromNumber(0)); // an empty amount is 0

    // Totals: 100.5 twice is 201, in capital money words too.
    EXPECT_EQ(s.Text(9, 2), QStringLiteral("合计：贰佰零壹元整"));
    ExpectMergedAndFramed(s, "B9:H9");
    ExpectMergedAndFramed(s, "I9:J9");
    ExpectMergedAndFramed(s, "K9:L9");
    EXPECT_EQ(s.Value(9, 9), TCellValue::FromNumber(201));
    EXPECT_EQ(s.Value(9, 11), TCellValue::FromNumber(0));

    // Signatures in columns B, E, H and K.
    EXPECT_EQ(SheetCellsInRows(s, 10, 10),
              QStringList({"B10=记账：", "E10=审核：", "H10=出纳：", "K10=制单："}));

    // Three empty rows, then voucher 2 with its one line (the number trimmed).
    EXPECT_EQ(SheetCellsInRows(s, 11, 13), QStringList());
    EXPECT_EQ(s.Text(14, 2), QStringLiteral("记账凭证"));
    EXPECT_EQ(s.Text(15, 6), QStringLiteral("2022-08-24"));
    EXPECT_EQ(s.Text(16, 4), QStringLiteral("乙公司"));
    EXPECT_EQ(s.Text(16, 11), QStringLiteral("2"));
    EXPECT_EQ(s.Text(18, 2), QStringLiteral("付费用"));
    EXPECT_EQ(s.Text(19, 2), QStringLiteral("合计：")); // no debit: no words
    EXPECT_EQ(s.Value(19, 11), TCellValue::FromNumber(30));
    EXPECT_EQ(s.Text(20, 2), QStringLiteral("记账："));
    EXPECT_EQ(s.LastUsedRow(), 20);
}

TEST_F(FinanceSheetTest, VouchersFollowTheRunsOfNumbers)
{
    // Each case: the numbers of the rows (debit 10 each), the vouchers expected as
    // (number, line count, debit total).
    const struct {
        const char *name;
        QStringList numbers;
        std::vector<std::tuple<QString, int, int>> vouchers;
    } cases[] = {
        {"1,1,2", {"1", "1", "2"}, {{"1", 2, 20}, {"2", 1, 10}}},
        {"single row", {"7"}, {{"7", 1, 10}}},
        {"empty number inside 5", {"5", "", "5"}, {{"5", 2, 20}}},
        {"empty number first", {"", "3", "3"}, {{"3", 2, 20}}},
        {"number back again", {"1", "2", "1"}, {{"1", 1, 10}, {"2", 1, 10}, {"1", 1, 10}}},
        {"no numbers", {"", ""}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> rows;
        for (const QString &n : c.numbers)
            rows.push_back({n, "2022-01-01", "", "摘要" + n, "科目", "", "10", "0"});
        auto ds = MakeTextDataSet(EntryTitles, rows);
        const TWorksheet s = Vouchers(*ds);
        // Find each voucher by its title and read its number, lines and total.
        std::vector<std::tuple<QString, int, int>> found;
        for (int row = 1; row <= s.LastUsedRow(); ++row) {
            if (s.Text(row, 2) != QStringLiteral("记账凭证"))
                continue;
            const QString number = s.Text(row + 2, 11);
            int lines = 0;
            while (!s.Text(row + 4 + lines, 2).startsWith(QStringLiteral("合计")))
                ++lines;
            found.emplace_back(number, lines, int(s.Value(row + 4 + lines, 9).Number));
        }
        EXPECT_EQ(found, c.vouchers);
    }
}

TEST_F(FinanceSheetTest, ALineRowGrowsByItsWrappedLines)
{
    // 摘要 spans three columns of 7: 21 places. 11 Chinese characters take 22 places (two
    // lines); 21 Latin letters still fit one line.
    const QString longest = QString(32, QChar(u'账'));
    auto ds = MakeTextDataSet(EntryTitles, {
                                               {"1", "2022-01-01", "", QString(11, QChar(u'账')), "A", "", "1", "0"},
                                               {"1", "2022-01-01", "", QString(21, QChar(u'x')), "A", "", "1", "0"},
                                               {"1", "2022-01-01", "", "x", "A", longest, "1", "0"},
                                           });
    const TWorksheet s = Vouchers(*ds);
    EXPECT_EQ(s.RowHeights.at(7), 30);
    EXPECT_EQ(s.RowHeights.count(8), 0u);
    // 明细科目 spans two columns: 14 places for 64 → five lines.
    EXPECT_EQ(s.RowHeights.at(9), 75);
    // The line title row: "借方金额" is 8 places in 14, one line.
    EXPECT_EQ(s.RowHeights.count(6), 0u);
}

TEST_F(FinanceSheetTest, AVoucherWithoutADateColumnIsRefusedNamingIt)
{
    QStringList titles = EntryTitles;
    titles.removeAll(QStringLiteral("日期"));
    auto ds = MakeTextDataSet(titles, {{"1", "", "摘要", "A", "", "1", "0"}});
    TWorksheet sheet(VoucherSheetName);
    try {
        CreateVoucherSheet(sheet, *ds, columns);
        FAIL() << "no refusal";
    } catch (const EAppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("【日期】"))) << e.message().toStdString();
    }
    EXPECT_FALSE(ds->ControlsDisabled());

    // Without any numbered row no voucher needs a date, and the book orders by subject.
    auto unnumbered = MakeTextDataSet(titles, {{"", "", "x", "B", "", "1", "0"}, {"", "", "y", "A", "", "2", "0"}});
    const TWorksheet vouchers = Vouchers(*unnumbered);
    EXPECT_EQ(vouchers.LastUsedRow(), 0);
    const TWorksheet book = Book(*unnumbered);
    EXPECT_EQ(SheetCellsInRows(book, 2, 3),
              QStringList({"C2=y", "D2=A", "F2=2", "G2=0", "H2=2", "C3=x", "D3=B", "F3=1", "G3=0", "H3=1"}));
}

TEST_F(FinanceSheetTest, TheAccountBookSortsDatesAndRestartsTheBalancePerSubject)
{
    const QStringList titles = {"编号", "日期", "摘要", "总科目", "借方金额", "贷方金额"};
    auto ds = MakeTextDataSet(titles, {
                                          {"1", "20220805", "五号", "B", "10", "0"},
                                          {"1", "2022-08-01", "一号的一段很长的摘要文字", "A", "100", ""},
                                          {"2", "2022-08-03", "空科目", "  ", "5", "0"},
                                          {"2", "2022-8-2", "二号", "A", "0", "30.25"},
                                          {"3", "2022-08-04", "四号", "B", "0", "4"},
                                      });
    const TWorksheet s = Book(*ds);

    EXPECT_EQ(SheetCellsInRows(s, 1, 1),
              QStringList({"A1=编号", "B1=日期", "C1=摘要", "D1=总科目", "E1=借方金额", "F1=贷方金额", "G1=余额"}));
    for (int c = 1; c <= 7; ++c) {
        EXPECT_TRUE(s.Style(1, c).Bold) << c;
        EXPECT_EQ(s.Style(1, c).Horizontal, THorizontalAlignment::Center) << c;
    }
    EXPECT_EQ(s.ColumnWidths.at(7), 10);
    // A then B, each by date; the row without a subject leaves no gap; the balance
    // restarts at B.
    EXPECT_EQ(SheetCellsInRows(s, 2, 6),
              QStringList({"A2=1", "B2=2022-08-01", "C2=一号的一段很长的摘要文字", "D2=A", "E2=100", "F2=0", "G2=100",
                           "A3=2", "B3=2022-08-02", "C3=二号", "D3=A", "E3=0", "F3=30.25", "G3=69.75",
                           "A4=3", "B4=2022-08-04", "C4=四号", "D4=B", "E4=0", "F4=4", "G4=-4",
                           "A5=1", "B5=2022-08-05", "C5=五号", "D5=B", "E5=10", "F5=0", "G5=6"}));
    // A column narrower than its widest text is widened to it (24 places).
    EXPECT_EQ(s.ColumnWidths.at(3), 24);
    EXPECT_EQ(s.ColumnWidths.count(2), 1u); // "2022-08-01" is 10 places, wider than the standard width
    EXPECT_EQ(s.ColumnWidths.at(2), 10);
    EXPECT_EQ(s.ColumnWidths.count(4), 0u);

    // The grid shows the book's order and the rewritten dates.
    QStringList grid;
    for (ds->First(); !ds->Eof(); ds->Next())
        if (!ds->FieldByName(QStringLiteral("总科目")).AsString().trimmed().isEmpty())
            grid << ds->FieldByName(QStringLiteral("总科目")).AsString() + u'/' + ds->FieldByName(QStringLiteral("日期")).AsString();
    EXPECT_EQ(grid, QStringList({"A/2022-08-01", "A/2022-08-02", "B/2022-08-04", "B/2022-08-05"}));
}

TEST_F(FinanceSheetTest, NotADateBecomesEmptyInTheBook)
{
    auto ds = MakeTextDataSet({"编号", "日期", "摘要", "总科目", "借方金额", "贷方金额"},
                              {{"1", "下周", "x", "A", "1", "0"}, {"1", "2022-01-01", "y", "A", "1", "0"}});
    const TWorksheet s = Book(*ds);
    EXPECT_EQ(s.Text(2, 2), QString());
    EXPECT_EQ(s.Text(3, 2), QStringLiteral("2022-01-01"));
}

// The command builds both sheets from the same rows each time: the book's sort and date
// rewriting must not change the vouchers of the next run.
TEST_F(FinanceSheetTest, RunningTwiceGivesTheSameSheets)
{
    auto ds = MakeTextDataSet(EntryTitles, {
                                               {"1", "20220823", "甲", "收", "银行存款", "", "50", "0"},
                                               {"1", "20220823", "甲", "收", "应收账款", "", "0", "50"},
                                               {"2", "20220801", "乙", "付", "管理费用", "", "8", "0"},
                                               {"2", "20220801", "乙", "付", "银行存款", "", "0", "8"},
                                           });
    const TWorksheet vouchers1 = Vouchers(*ds);
    const TWorksheet book1 = Book(*ds);
    const TWorksheet vouchers2 = Vouchers(*ds);
    const TWorksheet book2 = Book(*ds);
    EXPECT_EQ(SheetDump(vouchers1), SheetDump(vouchers2));
    EXPECT_EQ(SheetDump(book1), SheetDump(book2));
    EXPECT_EQ(vouchers1.Text(4, 6), QStringLiteral("2022-08-23"));
    EXPECT_EQ(vouchers2.Text(5, 11), QStringLiteral("1"));
    EXPECT_EQ(vouchers2.Text(8, 5), QStringLiteral("应收账款"));
}

TEST_F(FinanceSheetTest, EachSheetRunsUnderItsProgressWindowClosedAlsoAfterARefusal)
{
    TNotedProgressWindows progress;
    auto ds = MakeTextDataSet(EntryTitles, {{"1", "2022-01-01", "", "x", "A", "", "1", "0"},
                                            {"1", "2022-01-01", "", "y", "A", "", "0", "1"}});
    Vouchers(*ds);
    Book(*ds);
    EXPECT_EQ(progress.Shown, QStringList({"生成【凭证(标准格式)列表】...... /2", "生成【账簿】...... /2"}));
    EXPECT_EQ(progress.Open, 0);

    QStringList titles = EntryTitles;
    titles.removeAll(QStringLiteral("日期"));
    auto undated = MakeTextDataSet(titles, {{"1", "", "x", "A", "", "1", "0"}});
    TWorksheet sheet(VoucherSheetName);
    EXPECT_THROW(CreateVoucherSheet(sheet, *undated, columns), EAppError);
    EXPECT_EQ(progress.Shown.size(), 3);
    EXPECT_EQ(progress.Open, 0);
}

TEST(FinanceDefaultSheet, TheInputSheetIsChosenWhereverItStands)
{
    const struct {
        QStringList names;
        int expected;
    } cases[] = {
        {{"凭证(标准格式)列表", "账簿", "八月凭证"}, 2},
        {{"八月凭证", "凭证(标准格式)列表", "账簿"}, 0},
        {{"凭证(标准格式)列表", "说明", "凭证", "九月凭证"}, 2},
        {{"凭证(标准格式)列表", "账簿"}, -1},
        {{"Sheet1"}, -1},
        {{}, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultVoucherSheetIndex(c.names), c.expected) << c.names.join(u',').toStdString();
}

} // namespace
