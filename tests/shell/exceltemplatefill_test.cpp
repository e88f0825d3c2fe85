// Filling templates: captions, master fields, detail rows that push the rows below down,
// repeated label blocks with barcode pictures, masked and date-time values; and the Code 39
// and QR pictures themselves, decoded back from their pixels.
#include "foundation/modulelookup.h"
#include "foundation/objectpool.h"
#include "foundation/progresswindow.h"
#include "foundation/widgets/languagetable.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxpackageedit.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/excel/cellpicture.h"
#include "shell/excel/code39barcode.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/exceltemplatefill.h"
#include "shell/excel/exceltemplatewriter.h"
#include "shell/excel/qrcodeimage.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/exceltesting.h"
#include "tests/support/outsidereaders.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// TWithApp supplies the application object. TExcelFileRecorder supplies answer, proposals and
// opened: the save dialog's reply, the names proposed to it and the files handed to the desktop.
class TemplateFill : public TWithApp, public TExcelFileRecorder, public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Plain messages are kept, so tests can require none or check the one that names the file.
        SetPlainMessageHandler([this](const QString &text) { messages << text; });
    }
    void TearDown() override { SetPlainMessageHandler({}); }
    // Writes a one-sheet template from (row, column, text) triples. Every template also gets a
    // hairline bottom border on A4:D4, which lets the tests see whether a detail row's format is
    // copied to each record.
    QString saveTemplate(const QString &name, const std::vector<std::tuple<int, int, QString>> &cells)
    {
        TWorkbook book;
        TWorksheet &s = book.AddSheet(QStringLiteral("Sheet1"));
        for (const auto &[r, c, text] : cells)
            s.SetText(r, c, text);
        // The border goes on row 4, the detail row in the order template, so each inserted row
        // should carry it.
        s.UpdateStyle({4, 1, 4, 4}, [](TCellStyle &st) { st.BorderBottom = TBorderWeight::Hairline; });
        const QString file = dir.filePath(name);
        WriteXlsxFile(book, file);
        return file;
    }
    // Sets display labels in field order. Placeholders name fields by these labels, so {1:单号}
    // finds the master field labelled 单号.
    void labels(TClientDataSet &ds, std::initializer_list<const char *> captions)
    {
        int i = 0;
        for (const char *c : captions)
            ds.Fields(i++).SetDisplayLabel(QString::fromUtf8(c));
    }

    QTemporaryDir dir;
    QStringList messages;
};

// Placeholders read {0:text} for a literal caption, {1:label} for a master field and {2:label} for
// a detail field on a row repeated once per record. Each extra record inserts a row and pushes
// everything below it down.
TEST_F(TemplateFill, DetailRowsPushTheTotalsDownAndMasterFieldsAreFilled)
{
    const QString file = saveTemplate(QStringLiteral("order.xlsx"), {
        {1, 1, QStringLiteral("{0:销售订单}")},
        {2, 1, QStringLiteral("{0:单号}:")},
        {2, 2, QStringLiteral("{1:单号}")},
        {2, 3, QStringLiteral("{1:日期}")},
        {2, 4, QStringLiteral("{1:金额}元")},
        {3, 1, QStringLiteral("{0:商品}")},
        {4, 1, QStringLiteral("{2:商品}")},
        {4, 2, QStringLiteral("{2:数量}件")},
        {4, 3, QStringLiteral("{2:编码}")},
        {5, 1, QStringLiteral("{0:合计}:")},
        {5, 2, QStringLiteral("{1:总数量}")},
        {6, 1, QStringLiteral("plain text")},
    });
    TClientDataSet master, detail;
    defineFields(master, {{"Code", TFieldType::WideString}, {"Day", TFieldType::DateTime},
                          {"Amount", TFieldType::Float}, {"Total", TFieldType::Integer}});
    appendRows(master, {{QStringLiteral("SO-001"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), 12.5, 15}});
    labels(master, {"单号", "日期", "金额", "总数量"});
    // A display format of asterisks masks the amount, and the cell shows only the text that
    // follows the placeholder.
    master.FieldByName(u"Amount").SetDisplayFormat(QStringLiteral("******"));
    defineFields(detail, {{"Goods", TFieldType::WideString}, {"Qty", TFieldType::Integer},
                          {"Code", TFieldType::WideString}});
    appendRows(detail, {{QStringLiteral("g1"), 1, QStringLiteral("001")}, {QStringLiteral("g2"), 2, QStringLiteral("002")},
                        {QStringLiteral("g3"), 3, QVariant()}, {QStringLiteral("g4"), 4, QStringLiteral("004")},
                        {QStringLiteral("g5"), 5, QStringLiteral("005")}});
    labels(detail, {"商品", "数量", "编码"});
    // The current detail record is moved to 3 so the test can check that the fill gives it back
    // afterwards.
    detail.SetRecNo(3);

    // The answer has no extension, so the saved file is this path plus ".xlsx".
    answer = dir.filePath(QStringLiteral("out"));
    // The proposed name "SO/001" must reach the save dialog cleaned of the slash.
    ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("SO/001"), FillModeSave));
    EXPECT_EQ(proposals, QStringList{QStringLiteral("SO001")}); // cleaned of "/"
    ASSERT_EQ(opened, QStringList{answer + QStringLiteral(".xlsx")});
    EXPECT_EQ(detail.RecNo(), 3);

    const TWorkbook book = ReadXlsxFile(opened[0]);
    const TWorksheet &s = book.Sheet(0);
    EXPECT_EQ(s.Text(1, 1), u"销售订单");
    EXPECT_EQ(s.Text(2, 1), u"单号:");
    EXPECT_EQ(s.Text(2, 2), u"SO-001");
    // A date-time field fills as its date and time down to the second.
    EXPECT_EQ(s.Text(2, 3), u"2024-03-05 14:07:09");
    EXPECT_EQ(s.Text(2, 4), u"元"); // masked amount: empty, suffix kept
    // Five detail records fill rows 4 to 8. Row n's cells come from record n, and each row takes
    // row 4's border.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(s.Text(3 + n, 1), QStringLiteral("g%1").arg(n));
        EXPECT_EQ(s.Text(3 + n, 2), QStringLiteral("%1件").arg(n));
        EXPECT_EQ(s.Style(3 + n, 1).BorderBottom, TBorderWeight::Hairline); // the row's format is copied
    }
    EXPECT_EQ(s.Text(4, 3), u"001");
    // Record 3 (row 6) has a null code, which leaves the cell empty rather than holding a
    // placeholder or "0".
    EXPECT_TRUE(s.Text(6, 3).isEmpty()); // null code
    // The totals row moved from 5 to 9, the plain text from 6 to 10.
    EXPECT_EQ(s.Text(9, 1), u"合计:");
    // The master's Total fills the totals row where it landed.
    EXPECT_EQ(s.Text(9, 2), u"15");
    EXPECT_EQ(s.Text(10, 1), u"plain text");
    // Without a suffix numbers and date-times keep their type; codes stay text.
    EXPECT_EQ(s.Value(9, 2), TCellValue::FromNumber(15));
    EXPECT_EQ(s.Value(2, 3).Kind, TCellKind::Date);
    // The date-time cell keeps a date kind and gets a matching number format rather than becoming
    // text.
    EXPECT_EQ(s.Style(2, 3).NumberFormat, u"yyyy-mm-dd hh:mm:ss");
    // A code such as "001" stays text, so its leading zeros survive.
    EXPECT_EQ(s.Value(4, 3), TCellValue::FromText(QStringLiteral("001")));
    // A suffix after the placeholder turns the number into text: "1" plus "件".
    EXPECT_EQ(s.Value(4, 2), TCellValue::FromText(QStringLiteral("1件")));
    EXPECT_TRUE(s.Value(6, 3).IsEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // The working copy was not touched by the fill.
    const TWorkbook copy = ReadXlsxFile(TemplateWorkingCopyName(file));
    EXPECT_EQ(copy.Sheet(0).Text(4, 1), u"{2:商品}");
}

TEST_F(TemplateFill, WithoutMasterAndWithoutDetailRecords)
{
    const QString file = saveTemplate(QStringLiteral("list.xlsx"), {
        {1, 1, QStringLiteral("{1:单号}")}, {2, 1, QStringLiteral("{2:商品}")}, {3, 1, QStringLiteral("{0:合计}")}});
    TClientDataSet detail;
    defineFields(detail, {{"Goods", TFieldType::WideString}});
    labels(detail, {"商品"});
    // OpenExcelTemplateCached sets index to the template's place in ExcelTemplateCache, which
    // FillTemplateSheet needs next.
    int index = -1;
    std::unique_ptr<TXlsxPackageEditor> editor;
    ASSERT_TRUE(OpenExcelTemplateCached(file, index, editor));
    TXlsxSheetEditor &s = editor->Sheet(editor->ActiveSheet());
    // This fills the sheet in the editor directly, without the save dialog or opening a file, and
    // with no master at all.
    FillTemplateSheet(s, nullptr, &detail, ExcelTemplateCache()[size_t(index)]);
    // With a null master the master placeholder is emptied rather than kept.
    EXPECT_TRUE(s.Value(1, 1).IsEmpty());
    EXPECT_TRUE(s.Value(2, 1).IsEmpty()); // no placeholder left behind
    // Zero detail records empty the detail row instead of deleting it, so the caption below stays
    // in row 3.
    EXPECT_EQ(s.Value(3, 1).ToText(), u"合计"); // and nothing moved up
}

// An order's flags (the master's audit flag, the lines' done flags) print as the screens word
// them in the display language: "是"/"否" in Chinese, the table's words in English; a null
// flag prints nothing. Never the field's own "True"/"False".
TEST_F(TemplateFill, BooleansPrintAsTheDisplayWordsThem)
{
    // B1 puts text after a master flag; row 2 has one detail flag per column.
    const QString file = saveTemplate(QStringLiteral("flags.xlsx"), {
        {1, 1, QStringLiteral("{1:审核标志}")},
        {1, 2, QStringLiteral("{1:审核标志}。")},
        {2, 1, QStringLiteral("{2:明细已完成}")},
        {2, 2, QStringLiteral("{2:放弃完成}")},
    });
    TClientDataSet master, detail;
    defineFields(master, {{"Audited", TFieldType::Boolean}});
    appendRows(master, {{true}});
    labels(master, {"审核标志"});
    defineFields(detail, {{"Done", TFieldType::Boolean}, {"Dropped", TFieldType::Boolean}});
    // The second record's Dropped is null, so its cell must end up empty.
    appendRows(detail, {{true, false}, {false, QVariant()}});
    labels(detail, {"明细已完成", "放弃完成"});

    TClientDataSet words;
    defineFields(words, {{"Chinese", TFieldType::WideString}, {"English", TFieldType::WideString}});
    appendRows(words, {{QStringLiteral("是"), QStringLiteral("Yes")}, {QStringLiteral("否"), QStringLiteral("No")}});
    // The loader gives the table's saved data to each LoadLanguageTable call.
    SetLanguageDataLoader([data = std::make_shared<QByteArray>(words.Data())](TClientDataSet &into) {
        into.SetData(*data);
        return true;
    });
    ASSERT_TRUE(LoadLanguageTable());
    const struct {
        int language;
        const char *yes, *no;
    } displays[] = {{0, "是", "否"}, {1, "Yes", "No"}};
    for (const auto &d : displays) {
        SCOPED_TRACE(d.language);
        // Language 0 shows the first column of the table and 1 the second, as the displays array
        // pairs them.
        SetCurrentLanguageFlag(d.language);
        const QString yes = QString::fromUtf8(d.yes), no = QString::fromUtf8(d.no);
        answer = dir.filePath(QStringLiteral("flags%1").arg(d.language));
        opened.clear();
        const bool filled = FillExcelTemplate(&master, &detail, file, QStringLiteral("flags"), FillModeSave);
        // The flag is set back before the ASSERT, so a failed fill cannot leave English selected
        // for later tests.
        SetCurrentLanguageFlag(0);
        ASSERT_TRUE(filled);
        // value(0) gives an empty path instead of reading out of range when nothing was opened.
        const TWorksheet s = ReadXlsxFile(opened.value(0)).Sheet(0);
        EXPECT_EQ(s.Value(1, 1), TCellValue::FromText(yes));
        EXPECT_EQ(s.Value(1, 2), TCellValue::FromText(yes + QStringLiteral("。")));
        EXPECT_EQ(s.Value(2, 1), TCellValue::FromText(yes));
        EXPECT_EQ(s.Value(2, 2), TCellValue::FromText(no));
        // Row 3 is the second detail record. Its false Done prints the no-word, and its null
        // Dropped leaves B3 empty.
        EXPECT_EQ(s.Value(3, 1), TCellValue::FromText(no));
        EXPECT_TRUE(s.Value(3, 2).IsEmpty());
    }
    // Loader and table are cleared, and the checks below still expect 是/否 with language 0.
    SetLanguageDataLoader({});
    LanguageTable().Clear();
    // The same words as text: a label's or a barcode's line.
    EXPECT_EQ(GetFieldTextByLabel(master, QStringLiteral("审核标志")), u"是");
    detail.First();
    // Kind 2 reads the detail's current record, record 1 after First(), whose Done is true.
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 2, QStringLiteral("明细已完成")), u"是");
    // Kind 3 also reads the detail's current record; its Dropped is false.
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 3, QStringLiteral("放弃完成")), u"否");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TemplateFill, PicturesBelowTheDetailRowMoveDownWithTheirRows)
{
    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("S"));
    s.SetText(1, 1, QStringLiteral("{2:商品}"));
    s.SetText(2, 1, QStringLiteral("{0:签字}"));
    // This picture sits on row 2, below the detail row, so it must move down with its row.
    AddCellPicture(s, 2, 1, DrawCode39Barcode(QStringLiteral("STAMP"))); // stands for a stamp picture
    // A picture on the detail row itself should be copied once per record.
    AddCellPicture(s, 1, 1, DrawCode39Barcode(QStringLiteral("ROW")));   // on the detail row itself
    TExcelFileProperty entry;
    // The cache entry is built from the sheet's cells here instead of coming from
    // ExcelTemplateCache.
    ASSERT_TRUE(ParseTemplateCells(s, entry));
    const QString file = dir.filePath(QStringLiteral("stamp.xlsx"));
    WriteXlsxFile(book, file);
    TClientDataSet detail;
    defineFields(detail, {{"Goods", TFieldType::WideString}});
    appendRows(detail, {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
    labels(detail, {"商品"});
    // The file written above is reopened with an editor so FillTemplateSheet works on the saved
    // package, pictures included.
    const auto editor = TXlsxPackageEditor::OpenFile(file);
    TXlsxSheetEditor &sheet = editor->Sheet(0);
    FillTemplateSheet(sheet, nullptr, &detail, entry);
    // Three records take rows 1 to 3, so row 3 holds the last one, "c".
    EXPECT_EQ(sheet.Value(3, 1).ToText(), u"c");
    // The caption row moved from 2 to 4 after two inserted rows.
    EXPECT_EQ(sheet.Value(4, 1).ToText(), u"签字");
    std::vector<TCellRange> cells = sheet.PictureAnchors();
    // The anchors are sorted by first row because the test does not fix the order PictureAnchors
    // returns.
    std::sort(cells.begin(), cells.end(), [](const TCellRange &a, const TCellRange &b) { return a.Row1 < b.Row1; });
    // The stamp moved from row 2 to row 4; the detail row's picture is copied to each record.
    EXPECT_EQ(cells, (std::vector<TCellRange>{{1, 1, 1, 1}, {2, 1, 2, 1}, {3, 1, 3, 1}, {4, 1, 4, 1}}));
}

TEST_F(TemplateFill, CancelledSaveAndMissingTemplateProduceNothing)
{
    const QString file = saveTemplate(QStringLiteral("t.xlsx"), {{1, 1, QStringLiteral("{0:x}")}});
    // An empty answer stands for a cancelled save dialog.
    answer.clear();
    // Cancelling returns false and hands no file to the desktop. As the counts below show, it adds
    // no message.
    EXPECT_FALSE(FillExcelTemplate(nullptr, nullptr, file, QStringLiteral("x"), FillModeSave));
    EXPECT_TRUE(opened.isEmpty());
    // A missing template gives its one message before any dialog, so proposals still holds only
    // the earlier call.
    EXPECT_FALSE(FillExcelTemplate(nullptr, nullptr, dir.filePath(QStringLiteral("none.xlsx")), {}, FillModeSave));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(proposals.size() == 1);
    // Printing hands a filled copy to the desktop program.
    ASSERT_TRUE(FillExcelTemplate(nullptr, nullptr, file, QStringLiteral("a/b"), FillModePrint));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], dir.filePath(QStringLiteral("Temp/ab_print.xlsx")));
    EXPECT_EQ(ReadXlsxFile(opened[0]).Sheet(0).Text(1, 1), u"x");
}

TEST_F(TemplateFill, FailuresGivePlainMessagesNamingTheFile)
{
    const QString good = saveTemplate(QStringLiteral("good.xlsx"), {{1, 1, QStringLiteral("{0:x}")}});
    const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no workbook");
    }
    const struct {
        QString templateFile, answer, named, text;
    } cases[] = {
        {dir.filePath(QStringLiteral("none.xlsx")), QString(), dir.filePath(QStringLiteral("none.xlsx")), QStringLiteral("该文件不存在！")},
        {broken, QString(), TemplateWorkingCopyName(broken), QStringLiteral("无法打开Excel文件！")},
        // A result that cannot be written names the file, then the system's reason.
        {good, dir.filePath(QStringLiteral("no/such/folder/out")),
         QStringLiteral("无法写入文件：") + dir.filePath(QStringLiteral("no/such/folder/out.xlsx")) + QStringLiteral("\r\n"),
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateFile.toStdString());
        messages.clear();
        opened.clear();
        answer = c.answer;
        // Each failure returns false, opens nothing and gives exactly one message.
        EXPECT_FALSE(FillExcelTemplate(nullptr, nullptr, c.templateFile, QStringLiteral("out"), FillModeSave));
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.named)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.text)) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].endsWith(u'\n')) << messages[0].toStdString(); // a reason follows the path
    }
}

TEST_F(TemplateFill, LabelBlocksRepeatOncePerRecordWithTheirBarcodes)
{
    const QString file = dir.filePath(QStringLiteral("label.xlsx"));
    // The generated label template takes one seven-row block per record, so record n starts at row
    // n × 7 + 1.
    ASSERT_TRUE(CreateGoodsSKUExcelTemplate(file, GoodsSKULabelKind));
    TClientDataSet detail;
    defineFields(detail, {{"Code", TFieldType::WideString}, {"Name", TFieldType::WideString},
                          {"Sku", TFieldType::WideString}, {"Color", TFieldType::WideString},
                          {"Size", TFieldType::WideString}});
    appendRows(detail, {{QStringLiteral("G1"), QStringLiteral("衬衫"), QStringLiteral("A-1"), QStringLiteral("红"), QStringLiteral("M")},
                        {QStringLiteral("G2"), QStringLiteral("裤子"), QStringLiteral("b2"), QStringLiteral("蓝"), QStringLiteral("L")},
                        {QStringLiteral("G3"), QStringLiteral("帽子"), QStringLiteral("C3"), QStringLiteral("黑"), QStringLiteral("S")}});
    labels(detail, {"商品编号", "商品名称", "SKU", "颜色名称", "尺码名称"});
    answer = dir.filePath(QStringLiteral("labels.xlsx"));
    ASSERT_TRUE(FillExcelTemplate(nullptr, &detail, file, QStringLiteral("labels"), FillModeSave));

    const TWorkbook book = ReadXlsxFile(answer);
    const TWorksheet &s = book.Sheet(0);
    const char *const codes[] = {"G1", "G2", "G3"}, *const skus[] = {"A-1", "b2", "C3"}, *const sizes[] = {"M", "L", "S"};
    // The pictures as a spreadsheet program finds them: anchors (0-based) and image bytes.
    const QJsonArray pictures = RunPythonJson(QStringLiteral(R"(
import base64, json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
out = []
for im in ws._images:
    a = im.anchor
    out.append({"row": a._from.row, "col": a._from.col, "rowOff": a._from.rowOff, "colOff": a._from.colOff,
                "toRow": a.to.row, "toCol": a.to.col, "toRowOff": a.to.rowOff, "toColOff": a.to.colOff,
                "png": base64.b64encode(im._data()).decode()})
out.sort(key=lambda p: p["row"])
print(json.dumps(out))
)"), {answer}).array();
    ASSERT_EQ(pictures.size(), 3);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // With top = n × 7, record n puts its code in row top + 2, its SKU in upper case in top +
        // 3, and its size in C(top + 7). The barcode area merges A(top + 3):C(top + 6).
        const int top = n * 7;
        EXPECT_EQ(s.Text(top + 2, 1), QString::fromLatin1(codes[n]));
        EXPECT_EQ(s.Text(top + 3, 1), QString::fromLatin1(skus[n]).toUpper()); // what the bars carry
        EXPECT_EQ(s.Text(top + 7, 3), QString::fromLatin1(sizes[n]));
        EXPECT_EQ(s.MergeArea(top + 4, 2), (TCellRange{top + 3, 1, top + 6, 3}));
        // The picture covers the merged barcode area of its block exactly: from the top-left
        // corner of A(top+3) to the bottom-right corner of C(top+6).
        const QJsonObject p = pictures[n].toObject();
        // 0-based row top + 2 is 1-based row top + 3, the first row of the merged area.
        EXPECT_EQ(p[u"row"].toInt(), top + 2);
        EXPECT_EQ(p[u"col"].toInt(), 0);
        EXPECT_EQ(p[u"toRow"].toInt(), top + 6);
        // The 0-based "to" marker at row top + 6 and column 3, with zero offsets, is the top-left
        // of D(top + 7). That is exactly the bottom-right corner of C(top + 6).
        EXPECT_EQ(p[u"toCol"].toInt(), 3);
        for (const char *offset : {"rowOff", "colOff", "toRowOff", "toColOff"})
            EXPECT_EQ(p[QLatin1String(offset)].toInt(), 0) << offset;
        // The picture is the barcode of that record's text and scans as it (lower case as upper).
        const QByteArray png = QByteArray::fromBase64(p[u"png"].toString().toLatin1());
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(png, "PNG"));
        // The stored image equals the barcode drawn from the record's own text; "b2" draws the
        // same bars as "B2".
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
                  DrawCode39Barcode(QString::fromLatin1(skus[n])).convertToFormat(QImage::Format_RGB32));
        // The decoder reports symbology and text, and the text is the upper-case SKU.
        EXPECT_EQ(ZbarDecodeImage(png), QStringList{QStringLiteral("CODE-39:") + QString::fromLatin1(skus[n]).toUpper()});
    }
}

TEST(TemplateCellValues, KindsAndDisplayLabelsFromTheModule)
{
    TClientDataSet master, detail;
    defineFields(master, {{"Code", TFieldType::WideString}, {"Qty", TFieldType::Integer}});
    appendRows(master, {{QStringLiteral("M1"), 7}});
    defineFields(detail, {{"Qty", TFieldType::Integer}, {"Other", TFieldType::Integer}});
    appendRows(detail, {{3, 9}});
    // ModuleLookup is global. It is saved here and assigned back at the end so the stub does not
    // outlive the test.
    TModuleLookup saved = ModuleLookup();
    // The stub gives captions only for module 5: Code and Qty in table 1, the master, and Qty in
    // table 2, the detail.
    ModuleLookup().moduleFields = [](int moduleNo, int tableNo) {
        std::vector<TModuleFieldRef> fields;
        if (moduleNo == 5 && tableNo == 1)
            fields = {{5, 1, QStringLiteral("Code"), QStringLiteral("单号")}, {5, 1, QStringLiteral("Qty"), QStringLiteral("总数")}};
        if (moduleNo == 5 && tableNo == 2)
            fields = {{5, 2, QStringLiteral("Qty"), QStringLiteral("数量")}};
        return fields;
    };
    // PrepareExcelPrintData takes the module's captions as the datasets' display labels, which the
    // kinds below then look up.
    PrepareExcelPrintData(&master, &detail, 5);
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 1, QStringLiteral("单号")), u"M1");
    // Kind 1 reads the master, so "总数" finds master Qty = 7.
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 1, QStringLiteral("总数")), u"7");
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 2, QStringLiteral("数量")), u"3");
    // Kinds 2 and 4 both read the detail, so "数量" gives detail Qty = 3 either way.
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 4, QStringLiteral("数量")), u"3");
    // Other has no caption in the module, so the lookup matches its field name.
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 2, QStringLiteral("Other")), u"9"); // no caption: its name
    // Kind 1 without a master returns an empty text.
    EXPECT_EQ(GetTemplateCellValue(nullptr, &detail, 1, QStringLiteral("单号")), QString());
    // Kind 5 reads neither dataset here.
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 5, QStringLiteral("数量")), QString());
    EXPECT_EQ(GetTemplateCellValue(&master, &detail, 2, QStringLiteral("none")), QString());
    // Without a master the single dataset takes the captions of table 1.
    TClientDataSet single;
    defineFields(single, {{"Code", TFieldType::WideString}});
    // With no master the single dataset is given table 1's captions, so Code becomes 单号.
    PrepareExcelPrintData(nullptr, &single, 5);
    EXPECT_EQ(single.Fields(0).DisplayLabel(), u"单号");
    ModuleLookup() = saved;
}

// ---------------------------------------------------------------- barcodes

// Reads the elements of one character back from a pixel row: a white gap, then nine
// alternating runs; "0" for a narrow run and "1" for a wide one.
QString readCharacter(const QImage &image, int y, int &x)
{
    // A pixel counts as a bar when its grey level is below 128.
    const auto black = [&](int px) { return qGray(image.pixel(px, y)) < 128; };
    QString pattern;
    // Two white pixels must come first. Starting at the gap lets consecutive calls walk a whole
    // row of characters.
    for (int i = 0; i < 2; ++i, ++x)
        if (black(x))
            return QStringLiteral("no gap");
    // Nine runs alternate bar and space, beginning with a bar.
    for (int e = 0; e < 9; ++e) {
        const bool bar = e % 2 == 0;
        int w = 0;
        // A run ends at the first pixel of the other colour or at the image's edge, leaving x at
        // the start of the next gap.
        while (x < image.width() && black(x) == bar) {
            ++w;
            ++x;
        }
        // Narrow runs are 2 pixels and wide ones 4. A character is 6 × 2 + 3 × 4 = 24 pixels plus
        // its 2-pixel gap, giving the 26 used for widths below; any other width reads "?".
        pattern += w == 2 ? u'0' : w == 4 ? u'1' : u'?';
    }
    return pattern;
}

// The human-readable text under the bars needs the font database, hence an application.
class Code39 : public TWithApp, public ::testing::Test {};

TEST_F(Code39, PatternsFollowTheStandard)
{
    // Known encodings of the standard (bar first, 1 = wide).
    const struct {
        char c;
        const char *pattern;
    } known[] = {{'*', "010010100"}, {'0', "000110100"}, {'1', "100100001"}, {'A', "100001001"},
                 {'M', "101000010"}, {'W', "111000000"}, {'Z', "011010000"}, {'-', "010000101"},
                 {'$', "010101000"}, {'%', "000101010"}, {'.', "110000100"}, {' ', "011000100"},
                 {'/', "010100010"}, {'+', "010001010"}};
    // Reused by every GetCode39Pattern call; each call overwrites it.
    QString pattern;
    for (const auto &k : known) {
        SCOPED_TRACE(k.c);
        ASSERT_TRUE(GetCode39Pattern(QLatin1Char(k.c), pattern));
        EXPECT_EQ(pattern, QLatin1String(k.pattern));
    }
    // Every pattern has exactly three wide elements, one for each of the 43 characters and "*",
    // and no two characters share one.
    const QString all = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*");
    QStringList seen;
    for (const QChar c : all) {
        ASSERT_TRUE(GetCode39Pattern(c, pattern));
        EXPECT_EQ(pattern.count(u'1'), 3) << int(c.unicode());
        EXPECT_EQ(pattern.size(), 9);
        EXPECT_FALSE(seen.contains(pattern)) << int(c.unicode());
        seen << pattern;
    }
    // Lower-case letters and characters outside the set have no pattern of their own.
    for (const QChar c : QStringLiteral("a#_,:中"))
        EXPECT_FALSE(GetCode39Pattern(c, pattern)) << int(c.unicode());
}

TEST_F(Code39, ImageGeometryAndBarsDecodeBack)
{
    // The width is an 8-pixel margin, 26 pixels for each character plus two for start and stop,
    // then another margin. Empty text still counts its two guards: 8 + 52 + 8 = 68.
    EXPECT_EQ(GetCode39ImageWidth(QString()), 8 + 2 * 26 + 8);
    EXPECT_EQ(GetCode39ImageWidth(QStringLiteral("A1")), 8 + 4 * 26 + 8);
    EXPECT_EQ(GetCode39ImageWidth(QStringLiteral("A 1.")), 8 + 6 * 26 + 8);
    // "#" and "中" have no pattern and take no width, so the result equals that of "A1".
    EXPECT_EQ(GetCode39ImageWidth(QStringLiteral("A#1中")), GetCode39ImageWidth(QStringLiteral("A1")));

    // "a-1" draws *, A, -, 1, *: five slots, 8 + 130 + 8 = 146 pixels, 100 high.
    const QImage image = DrawCode39Barcode(QStringLiteral("a-1"));
    ASSERT_EQ(image.height(), 100);
    ASSERT_EQ(image.width(), 8 + 5 * 26 + 8);
    // Reading starts after the left margin at the start character's gap. Row 10 lies within the
    // bars.
    int x = 8;
    const char *const expected[] = {"010010100", "100001001", "010000101", "100100001", "010010100"};
    for (const char *e : expected)
        EXPECT_EQ(readCharacter(image, 10, x), QLatin1String(e));
    // After five characters x stands at the right margin: 8 + 5 × 26 = 138.
    EXPECT_EQ(x, image.width() - 8);
    // Data bars end 20 pixels above the bottom; the guards run on to the last row but one.
    const int firstDataBar = 8 + 26 + 2;
    EXPECT_LT(qGray(image.pixel(firstDataBar, 79)), 128);
    EXPECT_GT(qGray(image.pixel(firstDataBar, 80)), 128);
    // x = 10 is the start guard's first bar, 8 + 2. It stays black down to row 98.
    EXPECT_LT(qGray(image.pixel(10, 98)), 128);
    EXPECT_GT(qGray(image.pixel(10, 99)), 128);
    // Lower case draws the upper-case bars; a character without a pattern draws nothing.
    const QRect bars(0, 0, image.width(), 80);
    EXPECT_EQ(image.copy(bars), DrawCode39Barcode(QStringLiteral("A-1")).copy(bars));
    // "#" is skipped, so its bars match "a-1" exactly.
    const QImage skipped = DrawCode39Barcode(QStringLiteral("A#-1"));
    EXPECT_EQ(skipped.copy(bars), image.copy(bars));
    // A blank, ".", "/" and "+" draw their own bars.
    const QImage punctuated = DrawCode39Barcode(QStringLiteral("A ./+"));
    ASSERT_EQ(punctuated.width(), 8 + 7 * 26 + 8);
    x = 8;
    const char *const punctuation[] = {"010010100", "100001001", "011000100", "110000100",
                                       "010100010", "010001010", "010010100"};
    for (const char *e : punctuation)
        EXPECT_EQ(readCharacter(punctuated, 10, x), QLatin1String(e));
    // Empty text: a white image.
    const QImage empty = DrawCode39Barcode(QString());
    for (int px = 0; px < empty.width(); ++px)
        ASSERT_GT(qGray(empty.pixel(px, 50)), 128);
}

TEST_F(Code39, PictureCoversTheMergedArea)
{
    // Merge C3:D6 is written {3, 2, 6, 4}, with rows first.
    TWorksheet s(QStringLiteral("S"));
    s.MergeCells({3, 2, 6, 4});
    // A cell at the corner of a merged area gets a picture spanning the whole area.
    InsertBarcodePicture(s, 3, 2, QStringLiteral("X1"));
    // A cell outside any merge gets a picture on that one cell.
    InsertBarcodePicture(s, 9, 9, QStringLiteral("X1"));
    ASSERT_EQ(s.Pictures.size(), 2u);
    EXPECT_EQ(s.Pictures[0].Cells, (TCellRange{3, 2, 6, 4}));
    EXPECT_EQ(s.Pictures[1].Cells, (TCellRange{9, 9, 9, 9}));
    // The picture's pixel size is the drawn barcode's own, 100 high.
    EXPECT_EQ(s.Pictures[0].PixelWidth, GetCode39ImageWidth(QStringLiteral("X1")));
    EXPECT_EQ(s.Pictures[0].PixelHeight, 100);
}

// A barcode stretched over its area prints its narrow bar at area width × 2 / image width.
// The label's area is 117 + 19 + 117 = 253 pixels, 66.94 mm; an image is 16 + 26 × (n + 2)
// pixels wide for n characters: 24 characters print at 0.193 mm, 25 at 0.186 mm and 60 at
// 0.082 mm; below 0.19 mm there is no picture.
TEST_F(Code39, NarrowBarsBelowTheMinimumGetNoPicture)
{
    // 253 pixels × 9525 EMU per pixel ÷ 36000 EMU per millimetre = 66.94 mm.
    const double label = 253 * 9525 / 36000.0;
    const QString code24 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"), code25 = code24 + u'Y';
    const QString code60 = code25 + QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXY");
    // 24 characters: 16 + 26 × 26 = 692 pixels, and 66.94 × 2 / 692 = 0.19347 mm.
    EXPECT_NEAR(Code39NarrowBarMm(code24, label), 0.19347, 1e-5);
    // 25 characters: 16 + 26 × 27 = 718 pixels gives 0.18646 mm, below 0.19.
    EXPECT_NEAR(Code39NarrowBarMm(code25, label), 0.18646, 1e-5);
    EXPECT_NEAR(Code39NarrowBarMm(code60, label), 0.08224, 1e-5);
    // Lower case measures like upper case, since both draw the same bars.
    EXPECT_NEAR(Code39NarrowBarMm(code24.toLower(), label), 0.19347, 1e-5);

    TWorksheet s(QStringLiteral("S"));
    // Column widths from which the label's 117 + 19 + 117 pixels come.
    s.ColumnWidths = {{1, 16}, {2, 2}, {3, 16}};
    // The area A3:C6 matches the label's barcode area.
    s.MergeCells({3, 1, 6, 3});
    const struct {
        QString text;
        int row, column;
        bool drawn;
        TBarcodeRefusal refusal;
    } cases[] = {
        {code24, 3, 1, true, TBarcodeRefusal::None},
        {code25, 3, 1, false, TBarcodeRefusal::TooNarrow},
        {code60, 3, 1, false, TBarcodeRefusal::TooNarrow},
        {QStringLiteral("A*B"), 3, 1, false, TBarcodeRefusal::Unencodable},
        // A default cell (64 pixels, 16.93 mm): 3 characters fit (0.232 mm), 5 do not (0.171 mm).
        {QStringLiteral("ROW"), 9, 9, true, TBarcodeRefusal::None},
        {QStringLiteral("STAMP"), 9, 9, false, TBarcodeRefusal::TooNarrow},
    };
    size_t pictures = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starting from Unencodable means a drawn case must actively report None.
        TBarcodeRefusal refusal = TBarcodeRefusal::Unencodable;
        EXPECT_EQ(InsertBarcodePicture(s, c.row, c.column, c.text, &refusal), c.drawn);
        EXPECT_EQ(refusal, c.refusal);
        pictures += c.drawn;
        // A refused insert adds no picture, so the count grows only with drawn cases.
        EXPECT_EQ(s.Pictures.size(), pictures);
    }
}

// A QR code over an area five times as wide as high (8 columns of 64 pixels, 5 rows of 20)
// stays square: a one-cell picture at the area's corner as high as the area, 100 pixels.
TEST(QrCode, KeepsItsAspectOverAWideArea)
{
    // The area A2:H6 is 8 × 64 = 512 pixels wide and 5 × 20 = 100 high. The shorter side, 100,
    // sets the square.
    TWorksheet s(QStringLiteral("S"));
    s.MergeCells({2, 1, 6, 8});
    ASSERT_TRUE(InsertQrCodePicture(s, 2, 1, QStringLiteral("HELLO")));
    ASSERT_EQ(s.Pictures.size(), 1u);
    const TSheetPicture &p = s.Pictures[0];
    // A one-cell anchor at the area's corner with an explicit extent keeps the picture square
    // instead of stretching it over the area.
    EXPECT_EQ(p.Anchor, TPictureAnchor::OneCell);
    EXPECT_EQ(p.Cells, (TCellRange{2, 1, 2, 1}));
    EXPECT_EQ(p.OffsetX, 0);
    EXPECT_EQ(p.OffsetY, 0);
    // Extents are in EMU, so 100 pixels × 9525 each.
    EXPECT_EQ(p.ExtentX, 100 * 9525);
    EXPECT_EQ(p.ExtentY, 100 * 9525);
    // A tall area: as wide as the area (one column of 64 pixels).
    TWorksheet tall(QStringLiteral("T"));
    // The area A1:A10 is 64 wide and 200 high, so this time the width, 64, sets the side.
    tall.MergeCells({1, 1, 10, 1});
    ASSERT_TRUE(InsertQrCodePicture(tall, 1, 1, QStringLiteral("HELLO")));
    EXPECT_EQ(tall.Pictures[0].ExtentX, 64 * 9525);
    EXPECT_EQ(tall.Pictures[0].ExtentY, 64 * 9525);
}

TEST(QrCode, SymbolSizesAndFinderPatterns)
{
    std::vector<std::vector<bool>> m;
    const struct {
        QString text;
        // Version 1 is 17 + 4 = 21 modules, version 2 is 25 and version 3 is 29.
        int size; // modules: 17 + 4 × version
    } cases[] = {
        {QStringLiteral("HELLO"), 21},                  // version 1
        {QString(20, u'a'), 25},                         // 20 bytes at level M need version 2
        {QStringLiteral("https://example.com/商品/0001"), 29},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_TRUE(EncodeQrCode(c.text, m));
        ASSERT_EQ(int(m.size()), c.size);
        // The three finder patterns: a dark 7×7 ring around a dark 3×3 centre.
        const int n = c.size;
        // The finders sit at the top-left, top-right and bottom-left corners, each occupying 7 × 7
        // modules.
        for (const auto &[r0, c0] : {std::pair{0, 0}, std::pair{0, n - 7}, std::pair{n - 7, 0}})
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 7; ++k) {
                    const bool ring = r == 0 || r == 6 || k == 0 || k == 6;
                    const bool centre = r >= 2 && r <= 4 && k >= 2 && k <= 4;
                    EXPECT_EQ(m[size_t(r0 + r)][size_t(c0 + k)], ring || centre);
                }
        // Timing pattern on row 6.
        for (int k = 8; k < n - 8; ++k)
            EXPECT_EQ(m[6][size_t(k)], k % 2 == 0);
    }
    // 8000 characters cannot fit in any symbol, so encoding fails.
    EXPECT_FALSE(EncodeQrCode(QString(8000, u'x'), m));
    const QImage image = DrawQrCode(QStringLiteral("HELLO"), 3);
    // DrawQrCode adds 4 quiet modules on each side at 3 pixels per module: (21 + 8) × 3 = 87
    // pixels.
    EXPECT_EQ(image.width(), (21 + 8) * 3);
    // Module (4, 4) is the first finder's corner, starting at pixel 4 × 3 = 12.
    EXPECT_LT(qGray(image.pixel(12, 12)), 128);  // first finder's corner
    EXPECT_GT(qGray(image.pixel(11, 11)), 128);  // quiet zone
    TWorksheet s(QStringLiteral("S"));
    EXPECT_TRUE(InsertQrCodePicture(s, 1, 1, QStringLiteral("HELLO")));
    // A text that cannot be encoded makes the insert fail without adding a picture.
    EXPECT_FALSE(InsertQrCodePicture(s, 1, 1, QString(8000, u'x')));
    EXPECT_EQ(s.Pictures.size(), 1u);
}

} // namespace

namespace {

// A progress window that keeps what it was told.
struct TProgressLog {
    // Written by TLoggedProgressWindow and read after each fill. Every field holds only the last
    // value it was told.
    QString baseCaption, caption;
    int maximum = 0, position = 0;
    bool shown = false, closed = false;
};

class TLoggedProgressWindow : public TProgressWindow {
public:
    explicit TLoggedProgressWindow(TProgressLog &log) : m_log(log) {}
    void SetCaption(const QString &caption) override
    {
        m_log.caption = caption;
        // BaseCaption is read when the caption is set, which captures what the fill assigned to
        // it.
        m_log.baseCaption = BaseCaption;
    }
    QString Caption() const override { return m_log.caption; }
    void SetBar(int, int maximum, int position) override
    {
        m_log.maximum = maximum;
        m_log.position = position;
    }
    void SetBarVisible(bool) override {}
    void ShowWindow() override { m_log.shown = true; }
    void CloseWindow() override { m_log.closed = true; }

private:
    // The window holds a reference only, so the log must outlive every window that the factory
    // makes.
    TProgressLog &m_log;
};

TEST_F(TemplateFill, AFillShowsItsProgressAndClosesItAlsoWhenTheResultIsNotSaved)
{
    FreeObjectPools();
    TProgressLog log;
    SetProgressWindowFactory([&log] { return std::make_unique<TLoggedProgressWindow>(log); });
    const QString file = saveTemplate(QStringLiteral("p.xlsx"), {{1, 1, QStringLiteral("{0:单号}")},
                                                                 {2, 1, QStringLiteral("{2:商品}")}});
    TClientDataSet detail;
    defineFields(detail, {{"Goods", TFieldType::WideString}});
    appendRows(detail, {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
    labels(detail, {"商品"});
    // One pass saves the result and one cancels the save dialog; both must show and close the
    // window.
    for (const QString &chosen : {dir.filePath(QStringLiteral("out")), QString()}) {
        SCOPED_TRACE(chosen.toStdString());
        // The log is reset per pass, so each pass proves its own show and close.
        log = {};
        answer = chosen;
        // The fill succeeds only when a file name was given.
        EXPECT_EQ(FillExcelTemplate(nullptr, &detail, file, QStringLiteral("out"), FillModeSave), !chosen.isEmpty());
        EXPECT_TRUE(log.shown);
        EXPECT_EQ(log.baseCaption, u"填充数据");
        // Three detail records mean the maximum is at least 3.
        EXPECT_GE(log.maximum, 3); // at least a step per record
        EXPECT_TRUE(log.closed);   // given back before the file dialog or on the way out
    }
    FreeObjectPools();
    SetProgressWindowFactory({});
}

} // namespace
