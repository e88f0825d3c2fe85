// The stand-in's audit and unaudit of orders, its comparison of two orders' item quantities
// and its abandon flag, over the demo account set: the stock an audit moves, the partner's
// amounts, the changed-field rows, the refusals (each leaving every record as it was), the
// parent order's finished quantities and the quantities still to come in or go out.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "metadata/core/metatable.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <set>

namespace {

TCurrency Money(const char *text)
{
    return *TCurrency::fromString(QString::fromLatin1(text));
}

// The demo's orders and records the tests use.
constexpr qint64 CoveredSale = 2406110001;   // C002, WH01: G005 2/2 x7 (all 7 in stock), G001 1/1 x8
constexpr qint64 ShortSale = 2406110002;     // C002, WH01: G001 1/5 x2, G003 1/2 x12 (11 in stock)
constexpr qint64 DeliveredSale = 2406120001; // audited; a sale return refers to it
constexpr qint64 SaleReturn = 2406190001;
constexpr qint64 SalesPlan = 2406100001;     // audited; rows 7 and 8 (G003 1/2, 1/3): 8 each, 4 done
constexpr qint64 WaitingPlan = 2406180001;   // unaudited sales order with approval steps pending
constexpr qint64 Receipt = 2406170001;       // audited purchase receipt of S005: G002 1/3 x20 at 25
constexpr qint64 SplitReceipt = 2406020001;  // audited other receipt into WH01 at three locations
constexpr qint64 QualifiedReceipt = 2406170001; // unaudited manufacture receipt into WH01 at A02-01
constexpr qint64 PaidUpSale = 2406120001;       // C001, 2024-06-12, audited, 3,404.00
constexpr qint64 RecentSale = 2406160001;       // C001, 2024-06-16, unaudited, 2,640.00
constexpr qint64 FebruaryReceipt = 2402100001;  // C001's receipt of 3,500.00 of 2024-02-10
constexpr int Admin = 1, Manager = 2, SalesClerk = 5;
constexpr int AuditCustomer = 2, ReceiptSupplier = 5, PaidUpCustomer = 1;

struct TAudit {
    qint32 hint = -1;
    qint32 useModule = -1;
    QString key, field;
    std::map<std::pair<int, QString>, TCurrency> changes; // (module, field) -> value
    int changeRows = 0;
};

class OrderAudit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
    }

    qint32 no(const char *moduleCode) const
    {
        const TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    qint32 hint(const char *hintCode) const { return methods->Model().HintNo(QLatin1StringView(hintCode)); }
    TSqliteDatabase &db() { return methods->Store().Database(code); }

    TAudit audit(const char *module, qint64 orderNo, int employee, bool isAudit)
    {
        TAudit a;
        qint32 useModule = 0;
        QString key, field;
        TRpcPacket changed;
        a.hint = methods->InterfaceAuditOrder(version, code, no(module), orderNo, employee, isAudit, useModule, key,
                                              field, changed);
        a.useModule = useModule;
        a.key = key;
        a.field = field;
        const std::optional<QByteArray> bytes = DecompressVariantData(changed);
        EXPECT_TRUE(bytes.has_value());
        if (!bytes)
            return a;
        TClientDataSet rows;
        rows.SetData(*bytes);
        EXPECT_EQ(rows.FieldNames(), (QStringList{"ModuleNo", "FieldName", "Value"}));
        for (rows.First(); !rows.Eof(); rows.Next()) {
            ++a.changeRows;
            a.changes[{rows.FieldByName(QStringLiteral("ModuleNo")).AsInteger(),
                       rows.FieldByName(QStringLiteral("FieldName")).AsString()}] =
                rows.FieldByName(QStringLiteral("Value")).AsCurrency();
        }
        return a;
    }

    // One stored value as text ("" for Null).
    QString value(const QString &sql, std::initializer_list<QVariant> args = {})
    {
        TSqliteStatement st = db().Prepare(sql);
        int i = 1;
        for (const QVariant &v : args)
            st.Bind(i++, v);
        if (!st.Step())
            return QStringLiteral("<no row>");
        return st.IsNull(0) ? QString() : st.Text(0);
    }
    // A stored number as money (0 for Null), for comparisons that ignore how it is written.
    TCurrency number(const QString &sql, std::initializer_list<QVariant> args = {})
    {
        const QString text = value(sql, args);
        return text.isEmpty() ? TCurrency{} : TCurrency::fromString(text).value_or(TCurrency::fromRaw(-1));
    }
    TCurrency stock(int warehouse, int goods, int colour, int size, const char *field = "Quantity")
    {
        return number(QStringLiteral("select %1 from Inventory where WarehouseNo = ? and GoodsNo = ? and ColorNo = ? "
                                     "and SizeNo = ?")
                          .arg(QLatin1StringView(field)),
                      {warehouse, goods, colour, size});
    }
    TCurrency customer(const char *field, int customerNo = AuditCustomer)
    {
        return number(QStringLiteral("select %1 from Customer where CustomerNo = ?").arg(QLatin1StringView(field)),
                      {customerNo});
    }
    QString auditFlag(const char *table, qint64 orderNo)
    {
        return value(QStringLiteral("select AuditFlag from %1 where OrderNo = ?").arg(QLatin1StringView(table)),
                     {orderNo});
    }
    // Every table's rows as one text, to show that a refusal changed nothing anywhere.
    QString snapshot()
    {
        QString all;
        for (const char *table :
             {"SaleOrder", "SaleOrderDetail", "SalePlanOrder", "SalePlanOrderDetail", "Inventory",
              "InventoryStorageLocation", "Customer", "Supplier", "PurchaseOrder"}) {
            TSqliteStatement st = db().Prepare(QStringLiteral("select * from %1 order by 1, 2").arg(QLatin1StringView(table)));
            while (st.Step()) {
                for (int c = 0; c < st.ColumnCount(); ++c)
                    all += (st.IsNull(c) ? QStringLiteral("\\N") : st.Text(c)) + u'\t';
                all += u'\n';
            }
        }
        return all;
    }
    int operatorNo(const char *operatorCode)
    {
        const TMetaTable table = methods->SystemData().TableSource()(QStringLiteral("frmOperatorType"));
        for (int r = 0; r < table.rowCount(); ++r) {
            if (table.record(r).textValue(u"OperatorTypeCode") == QLatin1StringView(operatorCode))
                return table.record(r).intValue(u"OperatorTypeNo");
        }
        ADD_FAILURE() << operatorCode;
        return 0;
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;
    qint64 code = 0;
};

} // namespace

// ---- 23: audit and unaudit -----------------------------------------------------------------

TEST_F(OrderAudit, AuditMovesStockAndCustomerAmountsAndUnauditPutsThemBack)
{
    const int inventory = no("frmInventory"), customers = no("frmCustomer");
    ASSERT_EQ(stock(1, 5, 2, 2), Money("7"));
    ASSERT_EQ(stock(1, 1, 1, 1), Money("68"));
    // The stock's value at moving-average cost: G005 2/2 came in with the opening stock, 10
    // at 58.00 = 580.00, and 3 went to the shop at that cost (174.00): 406.00; G001 1/1 20 at
    // 18.00 = 360.00 and the 48 made, which carried 1,080.00 of their order's materials:
    // 1,440.00.
    ASSERT_EQ(stock(1, 5, 2, 2, "Amount"), Money("406"));
    ASSERT_EQ(stock(1, 1, 1, 1, "Amount"), Money("1440"));

    const TAudit done = audit("frmSaleOrder", CoveredSale, Admin, true);
    ASSERT_EQ(done.hint, 0);
    // Seven of seven leave the stock at 0, which is allowed; eight of 68 leave 60.
    EXPECT_EQ(stock(1, 5, 2, 2), Money("0"));
    EXPECT_EQ(stock(1, 1, 1, 1), Money("60"));
    // The rows take out their cost, not what they were sold for: all 7 pieces take the whole
    // 406.00; 8 of 68 take 1,440.00 x 8 / 68 = 169.41, leaving 1,270.59.
    EXPECT_EQ(stock(1, 5, 2, 2, "Amount"), Money("0"));
    EXPECT_EQ(stock(1, 1, 1, 1, "Amount"), Money("1270.59"));
    // The customer owes the order's total, bought 15 pieces for it and has an unpaid order
    // of the order's date.
    EXPECT_EQ(customer("UnFinishAmount"), Money("1186"));
    EXPECT_EQ(customer("ConsumptionQuantity"), Money("15"));
    EXPECT_EQ(customer("ConsumptionAmount"), Money("1186"));
    EXPECT_EQ(value(QStringLiteral("select UnPaidOrderDate from Customer where CustomerNo = ?"), {AuditCustomer}),
              QStringLiteral("2024-06-11"));
    EXPECT_EQ(auditFlag("SaleOrder", CoveredSale), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select AuditorNo from SaleOrder where OrderNo = ?"), {CoveredSale}),
              QStringLiteral("1"));
    EXPECT_FALSE(value(QStringLiteral("select AuditDate from SaleOrder where OrderNo = ?"), {CoveredSale}).isEmpty());
    // One row per changed field, with by how much it changed.
    const std::map<std::pair<int, QString>, TCurrency> expected{
        {{inventory, QStringLiteral("Quantity")}, Money("-15")},
        {{inventory, QStringLiteral("Amount")}, Money("-575.41")},
        {{customers, QStringLiteral("UnFinishAmount")}, Money("1186")},
        {{customers, QStringLiteral("ConsumptionQuantity")}, Money("15")},
        {{customers, QStringLiteral("ConsumptionAmount")}, Money("1186")},
    };
    EXPECT_EQ(done.changes, expected);
    EXPECT_EQ(done.changeRows, 5);

    const TAudit undone = audit("frmSaleOrder", CoveredSale, Admin, false);
    ASSERT_EQ(undone.hint, 0);
    EXPECT_EQ(stock(1, 5, 2, 2), Money("7"));
    EXPECT_EQ(stock(1, 1, 1, 1), Money("68"));
    EXPECT_EQ(stock(1, 5, 2, 2, "Amount"), Money("406"));
    EXPECT_EQ(stock(1, 1, 1, 1, "Amount"), Money("1440"));
    EXPECT_EQ(customer("UnFinishAmount"), Money("0"));
    EXPECT_EQ(customer("ConsumptionQuantity"), Money("0"));
    EXPECT_EQ(customer("ConsumptionAmount"), Money("0"));
    // Owing nothing, the customer has no unpaid order left.
    EXPECT_EQ(value(QStringLiteral("select UnPaidOrderDate from Customer where CustomerNo = ?"), {AuditCustomer}),
              QString());
    EXPECT_EQ(auditFlag("SaleOrder", CoveredSale), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select AuditorNo from SaleOrder where OrderNo = ?"), {CoveredSale}), QString());
    std::map<std::pair<int, QString>, TCurrency> reversed;
    for (const auto &[k, v] : expected)
        reversed[k] = TCurrency::fromRaw(-v.raw);
    EXPECT_EQ(undone.changes, reversed);
}

TEST_F(OrderAudit, AuditStampsEveryRecordItChanges)
{
    methods->Clock().Stop(QDateTime(QDate(2024, 6, 21), QTime(8, 30, 15)));
    ASSERT_EQ(audit("frmSaleOrder", CoveredSale, Manager, true).hint, 0);
    // One stamp for everything the audit wrote, at the second of the clock.
    const QString stamp = value(QStringLiteral("select EditDate from SaleOrder where OrderNo = ?"), {CoveredSale});
    EXPECT_TRUE(stamp.startsWith(QStringLiteral("2024-06-21 08:30:15."))) << stamp.toStdString();
    EXPECT_EQ(value(QStringLiteral("select AuditDate from SaleOrder where OrderNo = ?"), {CoveredSale}), stamp);
    EXPECT_EQ(value(QStringLiteral("select EditDate from Inventory where WarehouseNo = 1 and GoodsNo = 5 and "
                                   "ColorNo = 2 and SizeNo = 2")),
              stamp);
    EXPECT_EQ(value(QStringLiteral("select EditDate from Customer where CustomerNo = ?"), {AuditCustomer}), stamp);
    // A stock row the audit did not touch keeps its stamp.
    EXPECT_NE(value(QStringLiteral("select EditDate from Inventory where WarehouseNo = 1 and GoodsNo = 3 and "
                                   "ColorNo = 1 and SizeNo = 2")),
              stamp);
}

// The stock kept per storage location follows the rows' location texts, in the order's
// direction: an audit of goods going out takes from the named locations, one of goods coming
// in adds to them (making a location row that is missing), and the unaudit undoes it. A
// piece with a production date and unique code is kept apart from the undated ones.
TEST_F(OrderAudit, AuditAndUnauditMoveTheStockOfTheRowsStorageLocations)
{
    struct Place {
        int warehouse;
        const char *location;
        int goods, colour, size;
        const char *productionDate, *uniqueCode; // nullptr: none
        const char *seeded, *changed; // as the seed holds it, after the first step; nullptr: no row
    };
    struct Case {
        const char *what;
        const char *module;
        qint64 orderNo;
        bool audited; // as the seed holds it: the first step undoes it
        std::vector<Place> places;
    };
    const Case cases[] = {
        {"a delivery takes from A01-01 (rows A01-01:7 and A01-01:8)",
         "frmSaleOrder",
         CoveredSale,
         false,
         {{1, "A01-01", 5, 2, 2, nullptr, nullptr, "7", "0"},
          {1, "A01-01", 1, 1, 1, nullptr, nullptr, "68", "60"}}},
        {"a purchase receipt brought 20 to A01-01",
         "frmPurchaseOrder",
         Receipt,
         true,
         {{1, "A01-01", 2, 1, 3, nullptr, nullptr, "20", "0"}}},
        {"a receipt split over three locations and one dated piece",
         "frmOtherToWarehouseOrder",
         SplitReceipt,
         true,
         {{1, "A01-01", 6, 6, 4, nullptr, nullptr, "30", "0"},
          {1, "A01-02", 6, 6, 4, nullptr, nullptr, "5", "0"},
          {1, "A02-01", 6, 6, 4, nullptr, nullptr, "20", "0"},
          {1, "A01-02", 6, 6, 4, "2024-05-01", "JK-0001", "1", "0"}}},
        {"a manufacture receipt to A02-01, where three of its items have no row yet",
         "frmGoodsManufactureOrderQCQualified",
         QualifiedReceipt,
         false,
         {{1, "A02-01", 10, 2, 6, nullptr, nullptr, nullptr, "10"},
          {1, "A02-01", 10, 2, 7, nullptr, nullptr, "10", "22"},
          {1, "A02-01", 10, 2, 8, nullptr, nullptr, "15", "23"},
          {1, "A02-01", 10, 4, 6, nullptr, nullptr, nullptr, "6"},
          {1, "A02-01", 10, 4, 7, nullptr, nullptr, nullptr, "10"}}},
    };
    // The quantity at a place, and how many rows hold the place.
    auto at = [&](const Place &p) {
        const QString where = QStringLiteral(
            "from InventoryStorageLocation where WarehouseNo = ? and StorageLocationCode = ? and "
            "GoodsNo = ? and ColorNo = ? and SizeNo = ? and ProductionDate is ? and UniqueCode is ?");
        const std::initializer_list<QVariant> key{
            p.warehouse,
            QString::fromLatin1(p.location),
            p.goods,
            p.colour,
            p.size,
            p.productionDate ? QVariant(QString::fromLatin1(p.productionDate)) : QVariant(),
            p.uniqueCode ? QVariant(QString::fromLatin1(p.uniqueCode)) : QVariant()};
        const int rows = value(QStringLiteral("select count(*) ") + where, key).toInt();
        return std::make_pair(
            rows, rows == 0 ? QString() : number(QStringLiteral("select Quantity ") + where, key).toString());
    };
    auto expect = [&](const Place &p, const char *quantity, bool rowMade) {
        SCOPED_TRACE(QStringLiteral("%1 %2/%3/%4")
                         .arg(QLatin1StringView(p.location))
                         .arg(p.goods)
                         .arg(p.colour)
                         .arg(p.size)
                         .toStdString());
        const auto [rows, held] = at(p);
        if (!quantity && !rowMade) {
            EXPECT_EQ(rows, 0);
            return;
        }
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(held, Money(quantity ? quantity : "0").toString());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int rowsBefore = value(QStringLiteral("select count(*) from InventoryStorageLocation")).toInt();
        for (const Place &p : c.places)
            expect(p, p.seeded, false);
        // Undone first when the seed holds the order audited, then done; and the other way round.
        for (const bool isAudit : {!c.audited, c.audited}) {
            SCOPED_TRACE(isAudit ? "audited" : "unaudited");
            ASSERT_EQ(audit(c.module, c.orderNo, Admin, isAudit).hint, 0);
            for (const Place &p : c.places)
                expect(p, isAudit != c.audited ? p.changed : p.seeded, true);
        }
        int made = 0;
        for (const Place &p : c.places)
            made += p.seeded ? 0 : 1;
        EXPECT_EQ(value(QStringLiteral("select count(*) from InventoryStorageLocation")).toInt(),
                  rowsBefore + made);
    }
}

// The oldest unpaid date is that of the customer's oldest order his payments do not cover,
// the payments settling the oldest orders first. C001's delivery of 2024-06-12 (3,404.00) is
// paid by his receipts of 3,500.00 and 2,000.00; the 2,096.00 left over do not cover his
// delivery of 2024-06-16 (2,640.00).
TEST_F(OrderAudit, TheOldestUnpaidDateIsThatOfTheOldestOrderThePaymentsLeaveOpen)
{
    ASSERT_EQ(auditFlag("SaleOrder", PaidUpSale), QStringLiteral("1"));
    const struct {
        const char *step;
        const char *module;
        qint64 orderNo;
        bool isAudit;
        const char *unpaidSince; // "": none
    } steps[] = {
        // 5,500.00 paid against 3,404.00 + 2,640.00: the first is covered, the second not.
        {"the recent delivery audited", "frmSaleOrder", RecentSale, true, "2024-06-16"},
        // 2,000.00 paid: the older delivery is open again.
        {"the February receipt taken back", "frmCustomerPayOrder", FebruaryReceipt, false, "2024-06-12"},
        {"and audited again", "frmCustomerPayOrder", FebruaryReceipt, true, "2024-06-16"},
        // 5,500.00 paid against 3,404.00: nothing open.
        {"the recent delivery taken back", "frmSaleOrder", RecentSale, false, ""},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_EQ(audit(s.module, s.orderNo, Admin, s.isAudit).hint, 0);
        EXPECT_EQ(value(QStringLiteral("select UnPaidOrderDate from Customer where CustomerNo = ?"),
                        {PaidUpCustomer}),
                  QString::fromLatin1(s.unpaidSince));
    }
}

TEST_F(OrderAudit, ShortStockRefusesTheAuditNamingTheStockRowAndChangesNothing)
{
    const QString before = snapshot();
    const TAudit refused = audit("frmSaleOrder", ShortSale, Admin, true);
    EXPECT_EQ(refused.hint, hint("FieldIsNotEnough"));
    EXPECT_EQ(refused.useModule, no("frmInventory"));
    EXPECT_EQ(refused.key, QStringLiteral("1,3,1,2")); // warehouse, goods, colour, size
    EXPECT_EQ(refused.field, QStringLiteral("Quantity"));
    EXPECT_EQ(refused.changeRows, 0);
    // The first row (in stock) was not taken either, nor the order marked, nor the customer.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(OrderAudit, StockEqualToTheQuantityIsEnoughAndAFractionLessIsNot)
{
    const struct {
        const char *stock;
        bool audited;
        const char *left;
    } cases[] = {{"12", true, "0"}, {"11.9999", false, "11.9999"}, {"12.0001", true, "0.0001"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stock);
        db().Run(QStringLiteral("update SaleOrder set AuditFlag = 0 where OrderNo = ?"), {ShortSale});
        db().Run(QStringLiteral("update Inventory set Quantity = ? where WarehouseNo = 1 and GoodsNo = 3 and "
                                "ColorNo = 1 and SizeNo = 2"),
                 {QString::fromLatin1(c.stock)});
        const TAudit a = audit("frmSaleOrder", ShortSale, Admin, true);
        EXPECT_EQ(a.hint, c.audited ? 0 : hint("FieldIsNotEnough"));
        EXPECT_EQ(stock(1, 3, 1, 2), Money(c.left));
        if (c.audited)
            db().Run(QStringLiteral("update Inventory set Quantity = Quantity + 2 where WarehouseNo = 1 and "
                                    "GoodsNo = 1 and ColorNo = 1 and SizeNo = 5"));
    }
}

TEST_F(OrderAudit, TwoRowsOfOneItemAreShortTogether)
{
    // 7 in stock; two rows of 4 each of the same item pass one by one but not together.
    db().Run(QStringLiteral("update SaleOrderDetail set GoodsNo = 5, ColorNo = 2, SizeNo = 2, Quantity = 4 "
                            "where OrderNo = ?"),
             {ShortSale});
    const TAudit a = audit("frmSaleOrder", ShortSale, Admin, true);
    EXPECT_EQ(a.hint, hint("FieldIsNotEnough"));
    EXPECT_EQ(a.key, QStringLiteral("1,5,2,2"));
    EXPECT_EQ(stock(1, 5, 2, 2), Money("7"));
}

TEST_F(OrderAudit, RefusalsLeaveEveryRecordAsItWas)
{
    const struct {
        const char *why;
        const char *module;
        qint64 orderNo;
        int employee;
        bool isAudit;
        const char *hintCode;
        const char *useModule; // nullptr: none named
        QString key;
    } cases[] = {
        {"a sales clerk may not audit", "frmSaleOrder", CoveredSale, SalesClerk, true, "RightHint_NoOperationRight",
         nullptr, {}},
        {"nor unaudit", "frmSaleOrder", DeliveredSale, SalesClerk, false, "RightHint_NoOperationRight", nullptr, {}},
        {"nobody of that number", "frmSaleOrder", CoveredSale, 99, true, "RightHint_NoOperationRight", nullptr, {}},
        {"audited already", "frmSaleOrder", DeliveredSale, Admin, true, "AuditHint_AlreadyAudited", nullptr, {}},
        {"not audited", "frmSaleOrder", CoveredSale, Admin, false, "AuditHint_NotAudited", nullptr, {}},
        {"no such order", "frmSaleOrder", 2406119999, Admin, true, "SaveHint_DataNotFound", nullptr, {}},
        {"approval steps pending", "frmSalePlanOrder", WaitingPlan, Admin, true, "AuditHint_ApprovalNotFinished",
         nullptr, {}},
        {"a return refers to the delivery", "frmSaleOrder", DeliveredSale, Admin, false,
         "OrderHint_UsedByAnotherOrder", "frmSaleReturnOrder", QString::number(SaleReturn)},
        {"a delivery refers to the sales order", "frmSalePlanOrder", SalesPlan, Admin, false,
         "OrderHint_UsedByAnotherOrder", "frmSaleOrder", QString::number(DeliveredSale)},
    };
    const QString before = snapshot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const TAudit a = audit(c.module, c.orderNo, c.employee, c.isAudit);
        EXPECT_EQ(a.hint, hint(c.hintCode));
        EXPECT_EQ(a.useModule, c.useModule ? no(c.useModule) : 0);
        EXPECT_EQ(a.key, c.key);
        EXPECT_EQ(a.changeRows, 0);
        EXPECT_EQ(snapshot(), before);
    }
    // The manager holds the audit right of sales deliveries.
    EXPECT_EQ(audit("frmSaleOrder", CoveredSale, Manager, true).hint, 0);
}

TEST_F(OrderAudit, ApprovedStepsLetTheAuditThrough)
{
    db().Run(QStringLiteral("update OrderAuditProcedure set AuditFlag = 1 where ModuleNo = ? and OrderNo = ? and "
                            "SerialNo = 1"),
             {no("frmSalePlanOrder"), WaitingPlan});
    EXPECT_EQ(audit("frmSalePlanOrder", WaitingPlan, Admin, true).hint, hint("AuditHint_ApprovalNotFinished"));
    db().Run(QStringLiteral("update OrderAuditProcedure set AuditFlag = 1 where ModuleNo = ? and OrderNo = ?"),
             {no("frmSalePlanOrder"), WaitingPlan});
    EXPECT_EQ(audit("frmSalePlanOrder", WaitingPlan, Admin, true).hint, 0);
}

TEST_F(OrderAudit, UnauditThatWouldTakeStockBelowZeroIsRefused)
{
    // 20 came in with the receipt; 15 of them left since.
    db().Run(QStringLiteral("update Inventory set Quantity = 5 where WarehouseNo = 1 and GoodsNo = 2 and ColorNo = 1 "
                            "and SizeNo = 3"));
    const QString before = snapshot();
    const TAudit refused = audit("frmPurchaseOrder", Receipt, Admin, false);
    EXPECT_EQ(refused.hint, hint("FieldIsNotEnough"));
    EXPECT_EQ(refused.useModule, no("frmInventory"));
    EXPECT_EQ(refused.key, QStringLiteral("1,2,1,3"));
    EXPECT_EQ(refused.field, QStringLiteral("Quantity"));
    EXPECT_EQ(snapshot(), before);

    // With the 20 still there it goes, and the supplier is owed the receipt's 500 less.
    db().Run(QStringLiteral("update Inventory set Quantity = 20 where WarehouseNo = 1 and GoodsNo = 2 and "
                            "ColorNo = 1 and SizeNo = 3"));
    db().Run(QStringLiteral("update Supplier set UnFinishAmount = 900 where SupplierNo = ?"), {ReceiptSupplier});
    const TAudit a = audit("frmPurchaseOrder", Receipt, Admin, false);
    ASSERT_EQ(a.hint, 0);
    EXPECT_EQ(stock(1, 2, 1, 3), Money("0"));
    EXPECT_EQ(number(QStringLiteral("select UnFinishAmount from Supplier where SupplierNo = ?"), {ReceiptSupplier}),
              Money("400"));
    EXPECT_EQ((a.changes.at({no("frmSupplier"), QStringLiteral("UnFinishAmount")})), Money("-500"));
    // Audited again, it comes back.
    ASSERT_EQ(audit("frmPurchaseOrder", Receipt, Admin, true).hint, 0);
    EXPECT_EQ(stock(1, 2, 1, 3), Money("20"));
    EXPECT_EQ(number(QStringLiteral("select UnFinishAmount from Supplier where SupplierNo = ?"), {ReceiptSupplier}),
              Money("900"));
}

TEST_F(OrderAudit, ADeliveryFinishesItsSalesOrderAndLowersWhatIsStillToGoOut)
{
    // The sales order's row 7 (G003 1/2) wants 8, 4 delivered; 4 are still to go out of WH01.
    const struct {
        const char *delivered;
        const char *finished, *open, *flag, *stillToGo;
    } cases[] = {
        {"3", "7", "1", "0", "1"},
        {"4", "8", "0", "1", "0"},
        {"6", "10", "0", "1", "0"}, // more than ordered: the row takes it all, nothing goes below 0
    };
    const int plan = no("frmSalePlanOrder");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delivered);
        QTemporaryDir fresh;
        config.dataFolder = fresh.path();
        methods = std::make_unique<TAppServerMethods>(config);
        code = methods->Registry().FindByName(methods->DemoAccountSetName())->code;
        ASSERT_EQ(stock(1, 3, 1, 2, "WillOffQuantity"), Money("4"));
        db().Run(QStringLiteral("update SaleOrder set ParentOrderNo = ? where OrderNo = ?"), {SalesPlan, ShortSale});
        db().Run(QStringLiteral("update SaleOrderDetail set Quantity = ? where OrderNo = ? and SerialNo = 2"),
                 {QString::fromLatin1(c.delivered), ShortSale});
        // The delivery carries an item the sales order lacks (G001 1/5) and, in the last case,
        // more than ordered: here deliveries may go beyond their sales order.
        methods->Model().Metadata().Modules.GetModuleByNo(no("frmSaleOrder"))->AllowQuantityMoreThanParentQuantity =
            true;

        const TAudit a = audit("frmSaleOrder", ShortSale, Admin, true);
        ASSERT_EQ(a.hint, 0);
        auto row = [&](const char *field, int serial) {
            return value(QStringLiteral("select %1 from SalePlanOrderDetail where OrderNo = ? and SerialNo = ?")
                             .arg(QLatin1StringView(field)),
                         {SalesPlan, serial});
        };
        EXPECT_EQ(TCurrency::fromString(row("FinishQuantity", 7)), Money(c.finished));
        EXPECT_EQ(TCurrency::fromString(row("UnFinishQuantity", 7)), Money(c.open));
        EXPECT_EQ(row("DetailQuantityFinishFlag", 7), QString::fromLatin1(c.flag));
        // Row 8 (another size) and the first six rows are untouched.
        EXPECT_EQ(TCurrency::fromString(row("FinishQuantity", 8)), Money("4"));
        EXPECT_EQ(TCurrency::fromString(row("FinishQuantity", 1)), Money("10"));
        // Row 8 still waits, so the sales order is not finished.
        EXPECT_EQ(value(QStringLiteral("select QuantityFinishFlag from SalePlanOrder where OrderNo = ?"), {SalesPlan}),
                  QStringLiteral("0"));
        EXPECT_EQ(stock(1, 3, 1, 2, "WillOffQuantity"), Money(c.stillToGo));
        const TCurrency delivered = Money(c.delivered);
        // The sum over the rows: six rows of 10 and two of 4 finished before.
        EXPECT_EQ(number(QStringLiteral("select SumFinishQuantity from SalePlanOrder where OrderNo = ?"), {SalesPlan}),
                  TCurrency::fromRaw(Money("68").raw + delivered.raw));
        EXPECT_EQ((a.changes.at({plan, QStringLiteral("SumFinishQuantity")})), delivered);
        EXPECT_EQ((a.changes.at({no("frmInventory"), QStringLiteral("WillOffQuantity")})),
                  TCurrency::fromRaw(Money(c.stillToGo).raw - Money("4").raw));

        // The unaudit takes the delivery back from the sales order.
        ASSERT_EQ(audit("frmSaleOrder", ShortSale, Admin, false).hint, 0);
        EXPECT_EQ(TCurrency::fromString(row("FinishQuantity", 7)), Money("4"));
        EXPECT_EQ(TCurrency::fromString(row("UnFinishQuantity", 7)), Money("4"));
        EXPECT_EQ(row("DetailQuantityFinishFlag", 7), QStringLiteral("0"));
        EXPECT_EQ(stock(1, 3, 1, 2, "WillOffQuantity"), Money("4"));
        methods.reset(); // before its folder goes
    }
}

TEST_F(OrderAudit, TheLastOpenRowFinishesTheSalesOrder)
{
    // Rows 7 and 8 want 4 more each; one delivery of both finishes the whole order.
    db().Run(QStringLiteral("update SaleOrder set ParentOrderNo = ? where OrderNo = ?"), {SalesPlan, ShortSale});
    db().Run(QStringLiteral("update SaleOrderDetail set GoodsNo = 3, ColorNo = 1, SizeNo = 3, Quantity = 4 "
                            "where OrderNo = ? and SerialNo = 1"),
             {ShortSale});
    db().Run(QStringLiteral("update SaleOrderDetail set Quantity = 4 where OrderNo = ? and SerialNo = 2"), {ShortSale});
    ASSERT_EQ(audit("frmSaleOrder", ShortSale, Admin, true).hint, 0);
    EXPECT_EQ(value(QStringLiteral("select QuantityFinishFlag from SalePlanOrder where OrderNo = ?"), {SalesPlan}),
              QStringLiteral("1"));
    EXPECT_EQ(number(QStringLiteral("select SumUnFinishQuantity from SalePlanOrder where OrderNo = ?"), {SalesPlan}),
              Money("0"));
    ASSERT_EQ(audit("frmSaleOrder", ShortSale, Admin, false).hint, 0);
    EXPECT_EQ(value(QStringLiteral("select QuantityFinishFlag from SalePlanOrder where OrderNo = ?"), {SalesPlan}),
              QStringLiteral("0"));
    EXPECT_EQ(number(QStringLiteral("select SumUnFinishQuantity from SalePlanOrder where OrderNo = ?"), {SalesPlan}),
              Money("8"));
}

TEST_F(OrderAudit, AnAuditedSalesOrderWaitsToGoOutAndGivingUpItsRestTakesThatBack)
{
    const int plan = no("frmSalePlanOrder");
    // The waiting sales order of Beijing Youpin: G007 7/7..10 x20 and G008 2/8..10 x15, from WH01.
    db().Run(QStringLiteral("update OrderAuditProcedure set AuditFlag = 1 where ModuleNo = ? and OrderNo = ?"),
             {plan, WaitingPlan});
    db().Run(QStringLiteral("update SalePlanOrder set WarehouseNo = 1 where OrderNo = ?"), {WaitingPlan});
    ASSERT_EQ(stock(1, 7, 7, 7, "WillOffQuantity"), Money("0"));
    ASSERT_EQ(value(QStringLiteral("select count(*) from Inventory where GoodsNo = 8")), QStringLiteral("0"));

    // Not audited yet: nothing to give up.
    EXPECT_EQ(methods->InterfaceUpdateQuantityAbandonFinishFlag(version, code, plan, WaitingPlan, true), 0);

    const TAudit a = audit("frmSalePlanOrder", WaitingPlan, Admin, true);
    ASSERT_EQ(a.hint, 0);
    EXPECT_EQ(stock(1, 7, 7, 7, "WillOffQuantity"), Money("20"));
    EXPECT_EQ(stock(1, 7, 7, 10, "WillOffQuantity"), Money("20"));
    // A goods item the warehouse never held gets its row, with nothing in stock.
    EXPECT_EQ(stock(1, 8, 2, 9, "WillOffQuantity"), Money("15"));
    EXPECT_EQ(value(QStringLiteral("select Quantity from Inventory where WarehouseNo = 1 and GoodsNo = 8 and "
                                   "ColorNo = 2 and SizeNo = 9")),
              QString());
    // A sales order moves no stock and leaves the customer's amounts alone.
    const std::map<std::pair<int, QString>, TCurrency> expected{
        {{no("frmInventory"), QStringLiteral("WillOffQuantity")}, Money("125")}};
    EXPECT_EQ(a.changes, expected);

    const struct {
        bool flag;
        qint32 changed;
        const char *stillToGo;
    } steps[] = {{true, 1, "0"}, {true, 0, "0"}, {false, 1, "20"}, {false, 0, "20"}};
    for (const auto &s : steps) {
        SCOPED_TRACE(std::to_string(s.flag) + " " + std::to_string(s.changed));
        EXPECT_EQ(methods->InterfaceUpdateQuantityAbandonFinishFlag(version, code, plan, WaitingPlan, s.flag),
                  s.changed);
        EXPECT_EQ(value(QStringLiteral("select QuantityAbandonFinishFlag from SalePlanOrder where OrderNo = ?"),
                        {WaitingPlan}),
                  s.flag ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(stock(1, 7, 7, 7, "WillOffQuantity"), Money(s.stillToGo));
    }

    // Given up, the order no longer waits: unauditing it takes nothing more off.
    ASSERT_EQ(methods->InterfaceUpdateQuantityAbandonFinishFlag(version, code, plan, WaitingPlan, true), 1);
    ASSERT_EQ(audit("frmSalePlanOrder", WaitingPlan, Admin, false).hint, 0);
    EXPECT_EQ(stock(1, 7, 7, 7, "WillOffQuantity"), Money("0"));
}

TEST_F(OrderAudit, GivingUpTheRestOfAFinishedOrderChangesNothing)
{
    const int plan = no("frmSalePlanOrder");
    db().Run(QStringLiteral("update SalePlanOrder set QuantityFinishFlag = 1 where OrderNo = ?"), {SalesPlan});
    const QString before = snapshot();
    EXPECT_EQ(methods->InterfaceUpdateQuantityAbandonFinishFlag(version, code, plan, SalesPlan, true), 0);
    EXPECT_EQ(methods->InterfaceUpdateQuantityAbandonFinishFlag(version, code, plan, 2406189999, true), 0);
    EXPECT_EQ(snapshot(), before);
    // Unfinished again, the rest of rows 7 and 8 (4 each) stops waiting to go out.
    db().Run(QStringLiteral("update SalePlanOrder set QuantityFinishFlag = 0, WarehouseNo = 1 where OrderNo = ?"),
             {SalesPlan});
    EXPECT_EQ(methods->InterfaceUpdateQuantityAbandonFinishFlag(version, code, plan, SalesPlan, true), 1);
    EXPECT_EQ(stock(1, 3, 1, 2, "WillOffQuantity"), Money("0"));
    EXPECT_EQ(stock(1, 3, 1, 3, "WillOffQuantity"), Money("0"));
}

// ---- 52: item quantities of two orders ---------------------------------------------------

TEST_F(OrderAudit, ItemQuantitiesOfTwoOrdersCompareByEveryOperator)
{
    // The delivery 2406120001 against its sales order 2406100001, made to differ: the sales
    // order loses its G001 1/2 row and gains G012 2/2 x2; the delivery gains G005 2/2 x1.
    db().Run(QStringLiteral("delete from SalePlanOrderDetail where OrderNo = ? and GoodsNo = 1 and ColorNo = 1 and "
                            "SizeNo = 2"),
             {SalesPlan});
    db().Run(QStringLiteral("insert into SalePlanOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                            "values (?, 9, 12, 2, 2, 2)"),
             {SalesPlan});
    db().Run(QStringLiteral("insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                            "values (?, 9, 5, 2, 2, 1)"),
             {DeliveredSale});
    // And one item in two rows of the delivery: 3 + 7 make its 10.
    db().Run(QStringLiteral("update SaleOrderDetail set Quantity = 3 where OrderNo = ? and GoodsNo = 1 and "
                            "ColorNo = 2 and SizeNo = 4"),
             {DeliveredSale});
    db().Run(QStringLiteral("insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                            "values (?, 10, 1, 2, 4, 7)"),
             {DeliveredSale});
    const TModuleClass &sale = methods->Model().Module(no("frmSaleOrder"));
    ASSERT_EQ(sale.DetailUseKeyField, QStringLiteral("GoodsNo,ColorNo,SizeNo"));

    // Items as "goods/colour/size=delivered:ordered".
    const QStringList equal{"1/1/3=10:10", "1/1/4=10:10", "1/2/2=10:10", "1/2/3=10:10", "1/2/4=10:10"};
    const QStringList more{"1/1/2=10:0", "5/2/2=1:0"};
    const QStringList less{"3/1/2=4:8", "3/1/3=4:8", "12/2/2=0:2"};
    const struct {
        const char *op;
        QStringList items;
    } cases[] = {
        {"=", equal},
        {"<>", more + less},
        {">", more},
        {">=", equal + more},
        {"<", less},
        {"<=", equal + less},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        const TRpcPacket packet = methods->GetDifferenceQuantityBetweenTwoOrderDetail(
            version, code, no("frmSaleOrder"), no("frmSalePlanOrder"), DeliveredSale, SalesPlan, operatorNo(c.op));
        const std::optional<QByteArray> bytes = DecompressVariantData(packet);
        ASSERT_TRUE(bytes.has_value());
        TClientDataSet rows;
        rows.SetData(*bytes);
        EXPECT_EQ(rows.FieldNames(), (QStringList{"GoodsNo", "ColorNo", "SizeNo", "Quantity1", "Quantity2"}));
        QStringList got;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            got << QStringLiteral("%1/%2/%3=%4:%5")
                       .arg(rows.FieldByName(QStringLiteral("GoodsNo")).AsString(),
                            rows.FieldByName(QStringLiteral("ColorNo")).AsString(),
                            rows.FieldByName(QStringLiteral("SizeNo")).AsString(),
                            rows.FieldByName(QStringLiteral("Quantity1")).AsCurrency().toString(),
                            rows.FieldByName(QStringLiteral("Quantity2")).AsCurrency().toString());
        }
        std::set<QString> gotSet(got.begin(), got.end()), wanted(c.items.begin(), c.items.end());
        EXPECT_EQ(gotSet, wanted);
        EXPECT_EQ(got.size(), c.items.size()) << "an item is answered once";
    }
}

TEST_F(OrderAudit, ComparingWithAMissingOrderCountsItsSideAsZero)
{
    const TRpcPacket packet = methods->GetDifferenceQuantityBetweenTwoOrderDetail(
        version, code, no("frmSaleOrder"), no("frmSalePlanOrder"), CoveredSale, 2406189999, operatorNo(">"));
    TClientDataSet rows;
    rows.SetData(*DecompressVariantData(packet));
    EXPECT_EQ(rows.RecordCount(), 2);
    for (rows.First(); !rows.Eof(); rows.Next())
        EXPECT_EQ(rows.FieldByName(QStringLiteral("Quantity2")).AsCurrency(), Money("0"));
}

TEST_F(OrderAudit, ComparingRefusesOperatorsThatDoNotCompareQuantities)
{
    for (int op : {operatorNo("Between"), operatorNo("**ABC**"), 999}) {
        SCOPED_TRACE(op);
        EXPECT_THROW(methods->GetDifferenceQuantityBetweenTwoOrderDetail(version, code, no("frmSaleOrder"),
                                                                        no("frmSalePlanOrder"), DeliveredSale,
                                                                        SalesPlan, op),
                     EServerError);
    }
}

TEST_F(OrderAudit, MaterialOrdersMoveTheMaterialStock)
{
    // The material receipt 2406070001 brought 600 of material 1, 3000 of material 5 and 30 of
    // material 7 into material warehouse 1; 240 of material 1 went to production since, so
    // taking the receipt back would leave -240.
    constexpr qint64 MaterialReceipt = 2406070001;
    const QString before = snapshot();
    const TAudit refused = audit("frmPurchaseMaterialOrder", MaterialReceipt, Admin, false);
    EXPECT_EQ(refused.hint, hint("FieldIsNotEnough"));
    EXPECT_EQ(refused.useModule, no("frmMaterialInventory"));
    EXPECT_EQ(refused.key, QStringLiteral("1,1"));
    EXPECT_EQ(refused.field, QStringLiteral("Quantity"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(number(QStringLiteral("select Quantity from MaterialInventory where MaterialWarehouseNo = 1 and "
                                    "MaterialNo = 5")),
              Money("3000"));

    // With what it brought still there (600 of material 1, 30 of material 7), it goes.
    db().Run(QStringLiteral("update MaterialInventory set Quantity = 600 where MaterialWarehouseNo = 1 and "
                            "MaterialNo = 1"));
    db().Run(QStringLiteral("update MaterialInventory set Quantity = 30 where MaterialWarehouseNo = 1 and "
                            "MaterialNo = 7"));
    const TAudit a = audit("frmPurchaseMaterialOrder", MaterialReceipt, Admin, false);
    ASSERT_EQ(a.hint, 0);
    EXPECT_EQ(number(QStringLiteral("select Quantity from MaterialInventory where MaterialWarehouseNo = 1 and "
                                    "MaterialNo = 1")),
              Money("0"));
    EXPECT_EQ(number(QStringLiteral("select Quantity from MaterialInventory where MaterialWarehouseNo = 1 and "
                                    "MaterialNo = 5")),
              Money("0"));
    EXPECT_EQ((a.changes.at({no("frmMaterialInventory"), QStringLiteral("Quantity")})), Money("-3630"));
}
