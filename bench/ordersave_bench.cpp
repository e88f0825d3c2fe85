// Saving a large new order: the client's packets of a sale order of 1,000 detail rows packed
// and sent through the real proxy to the stand-in (its TCP server on a thread of its own,
// over the demo account set), which checks, numbers and stores it in one transaction with its
// receipt; against the same rows written straight into SQLite (one header row and the detail
// rows through one prepared statement in one transaction, on the same database file), timed
// in turn with it in every repeat. Each repeat saves another order (the requests differ, so
// none is answered from a receipt). Prints both times per repeat with --verbose and a "RATIO"
// line with the minimum and median over the repeats; nothing here asserts on time.
//
//   ordersave_bench [--rows N] [--repeats N] [--verbose]
//
// --rows: detail rows of the order (1,000); --repeats: turns (5, at least 5 for the figures).
#include "appserver/net/appserver.h"
#include "appserver/appservermethods.h"
#include "bench/benchlogin.h"
#include "bench/inprocessdemo.h"
#include "bench/countarguments.h"
#include "bench/wallratios.h"
#include "bench/repeatsummary.h"
#include "bench/standinthread.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcconnection.h"
#include "server/servermethodsbaseclient.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {


// A new sale order as the screen holds it before its save: the structure of the header and
// detail packets as the server reads them, one header row and `rows` detail rows.
struct TNewOrder {
    TClientDataSet master;
    TClientDataSet detail;
    QByteArray masterLoaded;
    QByteArray detailLoaded;

    TNewOrder(TAppServerMethods &methods, qint64 code, int32_t moduleNo, int rows)
    {
        qint32 version = 653;
        for (int table = 1; table <= 2; ++table) {
            TClientDataSet &ds = table == 1 ? master : detail;
            const TPacketVariant bytes = DecompressVariantData(methods.InterfaceGetModuleSqlFieldData(
                version, code, moduleNo, table, QStringLiteral("1=2"), {}, {}, {}));
            ds.SetData(*bytes);
            for (int i = 0; i < ds.FieldCount(); ++i) {
                ds.Fields(i).SetReadOnly(false);
                ds.Fields(i).SetRequired(false);
            }
        }
        masterLoaded = master.Data();
        detailLoaded = detail.Data();
        master.Append();
        master.FieldByName(u"OrderDate").SetAsDateTime(TDateTimeValue::fromDateTime(2026, 12, 14));
        master.FieldByName(u"CustomerNo").SetAsInteger(2);
        master.FieldByName(u"WarehouseNo").SetAsInteger(1);
        master.Post();
        for (int i = 1; i <= rows; ++i) {
            detail.Append();
            detail.FieldByName(u"SerialNo").SetAsInteger(i);
            detail.FieldByName(u"GoodsNo").SetAsInteger(1 + i % 5);
            detail.FieldByName(u"ColorNo").SetAsInteger(1);
            detail.FieldByName(u"SizeNo").SetAsInteger(1 + i % 4);
            detail.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(i % 17 + 1));
            detail.FieldByName(u"Price").SetAsCurrency(TCurrency::fromInt(45));
            detail.FieldByName(u"Amount").SetAsCurrency(TCurrency::fromInt(45 * (i % 17 + 1)));
            detail.Post();
        }
    }
    // A header that differs per repeat, so that no save is a repeat of another.
    void Mark(int repeat)
    {
        master.Edit();
        master.FieldByName(u"ContactPerson").SetAsString(QStringLiteral("repeat %1").arg(repeat));
        master.Post();
    }
};

void Check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "ordersave_bench: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The same writes straight into SQLite: one header row and the detail rows of the order's
// stored columns, in one transaction, under order numbers the server never gives.
void StraightWrites(sqlite3 *db, qint64 orderNo, int rows, const QByteArray &stamp)
{
    Check(sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *header = nullptr;
    Check(sqlite3_prepare_v2(
              db,
              "insert into SaleOrder (OrderNo, OrderDate, CustomerNo, WarehouseNo, ContactPerson, "
              "AuditFlag, PrintedCount, CreateDate, EditDate) values (?, '2026-12-14', 2, 1, ?, 0, 0, ?, ?)",
              -1, &header, nullptr),
          db, "prepare header");
    sqlite3_bind_int64(header, 1, orderNo);
    sqlite3_bind_text(header, 2, "straight", -1, SQLITE_STATIC);
    sqlite3_bind_text(header, 3, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
    sqlite3_bind_text(header, 4, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
    Check(sqlite3_step(header), db, "header");
    sqlite3_finalize(header);
    sqlite3_stmt *row = nullptr;
    Check(sqlite3_prepare_v2(
              db,
              "insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, "
              "Price, Amount, EditDate) values (?, ?, ?, 1, ?, ?, 45, ?, ?)",
              -1, &row, nullptr),
          db, "prepare row");
    for (int i = 1; i <= rows; ++i) {
        sqlite3_bind_int64(row, 1, orderNo);
        sqlite3_bind_int(row, 2, i);
        sqlite3_bind_int(row, 3, 1 + i % 5);
        sqlite3_bind_int(row, 4, 1 + i % 4);
        sqlite3_bind_double(row, 5, i % 17 + 1);
        sqlite3_bind_double(row, 6, 45.0 * (i % 17 + 1));
        sqlite3_bind_text(row, 7, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        Check(sqlite3_step(row), db, "row");
        sqlite3_reset(row);
    }
    sqlite3_finalize(row);
    Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db, "commit");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    long long rows = 1000;
    long long repeats = 5;
    const bool verbose = TakeSwitchArgument(argc, argv, "--verbose");
    if (!TakeCountArguments(argc, argv, {{"--rows", &rows}, {"--repeats", &repeats}}, "ordersave_bench") ||
        argc > 1 || rows < 1 || repeats < 1 || rows > 9999) {
        std::fprintf(stderr, "usage: ordersave_bench [--rows N] [--repeats N] [--verbose]\n");
        return 2;
    }

    TInProcessDemo demo("ordersave_bench");
    TAppServerMethods &methods = demo.methods;
    const qint64 code = demo.code;
    const int32_t sale = methods.Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmSaleOrder"));
    // Made before the server thread serves: the methods are then only used from there.
    TNewOrder order(methods, code, sale, int(rows));
    methods.Clock().Stop(
        QDateTime::fromString(QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString path = methods.Registry().DatabasePath(code);

    TServerThread server(methods);
    TRpcConnection connection;
    connection.SetHostName(QStringLiteral("127.0.0.1"));
    connection.SetPort(server.Port());
    connection.Open();
    TServerMethodsBaseClient proxy(connection);
    LogInDemoAdministrator(proxy, methods.DemoAccountSetName(), "ordersave_bench");

    sqlite3 *straight = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &straight) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(straight, 5000);

    std::vector<double> saves, writes, ratios;
    qint64 lastNo = 0;
    for (long long r = 0; r < repeats; ++r) {
        order.Mark(int(r));
        const double save = SecondsOf([&] {
            // As the client's wrapper does: the four packets packed, then one call.
            const TRpcPacket masterOriginal = CompressVariantData(TPacketVariant(order.masterLoaded));
            const TRpcPacket master = CompressVariantData(TPacketVariant(order.master.Data()));
            const TRpcPacket detailOriginal = CompressVariantData(TPacketVariant(order.detailLoaded));
            const TRpcPacket detail = CompressVariantData(TPacketVariant(order.detail.Data()));
            qint32 version = 653;
            qint64 orderNo = 0;
            const qint32 result = proxy.InterfaceApplyUpdateOrder(version, code, sale, masterOriginal, master,
                                                                  detailOriginal, detail, orderNo);
            if (result != 0 || orderNo <= lastNo) {
                std::fprintf(stderr, "ordersave_bench: the save answered %d, order %lld\n", result, orderNo);
                std::exit(1);
            }
            lastNo = orderNo;
        });
        const double write = SecondsOf([&] {
            StraightWrites(straight, 9000000000LL + r, int(rows), QByteArrayLiteral("2026-12-14 10:00:00"));
        });
        saves.push_back(save);
        writes.push_back(write);
        ratios.push_back(save / write);
        if (verbose)
            std::printf("  repeat %lld: save through the proxy %s ms, straight writes %s ms\n", r + 1,
                        Figure(save * 1000).c_str(), Figure(write * 1000).c_str());
    }
    sqlite3_close(straight);
    const TRepeatSummary ratio = SummariseRepeats(ratios);
    std::printf("RATIO order_save_%lld_rows_through_proxy_vs_straight_sqlite min %s median %s "
                "(median %s ms / %s ms, %lld repeats)\n",
                rows, Figure(ratio.min).c_str(), Figure(ratio.median).c_str(),
                Figure(SummariseRepeats(saves).median * 1000).c_str(),
                Figure(SummariseRepeats(writes).median * 1000).c_str(), repeats);
    return 0;
}
