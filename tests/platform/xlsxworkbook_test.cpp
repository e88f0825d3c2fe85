// The .xlsx reader and writer: what is written reads back the same, the written package has
// the structure spreadsheet programs expect, and damaged or hostile files are refused with
// EXlsxError instead of crashing, hanging or allocating without bound; what other programs
// write that is no damage (formulas without results, oversized columns and rows, texts
// longer than a cell) reads the way those programs read it.
#include "platform/spreadsheet/cellref.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>

namespace {

TEST(CellReference, ParsesAndFormatsTheA1Form)
{
    // Columns count in base 26 with A as 1: AA is 26 + 1 = 27, and XFD is 24·676 + 6·26 + 4 =
    // 16384, the last column, as 1048576 is the last row. One past either is refused, as are row
    // 0, a leading zero, a $, a trailing space, five letters and a row number too long for the
    // grid.
    const struct {
        const char *text;
        bool ok;
        int row, column;
    } cases[] = {
        {"A1", true, 1, 1},          {"b7", true, 7, 2},      {"Z10", true, 10, 26},  {"AA1", true, 1, 27},
        {"XFD1048576", true, 1048576, 16384},                  {"XFE1", false, 0, 0},  {"A1048577", false, 0, 0},
        {"A0", false, 0, 0},         {"A01", false, 0, 0},    {"1A", false, 0, 0},    {"A", false, 0, 0},
        {"", false, 0, 0},           {"$A$1", false, 0, 0},   {"A1 ", false, 0, 0},   {"ABCDE1", false, 0, 0},
        {"A99999999999", false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int row = 0, column = 0;
        // ASSERT ends the test at the first text whose parse result is wrong, so row and column
        // are compared only for texts meant to parse.
        ASSERT_EQ(ParseCellReference(c.text, row, column), c.ok);
        if (c.ok) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
            // Formatting gives capital letters, so "b7" comes back as "B7".
            EXPECT_EQ(CellReference(row, column), QString::fromLatin1(c.text).toUpper());
        }
    }
    TCellRange range;
    // The corners may come in either order: C3:A1 gives the range from row 1, column 1 to row 3,
    // column 3, printed back as A1:C3.
    ASSERT_TRUE(ParseRangeReference("C3:A1", range));
    EXPECT_EQ(range, (TCellRange{1, 1, 3, 3}));
    EXPECT_EQ(RangeReference(range), QStringLiteral("A1:C3"));
    // A range whose second corner is left out is refused.
    EXPECT_FALSE(ParseRangeReference("A1:", range));
}

TEST(CellValue, TextIsWhatTheImportReads)
{
    // 0.1 + 0.2 prints as "0.3" though the double differs from 0.3, minus zero prints as "0", an
    // eleven-digit whole number prints in full, and 1e20 prints with an exponent. Date serials
    // count days and their fraction is the time of day: 0.354340277777778 · 86400 = 30615 s =
    // 08:30:15. 45356.99999999 lies 0.000864 s before midnight, so rounding to the second moves it
    // to the next day and drops the time.
    const struct {
        TCellValue value;
        const char *text;
    } cases[] = {
        {TCellValue::FromNumber(12.5), "12.5"},
        {TCellValue::FromNumber(3), "3"},
        {TCellValue::FromNumber(0.1 + 0.2), "0.3"},
        {TCellValue::FromNumber(-0.0), "0"},
        {TCellValue::FromNumber(13812345678.0), "13812345678"},
        {TCellValue::FromNumber(1e20), "1e+20"},
        {TCellValue::FromDate(45356), "2024-03-05"},
        {TCellValue::FromDate(45356.5), "2024-03-05 12:00:00"},
        {TCellValue::FromDate(45356.99999999), "2024-03-06"}, // rounds to the whole second
        // A value without a day part is a time of day.
        {TCellValue::FromDate(0.5), "12:00:00"},
        {TCellValue::FromDate(0.354340277777778), "08:30:15"},
        {TCellValue::FromDate(0), "00:00:00"},
        {TCellValue::FromDate(1), "1899-12-31"},
        {TCellValue::FromDate(1.25), "1899-12-31 06:00:00"},
        {TCellValue::FromBoolean(true), "TRUE"},
        {TCellValue::FromError(QStringLiteral("#N/A")), "#N/A"},
        {TCellValue(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.ToText(), QString::fromUtf8(c.text));
    }
}

TEST(NumberFormat, DateFormatsAreRecognised)
{
    // As the cases show, letters standing only inside quotes or a colour bracket do not make a
    // date, so "[Red]0.00" and "\"day\"0" are not dates, while "[h]:mm:ss" and the quoted-text
    // year-month code are.
    const struct {
        const char *code;
        bool date;
    } cases[] = {
        {"yyyy-mm-dd", true},    {"h:mm", true},        {"[h]:mm:ss", true}, {"m/d/yy", true},
        {"yyyy\"年\"m\"月\"", true}, {"0.00", false},   {"@", false},        {"", false},
        {"General", false},      {"[Red]0.00", false},  {"\"day\"0", false}, {"0.00E+00", false},
        {"#,##0;[Red]-#,##0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IsDateNumberFormat(QString::fromUtf8(c.code)), c.date);
    }
    // Built-in format 14 is a date format; 49 is the text format "@".
    EXPECT_TRUE(IsDateNumberFormat(BuiltinNumberFormat(14)));
    EXPECT_EQ(BuiltinNumberFormat(49), QStringLiteral("@"));
}

// A workbook using everything the model holds.
TWorkbook sampleBook()
{
    TWorkbook book;
    TWorksheet &a = book.AddSheet(QStringLiteral("凭证表"));
    a.SetText(1, 1, QStringLiteral("名称"));
    // Spaces at both ends must survive writing and reading.
    a.SetText(1, 2, QStringLiteral("  leading and trailing  "));
    // Characters with a meaning in XML, which must come back as plain text.
    a.SetText(1, 3, QStringLiteral("a & b < c > \"d\""));
    // A line break, a tab and the control character U+0001, which XML text cannot hold as it is.
    a.SetText(1, 4, QStringLiteral("line\r\nbreak\ttab\x01"));
    // A text that already looks like an escape must come back literally, not as the character it
    // would decode to.
    a.SetText(1, 5, QStringLiteral("_x0041_ stays literal"));
    // An empty text still makes a cell.
    a.SetText(1, 6, QString());
    a.SetText(1, 7, QStringLiteral("a_x000D\x01\x1a_ b")); // an escape must not complete a look-alike
    a.SetNumber(2, 1, 12.5);
    a.SetNumber(2, 2, -3);
    a.SetNumber(2, 3, 1e20);
    // The sum is not exactly 0.3, and the round trip compares values, so the written number must
    // keep the sum as it is.
    a.SetNumber(2, 4, 0.1 + 0.2);
    a.SetValue(3, 1, TCellValue::FromDate(45356));
    // 0.75 of a day is 18:00.
    a.SetValue(3, 2, TCellValue::FromDate(45356.75));
    a.SetValue(3, 3, TCellValue::FromBoolean(true));
    a.SetValue(3, 4, TCellValue::FromBoolean(false));
    a.SetValue(3, 5, TCellValue::FromError(QStringLiteral("#DIV/0!")));
    a.SetValue(3, 6, TCellValue::FromDate(0.5)); // a time of day
    // A lone far cell, so the read sheet's last used row and column must be 40 and 30.
    a.SetText(40, 30, QStringLiteral("far"));
    TCellStyle bold;
    bold.Bold = true;
    bold.FontSize = 24;
    bold.Horizontal = THorizontalAlignment::Center;
    bold.ShrinkToFit = true;
    a.SetStyle(1, 1, bold);
    // The range is row 5, columns 1 to 3; every cell in it gets borders, alignment, wrapping, the
    // text format and a font colour.
    a.UpdateStyle({5, 1, 5, 3}, [](TCellStyle &s) {
        s.BorderLeft = TBorderWeight::Hairline;
        s.BorderRight = TBorderWeight::Hairline;
        s.BorderTop = TBorderWeight::Hairline;
        s.BorderBottom = TBorderWeight::Thin;
        s.Vertical = TVerticalAlignment::Center;
        s.WrapText = true;
        s.NumberFormat = QStringLiteral("@");
        s.Horizontal = THorizontalAlignment::Right;
        s.FontColor = 0xFFFF0000;
    });
    // Row 1, columns 1 to 31, a merge wider than the seven cells written in that row.
    a.MergeCells({1, 1, 1, 31});
    // Rows 5 to 7, columns 1 to 3, a merge whose area the read sheet must report from any cell
    // inside it.
    a.MergeCells({5, 1, 7, 3});
    // A double top border on row 8, columns 2 to 4, cells that hold no value.
    a.UpdateStyle({8, 2, 8, 4}, [](TCellStyle &s) { s.BorderTop = TBorderWeight::Double; });
    // Keys are column numbers and values are widths; 16.5 checks that a fractional width survives.
    a.ColumnWidths[1] = 1;
    a.ColumnWidths[2] = 1;
    a.ColumnWidths[3] = 16.5;
    a.RowHeights[1] = 32;
    a.RowHeights[9] = 40; // a row with a height and no cells
    // After the round trip only HasMargins, Left, Footer and PaperSize are compared.
    a.PageSetup.HasMargins = true;
    a.PageSetup.Left = 8;
    a.PageSetup.Right = 1;
    a.PageSetup.Top = 5;
    a.PageSetup.Bottom = 8;
    a.PageSetup.Header = 1;
    a.PageSetup.Footer = 4;
    a.PageSetup.PaperSize = 70;
    TWorksheet &b = book.AddSheet(QStringLiteral("Second"));
    b.SetText(1, 1, QStringLiteral("名称")); // shared with the first sheet
    // Counted from 0, so "Second" is active; the round trip must keep 1.
    book.ActiveSheet = 1;
    return book;
}

void expectSameSheet(const TWorksheet &x, const TWorksheet &y)
{
    EXPECT_EQ(x.Name, y.Name);
    // ASSERT on the row counts ends the comparison before the loop could index past the shorter
    // list.
    ASSERT_EQ(x.Rows().size(), y.Rows().size());
    for (size_t r = 0; r < x.Rows().size(); ++r) {
        const TSheetRow &rx = x.Rows()[r];
        const TSheetRow &ry = y.Rows()[r];
        ASSERT_EQ(rx.Row, ry.Row);
        ASSERT_EQ(rx.Cells.size(), ry.Cells.size()) << "row " << rx.Row;
        for (size_t c = 0; c < rx.Cells.size(); ++c) {
            // Failures inside the loop name the cell, for example "C5".
            SCOPED_TRACE(CellReference(rx.Row, rx.Cells[c].Column).toStdString());
            EXPECT_EQ(rx.Cells[c].Column, ry.Cells[c].Column);
            EXPECT_TRUE(rx.Cells[c].Value == ry.Cells[c].Value) << ry.Cells[c].Value.ToText().toStdString();
            TCellStyle sx = x.Style(rx.Row, rx.Cells[c].Column);
            // sy is a copy, so the date case below can clear its format without touching y.
            TCellStyle sy = y.Style(ry.Row, ry.Cells[c].Column);
            // Dates come back with the date format the writer gave them.
            if (rx.Cells[c].Value.Kind == TCellKind::Date && sx.NumberFormat.isEmpty())
                sy.NumberFormat.clear();
            EXPECT_EQ(sx, sy);
        }
    }
    EXPECT_EQ(x.MergedRanges(), y.MergedRanges());
    EXPECT_EQ(x.ColumnWidths, y.ColumnWidths);
    EXPECT_EQ(x.RowHeights, y.RowHeights);
    EXPECT_EQ(x.PageSetup.HasMargins, y.PageSetup.HasMargins);
    EXPECT_DOUBLE_EQ(x.PageSetup.Left, y.PageSetup.Left);
    EXPECT_DOUBLE_EQ(x.PageSetup.Footer, y.PageSetup.Footer);
    EXPECT_EQ(x.PageSetup.PaperSize, y.PageSetup.PaperSize);
}

TEST(XlsxRoundTrip, ValuesStylesMergesAndSizesReadBackTheSame)
{
    const TWorkbook book = sampleBook();
    // WriteXlsx gives the package bytes and ReadXlsx parses them back, with no file in between.
    const TWorkbook back = ReadXlsx(WriteXlsx(book));
    ASSERT_EQ(back.SheetCount(), 2);
    EXPECT_EQ(back.ActiveSheet, 1);
    expectSameSheet(book.Sheet(0), back.Sheet(0));
    expectSameSheet(book.Sheet(1), back.Sheet(1));
    // A cell inside the merge, row 6, column 2, reports the whole merged range.
    EXPECT_EQ(back.Sheet(0).MergeArea(6, 2), (TCellRange{5, 1, 7, 3}));
    EXPECT_EQ(back.Sheet(0).LastUsedRow(), 40);
    EXPECT_EQ(back.Sheet(0).LastUsedColumn(), 30);
}

TEST(XlsxRoundTrip, FileIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    WriteXlsxFile(sampleBook(), path);
    // The number 12.5 written to row 2, column 1 reads back as the text "12.5".
    EXPECT_EQ(ReadXlsxFile(path).Sheet(0).Text(2, 1), QStringLiteral("12.5"));
    // The folder "missing" does not exist, so writing must throw EAppError.
    EXPECT_THROW(WriteXlsxFile(sampleBook(), dir.filePath(QStringLiteral("missing/out.xlsx"))), EAppError);
    // A workbook without any sheet is refused.
    EXPECT_THROW(WriteXlsx(TWorkbook()), EAppError);
}

// What spreadsheet programs insist on: every part has a content type, every relationship
// names an existing part, and a worksheet's children come in the schema's order.
TEST(XlsxStructure, WrittenPackageFollowsTheMinimalOpenXmlLayout)
{
    const QByteArray bytes = WriteXlsx(sampleBook());
    TXlsxPackageReader package(bytes, TXlsxReadLimits());
    // keep receives the part's bytes. A failed ASSERT here only leaves the lambda, since gtest's
    // ASSERT returns from the function it stands in.
    const auto parse = [&](const QString &name, pugi::xml_document &doc, QByteArray &keep) {
        keep = package.Read(name);
        ASSERT_TRUE(doc.load_buffer(keep.constData(), size_t(keep.size())));
    };
    QByteArray keep;
    pugi::xml_document types;
    parse(QStringLiteral("[Content_Types].xml"), types, keep);
    QStringList overrides;
    for (pugi::xml_node n : types.child("Types").children("Override"))
        overrides << QString::fromUtf8(n.attribute("PartName").value()).mid(1);
    for (const char *part : {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                             "xl/styles.xml", "xl/sharedStrings.xml"}) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(overrides.contains(QString::fromLatin1(part)));
        EXPECT_TRUE(package.Contains(QString::fromLatin1(part)));
    }
    for (const char *rels : {"_rels/.rels", "xl/_rels/workbook.xml.rels"}) {
        pugi::xml_document doc;
        parse(QString::fromLatin1(rels), doc, keep);
        // section(u'/', 0, -3) keeps the folder above _rels: "" for "_rels/.rels" and "xl" for
        // "xl/_rels/workbook.xml.rels". Each target is resolved against that folder.
        const QString folder = QString::fromLatin1(rels).section(u'/', 0, -3);
        for (pugi::xml_node n : doc.child("Relationships").children("Relationship")) {
            const QString target = ResolvePartName(folder, QString::fromUtf8(n.attribute("Target").value()));
            EXPECT_TRUE(package.Contains(target)) << target.toStdString();
        }
    }
    pugi::xml_document sheet;
    parse(QStringLiteral("xl/worksheets/sheet1.xml"), sheet, keep);
    // The allowed worksheet children in the order demanded; any other element fails the test.
    const std::vector<std::string> order = {"sheetPr",   "dimension",  "sheetViews",  "sheetFormatPr",
                                            "cols",      "sheetData",  "mergeCells",  "pageMargins",
                                            "pageSetup"};
    size_t last = 0;
    for (pugi::xml_node n : sheet.child("worksheet").children()) {
        const auto at = std::find(order.begin(), order.end(), n.name());
        ASSERT_NE(at, order.end()) << n.name();
        // Each child's place must not come before the previous one's. Repeats and skipped elements
        // pass, but a step back does not: cols after sheetData would be place 4 after 5 and fail.
        EXPECT_GE(size_t(at - order.begin()), last) << n.name();
        last = size_t(at - order.begin());
    }
    pugi::xml_document styles;
    parse(QStringLiteral("xl/styles.xml"), styles, keep);
    // Excel requires the two reserved fills.
    EXPECT_EQ(std::distance(styles.child("styleSheet").child("fills").children("fill").begin(),
                            styles.child("styleSheet").child("fills").children("fill").end()),
              2);
}

// ---------------------------------------------------------------- hostile and damaged files

const char *const ContentTypes =
    R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
// Parts of the smallest package these tests read: a root relationship to the workbook, one sheet
// "S", and the sheet's and shared strings' relationships.
const char *const RootRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char *const WorkbookXml =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char *const WorkbookRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
// A single shared string, so index 0 reads "x" and index 1 is past the table.
const char *const SharedStrings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>x</t></si></sst>)";

QByteArray sheetWith(const char *cells)
{
    return QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)") +
           cells + "</sheetData></worksheet>";
}

// A minimal package; each override replaces (or, with an empty text, removes) one part.
QByteArray package(const std::map<QString, QByteArray> &overrides = {})
{
    // Default parts; the sheet's only cell, A1, refers to shared string 0.
    std::map<QString, QByteArray> parts = {
        {QStringLiteral("[Content_Types].xml"), ContentTypes},
        {QStringLiteral("_rels/.rels"), RootRels},
        {QStringLiteral("xl/workbook.xml"), WorkbookXml},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), WorkbookRels},
        {QStringLiteral("xl/sharedStrings.xml"), SharedStrings},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetWith(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")},
    };
    // A name not among the defaults is added, which is how the entry-name cases put odd entries
    // into the zip.
    for (const auto &[name, data] : overrides) {
        if (data.isEmpty())
            parts.erase(name);
        else
            parts[name] = data;
    }
    // std::map hands the parts over sorted by name, so the same overrides always give the same
    // bytes.
    TXlsxPackageWriter writer;
    for (const auto &[name, data] : parts)
        writer.Add(name, data);
    return writer.Finish();
}

TEST(XlsxReader, MinimalPackageReads)
{
    const TWorkbook book = ReadXlsx(package());
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.Sheet(0).Name, QStringLiteral("S"));
    EXPECT_EQ(book.Sheet(0).Text(1, 1), QStringLiteral("x"));
}

TEST(XlsxReader, DeclaredSizesAreNotTrusted)
{
    // A dimension claiming the whole grid, with one cell at its far corner: read as it is,
    // without allocating the grid.
    const TWorkbook book = ReadXlsx(package({{QStringLiteral("xl/worksheets/sheet1.xml"),
                                              QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:XFD1048576"/><sheetData><row r="1048576" spans="1:16384"><c r="XFD1048576"><v>7</v></c></row></sheetData></worksheet>)")}}));
    // Only the one cell exists, though the dimension and the row's spans claim the whole grid.
    EXPECT_EQ(book.Sheet(0).CellCount(), 1);
    EXPECT_EQ(book.Sheet(0).Text(1048576, 16384), QStringLiteral("7"));
}

TEST(XlsxReader, CellsWithoutReferencesFollowEachOther)
{
    // Without r, the second cell takes column 2 and the second row becomes row 2.
    // xml:space="preserve" keeps the run's leading space, so the runs join to "a b".
    const TWorkbook book = ReadXlsx(package({{QStringLiteral("xl/worksheets/sheet1.xml"),
                                              sheetWith(R"(<row><c><v>1</v></c><c t="inlineStr"><is><r><t>a</t></r><r><t xml:space="preserve"> b</t></r></is></c></row><row><c t="b"><v>1</v></c></row>)")}}));
    EXPECT_EQ(book.Sheet(0).Text(1, 1), QStringLiteral("1"));
    EXPECT_EQ(book.Sheet(0).Text(1, 2), QStringLiteral("a b"));
    EXPECT_EQ(book.Sheet(0).Text(2, 1), QStringLiteral("TRUE"));
}

TEST(XlsxReader, DamagedAndHostileFilesAreRefused)
{
    const QByteArray good = package();
    // Nested entity definitions; the case expects refusal at the document type declaration itself.
    const QByteArray bomb =
        R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&lol2;</t></si></sst>)";
    const QByteArray external =
        R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&e;</t></si></sst>)";
    TXlsxReadLimits small;
    // 4096 bytes per part; the sheet below is padded with 100000 spaces to pass that.
    small.PartBytes = 4096;
    const QByteArray zeros = sheetWith("") + QByteArray(100000, ' ');
    TXlsxReadLimits fewCells;
    // Three cells allowed, while the case sheet has four.
    fewCells.Cells = 3;
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    // The legacy case is the listed header bytes followed by 512 zero bytes. "end cut off" drops
    // the last 10 bytes of a good package, "entries differing in case" adds XL/workbook.xml beside
    // xl/workbook.xml, and "sheet without relationship" points the sheet at rId9, which no
    // relationship has.
    const struct {
        const char *name;
        QByteArray bytes;
        TXlsxReadLimits limits;
        const char *expected; // a piece of the message
    } cases[] = {
        {"not a zip", "hello, world", {}, "no zip"},
        {"empty file", QByteArray(), {}, "no zip"},
        {"legacy xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'), {}, "Legacy"},
        {"truncated zip", good.left(good.size() / 2), {}, "Damaged zip"},
        {"end cut off", good.left(good.size() - 10), {}, "Damaged zip"},
        {"no content types", package({{QStringLiteral("[Content_Types].xml"), {}}}), {}, "missing"},
        {"no package relationships", package({{QStringLiteral("_rels/.rels"), {}}}), {}, "missing"},
        {"no workbook", package({{QStringLiteral("xl/workbook.xml"), {}}}), {}, "missing"},
        {"no sheet part", package({{sheet, {}}}), {}, "missing"},
        {"bad cell reference", package({{sheet, sheetWith(R"(<row r="1"><c r="A0"><v>1</v></c></row>)")}}), {}, "Bad cell reference"},
        {"column past the grid", package({{sheet, sheetWith(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")}}), {}, "Bad cell reference"},
        {"cell in another row", package({{sheet, sheetWith(R"(<row r="1"><c r="A2"><v>1</v></c></row>)")}}), {}, "Bad cell reference"},
        {"row past the grid", package({{sheet, sheetWith(R"(<row r="1048577"/>)")}}), {}, "outside"},
        {"rows out of order", package({{sheet, sheetWith(R"(<row r="5"/><row r="2"/>)")}}), {}, "out of order"},
        {"cells out of order", package({{sheet, sheetWith(R"(<row r="1"><c r="B1"/><c r="A1"/></row>)")}}), {}, "out of order"},
        {"bad number", package({{sheet, sheetWith(R"(<row r="1"><c r="A1"><v>12abc</v></c></row>)")}}), {}, "Bad number"},
        {"string index past the table", package({{sheet, sheetWith(R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)")}}), {}, "shared string"},
        {"bad style index", package({{sheet, sheetWith(R"(<row r="1"><c r="A1" s="9"><v>1</v></c></row>)")}}), {}, "style"},
        {"bad merged range", package({{sheet, QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/><mergeCells><mergeCell ref="A1:ZZZZ9"/></mergeCells></worksheet>)")}}), {}, "merged"},
        {"huge column span", package({{sheet, QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cols><col min="1" max="99999" width="3"/></cols><sheetData/></worksheet>)")}}), {}, "column range"},
        {"too many cells", package({{sheet, sheetWith(R"(<row r="1"><c/><c/><c/><c/></row>)")}}), fewCells, "cells"},
        {"entry climbing out", package({{QStringLiteral("../evil.xml"), "x"}}), {}, "Bad entry name"},
        {"absolute entry", package({{QStringLiteral("/etc/evil.xml"), "x"}}), {}, "Bad entry name"},
        {"backslash entry", package({{QStringLiteral("xl\\evil.xml"), "x"}}), {}, "Bad entry name"},
        {"entries differing in case", package({{QStringLiteral("XL/workbook.xml"), WorkbookXml}}), {}, "Two zip entries"},
        {"relationship climbing out", package({{QStringLiteral("_rels/.rels"), QByteArray(RootRels).replace("xl/workbook.xml", "../../workbook.xml")}}), {}, "relationship target"},
        {"entity expansion", package({{QStringLiteral("xl/sharedStrings.xml"), bomb}}), {}, "Document type"},
        {"external entity", package({{QStringLiteral("xl/sharedStrings.xml"), external}}), {}, "Document type"},
        {"malformed xml", package({{QStringLiteral("xl/workbook.xml"), "<workbook><sheets>"}}), {}, "Bad XML"},
        {"wrong root", package({{QStringLiteral("xl/workbook.xml"), "<worksheet/>"}}), {}, "root element"},
        {"part over the limit", package({{sheet, zeros}}), small, "larger"},
        {"no worksheet", package({{QStringLiteral("xl/workbook.xml"), R"(<workbook><sheets/></workbook>)"}}), {}, "no worksheet"},
        {"sheet without relationship", package({{QStringLiteral("xl/workbook.xml"), QByteArray(WorkbookXml).replace("rId1", "rId9")}}), {}, "no relationship"},
        {"sheet name refused", package({{QStringLiteral("xl/workbook.xml"), QByteArray(WorkbookXml).replace("name=\"S\"", "name=\"a/b\"")}}), {}, "sheet name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only EXlsxError is caught; any other exception fails the test as an error, and a read
        // that returns records a failure.
        try {
            ReadXlsx(c.bytes, c.limits);
            ADD_FAILURE() << "read without complaint";
        } catch (const EXlsxError &e) {
            // A case passes when its expected piece appears anywhere in the message, ignoring
            // case.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.expected), Qt::CaseInsensitive))
                << e.message().toStdString();
        }
    }
}

TEST(XlsxReader, InflatedTotalIsCapped)
{
    TXlsxReadLimits limits;
    limits.InflatedBytes = 600; // the parts of the minimal package together exceed this
    EXPECT_THROW(ReadXlsx(package(), limits), EXlsxError);
}

// A package of one sheet with that body (what goes between <worksheet> and </worksheet>)
// and those shared strings.
QByteArray sheetPackage(const QByteArray &body, const QByteArray &sharedStrings = {})
{
    // Empty shared strings fall back to the single "x", so index 0 stays valid.
    return package({{QStringLiteral("xl/worksheets/sheet1.xml"),
                     R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + body +
                         "</worksheet>"},
                    {QStringLiteral("xl/sharedStrings.xml"),
                     R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                         (sharedStrings.isEmpty() ? QByteArray("<si><t>x</t></si>") : sharedStrings) + "</sst>"}});
}

TEST(XlsxReader, EmptySavedValuesAreCellsWithoutValue)
{
    const TWorkbook book = ReadXlsx(sheetPackage(
        R"(<sheetData><row r="1"><c r="A1"><v></v></c><c r="B1"><f>A2*B2</f><v></v></c><c r="C1"><f>1+1</f></c>)"
        R"(<c r="D1" t="str"><f>""</f><v></v></c><c r="E1"><f>2*3</f><v>6</v></c><c r="F1" t="b"><v></v></c>)"
        R"(<c r="G1" t="s"><f>"a"</f><v> </v></c><c r="H1"><v>7</v></c></row></sheetData>)"));
    // A1 has an empty saved value and no formula; B1 and C1 are formulas with an empty or no
    // value. D1's t="str" formula yields empty text, E1 has its result 6, F1 is a boolean without
    // value, G1 is a t="s" formula whose value is one space, and H1 is plain.
    const TWorksheet &s = book.Sheet(0);
    EXPECT_TRUE(s.Value(1, 1).IsEmpty());
    EXPECT_TRUE(s.Value(1, 2).IsEmpty());
    EXPECT_TRUE(s.Value(1, 3).IsEmpty());
    // A text formula whose result is the empty text has that result.
    EXPECT_EQ(s.Value(1, 4).Kind, TCellKind::Text);
    EXPECT_EQ(s.Text(1, 4), u"");
    EXPECT_EQ(s.Text(1, 5), u"6");
    EXPECT_TRUE(s.Value(1, 6).IsEmpty());
    EXPECT_TRUE(s.Value(1, 7).IsEmpty());
    EXPECT_EQ(s.Text(1, 8), u"7");
    // Only formulas without a usable result are named, in sheet order: D1 has its empty text
    // result, and A1 and F1 hold no formula.
    EXPECT_EQ(s.ReadNotes.FormulasWithoutValue, (QStringList{QStringLiteral("B1"), QStringLiteral("C1"), QStringLiteral("G1")}));

    // The list stops at its bound; the count goes on.
    QByteArray many = "<sheetData><row r=\"1\">";
    // Cells without r take columns 1, 2 and so on, so the first note is A1.
    for (int c = 1; c <= TSheetReadNotes::MaxCells + 5; ++c)
        many += "<c><f>1</f><v></v></c>";
    many += "</row></sheetData>";
    const TWorkbook lots = ReadXlsx(sheetPackage(many));
    // The list keeps at most MaxCells names, while the count takes in all MaxCells + 5.
    EXPECT_EQ(lots.Sheet(0).ReadNotes.FormulasWithoutValue.size(), TSheetReadNotes::MaxCells);
    EXPECT_EQ(lots.Sheet(0).ReadNotes.FormulasWithoutValueCount, TSheetReadNotes::MaxCells + 5);
    EXPECT_EQ(lots.Sheet(0).ReadNotes.FormulasWithoutValue.front(), u"A1");
}

TEST(XlsxReader, SizesAboveTheLargestAreClamped)
{
    // A width above 255 reads as 255 and a height above 409.5 as 409.5; values at or below those
    // stay as saved.
    const struct {
        const char *width, *height;
        double readWidth, readHeight;
    } cases[] = {
        {"258.9", "566.95", 255, 409.5},
        {"255", "409.5", 255, 409.5},
        {"12.5", "30", 12.5, 30},
        {"100000", "100000", 255, 409.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const TWorkbook book = ReadXlsx(sheetPackage(QByteArray(R"(<cols><col min="2" max="3" width=")") + c.width +
                                                R"(" customWidth="1"/></cols><sheetData><row r="4" ht=")" + c.height +
                                                R"(" customHeight="1"><c r="A4"><v>1</v></c></row></sheetData>)"));
        // The col element covers columns 2 and 3, so both get the width.
        EXPECT_EQ(book.Sheet(0).ColumnWidths.at(2), c.readWidth);
        EXPECT_EQ(book.Sheet(0).ColumnWidths.at(3), c.readWidth);
        EXPECT_EQ(book.Sheet(0).RowHeights.at(4), c.readHeight);
    }
    // Sizes that are no size at all are still refused.
    for (const char *body : {R"(<cols><col min="1" max="1" width="-1"/></cols><sheetData/>)",
                             R"(<cols><col min="1" max="1" width="wide"/></cols><sheetData/>)",
                             R"(<sheetData><row r="1" ht="-3" customHeight="1"/></sheetData>)"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(ReadXlsx(sheetPackage(body)), EXlsxError);
    }
}

TEST(XlsxReader, TextsLongerThanACellAreCutAndNamed)
{
    const QString longText = QString(40000, u'长');
    const QString controls = QString(40000, QChar(1)); // each written as a seven-character escape
    // A character of two code units across the limit is left out whole.
    const QString pairs = QString(XlsxMaxCellTextChars - 1, u'a') + QString::fromUtf8("😀") + QStringLiteral("b");
    // Exactly L units: kept whole and not named as cut.
    const QString exact = QString(XlsxMaxCellTextChars, u'x');
    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("Long"));
    s.SetText(1, 1, QStringLiteral("short"));
    s.SetText(2, 2, longText);
    // The same text in another cell; each cell holding it is named on its own.
    s.SetText(3, 1, longText); // the same shared string again
    s.SetText(4, 3, controls);
    s.SetText(5, 1, pairs);
    s.SetText(6, 1, exact);
    const TWorkbook backBook = ReadXlsx(WriteXlsx(book));
    const TWorksheet &back = backBook.Sheet(0);
    EXPECT_EQ(back.Text(1, 1), u"short");
    EXPECT_EQ(back.Text(2, 2), longText.left(XlsxMaxCellTextChars));
    EXPECT_EQ(back.Text(3, 1), longText.left(XlsxMaxCellTextChars));
    // The cut is made on the decoded text, not on the seven-character escapes in the file.
    EXPECT_EQ(back.Text(4, 3), controls.left(XlsxMaxCellTextChars));
    EXPECT_EQ(back.Text(5, 1), pairs.left(XlsxMaxCellTextChars - 1));
    EXPECT_EQ(back.Text(6, 1), exact);
    // Cut cells in sheet order: A3 is listed though it shares B2's string, and A1 and A6 stay out.
    EXPECT_EQ(back.ReadNotes.CutTexts, (QStringList{QStringLiteral("B2"), QStringLiteral("A3"), QStringLiteral("C4"), QStringLiteral("A5")}));
    EXPECT_EQ(back.ReadNotes.CutTextsCount, 4);

    // Inline texts (as openpyxl writes them), runs and a formula's text result are cut alike.
    const QByteArray half = QByteArray(30000, 'q');
    // 8 MiB of one letter, far past the limit, used for A1's inline text and for the shared string
    // D1 reads.
    const QByteArray huge = QByteArray(8 * 1024 * 1024, 'z');
    const TWorkbook inlineBook = ReadXlsx(
        sheetPackage("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + huge + "</t></is></c>"
                "<c r=\"B1\" t=\"inlineStr\"><is><r><t>" + half + "</t></r><r><t>" + half + "</t></r></is></c>"
                "<c r=\"C1\" t=\"str\"><f>REPT(\"z\",40000)</f><v>" + QByteArray(40000, 'z') + "</v></c>"
                "<c r=\"D1\" t=\"s\"><v>0</v></c></row></sheetData>",
                "<si><t>" + huge + "</t></si>"));
    const TWorksheet &cut = inlineBook.Sheet(0);
    EXPECT_EQ(cut.Text(1, 1), QString(XlsxMaxCellTextChars, u'z'));
    // B1's two runs of 30000 each are joined first, then the joined text is cut.
    EXPECT_EQ(cut.Text(1, 2), QString::fromLatin1(half + half).left(XlsxMaxCellTextChars));
    EXPECT_EQ(cut.Text(1, 3), QString(XlsxMaxCellTextChars, u'z'));
    EXPECT_EQ(cut.Text(1, 4), QString(XlsxMaxCellTextChars, u'z'));
    // C1's formula result is cut as well. D1 reads shared string 0, the huge one, because the
    // given table replaces the default "x".
    EXPECT_EQ(cut.ReadNotes.CutTexts, (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1"), QStringLiteral("D1")}));
}

TEST(ResolvePartName, StaysInsideThePackage)
{
    EXPECT_EQ(ResolvePartName(QStringLiteral("xl"), QStringLiteral("worksheets/sheet1.xml")),
              QStringLiteral("xl/worksheets/sheet1.xml"));
    // ".." from xl/worksheets climbs one folder, to xl.
    EXPECT_EQ(ResolvePartName(QStringLiteral("xl/worksheets"), QStringLiteral("../styles.xml")),
              QStringLiteral("xl/styles.xml"));
    // A leading slash means the package root, whatever the folder.
    EXPECT_EQ(ResolvePartName(QStringLiteral("xl"), QStringLiteral("/xl/workbook.xml")),
              QStringLiteral("xl/workbook.xml"));
    // Climbing above the root, a drive letter and an empty path segment each give an empty name.
    EXPECT_TRUE(ResolvePartName(QStringLiteral("xl"), QStringLiteral("../../x.xml")).isEmpty());
    EXPECT_TRUE(ResolvePartName(QStringLiteral("xl"), QStringLiteral("C:/x.xml")).isEmpty());
    EXPECT_TRUE(ResolvePartName(QStringLiteral("xl"), QStringLiteral("a//b.xml")).isEmpty());
}

TEST(Worksheet, EditingKeepsCellsSortedAndMergesConsistent)
{
    TWorksheet sheet(QStringLiteral("S"));
    sheet.SetNumber(5, 5, 1);
    sheet.SetNumber(1, 1, 2);
    sheet.SetNumber(5, 2, 3);
    // Cells set out of order are kept sorted: rows ascending, and within row 5 column 2 comes
    // before column 5.
    EXPECT_EQ(sheet.Rows().front().Row, 1);
    EXPECT_EQ(sheet.Rows().back().Cells.front().Column, 2);
    // Row 0 is outside the grid and throws.
    EXPECT_THROW(sheet.SetNumber(0, 1, 1), EAppError);
    sheet.MergeCells({1, 1, 2, 3});
    sheet.MergeCells({2, 3, 4, 4}); // overlaps: the first merge goes, as in Excel
    ASSERT_EQ(sheet.MergedRanges().size(), 1u);
    // Rows 8 to 10, columns 1 to 2, with a height on row 9 inside it.
    sheet.MergeCells({8, 1, 10, 2});
    sheet.RowHeights[9] = 20;
    // Removes rows 2 and 3, so everything below moves up two: row 5 to 3, rows 8 to 10 to 6 to 8,
    // and the height on row 9 to 7. The merge over rows 2 to 4 keeps only its row 4, now row 2.
    sheet.DeleteRows(2, 3);
    EXPECT_EQ(sheet.Text(3, 5), QStringLiteral("1")); // row 5 moved up by two
    EXPECT_EQ(sheet.MergeArea(7, 1), (TCellRange{6, 1, 8, 2}));
    EXPECT_EQ(sheet.MergeArea(2, 3), (TCellRange{2, 3, 2, 4})); // cut to the row that stayed
    EXPECT_EQ(sheet.RowHeights.count(7), 1u);
    TWorkbook book;
    // AddSheet without a name gives one that clashes with "sheet1".
    book.AddSheet();
    EXPECT_THROW(book.AddSheet(QStringLiteral("sheet1")), EAppError); // names compare without case
    EXPECT_THROW(book.AddSheet(QStringLiteral("a:b")), EAppError);
    // A name of 32 characters is refused.
    EXPECT_THROW(book.AddSheet(QString(32, u'x')), EAppError);
}

// Merging in the order a sheet is built (down, then right) still drops every merged range the
// new one overlaps, above, left or in the same row, also after rows were deleted.
TEST(Worksheet, MergingDropsWhatItOverlapsInAnyOrder)
{
    // In case 1, B1:C1 overlaps both A1:B1 and C1:D1, so only it is left. In case 7, deleting rows
    // 1 and 2 moves A5:B5 to A3:B3, which A3:A4 overlaps. In case 8, A5:B6 moves to A3:B4 and
    // C4:D4 lies beside it, so both stay. Survivors are listed in the order they were merged.
    const struct {
        std::vector<const char *> merges;
        int deleteFirst, deleteLast; // 0: none, before the last merge
        std::vector<const char *> expected;
    } cases[] = {
        {{"A1:B1", "C1:D1", "B1:C1"}, 0, 0, {"B1:C1"}},
        {{"A1:B2", "C1:D1", "A2:A3"}, 0, 0, {"C1:D1", "A2:A3"}},
        {{"A3:B3", "A1:A5"}, 0, 0, {"A1:A5"}},
        {{"A1:B1", "C2:D2", "D1:E1"}, 0, 0, {"A1:B1", "C2:D2", "D1:E1"}},
        {{"A1:B1", "C1:D1", "E1:F1", "B3:C3"}, 0, 0, {"A1:B1", "C1:D1", "E1:F1", "B3:C3"}},
        {{"C1:D2", "A2:B2"}, 0, 0, {"C1:D2", "A2:B2"}},
        {{"A5:B5", "A3:A4"}, 1, 2, {"A3:A4"}},
        {{"A5:B6", "C4:D4"}, 1, 2, {"A3:B4", "C4:D4"}},
    };
    for (const auto &c : cases) {
        TWorksheet sheet(QStringLiteral("S"));
        std::string trace;
        for (size_t i = 0; i < c.merges.size(); ++i) {
            // A case's deletion, if it has one, happens just before its last merge.
            if (i + 1 == c.merges.size() && c.deleteFirst > 0)
                sheet.DeleteRows(c.deleteFirst, c.deleteLast);
            TCellRange range;
            ASSERT_TRUE(ParseRangeReference(c.merges[i], range));
            sheet.MergeCells(range);
            trace += std::string(c.merges[i]) + " ";
        }
        // The trace is set after the merges, so every failure below names them.
        SCOPED_TRACE(trace);
        std::vector<std::string> got;
        for (const TCellRange &r : sheet.MergedRanges())
            got.push_back(RangeReference(r).toStdString());
        EXPECT_EQ(got, std::vector<std::string>(c.expected.begin(), c.expected.end()));
    }
}

} // namespace
