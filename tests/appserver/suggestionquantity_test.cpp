// The stand-in's order suggestion over the demo account set: the quantity of a warehouse's
// SKU sold over the last days (audited sales less audited returns, other warehouses, unaudited
// orders and days outside the window left out), the suggested quantity rounded up exactly,
// never below 0 and never past the upper stock limit, the report's rows narrowed by a bare
// "WarehouseTypeNo", and the refusals: days not above 0, a report that suggests nothing, a
// where text that is no sound condition.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const char *const PurchaseSuggestion = "frmReportInventoryChangeAndPurchaseSuggestion";
const char *const AllocationSuggestion = "frmReportInventoryChangeAndAllocationSuggestion";

// The stock row the quantity cases use: G011 (colour 1, size 13) in WH01, which the demo
// never sells.
constexpr int Warehouse = 1, Goods = 11, Color = 1, Size = 13;
constexpr qint64 TemplateSale = 2406120001;   // audited sale of WH01
constexpr qint64 TemplateReturn = 2406190001; // a return of that sale

class SuggestionQuantity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
        methods->Clock().Stop(QDateTime(QDate(2024, 6, 20), QTime(10, 0, 0)));
    }

    qint32 no(const char *moduleCode) const
    {
        const TModuleClass *m =
            methods->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    TSqliteDatabase &db() { return methods->Store().Database(code); }
    QString value(const QString &sql)
    {
        TSqliteStatement st = db().Prepare(sql);
        return st.Step() ? (st.IsNull(0) ? QString() : st.Text(0)) : QStringLiteral("<no row>");
    }

    // The reply's rows.
    std::unique_ptr<TClientDataSet> Suggest(const char *module, const QString &where, int lastDays,
                                            int transportationDays)
    {
        qint32 version = 653;
        const TRpcPacket reply = methods->InterfaceGetSuggestionQuantity(version, code, no(module), where,
                                                                         lastDays, transportationDays);
        auto rows = std::make_unique<TClientDataSet>();
        const TPacketVariant bytes = DecompressVariantData(reply);
        EXPECT_TRUE(bytes.has_value());
        if (bytes)
            rows->SetData(*bytes);
        return rows;
    }
    // The sold and suggested quantities of the test's stock row, "sold/suggested".
    QString Quantities(int lastDays, int transportationDays)
    {
        auto rows = Suggest(PurchaseSuggestion, QString(), lastDays, transportationDays);
        for (rows->First(); !rows->Eof(); rows->Next())
            if (rows->FieldByName(QStringLiteral("WarehouseNo")).AsInteger() == Warehouse &&
                rows->FieldByName(QStringLiteral("GoodsNo")).AsInteger() == Goods &&
                rows->FieldByName(QStringLiteral("ColorNo")).AsInteger() == Color &&
                rows->FieldByName(QStringLiteral("SizeNo")).AsInteger() == Size)
                return rows->FieldByName(QStringLiteral("SaleQuantity")).AsCurrency().toString() + u'/' +
                       rows->FieldByName(QStringLiteral("SuggestionQuantity")).AsCurrency().toString();
        return QStringLiteral("<no row>");
    }

    // A copy of an order (master and its first detail row) under another number, with changes.
    void CopyOrder(const QString &table, qint64 from, qint64 to, const QString &masterChanges,
                   const QString &detailChanges)
    {
        db().Exec(
            QStringLiteral("create temp table m as select * from %1 where OrderNo=%2;"
                           "update m set OrderNo=%3, %4;"
                           "insert into %1 select * from m; drop table m;"
                           "create temp table d as select * from %1Detail where OrderNo=%2 and SerialNo=1;"
                           "update d set OrderNo=%3, %5;"
                           "insert into %1Detail select * from d; drop table d;")
                .arg(table)
                .arg(from)
                .arg(to)
                .arg(masterChanges, detailChanges));
    }
    // A sale of the test's SKU.
    void Sale(qint64 orderNo, const char *date, int quantity, bool audited = true, int warehouse = Warehouse)
    {
        CopyOrder(QStringLiteral("SaleOrder"), TemplateSale, orderNo,
                  QStringLiteral("OrderDate='%1', AuditFlag=%2, WarehouseNo=%3")
                      .arg(QLatin1StringView(date))
                      .arg(audited ? 1 : 0)
                      .arg(warehouse),
                  QStringLiteral("GoodsNo=%1, ColorNo=%2, SizeNo=%3, Quantity=%4")
                      .arg(Goods)
                      .arg(Color)
                      .arg(Size)
                      .arg(quantity));
    }
    // A return of the test's SKU; it has no warehouse of its own but its sale's.
    void Return(qint64 orderNo, qint64 saleNo, const char *date, int quantity)
    {
        CopyOrder(QStringLiteral("SaleReturnOrder"), TemplateReturn, orderNo,
                  QStringLiteral("OrderDate='%1', AuditFlag=1, ParentOrderNo=%2")
                      .arg(QLatin1StringView(date))
                      .arg(saleNo),
                  QStringLiteral("GoodsNo=%1, ColorNo=%2, SizeNo=%3, Quantity=%4")
                      .arg(Goods)
                      .arg(Color)
                      .arg(Size)
                      .arg(quantity));
    }
    // Stock 40, 3 to come, 5 to go (38 in all), limits 50 and `upper`.
    void Stock(int quantity = 40, int upper = 500)
    {
        db().Exec(
            QStringLiteral("update Inventory set Quantity=%1, WillToQuantity=3, WillOffQuantity=5 "
                           "where WarehouseNo=%2 and GoodsNo=%3 and ColorNo=%4 and SizeNo=%5;"
                           "update Goods set MinQuantityLimit=50, MaxQuantityLimit=%6 where GoodsNo=%3;")
                .arg(quantity)
                .arg(Warehouse)
                .arg(Goods)
                .arg(Color)
                .arg(Size)
                .arg(upper));
    }
    // 24 sold over the 30 days up to the clock's day; around them what never counts.
    void Sales()
    {
        Sale(2406209001, "2024-06-20", 20);
        Sale(2405229001, "2024-05-22", 10); // the first of the 30 days
        Return(2406189001, 2406209001, "2024-06-18", 6);
        Sale(2405219001, "2024-05-21", 7);          // a day too early
        Sale(2406159001, "2024-06-15", 5, false);   // not audited
        Sale(2406159002, "2024-06-15", 9, true, 2); // another warehouse
        Sale(2406219001, "2024-06-21", 4);          // after today
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
};

TEST_F(SuggestionQuantity, SalesOfTheLastDaysGiveTheRateAndTheSuggestionIsRoundedUpExactly)
{
    Stock();
    Sales();
    const struct {
        int lastDays, transportationDays;
        const char *expected;
    } cases[] = {
        // 24 / 30 × 7 = 5.6; 5.6 + 50 − 38 = 17.6 → 18
        {30, 7, "24/18"},
        // 24 / 30 × 5 = 4 exactly: 16, not 17
        {30, 5, "24/16"},
        // today only: 20 sold, 20 × 7 + 12 = 152
        {1, 7, "20/152"},
        // the sale on the first of 30 days drops out on 29 days: 14 / 29 × 29 + 12 = 26
        {29, 29, "14/26"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Quantities(c.lastDays, c.transportationDays), QLatin1StringView(c.expected));
    }
}

TEST_F(SuggestionQuantity, TheSuggestionNeverGoesBelowZeroNorTakesTheStockPastItsUpperLimit)
{
    Sales();
    const struct {
        int stock, upper, lastDays, transportationDays;
        const char *expected;
    } cases[] = {
        // 24 + 12 = 36, but only 60 − 38 = 22 fit
        {40, 60, 30, 30, "24/22"},
        // no upper limit: all 36
        {40, 0, 30, 30, "24/36"},
        // stock enough for the rate and the lower limit
        {200, 500, 30, 7, "24/0"},
        // the stock is past the upper limit already
        {40, 30, 30, 30, "24/0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        Stock(c.stock, c.upper);
        EXPECT_EQ(Quantities(c.lastDays, c.transportationDays), QLatin1StringView(c.expected));
    }
}

TEST_F(SuggestionQuantity, ABareWarehouseTypeNoNarrowsTheRowsToThatKindOfWarehouse)
{
    const struct {
        const char *module;
        int kind;
    } cases[] = {{PurchaseSuggestion, 1}, {AllocationSuggestion, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        auto rows = Suggest(c.module, QStringLiteral("WarehouseTypeNo=%1").arg(c.kind), 30, 7);
        const QString expected =
            value(QStringLiteral("select count(*) from Inventory i join Warehouse w on "
                                 "w.WarehouseNo=i.WarehouseNo where w.WarehouseTypeNo=%1")
                      .arg(c.kind));
        EXPECT_EQ(QString::number(rows->RecordCount()), expected);
        ASSERT_GT(rows->RecordCount(), 0);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            EXPECT_EQ(rows->FieldByName(QStringLiteral("WarehouseTypeNo")).AsInteger(), c.kind);
            EXPECT_FALSE(rows->FieldByName(QStringLiteral("CheckedFlag")).AsBoolean());
        }
    }
    // With the report screen's own condition before it, and the SKU of each row.
    auto rows =
        Suggest(PurchaseSuggestion, QStringLiteral(" and a.WarehouseNo=1 and WarehouseTypeNo=1"), 30, 7);
    ASSERT_GT(rows->RecordCount(), 0);
    bool seen = false;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        EXPECT_EQ(rows->FieldByName(QStringLiteral("WarehouseNo")).AsInteger(), 1);
        if (rows->FieldByName(QStringLiteral("GoodsNo")).AsInteger() == 1 &&
            rows->FieldByName(QStringLiteral("ColorNo")).AsInteger() == 1 &&
            rows->FieldByName(QStringLiteral("SizeNo")).AsInteger() == 2) {
            seen = true;
            EXPECT_EQ(rows->FieldByName(QStringLiteral("SKU")).AsString(), QStringLiteral("G001-01-M"));
            EXPECT_EQ(rows->FieldByName(QStringLiteral("SupplierNo")).AsInteger(), 1);
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(SuggestionQuantity, DaysNotAboveZeroAnotherReportAndUnsoundWhereTextsAreRefused)
{
    const QString goods = value(QStringLiteral("select count(*) from Goods"));
    qint32 version = 653;
    const struct {
        const char *what;
        qint32 module;
        QString where;
        int lastDays, transportationDays;
    } cases[] = {
        {"no days of sales", no(PurchaseSuggestion), QString(), 0, 7},
        {"negative days of sales", no(PurchaseSuggestion), QString(), -3, 7},
        {"no days of transport", no(AllocationSuggestion), QString(), 30, 0},
        {"negative days of transport", no(AllocationSuggestion), QString(), 30, -1},
        {"a report that suggests nothing", no("frmReportSaleOrder"), QString(), 30, 7},
        {"an unbalanced text", no(PurchaseSuggestion), QStringLiteral("1=1) or (1=1"), 30, 7},
        {"a second statement", no(PurchaseSuggestion), QStringLiteral("1=1; delete from Goods"), 30, 7},
        {"a comment hiding the rest", no(PurchaseSuggestion), QStringLiteral("WarehouseTypeNo=1 --"), 30, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(methods->InterfaceGetSuggestionQuantity(version, code, c.module, c.where, c.lastDays,
                                                             c.transportationDays),
                     EAppError);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from Goods")), goods);
}

} // namespace
