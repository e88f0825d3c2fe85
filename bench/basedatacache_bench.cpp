// Speed of the base-data cache at up to a million rows, each figure against a baseline
// measured in the same run, at 10,000, 100,000 and 1,000,000 rows and repeated (see
// bench/repeatedratios.h):
//  - merging changed rows into a cached table of the largest size, per row, for a packet of 100
//    rows and one of 10,000, once with one row in ten a new key and once replacing cached
//    rows only: the per-row cost must not grow with the packet; for scale, one new row
//    merged with the whole table re-sorted and re-indexed after it;
//  - the first full load of the SKU rows (server reply unpacked, decoded, ordered and
//    indexed) against unpacking and decoding the same reply alone, for rows sent in key
//    order and in shuffled order; beside it, for scale, the part of the load after the key
//    sort (order check and key index) timed alone.
// Prints "PERROW" and "RATIO" lines after the benchmarks; nothing here asserts on time.
#include "bench/repeatedratios.h"
#include "foundation/packing.h"
#include "metadata/cache/basedatacache.h"
#include "platform/packet/packetreader.h"
#include "platform/packet/packetwriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>

namespace {

// Rows of the cached table the merges go into: the largest size of the run.
int CachedRows = 1000000;
constexpr int32_t SkuModuleNo = 10007;

double stampOf(int minute)
{
    return TDateTimeValue::fromDateTime(2024, 1, 1) + double(minute) / 1440.0;
}

// SKU rows: key, goods, colour, size, SKU text, barcode, price, edit stamp.
void defineSku(TClientDataSet &ds)
{
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add(QStringLiteral("GoodsSKUNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("GoodsNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("ColorNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("SizeNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("SKU"), TFieldType::WideString, 40);
    ds.FieldDefs().Add(QStringLiteral("BarCode"), TFieldType::String, 20);
    ds.FieldDefs().Add(QStringLiteral("Price"), TFieldType::Currency);
    ds.FieldDefs().Add(QStringLiteral("EditDate"), TFieldType::DateTime);
    ds.CreateDataSet();
}

// A packet of SKU rows for the keys, built column by column (appending a million rows one
// by one through the cursor would take longer than everything measured here).
QByteArray skuPacket(const std::vector<int> &keys, int version)
{
    TClientDataSet shape;
    defineSku(shape);
    TDataSetStorage s;
    s.defs = shape.Storage().defs;
    s.createColumns();
    const uint32_t n = uint32_t(keys.size());
    for (TColumn &c : s.columns)
        c.resize(n);
    for (uint32_t r = 0; r < n; ++r) {
        const int k = keys[r];
        const int goods = k / 40, color = (k / 8) % 5, size = k % 8;
        s.columns[0].setInt32(r, k);
        s.columns[1].setInt32(r, goods);
        s.columns[2].setInt32(r, color);
        s.columns[3].setInt32(r, size);
        s.columns[4].setText(r, QStringLiteral("G%1-%2-%3").arg(goods, 6, 10, QLatin1Char('0')).arg(color).arg(size).toStdString());
        s.columns[5].setText(r, std::to_string(6900000000000LL + k));
        s.columns[6].setInt64(r, int64_t(990000 + (k % 500) * 100 + version));
        s.columns[7].setDouble(r, stampOf(version));
    }
    s.status.assign(n, uint8_t(TRowStatus::Unmodified));
    s.natural.resize(n);
    std::iota(s.natural.begin(), s.natural.end(), 0u);
    return EncodePacket(s);
}

struct TReplies {
    QByteArray orderedPacked;
    QByteArray shuffledPacked;
};

const TReplies &replies(int rows)
{
    static std::map<int, std::unique_ptr<TReplies>> cache;
    auto &r = cache[rows];
    if (!r) {
        std::vector<int> keys(static_cast<size_t>(rows));
        std::iota(keys.begin(), keys.end(), 1);
        r = std::make_unique<TReplies>();
        r->orderedPacked = PackBytes(skuPacket(keys, 0), PackLevelFast);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
        r->shuffledPacked = PackBytes(skuPacket(keys, 0), PackLevelFast);
    }
    return *r;
}

// The server's side of a full load: the packed reply it sends.
class TBenchServer final : public TCacheServer {
public:
    const QByteArray *reply = nullptr;
    bool GetModuleTableData(int, const QString &, TClientDataSet &target) override
    {
        target.SetData(UnpackBytes(*reply));
        return true;
    }
    bool GetModuleSqlFieldData(int, int, const QString &, const QString &, const QString &, const QString &,
                               TPacketVariant &) override
    {
        return false;
    }
    void GetModuleDataAndRefData(int, bool, const QString &, const QString &, const QString &, const QString &,
                                 const QString &, TPacketVariant &) override
    {
    }
    void GetOrderModuleDataAndRefData(int, bool, qint64, const QString &, const QString &, const QString &,
                                      const QString &, const QString &, TPacketVariant &) override
    {
    }
    bool SyncModuleTable(int, const QString &, qint32 &index, TPacketVariant &p) override
    {
        index = 2;
        p.reset();
        return true;
    }
    bool SyncModuleRefTableList(int, int, const QString &, qint32 &, TPacketVariant &) override { return false; }
    TPacketVariant GetSystemData(const QString &) override { return {}; }
};

void buildMetadata(TModuleMetadata &md)
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = SkuModuleNo;
    m->ModuleCode = QStringLiteral("frmGoodsSKU");
    m->ModuleTypeCode = QStringLiteral("BaseData");
    m->PrimaryKeyField = QStringLiteral("GoodsSKUNo");
    m->PrimaryCodeField = QStringLiteral("SKU");
    m->PrimaryNameField = QStringLiteral("SKU");
    m->EditDateField = QStringLiteral("EditDate");
    md.Modules.Append(std::move(m));
    md.Fields.CreateHash();
}

struct TLoadedCache {
    TModuleMetadata md;
    TBenchServer server;
    TBaseDataCache cache{md, server};
    TLoadedCache(const QByteArray &packed)
    {
        buildMetadata(md);
        cache.InitBaseDataCache();
        server.reply = &packed;
        cache.RefreshCachedModuleTable(*md.Modules.GetModuleByNo(SkuModuleNo));
        settleIndex();
    }
    const TModuleClass &module() const { return *md.Modules.GetModuleByNo(SkuModuleNo); }
    // The key index a load leaves for its first use, made now: a first load is measured with it.
    void settleIndex()
    {
        if (TBaseDataCacheSlot *slot = cache.Slot(SkuModuleNo))
            slot->DataSetHash.Settle(slot->DataSet.Storage());
    }
};

// ---- full load ---------------------------------------------------------------------------

void BM_UnpackAndDecode(benchmark::State &state, int rows, bool shuffled)
{
    const QByteArray &packed = shuffled ? replies(rows).shuffledPacked : replies(rows).orderedPacked;
    for (auto _ : state) {
        TDataSetStorage s = DecodePacketStorage(UnpackBytes(packed));
        benchmark::DoNotOptimize(s.columns.data());
    }
}

void BM_FullLoad(benchmark::State &state, int rows, bool shuffled)
{
    const QByteArray &packed = shuffled ? replies(rows).shuffledPacked : replies(rows).orderedPacked;
    for (auto _ : state) {
        TLoadedCache loaded(packed);
        if (loaded.cache.Slot(SkuModuleNo)->DataSet.RecordCount() != rows)
            state.SkipWithError("rows missing");
    }
}

// The share of a first load that follows the key sort: a loaded table's order checked
// (already in key order, so not sorted again) and its key index rebuilt.
void BM_ReindexLoaded(benchmark::State &state, int rows, bool shuffled)
{
    const QByteArray &packed = shuffled ? replies(rows).shuffledPacked : replies(rows).orderedPacked;
    TLoadedCache loaded(packed);
    for (auto _ : state) {
        loaded.cache.RebuildCachedModuleIndex(loaded.module());
        loaded.settleIndex();
    }
}

// ---- merging changed rows -----------------------------------------------------------------

TLoadedCache &mergeTarget()
{
    static TLoadedCache cache(replies(CachedRows).orderedPacked);
    return cache;
}

// A changed-rows packet: random cached keys replaced and, when asked, one row in ten a new key.
void changedRows(int rows, bool withNewKeys, int round, TClientDataSet &out)
{
    static std::mt19937 random(7);
    static int nextNewKey = CachedRows + 1;
    std::vector<int> keys;
    keys.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        keys.push_back(withNewKeys && i % 10 == 9 ? nextNewKey++ : int(1 + random() % CachedRows));
    out.SetData(skuPacket(keys, round));
}

// Arguments: rows in the packet, 1 when one in ten is a new key (0: replacements only).
void BM_MergeChanged(benchmark::State &state)
{
    TLoadedCache &target = mergeTarget();
    const int rows = int(state.range(0));
    const bool withNewKeys = state.range(1) != 0;
    int round = 1000;
    for (auto _ : state) {
        TClientDataSet packet;
        changedRows(rows, withNewKeys, ++round, packet);
        const auto start = std::chrono::steady_clock::now();
        target.cache.MergeSyncedRowsIntoCache(target.module(), packet);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["rows"] = rows;
}

// What a rebuild of order and index after every new row would cost at this size: one new
// row merged, then the whole table re-sorted and re-indexed.
void BM_RebuildPerNewRow(benchmark::State &state)
{
    TLoadedCache &target = mergeTarget();
    int round = 900;
    for (auto _ : state) {
        TClientDataSet packet;
        static int key = 5 * CachedRows;
        packet.SetData(skuPacket({++key}, ++round));
        const auto start = std::chrono::steady_clock::now();
        target.cache.MergeSyncedRowsIntoCache(target.module(), packet);
        target.cache.RebuildCachedModuleIndex(target.module());
        target.settleIndex();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchPlan plan = BenchPlanFromArgs(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CachedRows = plan.sizes.back();
    auto unit = [&](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond);
        if (plan.quick)
            b->Iterations(1);
    };
    // Each repeat loads next to unpacking and decoding the same reply, size by size, after
    // one warm-up round (not counted) that builds the replies and lets the allocator grow.
    for (int rep = -1; rep < plan.repeats; ++rep)
        for (int rows : plan.sizes)
            for (bool shuffled : {false, true}) {
                const std::string order = shuffled ? "/shuffled" : "/ordered";
                const std::string warm = rep < 0 ? "warm-up " : "";
                auto *decode = benchmark::RegisterBenchmark(
                    (warm + SizedName("BM_UnpackAndDecode", rows) + order).c_str(), BM_UnpackAndDecode, rows, shuffled);
                auto *load = benchmark::RegisterBenchmark((warm + SizedName("BM_FullLoad", rows) + order).c_str(),
                                                          BM_FullLoad, rows, shuffled);
                auto *reindex = benchmark::RegisterBenchmark(
                    (warm + SizedName("BM_ReindexLoaded", rows) + order).c_str(), BM_ReindexLoaded, rows, shuffled);
                unit(decode);
                unit(load);
                unit(reindex);
                if (rep < 0) {
                    decode->Iterations(1);
                    load->Iterations(1);
                    reindex->Iterations(1);
                }
            }
    for (int rep = -1; rep < plan.repeats; ++rep)
        for (const auto &args : std::vector<std::vector<int64_t>>{{100, 1}, {10000, 1}, {100, 0}, {10000, 0}}) {
            auto *b = benchmark::RegisterBenchmark(rep < 0 ? "warm-up BM_MergeChanged" : "BM_MergeChanged",
                                                   BM_MergeChanged)
                          ->Args(args)
                          ->UseManualTime();
            unit(b);
            if (rep < 0)
                b->Iterations(1);
        }
    unit(benchmark::RegisterBenchmark("BM_RebuildPerNewRow", BM_RebuildPerNewRow)->UseManualTime()->Iterations(5));

    TRepeatReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int rows : plan.sizes)
        for (const char *order : {"/ordered", "/shuffled"}) {
            const std::string load = SizedName("BM_FullLoad", rows) + order;
            const std::string base = SizedName("BM_UnpackAndDecode", rows) + order;
            reporter.PrintRatio("first load vs unpack+decode, " + std::to_string(rows) + " rows" +
                                    (order[1] == 'o' ? " in key order" : " shuffled"),
                                load, base, "<= 1.6");
            std::printf("MS   first load %.1f, unpack+decode %.1f, of the load: order check and key index %.1f\n",
                        reporter.MedianMs(load), reporter.MedianMs(base),
                        reporter.MedianMs(SizedName("BM_ReindexLoaded", rows) + order));
        }
    for (const char *kind : {"1", "0"}) {
        const std::string small = std::string("BM_MergeChanged/100/") + kind;
        const std::string large = std::string("BM_MergeChanged/10000/") + kind;
        const char *label = *kind == '1' ? "with new keys" : "replacing only";
        auto &sec = reporter.seconds;
        if (sec.count(small) && sec.count(large)) {
            std::vector<double> perRowSmall = sec[small], perRowLarge = sec[large];
            for (double &v : perRowSmall)
                v /= 100.0;
            for (double &v : perRowLarge)
                v /= 10000.0;
            sec[small + "/row"] = perRowSmall;
            sec[large + "/row"] = perRowLarge;
            std::printf("PERROW merge 100 rows into %d, %s: %.2f us (median)\n", CachedRows, label,
                        reporter.MedianMs(small + "/row") * 1e3);
            std::printf("PERROW merge 10000 rows into %d, %s: %.2f us (median)\n", CachedRows, label,
                        reporter.MedianMs(large + "/row") * 1e3);
            reporter.PrintRatio(std::string("merge per row, 10000 vs 100 rows, ") + label, large + "/row",
                                small + "/row", *kind == '1' ? "<= 1" : "constant (about 1)");
        }
    }
    if (reporter.seconds.count("BM_RebuildPerNewRow"))
        std::printf("PERROW rebuild after each new row into %d: %.2f us\n", CachedRows,
                    reporter.MedianMs("BM_RebuildPerNewRow") * 1e3);
    benchmark::Shutdown();
    return 0;
}
