// Opens arbitrary bytes as a workbook to edit, edits its first sheet (values, formats, rows
// inserted and copied, a picture) and saves it. Bad bytes may only be refused with
// EXlsxError; whatever opens must save into a package that opens again.
//
// As with the reader's target, an input that does not begin like a zip file is taken as the
// XML parts themselves, separated by lines "----": worksheet, workbook, styles, drawing;
// parts left out are minimal valid ones.
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxpackageedit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
TXlsxReadLimits fuzzLimits()
{
    TXlsxReadLimits limits;
    limits.FileBytes = 1 << 20;
    limits.PartBytes = 8 << 20;
    limits.InflatedBytes = 16 << 20;
    limits.Entries = 200;
    limits.Sheets = 16;
    limits.Cells = 50000;
    limits.SharedStrings = 50000;
    limits.Styles = 2000;
    limits.MergedRanges = 2000;
    return limits;
}

QByteArray packageFromParts(QByteArrayView input)
{
    static const char *const rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QList<QByteArray> given = input.toByteArray().split('\n');
    QList<QByteArray> parts(4);
    int index = 0;
    for (const QByteArray &line : given) {
        if (line == "----") {
            if (++index == 4)
                break;
            continue;
        }
        parts[index] += line + '\n';
    }
    const QByteArray defaults[4] = {
        "<worksheet xmlns:r=\"r\"><sheetData/><drawing r:id=\"rId1\"/></worksheet>",
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
        "<styleSheet><cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs></styleSheet>",
        "<wsDr><twoCellAnchor><from><col>0</col><row>1</row></from><to><col>2</col><row>3</row></to></twoCellAnchor>"
        "</wsDr>",
    };
    for (int i = 0; i < 4; ++i)
        if (parts[i].isEmpty())
            parts[i] = defaults[i];
    TXlsxPackageWriter writer;
    writer.Add(QStringLiteral("[Content_Types].xml"), "<Types/>");
    writer.Add(QStringLiteral("_rels/.rels"),
               QByteArray("<Relationships><Relationship Id=\"rId1\" Type=\"") + rel +
                   "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    writer.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
               QByteArray("<Relationships><Relationship Id=\"rId1\" Type=\"") + rel +
                   "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
                   "styles\" Target=\"styles.xml\"/></Relationships>");
    writer.Add(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
               QByteArray("<Relationships><Relationship Id=\"rId1\" Type=\"") + rel +
                   "drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>");
    writer.Add(QStringLiteral("xl/worksheets/sheet1.xml"), parts[0]);
    writer.Add(QStringLiteral("xl/workbook.xml"), parts[1]);
    writer.Add(QStringLiteral("xl/styles.xml"), parts[2]);
    writer.Add(QStringLiteral("xl/drawings/drawing1.xml"), parts[3]);
    return writer.Finish();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TXlsxReadLimits limits = fuzzLimits();
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray bytes = input.startsWith("PK") ? input.toByteArray() : packageFromParts(input);
    QByteArray saved;
    QStringList names;
    try {
        TXlsxPackageEditor book(bytes, limits);
        names = book.SheetNames();
        TXlsxSheetEditor &sheet = book.Sheet(0);
        for (int row = 1; row <= 4; ++row)
            for (int column = 1; column <= 3; ++column) {
                (void)sheet.Value(row, column);
                (void)sheet.Formula(row, column);
                (void)sheet.NumberFormat(row, column);
                (void)sheet.MergeArea(row, column);
            }
        (void)sheet.PictureAnchors();
        sheet.SetValue(2, 2, TCellValue::FromText(QStringLiteral("_x0041_ & <x>")));
        sheet.SetValue(3, 1, TCellValue::FromNumber(12.5));
        sheet.SetNumberFormat(3, 1, QStringLiteral("0.000"));
        sheet.InsertRows(2, 3);
        sheet.CopyRows(1, 4, 5, 20);
        sheet.AddPicture({1, 1, 2, 2}, QByteArray("\x89PNG\r\n\x1a\n", 8));
        saved = book.Save();
    } catch (const EXlsxError &) {
        return 0;
    }
    try {
        TXlsxReadLimits roomy = limits;
        roomy.FileBytes = 64 << 20;
        roomy.Cells = 4 * limits.Cells;
        TXlsxPackageEditor again(saved, roomy);
        if (again.SheetNames() != names) {
            std::fprintf(stderr, "sheet names changed\n");
            std::abort();
        }
    } catch (const EAppError &e) {
        std::fprintf(stderr, "saved package refused: %s\n", e.what());
        std::abort();
    }
    return 0;
}
