// Reads arbitrary bytes as an .xlsx workbook whose sheet shown first is streamed row by row,
// as the sheet import reads it. Bad bytes may only be refused with EXlsxError; when the
// whole-workbook reader reads the same file, the stream gives that sheet's cells with the
// same values.
//
// As with the reader's target, an input that does not begin like a zip file is taken as the
// XML parts themselves, separated by lines "----": worksheet, shared strings, styles,
// workbook; parts left out are minimal valid ones.
#include "fuzz/xlsxfuzzinput.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxsheetstream.h"

#include <QFile>
#include <QTemporaryFile>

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
        std::fprintf(stderr, "the stream and the reader disagree: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TXlsxReadLimits limits = XlsxFuzzLimits();
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray bytes = input.startsWith("PK") ? input.toByteArray() : packageFromParts(input);
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(bytes);
    file.flush();
    std::vector<TSheetRow> streamed;
    try {
        TXlsxSheetStream stream(file.fileName(), {}, limits);
        stream.ReadRows([&](const TSheetRow &row) {
            streamed.push_back(row);
            return true;
        });
    } catch (const EXlsxError &) {
        return 0;
    }
    TWorkbook book;
    try {
        book = ReadXlsx(bytes, limits);
    } catch (const EXlsxError &) {
        return 0; // the reader refuses more (another sheet, a drawing); nothing to compare
    }
    const TWorksheet &sheet = book.Sheet(book.ActiveSheet);
    std::vector<const TSheetRow *> read;
    for (const TSheetRow &row : sheet.Rows())
        if (!row.Cells.empty())
            read.push_back(&row);
    check(read.size() == streamed.size(), "row count");
    for (size_t r = 0; r < read.size(); ++r) {
        check(read[r]->Row == streamed[r].Row, "row number");
        check(read[r]->Cells.size() == streamed[r].Cells.size(), "cell count");
        for (size_t c = 0; c < streamed[r].Cells.size(); ++c) {
            const TCell &a = read[r]->Cells[c], &b = streamed[r].Cells[c];
            if (a.Column != b.Column || !(a.Value == b.Value))
                std::fprintf(stderr, "%s: \"%s\" streamed as \"%s\"\n", qPrintable(CellReference(streamed[r].Row, b.Column)),
                             qPrintable(a.Value.ToText()), qPrintable(b.Value.ToText()));
            check(a.Column == b.Column, "column");
            check(a.Value == b.Value, "value");
        }
    }
    return 0;
}
