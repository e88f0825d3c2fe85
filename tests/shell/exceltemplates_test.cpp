// Spreadsheet templates: the placeholder syntax, the two template writers, the used-area
// scan, the per-file cache with its working copy, and the folder rule for template names.
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/xlsxpackageedit.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/excelplaceholder.h"
#include "shell/excel/exceltemplatecache.h"
#include "shell/excel/exceltemplatefill.h"
#include "shell/excel/exceltemplatewriter.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/exceltesting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ExcelPlaceholder, ParsesEveryKindAndRefusesMalformedTexts)
{
    // Each case pairs a cell text with the kind, field and suffix the parser should give; texts
    // that must be refused expect an empty field.
    const struct {
        const char *text;
        int kind;
        const char *field, *suffix; // field "" = no placeholder
    } cases[] = {
        {"{0:合计}:", 0, "合计", ":"},
        {"{1:数量}件", 1, "数量", "件"},
        {"{2:商品名称}", 2, "商品名称", ""},
        {"{3:SKU}", 3, "SKU", ""},
        {"{4:唯一码} ", 4, "唯一码", " "},
        {"{1:a}}b", 1, "a", "}b"},   // the first closing brace ends the name
        {"{1:a{b}", 1, "a{b", ""},
        {"{1:数量", 0, "", ""},      // no closing brace
        {" {1:数量}", 0, "", ""},    // leading blank
        {"{5:数量}", 0, "", ""},
        {"{12:数量}", 0, "", ""},
        {"{-1:数量}", 0, "", ""},
        {"{a:数量}", 0, "", ""},
        {"{1数量}", 0, "", ""},      // no colon
        {"{1:}", 1, "", ""},         // empty name: nothing recorded
        {"{", 0, "", ""},
        {"", 0, "", ""},
        {"数量", 0, "", ""},
        {"{１:数量}", 0, "", ""},    // a full-width digit is no kind
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Field and suffix start as "stale" so a refused text must actively clear field rather
        // than leave it as it was.
        int kind = -1;
        QString suffix = QStringLiteral("stale"), field = QStringLiteral("stale");
        ParseExcelCellTemplate(QString::fromUtf8(c.text), kind, suffix, field);
        EXPECT_EQ(field, QString::fromUtf8(c.field));
        // Kind and suffix are compared only when a field came back; for refused texts and for
        // "{1:}" their values are left unchecked.
        if (!field.isEmpty()) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(suffix, QString::fromUtf8(c.suffix));
        }
    }
    // Building a placeholder is the inverse of parsing: the Barcode kind writes digit 4, the same
    // form as the "{4:唯一码} " case above.
    EXPECT_EQ(ExcelPlaceholder(TExcelTemplateType::Barcode, QStringLiteral("SKU")), u"{4:SKU}");
}

// ---------------------------------------------------------------- writers

class ExcelTemplateFiles : public TWithApp, public ::testing::Test {
protected:
    // Every message reported through the plain handler is collected, so tests can count and
    // inspect the failures a call reports.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetPlainMessageHandler([this](const QString &text) { messages << text; });
    }
    // The handler captures this, so it is cleared before the fixture and its messages list are
    // destroyed.
    void TearDown() override { SetPlainMessageHandler({}); }
    // Files go into the temporary directory, which is removed with the fixture.
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QStringList messages;
};

// One field to append to module metadata: table 1 holds master fields and table 2 detail fields,
// width is the column width in pixels, print decides whether the field appears in the template,
// and sum marks the detail field that also gets a cell in the totals row.
struct TFieldOutline {
    int table;
    const char *name, *caption, *type;
    int width;
    bool print, sum;
};

// Sales order module 20001 with four master fields, one of them not printed, and three detail
// fields, one of them not printed.
class DefaultTemplate : public ExcelTemplateFiles {
protected:
    void SetUp() override
    {
        ExcelTemplateFiles::SetUp();
        auto m = std::make_unique<TModuleClass>();
        m->ModuleNo = 20001;
        m->ModuleCode = QStringLiteral("frmSalesOrder");
        m->ModuleName = QStringLiteral("销售订单");
        // module points at the entry now held by md.Modules; m was moved into it.
        module = &md.Modules.Append(std::move(m));
        const TFieldOutline outlines[] = {
            {1, "OrderCode", "单号", "varchar", 100, true, false},
            {1, "Hidden", "隐藏", "varchar", 100, false, false},
            {1, "Qty", "总数量", "int", 80, true, false},
            {1, "Note", "备注", "varchar", 100, true, false},
            {2, "GoodsName", "商品名称", "varchar", 120, true, false},
            {2, "Qty", "数量", "int", 55, true, true},
            {2, "Memo", "说明", "varchar", 90, false, false},
        };
        // Indexed by table number, so each table numbers its fields separately and slot 0 is
        // unused; later tests continue the detail count at 3, after the three detail fields here.
        int serial[3] = {0, 0, 0};
        for (const TFieldOutline &s : outlines) {
            TModuleFieldClass *f =
                md.Fields.AppendModuleField(20001, s.table, QString::fromLatin1(s.name), serial[s.table]);
            f->FieldCaption = QString::fromUtf8(s.caption);
            f->FieldDataTypeCode = QString::fromLatin1(s.type);
            f->ColumnWidth = s.width;
            f->PrintFlag = s.print;
            f->SumFlag = s.sum;
        }
        // Run after every batch of appended fields; tests that add fields call it again before
        // writing a template.
        md.Fields.CreateHash();
    }
    // Narrow and wide templates go to different files, so one test can write both without one
    // overwriting the other.
    TWorkbook write(bool narrow)
    {
        const QString file = path(narrow ? QStringLiteral("narrow.xlsx") : QStringLiteral("wide.xlsx"));
        EXPECT_TRUE(CreateExcelTemplate(md, *module, file, narrow));
        return ReadXlsxFile(file);
    }
    TModuleMetadata md;
    TModuleClass *module = nullptr;
};

// Hidden is not printed, so the master part has three rows (3 to 5); row 6 is left blank before
// the detail heading.
TEST_F(DefaultTemplate, NarrowPlacesOneMasterFieldPerRowAndNarrowsTheDetail)
{
    const TWorkbook book = write(true);
    const TWorksheet &s = book.Sheet(0);
    EXPECT_EQ(s.Text(1, 1), u"{0:销售订单}");
    EXPECT_EQ(s.MergeArea(1, 1), (TCellRange{1, 1, 1, 31}));
    EXPECT_TRUE(s.Style(1, 1).Bold);
    EXPECT_EQ(s.Style(1, 1).FontSize, 24);
    EXPECT_EQ(s.RowHeights.at(1), 32);
    // Column 120, far past every merge, still has width 1: the layout spans many one-unit columns
    // and combines them with merges.
    EXPECT_EQ(s.ColumnWidths.at(120), 1);
    EXPECT_TRUE(s.PageSetup.HasMargins);
    EXPECT_EQ(s.PageSetup.Left, 8);
    EXPECT_EQ(s.PageSetup.Footer, 4);
    // Master: rows 3..5, caption over 6 columns, value over 9.
    const struct {
        int row;
        const char *caption, *value;
        bool text;
    } master[] = {{3, "{0:单号}:", "{1:单号}", true}, {4, "{0:总数量}:", "{1:总数量}", false}, {5, "{0:备注}:", "{1:备注}", true}};
    // Each printed master field has its own row: caption right-aligned over columns 1-6, bold
    // value over 7-15; varchar values get the text format "@", the int 总数量 gets none.
    for (const auto &m : master) {
        SCOPED_TRACE(m.row);
        EXPECT_EQ(s.Text(m.row, 1), QString::fromUtf8(m.caption));
        EXPECT_EQ(s.MergeArea(m.row, 1), (TCellRange{m.row, 1, m.row, 6}));
        EXPECT_EQ(s.Style(m.row, 1).Horizontal, THorizontalAlignment::Right);
        EXPECT_EQ(s.Text(m.row, 7), QString::fromUtf8(m.value));
        EXPECT_EQ(s.MergeArea(m.row, 7), (TCellRange{m.row, 7, m.row, 15}));
        EXPECT_TRUE(s.Style(m.row, 7).Bold);
        EXPECT_EQ(s.Style(m.row, 7).NumberFormat, m.text ? QStringLiteral("@") : QString());
    }
    EXPECT_TRUE(s.Text(6, 1).isEmpty());
    // Detail on rows 7..9: 120 → 7 columns, 55 → 3 (5 × 0.6).
    EXPECT_EQ(s.Text(7, 1), u"{0:商品名称}");
    EXPECT_EQ(s.MergeArea(7, 1), (TCellRange{7, 1, 7, 7}));
    EXPECT_EQ(s.Style(7, 1).BorderBottom, TBorderWeight::Thin);
    EXPECT_EQ(s.RowHeights.at(7), 40);
    EXPECT_EQ(s.Text(8, 1), u"{2:商品名称}");
    EXPECT_EQ(s.Style(8, 1).BorderLeft, TBorderWeight::Hairline);
    EXPECT_EQ(s.Text(8, 8), u"{2:数量}");
    EXPECT_EQ(s.MergeArea(8, 8), (TCellRange{8, 8, 8, 10}));
    // Row 9 is the totals row: only 数量, whose SumFlag is set, gets a cell there, in its detail
    // column 8.
    EXPECT_TRUE(s.Text(9, 1).isEmpty());
    EXPECT_EQ(s.Style(9, 1).BorderTop, TBorderWeight::Thin);
    EXPECT_EQ(s.Text(9, 8), u"{1:数量}");
    EXPECT_TRUE(s.Style(9, 8).Bold);
}

// A detail field narrower than ten pixels per column would get no column at all: it gets
// one, so its heading and detail placeholders exist and its neighbours keep their cells.
TEST_F(DefaultTemplate, ADetailFieldTooNarrowForAColumnGetsOne)
{
    // The fixture already gave table 2 three fields, so the new one is numbered after them.
    int serial = 3;
    TModuleFieldClass *tiny = md.Fields.AppendModuleField(20001, 2, QStringLiteral("Tiny"), serial);
    tiny->FieldCaption = QStringLiteral("小");
    tiny->FieldDataTypeCode = QStringLiteral("varchar");
    tiny->ColumnWidth = 8;
    tiny->PrintFlag = true;
    md.Fields.CreateHash();
    const struct {
        bool narrow;
        int qtyLast; // the quantity field's last column: 12 + 5 wide, 7 + 3 narrow
    } cases[] = {{false, 17}, {true, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.narrow);
        const TWorkbook book = write(c.narrow);
        const TWorksheet &s = book.Sheet(0);
        // The heading row depends on the layout: narrow has three master rows and heads the detail
        // at row 7, wide has two and heads it at row 6, so it is searched for.
        int heading = 0;
        for (int r = 1; r <= 20 && !heading; ++r)
            if (s.Text(r, 1) == u"{0:商品名称}")
                heading = r;
        ASSERT_GT(heading, 0);
        // The quantity field spans 3 columns narrow (8-10) and 5 wide (13-17); the tiny field then
        // occupies exactly the next single column, 11 or 18.
        EXPECT_EQ(s.MergeArea(heading, c.qtyLast), (TCellRange{heading, c.qtyLast - (c.narrow ? 2 : 4), heading, c.qtyLast}));
        const int column = c.qtyLast + 1;
        EXPECT_EQ(s.Text(heading, column), u"{0:小}");
        EXPECT_EQ(s.Text(heading + 1, column), u"{2:小}");
        EXPECT_EQ(s.MergeArea(heading, column), (TCellRange{heading, column, heading, column}));
    }
}

// Wide puts two master fields per row, each caption over 12 columns and value over 18: 单号 takes
// 1-12 and 13-30, 总数量 starts at 31 with its value at 43, and 备注 wraps to row 4; the title spans 60
// columns.
TEST_F(DefaultTemplate, WidePlacesTwoMasterFieldsPerRow)
{
    const TWorkbook book = write(false);
    const TWorksheet &s = book.Sheet(0);
    EXPECT_EQ(s.MergeArea(1, 1), (TCellRange{1, 1, 1, 60}));
    EXPECT_EQ(s.Text(3, 1), u"{0:单号}:");
    EXPECT_EQ(s.MergeArea(3, 1), (TCellRange{3, 1, 3, 12}));
    EXPECT_EQ(s.MergeArea(3, 13), (TCellRange{3, 13, 3, 30}));
    EXPECT_EQ(s.Text(3, 31), u"{0:总数量}:");
    EXPECT_EQ(s.Text(3, 43), u"{1:总数量}");
    EXPECT_EQ(s.Text(4, 1), u"{0:备注}:");
    EXPECT_EQ(s.MergeArea(6, 1), (TCellRange{6, 1, 6, 12})); // 120 → 12 columns wide
    EXPECT_EQ(s.Text(7, 13), u"{2:数量}");
}

// Detail columns of number types get number formats of their decimals (their totals too), so
// the fill writes numbers there and a total the user adds below the block adds them; codes,
// texts and 64-bit numbers stay text. The wide layout: heading row 6, detail row 7, totals
// row 8; 商品名称 over columns 1-12, 数量 13-17, then 单价 (80 → 8) 18-25, 重量 26-31, 汇率
// 32-37, 序号 38-43.
TEST_F(DefaultTemplate, NumberColumnsGetNumberFormatsAndFillAsNumbers)
{
    // Numbering continues after the fixture's three detail fields.
    int serial = 3;
    const TFieldOutline more[] = {{2, "Price", "单价", "numeric(18,2)", 80, true, true},
                                  {2, "Weight", "重量", "numeric(18,3)", 60, true, false},
                                  {2, "Rate", "汇率", "numeric(22,16)", 60, true, false},
                                  {2, "Serial", "序号", "bigint", 60, true, false}};
    for (const TFieldOutline &o : more) {
        TModuleFieldClass *f = md.Fields.AppendModuleField(20001, 2, QString::fromLatin1(o.name), serial);
        f->FieldCaption = QString::fromUtf8(o.caption);
        f->FieldDataTypeCode = QString::fromLatin1(o.type);
        f->ColumnWidth = o.width;
        f->PrintFlag = true;
        f->SumFlag = o.sum;
    }
    md.Fields.CreateHash();
    const QString file = path(QStringLiteral("numbers.xlsx"));
    ASSERT_TRUE(CreateExcelTemplate(md, *module, file, false));
    {
        const TWorkbook book = ReadXlsxFile(file);
        const TWorksheet &s = book.Sheet(0);
        // numeric(18,2) gets "0.00", numeric(18,3) "0.000", int "0"; numeric(22,16) gets no format
        // yet still fills as a number, while bigint keeps "@" and fills as text.
        const struct {
            int row, column;
            const char *text, *format;
        } cells[] = {
            {7, 1, "{2:商品名称}", "@"}, {7, 13, "{2:数量}", "0"},  {7, 18, "{2:单价}", "0.00"},
            {7, 26, "{2:重量}", "0.000"}, {7, 32, "{2:汇率}", ""},  {7, 38, "{2:序号}", "@"},
            {8, 13, "{1:数量}", "0"},     {8, 18, "{1:单价}", "0.00"},
        };
        for (const auto &c : cells) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(s.Text(c.row, c.column), QString::fromUtf8(c.text));
            EXPECT_EQ(s.Style(c.row, c.column).NumberFormat, QString::fromUtf8(c.format));
        }
    }
    // The user adds a total of the prices below the totals row; two lines of 12.50 and 30.00
    // fill the detail rows as numbers, and the total is 42.50.
    {
        auto editor = TXlsxPackageEditor::OpenFile(file);
        // Column R is the 18th, where 单价 sits; R7:R7 covers only the single template detail row.
        editor->Sheet(0).SetFormula(9, 18, QStringLiteral("SUM(R7:R7)"));
        editor->SaveFile(file);
    }
    // Fields are matched to placeholders through their display labels, which are set to the
    // template captions below.
    TClientDataSet master, detail;
    defineFields(master, {{"Code", TFieldType::WideString}, {"Qty", TFieldType::Integer}, {"Price", TFieldType::Float}});
    appendRows(master, {{QStringLiteral("SO-1"), 3, 42.5}});
    const char *const masterLabels[] = {"单号", "数量", "单价"};
    for (int i = 0; i < 3; ++i)
        master.Fields(i).SetDisplayLabel(QString::fromUtf8(masterLabels[i]));
    defineFields(detail, {{"Goods", TFieldType::WideString}, {"Qty", TFieldType::Integer}, {"Price", TFieldType::Float},
                          {"Weight", TFieldType::Float}, {"Rate", TFieldType::Float}, {"Serial", TFieldType::Largeint}});
    appendRows(detail, {{QStringLiteral("衬衫"), 2, 12.5, 0.25, 0.1234, qlonglong(1234567890123456)},
                        {QStringLiteral("帽子"), 1, 30.0, 1.5, 0.5, qlonglong(7)}});
    const char *const detailLabels[] = {"商品名称", "数量", "单价", "重量", "汇率", "序号"};
    for (int i = 0; i < 6; ++i)
        detail.Fields(i).SetDisplayLabel(QString::fromUtf8(detailLabels[i]));
    TExcelFileRecorder files;
    files.answer = path(QStringLiteral("filled"));
    ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("x"), FillModeSave));
    // The filled workbook is read from the first path in files.opened; the two detail lines fill
    // rows 7 and 8, which moves the totals row from 8 to 9 and the user's total from 9 to 10.
    const TWorkbook filled = ReadXlsxFile(files.opened.value(0));
    const TWorksheet &s = filled.Sheet(0);
    EXPECT_EQ(s.Value(7, 13), TCellValue::FromNumber(2));
    EXPECT_EQ(s.Value(8, 13), TCellValue::FromNumber(1));
    EXPECT_EQ(s.Value(7, 18), TCellValue::FromNumber(12.5));
    EXPECT_EQ(s.Value(8, 18), TCellValue::FromNumber(30));
    EXPECT_EQ(s.Value(7, 26), TCellValue::FromNumber(0.25));
    EXPECT_EQ(s.Value(7, 32), TCellValue::FromNumber(0.1234));
    EXPECT_EQ(s.Value(7, 38), TCellValue::FromText(QStringLiteral("1234567890123456")));
    EXPECT_EQ(s.Value(9, 13), TCellValue::FromNumber(3));
    EXPECT_EQ(s.Value(9, 18), TCellValue::FromNumber(42.5));
    // The template range covered one row, yet the expected 42.5 equals 12.5 + 30, both filled
    // lines.
    EXPECT_EQ(s.Value(10, 18), TCellValue::FromNumber(42.5)); // the user's total, stored by the fill
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// With every table-2 field unprinted the sheet stops at row 5, the last master row: no blank row,
// heading, detail or totals row follows.
TEST_F(DefaultTemplate, NoPrintableDetailFieldsMeansNoDetailPart)
{
    for (int i = 0; i < md.Fields.Count(); ++i)
        if (md.Fields.At(i)->TableNo == 2)
            md.Fields.At(i)->PrintFlag = false;
    const TWorkbook book = write(true);
    EXPECT_EQ(book.Sheet(0).LastUsedRow(), 5);
}

// Kind 1 writes 商品编号 and a barcode of SKU, the other kind writes SKU and a barcode of 唯一码; the
// barcode cell is merged over rows 3-6 and columns 1-3, so asking for the merge at inner cell
// (5,2) returns the whole area.
TEST_F(ExcelTemplateFiles, GoodsLabelTemplatesOfBothKinds)
{
    for (int kind : {GoodsSKULabelKind, GoodsUniqueCodeLabelKind}) {
        SCOPED_TRACE(kind);
        const QString file = path(QStringLiteral("label%1.xlsx").arg(kind));
        ASSERT_TRUE(CreateGoodsSKUExcelTemplate(file, kind));
        const TWorkbook book = ReadXlsxFile(file);
        const TWorksheet &s = book.Sheet(0);
        EXPECT_EQ(s.Text(2, 1), kind == 1 ? u"{3:商品编号}" : u"{3:SKU}");
        EXPECT_EQ(s.Text(2, 3), u"{3:商品名称}");
        EXPECT_EQ(s.Text(3, 1), kind == 1 ? u"{4:SKU}" : u"{4:唯一码}");
        EXPECT_EQ(s.MergeArea(5, 2), (TCellRange{3, 1, 6, 3}));
        EXPECT_EQ(s.Text(7, 3), u"{3:尺码名称}");
        EXPECT_EQ(s.PageSetup.PaperSize, 70);
        EXPECT_EQ(s.ColumnWidths.at(2), 2);
        TExcelFileProperty entry;
        ASSERT_TRUE(ParseTemplateCells(s, entry));
        // The parsed area is 7 rows by 3 columns and holds five placeholders: four of kind 3 and
        // the barcode.
        EXPECT_EQ(entry.UsedRowsCount, 7);
        EXPECT_EQ(entry.UsedColumnsCount, 3);
        EXPECT_EQ(entry.CellTemplateList.size(), 5u);
    }
    // Kind 3 is neither label kind, so no file is written and false comes back.
    EXPECT_FALSE(CreateGoodsSKUExcelTemplate(path(QStringLiteral("x.xlsx")), 3));
}

// A folder that does not exist cannot be written to: the call returns false and reports exactly
// one message.
TEST_F(ExcelTemplateFiles, WriteFailureIsReported)
{
    EXPECT_FALSE(CreateGoodsSKUExcelTemplate(path(QStringLiteral("missing/folder/x.xlsx")), 1));
    EXPECT_EQ(messages.size(), 1);
}

// ---------------------------------------------------------------- used area

TEST(TemplateUsedArea, EndsAfterRunsOfSixteenEmptyRowsAndCells)
{
    // A scan ends after 16 empty rows in a row, or 16 empty columns: row 17 after row 1 leaves 15
    // empty rows between and is kept, row 18 leaves 16 and is not. In the rescan case row 1 alone
    // stops at column 1, row 2 widens the area to 15, and rescanning row 1 from there reaches
    // column 30 within 15 empty columns.
    const struct {
        const char *name;
        std::vector<std::tuple<int, int, const char *>> cells;
        std::vector<TCellRange> merges;
        bool found;
        int rows, columns;
    } cases[] = {
        {"empty", {}, {}, false, 0, 0},
        {"one cell", {{1, 1, "x"}}, {}, true, 1, 1},
        {"gap of 15 rows is bridged", {{1, 1, "x"}, {17, 2, "y"}}, {}, true, 17, 2},
        {"gap of 16 rows ends", {{1, 1, "x"}, {18, 2, "y"}}, {}, true, 1, 1},
        {"gap of 15 columns is bridged", {{1, 1, "x"}, {1, 17, "y"}}, {}, true, 1, 17},
        {"gap of 16 columns ends", {{1, 1, "x"}, {1, 18, "y"}}, {}, true, 1, 1},
        // A wide lower row makes the rows above scan further, which finds column 30.
        {"rows above are scanned again", {{1, 1, "x"}, {1, 30, "far"}, {2, 15, "y"}}, {}, true, 2, 30},
        // Only the first 16 columns count while no column is found.
        {"nothing in the first 16 columns", {{1, 17, "x"}}, {}, false, 0, 0},
        // A merged cell reads as its first cell, so the area reaches its end.
        {"merged area", {{1, 1, "title"}}, {{1, 1, 1, 40}}, true, 1, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TWorksheet s(QStringLiteral("S"));
        for (const auto &[r, col, text] : c.cells)
            s.SetText(r, col, QString::fromUtf8(text));
        for (const TCellRange &m : c.merges)
            s.MergeCells(m);
        // Outputs start at -1 and are checked only when the scan reports an area.
        int rows = -1, columns = -1;
        EXPECT_EQ(ScanUsedArea(s, rows, columns), c.found);
        if (c.found) {
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(columns, c.columns);
        }
    }
}

// A sheet still filled when the scan reaches its row limit has its area end at the limit
// (less the empty rows just before it) rather than no area at all, so such a template
// still loads.
TEST(TemplateUsedArea, ASheetFilledToTheRowLimitEndsThere)
{
    // The last argument caps the rows scanned. With 20 rows filled and a limit of 10 the area ends
    // at 10; with 5 filled and a limit of 12 the empty rows 6-12 are dropped and the area ends at
    // 5.
    const struct {
        const char *name;
        int filledRows, limit, rows;
    } cases[] = {
        {"filled past the limit", 20, 10, 10},
        {"filled to the limit", 10, 10, 10},
        {"a few empty rows before the limit", 5, 12, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TWorksheet s(QStringLiteral("S"));
        for (int r = 1; r <= c.filledRows; ++r)
            s.SetText(r, 1, QStringLiteral("x"));
        int rows = -1, columns = -1;
        EXPECT_TRUE(ScanUsedArea(s, rows, columns, c.limit));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(columns, 1);
    }
}

// Cells are set out of order, yet results come back by row then column; plain text and the
// nameless "{1:}" give no entry.
TEST(TemplateUsedArea, ParsingKeepsSheetOrderAndSuffixes)
{
    TWorksheet s(QStringLiteral("S"));
    s.SetText(2, 3, QStringLiteral("{1:数量}件"));
    s.SetText(2, 1, QStringLiteral("{0:合计}:"));
    s.SetText(1, 2, QStringLiteral("plain"));
    s.SetText(3, 1, QStringLiteral("{1:}"));
    s.SetText(3, 2, QStringLiteral("{2:名称}"));
    TExcelFileProperty entry;
    // The stale entry must be gone afterwards: parsing replaces the list instead of appending to
    // it.
    entry.CellTemplateList.push_back({9, 9, 1, QStringLiteral("stale"), {}});
    ASSERT_TRUE(ParseTemplateCells(s, entry));
    const std::vector<TRecordExcelCellTemplate> expected = {
        {2, 1, 0, QStringLiteral("合计"), QStringLiteral(":")},
        {2, 3, 1, QStringLiteral("数量"), QStringLiteral("件")},
        {3, 2, 2, QStringLiteral("名称"), QString()},
    };
    EXPECT_EQ(entry.CellTemplateList, expected);
}

// ---------------------------------------------------------------- cache

class TemplateCache : public ExcelTemplateFiles {
protected:
    // Writes a one-sheet workbook with text in A1 and backdates its modification time, so two
    // writes within the same second still carry different stamps (100 and then 10 seconds ago).
    void writeTemplate(const QString &file, const QString &text, qint64 secondsAgo)
    {
        TWorkbook book;
        book.AddSheet(QStringLiteral("Sheet1")).SetText(1, 1, text);
        WriteXlsxFile(book, file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    }
    // Reads the first placeholder name held by the shared cache entry at index.
    QString firstField(int index) { return ExcelTemplateCache()[size_t(index)].CellTemplateList.at(0).FieldName; }
};

TEST_F(TemplateCache, ReparsesOnlyWhenTheFileChanges)
{
    const QString file = path(QStringLiteral("order.xlsx"));
    writeTemplate(file, QStringLiteral("{1:单号}"), 100);
    TExcelInstance excel;
    int index = -1;
    ASSERT_TRUE(LoadExcelTemplateCached(file, excel, index));
    EXPECT_EQ(firstField(index), u"单号");
    EXPECT_EQ(excel.WorkbookCount(), 1);
    // The instance opens the working copy, not the template; that copy lies in a Temp folder
    // beside the template.
    EXPECT_EQ(excel.ActiveWorkbook()->FullName, TemplateWorkingCopyName(file));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Temp/order.xlsx"))));
    const qint64 stamp = ExcelTemplateCache()[size_t(index)].FileEditTimeStamp;
    EXPECT_NE(stamp, 0);

    // Unchanged: the entry is reused (a marker put into it survives).
    ExcelTemplateCache()[size_t(index)].CellTemplateList[0].FieldName = QStringLiteral("marker");
    // The file time has not changed, so the entry, marker included, is served again without
    // parsing.
    int again = -1;
    ASSERT_TRUE(LoadExcelTemplateCached(file, excel, again));
    EXPECT_EQ(again, index);
    EXPECT_EQ(firstField(index), u"marker");

    // Edited: parsed anew, and the working copy follows.
    writeTemplate(file, QStringLiteral("{1:日期}"), 10);
    // The new modification time makes the same entry be parsed again and the working copy be
    // refreshed, as the A1 text of the opened sheet shows.
    ASSERT_TRUE(LoadExcelTemplateCached(file, excel, again));
    EXPECT_EQ(again, index);
    EXPECT_EQ(firstField(index), u"日期");
    EXPECT_NE(ExcelTemplateCache()[size_t(index)].FileEditTimeStamp, stamp);
    EXPECT_EQ(excel.ActiveWorkbook()->ActiveSheet().Text(1, 1), u"{1:日期}");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TemplateCache, PathsAreCaseSensitiveAndFailuresLeaveTheStamp)
{
    const QString upper = path(QStringLiteral("A.xlsx")), lower = path(QStringLiteral("a.xlsx"));
    // The names differ only in case and must get separate cache entries.
    writeTemplate(upper, QStringLiteral("{1:x}"), 50);
    writeTemplate(lower, QStringLiteral("{1:y}"), 50);
    TExcelInstance excel;
    int i1 = -1, i2 = -1;
    ASSERT_TRUE(LoadExcelTemplateCached(upper, excel, i1));
    ASSERT_TRUE(LoadExcelTemplateCached(lower, excel, i2));
    EXPECT_NE(i1, i2);

    // A template without a used area fails and stays unparsed.
    const QString blank = path(QStringLiteral("blank.xlsx"));
    // An empty A1 leaves no used area, so the load fails, yet it still yields an entry index whose
    // stamp stays 0 and gets parsed on the next load.
    writeTemplate(blank, QString(), 50);
    int i3 = -1;
    EXPECT_FALSE(LoadExcelTemplateCached(blank, excel, i3));
    EXPECT_EQ(ExcelTemplateCache()[size_t(i3)].FileEditTimeStamp, 0);

    // Missing and unreadable files give their messages.
    int i4 = -1;
    // Only one message so far: the blank template failed without reporting anything.
    EXPECT_FALSE(LoadExcelTemplateCached(path(QStringLiteral("gone.xlsx")), excel, i4));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\r\n该文件不存在！")));
    const QString broken = path(QStringLiteral("broken.xlsx"));
    // Bytes that are not a zip package cannot be opened as a workbook, which reports a second
    // message.
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    EXPECT_FALSE(LoadExcelTemplateCached(broken, excel, i4));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("无法打开Excel文件！")));
}

TEST_F(TemplateCache, ARemovedTemplateIsNotServedFromAStaleWorkingCopy)
{
    const QString file = path(QStringLiteral("gone-later.xlsx"));
    writeTemplate(file, QStringLiteral("{1:x}"), 50);
    TExcelInstance excel;
    int index = -1;
    ASSERT_TRUE(LoadExcelTemplateCached(file, excel, index));
    // The working copy from the first load stays in Temp, yet the next load must still fail
    // because the template itself is gone.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(LoadExcelTemplateCached(file, excel, index));
    EXPECT_EQ(messages.size(), 1);
}

// ---------------------------------------------------------------- names from outside

TEST_F(ExcelTemplateFiles, TemplateNamesNeverLeaveTheirFolder)
{
    // A name is accepted only as a bare file name inside folder; empty and dot names, either
    // separator, absolute or drive-prefixed paths, control characters and links are refused.
    const QString folder = dir.filePath(QStringLiteral("PrintingTemplate"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // escape.xlsx is a link inside the folder that points at its parent, so a name passing every
    // text check must still be refused.
    ASSERT_TRUE(QFile::link(dir.path(), folder + QStringLiteral("/escape.xlsx")));
    const struct {
        const char *name;
        bool ok;
    } cases[] = {
        {"销售订单.xlsx", true}, {"a b.xlsx", true},   {"..", false},          {".", false},
        {"", false},             {"../x.xlsx", false}, {"sub/x.xlsx", false},  {"..\\x.xlsx", false},
        {"/etc/passwd", false},  {"c:x.xlsx", false},  {"a\nb.xlsx", false},   {"escape.xlsx", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as "stale" so a refusal is seen to empty it and an acceptance to set it to the
        // joined path.
        QString resolved = QStringLiteral("stale");
        EXPECT_EQ(ResolveTemplateFile(folder, QString::fromUtf8(c.name), resolved), c.ok);
        if (c.ok)
            EXPECT_EQ(resolved, QDir(folder).filePath(QString::fromUtf8(c.name)));
        else
            EXPECT_TRUE(resolved.isEmpty());
    }
}

} // namespace
