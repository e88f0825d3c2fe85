// Workbooks other programs wrote, read as those programs read them (openpyxl's formulas
// without results and its one-cell and absolute picture anchors; LibreOffice's wide columns,
// tall rows and time cells), sizes clamped on writing, the "_xHHHH_" escape written only
// where a reader would take it for one, and every kind of workbook the writer makes opened
// in openpyxl.
#include "platform/spreadsheet/cellref.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/spreadsheet/xlsxxml.h"
#include "tests/support/openpyxlworkbook.h"
#include "tests/support/outsidereaders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

// Joins the fixture name onto tests/fixtures/spreadsheets/ under the directory named by
// TESMORA_SOURCE_DIR, so the tests must run with that variable set to the source tree's root.
QString fixture(const char *name)
{
    return QDir(qEnvironmentVariable("TESMORA_SOURCE_DIR")).filePath(QStringLiteral("tests/fixtures/spreadsheets/") +
                                                                     QString::fromLatin1(name));
}

QString key(const char *text)
{
    // Builds JSON keys and expected strings from plain ASCII literals, for which Latin-1
    // conversion is exact.
    return QString::fromLatin1(text);
}

// Every value openpyxl reads is the value the reader gives (numbers as numbers, the rest as
// the import's text), and the reader finds no value openpyxl does not.
void expectSameValues(const TWorksheet &ours, const QJsonObject &theirs)
{
    // Counts only the cells openpyxl reports with a value; entries without one, such as a formula
    // with no saved result, are skipped here and left out of the total compared at the end.
    int valued = 0;
    for (const QJsonValue &v : theirs.value(key("cells")).toArray()) {
        const QJsonObject cell = v.toObject();
        if (!cell.contains(key("value")))
            continue;
        ++valued;
        int row = 0, column = 0;
        const QString ref = cell.value(key("ref")).toString();
        // A fatal assertion inside a void helper returns only from the helper, so a bad reference
        // stops this comparison while the calling test goes on.
        ASSERT_TRUE(ParseCellReference(ref.toStdString(), row, column));
        SCOPED_TRACE(ref.toStdString());
        const TCellValue &value = ours.Value(row, column);
        const QJsonValue expected = cell.value(key("value"));
        // A JSON number must meet a Number cell of the same value; anything else is compared
        // through ToText, so dates, times and codes must render exactly as openpyxl printed them.
        if (expected.isDouble()) {
            EXPECT_EQ(value.Kind, TCellKind::Number);
            EXPECT_DOUBLE_EQ(value.Number, expected.toDouble());
        } else {
            EXPECT_EQ(value.ToText(), expected.toString());
        }
    }
    // This is the reverse check: requiring the same number of non-empty cells catches values the
    // reader finds where openpyxl sees none, so with the loop above the two sets of valued cells
    // agree.
    int ourValued = 0;
    for (const TSheetRow &r : ours.Rows())
        for (const TCell &c : r.Cells)
            ourValued += c.Value.IsEmpty() ? 0 : 1;
    EXPECT_EQ(ourValued, valued);
}

// openpyxl's picture of that anchor kind ("OneCellAnchor").
QJsonObject imageOf(const QJsonObject &sheet, const char *anchor)
{
    // Returns the first picture of that anchor kind, or an empty object when none matches, so
    // later lookups of from, pos or ext yield empty lists and fail the comparison instead of
    // crashing.
    for (const QJsonValue &v : sheet.value(key("images")).toArray())
        if (v.toObject().value(key("anchor")).toString() == key(anchor))
            return v.toObject();
    return {};
}

const TSheetPicture *pictureOf(const TWorksheet &sheet, TPictureAnchor anchor)
{
    // The returned pointer points into sheet.Pictures, so it stays valid only while that vector is
    // not changed; callers check it for null before use.
    for (const TSheetPicture &p : sheet.Pictures)
        if (p.Anchor == anchor)
            return &p;
    return nullptr;
}

std::vector<qint64> numbers(const QJsonValue &array)
{
    std::vector<qint64> list;
    for (const QJsonValue &v : array.toArray())
        list.push_back(qint64(v.toDouble()));
    return list;
}

// A 1×1 PNG.
QByteArray tinyPng()
{
    // Decoded anew on each call; tests compare these bytes with what comes back, so each call must
    // give the same image.
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

// ---------------------------------------------------------------- files of other programs

TEST(OutsideWorkbooks, OpenpyxlFormulasWithoutResultsAndItsPictures)
{
    const QString file = fixture("openpyxl-formulas.xlsx");
    const TWorkbook book = ReadXlsxFile(file);
    // One JSON object per sheet as openpyxl reads the file; the reader's workbook is compared
    // against it below.
    const QJsonArray theirs = OpenpyxlSheets(file);
    ASSERT_EQ(theirs.size(), 1);
    ASSERT_EQ(book.SheetCount(), 1);
    const TWorksheet &sheet = book.Sheet(0);
    EXPECT_EQ(sheet.Name, theirs[0].toObject().value(key("name")).toString());
    expectSameValues(sheet, theirs[0].toObject());
    // "box_x1" begins like an "_xHHHH_" escape but is not one, so the reader must keep it exactly
    // as typed.
    EXPECT_EQ(sheet.Text(3, 1), u"box_x1");

    // The formulas openpyxl reads (with no saved result) are cells without a value, named
    // in sheet order.
    QStringList formulas;
    // This second listing, with the extra argument false, is the one whose cells carry a formula
    // key; its refs in sheet order are what the read notes must match.
    for (const QJsonValue &v : OpenpyxlSheets(file, false)[0].toObject().value(key("cells")).toArray())
        if (v.toObject().contains(key("formula")))
            formulas << v.toObject().value(key("ref")).toString();
    EXPECT_EQ(formulas, (QStringList{key("D2"), key("D3"), key("D4")}));
    // The notes name the formulas in the same order openpyxl lists them; the count is checked
    // apart from the list.
    EXPECT_EQ(sheet.ReadNotes.FormulasWithoutValue, formulas);
    EXPECT_EQ(sheet.ReadNotes.FormulasWithoutValueCount, 3);
    for (const QString &ref : formulas) {
        int row = 0, column = 0;
        ASSERT_TRUE(ParseCellReference(ref.toStdString(), row, column));
        // A formula with no saved result reads as an empty cell, not as zero or as the formula's
        // text.
        EXPECT_TRUE(sheet.Value(row, column).IsEmpty()) << ref.toStdString();
    }
    // Nothing in this workbook had to be shortened on reading.
    EXPECT_TRUE(sheet.ReadNotes.CutTexts.isEmpty());

    // The logo tied to F2 with its own size, and the picture placed on the sheet.
    ASSERT_EQ(sheet.Pictures.size(), 2u);
    const QJsonObject oneCell = imageOf(theirs[0].toObject(), "OneCellAnchor");
    const TSheetPicture *logo = pictureOf(sheet, TPictureAnchor::OneCell);
    ASSERT_TRUE(logo);
    // TCellRange is {row1, column1, row2, column2}, counted from 1: F2 is row 2, column 6.
    // openpyxl's marker is {column, column offset, row, row offset} counted from 0, hence {5, 0,
    // 1, 0}.
    EXPECT_EQ(logo->Cells, (TCellRange{2, 6, 2, 6}));
    EXPECT_EQ(numbers(oneCell.value(key("from"))), (std::vector<qint64>{5, 0, 1, 0}));
    EXPECT_EQ((std::vector<qint64>{logo->ExtentX, logo->ExtentY}), numbers(oneCell.value(key("ext"))));
    EXPECT_EQ(logo->ExtentX, 40 * 9525); // the logo is 40 × 20 pixels
    EXPECT_EQ(logo->ExtentY, 20 * 9525);
    EXPECT_EQ(logo->PixelWidth, 40);
    EXPECT_EQ(logo->PixelHeight, 20);
    EXPECT_EQ(logo->Image, QByteArray::fromBase64(oneCell.value(key("data")).toString().toLatin1()));

    const QJsonObject absolute = imageOf(theirs[0].toObject(), "AbsoluteAnchor");
    const TSheetPicture *placed = pictureOf(sheet, TPictureAnchor::Absolute);
    ASSERT_TRUE(placed);
    EXPECT_EQ((std::vector<qint64>{placed->OffsetX, placed->OffsetY}), numbers(absolute.value(key("pos"))));
    EXPECT_EQ((std::vector<qint64>{placed->ExtentX, placed->ExtentY}), numbers(absolute.value(key("ext"))));
    EXPECT_EQ(placed->OffsetX, 914400); // one inch right, two down, drawn 80 × 40 pixels
    EXPECT_EQ(placed->OffsetY, 2 * 914400);
    EXPECT_EQ(placed->PixelWidth, 80);

    // Written again, each picture keeps its kind of anchor, place and size.
    QTemporaryDir dir;
    const QString again = dir.filePath(QStringLiteral("again.xlsx"));
    // The round trip checks that the writer emits one-cell and absolute anchors again in their own
    // kinds rather than only two-cell anchors.
    WriteXlsxFile(book, again);
    const QJsonObject written = OpenpyxlSheets(again)[0].toObject();
    const QJsonObject oneCellAgain = imageOf(written, "OneCellAnchor");
    EXPECT_EQ(numbers(oneCellAgain.value(key("from"))), (std::vector<qint64>{5, 0, 1, 0}));
    // 40 × 9525 = 381000 and 20 × 9525 = 190500 EMU, the logo's size in pixels at 9525 EMU each.
    EXPECT_EQ(numbers(oneCellAgain.value(key("ext"))), (std::vector<qint64>{381000, 190500}));
    const QJsonObject absoluteAgain = imageOf(written, "AbsoluteAnchor");
    // 914400 EMU is one inch, so one inch right and 2 × 914400 = 1828800 down.
    EXPECT_EQ(numbers(absoluteAgain.value(key("pos"))), (std::vector<qint64>{914400, 1828800}));
    // 80 × 9525 = 762000 and 40 × 9525 = 381000 EMU.
    EXPECT_EQ(numbers(absoluteAgain.value(key("ext"))), (std::vector<qint64>{762000, 381000}));
    const TWorkbook back = ReadXlsxFile(again);
    ASSERT_EQ(back.Sheet(0).Pictures.size(), 2u);
    // Pictures are compared by index, so writing and reading again must keep them in the order
    // they had.
    for (size_t i = 0; i < 2; ++i) {
        const TSheetPicture &a = sheet.Pictures[i], &b = back.Sheet(0).Pictures[i];
        EXPECT_EQ(a.Anchor, b.Anchor);
        EXPECT_EQ(a.Cells, b.Cells);
        EXPECT_EQ(a.OffsetX, b.OffsetX);
        EXPECT_EQ(a.OffsetY, b.OffsetY);
        EXPECT_EQ(a.ExtentX, b.ExtentX);
        EXPECT_EQ(a.ExtentY, b.ExtentY);
        EXPECT_EQ(a.Image, b.Image);
    }
}

TEST(OutsideWorkbooks, LibreOfficeWideColumnsTallRowsTimesAndDates)
{
    const QString file = fixture("libreoffice-sizes.xlsx");
    const TWorkbook book = ReadXlsxFile(file);
    const QJsonArray theirs = OpenpyxlSheets(file);
    ASSERT_EQ(theirs.size(), 1);
    const TWorksheet &sheet = book.Sheet(0);
    const QJsonObject sizes = theirs[0].toObject();
    // The fixture's values must match openpyxl before the sizes are checked.
    expectSameValues(sheet, sizes);
    // Time cells read as the time alone, dates as the day, codes keep their zeros.
    EXPECT_EQ(sheet.Text(2, 2), u"12:00:00");
    EXPECT_EQ(sheet.Text(3, 2), u"08:30:15");
    EXPECT_EQ(sheet.Text(2, 3), u"2024-03-05");
    EXPECT_EQ(sheet.Text(3, 1), u"00123");
    EXPECT_EQ(sheet.Text(2, 1), u"红色毛衣");

    // Sizes above what a spreadsheet program sets read as its largest.
    const double width = sizes.value(key("widths")).toObject().value(key("A")).toDouble();
    const double height = sizes.value(key("heights")).toObject().value(key("2")).toDouble();
    // The fixture itself must hold sizes beyond the limits, or the clamping checked next would
    // prove nothing.
    EXPECT_GT(width, 255);
    EXPECT_GT(height, 409.5);
    // Column 1 is A; 255 characters is the widest column and 409.5 points the tallest row a
    // spreadsheet program sets.
    EXPECT_EQ(sheet.ColumnWidths.at(1), 255);
    EXPECT_EQ(sheet.RowHeights.at(2), 409.5);
    // Sizes within the limits pass through unchanged, compared with openpyxl's own figures.
    EXPECT_DOUBLE_EQ(sheet.RowHeights.at(3), sizes.value(key("heights")).toObject().value(key("3")).toDouble());
    EXPECT_DOUBLE_EQ(sheet.ColumnWidths.at(2), sizes.value(key("widths")).toObject().value(key("B")).toDouble());
    EXPECT_TRUE(sheet.ReadNotes.FormulasWithoutValue.isEmpty());
}

TEST(XlsxWriter, SizesAboveTheLargestAreWrittenAsTheLargest)
{
    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("Wide"));
    s.SetText(1, 1, QStringLiteral("x"));
    s.ColumnWidths[1] = 273; // a 1,700-pixel grid column
    s.ColumnWidths[2] = 300;
    s.ColumnWidths[3] = 20;
    s.RowHeights[1] = 500;
    s.RowHeights[2] = 409.5;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.xlsx"));
    WriteXlsxFile(book, file);
    const TWorkbook back = ReadXlsxFile(file);
    // Both widths above 255 come back as 255 and the 500-point height as 409.5, while 20 and a
    // height exactly at the limit are kept as given.
    EXPECT_EQ(back.Sheet(0).ColumnWidths, (std::map<int, double>{{1, 255}, {2, 255}, {3, 20}}));
    EXPECT_EQ(back.Sheet(0).RowHeights, (std::map<int, double>{{1, 409.5}, {2, 409.5}}));
    // openpyxl must find the clamped sizes in the file itself, not only after our own reader.
    const QJsonObject theirs = OpenpyxlSheets(file)[0].toObject();
    EXPECT_EQ(theirs.value(key("widths")).toObject().value(key("A")).toDouble(), 255);
    EXPECT_EQ(theirs.value(key("widths")).toObject().value(key("C")).toDouble(), 20);
    EXPECT_EQ(theirs.value(key("heights")).toObject().value(key("1")).toDouble(), 409.5);
}

// ---------------------------------------------------------------- the "_xHHHH_" escape

TEST(XlsxTextEscapes, OnlyWhatAReaderTakesForAnEscapeIsEscaped)
{
    // Only "_x" with exactly four hexadecimal digits and a closing "_" is an escape, and
    // lower-case x only; such a run gets its leading underscore written as "_x005F_". So "_x0041_"
    // becomes "_x005F_x0041_", which decodes back to "_x0041_" rather than to "A", while
    // "_X0041_", "_x0041" and "_x00G1_" stay as they are. Control characters such as carriage
    // return and 0x1A are themselves written as escapes; a tab is kept.
    const struct {
        QString text, written;
    } cases[] = {
        {QStringLiteral("box_x1"), QStringLiteral("box_x1")},
        {QStringLiteral("_x"), QStringLiteral("_x")},
        {QStringLiteral("a_xyz_b"), QStringLiteral("a_xyz_b")},
        {QStringLiteral("_x00G1_"), QStringLiteral("_x00G1_")},
        {QStringLiteral("_x0041"), QStringLiteral("_x0041")},
        {QStringLiteral("_X0041_"), QStringLiteral("_X0041_")},
        {QStringLiteral("_x0041_"), QStringLiteral("_x005F_x0041_")},
        {QStringLiteral("a_x00ff_b"), QStringLiteral("a_x005F_x00ff_b")},
        {QStringLiteral("__x0041_"), QStringLiteral("__x005F_x0041_")},
        // An escape written for the next character completes the shape.
        {QStringLiteral("_x000D") + QChar(1), QStringLiteral("_x005F_x000D_x0001_")},
        {QStringLiteral("_x000D\t"), QStringLiteral("_x000D\t")},
        {QStringLiteral("a\rb") + QChar(0x1A), QStringLiteral("a_x000D_b_x001A_")},
        {QStringLiteral("_x0041__x0042_"), QStringLiteral("_x005F_x0041__x005F_x0042_")},
    };
    // Each case is checked both ways, so decoding the written form must give the text back. In
    // "_x000D" + U+0001 the control character becomes "_x0001_", and its underscore closes
    // "_x000D_" before it, so that run is escaped too.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(XlsxXml::EncodeTextEscapes(c.text), c.written);
        EXPECT_EQ(XlsxXml::DecodeTextEscapes(c.written), c.text);
    }
    // Only four hexadecimal digits make an escape.
    EXPECT_EQ(XlsxXml::DecodeTextEscapes(QStringLiteral("_x+041_ _x 41_ _x0x41_")),
              QStringLiteral("_x+041_ _x 41_ _x0x41_"));
}

TEST(XlsxTextEscapes, CellTextsAndSheetNamesReadBackAndOpenpyxlReadsThemLiterally)
{
    // The first two only look like escapes, the third is one, and the fourth becomes one only once
    // its control character is written as "_x0001_".
    const QStringList texts = {QStringLiteral("box_x1"), QStringLiteral("SKU_x12_A"), QStringLiteral("_x0041_"),
                               QStringLiteral("a_x000D") + QChar(1) + QStringLiteral("_b")};
    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("box_x1"));
    for (int i = 0; i < texts.size(); ++i)
        s.SetText(i + 1, 1, texts[i]);
    // A sheet named like an escape checks that sheet names go through the same rule as cell texts.
    book.AddSheet(QStringLiteral("_x0041_"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("escapes.xlsx"));
    WriteXlsxFile(book, file);

    // WriteXlsx builds the same package in memory; reading its parts shows the raw XML, where
    // texts that are no escape must appear unchanged.
    TXlsxPackageReader package(WriteXlsx(book), {});
    const QByteArray strings = package.Read(QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("<t>box_x1</t>"));
    EXPECT_TRUE(strings.contains("<t>SKU_x12_A</t>"));
    EXPECT_TRUE(package.Read(QStringLiteral("xl/workbook.xml")).contains("name=\"box_x1\""));

    const TWorkbook back = ReadXlsxFile(file);
    EXPECT_EQ(back.SheetNames(), (QStringList{key("box_x1"), key("_x0041_")}));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(back.Sheet(0).Text(i + 1, 1), texts[i]);

    const QJsonArray theirs = OpenpyxlSheets(file);
    ASSERT_EQ(theirs.size(), 2);
    EXPECT_EQ(theirs[0].toObject().value(key("name")).toString(), u"box_x1");
    // Only the first three texts are compared in openpyxl; the loop stops before the one holding a
    // control character.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(OpenpyxlCell(theirs[0].toObject(), CellReference(i + 1, 1)).value(key("value")).toString(), texts[i]);
}

// ---------------------------------------------------------------- written workbooks in openpyxl

TEST(OpenpyxlReadsWrittenWorkbooks, ValuesTypesMergesFormatsFontsAndPictures)
{
    TWorkbook book;
    TWorksheet &s = book.AddSheet(QStringLiteral("订单"));
    s.SetText(1, 1, QStringLiteral("订单号"));
    s.SetText(1, 3, QStringLiteral("00123"));
    s.SetNumber(2, 1, 12.5);
    s.SetNumber(2, 2, -3);
    // 45356 is the serial day openpyxl shows below as 2024-03-05; the .75 in the next cell is
    // three quarters of a day, 18:00.
    s.SetValue(3, 1, TCellValue::FromDate(45356));
    s.SetValue(3, 2, TCellValue::FromDate(45356.75));
    s.SetValue(3, 3, TCellValue::FromBoolean(true));
    s.SetValue(3, 4, TCellValue::FromError(QStringLiteral("#N/A")));
    s.SetNumber(4, 1, 1234.5);
    // Ranges are inclusive {row1, column1, row2, column2}, so {4, 1, 4, 1} is A4 alone.
    s.UpdateStyle({4, 1, 4, 1}, [](TCellStyle &st) { st.NumberFormat = QStringLiteral("#,##0.00"); });
    s.SetText(4, 2, QStringLiteral("15"));
    // "@" is the text format; with a text value it keeps "15" a string, checked below as type s.
    s.UpdateStyle({4, 2, 4, 2}, [](TCellStyle &st) { st.NumberFormat = QStringLiteral("@"); });
    s.UpdateStyle({1, 1, 1, 1}, [](TCellStyle &st) {
        st.Bold = true;
        st.FontSize = 16;
        // The colour is ARGB, reported by openpyxl as FFFF0000.
        st.FontColor = 0xFFFF0000;
    });
    s.MergeCells({1, 1, 1, 2});
    s.MergeCells({5, 1, 6, 3});
    // The picture keeps its default anchor, found below as a two-cell anchor; rows 7 to 9 and
    // columns 1 to 2 give an end marker at the next cell's corner, column 2 and row 9 counted from
    // 0.
    s.Pictures.push_back({{7, 1, 9, 2}, tinyPng(), 1, 1});
    // The pixel size is the extent divided by 9525 EMU per pixel, e.g. 381000 / 9525 = 40.
    const auto anchored = [](TPictureAnchor anchor, TCellRange cells, qint64 x, qint64 y, qint64 cx, qint64 cy) {
        TSheetPicture p{cells, tinyPng(), int(cx / 9525), int(cy / 9525)};
        p.Anchor = anchor;
        p.OffsetX = x;
        p.OffsetY = y;
        p.ExtentX = cx;
        p.ExtentY = cy;
        return p;
    };
    s.Pictures.push_back(anchored(TPictureAnchor::OneCell, {2, 5, 2, 5}, 9525, 19050, 381000, 190500));
    // Placed one inch right and half an inch down, 95250 EMU (10 pixels) square.
    s.Pictures.push_back(anchored(TPictureAnchor::Absolute, {1, 1, 1, 1}, 914400, 457200, 95250, 95250));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    WriteXlsxFile(book, file);

    const QJsonArray sheets = OpenpyxlSheets(file);
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject theirs = sheets[0].toObject();
    EXPECT_EQ(theirs.value(key("name")).toString(), u"订单");
    // openpyxl's type codes: s text, n number, d date, b Boolean, e error.
    const struct {
        const char *ref, *type;
        QJsonValue value;
    } cells[] = {
        {"A1", "s", QStringLiteral("订单号")}, {"C1", "s", QStringLiteral("00123")}, {"A2", "n", 12.5},
        {"B2", "n", -3}, {"A3", "d", QStringLiteral("2024-03-05")}, {"B3", "d", QStringLiteral("2024-03-05 18:00:00")},
        {"C3", "b", QStringLiteral("TRUE")}, {"D3", "e", QStringLiteral("#N/A")}, {"A4", "n", 1234.5},
        {"B4", "s", QStringLiteral("15")},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.ref);
        const QJsonObject cell = OpenpyxlCell(theirs, key(c.ref));
        EXPECT_EQ(cell.value(key("type")).toString(), key(c.type));
        // Comparing QJsonValue checks the JSON type as well as the content, so numbers must come
        // back as numbers and the rest as the strings listed.
        EXPECT_EQ(cell.value(key("value")), c.value);
    }
    EXPECT_EQ(OpenpyxlCell(theirs, key("A4")).value(key("format")).toString(), u"#,##0.00");
    EXPECT_EQ(OpenpyxlCell(theirs, key("B4")).value(key("format")).toString(), u"@");
    const QJsonObject title = OpenpyxlCell(theirs, key("A1"));
    EXPECT_TRUE(title.value(key("bold")).toBool());
    EXPECT_EQ(title.value(key("size")).toDouble(), 16);
    EXPECT_EQ(title.value(key("color")).toString(), u"FFFF0000");
    // Bold set on A1 must not spread to C1 in the same row.
    EXPECT_FALSE(OpenpyxlCell(theirs, key("C1")).value(key("bold")).toBool());
    // Merges as A1-style ranges, in the order they were made.
    EXPECT_EQ(theirs.value(key("merges")).toArray(), (QJsonArray{key("A1:B1"), key("A5:C6")}));

    const QJsonObject twoCell = imageOf(theirs, "TwoCellAnchor");
    EXPECT_EQ(numbers(twoCell.value(key("from"))), (std::vector<qint64>{0, 0, 6, 0}));
    EXPECT_EQ(numbers(twoCell.value(key("to"))), (std::vector<qint64>{2, 0, 9, 0}));
    const QJsonObject oneCell = imageOf(theirs, "OneCellAnchor");
    // Column E (4 from 0) with a 9525 EMU offset, row 2 (1 from 0) with a 19050 EMU offset, the
    // offsets given to the picture.
    EXPECT_EQ(numbers(oneCell.value(key("from"))), (std::vector<qint64>{4, 9525, 1, 19050}));
    EXPECT_EQ(numbers(oneCell.value(key("ext"))), (std::vector<qint64>{381000, 190500}));
    const QJsonObject absolute = imageOf(theirs, "AbsoluteAnchor");
    EXPECT_EQ(numbers(absolute.value(key("pos"))), (std::vector<qint64>{914400, 457200}));
    EXPECT_EQ(numbers(absolute.value(key("ext"))), (std::vector<qint64>{95250, 95250}));
    // Each of the three anchors must carry the same image bytes.
    for (const char *anchor : {"TwoCellAnchor", "OneCellAnchor", "AbsoluteAnchor"})
        EXPECT_EQ(QByteArray::fromBase64(imageOf(theirs, anchor).value(key("data")).toString().toLatin1()), tinyPng())
            << anchor;
}

} // namespace
