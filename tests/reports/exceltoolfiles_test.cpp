// The tools' commands on real workbook files made by openpyxl, the results read back by
// openpyxl: what the voucher sheet and the account book look like in the user's file, the
// picking route and location list, the input sheet and other parts left byte for byte,
// a second run giving the same sheets, and every refused input leaving the file untouched.
#include "reports/exceltoolfinance.h"
#include "reports/exceltoolpicking.h"

#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "reports/exceltoolhost.h"
#include "shell/excel/excelsheetimport.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/reports/exceltooltesting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Each test works on one workbook in its own temporary directory. TearDown frees the tool objects,
// so no test sees another's.
struct ExcelToolFilesTest : TWithApp, ::testing::Test {
    QTemporaryDir dir;
    QString file;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("账目.xlsx"));
    }
    void TearDown() override { FreeExcelToolObjects(); }

    // The active sheet index is passed through to openpyxl's workbook maker.
    void MakeWorkbook(const std::vector<std::pair<QString, std::vector<QStringList>>> &sheets, int active = 0)
    {
        ASSERT_TRUE(MakeOpenpyxlWorkbook(file, sheets, active));
    }
    // openpyxl's read-back of the file as JSON: sheet names, per-sheet cells, merges, widths and
    // heights, and the raw archive parts.
    QJsonObject Dump() { return DumpOpenpyxlWorkbook(file); }
    std::unique_ptr<TClientDataSet> Read(const QString &sheet)
    {
        auto ds = std::make_unique<TClientDataSet>();
        // A failed read is reported, but the empty data set is still returned so the test can go
        // on.
        EXPECT_TRUE(LoadExcelFileToDataSet(file, sheet, *ds));
        return ds;
    }
    // The file's raw bytes, used to show that a refused command wrote nothing.
    QByteArray Bytes() const
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

const QStringList EntryTitles = {"编号", "日期", "结算单位", "摘要", "总科目", "明细科目", "借方金额", "贷方金额"};
const QString InputSheet = QStringLiteral("八月凭证");

// Two rows share number 1 at 100.5 each. The dates come as the stamp "20220823" and as
// "2022-08-24".
std::vector<QStringList> Entries()
{
    return {EntryTitles,
            {"1", "20220823", "甲公司", "收货款", "银行存款", "工行", "100.5", "0"},
            {"1", "20220823", "甲公司", "收货款", "银行存款", "建行", "100.5", "0"},
            {"2", "2022-08-24", "乙公司", "付费用", "管理费用", "", "0", "30"}};
}

TEST_F(ExcelToolFilesTest, FinanceResultsAsTheUserSeesThem)
{
    // The note sheet comes first and the input sheet second; the input sheet is active (index 1).
    MakeWorkbook({{QStringLiteral("说明"), {{"本簿记录八月账目"}}}, {InputSheet, Entries()}}, 1);
    const QJsonObject before = Dump();
    TExcelToolColumnList columns;
    InitFinanceToolFieldList(columns);
    auto ds = Read(InputSheet);
    CreateVoucherAndAccountBook(file, *ds, columns);
    const QJsonObject d = Dump();

    // Both result sheets added; the others and their parts as they were.
    const QStringList names = Strings(d[QStringLiteral("names")]);
    // The two sheets made by openpyxl plus the voucher sheet and the account book.
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(names.contains(VoucherSheetName));
    EXPECT_TRUE(names.contains(AccountBookSheetName));
    EXPECT_EQ(d[QStringLiteral("sheets")][InputSheet], before[QStringLiteral("sheets")][InputSheet]);
    // sheet1.xml and sheet2.xml are the two sheets the workbook started with; they must come out
    // unchanged, together with the core document properties.
    for (const QString &part : {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml"),
                                QStringLiteral("docProps/core.xml")})
        EXPECT_EQ(d[QStringLiteral("parts")][part], before[QStringLiteral("parts")][part]) << part.toStdString();

    const QString V = VoucherSheetName;
    const QJsonObject vs = d[QStringLiteral("sheets")][V].toObject();
    const QStringList merges = Strings(vs[QStringLiteral("merges")]);
    for (const char *m : {"B3:L3", "F4:H4", "B5:C5", "D5:E5", "B6:D6", "E6:F6", "G6:H6", "I6:J6", "K6:L6", "B7:D7",
                          "K8:L8", "B9:H9", "I9:J9", "K9:L9", "B14:L14", "B19:H19"})
        EXPECT_TRUE(merges.contains(QString::fromLatin1(m))) << m;

    const QJsonObject title = Cell(d, V, "B3");
    EXPECT_EQ(title["value"].toString(), QStringLiteral("记账凭证"));
    EXPECT_TRUE(title["bold"].toBool());
    EXPECT_EQ(title["size"].toDouble(), 28);
    EXPECT_EQ(title["h"].toString(), QStringLiteral("center"));
    // Heights are keyed by the row number as text.
    EXPECT_EQ(vs["heights"]["3"].toDouble(), 32);

    // The date (an eight-digit stamp in the input) under the title, a double line on top.
    const QJsonObject date = Cell(d, V, "F4");
    EXPECT_EQ(date["value"].toString(), QStringLiteral("2022-08-23"));
    for (const char *ref : {"F4", "G4", "H4"})
        EXPECT_EQ(Cell(d, V, ref)["border"].toArray()[1].toString(), QStringLiteral("double")) << ref;

    // A framed line cell, its title bold and centred.
    EXPECT_EQ(Strings(Cell(d, V, "B7")["border"]), QStringList({"thin", "thin", "thin", "thin"}));
    EXPECT_TRUE(Cell(d, V, "I6")["bold"].toBool());
    EXPECT_TRUE(Cell(d, V, "I6")["wrap"].toBool());
    EXPECT_EQ(Cell(d, V, "I6")["h"].toString(), QStringLiteral("center"));
    // The first voucher line's debit sits in the I:J span.
    EXPECT_EQ(Cell(d, V, "I7")["value"].toDouble(), 100.5);

    // 100.5 + 100.5 = 201, both in capital money words and as a number in I9.
    EXPECT_EQ(Cell(d, V, "B9")["value"].toString(), QStringLiteral("合计：贰佰零壹元整"));
    EXPECT_EQ(Cell(d, V, "I9")["value"].toDouble(), 201);
    EXPECT_EQ(Cell(d, V, "B10")["value"].toString(), QStringLiteral("记账："));
    EXPECT_EQ(Cell(d, V, "E10")["value"].toString(), QStringLiteral("审核："));
    EXPECT_EQ(Cell(d, V, "H10")["value"].toString(), QStringLiteral("出纳："));
    EXPECT_EQ(Cell(d, V, "K10")["value"].toString(), QStringLiteral("制单："));
    // Column A is the narrow margin, and B through AF are all 7 wide.
    EXPECT_EQ(vs["widths"]["A"].toDouble(), 1);
    for (const char *c : {"B", "L", "AF"})
        EXPECT_EQ(vs["widths"][c].toDouble(), 7) << c;
    // Voucher 1 fills rows 3 to 10, three rows stay empty, and voucher 2's title is at row 14, so
    // its number is in K16.
    EXPECT_EQ(Cell(d, V, "K16")["value"].toString(), QStringLiteral("2"));

    // The book: subjects in order, dates rewritten, balances per subject.
    const QString B = AccountBookSheetName;
    // With eight input columns, the balance is the ninth column, I.
    EXPECT_EQ(Cell(d, B, "I1")["value"].toString(), QStringLiteral("余额"));
    EXPECT_EQ(Cell(d, B, "E2")["value"].toString(), QStringLiteral("管理费用"));
    // 管理费用 comes before 银行存款 in the book. Its one credit of 30 gives a balance of -30. 银行存款 then
    // restarts at 100.5 and runs to 201.
    EXPECT_EQ(Cell(d, B, "I2")["value"].toDouble(), -30);
    EXPECT_EQ(Cell(d, B, "B3")["value"].toString(), QStringLiteral("2022-08-23"));
    EXPECT_EQ(Cell(d, B, "I3")["value"].toDouble(), 100.5);
    EXPECT_EQ(Cell(d, B, "I4")["value"].toDouble(), 201);
    EXPECT_EQ(d["sheets"][B]["widths"]["I"].toDouble(), 10);

    // Again from the same rows: the same sheets, not doubled.
    CreateVoucherAndAccountBook(file, *ds, columns);
    const QJsonObject again = Dump();
    EXPECT_EQ(Strings(again["names"]), names);
    EXPECT_EQ(again["sheets"][V], d["sheets"][V]);
    EXPECT_EQ(again["sheets"][B], d["sheets"][B]);
}

TEST_F(ExcelToolFilesTest, PickingResultsInTheFile)
{
    // Three rows for goods G1 at company location A01 ask for 2, 3 and 5. The route sums them to
    // 10 in one row, which leaves A3 empty.
    MakeWorkbook({{QStringLiteral("出库"),
                   {{"公司货位", "物料编号", "物料名称", "应发数量", "货位", "出货量"},
                    {"A01", "G1", "螺丝", "2", "B", "1"},
                    {"A01", "G1", "螺丝", "3", "A", "5"},
                    {"A01", "G1", "螺丝", "5", "C", "3"}}}});
    TExcelToolColumnList columns;
    InitPickingToolFieldList(columns);
    auto ds = Read(QStringLiteral("出库"));
    CreatePickingRoute(file, *ds, columns);
    CreateLocationList(file, *ds);
    const QJsonObject d = Dump();
    const QString R = PickingRouteSheetName, L = LocationListSheetName;
    EXPECT_EQ(Cell(d, R, "A2")["value"].toString(), QStringLiteral("A01"));
    EXPECT_EQ(Cell(d, R, "C2")["value"].toString(), QStringLiteral("螺丝"));
    EXPECT_EQ(Cell(d, R, "D2")["value"].toDouble(), 10);
    EXPECT_TRUE(Cell(d, R, "A3").isEmpty());
    EXPECT_TRUE(Cell(d, R, "D1")["bold"].toBool());
    QStringList pairs;
    // Each list row is read as column A, then the original location in B, then the shipped
    // quantity in C.
    for (int row = 2; row <= 4; ++row) {
        const QString n = QString::number(row);
        pairs << Cell(d, L, "A" + n)["value"].toString() + u'-' + Cell(d, L, "B" + n)["value"].toString() + u'-' +
                     QString::number(Cell(d, L, "C" + n)["value"].toDouble());
    }
    // The original locations come out by shipped quantity, largest first: A 5, C 3, B 1. Column A
    // holds A, B, C down the rows.
    EXPECT_EQ(pairs, QStringList({"A-A-5", "B-C-3", "C-B-1"}));
    EXPECT_EQ(Cell(d, L, "B1")["value"].toString(), QStringLiteral("原货位"));
}

// Each case must end in an EAppError whose message contains the expected text, with the file
// identical to its bytes before the run.
TEST_F(ExcelToolFilesTest, ARefusedCommandLeavesTheFileByteForByte)
{
    const struct {
        const char *name;
        std::vector<QStringList> rows;
        std::function<void(const QString &, TClientDataSet &)> run;
        QString expected;
    } cases[] = {
        {"vouchers without a date column",
         {{"编号", "摘要", "总科目", "借方金额", "贷方金额"}, {"1", "x", "A", "1", "0"}},
         [](const QString &f, TClientDataSet &ds) {
             TExcelToolColumnList columns;
             InitFinanceToolFieldList(columns);
             CreateVoucherAndAccountBook(f, ds, columns);
         },
         QStringLiteral("【日期】")},
        {"a route without goods names",
         {{"公司货位", "物料编号", "应发数量"}, {"A01", "G1", "1"}},
         [](const QString &f, TClientDataSet &ds) {
             TExcelToolColumnList columns;
             InitPickingToolFieldList(columns);
             CreatePickingRoute(f, ds, columns);
         },
         QStringLiteral("【物料名称】")},
        {"a location list without locations",
         {{"库位", "出货量"}, {"A", "1"}},
         [](const QString &f, TClientDataSet &ds) { CreateLocationList(f, ds); },
         QStringLiteral("找不到【货位】")},
        {"a location list without quantities",
         {{"货位", "数量"}, {"A", "1"}},
         [](const QString &f, TClientDataSet &ds) { CreateLocationList(f, ds); },
         QStringLiteral("找不到【出货量】")},
        {"a fractional quantity",
         {{"货位", "出货量"}, {"A", "1"}, {"B", "1.5"}},
         [](const QString &f, TClientDataSet &ds) { CreateLocationList(f, ds); },
         QStringLiteral("第3行")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first so each case writes a fresh workbook of its own.
        QFile::remove(file);
        MakeWorkbook({{InputSheet, c.rows}});
        const QByteArray before = Bytes();
        auto ds = Read(InputSheet);
        QString message;
        // If no error is thrown, message stays empty and the contains check fails, since every
        // expected text is non-empty.
        try {
            c.run(file, *ds);
        } catch (const EAppError &e) {
            message = e.message();
        }
        // In the fractional case, "第3行" is the sheet row holding 1.5: the title row is 1, A is 2
        // and B is 3.
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        EXPECT_EQ(Bytes(), before);
    }
}

} // namespace
