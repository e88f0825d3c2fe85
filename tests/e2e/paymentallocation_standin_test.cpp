// The three unfinished-payment reports of the demo account set, read by the client from the
// real stand-in over a real socket as the report screen reads them (the combined module call,
// no condition), and their parent payments shared out over the rows:
//   - purchase receipts: supplier S005's two receipts of 1,000.00 and 500.00 belong to one
//     purchase order paid 600.00, so the first takes the 600 and stays 400 open, the second
//     stays open in full; the Guangzhou receipt of 11,000.00, less the 110.00 of its audited
//     return 2406080001 (2 pieces at 55.00), asks 10,890.00, of which 5,000.00 was paid ahead
//     on its purchase order and 4,000.00 by payment 2401150001, which names no order: 1,890.00
//     open, what S003 owes (11,000 − 110 − 5,000 − 4,000);
//   - sales deliveries: the Shanghai delivery of 3,404.00 has a 2,000.00 deposit on its sales
//     order, and C001 paid 3,500.00 more by payment 2402100001, naming no order: the delivery
//     is paid 3,500.00 itself, and the deposit beyond what is left, 2,096.00, stays on it as a
//     negative open amount: C001's −2,096.00 (3,404 − 2,000 − 3,500);
//   - material receipts: nothing paid on the material purchase order.
// Whatever the rows, every row's share and open amount make up its amount less its own
// payment, a parent's shares add up to its payment, and the rows end in order-number order.
#include "metadata/cache/moduledataloader.h"
#include "reports/paymentallocation.h"
#include "server/ordercalls.h"
#include "tests/e2e/cacheddemo.h"
#include "tests/support/sqlitefile.h"

#include <QDir>
#include <QMap>
#include <tuple>

using namespace DataMethodsRig;

namespace {

struct TLoaded {
    QString parent; // empty: none
    TCurrency amount;
    TCurrency paid;
    TCurrency parentPaid;
};

TCurrency Money(const char *text)
{
    return TCurrency::fromString(QString::fromUtf8(text)).value();
}

struct TExpectedRow {
    const char *orderNo;
    const char *share;
    const char *open; // nullptr: Null
};

TEST(PaymentAllocationStandIn, TheUnpaidReportsShareTheParentPaymentsOverTheirRows)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    TModuleDataLoader loader(*demo.cache);
    const struct {
        const char *code;
        std::vector<TExpectedRow> rows;
    } reports[] = {
        {"frmReportPurchaseOrderPaymentUnfinished",
         {{"2406060001", "5000", "1890"}, {"2406150001", "600", "400"}, {"2406170001", "0", "500"}}},
        {"frmReportSaleOrderPaymentUnfinished", {{"2406120001", "2000", "-2096"}}},
        {"frmReportPurchaseMaterialOrderPaymentUnfinished", {{"2406070001", "0", "11730"}}},
    };
    for (const auto &report : reports) {
        SCOPED_TRACE(report.code);
        const TModuleClass &module = demo.Module(report.code);
        // The report names the fields of the roles the allocation reads.
        EXPECT_EQ(module.ParentOrderNoField, QStringLiteral("ParentOrderNo"));
        EXPECT_EQ(module.ParentOrderFinishAmountField, QStringLiteral("ParentOrderFinishAmount"));
        EXPECT_EQ(module.UnFinishAmountField, QStringLiteral("UnFinishAmount"));
        EXPECT_EQ(module.AmountField, QStringLiteral("Amount"));
        EXPECT_EQ(module.AccountPaymentAmountField, QStringLiteral("AccountPaymentAmount"));

        TClientDataSet rows;
        ASSERT_TRUE(loader.FetchModuleDataAndRefData(rows, module.ModuleNo, {}, {}, {}, {}));
        EXPECT_TRUE(demo.client.ui.boxes.empty());
        ASSERT_GT(rows.RecordCount(), 0);
        QMap<QString, TLoaded> loaded;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            TLoaded &row = loaded[rows.FieldByName(QStringLiteral("OrderNo")).AsString()];
            row.parent = rows.FieldByName(module.ParentOrderNoField).AsString();
            row.amount = rows.FieldByName(module.AmountField).AsCurrency();
            row.paid = rows.FieldByName(module.AccountPaymentAmountField).AsCurrency();
            row.parentPaid = rows.FieldByName(module.ParentOrderFinishAmountField).AsCurrency();
        }
        rows.Last();

        AllocateParentPayments(module, rows);

        EXPECT_EQ(rows.RecNo(), 1);
        QStringList order;
        QMap<QString, TCurrency> sharesOfParent;
        QMap<QString, std::pair<TCurrency, const char *>> seen;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString orderNo = rows.FieldByName(QStringLiteral("OrderNo")).AsString();
            SCOPED_TRACE(orderNo.toStdString());
            order << orderNo;
            const TLoaded &before = loaded.value(orderNo);
            const TCurrency share = rows.FieldByName(module.ParentOrderFinishAmountField).AsCurrency();
            const TField &openField = rows.FieldByName(module.UnFinishAmountField);
            const TCurrency open = openField.IsNull() ? TCurrency{} : openField.AsCurrency();
            EXPECT_EQ(share.raw + open.raw, before.amount.raw - before.paid.raw);
            if (!before.parent.isEmpty())
                sharesOfParent[before.parent] =
                    TCurrency::fromRaw(sharesOfParent[before.parent].raw + share.raw);
            for (const TExpectedRow &expected : report.rows) {
                if (orderNo != QLatin1String(expected.orderNo))
                    continue;
                EXPECT_EQ(share, Money(expected.share));
                if (expected.open)
                    EXPECT_EQ(openField.AsCurrency(), Money(expected.open));
                else
                    EXPECT_TRUE(openField.IsNull());
            }
        }
        for (auto it = sharesOfParent.cbegin(); it != sharesOfParent.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            TCurrency paid;
            for (const TLoaded &row : loaded)
                if (row.parent == it.key())
                    paid = row.parentPaid;
            EXPECT_EQ(it.value(), paid);
        }
        QStringList sorted = order;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
        EXPECT_EQ(order, sorted);
        for (const TExpectedRow &expected : report.rows)
            EXPECT_TRUE(order.contains(QLatin1String(expected.orderNo))) << expected.orderNo;
    }
}

// The two receipts of one parent really come as two rows carrying the parent's payment each.
TEST(PaymentAllocationStandIn, TheDemoHasAParentOfSeveralRowsWithAPayment)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    TModuleDataLoader loader(*demo.cache);
    const TModuleClass &module = demo.Module("frmReportPurchaseOrderPaymentUnfinished");
    TClientDataSet rows;
    ASSERT_TRUE(loader.FetchModuleDataAndRefData(rows, module.ModuleNo, {}, {}, {}, {}));
    QMap<QString, int> rowsOfParent;
    QMap<QString, TCurrency> paymentOfParent;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const TField &parent = rows.FieldByName(QStringLiteral("ParentOrderNo"));
        if (parent.IsNull())
            continue;
        ++rowsOfParent[parent.AsString()];
        paymentOfParent[parent.AsString()] =
            rows.FieldByName(QStringLiteral("ParentOrderFinishAmount")).AsCurrency();
    }
    bool found = false;
    for (auto it = rowsOfParent.cbegin(); it != rowsOfParent.cend(); ++it)
        found = found || (it.value() >= 2 && paymentOfParent.value(it.key()).raw > 0);
    EXPECT_TRUE(found);
}

} // namespace

// An order's audited returns lessen what it asks, as the payment panel counts them: the
// Guangzhou receipt 2406060001 of 11,000.00 less its return 2406080001 of 110.00, less the
// 5,000.00 paid on its purchase order and the 4,000.00 paid on no order: 1,890.00 open; the
// Shanghai delivery 2406120001 of 3,404.00 first in full (its return 2406190001 of 45.00, one
// piece at 45.00, is not audited yet), then, the return audited, 3,359.00: with 2,000.00 paid
// on its sales order and 3,500.00 on no order, −2,141.00 open, what C001 then owes
// (−2,096 − 45). Taken back again, it asks 3,404.00 again.
TEST(PaymentAllocationStandIn, AnOrdersAuditedReturnsLessenWhatItAsks)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    TModuleDataLoader loader(*demo.cache);
    // "amount returned share open" of one order's row, after the allocation.
    const auto row = [&](const char *report, const char *orderNo) {
        const TModuleClass &module = demo.Module(report);
        TClientDataSet rows;
        EXPECT_TRUE(loader.FetchModuleDataAndRefData(rows, module.ModuleNo, {}, {}, {}, {}));
        AllocateParentPayments(module, rows);
        if (!rows.Active() || !rows.Locate(QStringLiteral("OrderNo"), QString::fromLatin1(orderNo), {}))
            return QStringLiteral("<no row>");
        QStringList out;
        for (const char *f : {"Amount", "ReturnAmount", "ParentOrderFinishAmount", "UnFinishAmount"}) {
            const TField &field = rows.FieldByName(QLatin1String(f));
            out << (field.IsNull() ? QStringLiteral("-") : field.AsCurrency().toString());
        }
        return out.join(u' ');
    };
    const auto audit = [&](bool on) {
        qint32 useModule = 0;
        QString key, field;
        TPacketVariant changed;
        return CallInterfaceAuditOrder(demo.client.context, demo.No("frmSaleReturnOrder"), 2406190001, 1, on,
                                       useModule, key, field, changed);
    };
    EXPECT_EQ(row("frmReportPurchaseOrderPaymentUnfinished", "2406060001"), QStringLiteral("10890 110 5000 1890"));
    EXPECT_EQ(row("frmReportSaleOrderPaymentUnfinished", "2406120001"), QStringLiteral("3404 0 2000 -2096"));
    ASSERT_EQ(audit(true), 0);
    EXPECT_EQ(row("frmReportSaleOrderPaymentUnfinished", "2406120001"), QStringLiteral("3359 45 2000 -2141"));
    ASSERT_EQ(audit(false), 0);
    EXPECT_EQ(row("frmReportSaleOrderPaymentUnfinished", "2406120001"), QStringLiteral("3404 0 2000 -2096"));
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}

// A payment that names no order (as the payment screen makes it from a partner's 未完成金额)
// pays the partner's oldest open orders first, one that names an order pays that order, and
// each partner's open amounts add up to what the stand-in says he owes - also when a search
// of a period brings only some of his orders:
//   - C002 (owing nothing in the seed) gets two deliveries of G001 白色 S at 45 from WH01:
//     2406140901 on 06-14, 10 pieces = 450.00, and 2406160901 on 06-16, 8 pieces = 360.00,
//     both audited: he owes 810.00. He pays 600.00 naming no order and 100.00 naming
//     2406160901: he owes 110.00. The older delivery is paid in full (450 of the 600) and
//     open for nothing; the newer one is paid its 100 and the 150 left of the 600 (250 in
//     all): 110.00 open;
//   - S005 owes 900.00 on receipts 2406150001 (1,000.00) and 2406170001 (500.00) with 600.00
//     paid on their purchase order; he is paid 700.00 naming no order and 100.00 naming
//     2406170001: he is owed 100.00. The purchase order's 600 covers the first receipt as far
//     as it goes (1,000 less what the 700 leave to it); the 700 cover the first receipt's 400
//     the 600 leave open, and 300 of the second, which has its own 100 too: 0 and 100 open.
// (Before, the payments naming no order were left out: C002 listed 810.00 and S005 900.00.)
TEST(PaymentAllocationStandIn, APaymentNamingNoOrderPaysTheOldestOrdersFirst)
{
    TCachedDemo demo;
    OPEN_OR_FAIL(demo);
    const QString database = QDir(demo.client.server.DataFolder())
                                 .filePath(QStringLiteral("accountset-%1.sqlite").arg(demo.client.context.UserDatabaseCode));
    const auto exec = [&](const QString &sql) { ExecOnDatabaseFile(database, sql); };
    const auto query = [&](const QString &sql) { return QueryOnDatabaseFile(database, sql); };
    // Saved deliveries and payments, audited by the stand-in as a user's audit would.
    for (const auto &[no, date, pieces] : {std::tuple{2406140901LL, "2024-06-14", 10}, std::tuple{2406160901LL, "2024-06-16", 8}}) {
        exec(QStringLiteral("create temp table m as select * from SaleOrder where OrderNo=2406110001;"
                            "update m set OrderNo=%1, OrderDate='%2', CustomerNo=2, SumQuantity=%3, SumAmount=%4, "
                            "TotalAmount=%4, SumPreTaxAmount=null, SumTaxAmount=null;"
                            "insert into SaleOrder select * from m; drop table m;"
                            "insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, "
                            "DiscountRate, PricePercentage, PriceIncludeTax, TaxRate, Amount) values "
                            "(%1, 1, 1, 1, 1, %3, 45, 0, 100, 1, 13, %4)")
                 .arg(no)
                 .arg(QLatin1String(date))
                 .arg(pieces)
                 .arg(pieces * 45));
    }
    exec(QStringLiteral(
        "insert into CustomerPayOrder (OrderNo, OrderDate, AuditFlag, CustomerNo, ParentOrderNo, SumAmount) values "
        "(2406200901, '2024-06-20', 0, 2, null, 600), (2406200902, '2024-06-20', 0, 2, 2406160901, 100);"
        "insert into CustomerPayOrderDetail (OrderNo, SerialNo, AccountNo, Amount) values (2406200901, 1, 2, 600), "
        "(2406200902, 1, 2, 100);"
        "insert into PayToSupplierOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, ParentOrderNo, SumAmount) values "
        "(2406200901, '2024-06-20', 0, 5, null, 700), (2406200902, '2024-06-20', 0, 5, 2406170001, 100);"
        "insert into PayToSupplierOrderDetail (OrderNo, SerialNo, AccountNo, Amount) values (2406200901, 1, 2, 700), "
        "(2406200902, 1, 2, 100);"));
    const auto audit = [&](const char *module, qint64 no) {
        qint32 useModule = 0;
        QString key, field;
        TPacketVariant changed;
        return CallInterfaceAuditOrder(demo.client.context, demo.No(module), no, 1, true, useModule, key, field,
                                       changed);
    };
    for (const qint64 no : {2406140901LL, 2406160901LL})
        ASSERT_EQ(audit("frmSaleOrder", no), 0) << no;
    ASSERT_EQ(query(QStringLiteral("select printf('%g', UnFinishAmount) from Customer where CustomerNo=2")),
              QStringLiteral("810"));
    for (const qint64 no : {2406200901LL, 2406200902LL}) {
        ASSERT_EQ(audit("frmCustomerPayOrder", no), 0) << no;
        ASSERT_EQ(audit("frmPayToSupplierOrder", no), 0) << no;
    }
    ASSERT_EQ(query(QStringLiteral("select printf('%g', UnFinishAmount) from Customer where CustomerNo=2")),
              QStringLiteral("110"));
    ASSERT_EQ(query(QStringLiteral("select printf('%g', UnFinishAmount) from Supplier where SupplierNo=5")),
              QStringLiteral("100"));

    TModuleDataLoader loader(*demo.cache);
    const struct {
        const char *report;
        const char *partnerField;
        int partnerNo;
        // "order amount paid share open" of each of the partner's rows, oldest first.
        QStringList rows;
        QString owed;
        QStringList rowsOfPeriod; // the search of 06-16 on
    } cases[] = {
        {"frmReportSaleOrderPaymentUnfinished", "CustomerNo", 2,
         {QStringLiteral("2406140901 450 450 0 -"), QStringLiteral("2406160901 360 250 0 110")}, QStringLiteral("110"),
         {QStringLiteral("2406160901 360 250 0 110")}},
        {"frmReportPurchaseOrderPaymentUnfinished", "SupplierNo", 5,
         {QStringLiteral("2406150001 1000 400 600 -"), QStringLiteral("2406170001 500 400 0 100")},
         QStringLiteral("100"), {QStringLiteral("2406170001 500 400 0 100")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        const TModuleClass &module = demo.Module(c.report);
        const auto rowsOf = [&](const QString &where) {
            TClientDataSet rows;
            EXPECT_TRUE(loader.FetchModuleDataAndRefData(rows, module.ModuleNo, where, {}, {}, {}));
            const TReportRowsQuery whole = [&](const QString &parents, TClientDataSet &into) {
                return loader.FetchModuleDataAndRefData(into, module.ModuleNo, parents, {}, {}, {});
            };
            AllocateParentPayments(module, demo.client.md.Fields, rows, whole);
            QStringList out;
            TCurrency open;
            for (rows.First(); !rows.Eof(); rows.Next()) {
                if (rows.FieldByName(QLatin1String(c.partnerField)).AsInteger() != c.partnerNo)
                    continue;
                QStringList cells{rows.FieldByName(QStringLiteral("OrderNo")).AsString()};
                for (const char *f : {"Amount", "AccountPaymentAmount", "ParentOrderFinishAmount", "UnFinishAmount"}) {
                    const TField &field = rows.FieldByName(QLatin1String(f));
                    cells << (field.IsNull() ? QStringLiteral("-") : field.AsCurrency().toString());
                }
                const TField &u = rows.FieldByName(QStringLiteral("UnFinishAmount"));
                if (!u.IsNull())
                    open = TCurrency::fromRaw(open.raw + u.AsCurrency().raw);
                out << cells.join(u' ');
            }
            return std::pair{out, open.toString()};
        };
        const auto [rows, open] = rowsOf(QString());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(open, c.owed);
        EXPECT_EQ(rowsOf(QStringLiteral(" and a.OrderDate>='2024-06-16'")).first, c.rowsOfPeriod);
    }
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}
