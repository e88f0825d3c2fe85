// The value of the stock in the 库存 list against 历史库存 (the stock history), read by the
// client from the real stand-in over a real socket, before and after audits and unaudits.
// Both count a stock record's value by the orders that moved it, each row at the amount its
// order was priced at, in the order's direction.
//
// WH01 (1), G002 纯棉V领T恤, colour 01 (1), size M (3): the seed's only order of it is the
// audited purchase receipt 2406170001, 20 pieces at 25.00 = 500.00. Two more receipts of the
// same item from supplier S005 are audited: 10 pieces at 30.00 = 300.00 and 10 at 40.00 =
// 400.00, so 40 pieces worth 500 + 300 + 400 = 1,200.00 in both; the second unaudited again
// leaves 30 pieces worth 800.00 in both, the first too 20 pieces worth 500.00.
#include "metadata/cache/moduledataloader.h"
#include "server/ordercalls.h"
#include "tests/e2e/cacheddemo.h"
#include "tests/support/sqlitefile.h"

#include <QDir>
#include <QMap>

using namespace DataMethodsRig;

namespace {

TCurrency Money(const char *text)
{
    return TCurrency::fromString(QString::fromLatin1(text)).value();
}

// Quantity and value of one stock record.
struct TStock {
    TCurrency quantity, value;
    bool operator==(const TStock &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TStock &s)
{
    return out << s.quantity.toString().toStdString() << " worth " << s.value.toString().toStdString();
}

TCurrency MoneyText(const QString &text)
{
    return text.isEmpty() ? TCurrency{} : TCurrency::fromString(text.trimmed()).value_or(TCurrency::fromRaw(-1));
}

class StockValueE2E : public ::testing::Test {
protected:
    void SetUp() override { OPEN_OR_FAIL(demo); }

    QString databaseFile() const
    {
        return QDir(demo.client.server.DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(demo.client.context.UserDatabaseCode));
    }

    // The 库存 list's records as the list holds them (the cache brought up to date), by
    // "warehouse,goods,colour,size".
    QMap<QString, TStock> StockList()
    {
        QMap<QString, TStock> out;
        TBaseDataRecordSet *rows = nullptr;
        demo.cache->RefreshCachedBaseDataSet(demo.No("frmInventory"), rows);
        EXPECT_TRUE(rows && rows->Active());
        if (!rows || !rows->Active())
            return out;
        const int w = rows->FieldIndex(QStringLiteral("WarehouseNo")), g = rows->FieldIndex(QStringLiteral("GoodsNo")),
                  c = rows->FieldIndex(QStringLiteral("ColorNo")), s = rows->FieldIndex(QStringLiteral("SizeNo")),
                  q = rows->FieldIndex(QStringLiteral("Quantity")), a = rows->FieldIndex(QStringLiteral("Amount"));
        EXPECT_TRUE(w >= 0 && g >= 0 && c >= 0 && s >= 0 && q >= 0 && a >= 0);
        for (uint32_t row : rows->NaturalRows())
            if (rows->RowIsLive(row))
                out[QStringList{rows->CellText(row, w), rows->CellText(row, g), rows->CellText(row, c),
                                rows->CellText(row, s)}
                        .join(u',')] = {MoneyText(rows->CellText(row, q)), MoneyText(rows->CellText(row, a))};
        return out;
    }

    // 历史库存's rows for a condition, as the report screen asks for them, by the same key.
    QMap<QString, TStock> History(const QString &where)
    {
        QMap<QString, TStock> out;
        TClientDataSet rows;
        TModuleDataLoader loader(*demo.cache);
        EXPECT_TRUE(loader.FetchModuleDataAndRefData(rows, demo.No("frmReportHistoricalInventory"), where, {}, {}, {}));
        if (!rows.Active())
            return out;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const auto text = [&](const char *f) { return rows.FieldByName(QLatin1String(f)).AsString(); };
            const auto money = [&](const char *f) {
                const TField &field = rows.FieldByName(QLatin1String(f));
                return field.IsNull() ? TCurrency{} : field.AsCurrency();
            };
            out[QStringList{text("WarehouseNo"), text("GoodsNo"), text("ColorNo"), text("SizeNo")}.join(u',')] = {
                money("Quantity"), money("Amount")};
        }
        return out;
    }

    // A purchase receipt of supplier S005 into WH01 of G002 01 M, not audited.
    void Receipt(qint64 orderNo, int quantity, int price)
    {
        const int amount = quantity * price;
        ExecOnDatabaseFile(
            databaseFile(),
            QStringLiteral("insert into PurchaseOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, "
                           "AuditFlag, WarehouseNo, SupplierNo, DepartmentNo, EmployeeNo, SumQuantity, SumAmount, "
                           "OtherExpense, TotalAmount, PrintedCount) values (%1, '2024-06-20', 4, "
                           "'2024-06-20 09:00:00', 4, '2024-06-20 09:00:00', 0, 1, 5, 3, 4, %2, %3, 0, %3, 0);"
                           "insert into PurchaseOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, "
                           "Price, DiscountRate, PricePercentage, Amount, EditDate) values (%1, 1, 2, 1, 3, %2, %4, 0, "
                           "100, %3, '2024-06-20 09:00:00')")
                .arg(orderNo)
                .arg(quantity)
                .arg(amount)
                .arg(price));
    }

    void Audit(qint64 orderNo, bool audit)
    {
        qint32 useModule = 0;
        QString key, field;
        TPacketVariant changed;
        ASSERT_EQ(CallInterfaceAuditOrder(demo.client.context, demo.No("frmPurchaseOrder"), orderNo, 1, audit,
                                          useModule, key, field, changed),
                  0)
            << orderNo;
    }

    TCachedDemo demo;
};

const QString Item = QStringLiteral("1,2,1,3");
const QString ItemCondition = QStringLiteral("a.WarehouseNo=1 and a.GoodsNo=2 and a.ColorNo=1 and a.SizeNo=3");

} // namespace

TEST_F(StockValueE2E, TheStockListsValueFollowsEveryAuditAsTheStockHistoryDoes)
{
    Receipt(2406200001, 10, 30);
    Receipt(2406200002, 10, 40);
    const struct {
        const char *step;
        qint64 orderNo; // 0: none, as seeded
        bool audit;
        const char *quantity, *value;
    } steps[] = {
        {"as seeded", 0, true, "20", "500"},
        {"10 at 30.00 received", 2406200001, true, "30", "800"},
        {"10 at 40.00 received", 2406200002, true, "40", "1200"},
        {"the second taken back", 2406200002, false, "30", "800"},
        {"the first taken back", 2406200001, false, "20", "500"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.orderNo)
            ASSERT_NO_FATAL_FAILURE(Audit(step.orderNo, step.audit));
        const TStock expected{Money(step.quantity), Money(step.value)};
        EXPECT_EQ(StockList().value(Item), expected);
        EXPECT_EQ(History(ItemCondition).value(Item), expected);
    }
    EXPECT_TRUE(demo.ui.shown.isEmpty()) << demo.ui.shown.join(u'\n').toStdString();
}

// Every record of the list agrees with the history of its warehouse and item: the demo's
// stock was counted from its orders the same way, records of nothing in stock included.
TEST_F(StockValueE2E, EveryStockRecordAgreesWithItsHistory)
{
    const QMap<QString, TStock> list = StockList();
    const QMap<QString, TStock> history = History(QString());
    ASSERT_FALSE(list.isEmpty());
    QStringList keys = list.keys() + history.keys();
    keys.removeDuplicates();
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(list.value(key), history.value(key));
    }
    // The one worked out above, and one the shop sold from: WH02 G005 02 M came 3 pieces from
    // WH01 by transfer (no value) and one went at 199.00 in retail sale 2406150001: 2 pieces,
    // −199.00.
    EXPECT_EQ(list.value(Item), (TStock{Money("20"), Money("500")}));
    EXPECT_EQ(list.value(QStringLiteral("2,5,2,3")), (TStock{Money("2"), Money("-199")}));
}
