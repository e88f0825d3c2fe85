// Writing the finance tool's results into the user's workbook against copying that file: the
// workbook holds an input sheet of 100,000 entry rows (its parts are copied as stored, never
// inflated), the results are a voucher sheet (a voucher per five entries, each in the voucher
// layout: merged title, double-lined date, bordered wrapped lines, total and signatures) and
// an account book of one row per entry. The rewrite replaces both result sheets in place on
// every run, as a user running the command again does. Prints
// "RATIO xlsx_sheet_replace_vs_copy value"; nothing asserts on time.
// "--rows N" sets the number of entry rows (ctest runs a small one).
#include "bench/ratioreporter.h"
#include "platform/spreadsheet/xlsxsheetreplace.h"
#include "platform/spreadsheet/xlsxwriter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

int Rows = 100000;
constexpr int LinesPerVoucher = 5;

struct TFixture {
    QTemporaryDir Dir;
    QString Original, Target, Copy;
    TWorksheet Vouchers{QStringLiteral("凭证(标准格式)列表")};
    TWorksheet Book{QStringLiteral("账簿")};
};

TFixture &fixture()
{
    static TFixture f = [] {
        TFixture x;
        x.Original = x.Dir.filePath(QStringLiteral("original.xlsx"));
        x.Target = x.Dir.filePath(QStringLiteral("target.xlsx"));
        x.Copy = x.Dir.filePath(QStringLiteral("copy.xlsx"));
        TWorkbook book;
        TWorksheet &input = book.AddSheet(QStringLiteral("凭证"));
        const char *titles[] = {"编号", "日期", "结算单位", "摘要", "总科目", "明细科目", "借方金额", "贷方金额"};
        for (int c = 0; c < 8; ++c)
            input.SetText(1, c + 1, QString::fromUtf8(titles[c]));
        for (int r = 2; r <= Rows + 1; ++r) {
            const int voucher = (r - 2) / LinesPerVoucher + 1;
            input.SetNumber(r, 1, voucher);
            input.SetText(r, 2, QStringLiteral("2024-%1-%2").arg(voucher % 12 + 1).arg(voucher % 28 + 1));
            input.SetText(r, 3, QStringLiteral("单位%1").arg(voucher % 50));
            input.SetText(r, 4, QStringLiteral("摘要文字 %1").arg(r));
            input.SetText(r, 5, QStringLiteral("科目%1").arg(r % 30));
            input.SetText(r, 6, QStringLiteral("明细%1").arg(r % 7));
            input.SetNumber(r, 7, r % 2 ? 100.5 : 0);
            input.SetNumber(r, 8, r % 2 ? 0 : 100.5);
        }
        book.AddSheet(QStringLiteral("说明")).SetText(1, 1, QStringLiteral("说明"));
        WriteXlsxFile(book, x.Original);

        TWorksheet &v = x.Vouchers;
        TCellStyle title;
        title.Bold = true;
        title.FontSize = 28;
        title.Horizontal = THorizontalAlignment::Center;
        TCellStyle date;
        date.BorderTop = TBorderWeight::Double;
        date.Horizontal = THorizontalAlignment::Center;
        TCellStyle line;
        line.BorderLeft = line.BorderRight = line.BorderTop = line.BorderBottom = TBorderWeight::Thin;
        line.WrapText = true;
        line.Vertical = TVerticalAlignment::Center;
        const int titleStyle = v.AddStyle(title), dateStyle = v.AddStyle(date), lineStyle = v.AddStyle(line);
        v.ColumnWidths[1] = 1;
        for (int c = 2; c <= 32; ++c)
            v.ColumnWidths[c] = 7;
        int row = 3;
        for (int first = 2; first <= Rows + 1; first += LinesPerVoucher) {
            v.AppendCell(row, 2, TCellValue::FromText(QStringLiteral("记账凭证")), titleStyle);
            v.MergeCells({row, 2, row, 12});
            v.RowHeights[row] = 32;
            ++row;
            v.AppendCell(row, 6, TCellValue::FromText(input.Text(first, 2)), dateStyle);
            v.MergeCells({row, 6, row, 8});
            v.SetText(row, 10, QStringLiteral("附单据数： 1"));
            row += 2;
            for (int r = first; r < first + LinesPerVoucher && r <= Rows + 1; ++r, ++row) {
                int column = 2;
                for (int c : {4, 5, 6, 7, 8}) {
                    const int width = c == 4 ? 3 : 2;
                    v.SetValue(row, column, input.Value(r, c));
                    v.SetStyle(row, column, line);
                    v.MergeCells({row, column, row, column + width - 1});
                    column += width;
                }
            }
            v.SetText(row, 2, QStringLiteral("合计：壹佰元伍角"));
            ++row;
            for (int c : {2, 5, 8, 11})
                v.SetText(row, c, QStringLiteral("制单："));
            row += 4;
        }
        for (int c = 1; c <= 8; ++c)
            x.Book.SetText(1, c, input.Text(1, c));
        x.Book.SetText(1, 9, QStringLiteral("余额"));
        for (int r = 2; r <= Rows + 1; ++r) {
            for (int c = 1; c <= 8; ++c)
                x.Book.SetText(r, c, input.Text(r, c));
            x.Book.SetNumber(r, 9, r * 0.5);
        }
        // The workbook as the user has it after the first run.
        WriteSheetsIntoWorkbookFile(x.Original, {&x.Vouchers, &x.Book});
        return x;
    }();
    return f;
}

void BM_WriteResultsIntoWorkbook(benchmark::State &state)
{
    TFixture &f = fixture();
    QFile::remove(f.Target);
    QFile::copy(f.Original, f.Target);
    for (auto _ : state)
        WriteSheetsIntoWorkbookFile(f.Target, {&f.Vouchers, &f.Book});
}

// The floor: the workbook copied, read whole and written beside itself.
void BM_CopyWorkbookFile(benchmark::State &state)
{
    TFixture &f = fixture();
    for (auto _ : state) {
        QFile::remove(f.Copy);
        QFile::copy(f.Original, f.Copy);
    }
}

BENCHMARK(BM_WriteResultsIntoWorkbook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWorkbookFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) {
            Rows = std::max(1, std::atoi(argv[i + 1]));
            for (int j = i; j + 2 <= argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture(); // built before the timing starts
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &s = reporter.seconds;
    if (s.count("BM_WriteResultsIntoWorkbook") && s.count("BM_CopyWorkbookFile") && s["BM_CopyWorkbookFile"] > 0)
        std::printf("RATIO xlsx_sheet_replace_vs_copy %.2f (%d entry rows, file %lld bytes)\n",
                    s["BM_WriteResultsIntoWorkbook"] / s["BM_CopyWorkbookFile"], Rows,
                    qlonglong(QFileInfo(fixture().Original).size()));
    benchmark::Shutdown();
    return 0;
}
