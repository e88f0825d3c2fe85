// Reading a large .xlsx sheet against its floor: libzip inflating the sheet's parts and
// pugixml parsing them, with nothing built from the result. The sheet has 100,000 rows of
// 10 columns (texts through the shared-string table, numbers, a date, a Boolean). Prints
// "RATIO xlsx_read_vs_inflate_parse value" after the benchmarks; nothing asserts on time.
#include "bench/ratioreporter.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

// Times ReadXlsx on a workbook built once in memory against a floor that only inflates the
// shared-string and sheet parts with libzip and parses each with pugixml. workbookBytes builds the
// bytes on its first call and keeps them in a function-local static, and main calls it before the
// benchmarks run, so the build is never timed. Both benchmarks read the same bytes, and the
// seconds TRatioReporter records for each give the printed ratio of the reader over the floor.
constexpr int Rows = 100000;
constexpr int Columns = 10;

const QByteArray &workbookBytes()
{
    // The lambda runs on the first call only; every later call returns the same bytes.
    static const QByteArray bytes = [] {
        TWorkbook book;
        TWorksheet &sheet = book.AddSheet(QStringLiteral("Data"));
        const char *titles[Columns] = {"Code", "Name", "Unit", "Warehouse", "Qty", "Price", "Amount", "Made", "Stop", "Note"};
        for (int c = 0; c < Columns; ++c)
            sheet.SetText(1, c + 1, QString::fromLatin1(titles[c]));
        // A fixed seed writes the same cells on every run, so figures from different runs compare.
        std::mt19937 rng(7);
        const QString units[] = {QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("kg")};
        // Row 1 holds the titles, so data rows run from 2 to Rows + 1, which is Rows rows of data.
        for (int r = 2; r <= Rows + 1; ++r) {
            // The code is padded to seven digits with zeros: row 2 gives G0000002.
            sheet.SetText(r, 1, QStringLiteral("G%1").arg(r, 7, 10, QChar(u'0')));
            sheet.SetText(r, 2, QStringLiteral("商品名称 %1").arg(rng() % 5000));
            sheet.SetText(r, 3, units[rng() % 3]);
            sheet.SetText(r, 4, QStringLiteral("WH-%1").arg(rng() % 20));
            sheet.SetNumber(r, 5, double(rng() % 1000));
            sheet.SetNumber(r, 6, double(rng() % 100000) / 100);
            sheet.SetNumber(r, 7, double(rng() % 10000000) / 100);
            // A day number from 45000 to 45699.
            sheet.SetValue(r, 8, TCellValue::FromDate(45000 + double(rng() % 700)));
            sheet.SetValue(r, 9, TCellValue::FromBoolean(rng() % 2));
            sheet.SetText(r, 10, QStringLiteral("note %1").arg(rng() % 100));
        }
        return WriteXlsx(book);
    }();
    return bytes;
}

void BM_ReadXlsx(benchmark::State &state)
{
    const QByteArray &bytes = workbookBytes();
    for (auto _ : state) {
        TWorkbook book = ReadXlsx(bytes);
        // Handing the cell count to DoNotOptimize keeps the whole read from being optimised away.
        benchmark::DoNotOptimize(book.Sheet(0).CellCount());
    }
}

// The floor: inflate the parts that hold the sheet's data and parse them, nothing more.
void BM_InflateAndParse(benchmark::State &state)
{
    const QByteArray &bytes = workbookBytes();
    for (auto _ : state) {
        zip_error_t error;
        zip_error_init(&error);
        // A freep of 0 leaves the buffer to the static QByteArray, which outlives the archive.
        zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        size_t nodes = 0;
        for (const char *name : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
            zip_stat_t st;
            zip_stat(archive, name, 0, &st);
            // Sized by the uncompressed size from zip_stat; load_buffer_inplace parses inside this
            // buffer, so it must live as long as doc does.
            std::string data(st.size, '\0');
            zip_file_t *file = zip_fopen(archive, name, 0);
            zip_fread(file, data.data(), st.size);
            zip_fclose(file);
            pugi::xml_document doc;
            doc.load_buffer_inplace(data.data(), data.size());
            // Counts the parts that parsed to a root element, at most two, as the value kept
            // alive.
            nodes += !!doc.document_element();
        }
        zip_discard(archive);
        zip_error_fini(&error);
        benchmark::DoNotOptimize(nodes);
    }
}

BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateAndParse)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    workbookBytes(); // built before the timing starts
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &s = reporter.seconds;
    // The ratio is printed only when both benchmarks ran, which a benchmark filter can prevent,
    // and the floor took some time, so there is no division by zero.
    if (s.count("BM_ReadXlsx") && s.count("BM_InflateAndParse") && s["BM_InflateAndParse"] > 0)
        std::printf("RATIO xlsx_read_vs_inflate_parse %.2f (file %lld bytes)\n",
                    s["BM_ReadXlsx"] / s["BM_InflateAndParse"], qlonglong(workbookBytes().size()));
    benchmark::Shutdown();
    return 0;
}
