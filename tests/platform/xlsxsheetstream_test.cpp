// A sheet read row by row from its file: the values of every cell type, the sheet chosen by
// name or by the tab shown first, what the rows met (formulas without a result), an early
// stop, and bad input refused with EXlsxError: broken or cut XML, document type declarations,
// references that break the format, and the limits.
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxsheetstream.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Spliced into the root element of each SpreadsheetML part, so that part's elements are in the
// spreadsheet main namespace.
const char *const Ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
// Relationship type prefix ending in a slash; each Type attribute below appends its last word
// (officeDocument, worksheet, sharedStrings) to it.
const char *const Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A workbook of two sheets ("Data" with sheetData, "Other" with one cell) and shared strings;
// activeTab picks the sheet shown first.
QByteArray book(const QByteArray &sheetData, const QByteArray &strings, int activeTab = 0)
{
    // Collects the parts in memory; Finish at the end turns them into the bytes of one zip
    // package.
    TXlsxPackageWriter w;
    // The content types part declares nothing, yet every stream in these tests that should find
    // its sheet does find it.
    w.Add(QStringLiteral("[Content_Types].xml"), "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    // The root relationship leads from the package to xl/workbook.xml, where the sheet list is.
    w.Add(QStringLiteral("_rels/.rels"), QByteArray("<Relationships><Relationship Id=\"r1\" Type=\"") + Rel +
                                              "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // chopped(1) drops the prefix's trailing slash to form the r: namespace. activeTab indexes the
    // sheet list from 0, so 0 picks "Data" and 1 picks "Other", which is why the second test reads
    // "1:1=7" from a stream opened without a name.
    w.Add(QStringLiteral("xl/workbook.xml"),
          QByteArray("<workbook ") + Ns + " xmlns:r=\"" + QByteArray(Rel).chopped(1) +
              "\"><bookViews><workbookView activeTab=\"" + QByteArray::number(activeTab) +
              "\"/></bookViews><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"s1\"/>"
              "<sheet name=\"Other\" sheetId=\"2\" r:id=\"s2\"/></sheets></workbook>");
    // Targets are relative to xl/, the workbook's folder; s1 and s2 are the r:id values of the two
    // sheets, and t names the shared strings.
    w.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
          QByteArray("<Relationships><Relationship Id=\"s1\" Type=\"") + Rel +
              "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"s2\" Type=\"" + Rel +
              "worksheet\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"t\" Type=\"" + Rel +
              "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    // The caller's XML goes in unchanged, so a test can hand in cut or broken markup.
    w.Add(QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray("<worksheet ") + Ns + ">" + sheetData + "</worksheet>");
    // A fixed sheet with A1 = 7, so a stream that opened "Other" instead of "Data" shows it in its
    // first row.
    w.Add(QStringLiteral("xl/worksheets/sheet2.xml"),
          QByteArray("<worksheet ") + Ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row></sheetData></worksheet>");
    // With empty strings the table has no entry, so any t="s" cell points past its end, as the
    // case "a shared string that is not there" needs.
    w.Add(QStringLiteral("xl/sharedStrings.xml"), QByteArray("<sst ") + Ns + ">" + strings + "</sst>");
    return w.Finish();
}

class XlsxSheetStreamTest : public ::testing::Test {
protected:
    QString save(const QByteArray &bytes)
    {
        // ++files names the files b1.xlsx, b2.xlsx and so on, so each save within one test, as in
        // the loop of RefusesBadInput, writes a new file.
        const QString file = dir.filePath(QStringLiteral("b%1.xlsx").arg(++files));
        QFile f(file);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // f is closed when it leaves scope on return, so the bytes are on disk before a stream
        // opens the path.
        return file;
    }
    // Every row as "row:column=text;..." lines.
    static QStringList rows(TXlsxSheetStream &stream)
    {
        QStringList out;
        // Returning true asks for the next row, so every row is collected; returning false stops
        // early, as the second test shows.
        stream.ReadRows([&](const TSheetRow &row) {
            QStringList cells;
            for (const TCell &c : row.Cells)
                cells << QStringLiteral("%1=%2").arg(c.Column).arg(c.Value.ToText());
            // Example: row 4 holding only B4 gives "4:2=a\tb"; a row without cells would give just
            // "4:".
            out << QStringLiteral("%1:").arg(row.Row) + cells.join(u';');
            return true;
        });
        return out;
    }
    QTemporaryDir dir;
    int files = 0;
};

TEST_F(XlsxSheetStreamTest, ReadsEveryCellTypeRowByRow)
{
    // The dimension's last row, 5, becomes the row hint. Row 3's cells have no r, so they take
    // columns 1 to 6 in order, and the row without r follows row 3 as row 4. A5 has a style but no
    // value and reads as empty text. E3 is a formula with an empty result and no type, while D3 is
    // the same with t="str".
    const QByteArray data =
        "<dimension ref=\"A1:F5\"/><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>in</t><rPh><t>x</t></rPh></is></c></row>"
        "<row r=\"3\"><c t=\"n\"><v>12.5</v></c><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c>"
        "<c t=\"str\"><f>A1</f><v></v></c><c><f>1+1</f><v></v></c><c t=\"d\"><v>2024-03-05T08:30:00</v></c></row>"
        "<row><c r=\"B4\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" s=\"0\"/></row>"
        "</sheetData>";
    // Entry 0 holds the escape _x0009_, read as a tab. Entry 1 is split into runs that join to one
    // text, and its phonetic rPh part is left out, as is the rPh in C1's inline text.
    const QByteArray strings = "<si><t>a_x0009_b</t></si><si><r><t>富</t></r><r><t>文本</t></r><rPh><t>フ</t></rPh></si>";
    // An empty name opens the sheet shown first, here tab 0, "Data".
    TXlsxSheetStream stream(save(book(data, strings)), {});
    ASSERT_TRUE(stream.Found());
    EXPECT_EQ(stream.RowHint(), 5);
    // C1 lands in column 3, the boolean 1 reads TRUE, and the t="d" value reads with a space in
    // place of the T.
    EXPECT_EQ(rows(stream), (QStringList{QStringLiteral("1:1=富文本;3=in"),
                                         QStringLiteral("3:1=12.5;2=TRUE;3=#N/A;4=;5=;6=2024-03-05 08:30:00"),
                                         QStringLiteral("4:2=a\tb"), QStringLiteral("5:1=")}));
    // The formula without a result is named; the empty text result of the other is a result.
    EXPECT_EQ(stream.Notes().FormulasWithoutValue, QStringList{QStringLiteral("E3")});
}

TEST_F(XlsxSheetStreamTest, FindsTheSheetByNameOrTheTabShownFirstAndStopsWhenAsked)
{
    // Three rows, so stopping after the second leaves one unread.
    const QByteArray data = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c>"
                            "</row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row></sheetData>";
    // activeTab 1 makes "Other" the sheet shown first.
    const QString file = save(book(data, {}, 1));
    // An empty name falls back to the shown tab, so this reads "Other", not "Data".
    TXlsxSheetStream shown(file, {});
    EXPECT_EQ(rows(shown), QStringList{QStringLiteral("1:1=7")});
    TXlsxSheetStream named(file, QStringLiteral("Data"));
    int seen = 0;
    // The callback returns ++seen < 2: true after the first row (seen 1) and false after the
    // second (seen 2), so reading stops and the third row never arrives.
    named.ReadRows([&](const TSheetRow &) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(TXlsxSheetStream(file, QStringLiteral("data")).Found()); // names match exactly
}

TEST_F(XlsxSheetStreamTest, RefusesBadInput)
{
    // A valid sheet whose only cell refers to shared string 0. With no strings that index is past
    // the table; with two strings the table exceeds a limit of 1.
    const QByteArray good = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>";
    const struct {
        const char *what;
        QByteArray data, strings;
        // An empty initializer keeps the default limits; only the last two cases lower one.
        TXlsxReadLimits limits;
    } cases[] = {
        {"cut XML", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>", {}, {}},
        {"broken XML", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</c></row></sheetData>", {}, {}},
        {"rows out of order", "<sheetData><row r=\"2\"/><row r=\"1\"/></sheetData>", {}, {}},
        {"cells out of order", "<sheetData><row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row></sheetData>", {}, {}},
        {"a cell of another row", "<sheetData><row r=\"1\"><c r=\"A2\"/></row></sheetData>", {}, {}},
        {"a shared string that is not there", good, {}, {}},
        {"a bad number", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1x</v></c></row></sheetData>", {}, {}},
        {"an unknown type", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"q\"><v>1</v></c></row></sheetData>", {}, {}},
        {"a style that is not there", "<sheetData><row r=\"1\"><c r=\"A1\" s=\"3\"><v>1</v></c></row></sheetData>", {}, {}},
        {"more cells than allowed", "<sheetData><row r=\"1\"><c r=\"A1\"/><c r=\"B1\"/><c r=\"C1\"/></row></sheetData>", {},
         [] { TXlsxReadLimits l; l.Cells = 2; return l; }()},
        {"more shared strings than allowed", good, "<si><t>a</t></si><si><t>b</t></si>",
         [] { TXlsxReadLimits l; l.SharedStrings = 1; return l; }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = save(book(c.data, c.strings));
        // The stream is built and read inside one block, so a case passes whether the error comes
        // on opening or while rows are read.
        EXPECT_THROW(
            {
                TXlsxSheetStream stream(file, {}, c.limits);
                rows(stream);
            },
            EXlsxError);
    }
    // A document type declaration is refused before any entity could be defined.
    const QByteArray withDtd = "<!DOCTYPE worksheet [<!ENTITY x \"y\">]><worksheet><sheetData/></worksheet>";
    // book wraps its argument inside <worksheet>, where a document type declaration cannot stand,
    // so the package is rebuilt entry by entry with sheet1.xml swapped for the declared version.
    // The lambda runs at once and its bytes are saved.
    const QString file = save([&] {
        QByteArray b = book("<sheetData/>", {});
        TXlsxPackageReader reader(b, {});
        TXlsxPackageWriter out;
        // Every other entry is copied unchanged, so the declaration is the only fault in the file.
        for (const QString &name : reader.EntryNames())
            out.Add(name, name == u"xl/worksheets/sheet1.xml" ? withDtd : reader.Read(name));
        return out.Finish();
    }());
    EXPECT_THROW(
        {
            TXlsxSheetStream stream(file, {});
            rows(stream);
        },
        EXlsxError);
    // No zip archive at all.
    EXPECT_THROW(TXlsxSheetStream(save("not a workbook"), {}), EXlsxError);
}

} // namespace
