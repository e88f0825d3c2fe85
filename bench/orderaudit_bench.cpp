// Auditing a large sales delivery (1,000 rows by default, each of its own stock row) through
// the real proxy to the stand-in's TCP server, against the same writes run straight on
// SQLite in the same run: one transaction that marks the order audited, reads its rows,
// reads and lowers each row's stock and raises the customer's amounts. The two take turns;
// after each timed audit the order is put back untimed (the stand-in's unaudit, the baseline's
// reverse writes). Prints every repeat with "--verbose" and the minimum and median of the
// ratio over the repeats; nothing here asserts on time.
//
//   orderaudit_bench [--rows N] [--repeats N] [--verbose]
#include "appserver/net/appserver.h"
#include "appserver/appservermethods.h"
#include "bench/benchlogin.h"
#include "bench/inprocessdemo.h"
#include "bench/countarguments.h"
#include "bench/wallratios.h"
#include "bench/repeatsummary.h"
#include "bench/standinthread.h"
#include "platform/rpc/rpcconnection.h"
#include "server/servermethodsbaseclient.h"

#include <sqlite3.h>

#include <QCoreApplication>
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

// The order number shared by the seeded order, the server's audit calls and the straight writes;
// all of them act on this one order.
constexpr qint64 OrderNo = 2406300001;
constexpr int Warehouse = 1, Customer = 2, Auditor = 1;
// Goods numbers run from FirstGoods + 1 to FirstGoods + rows, one per order row.
constexpr int FirstGoods = 100000;

// Prints the reason and ends the process with status 1, so any failed SQLite call or refused audit
// stops the run before a ratio is printed.
[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "orderaudit_bench: %s\n", what);
    std::exit(1);
}

void Exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
}

sqlite3_stmt *Prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
    return st;
}

// The order and the stock it takes, written straight into the demo account set.
void MakeOrder(TSqliteDatabase &db, int rows)
{
    TSqliteTransaction transaction(db);
    // The order's totals follow from one piece at price 10 per row: 1,000 rows give SumQuantity
    // 1,000 and SumAmount and TotalAmount 10,000.
    db.Run(QStringLiteral("insert into SaleOrder (OrderNo, OrderDate, CreatorNo, AuditFlag, WarehouseNo, CustomerNo, "
                          "SumQuantity, SumAmount, OtherExpense, TotalAmount) values (?, '2024-06-30', 1, 0, ?, ?, ?, "
                          "?, 0, ?)"),
           {OrderNo, Warehouse, Customer, rows, rows * 10, rows * 10});
    for (int i = 1; i <= rows; ++i) {
        db.Run(QStringLiteral("insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, "
                              "Price, Amount) values (?, ?, ?, 1, 1, 1, 10, 10)"),
               {OrderNo, i, FirstGoods + i});
        // Each row gets its own stock row of 1,000,000 pieces, so no two rows of the order share a
        // stock row.
        db.Run(QStringLiteral("insert into Inventory (WarehouseNo, GoodsNo, ColorNo, SizeNo, Quantity) values (?, ?, 1, "
                              "1, '1000000')"),
               {Warehouse, FirstGoods + i});
    }
    transaction.Commit();
}

// The audit's writes straight on SQLite (sign 1), or their reverse (sign -1).
void StraightWrites(sqlite3 *db, int sign, const QByteArray &stamp)
{
    // The explicit begin and commit put every write below into one transaction, as the server's
    // audit is described to do.
    Exec(db, "begin");
    sqlite3_stmt *master = Prepare(
        db, "update SaleOrder set AuditFlag = ?1, AuditorNo = ?2, AuditDate = ?3, EditDate = ?4 where OrderNo = ?5");
    // On the reverse (sign -1), parameters 2 and 3 stay unbound, and SQLite binds unbound
    // parameters as null, so AuditorNo and AuditDate are cleared.
    sqlite3_bind_int(master, 1, sign > 0 ? 1 : 0);
    if (sign > 0) {
        sqlite3_bind_int(master, 2, Auditor);
        sqlite3_bind_text(master, 3, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
    }
    sqlite3_bind_text(master, 4, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
    sqlite3_bind_int64(master, 5, OrderNo);
    sqlite3_step(master);
    sqlite3_finalize(master);

    sqlite3_stmt *rows = Prepare(db, "select * from SaleOrderDetail where OrderNo = ?1 order by SerialNo");
    sqlite3_stmt *read = Prepare(db, "select Quantity from Inventory where WarehouseNo is ?1 and GoodsNo is ?2 and "
                                     "ColorNo is ?3 and SizeNo is ?4");
    sqlite3_stmt *write = Prepare(db, "update Inventory set Quantity = ?5, EditDate = ?6 where WarehouseNo is ?1 and "
                                      "GoodsNo is ?2 and ColorNo is ?3 and SizeNo is ?4");
    sqlite3_bind_int64(rows, 1, OrderNo);
    // The row columns are found by name because the query selects every column.
    const int columns = sqlite3_column_count(rows);
    int goods = -1, colour = -1, size = -1, quantity = -1;
    for (int c = 0; c < columns; ++c) {
        const char *name = sqlite3_column_name(rows, c);
        if (std::strcmp(name, "GoodsNo") == 0)
            goods = c;
        else if (std::strcmp(name, "ColorNo") == 0)
            colour = c;
        else if (std::strcmp(name, "SizeNo") == 0)
            size = c;
        else if (std::strcmp(name, "Quantity") == 0)
            quantity = c;
    }
    double total = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const double moved = sqlite3_column_double(rows, quantity);
        total += moved;
        // Both statements take the same four keys; "is" in their where clauses also matches null
        // keys.
        for (sqlite3_stmt *st : {read, write}) {
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, Warehouse);
            sqlite3_bind_int64(st, 2, sqlite3_column_int64(rows, goods));
            sqlite3_bind_int64(st, 3, sqlite3_column_int64(rows, colour));
            sqlite3_bind_int64(st, 4, sqlite3_column_int64(rows, size));
        }
        if (sqlite3_step(read) != SQLITE_ROW)
            Fail("a stock row is missing");
        // sign 1 lowers the stock by the row's quantity and -1 adds it back: 1,000,000 with a
        // quantity of 1 becomes 999,999, then 1,000,000 again.
        const double left = sqlite3_column_double(read, 0) - sign * moved;
        // Stock is written as text with four decimals, like the text value MakeOrder inserts.
        const QByteArray text = QByteArray::number(left, 'f', 4);
        // SQLITE_TRANSIENT makes SQLite copy the text, since it is a local buffer replaced on each
        // row; the stamp outlives the statement, so SQLITE_STATIC is enough there.
        sqlite3_bind_text(write, 5, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(write, 6, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_step(write);
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(read);
    sqlite3_finalize(write);

    sqlite3_stmt *partner = Prepare(
        db, "update Customer set UnFinishAmount = ifnull(UnFinishAmount, 0) + ?1, ConsumptionQuantity = "
            "ifnull(ConsumptionQuantity, 0) + ?2, ConsumptionAmount = ifnull(ConsumptionAmount, 0) + ?1, "
            "EditDate = ?3 where CustomerNo = ?4");
    // Every row's price is 10, so the amount is ten times the quantity moved: 1,000 rows of 1
    // piece add 10,000 to both amounts and 1,000 to ConsumptionQuantity.
    sqlite3_bind_double(partner, 1, sign * total * 10);
    sqlite3_bind_double(partner, 2, sign * total);
    sqlite3_bind_text(partner, 3, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
    sqlite3_bind_int(partner, 4, Customer);
    sqlite3_step(partner);
    sqlite3_finalize(partner);
    Exec(db, "commit");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    long long rows = 1000;
    long long repeats = 5;
    const bool verbose = TakeSwitchArgument(argc, argv, "--verbose");
    // The usage line is printed and 2 returned when a count does not parse, argc is still above 1
    // after the switch and counts are taken, or a count is below 1.
    if (!TakeCountArguments(argc, argv, {{"--rows", &rows}, {"--repeats", &repeats}}, "orderaudit_bench") ||
        argc > 1 || rows < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: orderaudit_bench [--rows N] [--repeats N] [--verbose]\n");
        return 2;
    }

    TInProcessDemo demo("orderaudit_bench");
    TAppServerMethods &methods = demo.methods;
    const qint64 code = demo.code;
    TSqliteDatabase &db = methods.Store().Database(code);
    MakeOrder(db, int(rows));
    // The sales order module's number, looked up by its code in the metadata, is what the audit
    // call expects.
    const qint32 module = methods.Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmSaleOrder"));
    const QString path = db.Path();

    // The server runs on its own thread, so the proxy's calls go over a real TCP connection on the
    // loopback address and the port it reports.
    TServerThread server(methods);
    TRpcConnection connection;
    connection.SetHostName(QStringLiteral("127.0.0.1"));
    connection.SetPort(server.Port());
    connection.Open();
    TServerMethodsBaseClient proxy(connection);
    // Logs in before any call, since the audit goes through the logged-in proxy.
    LogInDemoAdministrator(proxy, methods.DemoAccountSetName(), "orderaudit_bench");
    auto call = [&](bool isAudit) {
        // Audit and unaudit share this body; a nonzero answer from InterfaceAuditOrder ends the
        // run.
        qint32 version = 653, useModule = 0;
        QString key, field;
        TRpcPacket changed;
        if (proxy.InterfaceAuditOrder(version, code, module, OrderNo, Auditor, isAudit, useModule, key, field,
                                      changed) != 0)
            Fail("the stand-in refused the audit");
    };

    sqlite3 *straight = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &straight) != SQLITE_OK)
        Fail("the account set's database does not open");
    // This second connection opens the same file as the server's, so it waits up to 5 seconds on a
    // lock the server still holds instead of failing at once.
    sqlite3_busy_timeout(straight, 5000);
    const QByteArray stamp = QByteArrayLiteral("2024-06-30 12:00:00");

    std::vector<double> ratios, proxied, direct;
    for (long long r = 0; r < repeats; ++r) {
        // The audit is timed, then undone untimed, so each repeat's timed audit starts from an
        // unaudited order with the same stock.
        const double viaProxy = SecondsOf([&] { call(true); });
        call(false);
        const double onSqlite = SecondsOf([&] { StraightWrites(straight, 1, stamp); });
        // The reverse writes put the stock and the customer's amounts back before the next
        // repeat's audit.
        StraightWrites(straight, -1, stamp);
        proxied.push_back(viaProxy);
        direct.push_back(onSqlite);
        // A ratio is kept per repeat, so the printed minimum and median compare runs made under
        // the same conditions.
        ratios.push_back(viaProxy / onSqlite);
        if (verbose)
            std::printf("  repeat %lld: %s ms through the proxy / %s ms on SQLite\n", r + 1,
                        Figure(viaProxy * 1000).c_str(), Figure(onSqlite * 1000).c_str());
    }
    sqlite3_close(straight);
    const TRepeatSummary ratio = SummariseRepeats(ratios);
    std::printf("RATIO audit of a %lld-row order through the proxy / the same writes on SQLite: min %s median %s "
                "(median %s ms / %s ms)\n",
                rows, Figure(ratio.min).c_str(), Figure(ratio.median).c_str(),
                Figure(SummariseRepeats(proxied).median * 1000).c_str(),
                Figure(SummariseRepeats(direct).median * 1000).c_str());
    return 0;
}
