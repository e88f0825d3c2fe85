// The memory a sheet import needs against what the dataset it fills holds afterwards: a
// workbook of ten different texts per row (shared strings, as spreadsheet programs write
// them) at 100,000 and 1,000,000 cells, each imported once. The peak is the highest heap use
// a sampling thread sees during the import (it may read a little low, never high); the
// dataset's size is the heap it still holds after the import. Prints
// "RATIO xlsx_import_peak_vs_dataset_<cells> value"; nothing asserts.
// "--cells N" imports one workbook of N cells instead (ctest runs a small one).
#include "platform/dataset/clientdataset.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/excel/excelsheetimport.h"
#include "tests/support/heappeak.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int Columns = 10;

double importRatio(const QString &file, int cells)
{
    {
        TWorkbook book;
        TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
        for (int c = 1; c <= Columns; ++c)
            sheet.SetText(1, c, QStringLiteral("列%1").arg(c));
        const int rows = cells / Columns;
        for (int r = 2; r <= rows + 1; ++r)
            for (int c = 1; c <= Columns; ++c)
                sheet.AppendCell(r, c, TCellValue::FromText(QStringLiteral("商品名称%1-%2").arg(r).arg(c)), 0);
        WriteXlsxFile(book, file);
    }
    TClientDataSet ds;
    THeapPeak heap;
    if (!LoadExcelFileToDataSet(file, {}, ds)) {
        std::fprintf(stderr, "the import of %s failed\n", qPrintable(file));
        std::exit(1);
    }
    const size_t peak = heap.Stop(), kept = heap.Grown();
    std::printf("%d cells: peak %.1f MB, dataset %.1f MB\n", cells, peak / 1048576.0, kept / 1048576.0);
    return kept ? double(peak) / double(kept) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<int> sizes = {100000, 1000000};
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--cells") == 0)
            sizes = {std::atoi(argv[i + 1])};
    int appArgc = 1;
    QApplication app(appArgc, argv);
    QTemporaryDir dir;
    for (const int cells : sizes) {
        const double ratio = importRatio(dir.filePath(QStringLiteral("import%1.xlsx").arg(cells)), cells);
        std::printf("RATIO xlsx_import_peak_vs_dataset_%d %.2f (limit 3.0)\n", cells, ratio);
    }
    return 0;
}
