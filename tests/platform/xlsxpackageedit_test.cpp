// Editing a workbook file in place: a workbook openpyxl wrote (values of every kind, formulas
// on two sheets, merged areas, a conditional format, a validation, print titles and area, a
// logo anchored by one cell and a picture anchored by two, a note, links, a table and a chart)
// is edited and saved, and openpyxl reads the result back as the user's spreadsheet program
// would see it.
#include "platform/errors.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxpackageedit.h"
#include "tests/support/outsidereaders.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>

namespace {

// A 4×4 red PNG.
const char *const MakePng = R"py(
import io
from PIL import Image as PILImage
def png_bytes():
    b = io.BytesIO()
    PILImage.new("RGB", (4, 4), (255, 0, 0)).save(b, "PNG")
    return b.getvalue()
)py";

// The workbook a user might have designed as a template.
const char *const BuildTemplate = R"py(
import sys, io, json, datetime, openpyxl
from openpyxl.styles import Font, PatternFill
from openpyxl.drawing.image import Image
from openpyxl.drawing.spreadsheet_drawing import TwoCellAnchor, AnchorMarker
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table
from openpyxl.comments import Comment
from openpyxl.chart import BarChart, Reference
from openpyxl.worksheet.hyperlink import Hyperlink
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = "Title"
ws["A1"].font = Font(bold=True)
ws.merge_cells("A1:C1")
for col, text in zip("ABCD", ["Item", "Qty", "Price", "Total"]):
    ws[col + "2"] = text
ws["A3"] = "pen"
ws["B3"] = 2
ws["C3"] = 1.5
ws["C3"].number_format = "0.00"
ws["C3"].font = Font(italic=True)
ws["D3"] = "=B3*C3"
ws["E3"] = datetime.datetime(2024, 5, 17)
ws["E3"].number_format = "yyyy-mm-dd"
ws["F3"] = True
ws["G3"] = "00123"
ws["G3"].number_format = "@"
ws["A4"] = "sum"
ws["D4"] = "=SUM(D3:D3)"
ws["A5"] = "Footer"
ws.merge_cells("A5:B5")
ws.row_dimensions[3].height = 30
ws.conditional_formatting.add("D3", CellIsRule(operator="greaterThan", formula=["D$2"],
                              fill=PatternFill("solid", start_color="FFFF00", end_color="FFFF00")))
dv = DataValidation(type="whole", operator="greaterThan", formula1="0")
dv.add("B3")
ws.add_data_validation(dv)
ws.print_title_rows = "2:2"
ws.print_area = "A1:D5"
logo = Image(io.BytesIO(png_bytes()))
logo.anchor = "F6"
ws.add_image(logo)
picture = Image(io.BytesIO(png_bytes()))
picture.anchor = TwoCellAnchor(_from=AnchorMarker(col=0, row=5), to=AnchorMarker(col=2, row=7))
ws.add_image(picture)
ws["A5"].comment = Comment("note", "me")
ws["C5"].hyperlink = "https://example.com/"
ws.add_table(Table(displayName="Items", ref="A2:D3"))
chart = BarChart()
chart.add_data(Reference(ws, min_col=4, min_row=3, max_row=4))
ws.add_chart(chart, "H2")
summary = wb.create_sheet("Summary")
summary["A1"] = "=Data!D4"
summary["A2"] = "=SUM(Data!D3:D3)"
summary["A3"] = "=Data!A1"
summary["B1"].hyperlink = Hyperlink(ref="B1", location="Data!A5")
wb.active = 1
wb.save(sys.argv[1])
print("{}")
)py";

// What openpyxl reads from a workbook file.
const char *const Inspect = R"py(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": {}, "order": wb.sheetnames, "active": wb.index(wb.active)}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            v = c.value
            if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                v = v.isoformat()
            cells[c.coordinate] = {"v": v, "t": c.data_type, "fmt": c.number_format,
                                   "bold": bool(c.font.b), "italic": bool(c.font.i)}
    images = []
    for img in ws._images:
        a = img.anchor
        e = {"kind": type(a).__name__, "row": a._from.row + 1, "col": a._from.col + 1}
        if hasattr(a, "to") and a.to is not None:
            e["toRow"] = a.to.row + 1
            e["toCol"] = a.to.col + 1
        images.append(e)
    cf = []
    for r in ws.conditional_formatting:
        cf.append({"sqref": str(r.sqref), "formulas": [f for rule in r.rules for f in rule.formula]})
    charts = []
    for ch in ws._charts:
        charts.append({"row": ch.anchor._from.row + 1, "refs": [x.val.numRef.f for x in ch.series]})
    out["sheets"][ws.title] = {
        "cells": cells,
        "merges": sorted(str(m) for m in ws.merged_cells.ranges),
        "cf": cf,
        "dv": [str(d.sqref) for d in ws.data_validations.dataValidation],
        "images": images,
        "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height},
        "printTitles": ws.print_title_rows or "",
        "printArea": ",".join(ws.print_area) if ws.print_area else "",
        "notes": sorted(c.coordinate for row in ws.iter_rows() for c in row if c.comment),
        "links": sorted(c.coordinate for row in ws.iter_rows() for c in row if c.hyperlink),
        "locations": sorted(c.hyperlink.location for row in ws.iter_rows() for c in row
                            if c.hyperlink and c.hyperlink.location),
        "tables": sorted(t.ref for t in ws.tables.values()),
        "charts": charts,
    }
print(json.dumps(out))
)py";

// Each test gets a fresh temporary directory; templateBook and inspect write files into it and run
// Python scripts there through RunPythonJson.
class XlsxPackageEditTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    // Empty bytes when the file cannot be opened, so a failed read shows up as an empty package in
    // the checks that follow.
    QByteArray readFile(const QString &name) const
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QByteArray templateBook()
    {
        // The static keeps the bytes for the whole test program, so the template is built by
        // Python once and later tests reuse them even after the directory the file was written to
        // has been removed with an earlier fixture. If the script gives no file, the bytes stay
        // empty and the next call builds again.
        static QByteArray cached;
        if (cached.isEmpty()) {
            const QString file = path(QStringLiteral("template.xlsx"));
            RunPythonJson(QString::fromUtf8(MakePng) + QString::fromUtf8(BuildTemplate), {file});
            cached = readFile(file);
        }
        return cached;
    }

    // Writes the bytes under one fixed name, overwritten on each call, and returns what the
    // Inspect script prints: per sheet the cells, merges, formats, pictures, notes, links, tables
    // and charts as openpyxl reads them.
    QJsonObject inspect(const QByteArray &bytes)
    {
        const QString file = path(QStringLiteral("inspect.xlsx"));
        QFile f(file);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return RunPythonJson(QString::fromUtf8(Inspect), {file}).object();
    }
};

// Anchors in a fixed order, whatever order the drawing lists them in.
std::vector<TCellRange> sorted(std::vector<TCellRange> v)
{
    // std::tie compares the corners in order: first row, then first column, then last row and last
    // column.
    std::sort(v.begin(), v.end(), [](const TCellRange &a, const TCellRange &b) {
        return std::tie(a.Row1, a.Column1, a.Row2, a.Column2) < std::tie(b.Row1, b.Column1, b.Row2, b.Column2);
    });
    return v;
}

// Every entry by name, read with default limits; std::map orders the names, so two packages
// compare equal when they hold the same names with the same bytes, whatever order their zip lists
// them in.
std::map<QString, QByteArray> entries(const QByteArray &package)
{
    std::map<QString, QByteArray> out;
    TXlsxPackageReader reader(package, TXlsxReadLimits{});
    for (const QString &name : reader.EntryNames())
        out[name] = reader.Read(name);
    return out;
}

// A missing sheet or cell yields an empty object, so checks on it fail instead of throwing.
QJsonObject cell(const QJsonObject &book, const char *sheet, const char *ref)
{
    return book["sheets"][QLatin1String(sheet)]["cells"][QLatin1String(ref)].toObject();
}

// Entries that are not strings become empty strings.
QStringList strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}

// A package rebuilt with some entries replaced or added.
QByteArray withEntries(const QByteArray &package, const std::map<QString, QByteArray> &changes)
{
    std::map<QString, QByteArray> parts = entries(package);
    TXlsxPackageWriter writer;
    TXlsxPackageReader reader(package, TXlsxReadLimits{});
    // Keeps the package's own entry order and swaps in the changed bytes where a name matches.
    for (const QString &name : reader.EntryNames()) {
        const auto changed = changes.find(name);
        writer.Add(name, changed != changes.end() ? changed->second : parts[name]);
    }
    // Changes naming no existing entry are appended afterwards, in the map's name order.
    for (const auto &[name, bytes] : changes)
        if (!parts.count(name))
            writer.Add(name, bytes);
    return writer.Finish();
}

// Fails the test when the text to replace is absent, so XML that differs from what a test means to
// edit is reported instead of being left unchanged; every occurrence is replaced.
QByteArray replaced(QByteArray text, const QByteArray &what, const QByteArray &with)
{
    EXPECT_TRUE(text.contains(what)) << what.toStdString();
    return text.replace(what, with);
}

TEST_F(XlsxPackageEditTest, ReadsSheetsValuesFormulasAndFormats)
{
    TXlsxPackageEditor book(templateBook());
    EXPECT_EQ(book.SheetNames(), (QStringList{QStringLiteral("Data"), QStringLiteral("Summary")}));
    // Sheets are counted from 0 here: the template made the second sheet, Summary, active.
    EXPECT_EQ(book.ActiveSheet(), 1);
    EXPECT_FALSE(book.IsMacroEnabled());
    TXlsxSheetEditor &data = book.Sheet(0);
    EXPECT_EQ(data.Name(), u"Data");
    // Cell accessors take a row and column counted from 1, so (1, 1) is A1.
    EXPECT_EQ(data.Value(1, 1), TCellValue::FromText(QStringLiteral("Title")));
    EXPECT_EQ(data.Value(3, 2), TCellValue::FromNumber(2));
    EXPECT_EQ(data.Value(3, 3), TCellValue::FromNumber(1.5));
    EXPECT_EQ(data.Value(3, 5), TCellValue::FromDate(45429)); // 2024-05-17
    EXPECT_EQ(data.Value(3, 6), TCellValue::FromBoolean(true));
    EXPECT_EQ(data.Value(3, 7), TCellValue::FromText(QStringLiteral("00123")));
    EXPECT_TRUE(data.Value(3, 4).IsEmpty()); // a formula openpyxl wrote without its result
    // A cell far outside the data reads as empty rather than failing.
    EXPECT_TRUE(data.Value(40, 40).IsEmpty());
    // Formulas come back without their leading "=".
    EXPECT_EQ(data.Formula(3, 4), u"B3*C3");
    EXPECT_EQ(data.Formula(4, 4), u"SUM(D3:D3)");
    EXPECT_TRUE(data.Formula(3, 3).isEmpty());
    EXPECT_EQ(data.NumberFormat(3, 3), u"0.00");
    EXPECT_EQ(data.NumberFormat(3, 5), u"yyyy-mm-dd");
    EXPECT_EQ(data.NumberFormat(3, 7), u"@");
    // A cell with no number format of its own, and one that does not exist at all, both report
    // General.
    EXPECT_EQ(data.NumberFormat(3, 2), u"General");
    EXPECT_EQ(data.NumberFormat(40, 40), u"General");
    // The merged range holding the cell; a cell in no merge gets a range of itself alone.
    EXPECT_EQ(data.MergeArea(1, 2), (TCellRange{1, 1, 1, 3}));
    EXPECT_EQ(data.MergeArea(3, 2), (TCellRange{3, 2, 3, 2}));
    // The two-cell picture from openpyxl's (column 0, row 5) to (column 2, row 7) covers A6 to B7,
    // its end marker being the corner of the next cell; the logo anchored at F6 is one cell.
    EXPECT_EQ(sorted(data.PictureAnchors()), (std::vector<TCellRange>{{6, 1, 7, 2}, {6, 6, 6, 6}}));
    EXPECT_TRUE(book.Sheet(1).PictureAnchors().empty());
    EXPECT_EQ(book.Sheet(1).Formula(1, 1), u"Data!D4");
}

TEST_F(XlsxPackageEditTest, WritesTypedValuesKeepingStylesAndOtherParts)
{
    const QByteArray original = templateBook();
    TXlsxPackageEditor book(original);
    TXlsxSheetEditor &data = book.Sheet(0);
    // Markup characters, an escape-shaped run, a leading space and a line break, all of which must
    // survive writing and reading.
    data.SetValue(3, 1, TCellValue::FromText(QStringLiteral(" a & <b> _x0041_ \n line")));
    data.SetValue(3, 3, TCellValue::FromNumber(12.25)); // italic, "0.00"
    data.SetValue(3, 4, TCellValue::FromNumber(7));     // had a formula
    data.SetValue(3, 5, TCellValue::FromDate(45430.5));
    data.SetValue(3, 6, TCellValue::FromBoolean(false));
    data.SetValue(3, 7, TCellValue::FromText(QStringLiteral("00456")));
    data.SetValue(1, 1, TCellValue());                  // bold, emptied
    data.SetValue(8, 9, TCellValue::FromText(QStringLiteral("new")));
    // A formula written over a number empties the value, as the next checks show.
    data.SetFormula(3, 2, QStringLiteral("C3*2&\"<\""));     // had a number
    data.SetFormula(9, 4, QStringLiteral("SUM(D3:D4)"));     // a new cell
    EXPECT_EQ(data.Formula(3, 2), u"C3*2&\"<\"");
    EXPECT_TRUE(data.Value(3, 2).IsEmpty());
    EXPECT_EQ(data.Value(3, 1), TCellValue::FromText(QStringLiteral(" a & <b> _x0041_ \n line")));
    // Writing a value over a formula removes the formula.
    EXPECT_TRUE(data.Formula(3, 4).isEmpty());
    const QByteArray saved = book.Save();

    const QJsonObject read = inspect(saved);
    // openpyxl shows the package's "_xHHHH_" escapes as written, so only the markup is checked there.
    EXPECT_TRUE(cell(read, "Data", "A3")["v"].toString().startsWith(u" a & <b> _x"));
    EXPECT_TRUE(cell(read, "Data", "A3")["v"].toString().endsWith(u"_ \n line"));
    EXPECT_EQ(cell(read, "Data", "C3")["v"].toDouble(), 12.25);
    EXPECT_EQ(cell(read, "Data", "C3")["fmt"].toString(), u"0.00");
    EXPECT_TRUE(cell(read, "Data", "C3")["italic"].toBool());
    EXPECT_EQ(cell(read, "Data", "D3")["v"].toDouble(), 7);
    EXPECT_EQ(cell(read, "Data", "D3")["t"].toString(), u"n");
    // 45430.5 is the day after 2024-05-17 at noon.
    EXPECT_EQ(cell(read, "Data", "E3")["v"].toString(), u"2024-05-18T12:00:00");
    EXPECT_EQ(cell(read, "Data", "F3")["v"], QJsonValue(false));
    EXPECT_EQ(cell(read, "Data", "F3")["t"].toString(), u"b");
    EXPECT_EQ(cell(read, "Data", "G3")["v"].toString(), u"00456");
    EXPECT_EQ(cell(read, "Data", "G3")["t"].toString(), u"s");
    EXPECT_TRUE(cell(read, "Data", "A1")["v"].isNull());
    // The emptied A1 keeps its bold style; it is still listed because Inspect also lists styled
    // cells without a value.
    EXPECT_TRUE(cell(read, "Data", "A1")["bold"].toBool());
    EXPECT_EQ(cell(read, "Data", "I8")["v"].toString(), u"new");
    // A formula the edit did not touch is written out unchanged.
    EXPECT_EQ(cell(read, "Data", "D4")["v"].toString(), u"=SUM(D3:D3)");
    EXPECT_EQ(cell(read, "Data", "B3")["v"].toString(), u"=C3*2&\"<\"");
    EXPECT_EQ(cell(read, "Data", "D9")["v"].toString(), u"=SUM(D3:D4)");

    // Only the edited sheet and the workbook (asked to recalculate) differ; styles, the
    // drawing, the other sheet and the shared strings are the same bytes.
    const auto before = entries(original), after = entries(saved);
    QStringList changed;
    for (const auto &[name, bytes] : after) {
        // The save may add no entry the original lacked.
        ASSERT_TRUE(before.count(name)) << name.toStdString();
        if (before.at(name) != bytes)
            changed << name;
    }
    // The map iterates in name order, so changed lists the two names sorted.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/worksheets/sheet1.xml")}));
    EXPECT_EQ(after.size(), before.size());
    // The workbook asks the opening program to recalculate, since the edited inputs leave stored
    // results out of date.
    EXPECT_TRUE(after.at(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
}

TEST_F(XlsxPackageEditTest, SavingWithoutEditsKeepsEveryEntry)
{
    const QByteArray original = templateBook();
    TXlsxPackageEditor book(original);
    // entries compares names and bytes, not the zip container, so compression and entry order are
    // free to differ.
    EXPECT_EQ(entries(book.Save()), entries(original));
}

TEST_F(XlsxPackageEditTest, NumberFormatsAddOrReuseCellFormats)
{
    TXlsxPackageEditor book(templateBook());
    TXlsxSheetEditor &data = book.Sheet(0);
    // A format new to the workbook, given to C3 (italic) and B3 (plain), needs two new cell
    // formats but only one number format definition.
    data.SetNumberFormat(3, 3, QStringLiteral("\"¥\"#,##0.00"));
    data.SetNumberFormat(3, 2, QStringLiteral("\"¥\"#,##0.00"));
    data.SetNumberFormat(3, 1, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    data.SetNumberFormat(3, 6, QStringLiteral("0.00")); // a format the workbook has
    data.SetNumberFormat(9, 9, QStringLiteral("@"));    // built in, on a cell that did not exist
    EXPECT_EQ(data.NumberFormat(3, 3), u"\"¥\"#,##0.00");
    EXPECT_EQ(data.NumberFormat(3, 1), u"yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(data.NumberFormat(3, 6), u"0.00");
    EXPECT_EQ(data.NumberFormat(9, 9), u"@");
    // 45429.25 is 2024-05-17 at 06:00, as openpyxl shows it below.
    data.SetValue(3, 1, TCellValue::FromDate(45429.25));
    EXPECT_EQ(data.Value(3, 1), TCellValue::FromDate(45429.25));
    const QByteArray saved = book.Save();

    const QJsonObject read = inspect(saved);
    EXPECT_EQ(cell(read, "Data", "C3")["fmt"].toString(), u"\"¥\"#,##0.00");
    // Changing the number format must leave the cell's font as it was.
    EXPECT_TRUE(cell(read, "Data", "C3")["italic"].toBool()); // the rest of the style stays
    EXPECT_EQ(cell(read, "Data", "B3")["fmt"].toString(), u"\"¥\"#,##0.00");
    EXPECT_EQ(cell(read, "Data", "A3")["fmt"].toString(), u"yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(cell(read, "Data", "A3")["v"].toString(), u"2024-05-17T06:00:00");
    EXPECT_EQ(cell(read, "Data", "F3")["fmt"].toString(), u"0.00");
    EXPECT_EQ(cell(read, "Data", "I9")["fmt"].toString(), u"@");

    // B3 and C3 differ only in font, so two new cell formats; the new number format is
    // numbered from 164 on and defined once.
    const QByteArray styles = entries(saved).at(QStringLiteral("xl/styles.xml"));
    // The quotes appear as &quot; inside the attribute; finding the definition once shows that the
    // second cell reused it.
    EXPECT_EQ(styles.count("formatCode=\"&quot;¥&quot;#,##0.00\""), 1);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(styles.constData(), size_t(styles.size())));
    // Ids below 164 are the built-in formats, so each format added must take an id from 164 on.
    for (pugi::xml_node n : doc.document_element().child("numFmts").children("numFmt"))
        EXPECT_GE(n.attribute("numFmtId").as_int(), 164);
}

// One row-insertion scenario: where rows go in, how many, and what every part of the Data sheet
// must show afterwards, in 1-based A1 terms.
struct TInsertCase {
    const char *Name;
    int At, Count;
    std::map<QString, QString> Texts; // Data cell → text there afterwards
    // Merges in openpyxl's sorted order; conditional format and validation ranges as sqref
    // strings.
    QStringList Merges, ConditionalRanges, Validations;
    // Print titles as openpyxl gives them, e.g. "3:3"; the print area with its $ signs and no
    // sheet name.
    QString PrintTitles, PrintArea;
    // Expected anchors in the editor's TCellRange form, checked in the editor and again in
    // openpyxl.
    std::vector<TCellRange> Pictures;
    std::map<QString, QString> Formulas; // "Sheet!Cell" → formula
    QString TallRow;                       // the row 30 points high
    QString Note, Link, Table;             // the cells of the note and the link, the table's range
    // The row of the chart's top-left corner counted from 1, and its series' value reference.
    int ChartRow;
    QString ChartRange;
    int NoteBoxRow; // the row of the note's cell in the legacy drawing, counted from 0
};

// Runs the insertion test once per TInsertCase, with the fixture's temporary directory and the
// template.
class XlsxInsertRowsTest : public XlsxPackageEditTest, public ::testing::WithParamInterface<TInsertCase> {};

TEST_P(XlsxInsertRowsTest, MovesEverythingBelowTheInsertion)
{
    const TInsertCase &c = GetParam();
    TXlsxPackageEditor book(templateBook());
    // InsertRows(at, count) puts count empty rows before row at, so row at and everything below
    // move down by count.
    book.Sheet(0).InsertRows(c.At, c.Count);
    // Anchors are checked in the editor before saving and again after openpyxl reads the saved
    // file.
    EXPECT_EQ(sorted(book.Sheet(0).PictureAnchors()), sorted(c.Pictures));
    for (const auto &[ref, text] : c.Texts) {
        int row = 0, column = 0;
        ASSERT_TRUE(ParseCellReference(ref.toStdString(), row, column));
        EXPECT_EQ(book.Sheet(0).Value(row, column).ToText(), text) << ref.toStdString();
    }
    const QByteArray saved = book.Save();
    const QJsonObject read = inspect(saved);
    const QJsonObject data = read["sheets"]["Data"].toObject();
    for (const auto &[ref, text] : c.Texts) {
        const QJsonValue v = data["cells"][ref]["v"];
        // openpyxl gives numbers as JSON doubles; QString::number(2.0) is "2", matching the text
        // the case expects.
        EXPECT_EQ(v.isString() ? v.toString() : QString::number(v.toDouble()), text) << ref.toStdString();
    }
    EXPECT_EQ(strings(data["merges"]), c.Merges);
    QStringList conditional;
    for (const QJsonValue &f : data["cf"].toArray())
        conditional << f["sqref"].toString();
    EXPECT_EQ(conditional, c.ConditionalRanges);
    EXPECT_EQ(strings(data["dv"]), c.Validations);
    EXPECT_EQ(data["printTitles"].toString(), c.PrintTitles);
    EXPECT_EQ(data["printArea"].toString(), c.PrintArea);
    // Exactly one row keeps a set height, the template's 30-point row 3 wherever it moved.
    EXPECT_EQ(data["heights"].toObject().keys(), QStringList{c.TallRow});
    std::vector<TCellRange> pictures;
    for (const QJsonValue &i : data["images"].toArray()) {
        const int row = i["row"].toInt(), column = i["col"].toInt();
        // A two-cell anchor's end corner lies at the top-left of the cell after the picture.
        pictures.push_back(i["kind"].toString() == u"TwoCellAnchor"
                               ? TCellRange{row, column, i["toRow"].toInt() - 1, i["toCol"].toInt() - 1}
                               : TCellRange{row, column, row, column});
    }
    EXPECT_EQ(sorted(pictures), sorted(c.Pictures));
    EXPECT_EQ(strings(data["notes"]), QStringList{c.Note});
    EXPECT_EQ(strings(data["links"]), QStringList{c.Link});
    EXPECT_EQ(strings(data["tables"]), QStringList{c.Table});
    // The other sheet's link to the note's cell follows it.
    EXPECT_EQ(strings(read["sheets"]["Summary"]["locations"]), QStringList{QStringLiteral("Data!") + c.Note});
    ASSERT_EQ(data["charts"].toArray().size(), 1);
    EXPECT_EQ(data["charts"][0]["row"].toInt(), c.ChartRow);
    EXPECT_EQ(strings(data["charts"][0]["refs"]), QStringList{c.ChartRange});
    // The first Row element in each VML part is the note's cell row counted from 0, so it must
    // follow the note.
    const auto parts = entries(saved);
    for (const auto &[name, bytes] : parts) {
        if (!name.endsWith(u".vml"))
            continue;
        // The optional prefix lets x:Row match as well as any other prefix.
        static const QRegularExpression row(QStringLiteral("<(?:\\w+:)?Row>(\\d+)</(?:\\w+:)?Row>"));
        const QRegularExpressionMatch m = row.match(QString::fromUtf8(bytes));
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(1).toInt(), c.NoteBoxRow);
    }
    for (const auto &[where, formula] : c.Formulas) {
        // Keys are "Sheet!Cell"; Inspect reports formula cells as their text with the leading "=".
        const QStringList parts = where.split(u'!');
        EXPECT_EQ(read["sheets"][parts[0]]["cells"][parts[1]]["v"].toString(), formula) << where.toStdString();
    }
}

// Traces: one row at 1 moves everything, so the title merge becomes A2:C2, the chart goes from H2
// to H3 and the note box from row 4 to 5. Two rows at 3 move row 3 down by 2 and grow the table
// A2:D3 to A2:D5, while the chart at row 2 stays. One row at 5 only grows the print area to row 6.
// Three rows at 7 fall inside the picture at rows 6–7, which grows to row 10, while the logo at
// row 6 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxInsertRowsTest,
    ::testing::Values(
        TInsertCase{"AboveEverything", 1, 1,
                    {{"A2", "Title"}, {"A4", "pen"}, {"B4", "2"}, {"A6", "Footer"}},
                    {"A2:C2", "A6:B6"}, {"D4"}, {"B4"}, "3:3", "$A$2:$D$6",
                    {{7, 6, 7, 6}, {7, 1, 8, 2}},
                    {{"Data!D4", "=B4*C4"}, {"Data!D5", "=SUM(D4:D4)"}, {"Summary!A1", "=Data!D5"},
                     {"Summary!A2", "=SUM(Data!D4:D4)"}, {"Summary!A3", "=Data!A2"}},
                    "4", "A6", "C6", "A3:D4", 3, "'Data'!$D$4:$D$5", 5},
        TInsertCase{"ThroughTheDetailRow", 3, 2,
                    {{"A1", "Title"}, {"A2", "Item"}, {"A5", "pen"}, {"C5", "1.5"}, {"A6", "sum"}, {"A7", "Footer"}},
                    {"A1:C1", "A7:B7"}, {"D5"}, {"B5"}, "2:2", "$A$1:$D$7",
                    {{8, 6, 8, 6}, {8, 1, 9, 2}},
                    {{"Data!D5", "=B5*C5"}, {"Data!D6", "=SUM(D5:D5)"}, {"Summary!A1", "=Data!D6"},
                     {"Summary!A2", "=SUM(Data!D5:D5)"}, {"Summary!A3", "=Data!A1"}},
                    "5", "A7", "C7", "A2:D5", 2, "'Data'!$D$5:$D$6", 6},
        TInsertCase{"InsideThePrintAreaBelowTheData", 5, 1,
                    {{"A3", "pen"}, {"A4", "sum"}, {"A6", "Footer"}},
                    {"A1:C1", "A6:B6"}, {"D3"}, {"B3"}, "2:2", "$A$1:$D$6",
                    {{7, 6, 7, 6}, {7, 1, 8, 2}},
                    {{"Data!D3", "=B3*C3"}, {"Data!D4", "=SUM(D3:D3)"}, {"Summary!A1", "=Data!D4"}},
                    "3", "A6", "C6", "A2:D3", 2, "'Data'!$D$3:$D$4", 5},
        TInsertCase{"ThroughThePicture", 7, 3,
                    {{"A5", "Footer"}},
                    {"A1:C1", "A5:B5"}, {"D3"}, {"B3"}, "2:2", "$A$1:$D$5",
                    // The logo lies above; the picture sized with its cells grows.
                    {{6, 6, 6, 6}, {6, 1, 10, 2}},
                    {{"Data!D4", "=SUM(D3:D3)"}, {"Summary!A1", "=Data!D4"}},
                    "3", "A5", "C5", "A2:D3", 2, "'Data'!$D$3:$D$4", 4}),
    [](const ::testing::TestParamInfo<TInsertCase> &info) { return std::string(info.param.Name); });

TEST_F(XlsxPackageEditTest, CopiedRowsBringValuesFormatsMergesHeightsAndPictures)
{
    TXlsxPackageEditor book(templateBook());
    TXlsxSheetEditor &data = book.Sheet(0);
    data.SetValue(10, 1, TCellValue::FromText(QStringLiteral("replaced")));
    data.SetValue(10, 9, TCellValue::FromText(QStringLiteral("beyond the block")));
    // CopyRows(first, last, column, to) copies rows first to last, columns A through the third
    // argument's column, to start at row to; here row 3 goes to row 10, replacing A10 while I10
    // lies outside the copy.
    data.CopyRows(3, 3, 7, 10);
    // Rows 5–6 hold the Footer merge and the tops of both pictures, so copying them 15 rows down
    // to row 20 gives A20:B20 and pictures at rows 21–22 and 21.
    data.CopyRows(5, 6, 7, 20);
    // Only columns A to D of row 3 go to row 11, so E11 stays empty.
    data.CopyRows(3, 3, 4, 11);
    EXPECT_EQ(data.Value(10, 1), TCellValue::FromText(QStringLiteral("pen")));
    EXPECT_EQ(data.Formula(10, 4), u"B10*C10");
    EXPECT_EQ(data.NumberFormat(10, 3), u"0.00");
    EXPECT_EQ(data.MergeArea(20, 2), (TCellRange{20, 1, 20, 2}));
    EXPECT_EQ(sorted(data.PictureAnchors()),
              (std::vector<TCellRange>{{6, 1, 7, 2}, {6, 6, 6, 6}, {21, 1, 22, 2}, {21, 6, 21, 6}}));

    const QJsonObject read = inspect(book.Save());
    const QJsonObject sheet = read["sheets"]["Data"].toObject();
    EXPECT_EQ(cell(read, "Data", "A10")["v"].toString(), u"pen");
    EXPECT_EQ(cell(read, "Data", "B10")["v"].toDouble(), 2);
    EXPECT_EQ(cell(read, "Data", "C10")["fmt"].toString(), u"0.00");
    EXPECT_TRUE(cell(read, "Data", "C10")["italic"].toBool());
    EXPECT_EQ(cell(read, "Data", "D10")["v"].toString(), u"=B10*C10");
    EXPECT_EQ(cell(read, "Data", "E10")["v"].toString(), u"2024-05-17T00:00:00");
    EXPECT_EQ(cell(read, "Data", "F10")["v"], QJsonValue(true));
    EXPECT_EQ(cell(read, "Data", "G10")["v"].toString(), u"00123");
    EXPECT_EQ(cell(read, "Data", "I10")["v"].toString(), u"beyond the block");
    EXPECT_EQ(cell(read, "Data", "A20")["v"].toString(), u"Footer");
    // The source rows stay as they were.
    EXPECT_EQ(cell(read, "Data", "D3")["v"].toString(), u"=B3*C3");
    // Merge strings are sorted as text, so "A20:B20" comes before "A5:B5".
    EXPECT_EQ(strings(sheet["merges"]), (QStringList{"A1:C1", "A20:B20", "A5:B5"}));
    // The height travels with the copied row: row 3's 30 points to row 10.
    EXPECT_EQ(sheet["heights"].toObject()["10"].toDouble(), 30);
    // Copies below one another join into one range.
    EXPECT_EQ(sheet["cf"][0]["sqref"].toString(), u"D3 D10:D11");
    EXPECT_EQ(strings(sheet["dv"]), QStringList{"B3 B10:B11"});
    EXPECT_EQ(cell(read, "Data", "D11")["v"].toString(), u"=B11*C11");
    EXPECT_TRUE(cell(read, "Data", "E11").isEmpty()); // beyond the copied columns
    // The template's two pictures and their two copies at row 21.
    EXPECT_EQ(sheet["images"].toArray().size(), 4);
}

TEST_F(XlsxPackageEditTest, PicturesAnchoredByOneCellOrAbsolutelyGiveTheCellOfTheirCorner)
{
    // Column A 20 characters wide (20 × 7 + 5 = 145 pixels), the others of the standard 8.43
    // (64 pixels); row 2 30 points high (40 pixels), the others 15 (20 pixels). The absolute
    // picture's corner at (150, 70) pixels lies in B3; the other is anchored at D5.
    const QString file = path(QStringLiteral("anchors.xlsx"));
    RunPythonJson(QString::fromUtf8(MakePng) + QStringLiteral(R"py(
import io, sys, openpyxl
from openpyxl.drawing.image import Image
from openpyxl.drawing.spreadsheet_drawing import AbsoluteAnchor
from openpyxl.drawing.xdr import XDRPoint2D, XDRPositiveSize2D
wb = openpyxl.Workbook()
ws = wb.active
ws.column_dimensions["A"].width = 20
ws.row_dimensions[2].height = 30
ws["A1"] = "x"
one = Image(io.BytesIO(png_bytes()))
one.anchor = "D5"
ws.add_image(one)
absolute = Image(io.BytesIO(png_bytes()))
absolute.anchor = AbsoluteAnchor(pos=XDRPoint2D(150 * 9525, 70 * 9525), ext=XDRPositiveSize2D(9525, 9525))
ws.add_image(absolute)
wb.save(sys.argv[1])
print("{}")
)py"),
                  {file});
    TXlsxPackageEditor book(readFile(file));
    // B3 is row 3, column 2: 150 pixels is past column A's 145, and 70 pixels is past rows 1 and 2
    // (20 + 40 = 60); the one-cell picture is D5.
    EXPECT_EQ(sorted(book.Sheet(0).PictureAnchors()), (std::vector<TCellRange>{{3, 2, 3, 2}, {5, 4, 5, 4}}));
    // Inserting rows moves the one-cell picture; the absolute one stays at its point, which
    // now lies in the tall row moved to row 4 (rows of 20, 20, 20 and 40 pixels).
    book.Sheet(0).InsertRows(1, 2);
    // After two rows at row 1, rows 1 to 3 take 60 pixels and the tall row 4 runs from 60 to 100,
    // so 70 lies in row 4; D5 moves to D7.
    EXPECT_EQ(sorted(book.Sheet(0).PictureAnchors()), (std::vector<TCellRange>{{4, 2, 4, 2}, {7, 4, 7, 4}}));
}

// Detail rows made as a template fill makes them: rows inserted below the detail row, which
// is then copied into each.
TEST_F(XlsxPackageEditTest, DetailRowsInsertedThenCopiedOneByOne)
{
    TXlsxPackageEditor book(templateBook());
    TXlsxSheetEditor &data = book.Sheet(0);
    // Three empty rows after the detail row 3, so the sum row 4 moves to 7 and the footer from 5
    // to 8.
    data.InsertRows(4, 3);
    for (int row = 4; row <= 6; ++row)
        data.CopyRows(3, 3, 7, row);
    const QJsonObject read = inspect(book.Save());
    const QJsonObject sheet = read["sheets"]["Data"].toObject();
    for (int row = 3; row <= 6; ++row) {
        const QString n = QString::number(row);
        EXPECT_EQ(sheet["cells"][QStringLiteral("D") + n]["v"].toString(), QStringLiteral("=B%1*C%1").arg(row));
        EXPECT_EQ(sheet["cells"][QStringLiteral("A") + n]["v"].toString(), u"pen");
        EXPECT_EQ(sheet["heights"][n].toDouble(), 30) << row;
    }
    // The sum's range D3:D3 ends above the inserted rows, so it does not grow and still names row
    // 3 alone.
    EXPECT_EQ(sheet["cells"]["D7"]["v"].toString(), u"=SUM(D3:D3)");
    EXPECT_EQ(cell(read, "Summary", "A1")["v"].toString(), u"=Data!D7");
    // The conditional format on D3 and its copies on D4 to D6 join into one range.
    EXPECT_EQ(sheet["cf"][0]["sqref"].toString(), u"D3:D6");
    EXPECT_EQ(strings(sheet["dv"]), QStringList{"B3:B6"});
    EXPECT_EQ(strings(sheet["merges"]), (QStringList{"A1:C1", "A8:B8"}));
}

TEST_F(XlsxPackageEditTest, PicturesCoverTheirBlock)
{
    QByteArray png;
    {
        QFile f(path(QStringLiteral("p.png")));
        // Python writes the PNG into p.png, which is then read back.
        RunPythonJson(QString::fromUtf8(MakePng) + QStringLiteral("\nimport sys\nopen(sys.argv[1], 'wb').write(png_bytes())\nprint('{}')\n"),
                      {f.fileName()});
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        png = f.readAll();
    }
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    TXlsxPackageEditor book(templateBook());
    book.Sheet(1).AddPicture({2, 2, 4, 3}, png); // a sheet without a drawing
    book.Sheet(1).AddPicture({7, 1, 7, 1}, png);
    book.Sheet(0).AddPicture({9, 4, 10, 5}, png); // one with a drawing
    // On a sheet without a drawing the new anchors come back in the order they were added.
    EXPECT_EQ(book.Sheet(1).PictureAnchors(), (std::vector<TCellRange>{{2, 2, 4, 3}, {7, 1, 7, 1}}));
    const QByteArray saved = book.Save();

    const QJsonObject read = inspect(saved);
    const QJsonArray summary = read["sheets"]["Summary"]["images"].toArray();
    ASSERT_EQ(summary.size(), 2);
    EXPECT_EQ(summary[0]["kind"].toString(), u"TwoCellAnchor");
    EXPECT_EQ(summary[0]["row"].toInt(), 2);
    EXPECT_EQ(summary[0]["col"].toInt(), 2);
    // The block ends at row 4, column 3; openpyxl's end marker is the next cell's corner, row 5,
    // column 4.
    EXPECT_EQ(summary[0]["toRow"].toInt(), 5);
    EXPECT_EQ(summary[0]["toCol"].toInt(), 4);
    // The template's two pictures and the one added.
    EXPECT_EQ(read["sheets"]["Data"]["images"].toArray().size(), 3);
    // The other sheet's formulas are still there.
    EXPECT_EQ(cell(read, "Summary", "A1")["v"].toString(), u"=Data!D4");

    const auto parts = entries(saved);
    // Counts the media entries whose bytes are exactly the PNG.
    int media = 0;
    for (const auto &[name, bytes] : parts)
        if (name.startsWith(u"xl/media/"))
            media += bytes == png;
    EXPECT_EQ(media, 2 + 3); // the template's two pictures happen to be the same image
    // The content types still declare png images and drawing parts.
    EXPECT_TRUE(parts.at(QStringLiteral("[Content_Types].xml")).contains("Extension=\"png\""));
    EXPECT_TRUE(parts.at(QStringLiteral("[Content_Types].xml")).contains("drawing+xml"));
}

// Where LibreOffice is installed: it opens the edited file and recalculates the formulas
// that moved and were copied.
TEST_F(XlsxPackageEditTest, LibreOfficeRecalculatesTheEditedFormulas)
{
    const QString office = LibreOfficeProgram();
    // Skipped rather than failed where LibreOffice is not found.
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TXlsxPackageEditor book(templateBook());
    TXlsxSheetEditor &data = book.Sheet(0);
    // Two rows after the detail row, each then filled from row 3, so the lines are rows 3 to 5 and
    // the total moves from row 4 to 6.
    data.InsertRows(4, 2);
    data.CopyRows(3, 3, 7, 4);
    data.CopyRows(3, 3, 7, 5);
    data.SetValue(3, 2, TCellValue::FromNumber(4));
    data.SetValue(3, 3, TCellValue::FromNumber(2.5));
    data.SetValue(4, 2, TCellValue::FromNumber(1));
    data.SetValue(4, 3, TCellValue::FromNumber(3));
    data.SetValue(5, 2, TCellValue::FromNumber(2));
    data.SetValue(5, 3, TCellValue::FromNumber(0.5));
    // The template's own image is used as the new picture's bytes.
    book.Sheet(1).AddPicture({2, 2, 4, 3}, entries(templateBook()).at(QStringLiteral("xl/media/image1.png")));
    const QString file = path(QStringLiteral("edited.xlsx"));
    book.SaveFile(file);
    // A profile inside the temporary directory keeps the run apart from any existing LibreOffice
    // settings; the CSV files read below, edited-Data and edited-Summary, are named after the
    // input and each sheet.
    const TOutsideRun run = RunOutsideProgram(
        office, {QStringLiteral("-env:UserInstallation=file://") + path(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                 QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                 QStringLiteral("--outdir"), dir.path(), file});
    ASSERT_TRUE(run.Ok()) << run.Err.toStdString();
    const QStringList rows = QString::fromUtf8(readFile(path(QStringLiteral("edited-Data.csv"))))
                                 .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 7);
    // Row 3: 4 × 2.5 = 10.
    EXPECT_TRUE(rows[2].startsWith(u"pen,4,2.5,10,")) << rows[2].toStdString();
    // Row 4: 1 × 3 = 3; row 5 below: 2 × 0.5 = 1.
    EXPECT_TRUE(rows[3].startsWith(u"pen,1,3,3,")) << rows[3].toStdString();
    EXPECT_TRUE(rows[4].startsWith(u"pen,2,0.5,1,")) << rows[4].toStdString();
    // The total's range D3:D3 ended above the rows inserted at 4, so it sums row 3 alone: 10.
    EXPECT_TRUE(rows[5].startsWith(u"sum,,,10,")) << rows[5].toStdString();
    EXPECT_TRUE(rows[6].startsWith(u"Footer,")) << rows[6].toStdString();
    // The other sheet's reference to the total followed it.
    const QStringList summary = QString::fromUtf8(readFile(path(QStringLiteral("edited-Summary.csv"))))
                                    .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(summary.size(), 1);
    // Summary's A1 followed the total from D4 to D6 and shows the same 10.
    EXPECT_EQ(summary[0].section(u',', 0, 0), u"10");

    // LibreOffice places the new picture over its block: saved again by it, the picture starts
    // at B2 and ends in D5's top-left corner or within C4 (it writes the corner inside the last
    // cell, with offsets).
    const QString again = path(QStringLiteral("again"));
    const TOutsideRun save = RunOutsideProgram(
        office, {QStringLiteral("-env:UserInstallation=file://") + path(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                 QStringLiteral("--outdir"), again, file});
    ASSERT_TRUE(save.Ok()) << save.Err.toStdString();
    // LibreOffice writes its result into the again folder under the input's file name.
    const QJsonObject resaved = inspect(readFile(again + QStringLiteral("/edited.xlsx")));
    const QJsonArray pictures = resaved["sheets"]["Summary"]["images"].toArray();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0]["row"].toInt(), 2);
    EXPECT_EQ(pictures[0]["col"].toInt(), 2);
    const int toRow = pictures[0]["toRow"].toInt(), toColumn = pictures[0]["toCol"].toInt();
    EXPECT_TRUE((toRow == 5 && toColumn == 4) || (toRow == 4 && toColumn == 3)) << toRow << "," << toColumn;
}

TEST_F(XlsxPackageEditTest, MacrosAndCalculationChain)
{
    const QByteArray original = templateBook();
    const auto parts = entries(original);
    const QByteArray vba("\xD0\xCF\x11\xE0 macro project bytes", 26);
    const QByteArray calcChain = "<?xml version=\"1.0\"?><calcChain "
                                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<c r=\"D3\" i=\"1\"/><c r=\"D4\"/></calcChain>";
    // The workbook part's content type marks the book as macro-enabled, which IsMacroEnabled
    // reports.
    QByteArray types = replaced(parts.at(QStringLiteral("[Content_Types].xml")),
                                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                                "application/vnd.ms-excel.sheet.macroEnabled.main+xml");
    // Declares the bin extension and the calculation chain part; the relationships below then
    // point the workbook at both.
    types = replaced(types, "</Types>",
                     "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
                     "<Override PartName=\"/xl/calcChain.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
    const QByteArray rels = replaced(
        parts.at(QStringLiteral("xl/_rels/workbook.xml.rels")), "</Relationships>",
        "<Relationship Id=\"rIdVba\" Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
        "Target=\"vbaProject.bin\"/><Relationship Id=\"rIdChain\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" "
        "Target=\"calcChain.xml\"/></Relationships>");
    const QByteArray macroBook = withEntries(original, {{QStringLiteral("[Content_Types].xml"), types},
                                                        {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                                                        {QStringLiteral("xl/vbaProject.bin"), vba},
                                                        {QStringLiteral("xl/calcChain.xml"), calcChain}});
    TXlsxPackageEditor book(macroBook);
    EXPECT_TRUE(book.IsMacroEnabled());
    // Any value edit will do.
    book.Sheet(0).SetValue(3, 2, TCellValue::FromNumber(5));
    const QByteArray saved = book.Save();
    const auto after = entries(saved);
    EXPECT_EQ(after.at(QStringLiteral("xl/vbaProject.bin")), vba);
    // The calculation chain is gone, along with its relationship and content type, while the macro
    // project stays byte for byte.
    EXPECT_FALSE(after.count(QStringLiteral("xl/calcChain.xml")));
    EXPECT_FALSE(after.at(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
    EXPECT_TRUE(after.at(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("vbaProject.bin"));
    EXPECT_FALSE(after.at(QStringLiteral("[Content_Types].xml")).contains("calcChain"));
    EXPECT_TRUE(after.at(QStringLiteral("[Content_Types].xml")).contains("macroEnabled.main+xml"));
    // Opened again, the saved file is still macro-enabled.
    EXPECT_TRUE(TXlsxPackageEditor(saved).IsMacroEnabled());
    EXPECT_EQ(cell(inspect(saved), "Data", "B3")["v"].toDouble(), 5);
}

// Results a spreadsheet program stored beside the formulas (openpyxl stores none, so they are
// written in here): after an edit none survives, on the edited sheet or any other, so a
// program that shows stored results instead of recalculating cannot show a stale figure.
TEST_F(XlsxPackageEditTest, AnEditDropsTheStoredResultOfEveryFormula)
{
    const QByteArray original = templateBook();
    std::map<QString, QByteArray> withResults;
    // Each formula gets a result of another type: a number, a text, a Boolean, an error.
    const char *const results[][2] = {{"", "0"}, {"str", "Title"}, {"b", "1"}, {"e", "#REF!"}};
    int next = 0;
    for (const auto &[name, bytes] : entries(original)) {
        if (!name.startsWith(u"xl/worksheets/sheet"))
            continue;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
        for (const pugi::xpath_node &n : doc.select_nodes("//*[local-name()='c'][*[local-name()='f']]")) {
            pugi::xml_node c = n.node();
            // next runs across all sheets, so the kinds continue from sheet to sheet: Data's D3
            // gets 0, D4 "Title"; Summary's A1, A2 and A3 get a Boolean, an error and 0.
            const auto &r = results[next++ % 4];
            while (pugi::xml_node empty = c.child("v")) // openpyxl writes an empty one
                c.remove_child(empty);
            // An empty type leaves the t attribute out.
            if (*r[0])
                c.append_attribute("t").set_value(r[0]);
            c.append_child("v").text().set(r[1]);
        }
        std::ostringstream out;
        // format_raw writes the XML without added whitespace.
        doc.save(out, "", pugi::format_raw);
        withResults[name] = QByteArray::fromStdString(out.str());
    }
    ASSERT_GE(next, 5); // two formulas on Data, three on Summary

    const QByteArray stored = withEntries(original, withResults);
    // Sheets come in name order from entries and formula cells in document order, so the lists
    // before and after line up by index.
    const auto formulaCells = [](const QByteArray &package) {
        // Per formula cell: its reference, its formula, whether a result and a type remain.
        std::vector<std::tuple<QString, QString, bool, bool>> out;
        for (const auto &[name, bytes] : entries(package)) {
            if (!name.startsWith(u"xl/worksheets/sheet"))
                continue;
            pugi::xml_document doc;
            doc.load_buffer(bytes.constData(), size_t(bytes.size()));
            for (const pugi::xpath_node &n : doc.select_nodes("//*[local-name()='c'][*[local-name()='f']]")) {
                const pugi::xml_node c = n.node();
                out.emplace_back(name + u'!' + QString::fromUtf8(c.attribute("r").value()),
                                 QString::fromUtf8(c.select_node("*[local-name()='f']").node().child_value()),
                                 bool(c.select_node("*[local-name()='v']")), bool(c.attribute("t")));
            }
        }
        return out;
    };
    const auto before = formulaCells(stored);
    ASSERT_EQ(int(before.size()), next);
    for (const auto &[ref, formula, result, type] : before)
        ASSERT_TRUE(result) << ref.toStdString();
    // D4 was given the text result "Title"; the editor reads a stored result as the cell's value.
    EXPECT_EQ(TXlsxPackageEditor(stored).Sheet(0).Value(4, 4), TCellValue::FromText(QStringLiteral("Title")));

    // Saved untouched, the results stay as they were.
    EXPECT_EQ(entries(TXlsxPackageEditor(stored).Save()), entries(stored));

    // One value written on the first sheet: every formula of both sheets loses its result and
    // keeps its text; plain values keep theirs; the workbook asks for a recalculation.
    TXlsxPackageEditor book(stored);
    // A single value written on the first sheet.
    book.Sheet(0).SetValue(3, 2, TCellValue::FromNumber(5));
    const QByteArray saved = book.Save();
    const auto after = formulaCells(saved);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        const auto &[ref, formula, result, type] = after[i];
        SCOPED_TRACE(ref.toStdString());
        EXPECT_EQ(ref, std::get<0>(before[i]));
        EXPECT_EQ(formula, std::get<1>(before[i]));
        EXPECT_FALSE(result);
        // No t attribute remains either, so no cell keeps a text, Boolean or error type without a
        // value.
        EXPECT_FALSE(type);
    }
    TXlsxPackageEditor reread(saved);
    EXPECT_EQ(reread.Sheet(0).Value(3, 2), TCellValue::FromNumber(5));
    // A plain text away from the edit keeps its value.
    EXPECT_EQ(reread.Sheet(0).Value(3, 7), TCellValue::FromText(QStringLiteral("00123")));
    // D4's stored "Title" is gone, so it now reads empty.
    EXPECT_TRUE(reread.Sheet(0).Value(4, 4).IsEmpty());
    EXPECT_TRUE(entries(saved).at(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
}

// What the editor can compute itself is stored with the formulas, so that a program reading
// stored results (openpyxl with data_only, the program's own reader) sees the edited figures;
// a formula it cannot compute is stored without one. Data: B3 = 5 (written), C3 = 1.5, so D3
// = B3*C3 = 7.5, D4 = SUM(D3:D3) = 7.5; Summary: A1 = Data!D4 = 7.5, A2 = SUM(Data!D3:D3) =
// 7.5, A3 = Data!A1 = "Title".
TEST_F(XlsxPackageEditTest, ComputedResultsAreStoredTheRestLeftWithout)
{
    // With data_only openpyxl returns stored results instead of formulas; date and time values are
    // left out of the output.
    const char *const readResults = R"py(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
print(json.dumps({ws.title: {c.coordinate: c.value for row in ws.iter_rows() for c in row
                             if c.value is not None and not hasattr(c.value, "isoformat")}
                  for ws in wb.worksheets}))
)py";
    TXlsxPackageEditor book(templateBook());
    book.Sheet(0).SetValue(3, 2, TCellValue::FromNumber(5));
    // A formula the editor leaves without a result, as checked below.
    book.Sheet(0).SetFormula(10, 1, QStringLiteral("LEN(A1)"));
    // Five results: D3 and D4 on Data, A1 to A3 on Summary; A10's LEN is not among them.
    EXPECT_EQ(book.StoreComputedResults(), 5);
    const QByteArray saved = book.Save();
    const QString file = path(QStringLiteral("results.xlsx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(saved);
    f.close();
    const QJsonObject read = RunPythonJson(QString::fromUtf8(readResults), {file}).object();
    const QJsonObject data = read["Data"].toObject(), summary = read["Summary"].toObject();
    EXPECT_EQ(data["D3"].toDouble(), 7.5);
    EXPECT_EQ(data["D4"].toDouble(), 7.5);
    EXPECT_FALSE(data.contains("A10")); // LEN is not computed here
    EXPECT_EQ(summary["A1"].toDouble(), 7.5);
    EXPECT_EQ(summary["A2"].toDouble(), 7.5);
    EXPECT_EQ(summary["A3"].toString(), u"Title");
    // The editor reads them back as values; the formulas are all still there.
    TXlsxPackageEditor reread(saved);
    EXPECT_EQ(reread.Sheet(0).Value(4, 4), TCellValue::FromNumber(7.5));
    EXPECT_EQ(reread.Sheet(1).Value(3, 1), TCellValue::FromText(QStringLiteral("Title")));
    EXPECT_EQ(reread.Sheet(0).Formula(4, 4), u"SUM(D3:D3)");
    EXPECT_EQ(reread.Sheet(0).Formula(10, 1), u"LEN(A1)");
    // With no stored result A10 reads empty while its formula stays.
    EXPECT_TRUE(reread.Sheet(0).Value(10, 1).IsEmpty());
}

// A template file (.xltx, .xltm) filled is saved as a workbook of the same kind.
TEST_F(XlsxPackageEditTest, TemplatesAreSavedAsWorkbooks)
{
    const QByteArray original = templateBook();
    const QByteArray types = entries(original).at(QStringLiteral("[Content_Types].xml"));
    const QByteArray sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    // A template type becomes the matching workbook type, the macro-enabled template keeping its
    // macros; a plain workbook stays as it is.
    const struct {
        QByteArray Given, Saved;
        bool Macros;
    } cases[] = {
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml", sheetType, false},
        {"application/vnd.ms-excel.template.macroEnabled.main+xml",
         "application/vnd.ms-excel.sheet.macroEnabled.main+xml", true},
        {sheetType, sheetType, false},
    };
    for (const auto &c : cases) {
        // Only the workbook part's content type differs between the cases.
        TXlsxPackageEditor book(
            withEntries(original, {{QStringLiteral("[Content_Types].xml"), replaced(types, sheetType, c.Given)}}));
        EXPECT_EQ(book.IsMacroEnabled(), c.Macros) << c.Given.toStdString();
        const QByteArray saved = entries(book.Save()).at(QStringLiteral("[Content_Types].xml"));
        // The quotes make the match the whole attribute value, not just a prefix of a longer type.
        EXPECT_TRUE(saved.contains("\"" + c.Saved + "\"")) << c.Given.toStdString();
        EXPECT_FALSE(saved.contains("template")) << c.Given.toStdString();
    }
}

// A package written here part by part: a sheet as Excel writes a filled-down formula
// (shared), with a prefixed namespace.
QByteArray handMadeBook(const QByteArray &sheetXml)
{
    const char *const rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Only the parts needed to open a sheet: content types, root and workbook relationships, a
    // workbook with one sheet S, and the given sheet XML, with no styles or shared strings.
    TXlsxPackageWriter w;
    w.Add(QStringLiteral("[Content_Types].xml"),
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    w.Add(QStringLiteral("_rels/.rels"),
          QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"") +
              rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // The workbook uses an x: prefix, so the editor must match elements by namespace rather than
    // by literal names.
    w.Add(QStringLiteral("xl/workbook.xml"),
          QByteArray("<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"") +
              rel + "\"><x:sheets><x:sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>");
    w.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
          QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"") +
              rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    w.Add(QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml);
    return w.Finish();
}

TEST_F(XlsxPackageEditTest, SharedAndArrayFormulasFollowInsertedRows)
{
    // C1 holds the shared formula over C1:D2; D1, C2 and D2 take it moved by their offset: B1*2,
    // A2*2 and B2*2. E2 holds an array formula over E2:F2.
    const QByteArray sheet =
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
        "<x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c><x:c r=\"B1\"><x:v>2</x:v></x:c>"
        "<x:c r=\"C1\"><x:f t=\"shared\" ref=\"C1:D2\" si=\"0\">A1*2</x:f><x:v>2</x:v></x:c>"
        "<x:c r=\"D1\"><x:f t=\"shared\" si=\"0\"/><x:v>4</x:v></x:c></x:row>"
        "<x:row r=\"2\"><x:c r=\"A2\"><x:v>3</x:v></x:c>"
        "<x:c r=\"C2\"><x:f t=\"shared\" si=\"0\"/><x:v>6</x:v></x:c>"
        "<x:c r=\"D2\"><x:f t=\"shared\" si=\"0\"/><x:v>0</x:v></x:c>"
        "<x:c r=\"E2\"><x:f t=\"array\" ref=\"E2:F2\">A2:B2*2</x:f><x:v>6</x:v></x:c></x:row>"
        // A row and a cell that leave out their position are the next ones: A3.
        "<x:row><x:c><x:v>7</x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    TXlsxPackageEditor book(handMadeBook(sheet));
    TXlsxSheetEditor &s = book.Sheet(0);
    EXPECT_EQ(s.Formula(1, 4), u"B1*2");
    EXPECT_EQ(s.Formula(2, 3), u"A2*2");
    EXPECT_EQ(s.Formula(2, 4), u"B2*2");
    EXPECT_EQ(s.Value(1, 4), TCellValue::FromNumber(4));
    EXPECT_EQ(s.Value(3, 1), TCellValue::FromNumber(7));
    // One row at 2: row 1 stays, rows 2 and 3 move to 3 and 4.
    s.InsertRows(2, 1);
    EXPECT_EQ(s.Value(4, 1), TCellValue::FromNumber(7));
    // The array formula moved from E2 to E3 and its references moved with it.
    EXPECT_EQ(s.Formula(3, 5), u"A3:B3*2");
    EXPECT_EQ(s.Formula(1, 3), u"A1*2");
    // Cells above the insertion keep their formulas.
    EXPECT_EQ(s.Formula(1, 4), u"B1*2");
    EXPECT_EQ(s.Formula(3, 3), u"A3*2");
    EXPECT_EQ(s.Formula(3, 4), u"B3*2");
    const QByteArray saved = book.Save();
    // The array formula's range moved with it.
    EXPECT_TRUE(entries(saved).at(QStringLiteral("xl/worksheets/sheet1.xml")).contains("ref=\"E3:F3\">A3:B3*2<"));
    const QJsonObject read = inspect(saved);
    EXPECT_EQ(cell(read, "S", "A4")["v"].toDouble(), 7);
    EXPECT_EQ(cell(read, "S", "C1")["v"].toString(), u"=A1*2");
    EXPECT_EQ(cell(read, "S", "D1")["v"].toString(), u"=B1*2");
    EXPECT_EQ(cell(read, "S", "C3")["v"].toString(), u"=A3*2");
    EXPECT_EQ(cell(read, "S", "D3")["v"].toString(), u"=B3*2");
}

// A detail row (row 5 of "Order") as a user's template names it: a header total above it,
// line formulas on it (a product, a running total, a share of the total, a sum across the
// line), a total below it, a label merged from it into the totals row, defined names over it,
// print titles and area, a validation listing its column, conditional formats, a table, and
// another sheet summing it directly, through a name and in a chart.
const char *const DetailRowTemplate = R"py(
import sys, openpyxl
from openpyxl.chart import BarChart, Reference, Series
from openpyxl.chart.series import SeriesLabel, StrRef
from openpyxl.formatting.rule import FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Order"
ws["A1"] = "Order"
ws["E3"] = "=SUM(E5:E5)"
ws["F3"] = "=SUM(Amounts)"
ws["G3"] = "=E5"
for col, text in zip("ABCDEFGHI", ["Item", "Note", "Qty", "Price", "Amount", "Line", "Running", "Share", "Across"]):
    ws[col + "4"] = text
ws["A5"] = "pen"
ws["C5"] = 2
ws["D5"] = 1.5
ws["E5"] = 3
ws["F5"] = "=C5*D5"
ws["G5"] = "=SUM($E$5:E5)"
ws["H5"] = "=E5/SUM($E$5:$E$5)"
ws["I5"] = "=SUM(C5:E5)"
ws["A6"] = "Total"
ws["E6"] = "=SUM(E5:E5)"
ws["B5"] = "remark"
ws.merge_cells("B5:B6")
ws.merge_cells("A1:D1")
wb.defined_names.append(DefinedName("Amounts", attr_text="Order!$E$5:$E$5"))
wb.defined_names.append(DefinedName("Block", attr_text="Order!$A$5:$I$5"))
ws.print_title_rows = "4:5"
ws.print_area = "A1:I6"
dv = DataValidation(type="list", formula1="$A$5:$A$5")
dv.add("A2")
ws.add_data_validation(dv)
red = PatternFill("solid", start_color="FF0000", end_color="FF0000")
ws.conditional_formatting.add("E5", FormulaRule(formula=["E5>AVERAGE($E$5:$E$5)"], fill=red))
ws.conditional_formatting.add("E3", FormulaRule(formula=["E3<>SUM($E$5:$E$5)"], fill=red))
ws.add_table(Table(displayName="Lines", ref="A4:I5"))
other = wb.create_sheet("Sum")
other["A1"] = "=SUM(Order!E5:E5)"
other["A2"] = "=SUM(Amounts)"
other["A3"] = "=Order!E5"
other["A4"] = "=SUM('Order'!$E$5:$E$5)*2"
other["A5"] = "=SUM(Order!$E$5)+SUBTOTAL(9,Order!E5)"
chart = BarChart()
chart.add_data(Reference(ws, min_col=5, min_row=4, max_row=5))
other.add_chart(chart, "C2")
# A one-row series, as openpyxl writes it: single cells.
single = BarChart()
series = Series(Reference(ws, min_col=5, min_row=5, max_row=5), title_from_data=False)
series.tx = SeriesLabel(strRef=StrRef("'Order'!$E$4"))
single.series.append(series)
single.set_categories(Reference(ws, min_col=1, min_row=5, max_row=5))
other.add_chart(single, "C20")
wb.save(sys.argv[1])
print("{}")
)py";

// Every reference the detail-row template names, as openpyxl reads them back.
const char *const InspectReferences = R"py(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws, other = wb["Order"], wb["Sum"]
out = {"formulas": {}, "other": {}}
for sheet, key in ((ws, "formulas"), (other, "other")):
    for row in sheet.iter_rows():
        for c in row:
            if c.data_type == "f":
                out[key][c.coordinate] = c.value
out["names"] = {d.name: d.attr_text.replace("'", "") for d in wb.defined_names.definedName}
out["titles"] = str(ws.print_title_rows).replace("$", "")
out["area"] = ",".join(ws.print_area).replace("$", "").replace("'", "")
out["merges"] = sorted(str(m) for m in ws.merged_cells.ranges)
out["dv"] = [[str(d.sqref), d.formula1] for d in ws.data_validations.dataValidation]
out["cf"] = sorted([str(r.sqref), [f for rule in r.rules for f in rule.formula]] for r in ws.conditional_formatting)
out["tables"] = sorted(t.ref for t in ws.tables.values())
out["chart"] = [x.val.numRef.f.replace("'", "") for ch in other._charts for x in ch.series]
out["chartRest"] = [[x.tx.strRef.f.replace("'", "") if x.tx else "", x.cat.numRef.f.replace("'", "") if x.cat else ""]
                    for ch in other._charts for x in ch.series]
print(json.dumps(out))
)py";

// The detail row becomes three rows: every range ending at it covers the block wherever it is
// named; single cells keep naming the first line; formulas on the row itself keep their
// relative last rows (a line's own figures, a running total) and grow their absolute ones.
TEST_F(XlsxPackageEditTest, ARepeatedRowTakesEveryRangeEndingAtItAlong)
{
    const QString file = path(QStringLiteral("detail.xlsx"));
    RunPythonJson(QString::fromUtf8(DetailRowTemplate), {file});
    // count is how many lines the detail row becomes and block the last of them: 5 + count − 1, so
    // 3 lines end at 7 and 1000 at 1004.
    const struct {
        int count;
        const char *block; // the last row of the block
    } cases[] = {{1, "5"}, {3, "7"}, {1000, "1004"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        TXlsxPackageEditor book(readFile(file));
        int copies = 0;
        // Row 5 becomes count rows; 9 is the column of I, the template's last column; the callback
        // runs once per copy added, count − 1 times.
        book.Sheet(0).RepeatRow(5, c.count, 9, [&] { ++copies; });
        EXPECT_EQ(copies, c.count - 1);
        // Saved under one fixed name, overwritten per case, and read back with InspectReferences.
        const QJsonObject read = [&] {
            const QString out = path(QStringLiteral("repeated.xlsx"));
            QFile f(out);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(book.Save());
            f.close();
            return RunPythonJson(QString::fromUtf8(InspectReferences), {out}).object();
        }();
        // The totals row follows the block: row 8 for three lines.
        const int last = QByteArray(c.block).toInt(), totals = last + 1;
        const QString e = QStringLiteral("$E$5:$E$") + QLatin1String(c.block);
        const QJsonObject formulas = read["formulas"].toObject();
        const auto formula = [&](const QString &ref) { return formulas[ref].toString(); };
        EXPECT_EQ(formula(QStringLiteral("E3")), QStringLiteral("=SUM(E5:E%1)").arg(last)); // above the block
        EXPECT_EQ(formula(QStringLiteral("F3")), u"=SUM(Amounts)");
        EXPECT_EQ(formula(QStringLiteral("G3")), u"=E5"); // a single cell names the first line
        EXPECT_EQ(formula(QStringLiteral("E%1").arg(totals)), QStringLiteral("=SUM(E5:E%1)").arg(last));
        // Samples about four rows spread over the block with step max(1, (last − 5) / 3): for 1000
        // lines the step is 333, rows 5, 338, 671 and 1004; for three lines every row.
        for (int row = 5; row <= last; row += std::max(1, (last - 5) / 3)) {
            SCOPED_TRACE(row);
            EXPECT_EQ(formula(QStringLiteral("F%1").arg(row)), QStringLiteral("=C%1*D%1").arg(row));
            EXPECT_EQ(formula(QStringLiteral("G%1").arg(row)), QStringLiteral("=SUM($E$5:E%1)").arg(row));
            // The relative E follows the line while the absolute range grows to the whole block.
            EXPECT_EQ(formula(QStringLiteral("H%1").arg(row)), QStringLiteral("=E%1/SUM(%2)").arg(row).arg(e));
            EXPECT_EQ(formula(QStringLiteral("I%1").arg(row)), QStringLiteral("=SUM(C%1:E%1)").arg(row));
        }
        const QJsonObject names = read["names"].toObject();
        EXPECT_EQ(names["Amounts"].toString(), QStringLiteral("Order!") + e);
        EXPECT_EQ(names["Block"].toString(), QStringLiteral("Order!$A$5:$I$%1").arg(last));
        EXPECT_EQ(read["titles"].toString(), u"4:5"); // every page repeats the heading, not the block
        EXPECT_EQ(read["area"].toString(), QStringLiteral("A1:I%1").arg(totals));
        // The label merged into the totals row now starts on the block's last row.
        EXPECT_EQ(strings(read["merges"]), (QStringList{QStringLiteral("A1:D1"), QStringLiteral("B%1:B%2").arg(last).arg(totals)}));
        const QJsonArray dv = read["dv"].toArray();
        ASSERT_EQ(dv.size(), 1);
        EXPECT_EQ(dv[0].toArray()[1].toString(), QStringLiteral("$A$5:$A$%1").arg(last));
        const QJsonArray cf = read["cf"].toArray();
        ASSERT_EQ(cf.size(), 2);
        EXPECT_EQ(cf[0].toArray()[0].toString(), u"E3");
        EXPECT_EQ(strings(cf[0].toArray()[1]), QStringList{QStringLiteral("E3<>SUM(%1)").arg(e)});
        // For a single line the range stays the one cell E5.
        EXPECT_EQ(cf[1].toArray()[0].toString(), c.count == 1 ? QStringLiteral("E5") : QStringLiteral("E5:E%1").arg(last));
        EXPECT_EQ(strings(cf[1].toArray()[1]), QStringList{QStringLiteral("E5>AVERAGE(%1)").arg(e)});
        EXPECT_EQ(strings(read["tables"]), QStringList{QStringLiteral("A4:I%1").arg(last)});
        const QJsonObject other = read["other"].toObject();
        EXPECT_EQ(other["A1"].toString(), QStringLiteral("=SUM(Order!E5:E%1)").arg(last));
        EXPECT_EQ(other["A2"].toString(), u"=SUM(Amounts)");
        EXPECT_EQ(other["A3"].toString(), u"=Order!E5");
        EXPECT_EQ(other["A4"].toString(), QStringLiteral("=SUM('Order'!%1)*2").arg(e));
        // With one line nothing grows, so the single cells stay single.
        EXPECT_EQ(other["A5"].toString(), c.count == 1 ? QStringLiteral("=SUM(Order!$E$5)+SUBTOTAL(9,Order!E5)")
                                                       : QStringLiteral("=SUM(Order!$E$5:$E$%1)+SUBTOTAL(9,Order!E5:E%1)").arg(last));
        // openpyxl writes a one-row series as a single cell, which grows to the block only when
        // the row is repeated.
        const QString oneRow = c.count == 1 ? QStringLiteral("$E$5") : e;
        EXPECT_EQ(strings(read["chart"]), (QStringList{QStringLiteral("Order!$E$4:$E$%1").arg(last), QStringLiteral("Order!") + oneRow}));
        // The series' title stays the heading's cell; its categories grow with its values.
        const QJsonArray rest = read["chartRest"].toArray();
        ASSERT_EQ(rest.size(), 2);
        EXPECT_EQ(strings(rest[1]), (QStringList{QStringLiteral("Order!$E$4"),
                                                 c.count == 1 ? QStringLiteral("Order!$A$5") : QStringLiteral("Order!$A$5:$A$%1").arg(last)}));
    }
}

TEST_F(XlsxPackageEditTest, RefusesWhatIsNoWorkbook)
{
    EXPECT_THROW(TXlsxPackageEditor(QByteArray("not a zip")), EXlsxError);
    // A sheet with a document type declaration makes the editor refuse the package.
    const QByteArray doctype = "<!DOCTYPE x [<!ENTITY a \"b\">]><worksheet><sheetData/></worksheet>";
    EXPECT_THROW(TXlsxPackageEditor{handMadeBook(doctype)}, EXlsxError);
    // Rows out of order, 3 before 2, are refused too.
    const QByteArray unordered = "<worksheet><sheetData><row r=\"3\"/><row r=\"2\"/></sheetData></worksheet>";
    EXPECT_THROW(TXlsxPackageEditor{handMadeBook(unordered)}, EXlsxError);
    // A missing file throws the same error type.
    EXPECT_THROW(TXlsxPackageEditor::OpenFile(path(QStringLiteral("missing.xlsx"))), EXlsxError);
    // A damaged part the sheets read from refuses the file when it is opened, not when a cell
    // is read later.
    const QByteArray original = templateBook();
    const QByteArray rels = replaced(
        entries(original).at(QStringLiteral("xl/_rels/workbook.xml.rels")), "</Relationships>",
        "<Relationship Id=\"rIdS\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/></Relationships>");
    // The added relationship makes the editor read the shared strings, whose document type
    // declaration must then refuse the file.
    EXPECT_THROW(TXlsxPackageEditor(withEntries(original, {{QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                                                           {QStringLiteral("xl/sharedStrings.xml"),
                                                            "<!DOCTYPE sst [<!ENTITY a \"b\">]><sst/>"}})),
                 EXlsxError);
}

TEST_F(XlsxPackageEditTest, SavesFilesInPlace)
{
    const QString file = path(QStringLiteral("saved.xlsx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(templateBook());
    f.close();
    // OpenFile reads the file; SaveFile below writes over that same path.
    auto book = TXlsxPackageEditor::OpenFile(file);
    book->Sheet(0).SetValue(3, 1, TCellValue::FromText(QStringLiteral("pencil")));
    book->SaveFile(file);
    EXPECT_EQ(cell(inspect(readFile(file)), "Data", "A3")["v"].toString(), u"pencil");
    // A folder that does not exist makes saving throw EAppError, not the read error type used
    // above.
    EXPECT_THROW(book->SaveFile(path(QStringLiteral("no/such/folder/x.xlsx"))), EAppError);
}

} // namespace
