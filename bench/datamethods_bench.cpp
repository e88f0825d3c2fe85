// The stand-in's data methods on the demo account set grown by 10,000, 100,000 and 1,000,000
// SKU rows (a tenth as many goods), each figure against a baseline timed in turn with it in
// every repeat of the same run:
//  - building the reply of a full load of the SKU table (its composed statement adapted and
//    prepared with the identifier check, every row read into a packet) against reading the
//    same rows of the same statement with typed SQLite reads (each cell by the type SQLite
//    holds it in: integers and floats as numbers, texts and blobs as pointer and length);
//  - that reply packed at the fast level the server sends, against the same typed read;
//  - the same two for the goods table (a tenth as many rows, with its dates, money and
//    decimals), the reply the goods list's first display waits for;
//  - packing the reply at the protocol's highest level against the fast level;
//  - the changed rows of the SKU table when one row changed since the client's stamp (the
//    synchronisation a client runs on every list) against the full-load reply;
//  - the account-set password check (the registry's check of the demo account set's
//    password) in milliseconds, and against one bare libcrypto PBKDF2 call of the same
//    parameters.
// Prints the minimum and median of every ratio over the repeats with its goal beside it;
// nothing here asserts on time. The process keeps the memory it frees as the stand-in does: a
// first pass at each size maps the pages the timed repeats reuse, and prints apart.
// Options: "--small" (what ctest runs: the smallest size only), "--repeats=N" (5 by default),
// "--sizes=N,N" (SKU rows added, 10000,100000,1000000 by default), "--verbose" (every repeat),
// "--no-level9" (leaves out the packing at the highest level, the slowest figure).
#include "appserver/appservermethods.h"
#include "appserver/memoryreuse.h"
#include "appserver/queries/modulequery.h"
#include "appserver/queries/modulesync.h"
#include "platform/passwordhash.h"
#include "appserver/seed/seedscaler.h"
#include "foundation/packing.h"

#include "bench/wallratios.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

bool g_level9 = true; // "--no-level9" leaves out the slow packing at the highest level

struct TSizedDemo {
    QTemporaryDir dir;
    std::unique_ptr<TAppServerMethods> methods;
    TSqliteDatabase *db = nullptr;
    int32_t skuModule = 0;
    int32_t goodsModule = 0;
    QByteArray sql;      // the full load's statement as SQLite runs it
    QByteArray goodsSql; // the same for the goods table
    qint64 rows = 0;
    qint64 goodsRows = 0;

    explicit TSizedDemo(int64_t skus)
    {
        TAppServerConfig config;
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        db = &methods->Store().Database(demo->code);
        TSeedScale scale;
        scale.Goods = std::max<int64_t>(1, skus / 10);
        scale.Skus = skus;
        ScaleDemoAccountSet(db->Handle(), scale);
        skuModule = methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmGoodsSKU"));
        const TModuleQuery query = Query();
        goodsModule = methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmGoods"));
        sql = query.Prepare(*db, query.Compose(skuModule, 1, TModuleStatement::NullReferences, {}, *db)).Sql().toUtf8();
        goodsSql =
            query.Prepare(*db, query.Compose(goodsModule, 1, TModuleStatement::NullReferences, {}, *db)).Sql().toUtf8();
        TSqliteStatement count = db->Prepare(QStringLiteral("select count(*) from GoodsSKU"));
        count.Step();
        rows = count.Int64(0);
        TSqliteStatement countGoods = db->Prepare(QStringLiteral("select count(*) from Goods"));
        countGoods.Step();
        goodsRows = countGoods.Int64(0);
    }
    TModuleQuery Query() const { return TModuleQuery(methods->Model(), methods->Clock()); }
};

void MeasureSize(int64_t skus, int repeats)
{
    TSizedDemo demo(skus);
    const std::string size = "rows " + std::to_string(demo.rows);
    const TModuleQuery query = demo.Query();
    std::vector<double> typed, reply, packFast, replyPacked, packMax;
    QByteArray packet;
    // The first pass maps the pages every later one reuses (and reads the file into the
    // page cache): shown apart, left out of the ratios.
    const double firstTyped = SecondsOf([&] { benchmark::DoNotOptimize(TypedRead(demo.db->Handle(), demo.sql)); });
    const double firstReply = SecondsOf(
        [&] { packet = query.Packet(*demo.db, demo.skuModule, 1, TModuleStatement::NullReferences, {}); });
    std::printf("FIRST full_load_reply rows %lld: %s ms, typed read %s ms\n", demo.rows,
                Figure(firstReply * 1000).c_str(), Figure(firstTyped * 1000).c_str());
    for (int r = 0; r < repeats; ++r) {
        typed.push_back(SecondsOf([&] { benchmark::DoNotOptimize(TypedRead(demo.db->Handle(), demo.sql)); }));
        packet.clear(); // as the server drops a reply once sent
        reply.push_back(SecondsOf(
            [&] { packet = query.Packet(*demo.db, demo.skuModule, 1, TModuleStatement::NullReferences, {}); }));
        packFast.push_back(SecondsOf(
            [&] { benchmark::DoNotOptimize(CompressVariantData(TPacketVariant(packet), PackLevelFast)); }));
        replyPacked.push_back(reply.back() + packFast.back());
        if (g_level9)
            packMax.push_back(SecondsOf(
                [&] { benchmark::DoNotOptimize(CompressVariantData(TPacketVariant(packet), PackLevelMax)); }));
    }
    std::printf("SKU table: %lld rows, reply %lld bytes unpacked\n", demo.rows, qint64(packet.size()));
    PrintRatio("full_load_reply_vs_typed_read", size, reply, typed, "<= 1.3");
    PrintRatio("full_load_reply_packed_fast_vs_typed_read", size, replyPacked, typed, "none");
    if (g_level9)
        PrintRatio("pack_level9_vs_level1", size, packMax, packFast, "none");

    // The goods table: dates, money and decimals besides texts and numbers.
    const std::string goodsSize = "goods rows " + std::to_string(demo.goodsRows);
    std::vector<double> goodsTyped, goodsReply, goodsReplyPacked;
    auto goodsPacket = [&] { return query.Packet(*demo.db, demo.goodsModule, 1, TModuleStatement::NullReferences, {}); };
    benchmark::DoNotOptimize(goodsPacket()); // maps its pages, as the first pass above
    for (int r = 0; r < repeats; ++r) {
        goodsTyped.push_back(SecondsOf([&] { benchmark::DoNotOptimize(TypedRead(demo.db->Handle(), demo.goodsSql)); }));
        packet.clear();
        goodsReply.push_back(SecondsOf([&] { packet = goodsPacket(); }));
        const double pack =
            SecondsOf([&] { benchmark::DoNotOptimize(CompressVariantData(TPacketVariant(packet), PackLevelFast)); });
        goodsReplyPacked.push_back(goodsReply.back() + pack);
    }
    PrintRatio("goods_full_load_reply_vs_typed_read", goodsSize, goodsReply, goodsTyped, "none");
    PrintRatio("goods_full_load_reply_packed_fast_vs_typed_read", goodsSize, goodsReplyPacked, goodsTyped, "none");

    packet = QByteArray();
    // One row changed an hour after every other; the client holds everything before it.
    const TModuleSync sync(demo.methods->Model(), query);
    TSqliteStatement newest = demo.db->Prepare(QStringLiteral("select max(EditDate) from GoodsSKU"));
    newest.Step();
    const QDateTime last = QDateTime::fromString(newest.Text(0), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString stamp = TServerClock::StampText(last.addSecs(3600));
    demo.db->Run(QStringLiteral("update GoodsSKU set EditDate = ? where rowid = (select max(rowid) from GoodsSKU)"),
                 {stamp});
    std::vector<double> changed, full;
    for (int r = 0; r < repeats; ++r) {
        changed.push_back(
            SecondsOf([&] { benchmark::DoNotOptimize(sync.ChangedRows(*demo.db, demo.skuModule, stamp)); }));
        full.push_back(SecondsOf([&] {
            benchmark::DoNotOptimize(query.Packet(*demo.db, demo.skuModule, 1, TModuleStatement::NullReferences, {}));
        }));
    }
    PrintRatio("sync_of_one_changed_row_vs_full_load", size, changed, full, "none");
}

void MeasurePasswordCheck(int repeats)
{
    QTemporaryDir dir;
    TAppServerConfig config;
    config.dataFolder = dir.path();
    TAppServerMethods methods(config);
    TAccountSetRegistry &registry = methods.Registry();
    const QString name = methods.DemoAccountSetName();
    if (!registry.Check(name, QStringLiteral("907"))) {
        std::printf("the demo account set's password is not \"907\": no password figures\n");
        return;
    }
    const QByteArray salt(16, 's');
    unsigned char key[32];
    std::vector<double> check, bare;
    for (int r = 0; r < std::max(repeats, 9); ++r) {
        check.push_back(SecondsOf([&] { benchmark::DoNotOptimize(registry.Check(name, QStringLiteral("907"))); }));
        bare.push_back(SecondsOf([&] {
            PKCS5_PBKDF2_HMAC("907", 3, reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                              TPasswordHash::DefaultIterations, EVP_sha256(), int(sizeof key), key);
            benchmark::DoNotOptimize(key);
        }));
    }
    std::printf("PASSWORD account_set_check min %s ms median %s ms goal <= 25 ms\n", Figure(Min(check) * 1000).c_str(),
                Figure(Median(check) * 1000).c_str());
    PrintRatio("account_set_check_vs_bare_pbkdf2", "rounds " + std::to_string(TPasswordHash::DefaultIterations), check, bare, "none");
}

} // namespace

int main(int argc, char **argv)
{
    // As the stand-in runs.
    KeepFreedMemoryForReuse();
    bool small = false;
    int repeats = 5;
    std::vector<int64_t> sizes{10000, 100000, 1000000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0)
            small = true;
        else if (std::strcmp(argv[i], "--no-level9") == 0)
            g_level9 = false;
        else if (std::strcmp(argv[i], "--verbose") == 0)
            BenchVerbose() = true;
        else if (std::strncmp(argv[i], "--repeats=", 10) == 0)
            repeats = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizes.clear();
            for (const QByteArray &n : QByteArray(argv[i] + 8).split(','))
                sizes.push_back(n.toLongLong());
        }
    }
    if (small)
        sizes = {10000};
    MeasurePasswordCheck(repeats);
    for (const int64_t skus : sizes)
        MeasureSize(skus, repeats);
    return 0;
}
