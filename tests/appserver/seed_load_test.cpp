// Loading the seed into SQLite and growing it: all tables in one transaction, typed columns,
// keys enforced, a failed load that leaves nothing behind, and a scaler that adds exactly the
// rows asked for, the same rows every time.
#include "appserver/seed/seeddatemove.h"
#include "appserver/seed/seedloader.h"
#include "appserver/seed/seedmetatable.h"
#include "appserver/seed/seedscaler.h"
#include "appserver/sql/sqladapter.h"
#include "metadata/core/metadatabuilder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <sqlite3.h>

namespace {

const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
    return seed;
}

class TDb {
public:
    TDb() { sqlite3_open(":memory:", &m_db); }
    ~TDb() { sqlite3_close(m_db); }
    sqlite3 *get() const { return m_db; }

    // The first column of the first row as text; empty when there is none.
    QString One(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db) << " in " << sql.toStdString();
        QString out;
        if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    qint64 Count(const QString &table) const { return One(QStringLiteral("select count(*) from \"%1\"").arg(table)).toLongLong(); }
    bool Exec(const char *sql) const { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *m_db = nullptr;
};

TEST(SeedLoad, LoadsEveryTableOfTheAccountSetWithItsRowsTypesAndKeys)
{
    TDb db;
    const TSeedLoadResult loaded = TSeedLoader(Seed()).Load(db.get(), TSeedLoader::AccountSetKinds());
    int tables = 0;
    qint64 rows = 0;
    for (const TSeedTable &t : Seed().Tables()) {
        if (Seed().SchemaOf(t).Kind == TSeedTableKind::Setting)
            continue;
        ++tables;
        rows += qint64(t.Rows.size());
        EXPECT_EQ(db.Count(Seed().SchemaOf(t).Name), qint64(t.Rows.size())) << t.Name.toStdString();
    }
    EXPECT_EQ(loaded.Tables, tables);
    EXPECT_EQ(loaded.Rows, rows);
    EXPECT_EQ(db.One(QStringLiteral("select count(*) from sqlite_master where name='StandInSetting'")), u"0");

    // Declared types can be read back; values are stored by type.
    EXPECT_EQ(db.One(QStringLiteral("select type from pragma_table_info('Goods') where name='SalePrice'")),
              u"numeric(18,2)");
    EXPECT_EQ(db.One(QStringLiteral("select typeof(GoodsNo) from Goods limit 1")), u"integer");
    EXPECT_EQ(db.One(QStringLiteral("select typeof(CompanyLogo) from Company")), u"blob");
    EXPECT_EQ(db.One(QStringLiteral("select hex(substr(CompanyLogo,1,4)) from Company")), u"89504E47"); // PNG
    EXPECT_EQ(db.One(QStringLiteral("select OrderDate from SaleOrder limit 1")), u"2024-06-12");
    // Keys hold: a second row with a used key is refused.
    EXPECT_FALSE(db.Exec("insert into Color (ColorNo, ColorCode, ColorName) values (1, 'X', 'X')"));
    EXPECT_FALSE(db.Exec("insert into GoodsSKU (GoodsNo, ColorNo, SizeNo, SKU) values (1, 1, 1, 'X')"));
}

TEST(SeedLoad, AFailedLoadLeavesTheDatabaseAsItWas)
{
    TDb db;
    // A colour that the seed also has: the load stops at the Color table and rolls back.
    ASSERT_TRUE(db.Exec("create table Color (ColorNo int primary key, ColorCode varchar(255))"));
    ASSERT_TRUE(db.Exec("insert into Color values (2, 'XX')"));
    const QString before = db.One(QStringLiteral("select count(*) from sqlite_master"));
    try {
        TSeedLoader(Seed()).Load(db.get(), TSeedLoader::AccountSetKinds());
        ADD_FAILURE() << "loaded over a conflicting row";
    } catch (const ESeedError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Color.tsv, line 3"))) << e.message().toStdString();
    }
    EXPECT_EQ(db.One(QStringLiteral("select count(*) from sqlite_master")), before);
    EXPECT_EQ(db.Count(QStringLiteral("Color")), 1);
    EXPECT_EQ(db.One(QStringLiteral("select count(*) from pragma_table_info('Color')")), u"2");
}

TEST(SeedLoad, AnExistingTableGainsTheColumnsItLacks)
{
    TDb db;
    ASSERT_TRUE(db.Exec("create table Color (ColorNo int primary key)"));
    TSeedLoader(Seed()).Load(db.get(), {TSeedTableKind::Business});
    EXPECT_EQ(db.Count(QStringLiteral("Color")), qint64(Seed().Table(QStringLiteral("Color"))->Rows.size()));
    EXPECT_EQ(db.One(QStringLiteral("select ColorName from Color where ColorNo=1")), QStringLiteral("白色"));
    // Only the kinds asked for.
    EXPECT_EQ(db.One(QStringLiteral("select count(*) from sqlite_master where name='ModuleField'")), u"0");
}

QByteArray Fingerprint(const TDb &db)
{
    return QCryptographicHash::hash(
        (db.One(QStringLiteral("select group_concat(GoodsNo||GoodsCode||GoodsName||ColorCount||SizeCount, ';')"
                               " from (select * from Goods order by GoodsNo)")) +
         db.One(QStringLiteral("select group_concat(SKU, ';') from (select SKU from GoodsSKU order by SKU)")) +
         db.One(QStringLiteral("select group_concat(CustomerCode, ';') from (select CustomerCode from Customer order by 1)")))
            .toUtf8(),
        QCryptographicHash::Sha256);
}

TEST(SeedLoad, TheScalerAddsExactlyTheRowsAskedForTheSameEveryTime)
{
    TDb a, b;
    for (TDb *db : {&a, &b})
        TSeedLoader(Seed()).Load(db->get(), TSeedLoader::AccountSetKinds());
    const qint64 goods = a.Count(QStringLiteral("Goods")), skus = a.Count(QStringLiteral("GoodsSKU")),
                 customers = a.Count(QStringLiteral("Customer"));
    const TSeedScale scale{50, 333, 7};
    const TSeedScaleResult grown = ScaleDemoAccountSet(a.get(), scale);
    ScaleDemoAccountSet(b.get(), scale);
    EXPECT_EQ(grown.Goods, 50);
    EXPECT_EQ(grown.Skus, 333);
    EXPECT_EQ(grown.Customers, 7);
    EXPECT_EQ(a.Count(QStringLiteral("Goods")), goods + 50);
    EXPECT_EQ(a.Count(QStringLiteral("GoodsSKU")), skus + 333);
    EXPECT_EQ(a.Count(QStringLiteral("Customer")), customers + 7);
    EXPECT_EQ(Fingerprint(a), Fingerprint(b));
    // Every SKU text is unique, each goods' counts match its SKU rows, and every SKU names a
    // colour and a size of its goods' size type.
    EXPECT_EQ(a.One(QStringLiteral("select count(distinct SKU) from GoodsSKU")).toLongLong(), skus + 333);
    EXPECT_EQ(a.One(QStringLiteral("select count(*) from Goods g where ColorCount*SizeCount < "
                                   "(select count(*) from GoodsSKU s where s.GoodsNo=g.GoodsNo)")),
              u"0");
    EXPECT_EQ(a.One(QStringLiteral("select count(*) from GoodsSKU s join Goods g on s.GoodsNo=g.GoodsNo "
                                   "left join SizeGroup z on z.SizeTypeNo=g.SizeTypeNo and z.SizeNo=s.SizeNo "
                                   "left join Color c on c.ColorNo=s.ColorNo where z.SizeNo is null or c.ColorNo is null")),
              u"0");
}

TEST(SeedLoad, TheScalerRefusesCountsItCannotMeet)
{
    TDb db;
    TSeedLoader(Seed()).Load(db.get(), TSeedLoader::AccountSetKinds());
    const qint64 goods = db.Count(QStringLiteral("Goods"));
    const TSeedScale refused[] = {{1, 10000, 0}, {0, 5, 0}, {-1, 0, 0}};
    for (const TSeedScale &s : refused) {
        SCOPED_TRACE(s.Goods);
        EXPECT_THROW(ScaleDemoAccountSet(db.get(), s), ESeedError);
        EXPECT_EQ(db.Count(QStringLiteral("Goods")), goods);
    }
}

// Goods with as many SKUs as the roomiest size type holds all take that type: the smaller
// types would repeat a colour and size. One more SKU per goods is refused.
TEST(SeedLoad, TheScalerFillsGoodsUpToTheRoomiestSizeType)
{
    TDb db;
    TSeedLoader(Seed()).Load(db.get(), TSeedLoader::AccountSetKinds());
    const qint64 room = db.One(QStringLiteral("select (select count(*) from Color) * max(n) from "
                                              "(select count(*) n from SizeGroup group by SizeTypeNo)"))
                            .toLongLong();
    ASSERT_GT(room, 1);
    const qint64 goods = db.Count(QStringLiteral("Goods")), skus = db.Count(QStringLiteral("GoodsSKU"));
    EXPECT_THROW(ScaleDemoAccountSet(db.get(), TSeedScale{2, 2 * room + 1, 0}), ESeedError);
    EXPECT_EQ(db.Count(QStringLiteral("Goods")), goods);
    const TSeedScaleResult grown = ScaleDemoAccountSet(db.get(), TSeedScale{3, 3 * room, 0});
    EXPECT_EQ(grown.Skus, 3 * room);
    EXPECT_EQ(db.Count(QStringLiteral("GoodsSKU")), skus + 3 * room);
}

// A fingerprint of the sale orders and their rows.
QString SaleOrderPrint(const TDb &db)
{
    return db.One(QStringLiteral("select group_concat(OrderNo||OrderDate||CreatorNo||CustomerNo||SumAmount, ';') from "
                                 "(select * from SaleOrder order by OrderNo)")) +
           db.One(QStringLiteral("select group_concat(OrderNo||SerialNo||GoodsNo||ColorNo||SizeNo||Quantity||Amount, "
                                 "';') from (select * from SaleOrderDetail order by OrderNo, SerialNo)"));
}

TEST(SeedLoad, TheScaledSaleOrdersFollowTheDemosRules)
{
    TDb a, b;
    for (TDb *db : {&a, &b})
        TSeedLoader(Seed()).Load(db->get(), TSeedLoader::AccountSetKinds());
    const qint64 orders = a.Count(QStringLiteral("SaleOrder")), rows = a.Count(QStringLiteral("SaleOrderDetail"));
    const QString demoOrders = a.One(QStringLiteral("select group_concat(OrderNo) from SaleOrder"));
    // The month of the demo's own sale orders.
    const QString month = a.One(QStringLiteral("select min(substr(OrderDate, 1, 7)) from SaleOrder"));
    ASSERT_EQ(month, a.One(QStringLiteral("select max(substr(OrderDate, 1, 7)) from SaleOrder")));
    const int days = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate).daysInMonth();

    TSeedScale scale{0, 0, 0, 3000, 1000};
    const TSeedScaleResult grown = ScaleDemoAccountSet(a.get(), scale);
    ScaleDemoAccountSet(b.get(), scale);
    EXPECT_EQ(grown.SaleOrders, 3001);
    EXPECT_EQ(grown.SaleOrderRows, 3 * 3000 + 1000);
    EXPECT_EQ(a.Count(QStringLiteral("SaleOrder")), orders + 3001);
    EXPECT_EQ(a.Count(QStringLiteral("SaleOrderDetail")), rows + 3 * 3000 + 1000);
    EXPECT_EQ(SaleOrderPrint(a), SaleOrderPrint(b));

    const QString added = QStringLiteral(" from SaleOrder o where o.OrderNo not in (%1)").arg(demoOrders);
    const QString detailRows = QStringLiteral("(select count(*) from SaleOrderDetail d where d.OrderNo = o.OrderNo)");
    // The large order is the last one; every other new order has three rows.
    EXPECT_EQ(a.One(QStringLiteral("select max(OrderNo) from SaleOrder")), QString::number(grown.LargeSaleOrderNo));
    EXPECT_EQ(a.One(QStringLiteral("select count(*)") + added + QStringLiteral(" and ") + detailRows + " = 3"), u"3000");
    EXPECT_EQ(a.One(QStringLiteral("select %1 from SaleOrder o where OrderNo = %2").arg(detailRows).arg(grown.LargeSaleOrderNo)),
              u"1000");
    // Every day of the month, numbered by its day as the demo numbers: YYMMDD and a counter.
    EXPECT_EQ(a.One(QStringLiteral("select count(*)") + added + QStringLiteral(" and substr(OrderDate, 1, 7) <> '%1'").arg(month)),
              u"0");
    EXPECT_EQ(a.One(QStringLiteral("select count(distinct OrderDate)") + added), QString::number(days));
    EXPECT_EQ(a.One(QStringLiteral("select count(*) from SaleOrder where OrderNo / 10000 <> "
                                   "cast(replace(substr(OrderDate, 3, 8), '-', '') as integer) "
                                   "or OrderNo % 10000 = 0")),
              u"0");
    // Existing customers, SKUs and employees who may make sale orders; not audited.
    const char *none[] = {
        "select count(*) from SaleOrder o where not exists (select 1 from Customer c where c.CustomerNo = o.CustomerNo)",
        "select count(*) from SaleOrderDetail d where not exists (select 1 from GoodsSKU s where s.GoodsNo = d.GoodsNo "
        "and s.ColorNo = d.ColorNo and s.SizeNo = d.SizeNo)",
        "select count(*) from SaleOrderDetail d join Goods g on g.GoodsNo = d.GoodsNo where ifnull(g.StopFlag, 0) <> 0",
        "select count(*) from (select OrderNo from SaleOrderDetail group by OrderNo, GoodsNo, ColorNo, SizeNo "
        "having count(*) > 1 and (select count(*) from SaleOrderDetail x where x.OrderNo = SaleOrderDetail.OrderNo) = 3)",
        // Sums in cents: each row's amount is its quantity at its price, split into the part
        // before tax and the tax; the header's sums are its rows'.
        "select count(*) from SaleOrderDetail where round(Amount * 100) <> round(Quantity * Price * 100) "
        "or round(PreTaxAmount * 100) + round(TaxAmount * 100) <> round(Amount * 100) "
        "or abs(round(Amount * 100) * 100 - round(PreTaxAmount * 100) * (100 + TaxRate)) > (100 + TaxRate) / 2 + 1",
        "select count(*) from SaleOrder o where round(SumQuantity * 1000) <> (select round(sum(Quantity) * 1000) "
        "from SaleOrderDetail d where d.OrderNo = o.OrderNo) or round(SumAmount * 100) <> (select round(sum(Amount) "
        "* 100) from SaleOrderDetail d where d.OrderNo = o.OrderNo) or round(SumPreTaxAmount * 100) <> (select "
        "round(sum(PreTaxAmount) * 100) from SaleOrderDetail d where d.OrderNo = o.OrderNo) or round(SumTaxAmount * "
        "100) <> (select round(sum(TaxAmount) * 100) from SaleOrderDetail d where d.OrderNo = o.OrderNo) or "
        "round(TotalAmount * 100) <> round((SumAmount + ifnull(OtherExpense, 0)) * 100)",
    };
    for (const char *sql : none) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(a.One(QString::fromUtf8(sql)), u"0");
    }
    // Made by employees granted the module; of the demo's own orders also by the system
    // administrator, who holds every right without rows.
    EXPECT_EQ(a.One(QStringLiteral("select count(*) from SaleOrder o where not exists (select 1 from "
                                   "EmployeeModuleRight r join Module m on m.ModuleNo = r.ModuleNo where m.ModuleCode = "
                                   "'frmSaleOrder' and r.EmployeeNo = o.CreatorNo and r.EnabledFlag = 1) and not "
                                   "(o.OrderNo in (%1) and exists (select 1 from Employee e where e.EmployeeNo = "
                                   "o.CreatorNo and e.SystemFlag = 1))")
                        .arg(demoOrders)),
              u"0");
    EXPECT_EQ(a.One(QStringLiteral("select count(*)") + added + QStringLiteral(" and ifnull(AuditFlag, 0) = 0")),
              u"3001");
}

TEST(SeedLoad, AddedOrdersFollowTheDemoMovedToAnotherMonth)
{
    // The run command moves the demo to the current month; the added orders go with it.
    TSeedSet moved = Seed();
    ASSERT_GT(MoveSeedDatesToMonth(moved, QDate(2026, 12, 1)), 0);
    TDb db;
    TSeedLoader(moved).Load(db.get(), TSeedLoader::AccountSetKinds());
    const char *tables[] = {"PurchaseOrder", "SaleOrder", "OtherToWarehouseOrder", "OtherOffWarehouseOrder"};
    ASSERT_TRUE(db.Exec("create temp table DemoOrder (TableName text, OrderNo integer)"));
    for (const char *t : tables)
        ASSERT_TRUE(db.Exec(QStringLiteral("insert into DemoOrder select '%1', OrderNo from %1")
                                .arg(QLatin1String(t)).toUtf8().constData()));
    const QString isNew = QStringLiteral(" from %1 o where o.OrderNo not in (select OrderNo from DemoOrder where "
                                         "TableName = '%1')");

    // 62 sale orders, two on each of December's 31 days; 400 movement rows, 40 orders of ten
    // rows over the twelve months ending with December, the four kinds in turn.
    ScaleDemoAccountSet(db.get(), TSeedScale{0, 0, 0, 62, 0, 400});
    const QString sale = isNew.arg(QLatin1String("SaleOrder"));
    EXPECT_EQ(db.One(QStringLiteral("select count(*)") + sale + QStringLiteral(" and OrderDate >= '2026-12-01'")),
              u"63"); // 62 + one of the movements: the 40 spread over 365 days, December holds the
                      // 37th to 40th, and the 38th is a sale order (the kinds go in turn)
    qint64 all = 0;
    for (const char *t : tables) {
        SCOPED_TRACE(t);
        const QString added = isNew.arg(QLatin1String(t));
        all += db.One(QStringLiteral("select count(*)") + added).toLongLong();
        EXPECT_EQ(db.One(QStringLiteral("select count(*)") + added +
                         QStringLiteral(" and (OrderDate < '2026-01-01' or OrderDate >= '2027-01-01' or OrderNo / 10000 "
                                        "<> cast(replace(substr(OrderDate, 3, 8), '-', '') as integer))")),
                  u"0");
    }
    EXPECT_EQ(all, 62 + 40);
}

TEST(SeedLoad, SaleOrdersAreAddedOnlyWhenAskedAndOnlyWhenTheyFitTheMonth)
{
    TDb db;
    TSeedLoader(Seed()).Load(db.get(), TSeedLoader::AccountSetKinds());
    const qint64 orders = db.Count(QStringLiteral("SaleOrder"));
    ScaleDemoAccountSet(db.get(), TSeedScale{3, 9, 2});
    EXPECT_EQ(db.Count(QStringLiteral("SaleOrder")), orders);
    // A day holds at most 9999 numbers.
    EXPECT_THROW(ScaleDemoAccountSet(db.get(), TSeedScale{0, 0, 0, 31 * 9999, 0}), ESeedError);
    EXPECT_EQ(db.Count(QStringLiteral("SaleOrder")), orders);
}

// The rows the stock-movement report lists: its composed statement run on the database.
qint64 StockMovementReportRows(const TDb &db)
{
    static const TModuleMetadata *md = [] {
        auto *built = new TModuleMetadata;
        built->Languages.ColumnNames = Seed().Table(QStringLiteral("SystemLanguage"))->Columns;
        BuildModuleMetadataFromTables(*built, SeedSystemTableSource(Seed()));
        return built;
    }();
    const TModuleClass *report = md->Modules.GetModuleByCode(QStringLiteral("frmReportWarehouse"));
    const TModuleSQLClass *entry = report ? md->SQLs.GetModuleSQL(report->ModuleNo, 1) : nullptr;
    if (!entry) {
        ADD_FAILURE() << "no stock-movement report";
        return -1;
    }
    return db.One(TSqlAdapter().toSqlite(QStringLiteral("select count(*) from ") + entry->TableName)).toLongLong();
}

// The same rows counted per source module, "<module number>:<rows>" in module order.
QString StockMovementReportRowsByModule(const TDb &db)
{
    static const TModuleMetadata *md = [] {
        auto *built = new TModuleMetadata;
        built->Languages.ColumnNames = Seed().Table(QStringLiteral("SystemLanguage"))->Columns;
        BuildModuleMetadataFromTables(*built, SeedSystemTableSource(Seed()));
        return built;
    }();
    const TModuleClass *report = md->Modules.GetModuleByCode(QStringLiteral("frmReportWarehouse"));
    const TModuleSQLClass *entry = report ? md->SQLs.GetModuleSQL(report->ModuleNo, 1) : nullptr;
    if (!entry) {
        ADD_FAILURE() << "no stock-movement report";
        return {};
    }
    return db.One(TSqlAdapter().toSqlite(QStringLiteral("select group_concat(m || ':' || n, ' ') from (select "
                                                        "a.ModuleNo m, count(*) n from ") +
                                         entry->TableName + QStringLiteral(" group by a.ModuleNo order by a.ModuleNo)")));
}

// A fingerprint of the stock-moving orders and their rows, kind by kind.
QString MovementPrint(const TDb &db)
{
    QString print;
    for (const char *table : {"PurchaseOrder", "SaleOrder", "OtherToWarehouseOrder", "OtherOffWarehouseOrder"})
        print += db.One(QStringLiteral("select group_concat(OrderNo||OrderDate||CreatorNo||WarehouseNo||SumAmount, ';')"
                                       " from (select * from %1 order by OrderNo)")
                            .arg(QLatin1String(table))) +
                 db.One(QStringLiteral("select group_concat(OrderNo||SerialNo||GoodsNo||ColorNo||SizeNo||Quantity||"
                                       "Amount, ';') from (select * from %1Detail order by OrderNo, SerialNo)")
                            .arg(QLatin1String(table)));
    return print;
}

// The stock-movement report lists one row per detail row of every saved order of a
// stock-moving goods module, nothing joined in more than once. The demo's own, counted by hand
// from the seed's tables (detail rows whose order has an edit stamp): purchases 13, purchase
// returns 1, sales 17, sale returns 1, retail sales 2, points gifts 1, transfers 5 (twice:
// their issue and their receipt read the same rows), other receipts 61, other issues 2,
// stock checks 1, passed and failed quality checks 18 and 4: 131 rows. Grown, every kind the
// scaler adds is a stock movement: a sale order's three rows, the large sale order's rows and
// each added movement's row.
TEST(SeedLoad, TheStockMovementReportHasOneRowPerMovedRowOfTheDemoAndOfWhatIsAdded)
{
    constexpr qint64 DemoRows = 131;
    TDb demo;
    TSeedLoader(Seed()).Load(demo.get(), TSeedLoader::AccountSetKinds());
    EXPECT_EQ(StockMovementReportRowsByModule(demo),
              QStringLiteral("13002:13 13003:1 14002:17 14003:1 14006:2 14009:1 15004:5 15005:5 15006:61 15007:2 "
                             "15008:1 17005:18 17006:4"));
    EXPECT_EQ(StockMovementReportRows(demo), DemoRows);

    const struct {
        const char *what;
        TSeedScale scale; // goods, SKUs, customers, sale orders, large sale order rows, movements
        qint64 added;     // report rows
    } cases[] = {
        {"sale orders, three rows each", {0, 0, 0, 20, 0, 0}, 60},
        {"the large sale order", {0, 0, 0, 0, 50, 0}, 50},
        {"movements, a row each", {0, 0, 0, 0, 0, 40}, 40},
        {"all three", {0, 0, 0, 20, 50, 40}, 60 + 50 + 40},
        {"goods and SKUs: no movement", {30, 60, 0, 0, 0, 0}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TDb db;
        TSeedLoader(Seed()).Load(db.get(), TSeedLoader::AccountSetKinds());
        ScaleDemoAccountSet(db.get(), c.scale);
        EXPECT_EQ(StockMovementReportRows(db), DemoRows + c.added);
    }
}

TEST(SeedLoad, TheScaledMovementsAreRowsOfTheStockMovementReportOverAYear)
{
    TDb a, b;
    for (TDb *db : {&a, &b})
        TSeedLoader(Seed()).Load(db->get(), TSeedLoader::AccountSetKinds());
    const qint64 before = StockMovementReportRows(a);
    ASSERT_GT(before, 0);
    // The year: the twelve months that end with the month of the demo's sale orders.
    const QString demoMonth = a.One(QStringLiteral("select max(substr(OrderDate, 1, 7)) from SaleOrder"));
    const QDate firstDay = QDate::fromString(demoMonth + QStringLiteral("-01"), Qt::ISODate).addMonths(-11);
    const QDate lastDay = firstDay.addMonths(12).addDays(-1);
    const char *tables[] = {"PurchaseOrder", "SaleOrder", "OtherToWarehouseOrder", "OtherOffWarehouseOrder"};
    // The demo's own orders, kept apart to tell the new ones.
    ASSERT_TRUE(a.Exec("create temp table DemoOrder (TableName text, OrderNo integer)"));
    for (const char *t : tables)
        ASSERT_TRUE(a.Exec(QStringLiteral("insert into DemoOrder select '%1', OrderNo from %1").arg(QLatin1String(t))
                               .toUtf8().constData()));

    // 1,003 rows: 100 orders of ten rows and one of three, the four kinds in turn.
    const TSeedScale scale{0, 0, 0, 0, 0, 1003};
    const TSeedScaleResult grown = ScaleDemoAccountSet(a.get(), scale);
    ScaleDemoAccountSet(b.get(), scale);
    EXPECT_EQ(grown.Movements, 1003);
    EXPECT_EQ(grown.MovementOrders, 101);
    EXPECT_EQ(StockMovementReportRows(a), before + 1003);
    EXPECT_EQ(MovementPrint(a), MovementPrint(b));

    const QString isNew = QStringLiteral("o.OrderNo not in (select OrderNo from DemoOrder where TableName = '%1')");
    const struct {
        const char *what;
        const char *sql; // %1 the table, %2 the new-order test
        const char *expected;
    } checks[] = {
        {"new orders", "select count(*) from %1 o where %2", nullptr},
        {"saved, not audited", "select count(*) from %1 o where %2 and (ifnull(AuditFlag, 0) <> 0 or EditDate is null)",
         "0"},
        {"numbered by their day", "select count(*) from %1 o where %2 and (OrderNo / 10000 <> "
                                  "cast(replace(substr(OrderDate, 3, 8), '-', '') as integer) or OrderNo % 10000 = 0)",
         "0"},
        {"existing SKUs", "select count(*) from %1Detail d join %1 o on o.OrderNo = d.OrderNo where %2 and not exists "
                          "(select 1 from GoodsSKU s where s.GoodsNo = d.GoodsNo and s.ColorNo = d.ColorNo and "
                          "s.SizeNo = d.SizeNo)",
         "0"},
        {"amounts", "select count(*) from %1Detail d join %1 o on o.OrderNo = d.OrderNo where %2 and "
                    "(round(d.Amount * 100) <> round(d.Quantity * d.Price * 100) or round(d.PreTaxAmount * 100) + "
                    "round(d.TaxAmount * 100) <> round(d.Amount * 100) or d.Quantity <= 0)",
         "0"},
        {"header sums", "select count(*) from %1 o where %2 and (round(SumQuantity * 1000) <> (select "
                        "round(sum(Quantity) * 1000) from %1Detail d where d.OrderNo = o.OrderNo) or round(SumAmount "
                        "* 100) <> (select round(sum(Amount) * 100) from %1Detail d where d.OrderNo = o.OrderNo))",
         "0"},
        {"makers with the right", "select count(*) from %1 o where %2 and not exists (select 1 from "
                                  "EmployeeModuleRight r join Module m on m.ModuleNo = r.ModuleNo where m.ModuleCode "
                                  "= 'frm%1' and r.EmployeeNo = o.CreatorNo and r.EnabledFlag = 1)",
         "0"},
    };
    // Purchases, sales, other receipts, other issues in turn: the first kind has one more.
    const char *perKind[] = {"26", "25", "25", "25"};
    QString rowsPerOrder, months;
    for (int k = 0; k < 4; ++k) {
        const QString t = QLatin1String(tables[k]);
        const QString fresh = isNew.arg(t);
        for (const auto &c : checks) {
            SCOPED_TRACE(t.toStdString() + ": " + c.what);
            EXPECT_EQ(a.One(QString::fromLatin1(c.sql).arg(t, fresh)), QLatin1String(c.expected ? c.expected : perKind[k]));
        }
        rowsPerOrder += a.One(QStringLiteral("select group_concat(n || 'x' || c) from (select n, count(*) c from (select "
                                             "(select count(*) from %1Detail d where d.OrderNo = o.OrderNo) n from %1 o "
                                             "where %2) group by n order by n)")
                                  .arg(t, fresh)) +
                        u' ';
        EXPECT_EQ(a.One(QStringLiteral("select min(OrderDate) >= '%3' and max(OrderDate) <= '%4' from %1 o where %2")
                            .arg(t, fresh, firstDay.toString(Qt::ISODate), lastDay.toString(Qt::ISODate))),
                  u"1")
            << t.toStdString();
        months += a.One(QStringLiteral("select count(distinct substr(OrderDate, 1, 7)) from %1 o where %2").arg(t, fresh)) +
                  u' ';
    }
    // Ten rows an order; the last order (a purchase, the 101st) takes the three left.
    EXPECT_EQ(rowsPerOrder, QStringLiteral("3x1,10x25 10x25 10x25 10x25 "));
    // 25 orders of a kind over twelve months: every month has some.
    EXPECT_EQ(months, QStringLiteral("12 12 12 12 "));

    // More orders on a day than its numbers hold: refused before a row is written.
    TDb c;
    TSeedLoader(Seed()).Load(c.get(), TSeedLoader::AccountSetKinds());
    EXPECT_THROW(ScaleDemoAccountSet(c.get(), TSeedScale{0, 0, 0, 0, 0, 200'000'000}), ESeedError);
    EXPECT_EQ(StockMovementReportRows(c), before);
}
} // namespace
