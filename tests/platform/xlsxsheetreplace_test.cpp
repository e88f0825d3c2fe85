// Writing result sheets into a workbook the user made elsewhere: a workbook openpyxl wrote
// (four sheets, a picture and a chart, defined names global and local, merged cells, widths,
// fonts, a note on the old result sheet, a calculation chain, optionally macros) gets a result
// sheet replaced and one added. openpyxl and Python's zipfile then read the file as the
// user's spreadsheet program would: the result sheets hold what was written, everything else
// is as it was, down to the stored bytes of every untouched zip entry.
#include "platform/errors.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxsheetreplace.h"
#include "tests/support/outsidereaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString ResultName = QStringLiteral("凭证(标准格式)列表");
const QString BookName = QStringLiteral("账簿");

// The user's workbook. argv[2] "xlsm" makes it macro-enabled (a vbaProject part, its
// relationship and content types, as Excel stores them).
const char *const BuildWorkbook = R"py(
import io, sys, zipfile, openpyxl
from PIL import Image as PILImage
from openpyxl.styles import Font, Border, Side, Alignment
from openpyxl.drawing.image import Image
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName

wb = openpyxl.Workbook()
intro = wb.active
intro.title = "说明"
intro["A1"] = "本簿说明"
intro.merge_cells("A1:C1")
intro.column_dimensions["B"].width = 30
data = wb.create_sheet("数据")
for r, row in enumerate([["编号", "金额"], [1, 10.5], [2, 20], [3, 30]], start=1):
    for c, v in enumerate(row, start=1):
        data.cell(row=r, column=c, value=v)
data["A1"].font = Font(bold=True, size=14, color="FF0000FF")
data["B2"].number_format = "0.00"
data["B3"].border = Border(bottom=Side(style="thick"))
data["C2"] = "=B2*2"
data.column_dimensions["A"].width = 12
buf = io.BytesIO()
PILImage.new("RGB", (8, 6), (0, 128, 255)).save(buf, "PNG")
data.add_image(Image(io.BytesIO(buf.getvalue())), "E2")
chart = BarChart()
chart.add_data(Reference(data, min_col=2, min_row=1, max_row=4), titles_from_data=True)
data.add_chart(chart, "E10")
old = wb.create_sheet("凭证(标准格式)列表")
old["A1"] = "上次的结果"
old["B5"] = 99
old.merge_cells("A1:D1")
old.column_dimensions["A"].width = 3
old.column_dimensions["C"].width = 25
old["A1"].comment = Comment("旧批注", "someone")
extra = wb.create_sheet("附表")
extra["A1"] = "附"
extra.print_area = "A1:B2"
wb.defined_names.append(DefinedName("单价", attr_text="'数据'!$B$2:$B$4"))
wb.defined_names.append(DefinedName("本表", localSheetId=1, attr_text="'数据'!$A$1"))
wb.active = 1
wb.save(sys.argv[1])

# What openpyxl does not write: a calculation chain and, for .xlsm, the macro project.
src = zipfile.ZipFile(sys.argv[1])
entries = [(i, src.read(i.filename)) for i in src.infolist()]
src.close()
macro = sys.argv[2] == "xlsm"
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for info, body in entries:
    if info.filename == "[Content_Types].xml":
        body = body.replace(b"</Types>", b'<Override PartName="/xl/calcChain.xml" '
            b'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
        if macro:
            body = body.replace(b"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                                b"application/vnd.ms-excel.sheet.macroEnabled.main+xml")
            body = body.replace(b"<Override", b'<Default Extension="bin" '
                                b'ContentType="application/vnd.ms-office.vbaProject"/><Override', 1)
    if info.filename == "xl/_rels/workbook.xml.rels":
        extra = b'<Relationship Id="rId90" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>'
        if macro:
            extra += b'<Relationship Id="rId91" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/>'
        body = body.replace(b"</Relationships>", extra + b"</Relationships>")
    out.writestr(info, body)
out.writestr("xl/calcChain.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="C2" i="2"/></calcChain>')
if macro:
    stored = zipfile.ZipInfo("xl/vbaProject.bin")
    stored.compress_type = zipfile.ZIP_STORED
    out.writestr(stored, bytes(range(256)) * 40)
out.close()
print("{}")
)py";

// The package entries (stored bytes as CRC, sizes and method, and the inflated text for XML),
// and what openpyxl reads: sheets in order, the active one, defined names, and for each cell
// its value, font, borders, alignment; merges, widths, heights.
const char *const Inspect = R"py(
import sys, json, zipfile, base64, openpyxl
z = zipfile.ZipFile(sys.argv[1])
entries = {}
for i in z.infolist():
    body = z.read(i.filename)
    entries[i.filename] = {"crc": i.CRC, "size": i.compress_size, "method": i.compress_type,
                           "text": body.decode("utf-8", "replace") if i.filename.endswith((".xml", ".rels")) else "",
                           "b64": base64.b64encode(body).decode()}
wb = openpyxl.load_workbook(sys.argv[1])
def side(s):
    return s.style if s is not None and s.style is not None else ""
sheets = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            cells[c.coordinate] = {"value": c.value if not hasattr(c.value, "isoformat") else c.value.isoformat(),
                "bold": bool(c.font.b), "size": c.font.sz, "color": c.font.color.rgb if c.font.color is not None and isinstance(c.font.color.rgb, str) else "",
                "format": c.number_format,
                "border": [side(c.border.left), side(c.border.right), side(c.border.top), side(c.border.bottom)],
                "h": c.alignment.horizontal or "", "v": c.alignment.vertical or "", "wrap": bool(c.alignment.wrap_text)}
    sheets.append({"name": ws.title, "cells": cells,
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
        "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
        "images": len(ws._images), "charts": len(ws._charts),
        "comments": sum(1 for row in ws.iter_rows() for c in row if c.comment is not None),
        "print_area": ",".join(ws.print_area) if ws.print_area else ""})
names = [[d.name, d.localSheetId if d.localSheetId is not None else -1, d.attr_text] for d in wb.defined_names.definedName]
print(json.dumps({"entries": entries, "sheets": sheets, "active": wb.active.title, "names": names}))
)py";

QJsonObject inspect(const QString &file)
{
    return RunPythonJson(QString::fromUtf8(Inspect), {file}).object();
}

QJsonObject sheetNamed(const QJsonObject &book, const QString &name)
{
    for (const QJsonValue &s : book[QStringLiteral("sheets")].toArray())
        if (s[QStringLiteral("name")].toString() == name)
            return s.toObject();
    return {};
}

QStringList sheetNames(const QJsonObject &book)
{
    QStringList names;
    for (const QJsonValue &s : book[QStringLiteral("sheets")].toArray())
        names << s[QStringLiteral("name")].toString();
    return names;
}

QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A result sheet as the voucher layout builds one: a bold 28-point title over merged
// columns, the date under a double line, bordered, wrapped, centred line cells, widths and
// heights.
TWorksheet voucherSheet()
{
    TWorksheet s(ResultName);
    s.ColumnWidths[1] = 1;
    for (int c = 2; c <= 12; ++c)
        s.ColumnWidths[c] = 7;
    s.ColumnWidths.erase(3); // column C: the old sheet's width stays
    s.SetText(3, 2, QStringLiteral("记账凭证"));
    s.MergeCells({3, 2, 3, 12});
    s.UpdateStyle({3, 2, 3, 12}, [](TCellStyle &st) {
        st.Bold = true;
        st.FontSize = 28;
        st.Horizontal = THorizontalAlignment::Center;
    });
    s.RowHeights[3] = 32;
    s.SetText(4, 6, QStringLiteral("2024-03-05"));
    s.MergeCells({4, 6, 4, 8});
    s.UpdateStyle({4, 6, 4, 8}, [](TCellStyle &st) {
        st.BorderTop = TBorderWeight::Double;
        st.Horizontal = THorizontalAlignment::Center;
    });
    s.SetText(6, 2, QStringLiteral("摘要很长需要折行显示的一段文字"));
    s.MergeCells({6, 2, 6, 4});
    s.UpdateStyle({6, 2, 6, 4}, [](TCellStyle &st) {
        st.BorderLeft = st.BorderRight = st.BorderTop = st.BorderBottom = TBorderWeight::Thin;
        st.WrapText = true;
        st.Vertical = TVerticalAlignment::Center;
    });
    s.SetNumber(6, 10, 100.5);
    s.RowHeights[6] = 30;
    return s;
}

TWorksheet bookSheet()
{
    TWorksheet s(BookName);
    s.SetText(1, 1, QStringLiteral("总科目"));
    s.SetText(1, 2, QStringLiteral("余额"));
    s.UpdateStyle({1, 1, 1, 2}, [](TCellStyle &st) { st.Bold = true; });
    s.SetText(2, 1, QStringLiteral("现金"));
    s.SetNumber(2, 2, 201);
    s.ColumnWidths[2] = 10;
    // A 1×1 PNG over A4:B5.
    TSheetPicture logo;
    logo.Cells = {4, 1, 5, 2};
    logo.Image = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    logo.PixelWidth = logo.PixelHeight = 1;
    s.Pictures.push_back(logo);
    return s;
}

class SheetReplaceTest : public ::testing::Test {
protected:
    QString makeWorkbook(const char *kind = "xlsx")
    {
        const QString file = dir.filePath(QStringLiteral("用户的账.") + QString::fromLatin1(kind));
        RunPythonJson(QString::fromUtf8(BuildWorkbook), {file, QString::fromLatin1(kind)});
        return file;
    }
    void TearDown() override { SetWorkbookRewriteBeforeRename({}); }
    QTemporaryDir dir;
};

// The parts the rewrite is allowed to change; every other entry keeps its stored bytes.
const QStringList ChangedParts = {QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/workbook.xml"),
                                  QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/styles.xml"),
                                  QStringLiteral("xl/worksheets/sheet3.xml")};

// Dropped: the calculation chain, and the old result sheet's relationships with the note and
// its drawing, which nothing else refers to.
const QStringList DroppedParts = {QStringLiteral("xl/calcChain.xml"), QStringLiteral("xl/worksheets/_rels/sheet3.xml.rels"),
                                  QStringLiteral("xl/comments/comment1.xml"),
                                  QStringLiteral("xl/drawings/commentsDrawing1.vml")};

void expectUntouchedEntriesKept(const QJsonObject &before, const QJsonObject &after)
{
    const QJsonObject was = before[QStringLiteral("entries")].toObject();
    const QJsonObject now = after[QStringLiteral("entries")].toObject();
    for (auto it = was.begin(); it != was.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (DroppedParts.contains(it.key()))
            EXPECT_FALSE(now.contains(it.key()));
        if (ChangedParts.contains(it.key()) || DroppedParts.contains(it.key()))
            continue;
        ASSERT_TRUE(now.contains(it.key()));
        const QJsonObject a = it.value().toObject(), b = now[it.key()].toObject();
        EXPECT_EQ(a[QStringLiteral("b64")], b[QStringLiteral("b64")]);
        // Same compressed size and method: the entry was copied as stored, not compressed anew.
        EXPECT_EQ(a[QStringLiteral("crc")], b[QStringLiteral("crc")]);
        EXPECT_EQ(a[QStringLiteral("size")], b[QStringLiteral("size")]);
        EXPECT_EQ(a[QStringLiteral("method")], b[QStringLiteral("method")]);
    }
}

TEST_F(SheetReplaceTest, ReplacesInPlaceAddsBeforeActiveAndKeepsEverythingElse)
{
    const QString file = makeWorkbook();
    const QJsonObject before = inspect(file);
    ASSERT_EQ(sheetNames(before), (QStringList{QStringLiteral("说明"), QStringLiteral("数据"), ResultName,
                                               QStringLiteral("附表")}));
    ASSERT_TRUE(before[QStringLiteral("entries")].toObject().contains(QStringLiteral("xl/worksheets/sheet3.xml")));

    const TWorksheet voucher = voucherSheet(), book = bookSheet();
    WriteSheetsIntoWorkbookFile(file, {&voucher, &book});
    const QJsonObject after = inspect(file);

    // The result sheet in its place, the new one before the active sheet, which stays active.
    EXPECT_EQ(sheetNames(after), (QStringList{QStringLiteral("说明"), BookName, QStringLiteral("数据"), ResultName,
                                              QStringLiteral("附表")}));
    EXPECT_EQ(after[QStringLiteral("active")].toString(), QStringLiteral("数据"));

    // Names still point at their sheets: the local name of 数据 and 附表's print area moved on.
    QJsonArray names = after[QStringLiteral("names")].toArray();
    QStringList described;
    for (const QJsonValue &n : names) {
        const QJsonArray a = n.toArray();
        const int local = a[1].toInt();
        described << a[0].toString() + u'@' + (local < 0 ? QStringLiteral("*") : sheetNames(after).value(local)) +
                         u'=' + a[2].toString();
    }
    EXPECT_TRUE(described.contains(QStringLiteral("单价@*='数据'!$B$2:$B$4"))) << described.join(u' ').toStdString();
    EXPECT_TRUE(described.contains(QStringLiteral("本表@数据='数据'!$A$1"))) << described.join(u' ').toStdString();
    EXPECT_EQ(sheetNamed(after, QStringLiteral("附表"))[QStringLiteral("print_area")].toString(),
              QStringLiteral("$A$1:$B$2"));

    expectUntouchedEntriesKept(before, after);
    // The other sheets read as before: values, fonts, borders, formats, picture and chart.
    for (const char *name : {"说明", "数据", "附表"}) {
        SCOPED_TRACE(name);
        const QJsonObject a = sheetNamed(before, QString::fromUtf8(name)), b = sheetNamed(after, QString::fromUtf8(name));
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(sheetNamed(after, QStringLiteral("数据"))[QStringLiteral("images")].toInt(), 1);
    EXPECT_EQ(sheetNamed(after, QStringLiteral("数据"))[QStringLiteral("charts")].toInt(), 1);

    // The calculation chain and the old note are gone with their relationships and content
    // types.
    const QJsonObject entries = after[QStringLiteral("entries")].toObject();
    for (const char *part : {"[Content_Types].xml", "xl/_rels/workbook.xml.rels"})
        for (const char *word : {"calcChain", "comment1"})
            EXPECT_FALSE(entries[QString::fromLatin1(part)][QStringLiteral("text")].toString().contains(
                QString::fromLatin1(word)))
                << part << " " << word;
    EXPECT_EQ(sheetNamed(after, ResultName)[QStringLiteral("comments")].toInt(), 0);
}

TEST_F(SheetReplaceTest, ResultSheetReadsBackWithItsLayout)
{
    const QString file = makeWorkbook();
    const TWorksheet voucher = voucherSheet(), book = bookSheet();
    WriteSheetsIntoWorkbookFile(file, {&voucher, &book});
    const QJsonObject result = sheetNamed(inspect(file), ResultName);
    const QJsonObject cells = result[QStringLiteral("cells")].toObject();

    // Nothing of the old sheet is left but the widths the new one does not set.
    EXPECT_FALSE(cells.contains(QStringLiteral("B5")));
    EXPECT_EQ(result[QStringLiteral("merges")].toArray(),
              (QJsonArray{QStringLiteral("B3:L3"), QStringLiteral("B6:D6"), QStringLiteral("F4:H4")}));
    const QJsonObject widths = result[QStringLiteral("widths")].toObject();
    EXPECT_DOUBLE_EQ(widths[QStringLiteral("A")].toDouble(), 1);
    EXPECT_DOUBLE_EQ(widths[QStringLiteral("B")].toDouble(), 7);
    EXPECT_DOUBLE_EQ(widths[QStringLiteral("C")].toDouble(), 25);
    EXPECT_DOUBLE_EQ(widths[QStringLiteral("D")].toDouble(), 7); // D to L share one entry
    const QJsonObject heights = result[QStringLiteral("heights")].toObject();
    EXPECT_DOUBLE_EQ(heights[QStringLiteral("3")].toDouble(), 32);
    EXPECT_DOUBLE_EQ(heights[QStringLiteral("6")].toDouble(), 30);

    const QJsonObject title = cells[QStringLiteral("B3")].toObject();
    EXPECT_EQ(title[QStringLiteral("value")].toString(), QStringLiteral("记账凭证"));
    EXPECT_TRUE(title[QStringLiteral("bold")].toBool());
    EXPECT_DOUBLE_EQ(title[QStringLiteral("size")].toDouble(), 28);
    EXPECT_EQ(title[QStringLiteral("h")].toString(), QStringLiteral("center"));

    // The double line over each cell of the merged date, nothing on its other edges.
    for (const char *ref : {"F4", "G4", "H4"}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(cells[QString::fromLatin1(ref)][QStringLiteral("border")].toArray(),
                  (QJsonArray{QString(), QString(), QStringLiteral("double"), QString()}));
    }
    EXPECT_EQ(cells[QStringLiteral("F4")][QStringLiteral("value")].toString(), QStringLiteral("2024-03-05"));

    const QJsonObject line = cells[QStringLiteral("B6")].toObject();
    EXPECT_EQ(line[QStringLiteral("border")].toArray(),
              (QJsonArray{QStringLiteral("thin"), QStringLiteral("thin"), QStringLiteral("thin"), QStringLiteral("thin")}));
    EXPECT_TRUE(line[QStringLiteral("wrap")].toBool());
    EXPECT_EQ(line[QStringLiteral("v")].toString(), QStringLiteral("center"));
    EXPECT_FALSE(line[QStringLiteral("bold")].toBool());
    EXPECT_DOUBLE_EQ(cells[QStringLiteral("J6")][QStringLiteral("value")].toDouble(), 100.5);

    const QJsonObject added = sheetNamed(inspect(file), BookName);
    EXPECT_TRUE(added[QStringLiteral("cells")][QStringLiteral("A1")][QStringLiteral("bold")].toBool());
    EXPECT_EQ(added[QStringLiteral("cells")][QStringLiteral("A2")][QStringLiteral("value")].toString(),
              QStringLiteral("现金"));
    EXPECT_DOUBLE_EQ(added[QStringLiteral("widths")][QStringLiteral("B")].toDouble(), 10);
    EXPECT_EQ(added[QStringLiteral("images")].toInt(), 1);
}

TEST_F(SheetReplaceTest, RunningTwiceGivesTheSameSheetsNeverADoubledOne)
{
    const QString file = makeWorkbook();
    const TWorksheet voucher = voucherSheet(), book = bookSheet();
    WriteSheetsIntoWorkbookFile(file, {&voucher, &book});
    const QJsonObject first = inspect(file);
    WriteSheetsIntoWorkbookFile(file, {&voucher, &book});
    const QJsonObject second = inspect(file);

    EXPECT_EQ(sheetNames(second), sheetNames(first));
    EXPECT_EQ(second[QStringLiteral("active")], first[QStringLiteral("active")]);
    // Every part is the same: sheets, styles (no second copy of the formats), workbook.
    EXPECT_EQ(second[QStringLiteral("entries")].toObject().keys(), first[QStringLiteral("entries")].toObject().keys());
    const QJsonObject a = first[QStringLiteral("entries")].toObject(), b = second[QStringLiteral("entries")].toObject();
    for (auto it = a.begin(); it != a.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(it.value()[QStringLiteral("b64")], b[it.key()][QStringLiteral("b64")]);
    }
    // Sheet names differing only in case are the same sheet.
    TWorksheet latin(QStringLiteral("RESULT"));
    latin.SetText(1, 1, QStringLiteral("x"));
    TWorksheet lower(QStringLiteral("result"));
    lower.SetText(1, 1, QStringLiteral("y"));
    WriteSheetsIntoWorkbookFile(file, {&latin});
    WriteSheetsIntoWorkbookFile(file, {&lower});
    const QJsonObject third = inspect(file);
    EXPECT_EQ(sheetNames(third).filter(QStringLiteral("result"), Qt::CaseInsensitive),
              QStringList{QStringLiteral("result")});
    EXPECT_EQ(sheetNamed(third, QStringLiteral("result"))[QStringLiteral("cells")][QStringLiteral("A1")]
                  [QStringLiteral("value")]
                      .toString(),
              QStringLiteral("y"));
}

TEST_F(SheetReplaceTest, MacroWorkbookKeepsItsMacrosAndType)
{
    const QString file = makeWorkbook("xlsm");
    const QJsonObject before = inspect(file);
    const TWorksheet voucher = voucherSheet();
    WriteSheetsIntoWorkbookFile(file, {&voucher});
    const QJsonObject after = inspect(file);
    expectUntouchedEntriesKept(before, after);
    const QJsonObject entries = after[QStringLiteral("entries")].toObject();
    ASSERT_TRUE(entries.contains(QStringLiteral("xl/vbaProject.bin")));
    EXPECT_EQ(entries[QStringLiteral("xl/vbaProject.bin")][QStringLiteral("method")].toInt(), 0); // still stored
    const QString types = entries[QStringLiteral("[Content_Types].xml")][QStringLiteral("text")].toString();
    EXPECT_TRUE(types.contains(QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml")));
    EXPECT_TRUE(types.contains(QStringLiteral("application/vnd.ms-office.vbaProject")));
    EXPECT_TRUE(entries[QStringLiteral("xl/_rels/workbook.xml.rels")][QStringLiteral("text")].toString().contains(
        QStringLiteral("vbaProject.bin")));
}

// A workbook without a view opens on its first sheet: the new sheet goes before it and the
// first sheet stays the one shown.
TEST_F(SheetReplaceTest, WorkbookWithoutViewKeepsItsFirstSheetActive)
{
    const QString file = makeWorkbook();
    RunPythonJson(QStringLiteral(R"py(
import re, sys, zipfile
src = zipfile.ZipFile(sys.argv[1])
entries = [(i, src.read(i.filename)) for i in src.infolist()]
src.close()
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for info, body in entries:
    if info.filename == "xl/workbook.xml":
        body = re.sub(rb"<bookViews>.*</bookViews>", b"", body)
    out.writestr(info, body)
out.close()
print("{}")
)py"),
                  {file});
    const TWorksheet book = bookSheet();
    WriteSheetsIntoWorkbookFile(file, {&book});
    const QJsonObject after = inspect(file);
    EXPECT_EQ(sheetNames(after).mid(0, 2), (QStringList{BookName, QStringLiteral("说明")}));
    EXPECT_EQ(after[QStringLiteral("active")].toString(), QStringLiteral("说明"));
}

// Whatever stops the write, the user's file is left exactly as it was.
TEST_F(SheetReplaceTest, FailuresLeaveTheFileUnchanged)
{
    const QString file = makeWorkbook();
    const QByteArray original = fileBytes(file);
    const TWorksheet voucher = voucherSheet();

    SetWorkbookRewriteBeforeRename([] { throw EAppError(QStringLiteral("disk full")); });
    EXPECT_THROW(WriteSheetsIntoWorkbookFile(file, {&voucher}), EAppError);
    SetWorkbookRewriteBeforeRename({});
    EXPECT_EQ(fileBytes(file), original);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    TWorksheet badName(QStringLiteral("a/b"));
    EXPECT_THROW(WriteSheetsIntoWorkbookFile(file, {&badName}), EAppError);
    TWorksheet twice(ResultName);
    EXPECT_THROW(WriteSheetsIntoWorkbookFile(file, {&voucher, &twice}), EAppError);
    EXPECT_EQ(fileBytes(file), original);

    // Not a workbook at all: refused with the file named, nothing written.
    const QString text = dir.filePath(QStringLiteral("not.xlsx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    f.close();
    try {
        WriteSheetsIntoWorkbookFile(text, {&voucher});
        ADD_FAILURE() << "no error";
    } catch (const EAppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("not.xlsx"))) << e.message().toStdString();
    }
    EXPECT_EQ(fileBytes(text), QByteArray("plain text"));
}

TEST_F(SheetReplaceTest, LockFileOfAnotherProgramRefuses)
{
    const QString file = makeWorkbook();
    const QByteArray original = fileBytes(file);
    const TWorksheet voucher = voucherSheet();
    // LibreOffice's lock, Excel's owner file, and Excel's for a long name (two letters cut).
    const QString name = QFileInfo(file).fileName();
    for (const QString &lock : {QStringLiteral(".~lock.") + name + u'#', QStringLiteral("~$") + name,
                                QStringLiteral("~$") + name.mid(2)}) {
        SCOPED_TRACE(lock.toStdString());
        QFile l(dir.filePath(lock));
        ASSERT_TRUE(l.open(QIODevice::WriteOnly));
        l.close();
        try {
            WriteSheetsIntoWorkbookFile(file, {&voucher});
            ADD_FAILURE() << "no error";
        } catch (const EAppError &e) {
            EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("其他程序"))) << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(file), original);
        QFile::remove(dir.filePath(lock));
    }
    // Another workbook's lock does not count.
    QFile other(dir.filePath(QStringLiteral(".~lock.其他.xlsx#")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_NO_THROW(WriteSheetsIntoWorkbookFile(file, {&voucher}));
}

} // namespace
