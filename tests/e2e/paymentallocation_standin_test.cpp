// The three unfinished-payment reports of the demo account set, read by the client from the
// real stand-in over a real socket as the report screen reads them (the combined module call,
// no condition), and their parent payments shared out over the rows:
//   - purchase receipts: supplier S005's two receipts of 1,000.00 and 500.00 belong to one
//     purchase order paid 600.00, so the first takes the 600 and stays 400 open, the second
//     stays open in full; the Guangzhou receipt of 11,000.00, less the 110.00 of its audited
//     return 2406080001 (2 pieces at 55.00), asks 10,890.00, of which 5,000.00 was paid ahead
//     on its purchase order: 5,890.00 open;
//   - sales deliveries: the Shanghai delivery of 3,404.00 has a 2,000.00 deposit on its sales
//     order;
//   - material receipts: nothing paid on the material purchase order.
// Whatever the rows, every row's share and open amount make up its amount less its own
// payment, a parent's shares add up to its payment, and the rows end in order-number order.
#include "metadata/cache/moduledataloader.h"
#include "reports/paymentallocation.h"
#include "server/ordercalls.h"
#include "tests/e2e/cacheddemo.h"

#include <QMap>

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
         {{"2406060001", "5000", "5890"}, {"2406150001", "600", "400"}, {"2406170001", "0", "500"}}},
        {"frmReportSaleOrderPaymentUnfinished", {{"2406120001", "2000", "1404"}}},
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
// Guangzhou receipt 2406060001 of 11,000.00 less its return 2406080001 of 110.00; the
// Shanghai delivery 2406120001 of 3,404.00 first in full (its return 2406190001 of 45.00, one
// piece at 45.00, is not audited yet), then, the return audited, 3,359.00 with 2,000.00 paid
// on its sales order: 1,359.00 open. Taken back again, it asks 3,404.00 again.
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
    EXPECT_EQ(row("frmReportPurchaseOrderPaymentUnfinished", "2406060001"), QStringLiteral("10890 110 5000 5890"));
    EXPECT_EQ(row("frmReportSaleOrderPaymentUnfinished", "2406120001"), QStringLiteral("3404 0 2000 1404"));
    ASSERT_EQ(audit(true), 0);
    EXPECT_EQ(row("frmReportSaleOrderPaymentUnfinished", "2406120001"), QStringLiteral("3359 45 2000 1359"));
    ASSERT_EQ(audit(false), 0);
    EXPECT_EQ(row("frmReportSaleOrderPaymentUnfinished", "2406120001"), QStringLiteral("3404 0 2000 1404"));
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}
