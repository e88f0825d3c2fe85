// Speed of the order screen's list and of opening one order, driven offscreen through the
// screen's own routines on the real stand-in (started with --scale, whose text is passed on
// as given), each figure against a baseline measured in the same run on the same reply:
//  - the list search of "frmSaleOrder" over every sale order (the date range emptied), from
//    the reply as the proxy delivers it to the filled list, one row per order and one row per
//    detail row, against unpacking and decoding that reply: at most 3 times;
//  - one character typed into the list's first plain search input against SQLite scanning
//    the same rows by the same condition: at most 1 time;
//  - opening the largest sale order, from its reply to the set-up screen, against unpacking
//    and decoding that reply: at most 3 times; and the time per detail row of an order of 100
//    rows (made from the largest) against that of the largest: flat, about 1.
// The replies are read once through the real proxy and handed to the screen again for every
// repeat, so the server's own time is in neither side. The row counts are printed first.
// Prints "RATIO <name> <value> (limit <n>)" lines after the benchmarks; nothing here asserts
// on time.
//
//   orderscreen_bench [--scale TEXT] [benchmark options]
//
// --scale: the stand-in's --scale (goods=1000,skus=1000,saleorders=100000,largesaleorder=1000).
#include "bench/demorig.h"
#include "bench/ratioreporter.h"
#include "foundation/packing.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/cacheserver.h"
#include "metadata/core/moduleclass.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/packet/packetreader.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/panel.h"
#include "server/servercall.h"
#include "server/wrapperhelpers.h"
#include "shell/baseform/baseformservices.h"
#include "shell/search/searchcondition.h"
#include "shell/startup/cachedataservices.h"
#include "tests/orders/orderscreenparts.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>

namespace {

// The size the figures and goals are given for (about 100,000 sale orders, the largest of
// 1,000 rows): at the demo's own size the fixed costs of a search and an opening outweigh
// the rows, and the ratios say little about the goals.
QString g_scale = QStringLiteral("goods=1000,skus=1000,saleorders=100000,largesaleorder=1000");
const QString SaleOrderCode = QStringLiteral("frmSaleOrder");

// The order screens' server reads answered from replies read once through the real proxy:
// the first call of each kind asks the server and keeps its packed reply, every later one
// unpacks the kept reply as the proxy's wrapper does. Everything else goes to the server.
class TReplayCacheServer final : public TCacheServer {
public:
    TReplayCacheServer(TCacheServer &real, TServerCallContext &call) : m_real(real), m_call(call) {}

    bool GetModuleTableData(int moduleNo, const QString &where, TClientDataSet &target) override
    {
        return m_real.GetModuleTableData(moduleNo, where, target);
    }
    bool GetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where, const QString &groupBy,
                               const QString &fieldList, const QString &orderBy, TPacketVariant &packet) override
    {
        return m_real.GetModuleSqlFieldData(moduleNo, tableNo, where, groupBy, fieldList, orderBy, packet);
    }
    void GetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &stampList, const QString &where,
                                 const QString &groupBy, const QString &fieldList, const QString &orderBy,
                                 TPacketVariant &packet) override
    {
        const QString key = QStringLiteral("list|%1|%2|%3").arg(moduleNo).arg(where, groupBy);
        LastListKey = key;
        packet = DecompressVariantData(kept(key, [&](qint32 &version) {
            return GetServerMethods(m_call).InterfaceGetModuleDataAndRefData(
                version, m_call.UserDatabaseCode, moduleNo, syncSelf, stampList, where, groupBy, fieldList, orderBy);
        }));
    }
    void GetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64 orderNo, const QString &stampList,
                                      const QString &where, const QString &groupBy, const QString &fieldList,
                                      const QString &orderBy, TPacketVariant &packet) override
    {
        const QString key = QStringLiteral("order|%1|%2").arg(moduleNo).arg(orderNo);
        packet = DecompressVariantData(kept(key, [&](qint32 &version) {
            return GetServerMethods(m_call).InterfaceGetOrderModuleDataAndRefData(
                version, m_call.UserDatabaseCode, moduleNo, syncSelf, orderNo, stampList, where, groupBy, fieldList,
                orderBy);
        }));
    }
    bool SyncModuleTable(int moduleNo, const QString &stamp, qint32 &index, TPacketVariant &packet) override
    {
        return m_real.SyncModuleTable(moduleNo, stamp, index, packet);
    }
    bool SyncModuleRefTableList(int moduleNo, int tableNo, const QString &stampList, qint32 &index,
                                TPacketVariant &packet) override
    {
        return m_real.SyncModuleRefTableList(moduleNo, tableNo, stampList, index, packet);
    }
    TPacketVariant GetSystemData(const QString &moduleCode) override { return m_real.GetSystemData(moduleCode); }

    // The key of the last list read.
    QString LastListKey;
    // The packed reply kept under the key; Null before its first call.
    TPacketVariant Packed(const QString &key) const { return m_kept.value(key); }

private:
    TPacketVariant kept(const QString &key, const std::function<TPacketVariant(qint32 &)> &call)
    {
        auto found = m_kept.constFind(key);
        if (found != m_kept.constEnd())
            return found.value();
        qint32 version = ClientVersionNo;
        const TPacketVariant reply = call(version);
        m_kept.insert(key, reply);
        return reply;
    }

    TCacheServer &m_real;
    TServerCallContext &m_call;
    QHash<QString, TPacketVariant> m_kept;
};

// Unpacks and decodes a combined reply and every packet it carries.
int UnpackAndDecode(const TPacketVariant &packed)
{
    TClientDataSet rows;
    ServerWrappers::LoadReply(rows, packed);
    int decodedRows = rows.RecordCount();
    const int blob = rows.Active() ? rows.FieldDefs().IndexOf(QStringLiteral("DataBlobFieldName")) : -1;
    for (int p = 0; blob >= 0 && p < rows.ViewCount(); ++p) {
        if (rows.IsNullAt(p, blob))
            continue;
        QByteArray bytes = rows.ValueAt(p, blob).toByteArray();
        if (!bytes.isEmpty() && !IsDataPacket(bytes))
            bytes = UnpackBytes(bytes);
        if (bytes.isEmpty())
            continue;
        TClientDataSet nested;
        DecodePacket(bytes, nested, 1);
        decodedRows += nested.RecordCount();
    }
    return decodedRows;
}

class TOrderRig : public TDemoRig {
public:
    TOrderRig() : TDemoRig("orderscreen_bench") {}
    ~TOrderRig() override
    {
        BaseFormServices().CacheOf = nullptr;
        delete screen;
        cache.reset();
        replay.reset();
    }

    bool Start()
    {
        if (!StartDemo(g_scale))
            return false;
        auto *services = dynamic_cast<TCacheDataServices *>(Context().DataServices.get());
        if (!services)
            return fail("no cache services");
        replay = std::make_unique<TReplayCacheServer>(services->Cache().Server(), Context().Call);
        cache = std::make_unique<TBaseDataCache>(Context().Metadata, *replay);
        // A cache without its slots fills no reference column: the opening would be measured
        // without the work a user's opening does.
        if (!cache->InitBaseDataCache())
            return fail("the base-data cache was not set up");
        BaseFormServices().CacheOf = [this](TAppContext &) { return cache.get(); };
        screen = MakeOrderScreenWithPages(Context(), SaleOrderCode);
        if (!screen || !screen->MP || !screen->dtsOrderList || !screen->dtsMain)
            return fail("the sale order screen was not made");
        // Every sale order: the date range is emptied.
        for (TDateTimeEditEh *date : screen->pnlOrderListSearchControl->findChildren<TDateTimeEditEh *>(
                 QString(), Qt::FindDirectChildrenOnly))
            SetControlValue(date, QString(), false);
        return prepareOrders();
    }

    QString DatabaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }

    // Searches with or without the detail rows.
    void Search(bool detailRows)
    {
        screen->ckbOrderListShowDetail->setChecked(detailRows);
        screen->btnSearchOrderListClick();
        listKeys[detailRows] = replay->LastListKey;
    }
    TPacketVariant ListReply(bool detailRows) const { return replay->Packed(listKeys.value(detailRows)); }
    TPacketVariant OrderReply(qint64 orderNo) const
    {
        return replay->Packed(QStringLiteral("order|%1|%2").arg(screen->MP->ModuleNo).arg(orderNo));
    }

    TfrmBaseOrder *screen = nullptr;
    std::unique_ptr<TReplayCacheServer> replay;
    std::unique_ptr<TBaseDataCache> cache;
    QHash<bool, QString> listKeys;
    qint64 largestOrder = 0;
    int largestRows = 0;
    qint64 hundredRowOrder = 0;

private:
    QString queryText(sqlite3 *db, const QString &sql) const
    {
        sqlite3_stmt *stmt = nullptr;
        QString text;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return text;
    }
    // The largest sale order, and an order of its first 100 rows beside it when it has more.
    bool prepareOrders()
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open(DatabaseFile().toUtf8().constData(), &db) != SQLITE_OK)
            return fail("the account set's database did not open");
        sqlite3_busy_timeout(db, 5000);
        const QString largest = queryText(
            db, QStringLiteral("select OrderNo||' '||count(*) from SaleOrderDetail group by OrderNo "
                               "order by count(*) desc limit 1"));
        largestOrder = largest.section(u' ', 0, 0).toLongLong();
        largestRows = largest.section(u' ', 1, 1).toInt();
        std::printf("ORDERS sale orders %s, detail rows %s; largest order %lld with %d rows\n",
                    qUtf8Printable(queryText(db, QStringLiteral("select count(*) from SaleOrder"))),
                    qUtf8Printable(queryText(db, QStringLiteral("select count(*) from SaleOrderDetail"))),
                    largestOrder, largestRows);
        if (largestRows > 100) {
            hundredRowOrder = queryText(db, QStringLiteral("select max(OrderNo)+1 from SaleOrder")).toLongLong();
            const QString sql =
                QStringLiteral("create temp table m as select * from SaleOrder where OrderNo=%1;"
                               "update m set OrderNo=%2; insert into SaleOrder select * from m;"
                               "create temp table d as select * from SaleOrderDetail where OrderNo=%1 "
                               "order by SerialNo limit 100;"
                               "update d set OrderNo=%2; insert into SaleOrderDetail select * from d;")
                    .arg(largestOrder)
                    .arg(hundredRowOrder);
            char *error = nullptr;
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
                std::fprintf(stderr, "orderscreen_bench: the 100-row order was not made: %s\n", error ? error : "");
                hundredRowOrder = 0;
            }
            sqlite3_free(error);
        }
        sqlite3_close(db);
        return largestOrder > 0 || fail("no sale order");
    }
};

TOrderRig *g_rig = nullptr;

// ---- the list search -----------------------------------------------------------------------

void BM_ListSearch(benchmark::State &state, bool detailRows)
{
    TfrmBaseOrder *s = g_rig->screen;
    g_rig->Search(detailRows); // reads the reply once
    for (auto _ : state) {
        g_rig->Search(detailRows);
        benchmark::DoNotOptimize(s->dtsOrderList->RecordCount());
    }
    state.counters["rows"] = s->dtsOrderList->Active() ? s->dtsOrderList->RecordCount() : 0;
}

// The baseline of a screen step: unpacking and decoding the reply it started from.
void RunUnpackDecode(benchmark::State &state, const TPacketVariant &reply)
{
    if (!reply) {
        state.SkipWithError("no reply kept");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(UnpackAndDecode(reply));
}

void BM_ListUnpackDecode(benchmark::State &state, bool detailRows)
{
    RunUnpackDecode(state, g_rig->ListReply(detailRows));
}

BENCHMARK_CAPTURE(BM_ListSearch, orders, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListUnpackDecode, orders, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListSearch, detail_rows, true)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListUnpackDecode, detail_rows, true)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the local filter ----------------------------------------------------------------------

// The list's first plain text search input.
QLineEdit *searchInput(TfrmBaseOrder *s)
{
    for (QLineEdit *edit :
         s->pnlOrderListSearchControl->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<TButtonEdit *>(edit) && edit->isEnabled() && !edit->isReadOnly())
            return edit;
    return nullptr;
}

constexpr char TypedCharacter[] = "1";

void BM_TypeOneCharacter(benchmark::State &state)
{
    TfrmBaseOrder *s = g_rig->screen;
    g_rig->Search(false);
    QLineEdit *edit = searchInput(s);
    if (!edit || !s->dtsOrderList->Active()) {
        state.SkipWithError("no search input or no list");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            const THeldEvent quiet(edit, THeldEvent::Change);
            edit->clear();
        }
        s->SearchControlChange(edit);
        state.ResumeTiming();
        // The input's change handler filters the list.
        edit->setText(QString::fromLatin1(TypedCharacter));
        benchmark::DoNotOptimize(s->dtsOrderList->RecordCount());
    }
    state.counters["rows"] = s->dtsOrderList->RecordCount();
    const THeldEvent quiet(edit, THeldEvent::Change);
    edit->clear();
    s->SearchControlChange(edit);
}

// SQLite scans a table of the same rows by the condition the typed character gives.
void BM_SqliteScan(benchmark::State &state)
{
    TfrmBaseOrder *s = g_rig->screen;
    QLineEdit *edit = searchInput(s);
    if (!edit || !s->dtsOrderList->Active()) {
        state.SkipWithError("no search input or no list");
        return;
    }
    QString condition, description;
    {
        const THeldEvent quiet(edit, THeldEvent::Change);
        edit->setText(QString::fromLatin1(TypedCharacter));
        BuildSearchCondition(g_rig->Context().Metadata.Fields, *s->OrderListModule, s->pnlOrderListSearchControl,
                             condition, s->dtsOrderList, description);
        edit->clear();
    }
    s->SearchControlChange(edit);
    const TClientDataSet &rows = *s->dtsOrderList;
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    QStringList columns, marks;
    for (int f = 0; f < rows.FieldDefs().Count(); ++f) {
        const TFieldType type = rows.FieldDefs()[f].DataType;
        const bool whole = type == TFieldType::Integer || type == TFieldType::Smallint ||
                           type == TFieldType::Largeint || type == TFieldType::Boolean;
        const bool number = type == TFieldType::Float || type == TFieldType::Currency || type == TFieldType::BCD;
        columns << u'"' + rows.FieldDefs()[f].Name + u'"' +
                       (whole ? QStringLiteral(" integer") : number ? QStringLiteral(" real") : QStringLiteral(" text"));
        marks << QStringLiteral("?");
    }
    sqlite3_exec(db, QStringLiteral("create table t (%1)").arg(columns.join(u',')).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("insert into t values (%1)").arg(marks.join(u',')).toUtf8().constData(), -1,
                       &insert, nullptr);
    for (int pos = 0; pos < rows.ViewCount(); ++pos) {
        for (int f = 0; f < rows.FieldDefs().Count(); ++f) {
            if (rows.IsNullAt(pos, f)) {
                sqlite3_bind_null(insert, f + 1);
                continue;
            }
            const QByteArray text = rows.TextAt(pos, f).toUtf8();
            sqlite3_bind_text(insert, f + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    const QByteArray sql =
        (QStringLiteral("select count(*) from t") + (condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition))
            .toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

BENCHMARK(BM_TypeOneCharacter)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScan)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- opening one order ---------------------------------------------------------------------

qint64 orderOf(bool largest)
{
    return largest ? g_rig->largestOrder : g_rig->hundredRowOrder;
}

void BM_OpenOrder(benchmark::State &state, bool largest)
{
    TfrmBaseOrder *s = g_rig->screen;
    const qint64 order = orderOf(largest);
    if (order <= 0) {
        state.SkipWithError("no such order");
        return;
    }
    s->OpenOrderNo(QString::number(order)); // reads the reply once
    for (auto _ : state) {
        s->OpenOrderNo(QString::number(order));
        benchmark::DoNotOptimize(s->dtsDetail->RecordCount());
    }
    state.counters["rows"] = s->dtsDetail->Active() ? s->dtsDetail->RecordCount() : 0;
}

void BM_OrderUnpackDecode(benchmark::State &state, bool largest)
{
    RunUnpackDecode(state, g_rig->OrderReply(orderOf(largest)));
}

BENCHMARK_CAPTURE(BM_OpenOrder, largest, true)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrderUnpackDecode, largest, true)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenOrder, hundred_rows, false)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    TakeScaleArgument(argc, argv, g_scale);
    if (const int exitCode = StartScreenBench(argc, argv, {}, "orderscreen_bench"))
        return exitCode;
    std::printf("SCALE %s\n", qUtf8Printable(g_scale));
    int result = 0;
    {
        TModalDriver driver; // a message box never waits for a user
        TOrderRig rig;
        g_rig = &rig;
        if (!rig.Start()) {
            result = 1;
        } else {
            TRatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            auto &s = reporter.seconds;
            auto ratio = [&reporter](const char *name, const std::string &num, const std::string &den, double limit) {
                reporter.PrintRatio(name, num, den, limit);
            };
            ratio("list_search_orders_vs_unpack_decode", "BM_ListSearch/orders/iterations:3",
                  "BM_ListUnpackDecode/orders/iterations:3", 3);
            ratio("list_search_detail_rows_vs_unpack_decode", "BM_ListSearch/detail_rows/iterations:3",
                  "BM_ListUnpackDecode/detail_rows/iterations:3", 3);
            ratio("typed_character_vs_sqlite_scan", "BM_TypeOneCharacter/iterations:5", "BM_SqliteScan/iterations:5",
                  1);
            ratio("open_largest_order_vs_unpack_decode", "BM_OpenOrder/largest/iterations:20",
                  "BM_OrderUnpackDecode/largest/iterations:20", 3);
            const std::string big = "BM_OpenOrder/largest/iterations:20";
            const std::string small = "BM_OpenOrder/hundred_rows/iterations:20";
            if (rig.hundredRowOrder > 0 && s.count(big) && s.count(small) && s[small] > 0)
                std::printf("RATIO open_time_per_row_largest_vs_100_rows %.2f (flat: about 1)\n",
                            (s[big] / rig.largestRows) / (s[small] / 100.0));
            for (const TSeenMessage &m : driver.Messages)
                std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
        }
        g_rig = nullptr;
    }
    benchmark::Shutdown();
    return result;
}
