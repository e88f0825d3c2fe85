// Speed of the colour-by-size matrix of one goods item against the size of the cached SKU
// table, on the demo company on the real stand-in with the program's services installed:
//  - the quantity dialog's matrix (every show rebuilds it from the goods' cached SKUs);
//  - the goods screen's colour path (the size type's matrix, the goods' cached SKUs as flat
//    rows, the rows put into the matrix);
// each for the same goods (20 SKUs) once with --small cached SKUs in all (by default
// 10,000) and once with --large (by default 1,000,000), the cache filled with other goods'
// SKUs. One goods' SKUs are found through the cache's key order, so the large figure must
// stay within 1.5 times the small one.
// Prints "RATIO <name> <value> (limit 1.5)" lines after the benchmarks; nothing here asserts
// on time.
//
//   colorsize_bench [--small N] [--large N] [benchmark options]
#include "basedata/colorsizequantityform.h"
#include "basedata/colorsizetable.h"
#include "bench/countarguments.h"
#include "bench/demorig.h"
#include "bench/ratioreporter.h"
#include "metadata/cache/basedatacache.h"
#include "platform/dataset/field.h"
#include "shell/baseform/baseformservices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int MeasuredGoods = 1;
// Goods numbers of the added SKUs start above the demo's own goods.
constexpr int FirstAddedGoods = 1000;
constexpr int SkusPerAddedGoods = 40;

struct TSizes {
    long long small = 10000;
    long long large = 1000000;
};
TSizes g_sizes;

class TColorSizeRig : public TDemoRig {
public:
    TColorSizeRig() : TDemoRig("colorsize_bench") {}

    TBaseDataCache &Cache() { return *BaseFormCacheOf(env->context); }
    const TModuleClass &SkuModule()
    {
        return *env->context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoodsSKU"));
    }
    int CachedSkus()
    {
        TBaseDataRecordSet *rows = nullptr;
        Cache().GetCachedBaseDataSet(SkuModule().ModuleNo, rows);
        return rows ? rows->RecordCount() : 0;
    }
    // Adds other goods' SKUs until the cache holds `total` rows, in packets built column by
    // column and merged as a synchronisation merges them. Their stamps are old, so the
    // next synchronisation with the stand-in leaves them alone.
    bool GrowCacheTo(long long total)
    {
        TBaseDataRecordSet *rows = nullptr;
        if (!Cache().GetCachedBaseDataSet(SkuModule().ModuleNo, rows) || !rows)
            return fail("no cached SKUs");
        const TFieldDefs &defs = rows->Storage().defs;
        const int goods = defs.IndexOf(QStringLiteral("GoodsNo"));
        const int color = defs.IndexOf(QStringLiteral("ColorNo"));
        const int size = defs.IndexOf(QStringLiteral("SizeNo"));
        const int sku = defs.IndexOf(QStringLiteral("SKU"));
        const int stamp = defs.IndexOf(QStringLiteral("EditDate"));
        if (goods < 0 || color < 0 || size < 0 || sku < 0)
            return fail("the cached SKUs lack a key field");
        while (CachedSkus() < total) {
            const long long count = std::min<long long>(total - CachedSkus(), 200000);
            TDataSetStorage s;
            s.defs = defs;
            s.createColumns();
            const uint32_t n = uint32_t(count);
            for (TColumn &c : s.columns)
                c.resize(n);
            for (uint32_t r = 0; r < n; ++r) {
                const long long k = m_added + r;
                const int g = FirstAddedGoods + int(k / SkusPerAddedGoods);
                const int c = 1 + int(k / 5) % 8;
                const int z = 1 + int(k % 5);
                s.columns[size_t(goods)].setInt32(r, g);
                s.columns[size_t(color)].setInt32(r, c);
                s.columns[size_t(size)].setInt32(r, z);
                s.columns[size_t(sku)].setText(r, QStringLiteral("X%1-%2-%3").arg(g).arg(c).arg(z).toStdString());
                if (stamp >= 0)
                    s.columns[size_t(stamp)].setDouble(r, 40000.0);
            }
            s.status.assign(n, uint8_t(TRowStatus::Unmodified));
            s.natural.resize(n);
            for (uint32_t r = 0; r < n; ++r)
                s.natural[r] = r;
            TClientDataSet packet;
            packet.LoadStorage(std::move(s));
            Cache().MergeSyncedRowsIntoCache(SkuModule(), packet);
            m_added += count;
        }
        return true;
    }

    TfrmInputGoodsColorSizeQuantity *Dialog() { return ColorSizeQuantityForm(env->context); }
    TAppContext &Ctx() { return env->context; }

private:
    long long m_added = 0;
};

TColorSizeRig *g_rig = nullptr;

void BM_DialogMatrix(benchmark::State &state)
{
    TfrmInputGoodsColorSizeQuantity *form = g_rig->Dialog();
    const QStringList noQuantities;
    form->GoodsNo = MeasuredGoods;
    form->CanEdit = true;
    form->QuantityList = &noQuantities;
    form->QuantityFieldCaption = QStringLiteral("Quantity");
    for (auto _ : state) {
        form->FormShow();
        if (form->ResultDataSet->RecordCount() == 0) {
            state.SkipWithError("the goods has no SKUs");
            break;
        }
        benchmark::DoNotOptimize(form->dtsColorSize->RecordCount());
    }
    form->QuantityList = nullptr;
    state.counters["cached"] = g_rig->CachedSkus();
}

void BM_GoodsScreenColours(benchmark::State &state)
{
    for (auto _ : state) {
        TClientDataSet matrix;
        QString sizeFields;
        BuildColorSizeTableOfSizeType(g_rig->Ctx(), matrix, 1, TFieldType::String, {}, false, sizeFields);
        TClientDataSet flat;
        bool shaped = false;
        ForEachCachedSkuOfGoods(g_rig->Ctx(), MeasuredGoods, [&](TClientDataSet &sku) {
            if (!shaped) {
                flat.CopyStructure(sku);
                shaped = true;
            }
            flat.Append();
            for (int i = 0; i < flat.FieldCount(); ++i)
                flat.Fields(i).SetAsVariant(sku.Fields(i).AsVariant());
            flat.Post();
            return true;
        });
        AddColorRowToColorSizeTable(flat, matrix, QStringLiteral("SKU"));
        if (matrix.RecordCount() == 0) {
            state.SkipWithError("no colours");
            break;
        }
        benchmark::DoNotOptimize(matrix.RecordCount());
    }
    state.counters["cached"] = g_rig->CachedSkus();
}

} // namespace

int main(int argc, char **argv)
{
    if (const int exitCode = StartScreenBench(argc, argv, {{"--small", &g_sizes.small}, {"--large", &g_sizes.large}}, "colorsize_bench"))
        return exitCode;
    int result = 0;
    {
        TModalDriver driver; // a message box never waits for a user
        TColorSizeRig rig;
        g_rig = &rig;
        if (!rig.StartDemo(QStringLiteral("goods=0,skus=0"))) {
            result = 1;
        } else {
            TRatioReporter reporter;
            std::string smallName;
            std::string largeName;
            for (long long total : {g_sizes.small, g_sizes.large}) {
                if (!rig.GrowCacheTo(total)) {
                    result = 1;
                    break;
                }
                std::printf("CACHED %d SKUs\n", rig.CachedSkus());
                const std::string tag = std::to_string(total);
                benchmark::RegisterBenchmark(("BM_DialogMatrix/" + tag).c_str(), BM_DialogMatrix)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("BM_GoodsScreenColours/" + tag).c_str(), BM_GoodsScreenColours)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RunSpecifiedBenchmarks(&reporter);
                benchmark::ClearRegisteredBenchmarks();
            }
            auto &s = reporter.seconds;
            const std::string small = std::to_string(g_sizes.small);
            const std::string large = std::to_string(g_sizes.large);
            for (const char *name : {"BM_DialogMatrix", "BM_GoodsScreenColours"}) {
                const std::string a = std::string(name) + "/" + large;
                const std::string b = std::string(name) + "/" + small;
                if (s.count(a) && s.count(b) && s[b] > 0)
                    std::printf("RATIO %s_%s_vs_%s %.2f (limit 1.5)\n", name, large.c_str(), small.c_str(),
                                s[a] / s[b]);
            }
            for (const TSeenMessage &m : driver.Messages)
                std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
        }
        g_rig = nullptr;
    }
    benchmark::Shutdown();
    return result;
}
