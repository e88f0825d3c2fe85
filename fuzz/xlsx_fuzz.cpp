// Reads arbitrary bytes as an .xlsx workbook. Bad bytes may only be refused with
// EXlsxError; whatever is read must write back into a file that reads the same again.
//
// Mutations of a zip file mostly break its checksums, so the XML inside is seldom reached.
// An input that does not begin like a zip file is therefore taken as the XML parts
// themselves, separated by lines "----": worksheet, shared strings, styles, workbook;
// parts left out are minimal valid ones. Both kinds go through the same reader.
#include "fuzz/xlsxfuzzinput.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QByteArray packageFromParts(QByteArrayView input)
{
    const char *const rel = XlsxFuzzRelationshipType;
    const QList<QByteArray> parts = XlsxFuzzParts(input, {
        "<worksheet><sheetData/></worksheet>",
        "<sst/>",
        "<styleSheet/>",
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
    });
    return XlsxFuzzPackage({
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         QByteArray("<Relationships><Relationship Id=\"rId1\" Type=\"") + rel +
             "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
             "styles\" Target=\"styles.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), parts[0]},
        {QStringLiteral("xl/sharedStrings.xml"), parts[1]},
        {QStringLiteral("xl/styles.xml"), parts[2]},
        {QStringLiteral("xl/workbook.xml"), parts[3]},
    });
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TXlsxReadLimits limits = XlsxFuzzLimits();
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool zipFile = input.startsWith("PK");
    TWorkbook book;
    try {
        book = ReadXlsx(zipFile ? input.toByteArray() : packageFromParts(input), limits);
    } catch (const EXlsxError &) {
        return 0;
    }
    check(book.SheetCount() > 0, "no sheet");
    TWorkbook again;
    try {
        TXlsxReadLimits roomy = limits;
        roomy.FileBytes = 64 << 20; // the rewritten file may be larger than the input
        again = ReadXlsx(WriteXlsx(book), roomy);
    } catch (const EAppError &e) {
        // The writer made a file its own reader refuses.
        std::fprintf(stderr, "rewritten file refused: %s\n", e.what());
        std::abort();
    }
    check(again.SheetCount() == book.SheetCount(), "sheet count");
    for (int s = 0; s < book.SheetCount(); ++s) {
        const TWorksheet &a = book.Sheet(s);
        const TWorksheet &b = again.Sheet(s);
        check(a.Name == b.Name, "sheet name");
        check(a.CellCount() == b.CellCount(), "cell count");
        check(a.MergedRanges() == b.MergedRanges(), "merged ranges");
        check(a.ColumnWidths == b.ColumnWidths, "column widths");
        check(a.RowHeights == b.RowHeights, "row heights");
        for (const TSheetRow &row : a.Rows()) {
            for (const TCell &cell : row.Cells) {
                const TCellValue &written = b.Value(row.Row, cell.Column);
                if (!(cell.Value == written))
                    std::fprintf(stderr, "%s: kind %d \"%s\" came back as kind %d \"%s\"\n",
                                 qPrintable(CellReference(row.Row, cell.Column)), int(cell.Value.Kind),
                                 qPrintable(cell.Value.ToText()), int(written.Kind), qPrintable(written.ToText()));
                check(cell.Value == written, "cell value");
            }
        }
    }
    return 0;
}
