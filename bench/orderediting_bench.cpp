// Speed of entering an order's detail, driven offscreen through the order screen's own
// routines on the real stand-in, each figure against a baseline measured in the same run:
//  - a typed SKU added to a new sale order (the code box's text, then the item input of the
//    code) on the account set grown to a million SKUs (--scale, by default
//    "goods=100000,skus=1000000") against the same codes on the demo set, per code: at most
//    2 times (an indexed lookup, and a refresh of the SKU cache that fetches only changes);
//  - one quantity change (the detail's quantity field set, its change rules following) on
//    row 1,000 of a 1,000-row order against row 10 of a 10-row order: at most 2 times.
// The SKU side starts each stand-in in turn (the demo set first), so its repeats of one set
// run one after the other; the quantity side alternates its two orders repeat by repeat on
// the demo set. Every repeat types into a new order of a new screen. The typed codes are the
// demo's own SKUs of goods neither tracked by unique code nor by shelf life, the same on both
// sets. Prints "RATIO <name> min <x> median <y> (<n> repeats) goal <g>" after the
// benchmarks, and the quantity the typed codes added (0 tells that the item input added
// nothing, so that ratio measured empty calls); nothing here asserts on time.
//
//   orderediting_bench [--scale TEXT] [--codes N] [--rows N] [--repeats=N] [benchmark options]
#include "bench/demorig.h"
#include "bench/repeatedratios.h"
#include "foundation/fieldfunctions.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/detailcodeinput.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/buttonedit.h"
#include "tests/orders/orderscreenparts.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace {

QString g_scale = QStringLiteral("goods=100000,skus=1000000");
long long g_codes = 200;      // codes typed per repeat
long long g_largeRows = 1000; // rows of the large order; the small one has 10
const QString SaleOrderCode = QStringLiteral("frmSaleOrder");

// Every order command counts as built while the bench runs (the button rules would keep the
// add button of a command still missing disabled).
struct TAllCommandsBuilt {
    TAllCommandsBuilt() : saved(TfrmBaseOrder::CommandsNotYetBuilt())
    {
        TfrmBaseOrder::CommandsNotYetBuilt().clear();
    }
    ~TAllCommandsBuilt() { TfrmBaseOrder::CommandsNotYetBuilt() = saved; }
    QSet<QString> saved;
};

class TEditingRig : public TDemoRig {
public:
    explicit TEditingRig(bool scaled) : TDemoRig("orderediting_bench"), Scaled(scaled) {}
    ~TEditingRig() override { delete screen; }

    bool Start()
    {
        if (!StartDemo(Scaled ? g_scale : QString()))
            return false;
        return readCodes() || fail("no SKU to type");
    }

    // A new screen of the sale order module (the previous one is dropped).
    TfrmBaseOrder *NewScreen()
    {
        delete screen;
        screen = MakeOrderScreenWithPages(Context(), SaleOrderCode);
        if (!screen || !screen->MP || !screen->dtsMain || !screen->dtsDetail) {
            fail("the sale order screen was not made");
            return nullptr;
        }
        return screen;
    }

    struct TSku {
        QString Code;
        qint64 GoodsNo, ColorNo, SizeNo;
    };
    const bool Scaled;
    QList<TSku> Codes;
    TfrmBaseOrder *screen = nullptr;

private:
    bool readCodes()
    {
        const QString file =
            QDir(server->DataFolder())
                .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *stmt = nullptr;
        // The demo's own goods (numbered below the scaled ones), sellable by SKU alone.
        const char *sql =
            "select s.SKU, s.GoodsNo, s.ColorNo, s.SizeNo from GoodsSKU s join Goods g on g.GoodsNo = "
            "s.GoodsNo "
            "where g.GoodsNo <= 15 and ifnull(g.StopFlag, 0) = 0 and ifnull(g.UniqueCodeEnabled, 0) = 0 "
            "and ifnull(g.ShelfLifeEnabled, 0) = 0 order by s.GoodsNo, s.ColorNo, s.SizeNo";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                Codes << TSku{QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                              sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2),
                              sqlite3_column_int64(stmt, 3)};
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return !Codes.isEmpty();
    }
};

std::unique_ptr<TEditingRig> g_rig;
bool g_failed = false;
TCurrency g_added[2]; // quantity the typed codes added: demo, scaled

// The rig of the set, started when the running one is of the other set.
TEditingRig *rigOf(bool scaled)
{
    if (g_failed)
        return nullptr;
    if (!g_rig || g_rig->Scaled != scaled) {
        g_rig.reset();
        g_rig = std::make_unique<TEditingRig>(scaled);
        if (!g_rig->Start()) {
            g_rig.reset();
            g_failed = true;
            return nullptr;
        }
    }
    return g_rig.get();
}

// ---- a typed SKU ---------------------------------------------------------------------------

TCurrency typeCode(TfrmBaseOrder &s, const QString &code)
{
    s.edtDetailItem->setText(code);
    return InputDetailItemByCode(s);
}

void BM_TypedSku(benchmark::State &state, bool scaled)
{
    TEditingRig *rig = rigOf(scaled);
    TfrmBaseOrder *s = rig ? rig->NewScreen() : nullptr;
    if (!s || !s->edtDetailItem) {
        state.SkipWithError("no rig or no code box");
        return;
    }
    s->btnAddClick();
    // The first code fills the SKU cache; it is not timed.
    typeCode(*s, rig->Codes.first().Code);
    const QList<TEditingRig::TSku> &codes = rig->Codes;
    qsizetype next = 1;
    TCurrency added;
    for (auto _ : state) {
        const TCurrency quantity = typeCode(*s, codes[next++ % codes.size()].Code);
        added.raw += quantity.raw;
    }
    g_added[scaled ? 1 : 0] = added;
    state.counters["detail_rows"] = s->dtsDetail->Active() ? s->dtsDetail->RecordCount() : 0;
}

// ---- one quantity change -------------------------------------------------------------------

// A new sale order of `rows` detail rows of the demo's SKUs, built on the screen's data sets
// (each append runs the detail's insert and change rules); the current row is the last.
bool buildOrder(TfrmBaseOrder &s, const QList<TEditingRig::TSku> &codes, int rows)
{
    s.SwitchPageAndOpenOrderNo(QString());
    TClientDataSet &master = *s.dtsMain, &detail = *s.dtsDetail;
    if (!master.Active() || !detail.Active())
        return false;
    master.Append();
    PostIfEditing(master);
    TField *quantity = detail.FindField(s.MP->QuantityField);
    TField *serial = detail.FindField(QStringLiteral("SerialNo"));
    TField *price = detail.FindField(s.MP->PriceField);
    if (!quantity)
        return false;
    for (int i = 0; i < rows; ++i) {
        const TEditingRig::TSku &sku = codes[i % codes.size()];
        detail.Append();
        if (serial && serial->IsNull())
            serial->SetAsInteger(i + 1);
        for (const auto &[name, value] : {std::pair{"GoodsNo", sku.GoodsNo},
                                          std::pair{"ColorNo", sku.ColorNo}, std::pair{"SizeNo", sku.SizeNo}})
            if (TField *key = detail.FindField(QLatin1StringView(name))) {
                EditIfBrowsing(detail); // a key's change rule may have posted the row
                key->SetAsInteger(int(value));
            }
        EditIfBrowsing(detail);
        quantity->SetAsCurrency(TCurrency::fromInt(1));
        if (price) {
            EditIfBrowsing(detail);
            price->SetAsCurrency(TCurrency::fromInt(45));
        }
        PostIfEditing(detail); // the row's change rules may have posted it
    }
    return detail.RecordCount() == rows;
}

void BM_QuantityChange(benchmark::State &state, int rows)
{
    TEditingRig *rig = rigOf(false);
    TfrmBaseOrder *s = rig ? rig->NewScreen() : nullptr;
    if (!s || !buildOrder(*s, rig->Codes, rows)) {
        state.SkipWithError("no rig or no order");
        return;
    }
    TClientDataSet &detail = *s->dtsDetail;
    const QString quantityField = s->MP->QuantityField;
    int64_t next = 2;
    for (auto _ : state) {
        if (detail.RecNo() != rows) {
            state.PauseTiming();
            detail.SetRecNo(rows);
            state.ResumeTiming();
        }
        detail.Edit();
        detail.FieldByName(quantityField).SetAsCurrency(TCurrency::fromInt(next++ % 2 ? 3 : 2));
        PostIfEditing(detail);
    }
}

const char *SmallOrderTag = "row_10_of_10";
const char *LargeOrderTag = "row_last_of_large";

} // namespace

int main(int argc, char **argv)
{
    TakeScaleArgument(argc, argv, g_scale);
    const TBenchPlan plan = BenchPlanFromArgs(argc, argv);
    if (const int exitCode = StartScreenBench(argc, argv, {{"--codes", &g_codes}, {"--rows", &g_largeRows}},
                                              "orderediting_bench"))
        return exitCode;
    if (g_codes < 1 || g_largeRows < 10) {
        std::fprintf(stderr, "orderediting_bench: --codes must be at least 1 and --rows at least 10\n");
        return 2;
    }
    std::printf("SCALE %s; %lld codes a repeat; orders of 10 and %lld rows\n", qUtf8Printable(g_scale),
                g_codes, g_largeRows);
    const int repeats = plan.quick ? 1 : plan.repeats;
    int result = 0;
    {
        TModalDriver driver; // a message box or question never waits for a user
        TAllCommandsBuilt allBuilt;
        const auto ms = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond); };
        // The demo set's runs first (both quantity orders live on it), the scaled set's last.
        for (int rep = 0; rep < repeats; ++rep) {
            ms(benchmark::RegisterBenchmark((std::string("BM_QuantityChange/") + SmallOrderTag).c_str(),
                                            BM_QuantityChange, 10)
                   ->Iterations(50));
            ms(benchmark::RegisterBenchmark((std::string("BM_QuantityChange/") + LargeOrderTag).c_str(),
                                            BM_QuantityChange, int(g_largeRows))
                   ->Iterations(50));
        }
        for (const bool scaled : {false, true})
            for (int rep = 0; rep < repeats; ++rep)
                ms(benchmark::RegisterBenchmark(scaled ? "BM_TypedSku/scaled" : "BM_TypedSku/demo",
                                                BM_TypedSku, scaled)
                       ->Iterations(g_codes));
        TRepeatReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatio("typed SKU added, scaled set vs demo set, per code", "BM_TypedSku/scaled",
                            "BM_TypedSku/demo", "<= 2");
        reporter.PrintRatio("quantity change, row " + std::to_string(g_largeRows) + " of " +
                                std::to_string(g_largeRows) + " vs row 10 of 10",
                            std::string("BM_QuantityChange/") + LargeOrderTag,
                            std::string("BM_QuantityChange/") + SmallOrderTag, "<= 2");
        std::printf("ADDED typed codes added a quantity of %s on the demo set and %s on the scaled set%s\n",
                    qUtf8Printable(g_added[0].toString()), qUtf8Printable(g_added[1].toString()),
                    g_added[0].raw == 0 || g_added[1].raw == 0
                        ? " (nothing added: the SKU ratio timed empty calls)"
                        : "");
        for (const TSeenMessage &m : driver.Messages)
            std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
        g_rig.reset();
        if (g_failed)
            result = 1;
    }
    benchmark::Shutdown();
    return result;
}
