// The value of the stock at moving-average cost, read by the client from the real stand-in
// over a real socket: the 库存 list (the stock records), 历史库存 (the stock history) and the
// balance sheet's 存货, before and after audits and unaudits made through the client's call.
// Receipts come in at their amounts; sales, issues, transfers out and the losses of a count
// go out at the record's average cost (value ÷ quantity); a transfer brings what it took out
// to the warehouse it reaches; a count's gain comes in at the average cost, or at the goods'
// purchase price where nothing is held; a customer's return at the cost its sale took out;
// finished goods at their share of the materials issued to their manufacture order. Each
// row keeps its cost, so an unaudit puts back exactly what the audit moved. Every figure
// below is worked by hand from the seed's tables (purchase prices: G001 18.00, G002 19.00,
// G003 42.00).
#include "metadata/cache/moduledataloader.h"
#include "server/ordercalls.h"
#include "server/planningcalls.h"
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

TStock At(const char *quantity, const char *value)
{
    return {Money(quantity), Money(value)};
}

TCurrency MoneyText(const QString &text)
{
    return text.isEmpty() ? TCurrency{} : TCurrency::fromString(text.trimmed()).value_or(TCurrency::fromRaw(-1));
}

// "warehouse,goods,colour,size" of a record and the condition of 历史库存 on it.
QString Key(int warehouse, int goods, int colour, int size)
{
    return QStringLiteral("%1,%2,%3,%4").arg(warehouse).arg(goods).arg(colour).arg(size);
}

QString Condition(int warehouse, int goods, int colour, int size)
{
    return QStringLiteral("a.WarehouseNo=%1 and a.GoodsNo=%2 and a.ColorNo=%3 and a.SizeNo=%4")
        .arg(warehouse)
        .arg(goods)
        .arg(colour)
        .arg(size);
}

class StockValueE2E : public ::testing::Test {
protected:
    void SetUp() override { OPEN_OR_FAIL(demo); }

    QString databaseFile() const
    {
        return QDir(demo.client.server.DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(demo.client.context.UserDatabaseCode));
    }
    void Exec(const QString &sql) { ExecOnDatabaseFile(databaseFile(), sql); }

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

    // The record in the 库存 list and in 历史库存 (which names no record nothing moved).
    void ExpectStock(int warehouse, int goods, int colour, int size, const TStock &expected)
    {
        const QString key = Key(warehouse, goods, colour, size);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(StockList().value(key), expected);
        EXPECT_EQ(History(Condition(warehouse, goods, colour, size)).value(key), expected);
    }

    void Audit(const char *module, qint64 orderNo, bool audit)
    {
        qint32 useModule = 0;
        QString key, field;
        TPacketVariant changed;
        ASSERT_EQ(CallInterfaceAuditOrder(demo.client.context, demo.No(module), orderNo, 1, audit, useModule, key,
                                          field, changed),
                  0)
            << module << " " << orderNo << (audit ? " audit" : " unaudit");
    }

    // Orders of 2024-06-20 in WH01 (1) of G002 纯棉V领T恤 colour 01 size L (2, 1, 3), not
    // audited: a purchase receipt of supplier S005 (5), a delivery to customer C002 (2) and
    // a return of that delivery.
    void Receipt(qint64 orderNo, int quantity, int price)
    {
        const int amount = quantity * price;
        Exec(QStringLiteral("insert into PurchaseOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, "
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
    void Sale(const char *table, qint64 orderNo, qint64 parentNo, int quantity, const char *price, const char *amount)
    {
        const QString t = QLatin1String(table);
        Exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, AuditFlag, "
                            "WarehouseNo, CustomerNo, ParentOrderNo, DepartmentNo, EmployeeNo, SumQuantity, SumAmount, "
                            "OtherExpense, TotalAmount, PrintedCount) values (%2, '2024-06-20', 5, "
                            "'2024-06-20 09:00:00', 5, '2024-06-20 09:00:00', 0, 1, 2, %3, 4, 5, %4, %6, 0, %6, 0);"
                            "insert into %1Detail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, "
                            "DiscountRate, PricePercentage, Amount, EditDate) values (%2, 1, 2, 1, 3, %4, %5, 0, 100, "
                            "%6, '2024-06-20 09:00:00')")
                 .arg(t)
                 .arg(orderNo)
                 .arg(parentNo > 0 ? QString::number(parentNo) : QStringLiteral("null"))
                 .arg(quantity)
                 .arg(QLatin1String(price), QLatin1String(amount)));
    }

    TCachedDemo demo;
};

} // namespace

// WH01 G002 01 L: the seed's only order of it is the audited purchase receipt 2406170001, 20
// pieces at 25.00 = 500.00. Two more receipts come in at their amounts: 10 at 30.00 and 10 at
// 40.00, so 40 pieces worth 1,200.00 (30.00 each). A delivery of 10 sold at 47.04 takes out
// 10 × 30.00 = 300.00 (not the 470.40 it was sold for): 30 @ 900.00. A return of 2 of that
// delivery brings back the cost the delivery took out for 2 pieces, 60.00: 32 @ 960.00. A
// return that names no delivery comes in at the average, 960.00 ÷ 32 = 30.00 a piece: 1
// more is 33 @ 990.00. Each unaudit, last first, puts back the figure before it.
TEST_F(StockValueE2E, TheWorkedExampleMovesAtCostAndEachUnauditPutsItBack)
{
    Receipt(2406200001, 10, 30);
    Receipt(2406200002, 10, 40);
    Sale("SaleOrder", 2406200001, 0, 10, "47.04", "470.4");
    Sale("SaleReturnOrder", 2406200002, 2406200001, 2, "47.04", "94.08");
    Sale("SaleReturnOrder", 2406200003, 0, 1, "47.04", "47.04");
    const struct {
        const char *step, *module;
        qint64 orderNo; // 0: none, as seeded
        bool audit;
        const char *quantity, *value;
    } steps[] = {
        {"as seeded", nullptr, 0, true, "20", "500"},
        {"10 at 30.00 received", "frmPurchaseOrder", 2406200001, true, "30", "800"},
        {"10 at 40.00 received", "frmPurchaseOrder", 2406200002, true, "40", "1200"},
        {"10 delivered", "frmSaleOrder", 2406200001, true, "30", "900"},
        {"2 of the delivery returned", "frmSaleReturnOrder", 2406200002, true, "32", "960"},
        {"1 returned naming no delivery", "frmSaleReturnOrder", 2406200003, true, "33", "990"},
        {"that return taken back", "frmSaleReturnOrder", 2406200003, false, "32", "960"},
        {"the delivery's return taken back", "frmSaleReturnOrder", 2406200002, false, "30", "900"},
        // (a delivery is taken back once no return names it: the return is deleted first)
        {"the delivery taken back", "frmSaleOrder", 2406200001, false, "40", "1200"},
        {"the second receipt taken back", "frmPurchaseOrder", 2406200002, false, "30", "800"},
        {"the first receipt taken back", "frmPurchaseOrder", 2406200001, false, "20", "500"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.module && QLatin1String(step.module) == u"frmSaleOrder" && !step.audit) {
            qint32 useModule = 0;
            QString key;
            ASSERT_EQ(CallServerDeleteOrder(demo.client.context, demo.No("frmSaleReturnOrder"), 1,
                                            QStringLiteral("2406200002"), useModule, key),
                      0);
        }
        if (step.module)
            ASSERT_NO_FATAL_FAILURE(Audit(step.module, step.orderNo, step.audit));
        ExpectStock(1, 2, 1, 3, At(step.quantity, step.value));
    }
    EXPECT_TRUE(demo.ui.shown.isEmpty()) << demo.ui.shown.join(u'\n').toStdString();
}

// WH02 G001 01 M: the transfer 2406050001 brought 5 pieces from WH01 at 18.00 (90.00) and the
// retail sale 2406150001 sold 2 at 18.00: 3 @ 54.00. The seed's open count 2406200001 finds
// one missing: out at the average, 2 @ 36.00. A second count finds 2 more of it (in at the
// average 18.00: 4 @ 72.00) and 2 of G002 01 L, of which WH02 holds none (in at its purchase
// price 19.00: 2 @ 38.00). The unaudits put each back.
TEST_F(StockValueE2E, ACountsLossesAndGainsMoveAtTheAverageOrThePurchasePrice)
{
    Exec(QStringLiteral("insert into CheckInventoryOrder (OrderNo, OrderDate, CreatorNo, EditorNo, AuditFlag, WarehouseNo, "
                        "DepartmentNo, EmployeeNo, SumQuantity, PrintedCount) values (2406200002, '2024-06-20', 8, 8, "
                        "0, 2, 7, 8, 4, 0);"
                        "insert into CheckInventoryOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                        "values (2406200002, 1, 1, 1, 2, 2), (2406200002, 2, 2, 1, 3, 2)"));
    const struct {
        const char *step;
        qint64 orderNo;
        bool audit;
        TStock counted, absent;
    } steps[] = {
        {"as seeded", 0, true, At("3", "54"), At("0", "0")},
        {"one missing", 2406200001, true, At("2", "36"), At("0", "0")},
        {"two of each found", 2406200002, true, At("4", "72"), At("2", "38")},
        {"the finding taken back", 2406200002, false, At("2", "36"), At("0", "0")},
        {"the loss taken back", 2406200001, false, At("3", "54"), At("0", "0")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.orderNo)
            ASSERT_NO_FATAL_FAILURE(Audit("frmCheckInventoryOrder", step.orderNo, step.audit));
        ExpectStock(2, 1, 1, 2, step.counted);
        EXPECT_EQ(StockList().value(Key(2, 2, 1, 3)), step.absent);
    }
}

// WH01 G003 01 M: 15 opening pieces at 42.00 (630.00), 4 delivered by 2406120001 at 42.00:
// 11 @ 462.00. A transfer of 4 to WH02 takes out 4 × 42.00 = 168.00 (7 @ 294.00 left) and
// brings those 168.00 to WH02, which held none of it: 4 @ 168.00 there.
TEST_F(StockValueE2E, ATransferBringsTheCostItTookOutToTheWarehouseItReaches)
{
    Exec(QStringLiteral("insert into AllocateOutOrder (OrderNo, OrderDate, CreatorNo, EditorNo, AuditFlag, WarehouseNo, "
                        "FinishWarehouseNo, FinishAuditFlag, DepartmentNo, EmployeeNo, SumQuantity, PrintedCount) values "
                        "(2406200001, '2024-06-20', 6, 6, 0, 1, 2, 0, 5, 6, 4, 0);"
                        "insert into AllocateOutOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                        "values (2406200001, 1, 3, 1, 2, 4)"));
    const struct {
        const char *step, *module;
        bool audit;
        TStock sent, reached;
    } steps[] = {
        {"as seeded", nullptr, true, At("11", "462"), At("0", "0")},
        {"sent", "frmAllocateOutOrder", true, At("7", "294"), At("0", "0")},
        {"received", "frmAllocateInOrder", true, At("7", "294"), At("4", "168")},
        {"the receipt taken back", "frmAllocateInOrder", false, At("7", "294"), At("0", "0")},
        {"the sending taken back", "frmAllocateOutOrder", false, At("11", "462"), At("0", "0")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.module)
            ASSERT_NO_FATAL_FAILURE(Audit(step.module, 2406200001, step.audit));
        ExpectStock(1, 3, 1, 2, step.sent);
        EXPECT_EQ(StockList().value(Key(2, 3, 1, 2)), step.reached);
    }
}

// The T-shirt manufacture 2406110001 of 200 pieces (G001 01, sizes S to XL, 50 each) was
// issued 240 m of fabric at 18.50 (4,440.00) and 10 thread at 6.00 (60.00) by 2406120001:
// 4,500.00. Its passed receipt 2406200001 of 192 pieces (48 a size) into WH01, with all 200
// to come, carried 4,500 × 192 / 200 = 4,320.00, 1,080.00 a row: WH01 G001 01 S holds its
// 20 opening pieces at 18.00 (360.00) and those 48: 68 @ 1,440.00. The rejected receipt
// 2406200001 of 2 a size into WH03 is the last 8 to come: it carries what is left, 180.00,
// 45.00 a row. Taking back the passed receipt leaves WH01 20 @ 360.00; audited again it
// carries the same 1,080.00 a row.
TEST_F(StockValueE2E, FinishedGoodsComeInAtTheirShareOfTheIssuedMaterials)
{
    const struct {
        const char *step, *module;
        bool audit;
        TStock passed, rejected;
    } steps[] = {
        {"as seeded", nullptr, true, At("68", "1440"), At("0", "0")},
        {"the rejects received", "frmGoodsManufactureOrderQCUnQualified", true, At("68", "1440"), At("2", "45")},
        {"the rejects taken back", "frmGoodsManufactureOrderQCUnQualified", false, At("68", "1440"), At("0", "0")},
        {"the passed taken back", "frmGoodsManufactureOrderQCQualified", false, At("20", "360"), At("0", "0")},
        {"the passed received again", "frmGoodsManufactureOrderQCQualified", true, At("68", "1440"), At("0", "0")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.module)
            ASSERT_NO_FATAL_FAILURE(Audit(step.module, 2406200001, step.audit));
        ExpectStock(1, 1, 1, 1, step.passed);
        EXPECT_EQ(StockList().value(Key(3, 1, 1, 1)), step.rejected);
    }
}

// The balance sheet's 存货 and 历史库存 at a date count the same costs. Up to 2024-06-12 the
// audited orders moved: the opening stock of 2024-06-01 at purchase prices (41,181.00 with
// the jackets of 2024-06-02 and the spray of 2024-06-03), the shirts received 2024-06-06
// (200 × 55 = 11,000.00) less the 2 sent back (110.00), the materials received 2024-06-07
// (11,730.00), the transfer of 2024-06-05 (648.00 out of WH01 and into WH02: nothing), the
// delivery 2406120001 at cost (60 G001 at 18.00 and 8 G003 at 42.00: 1,416.00, sold for
// 3,404.00) and the material issue (4,500.00): 57,885.00 at the end of 2024-06-12, nothing
// before 2024-06-01. WH01 G001 01 M then held its 20 opening pieces less 5 transferred and
// 10 delivered at 18.00: 5 @ 90.00 (53 @ 1,170.00 by now, with the manufacture's 48).
TEST_F(StockValueE2E, TheBalanceSheetAndTheHistoryCountStockAtCostOnAnyDate)
{
    TPacketVariant packet;
    // 2024-06-01 (45444) to 2024-06-12: the end is the day after.
    CallInterfaceGetStatementOfFinancialPosition(demo.client.context, 45444.0, 45456.0, packet);
    ASSERT_TRUE(packet.has_value());
    TClientDataSet lines;
    lines.SetData(*packet);
    bool found = false;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (lines.FieldByName("Code").AsString() != u"InventoryAmount")
            continue;
        found = true;
        EXPECT_EQ(lines.FieldByName("BeginningAmount").AsCurrency(), TCurrency());
        EXPECT_EQ(lines.FieldByName("EndingAmount").AsCurrency(), Money("57885"));
    }
    EXPECT_TRUE(found);
    const QString key = Key(1, 1, 1, 2);
    EXPECT_EQ(History(Condition(1, 1, 1, 2) + QStringLiteral(" and a.OrderDate<='2024-06-12 23:59:59'")).value(key),
              At("5", "90"));
    EXPECT_EQ(History(Condition(1, 1, 1, 2)).value(key), At("53", "1170"));
}

// Every record of the list agrees with the history of its warehouse and item: the demo's
// stock was recounted from its orders by the same rule, records of nothing in stock
// included, and none holding goods is worth less than nothing.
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
        EXPECT_FALSE(list.value(key).quantity.raw > 0 && list.value(key).value.raw < 0);
    }
    // WH02 G005 02 L came 3 pieces from WH01 by transfer at its purchase price 58.00 (174.00)
    // and one went in the retail sale 2406150001 at that cost: 2 @ 116.00 (−199.00 when the
    // sale took out what it was sold for).
    EXPECT_EQ(list.value(Key(2, 5, 2, 3)), At("2", "116"));
}
