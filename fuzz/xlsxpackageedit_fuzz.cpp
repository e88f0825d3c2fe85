// Opens arbitrary bytes as a workbook to edit, edits its first sheet (values, formats, rows
// inserted, copied and repeated, a picture), stores the results of the formulas it can compute
// and saves it. Bad bytes may only be refused with
// EXlsxError; whatever opens must save into a package that opens again. The same bytes also
// get result sheets written into them (one replacing the sheet "S", one added): refused only
// with EAppError, and what is written opens again with the added sheet.
//
// As with the reader's target, an input that does not begin like a zip file is taken as the
// XML parts themselves, separated by lines "----": worksheet, workbook, styles, drawing;
// parts left out are minimal valid ones.
#include "fuzz/xlsxfuzzinput.h"
#include "platform/spreadsheet/xlsxpackageedit.h"
#include "platform/spreadsheet/xlsxsheetreplace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QByteArray packageFromParts(QByteArrayView input)
{
    const char *const rel = XlsxFuzzRelationshipType;
    const QList<QByteArray> parts = XlsxFuzzParts(input, {
        "<worksheet xmlns:r=\"r\"><sheetData/><drawing r:id=\"rId1\"/></worksheet>",
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
        "<styleSheet><cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs></styleSheet>",
        "<wsDr><twoCellAnchor><from><col>0</col><row>1</row></from><to><col>2</col><row>3</row></to></twoCellAnchor>"
        "</wsDr>",
    });
    return XlsxFuzzPackage({
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         QByteArray("<Relationships><Relationship Id=\"rId1\" Type=\"") + rel +
             "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
             "styles\" Target=\"styles.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
         QByteArray("<Relationships><Relationship Id=\"rId1\" Type=\"") + rel +
             "drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), parts[0]},
        {QStringLiteral("xl/workbook.xml"), parts[1]},
        {QStringLiteral("xl/styles.xml"), parts[2]},
        {QStringLiteral("xl/drawings/drawing1.xml"), parts[3]},
    });
}

// Only for bytes the editor opens: the written package must open just as well.
void rewriteSheets(const QByteArray &bytes)
{
    TWorksheet replaced(QStringLiteral("s")), added(QStringLiteral("结果"));
    replaced.SetText(1, 1, QStringLiteral("_x0041_ & <x>"));
    replaced.ColumnWidths[2] = 9;
    added.SetNumber(2, 2, 1.5);
    added.MergeCells({1, 1, 1, 3});
    added.UpdateStyle({1, 1, 1, 3}, [](TCellStyle &s) {
        s.Bold = true;
        s.BorderTop = TBorderWeight::Double;
        s.NumberFormat = QStringLiteral("0.00");
    });
    QByteArray written;
    try {
        written = WriteSheetsIntoWorkbook(bytes, {&replaced, &added});
    } catch (const EAppError &) {
        return;
    }
    try {
        TXlsxReadLimits roomy = XlsxFuzzLimits();
        roomy.FileBytes = 64 << 20;
        TXlsxPackageEditor again(written, roomy);
        if (!again.SheetNames().contains(QStringLiteral("结果"))) {
            std::fprintf(stderr, "added sheet missing\n");
            std::abort();
        }
    } catch (const EAppError &e) {
        std::fprintf(stderr, "written package refused: %s\n", e.what());
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TXlsxReadLimits limits = XlsxFuzzLimits();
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
        sheet.RepeatRow(1, 3, 5);
        sheet.AddPicture({1, 1, 2, 2}, QByteArray("\x89PNG\r\n\x1a\n", 8));
        // The file's own formulas, whatever they say, computed where they can be.
        (void)book.StoreComputedResults();
        saved = book.Save();
    } catch (const EXlsxError &) {
        return 0;
    }
    rewriteSheets(bytes);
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
