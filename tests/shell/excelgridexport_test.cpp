// Grid export: multi-level titles merged where neighbours share a level (checked in the
// written file read back), title colours, column widths, and the data rows with text
// columns kept as text and numbers as numbers.
#include "platform/dataset/clientdataset.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/excelgridexport.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/exceltesting.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/support/openpyxlworkbook.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

std::vector<TCellRange> sortedMerges(const TWorksheet &s)
{
    std::vector<TCellRange> m = s.MergedRanges();
    std::sort(m.begin(), m.end(), [](const TCellRange &a, const TCellRange &b) {
        return std::tie(a.Row1, a.Column1) < std::tie(b.Row1, b.Column1);
    });
    return m;
}

// Writes the titles, saves and reads the file back.
TWorkbook titlesThroughFile(const std::vector<TExportGridColumn> &columns, int &titleRows)
{
    TWorkbook book;
    titleRows = WriteGridTitlesToExcel(book.AddSheet(QStringLiteral("Sheet1")), columns);
    return ReadXlsx(WriteXlsx(book));
}

TExportGridColumn col(const char *title, int width = 60)
{
    return {QString(), QString::fromUtf8(title), width, std::nullopt};
}

TEST(GridExportTitles, SharedUpperLevelsAreMerged)
{
    const struct {
        const char *name;
        std::vector<const char *> titles;
        int rows;
        std::vector<TCellRange> merges;
        std::vector<std::tuple<int, int, const char *>> texts;
    } cases[] = {
        {"two levels",
         {"Group|A", "Group|B", "C"},
         2,
         {{1, 1, 1, 2}, {1, 3, 2, 3}},
         {{1, 1, "Group"}, {2, 1, "A"}, {2, 2, "B"}, {1, 3, "C"}, {2, 3, ""}}},
        {"single level everywhere", {"A", "B"}, 1, {}, {{1, 1, "A"}, {1, 2, "B"}}},
        // Different middle levels under one group: both written, unmerged.
        {"three levels",
         {"X|P|A", "X|Q|B", "Y"},
         3,
         {{1, 1, 1, 2}, {1, 3, 3, 3}},
         {{1, 1, "X"}, {2, 1, "P"}, {2, 2, "Q"}, {3, 1, "A"}, {3, 2, "B"}, {1, 3, "Y"}}},
        // A level is merged only under one parent.
        {"same middle level under different groups",
         {"X|P|A", "Y|P|B"},
         3,
         {},
         {{1, 1, "X"}, {1, 2, "Y"}, {2, 1, "P"}, {2, 2, "P"}, {3, 2, "B"}}},
        // An upper level no neighbour shares keeps its caption.
        {"lonely group", {"A", "G|B"}, 2, {{1, 1, 2, 1}}, {{1, 1, "A"}, {1, 2, "G"}, {2, 2, "B"}}},
        {"deeper middle run",
         {"X|P|A", "X|P|B", "X|P|C|D"},
         4,
         {{1, 1, 1, 3}, {2, 1, 2, 3}, {3, 1, 4, 1}, {3, 2, 4, 2}},
         {{1, 1, "X"}, {2, 1, "P"}, {3, 1, "A"}, {3, 2, "B"}, {3, 3, "C"}, {4, 3, "D"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TExportGridColumn> columns;
        for (const char *t : c.titles)
            columns.push_back(col(t));
        int rows = 0;
        const TWorkbook book = titlesThroughFile(columns, rows);
        const TWorksheet &s = book.Sheet(0);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(sortedMerges(s), c.merges);
        for (const auto &[r, k, text] : c.texts)
            EXPECT_EQ(s.Text(r, k), QString::fromUtf8(text)) << r << "," << k;
        for (int k = 1; k <= int(columns.size()); ++k) {
            EXPECT_TRUE(s.Style(c.rows, k).Bold);
            EXPECT_EQ(s.Style(c.rows, k).Horizontal, THorizontalAlignment::Center);
        }
    }
}

TEST(GridExportTitles, ColoursAndWidths)
{
    int index = 0;
    EXPECT_TRUE(ExcelColorIndexOfColor(255, index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(ExcelColorIndexOfColor(8421504, index));
    EXPECT_EQ(index, 16);
    EXPECT_FALSE(ExcelColorIndexOfColor(0, index));

    std::vector<TExportGridColumn> columns = {col("G|Red", 120), col("G|Grey", 62), col("Blue", 3)};
    columns[0].TitleColor = QColor(255, 0, 0);
    columns[1].TitleColor = QColor(128, 128, 128);
    columns[2].TitleColor = QColor(0, 0, 255);
    int rows = 0;
    const TWorkbook book = titlesThroughFile(columns, rows);
    const TWorksheet &s = book.Sheet(0);
    EXPECT_EQ(s.Style(2, 1).FontColor, 0xFFFF0000u);
    EXPECT_EQ(s.Style(1, 1).FontColor, 0u); // only the last title row
    EXPECT_EQ(s.Style(2, 2).FontColor, 0xFF808080u);
    EXPECT_EQ(s.Style(2, 3).FontColor, 0u);
    EXPECT_EQ(s.ColumnWidths.at(1), 19); // 120 / 6.23 = 19.26
    EXPECT_EQ(s.ColumnWidths.at(2), 10); // 62 / 6.23 = 9.95
    EXPECT_EQ(s.ColumnWidths.at(3), 0);
}

class GridExport : public TWithApp, public TExcelFileRecorder, public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defineFields(ds, {{"Code", TFieldType::WideString}, {"Qty", TFieldType::Integer},
                          {"Price", TFieldType::Float}, {"Big", TFieldType::Largeint}, {"Hidden", TFieldType::WideString}});
        appendRows(ds, {{QStringLiteral("007"), 3, 1.5, qint64(12345678901), QStringLiteral("h")},
                        {QStringLiteral("010"), QVariant(), 2.25, QVariant(), QStringLiteral("h")}});
        ds.SetRecNo(1);
        source.setDataSet(&ds);
        grid.setDataSource(&source);
        QList<TColumnEh> columns = {
            MakeGridColumn(QStringLiteral("Code"), QStringLiteral("商品|编码"), 80),
            MakeGridColumn(QStringLiteral("Qty"), QStringLiteral("商品|数量"), 60),
            MakeGridColumn(QStringLiteral("Price"), QStringLiteral("单价"), 60),
            MakeGridColumn(QStringLiteral("Big"), QStringLiteral("大数"), 60),
            MakeGridColumn(QStringLiteral("Hidden"), QStringLiteral("隐藏"), 60),
        };
        columns[4].visible = false;
        grid.setColumns(columns);
    }
    QTemporaryDir dir;
    TClientDataSet ds;
    TDataSource source;
    TDBGridEh grid;
};

TEST_F(GridExport, WritesVisibleColumnsAndEveryRecord)
{
    int scrolls = 0;
    ds.AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    answer = dir.filePath(QStringLiteral("grid"));
    ASSERT_TRUE(ExportGridToExcel(grid, QStringLiteral("销售:列表")));
    EXPECT_EQ(proposals, QStringList{QStringLiteral("销售列表")});
    ASSERT_EQ(opened, QStringList{answer + QStringLiteral(".xlsx")});
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(scrolls, 1); // only the return to the remembered record
    ASSERT_TRUE(bool(ds.AfterScroll));

    const TWorkbook book = ReadXlsxFile(opened[0]);
    const TWorksheet &s = book.Sheet(0);
    EXPECT_EQ(sortedMerges(s), (std::vector<TCellRange>{{1, 1, 1, 2}, {1, 3, 2, 3}, {1, 4, 2, 4}}));
    EXPECT_EQ(s.Text(1, 1), u"商品");
    EXPECT_EQ(s.Text(2, 2), u"数量");
    EXPECT_EQ(s.LastUsedColumn(), 4); // the hidden column is left out
    // Text columns keep leading zeros as text; numbers stay numbers; 64-bit integers are text.
    EXPECT_EQ(s.Value(3, 1), TCellValue::FromText(QStringLiteral("007")));
    EXPECT_EQ(s.Style(3, 1).NumberFormat, u"@");
    EXPECT_EQ(s.Value(3, 2), TCellValue::FromNumber(3));
    EXPECT_EQ(s.Value(3, 3), TCellValue::FromNumber(1.5));
    EXPECT_EQ(s.Value(3, 4), TCellValue::FromText(QStringLiteral("12345678901")));
    EXPECT_EQ(s.Value(4, 1), TCellValue::FromText(QStringLiteral("010")));
    EXPECT_TRUE(s.Value(4, 2).IsEmpty()); // null integer
    EXPECT_EQ(s.Value(4, 3), TCellValue::FromNumber(2.25));
    EXPECT_EQ(s.LastUsedRow(), 4);
}

// The grid's title colours (read-only grey, required red) reach the file on the cell that
// shows the title, and the file reads in openpyxl as it was meant: titles, merges, text
// cells as text and numbers as numbers.
TEST_F(GridExport, TitleColoursOfTheGridColumnsAndTheFileInOpenpyxl)
{
    grid.column(1).titleColor = QColor(255, 0, 0);     // 商品|数量: required
    grid.column(2).titleColor = QColor(128, 128, 128); // 单价 (merged down two rows): read-only
    grid.column(3).titleColor = QColor(0, 0, 255);     // a colour the export does not know
    grid.column(3).width = 1700;                       // wider than a sheet column may be
    grid.applyColumns();
    answer = dir.filePath(QStringLiteral("colours"));
    ASSERT_TRUE(ExportGridToExcel(grid, QStringLiteral("x")));
    ASSERT_EQ(opened.size(), 1);

    const TWorkbook book = ReadXlsxFile(opened[0]);
    const TWorksheet &s = book.Sheet(0);
    EXPECT_EQ(s.Style(2, 2).FontColor, 0xFFFF0000u);
    EXPECT_EQ(s.Style(1, 3).FontColor, 0xFF808080u); // the first cell of the merged A1:A2 area
    EXPECT_EQ(s.Style(1, 1).FontColor, 0u);
    EXPECT_EQ(s.Style(2, 1).FontColor, 0u);
    EXPECT_EQ(s.Style(1, 4).FontColor, 0u);
    EXPECT_EQ(s.ColumnWidths.at(4), 255);

    const QJsonArray sheets = OpenpyxlSheets(opened[0]);
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject theirs = sheets[0].toObject();
    EXPECT_EQ(theirs.value(QStringLiteral("merges")).toArray(),
              (QJsonArray{QStringLiteral("A1:B1"), QStringLiteral("C1:C2"), QStringLiteral("D1:D2")}));
    const struct {
        const char *ref, *type;
        QJsonValue value;
        const char *color;
    } cells[] = {
        {"A1", "s", QStringLiteral("商品"), ""},
        {"A2", "s", QStringLiteral("编码"), ""},
        {"B2", "s", QStringLiteral("数量"), "FFFF0000"},
        {"C1", "s", QStringLiteral("单价"), "FF808080"},
        {"D1", "s", QStringLiteral("大数"), ""},
        {"A3", "s", QStringLiteral("007"), ""},
        {"B3", "n", 3, ""},
        {"C3", "n", 1.5, ""},
        {"D3", "s", QStringLiteral("12345678901"), ""},
        {"A4", "s", QStringLiteral("010"), ""},
        {"C4", "n", 2.25, ""},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.ref);
        const QJsonObject cell = OpenpyxlCell(theirs, QString::fromLatin1(c.ref));
        EXPECT_EQ(cell.value(QStringLiteral("type")).toString(), QString::fromLatin1(c.type));
        EXPECT_EQ(cell.value(QStringLiteral("value")), c.value);
        EXPECT_EQ(cell.value(QStringLiteral("color")).toString(), QString::fromLatin1(c.color));
    }
    for (const char *ref : {"A1", "B2", "C1", "D1"})
        EXPECT_TRUE(OpenpyxlCell(theirs, QString::fromLatin1(ref)).value(QStringLiteral("bold")).toBool()) << ref;
    EXPECT_EQ(OpenpyxlCell(theirs, QStringLiteral("A3")).value(QStringLiteral("format")).toString(), u"@");
    EXPECT_TRUE(OpenpyxlCell(theirs, QStringLiteral("B4")).isEmpty()); // a null number
    EXPECT_EQ(theirs.value(QStringLiteral("widths")).toObject().value(QStringLiteral("D")).toDouble(), 255);
}

// A Boolean column (a customer's "公共客户" tick) is written as Boolean cells, which the
// spreadsheet program shows in its own language and openpyxl reads as True/False values; a
// null flag leaves its cell empty. No cell holds the English text "True" or "False".
TEST_F(GridExport, BooleansAreBooleanCellsNotEnglishText)
{
    TClientDataSet flags;
    defineFields(flags, {{"Code", TFieldType::WideString}, {"Public", TFieldType::Boolean}});
    appendRows(flags, {{QStringLiteral("C1"), true}, {QStringLiteral("C2"), false}, {QStringLiteral("C3"), QVariant()}});
    TDataSource flagSource;
    flagSource.setDataSet(&flags);
    TDBGridEh flagGrid;
    flagGrid.setDataSource(&flagSource);
    flagGrid.setColumns({MakeGridColumn(QStringLiteral("Code"), QStringLiteral("编号"), 60),
                         MakeGridColumn(QStringLiteral("Public"), QStringLiteral("公共客户"), 60)});
    answer = dir.filePath(QStringLiteral("flags"));
    ASSERT_TRUE(ExportGridToExcel(flagGrid, QStringLiteral("客户")));
    ASSERT_EQ(opened.size(), 1);
    const TWorkbook book = ReadXlsxFile(opened[0]);
    const TWorksheet &s = book.Sheet(0);
    EXPECT_EQ(s.Value(2, 2), TCellValue::FromBoolean(true));
    EXPECT_EQ(s.Value(3, 2), TCellValue::FromBoolean(false));
    EXPECT_TRUE(s.Value(4, 2).IsEmpty());
    const QJsonObject theirs = OpenpyxlSheets(opened[0]).at(0).toObject();
    for (const auto &[ref, value] : {std::pair{"B2", "TRUE"}, std::pair{"B3", "FALSE"}}) {
        SCOPED_TRACE(ref);
        const QJsonObject cell = OpenpyxlCell(theirs, QString::fromLatin1(ref));
        EXPECT_EQ(cell.value(QStringLiteral("type")).toString(), u"b");
        EXPECT_EQ(cell.value(QStringLiteral("value")).toString(), QLatin1String(value));
    }
    EXPECT_TRUE(OpenpyxlCell(theirs, QStringLiteral("B4")).isEmpty());
}

// A memo of 52,000 characters is more than a spreadsheet program takes in one cell (it
// refuses the file): the export cuts it to 32,767 and names the cell in the message the
// sheet import gives for texts it cut; a text of exactly 32,767 characters and a character
// of two halves standing across the cut are handled so that no half is written.
TEST_F(GridExport, TextsLongerThanACellHoldsAreCutAndNamed)
{
    TClientDataSet memos;
    defineFields(memos, {{"Code", TFieldType::WideString}, {"Memo", TFieldType::WideMemo}});
    const QString pair = QStringLiteral("😀"); // one character of two UTF-16 halves
    const QString straddling = QString(32766, u'备') + pair + QStringLiteral("tail");
    appendRows(memos, {{QStringLiteral("M1"), QString(52000, u'备')},
                       {QStringLiteral("M2"), QString(32767, u'满')},
                       {QStringLiteral("M3"), straddling},
                       {QStringLiteral("M4"), QStringLiteral("short")}});
    TDataSource memoSource;
    memoSource.setDataSet(&memos);
    TDBGridEh memoGrid;
    memoGrid.setDataSource(&memoSource);
    memoGrid.setColumns({MakeGridColumn(QStringLiteral("Code"), QStringLiteral("编号"), 60),
                         MakeGridColumn(QStringLiteral("Memo"), QStringLiteral("备注"), 200)});
    QStringList messages;
    SetPlainMessageHandler([&](const QString &text) { messages << text; });
    answer = dir.filePath(QStringLiteral("memos"));
    const bool written = ExportGridToExcel(memoGrid, QStringLiteral("备注"));
    SetPlainMessageHandler({});
    ASSERT_TRUE(written);
    ASSERT_EQ(opened.size(), 1);
    // Title row 1, records from row 2: the first and third memos were cut.
    EXPECT_EQ(messages, QStringList{QStringLiteral("单元格 B2, B4 的文字超过32767个字符，已截断。")});
    const TWorkbook book = ReadXlsxFile(opened[0]);
    const TWorksheet &s = book.Sheet(0);
    EXPECT_TRUE(s.ReadNotes.CutTexts.isEmpty()); // nothing in the file is longer than a cell holds
    EXPECT_EQ(s.Text(2, 2), QString(32767, u'备'));
    EXPECT_EQ(s.Text(3, 2), QString(32767, u'满'));
    EXPECT_EQ(s.Text(4, 2), QString(32766, u'备')); // the pair whose second half would pass the cut goes whole
    EXPECT_EQ(s.Text(5, 2), QStringLiteral("short"));
}

TEST_F(GridExport, CancellingWritesNothing)
{
    answer.clear();
    EXPECT_FALSE(ExportGridToExcel(grid, QStringLiteral("x")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
