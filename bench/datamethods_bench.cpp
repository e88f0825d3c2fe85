// The stand-in's full load of a large table, on the demo account set grown to 100,000 goods
// and 1,000,000 SKU rows, each figure against a baseline measured in the same run:
//  - the reply of a full load of the SKU table (its composed statement adapted, prepared
//    with the identifier check, every row read into a packet, packed at the fast level)
//    against reading the same rows straight from SQLite;
//  - packing that reply at the protocol's highest level against the fast level the server
//    uses for its replies;
//  - the changed rows of the SKU table when one row changed since the client's stamp (the
//    synchronisation a client runs on every list) against the same full load.
// Prints "RATIO" lines after the benchmarks; nothing here asserts on time.
#include "appserver/appservermethods.h"
#include "appserver/modulequery.h"
#include "appserver/modulesync.h"
#include "appserver/seed/seedscaler.h"
#include "foundation/packing.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct TBigDemo {
    QTemporaryDir dir;
    std::unique_ptr<TAppServerMethods> methods;
    TSqliteDatabase *db = nullptr;
    int32_t skuModule = 0;
    QByteArray reply; // the unpacked full-load packet

    TBigDemo()
    {
        TAppServerConfig config;
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        db = &methods->Store().Database(demo->code);
        TSeedScale scale;
        ScaleDemoAccountSet(db->Handle(), scale);
        skuModule = methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmGoodsSKU"));
        reply = Query().Packet(*db, skuModule, 1, TModuleStatement::NullReferences, {});
    }
    TModuleQuery Query() const { return TModuleQuery(methods->Model(), methods->Clock()); }
};

TBigDemo &Demo()
{
    static TBigDemo demo;
    return demo;
}

std::map<std::string, double> &Seconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

template <class F>
void Run(benchmark::State &state, const char *name, F body)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Seconds()[name] = total / double(state.iterations());
}

void BM_RawRead(benchmark::State &state)
{
    TBigDemo &demo = Demo();
    Run(state, "raw", [&] {
        TSqliteStatement st = demo.db->Prepare(QStringLiteral("select * from GoodsSKU"));
        qint64 sum = 0;
        while (st.Step()) {
            for (int c = 0; c < st.ColumnCount(); ++c)
                sum += st.Text(c).size();
        }
        benchmark::DoNotOptimize(sum);
    });
}

void BM_FullLoadReply(benchmark::State &state)
{
    TBigDemo &demo = Demo();
    const TModuleQuery query = demo.Query();
    Run(state, "load", [&] {
        const QByteArray packet = query.Packet(*demo.db, demo.skuModule, 1, TModuleStatement::NullReferences, {});
        benchmark::DoNotOptimize(CompressVariantData(TPacketVariant(packet), PackLevelFast));
    });
}

void BM_PackFast(benchmark::State &state)
{
    const QByteArray &reply = Demo().reply;
    Run(state, "fast", [&] { benchmark::DoNotOptimize(CompressVariantData(TPacketVariant(reply), PackLevelFast)); });
}

void BM_PackMax(benchmark::State &state)
{
    const QByteArray &reply = Demo().reply;
    Run(state, "max", [&] { benchmark::DoNotOptimize(CompressVariantData(TPacketVariant(reply), PackLevelMax)); });
}

void BM_ChangedSinceNewest(benchmark::State &state)
{
    TBigDemo &demo = Demo();
    const TModuleQuery query = demo.Query();
    const TModuleSync sync(demo.methods->Model(), query);
    // One row changed an hour after every other; the client holds everything before it.
    TSqliteStatement newest = demo.db->Prepare(QStringLiteral("select max(EditDate) from GoodsSKU"));
    newest.Step();
    const QDateTime last = QDateTime::fromString(newest.Text(0), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString stamp = TServerClock::StampText(last.addSecs(3600));
    demo.db->Run(QStringLiteral("update GoodsSKU set EditDate = ? where rowid = (select max(rowid) from GoodsSKU)"),
                 {stamp});
    Run(state, "sync", [&] { benchmark::DoNotOptimize(sync.ChangedRows(*demo.db, demo.skuModule, stamp)); });
}

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullLoadReply)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackFast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackMax)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChangedSinceNewest)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto &s = Seconds();
    auto ratio = [&](const char *name, const char *what, const char *base) {
        if (s.count(what) && s.count(base) && s.at(base) > 0)
            std::printf("RATIO %s %.2f (%.3f s / %.3f s)\n", name, s.at(what) / s.at(base), s.at(what), s.at(base));
    };
    std::printf("reply of the SKU table: %lld bytes unpacked\n", qint64(Demo().reply.size()));
    ratio("full_load_reply_vs_raw_read", "load", "raw");
    ratio("pack_level9_vs_level1", "max", "fast");
    ratio("sync_of_one_changed_row_vs_full_load", "sync", "load");
    return 0;
}
