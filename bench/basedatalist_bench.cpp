// Speed of the base-data list screen, driven offscreen through its public routines on the
// real stand-in (started with --scale, by default 100,000 goods and 1,000,000 SKUs more than
// the demo), each figure against a baseline measured in the same run:
//  - the first display of "frmGoodsSKU" and of "frmGoods" with its category tree, the cache
//    emptied before each, against unpacking and decoding the same reply packets (the module's
//    table, and the category table for the tree): at most 4 times;
//  - a second search with nothing changed against the data set engine's own copy of the
//    cached table and its sort by the list's sort fields: at most 2 times;
//  - one character typed into a search input against the engine's own filter by the same
//    filter text: at most 1.5 times;
//  - a click on a title against the engine's own sort by that column of the same rows in
//    the order the list stores them, the order its sort starts from: at most 1.3 times.
// Prints "RATIO <name> <value> (limit <n>)" lines after the benchmarks; nothing here asserts
// on time.
//
//   basedatalist_bench [--goods N] [--skus N] [benchmark options]
#include "basedata/basedatalistform.h"
#include "bench/countarguments.h"
#include "bench/demorig.h"
#include "bench/ratioreporter.h"
#include "foundation/datasetfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/cache/basedatacache.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "server/servercall.h"
#include "server/wrapperhelpers.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

struct TScale {
    long long goods = 100000;
    long long skus = 1000000;
};
TScale g_scale;

class TListRig : public TDemoRig {
public:
    TListRig() : TDemoRig("basedatalist_bench") {}
    bool Start()
    {
        return StartDemo(QStringLiteral("goods=%1,skus=%2").arg(g_scale.goods).arg(g_scale.skus));
    }

    TBaseDataCache *Cache() { return BaseFormCacheOf(env->context); }
    int32_t ModuleNo(const QString &code) { return env->context.Metadata.Modules.GetModuleNoByCode(code); }

    // Opens the module's list screen; null when the module does not open as one.
    TfrmBaseData *Open(const QString &code)
    {
        if (!env->context.Forms->OpenModuleByCode(code, QString()))
            return nullptr;
        QCoreApplication::processEvents();
        return qobject_cast<TfrmBaseData *>(env->context.Forms->FindFormByName(code));
    }
    // Closes and destroys the screen, so that the next opening builds it again.
    void Discard(TfrmBaseData *form)
    {
        if (!form)
            return;
        form->close();
        delete form;
        QCoreApplication::processEvents();
    }
    // The packed full-load reply of a module's table, as the server sends it.
    TPacketVariant TableReply(int32_t moduleNo)
    {
        TServerCallContext &call = env->context.Call;
        qint32 version = ClientVersionNo;
        return GetServerMethods(call).InterfaceGetModuleTableData(version, call.UserDatabaseCode, moduleNo, QString());
    }
};

TListRig *g_rig = nullptr;

// ---- first display against unpacking and decoding the same replies ------------------------

void BM_FirstDisplay(benchmark::State &state, const char *code)
{
    const QString module = QString::fromLatin1(code);
    for (auto _ : state) {
        state.PauseTiming();
        g_rig->EmptyCache();
        state.ResumeTiming();
        TfrmBaseData *form = g_rig->Open(module);
        state.PauseTiming();
        if (!form || !form->dtsBaseData || !form->dtsBaseData->Active()) {
            state.SkipWithError("the module did not open as its list screen with rows");
            g_rig->Discard(form);
            break;
        }
        benchmark::DoNotOptimize(form->dtsBaseData->RecordCount());
        g_rig->Discard(form);
        state.ResumeTiming();
    }
}

void BM_UnpackDecode(benchmark::State &state, const char *code, const char *treeCode)
{
    std::vector<TPacketVariant> replies{g_rig->TableReply(g_rig->ModuleNo(QString::fromLatin1(code)))};
    if (treeCode)
        replies.push_back(g_rig->TableReply(g_rig->ModuleNo(QString::fromLatin1(treeCode))));
    for (auto _ : state) {
        for (const TPacketVariant &reply : replies) {
            TClientDataSet decoded;
            ServerWrappers::LoadReply(decoded, reply);
            benchmark::DoNotOptimize(decoded.RecordCount());
        }
    }
}

BENCHMARK_CAPTURE(BM_FirstDisplay, skus, "frmGoodsSKU")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnpackDecode, skus, "frmGoodsSKU", nullptr)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstDisplay, goods, "frmGoods")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnpackDecode, goods, "frmGoods", "frmGoodsType")->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- a shown SKU list: second search, typing, title click -----------------------------------

TfrmBaseData *shownSkuList()
{
    static TfrmBaseData *form = g_rig->Open(QStringLiteral("frmGoodsSKU"));
    return form;
}

bool listReady(benchmark::State &state, TfrmBaseData *form)
{
    if (form && form->dtsBaseData && form->dtsBaseData->Active() && form->dbgDetail)
        return true;
    state.SkipWithError("frmGoodsSKU did not open as its list screen with rows");
    return false;
}

void BM_SecondSearch(benchmark::State &state)
{
    TfrmBaseData *form = shownSkuList();
    if (!listReady(state, form))
        return;
    for (auto _ : state) {
        form->procSearch();
        benchmark::DoNotOptimize(form->dtsBaseData->RecordCount());
    }
}

// The engine copies the cached table and sorts the copy by the list's sort.
void BM_CopyAndSort(benchmark::State &state)
{
    TfrmBaseData *form = shownSkuList();
    TBaseDataCache *cache = g_rig->Cache();
    TBaseDataRecordSet *cached = nullptr;
    if (!listReady(state, form) || !cache ||
        !cache->GetCachedBaseDataSet(g_rig->ModuleNo(QStringLiteral("frmGoodsSKU")), cached)) {
        state.SkipWithError("no cached SKU table");
        return;
    }
    const QString sort = form->dtsBaseData->Sort();
    for (auto _ : state) {
        TRecordSet copy;
        CopyDataSetWith(*cached, copy);
        if (!sort.isEmpty())
            SortDataSet(copy, sort);
        benchmark::DoNotOptimize(copy.RecordCount());
    }
}

// The first plain text input of the search panel (a field's control; the pick-list edits
// with a button come after).
QLineEdit *searchInput(TfrmBaseData *form)
{
    if (!form->pnlSearch)
        return nullptr;
    QLineEdit *withButton = nullptr;
    for (QLineEdit *edit : form->pnlSearch->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!edit->isVisibleTo(form->pnlSearch) || !edit->isEnabled() || edit->isReadOnly())
            continue;
        if (!qobject_cast<TButtonEdit *>(edit))
            return edit;
        if (!withButton)
            withButton = edit;
    }
    return withButton;
}

constexpr char TypedCharacter[] = "1";

void BM_TypeOneCharacter(benchmark::State &state)
{
    TfrmBaseData *form = shownSkuList();
    QLineEdit *edit = listReady(state, form) ? searchInput(form) : nullptr;
    if (!edit) {
        state.SkipWithError("no search input");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            const THeldEvent quiet(edit, THeldEvent::Change);
            edit->clear();
        }
        form->EditControlChange(edit);
        state.ResumeTiming();
        // The change handler of the input filters the list.
        edit->setText(QString::fromLatin1(TypedCharacter));
        benchmark::DoNotOptimize(form->dtsBaseData->RecordCount());
    }
    const THeldEvent quiet(edit, THeldEvent::Change);
    edit->clear();
    form->EditControlChange(edit);
}

// The engine filters a copy of the listed rows by the text the typed character gives.
void BM_EngineFilter(benchmark::State &state)
{
    TfrmBaseData *form = shownSkuList();
    QLineEdit *edit = listReady(state, form) ? searchInput(form) : nullptr;
    if (!edit) {
        state.SkipWithError("no search input");
        return;
    }
    QString filter;
    {
        const THeldEvent quiet(edit, THeldEvent::Change);
        edit->setText(QString::fromLatin1(TypedCharacter));
        filter = form->BuildFilterCondition();
        edit->clear();
    }
    TRecordSet rows;
    CopyDataSetWith(*form->dtsBaseData, rows);
    // The same text under the same options: the list's filter ignores letter case.
    rows.SetFilterOptions(form->dtsBaseData->FilterOptions());
    for (auto _ : state) {
        rows.SetFiltered(false);
        rows.SetFilter(filter);
        rows.SetFiltered(true);
        benchmark::DoNotOptimize(rows.RecordCount());
    }
}

// The title of the SKU text column: the first click marks it ascending, the next
// descending, the third takes the mark off.
int titleColumn(TfrmBaseData *form)
{
    const int sku = form->dbgDetail->findColumn(QStringLiteral("SKU"));
    return sku >= 0 ? sku : 0;
}

void BM_TitleClick(benchmark::State &state)
{
    TfrmBaseData *form = shownSkuList();
    if (!listReady(state, form))
        return;
    const int column = titleColumn(form);
    for (auto _ : state) {
        state.PauseTiming();
        form->dbgDetail->column(column).sortMarker = TSortMarker::None;
        form->dbgDetail->applyColumns();
        state.ResumeTiming();
        form->dbgDetail->toggleSortMarker(column, false);
        benchmark::DoNotOptimize(form->dtsBaseData->RecordCount());
    }
}

// The engine's sort of a copy made in the order the list shows (no limit, see the INFO line).
void BM_EngineSort(benchmark::State &state)
{
    TfrmBaseData *form = shownSkuList();
    if (!listReady(state, form))
        return;
    const QString field = form->dbgDetail->columns().at(titleColumn(form)).fieldName;
    TRecordSet rows;
    CopyDataSetWith(*form->dtsBaseData, rows);
    // The same text under the same options: the list's filter ignores letter case.
    rows.SetFilterOptions(form->dtsBaseData->FilterOptions());
    for (auto _ : state) {
        state.PauseTiming();
        ClearDataSetSort(rows);
        state.ResumeTiming();
        SortDataSet(rows, field + QStringLiteral(" ASC"));
        benchmark::DoNotOptimize(rows.RecordCount());
    }
}

// The same sort of the same rows copied in the order the list stores them (its sort taken
// off for the copy), the order the list's own sort starts from: the title click's baseline.
void BM_EngineSortStoredOrder(benchmark::State &state)
{
    TfrmBaseData *form = shownSkuList();
    if (!listReady(state, form))
        return;
    const QString field = form->dbgDetail->columns().at(titleColumn(form)).fieldName;
    const QString shown = form->dtsBaseData->Sort();
    TRecordSet rows;
    ClearDataSetSort(*form->dtsBaseData);
    CopyDataSetWith(*form->dtsBaseData, rows);
    if (!shown.isEmpty())
        SortDataSet(*form->dtsBaseData, shown);
    rows.SetFilterOptions(form->dtsBaseData->FilterOptions());
    for (auto _ : state) {
        state.PauseTiming();
        ClearDataSetSort(rows);
        state.ResumeTiming();
        SortDataSet(rows, field + QStringLiteral(" ASC"));
        benchmark::DoNotOptimize(rows.RecordCount());
    }
}

BENCHMARK(BM_SecondSearch)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndSort)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeOneCharacter)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFilter)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleClick)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSort)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSortStoredOrder)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (const int exitCode = StartScreenBench(argc, argv, {{"--goods", &g_scale.goods}, {"--skus", &g_scale.skus}}, "basedatalist_bench"))
        return exitCode;
    std::printf("SCALE goods=%lld skus=%lld (added to the demo)\n", g_scale.goods, g_scale.skus);
    int result = 0;
    {
        TModalDriver driver; // a message box never waits for a user
        TListRig rig;
        g_rig = &rig;
        if (!rig.Start()) {
            result = 1;
        } else {
            TRatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            auto ratio = [&reporter](const char *name, const std::string &num, const std::string &den, double limit) {
                reporter.PrintRatio(name, num, den, limit);
            };
            ratio("first_display_skus_vs_unpack_decode", "BM_FirstDisplay/skus/iterations:3",
                  "BM_UnpackDecode/skus/iterations:3", 4);
            ratio("first_display_goods_with_tree_vs_unpack_decode", "BM_FirstDisplay/goods/iterations:3",
                  "BM_UnpackDecode/goods/iterations:3", 4);
            ratio("second_search_vs_copy_and_sort", "BM_SecondSearch/iterations:5", "BM_CopyAndSort/iterations:5", 2);
            ratio("typed_character_vs_engine_filter", "BM_TypeOneCharacter/iterations:5",
                  "BM_EngineFilter/iterations:5", 1.5);
            ratio("title_click_vs_engine_sort", "BM_TitleClick/iterations:5",
                  "BM_EngineSortStoredOrder/iterations:5", 1.3);
            // No limit: the engine's sort of a copy made in the order the list shows, which
            // after a click on the title already stands sorted by that column and takes the
            // engine one pass to recognise.
            auto &s = reporter.seconds;
            if (s.count("BM_EngineSort/iterations:5") && s["BM_EngineSortStoredOrder/iterations:5"] > 0)
                std::printf("INFO engine_sort_shown_vs_stored_order %.2f\n",
                            s["BM_EngineSort/iterations:5"] / s["BM_EngineSortStoredOrder/iterations:5"]);
            for (const TSeenMessage &m : driver.Messages)
                std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
        }
        g_rig = nullptr;
    }
    benchmark::Shutdown();
    return result;
}
