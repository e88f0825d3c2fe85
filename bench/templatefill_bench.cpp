// Filling an order template with many lines when its detail row holds a share column (each
// line's amount over the order's, "=D5/SUM($D$5:$D$5)") and cells merged over two columns,
// against the same fill of the same template without them: the fill as FillExcelTemplate does
// it (the package opened, the lines written, the results it can compute stored, the package
// saved), minus the file dialogs. Both templates have the line amount and its totals below.
// Prints "RATIO template_fill_shares_merges_vs_plain value"; nothing asserts on time.
// "--lines N" sets the number of order lines (10,000 by default; ctest runs a small one).
#include "bench/countarguments.h"
#include "bench/ratioreporter.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/xlsxpackageedit.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/excel/exceltemplatecache.h"
#include "shell/excel/exceltemplatefill.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int Lines = 10000;

struct TTemplate {
    QByteArray Bytes;
    TExcelFileProperty Entry;
};

// Row 4 headings, row 5 the detail row (goods, quantity, price, amount = quantity × price,
// remark), row 6 the totals; `shapes` adds the share column E and merges the remark over F:G.
TTemplate makeTemplate(bool shapes)
{
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("明细"));
    sheet.SetText(1, 1, QStringLiteral("{0:销售订单}"));
    const char *const captions[] = {"商品", "数量", "单价", "金额", "占比", "备注"};
    for (int c = 0; c < 6; ++c)
        sheet.SetText(4, c + 1, QStringLiteral("{0:%1}").arg(QString::fromUtf8(captions[c])));
    sheet.SetText(5, 1, QStringLiteral("{2:商品}"));
    sheet.SetText(5, 2, QStringLiteral("{2:数量}"));
    sheet.SetText(5, 3, QStringLiteral("{2:单价}"));
    sheet.SetText(5, 6, QStringLiteral("{2:备注}"));
    sheet.SetText(6, 1, QStringLiteral("{0:合计}"));
    if (shapes)
        sheet.MergeCells({5, 6, 5, 7});
    TXlsxPackageEditor editor(WriteXlsx(book));
    TXlsxSheetEditor &s = editor.Sheet(0);
    s.SetFormula(5, 4, QStringLiteral("B5*C5"));
    s.SetFormula(6, 2, QStringLiteral("SUM(B5:B5)"));
    s.SetFormula(6, 4, QStringLiteral("SUM(D5:D5)"));
    if (shapes) {
        s.SetFormula(5, 5, QStringLiteral("D5/SUM($D$5:$D$5)"));
        s.SetFormula(6, 5, QStringLiteral("SUM(E5:E5)"));
    }
    TTemplate t;
    t.Bytes = editor.Save();
    TFormulaCells formulas;
    for (const TCellRange &cell : s.FormulaCells())
        formulas.insert({cell.Row1, cell.Column1});
    const TWorkbook read = ReadXlsx(t.Bytes);
    if (!ParseTemplateCells(read.Sheet(0), t.Entry, formulas)) {
        std::fprintf(stderr, "the template has no used area\n");
        std::exit(1);
    }
    return t;
}

TClientDataSet &orderLines()
{
    static TClientDataSet ds;
    if (ds.Active())
        return ds;
    ds.FieldDefs().Add(QStringLiteral("Goods"), TFieldType::WideString, 40);
    ds.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("Price"), TFieldType::Float);
    ds.FieldDefs().Add(QStringLiteral("Remark"), TFieldType::WideString, 40);
    ds.CreateDataSet();
    const char *const labels[] = {"商品", "数量", "单价", "备注"};
    for (int i = 0; i < 4; ++i)
        ds.Fields(i).SetDisplayLabel(QString::fromUtf8(labels[i]));
    for (int k = 1; k <= Lines; ++k) {
        ds.Append();
        ds.Fields(0).SetAsString(QStringLiteral("商品%1").arg(k));
        ds.Fields(1).SetAsInteger(k % 50 + 1);
        ds.Fields(2).SetAsFloat(1.25 * (k % 7 + 1));
        ds.Fields(3).SetAsString(QStringLiteral("备注 %1").arg(k));
        ds.Post();
    }
    return ds;
}

void fill(benchmark::State &state, bool shapes)
{
    static const TTemplate plain = makeTemplate(false), withShapes = makeTemplate(true);
    const TTemplate &t = shapes ? withShapes : plain;
    TClientDataSet &lines = orderLines();
    qint64 bytes = 0;
    for (auto _ : state) {
        TXlsxPackageEditor editor(t.Bytes);
        FillTemplateSheet(editor.Sheet(0), nullptr, &lines, t.Entry);
        editor.StoreComputedResults();
        bytes = editor.Save().size();
    }
    state.counters["bytes"] = double(bytes);
}

void BM_FillSharesAndMerges(benchmark::State &state)
{
    fill(state, true);
}

void BM_FillPlain(benchmark::State &state)
{
    fill(state, false);
}

BENCHMARK(BM_FillSharesAndMerges)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    long long lines = Lines;
    if (!TakeCountArguments(argc, argv, {{"--lines", &lines}}, "templatefill_bench"))
        return 1;
    Lines = int(std::clamp<long long>(lines, 1, 1000000));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    orderLines(); // made before the timing starts
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &s = reporter.seconds;
    if (s.count("BM_FillSharesAndMerges/iterations:3") && s.count("BM_FillPlain/iterations:3"))
        std::printf("RATIO template_fill_shares_merges_vs_plain %.2f (%d lines: %.2f s against %.2f s)\n",
                    s["BM_FillSharesAndMerges/iterations:3"] / s["BM_FillPlain/iterations:3"], Lines,
                    s["BM_FillSharesAndMerges/iterations:3"], s["BM_FillPlain/iterations:3"]);
    benchmark::Shutdown();
    return 0;
}
