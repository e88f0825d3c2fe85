// MRP over many manufacture orders (10,000 by default, two goods rows each, goods with bills of
// materials) on the stand-in, against one SQLite aggregate of their material demand read
// straight from the same database in the same run. The stand-in's preview does what the
// aggregate does and the rest: the list parsed and bound, the orders checked, what planned
// orders still need, stock, what is on order, the exact formula, the rows written and read
// back through the result module's statement, the reply packed. The two take turns; each
// repeat's ratio is kept and their minimum and median printed, then one execute (which
// also writes the purchase plans and marks every order planned) against the aggregate.
// Nothing here asserts on time.
//
//   mrp_bench [--orders N] [--repeats N] [--verbose]
#include "appserver/appservermethods.h"
#include "bench/inprocessdemo.h"
#include "bench/countarguments.h"
#include "bench/wallratios.h"
#include "bench/repeatsummary.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr qint64 FirstOrderNo = 2501010001;
// The demo's goods with bills of materials.
constexpr int GoodsWithMaterials[] = {1, 3, 5, 7, 10};

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "mrp_bench: %s\n", what);
    std::exit(1);
}

// The orders, audited and unplanned, written straight into the demo account set.
void MakeOrders(TSqliteDatabase &db, long long orders)
{
    TSqliteTransaction transaction(db);
    TSqliteStatement master = db.Prepare(QStringLiteral(
        "insert into GoodsManufactureOrder (OrderNo, OrderDate, CreatorNo, AuditFlag, QuantityFinishFlag,"
        " MrpPlannedFlag, SumQuantity) values (?1, '2025-01-01', 1, 1, 0, 0, ?2)"));
    TSqliteStatement detail = db.Prepare(QStringLiteral(
        "insert into GoodsManufactureOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity,"
        " FinishQuantity, UnFinishQuantity, DetailQuantityFinishFlag) values (?1, ?2, ?3, 1, 1, ?4, 0, ?4, "
        "0)"));
    constexpr int kinds = int(std::size(GoodsWithMaterials));
    for (long long i = 0; i < orders; ++i) {
        const qint64 orderNo = FirstOrderNo + i;
        int sum = 0;
        for (int serial = 1; serial <= 2; ++serial) {
            const int quantity = 10 + int((i * 7 + serial * 13) % 90);
            sum += quantity;
            detail.Reset();
            detail.Bind(1, orderNo)
                .Bind(2, serial)
                .Bind(3, GoodsWithMaterials[(i + serial) % kinds])
                .Bind(4, quantity);
            detail.Step();
        }
        master.Reset();
        master.Bind(1, orderNo).Bind(2, sum);
        master.Step();
    }
    transaction.Commit();
}

// The demand per material of the listed orders, in one statement; answers its row count.
int Aggregate(sqlite3 *db, const QByteArray &json)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "select c.MaterialNo, sum(d.Quantity * c.Quantity) from GoodsManufactureOrderDetail d"
            " join GoodsComponent c on c.GoodsNo = d.GoodsNo"
            " where d.OrderNo in (select value from json_each(?1)) group by c.MaterialNo",
            -1, &st, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
    sqlite3_bind_text(st, 1, json.constData(), int(json.size()), SQLITE_STATIC);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(st);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    long long orders = 10000;
    long long repeats = 5;
    const bool verbose = TakeSwitchArgument(argc, argv, "--verbose");
    if (!TakeCountArguments(argc, argv, {{"--orders", &orders}, {"--repeats", &repeats}}, "mrp_bench") ||
        argc > 1 || orders < 1 || orders > 20000 || repeats < 1) {
        std::fprintf(stderr, "usage: mrp_bench [--orders N (1 to 20000)] [--repeats N] [--verbose]\n");
        return 2;
    }

    TInProcessDemo demo("mrp_bench");
    TAppServerMethods &methods = demo.methods;
    const qint64 code = demo.code;
    TSqliteDatabase &db = methods.Store().Database(code);
    MakeOrders(db, orders);

    QString list;
    for (long long i = 0; i < orders; ++i)
        list += (i ? QStringLiteral(",") : QString()) + QString::number(FirstOrderNo + i);
    const QByteArray json = '[' + list.toLatin1() + ']';

    sqlite3 *straight = nullptr;
    if (sqlite3_open(db.Path().toUtf8().constData(), &straight) != SQLITE_OK)
        Fail("the account set's database does not open");
    sqlite3_busy_timeout(straight, 5000);

    int materials = 0;
    auto run = [&](bool commit) {
        qint32 version = 653;
        const TRpcPacket reply = methods.InterfaceMrpCalculate(version, code, list, commit);
        TClientDataSet rows;
        const TPacketVariant bytes = DecompressVariantData(reply);
        if (!bytes)
            Fail("the stand-in answered no packet");
        rows.SetData(*bytes);
        materials = rows.RecordCount();
    };
    int aggregated = 0;
    std::vector<double> ratios, previews, aggregates;
    for (long long r = 0; r < repeats; ++r) {
        const double preview = SecondsOf([&] { run(false); });
        const double aggregate = SecondsOf([&] { aggregated = Aggregate(straight, json); });
        previews.push_back(preview);
        aggregates.push_back(aggregate);
        ratios.push_back(preview / aggregate);
        if (verbose)
            std::printf("  repeat %lld: %s ms preview / %s ms aggregate\n", r + 1,
                        Figure(preview * 1000).c_str(), Figure(aggregate * 1000).c_str());
    }
    if (materials != aggregated)
        Fail("the preview and the aggregate disagree on the materials");
    const TRepeatSummary ratio = SummariseRepeats(ratios);
    std::printf(
        "RATIO MRP preview of %lld manufacture orders (%d materials) / one SQLite aggregate of their demand: "
        "min %s median %s (median %s ms / %s ms)\n",
        orders, materials, Figure(ratio.min).c_str(), Figure(ratio.median).c_str(),
        Figure(SummariseRepeats(previews).median * 1000).c_str(),
        Figure(SummariseRepeats(aggregates).median * 1000).c_str());

    const double execute = SecondsOf([&] { run(true); });
    const double aggregate = SecondsOf([&] { Aggregate(straight, json); });
    std::printf("RATIO MRP execute of %lld manufacture orders / one SQLite aggregate of their demand: %s "
                "(%s ms / %s ms)\n",
                orders, Figure(execute / aggregate).c_str(), Figure(execute * 1000).c_str(),
                Figure(aggregate * 1000).c_str());
    sqlite3_close(straight);
    return 0;
}
