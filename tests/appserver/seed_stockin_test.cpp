// What the demo account set's stock-in orders and transfers look like once the client has
// built its metadata: purchase costs are finance fields wherever they can be read or worked
// out, and the warehouse-profit statement takes a transfer for what it is.
#include "appserver/seed/seedloader.h"
#include "appserver/seed/seedmetatable.h"
#include "appserver/sql/sqladapter.h"
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/moduletypes.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <sqlite3.h>

namespace {

class SeedStockIn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        seed = new TSeedSet(TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR"))));
        md = new TModuleMetadata;
        md->Languages.ColumnNames = seed->Table(QStringLiteral("SystemLanguage"))->Columns;
        BuildModuleMetadataFromTables(*md, SeedSystemTableSource(*seed));
    }
    static void TearDownTestSuite()
    {
        delete md;
        delete seed;
    }
    static const TModuleClass &module(const char *code)
    {
        const TModuleClass *m = md->Modules.GetModuleByCode(QLatin1String(code));
        EXPECT_NE(m, nullptr) << code;
        static const TModuleClass none;
        return m ? *m : none;
    }
    static inline TSeedSet *seed = nullptr;
    static inline TModuleMetadata *md = nullptr;
};

// A stock-in by its written rule: it changes stock of goods or materials, upwards unless it
// is a return, downwards when it is one (a purchase return gives back what was bought).
bool stockInByRule(const TModuleClass &m)
{
    if (m.UpdateInventoryFlag == 0 || !(m.ModuleUseTypeCode == u"Goods" || IsMaterialModule(m)))
        return false;
    return m.IsReturnModule ? m.UpdateInventoryFlag == -1 : m.UpdateInventoryFlag == 1;
}

// The name without the module's own prefix or its parent's (a shared detail row shows the
// parent's price under the parent's prefix).
QString unprefixed(const TModuleClass &m, const TModuleClass *parent, const QString &name)
{
    for (const QString &p : {m.PrefFieldName, parent ? parent->PrefFieldName : QString()})
        if (!p.isEmpty() && name.startsWith(p))
            return name.mid(p.size());
    return name;
}

// Every field from which a purchase price or amount can be read or worked out: the detail's
// prices and amounts (the price with tax gives the price through the tax rate), their
// header totals, the order's other expense and total. The tax rate alone gives nothing.
TEST_F(SeedStockIn, PricesAndAmountsOfEveryStockInAreFinanceFields)
{
    const QSet<QString> detailMoney{QStringLiteral("Price"), QStringLiteral("PriceIncludeTax"),
                                    QStringLiteral("PreTaxAmount"), QStringLiteral("TaxAmount"), QStringLiteral("Amount")};
    QStringList checkedModules, unmarked;
    int checkedFields = 0, reportFields = 0;
    for (const auto &m : md->Modules.Items()) {
        if (m->ModuleTypeCode != u"Order" || !stockInByRule(*m) || !m->ModuleAmountEnabled)
            continue;
        checkedModules << m->ModuleCode;
        const TModuleClass *parent = md->Modules.GetModuleByNo(m->ParentModuleNo);
        QSet<QString> money;
        for (const TModuleFieldClass *f : md->Fields.TableFields(m->ModuleNo, 2)) {
            if (!detailMoney.contains(unprefixed(*m, parent, f->FieldName)))
                continue;
            money.insert(f->FieldName);
            ++checkedFields;
            if (!f->FinanceFieldFlag)
                unmarked << m->ModuleCode + QStringLiteral(",2 ") + f->FieldName;
        }
        EXPECT_TRUE(money.contains(m->PrefFieldName + QStringLiteral("PriceIncludeTax"))) << m->ModuleCode.toStdString();
        QSet<QString> headerMoney;
        for (const TModuleFieldClass *f : md->Fields.TableFields(m->ModuleNo, 1)) {
            const QString bare = unprefixed(*m, parent, f->FieldName);
            const bool total = f->FieldName.startsWith(u"Sum") && money.contains(f->FieldName.mid(3));
            if (!total && bare != u"OtherExpense" && bare != u"TotalAmount")
                continue;
            ++checkedFields;
            headerMoney.insert(f->FieldName);
            if (!f->FinanceFieldFlag)
                unmarked << m->ModuleCode + QStringLiteral(",1 ") + f->FieldName;
        }
        // The tax rate is left as it is.
        if (const TModuleFieldClass *rate = md->Fields.GetModuleField(m->ModuleNo, 2, m->PrefFieldName + QStringLiteral("TaxRate")))
            EXPECT_FALSE(rate->FinanceFieldFlag) << m->ModuleCode.toStdString();
        // The order's report copies the flags of the fields it shows.
        if (const TModuleClass *report = md->Modules.GetModuleByNo(m->ReportModuleNo)) {
            for (const TModuleFieldClass *f : md->Fields.TableFields(report->ModuleNo, 1)) {
                const bool shown = money.contains(f->FieldName) || headerMoney.contains(f->FieldName) ||
                                   f->FieldName == u"StatisticsAmount";
                if (shown)
                    ++reportFields;
                if (shown && !f->FinanceFieldFlag)
                    unmarked << report->ModuleCode + QStringLiteral(" ") + f->FieldName;
            }
        }
    }
    // The demo's purchases of goods and materials, their returns and the other stock-in.
    for (const char *code : {"frmPurchaseOrder", "frmPurchaseReturnOrder", "frmPurchaseMaterialOrder",
                             "frmPurchaseMaterialReturnOrder", "frmOtherToWarehouseOrder"})
        EXPECT_TRUE(checkedModules.contains(QLatin1String(code))) << code;
    EXPECT_GT(checkedFields, 5 * 8);
    EXPECT_GT(reportFields, 2 * 8);
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join(u'\n').toStdString();
    // The reports over every stock movement and over every order show the purchases among
    // the others: their money columns are finance columns too.
    QSet<QString> allMoney = detailMoney;
    allMoney << QStringLiteral("OtherExpense") << QStringLiteral("TotalAmount") << QStringLiteral("StatisticsAmount");
    for (const char *code : {"frmReportWarehouse", "frmReportAllOrder"}) {
        const TModuleClass &r = module(code);
        for (const TModuleFieldClass *f : md->Fields.TableFields(r.ModuleNo, 1))
            if (allMoney.contains(f->FieldName))
                EXPECT_TRUE(f->FinanceFieldFlag) << code << " " << f->FieldName.toStdString();
    }
    // A sale's prices stay open.
    const TModuleClass &sale = module("frmSaleOrder");
    EXPECT_FALSE(md->Fields.GetModuleField(sale.ModuleNo, 2, sale.PriceField)->FinanceFieldFlag);
    EXPECT_FALSE(md->Fields.GetModuleField(sale.ModuleNo, 1, sale.OrderTotalAmountField)->FinanceFieldFlag);
}

// The profit statement on the demo's own tables with one audited transfer of 4 pieces from
// warehouse 1 to warehouse 2 and no other order: warehouse 1 shows the 4 pieces sent, and
// warehouse 2, which sold nothing, shows no sale at all (never a negative one).
TEST_F(SeedStockIn, WarehouseProfitTakesATransferReceiptForNoSale)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    TSeedLoader(*seed).Load(db, TSeedLoader::AccountSetKinds());
    auto exec = [db](const QString &sql) {
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << "\n" << sql.toStdString();
        sqlite3_free(error);
    };
    QSet<QString> tables;
    for (const auto &m : md->Modules.Items())
        if (m->ModuleTypeCode == u"Order")
            tables << m->TableName << m->DetailTableName;
    tables.remove(QString());
    for (const QString &t : tables)
        exec(QStringLiteral("delete from \"%1\"").arg(t));

    const TModuleClass &out = module("frmAllocateOutOrder");
    const TModuleClass &in = module("frmAllocateInOrder");
    ASSERT_EQ(in.ParentModuleNo, out.ModuleNo);
    ASSERT_EQ(in.TableName, out.TableName); // one transfer: one row for both halves
    QMap<QString, QString> header{{QStringLiteral("OrderNo"), QStringLiteral("1")},
                                  {QStringLiteral("OrderDate"), QStringLiteral("'2024-07-01'")}};
    header[out.WarehouseNoField] = QStringLiteral("1");
    header[in.WarehouseNoField] = QStringLiteral("2");
    header[out.AuditFlagField] = header[in.AuditFlagField] = QStringLiteral("1");
    header[out.EditDateField] = header[in.EditDateField] = QStringLiteral("'2024-07-01 10:00:00'");
    QMap<QString, QString> detail{{QStringLiteral("OrderNo"), QStringLiteral("1")},
                                  {QStringLiteral("SerialNo"), QStringLiteral("1")},
                                  {QStringLiteral("GoodsNo"), QStringLiteral("1")},
                                  {QStringLiteral("ColorNo"), QStringLiteral("1")},
                                  {QStringLiteral("SizeNo"), QStringLiteral("2")}};
    detail[out.QuantityField] = detail[in.QuantityField] = QStringLiteral("4");
    auto insert = [&](const QString &table, const QMap<QString, QString> &values) {
        exec(QStringLiteral("insert into \"%1\" (%2) values (%3)")
                 .arg(table, values.keys().join(u','), values.values().join(u',')));
    };
    insert(out.TableName, header);
    insert(out.DetailTableName, detail);

    const TModuleClass &report = module("frmReportWarehouseProfit");
    const TModuleSQLClass *entry = md->SQLs.GetModuleSQL(report.ModuleNo, 1);
    ASSERT_NE(entry, nullptr);
    const QByteArray sql = TSqlAdapter().toSqlite(QStringLiteral("select WarehouseNo, OffQuantity, ToQuantity from ") +
                                                  entry->TableName)
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    QMap<int, double> offByWarehouse;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 1) != SQLITE_NULL)
            offByWarehouse[sqlite3_column_int(st, 0)] += sqlite3_column_double(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_FALSE(offByWarehouse.contains(2)) << "warehouse 2 shows OffQuantity " << offByWarehouse.value(2);
    EXPECT_EQ(offByWarehouse.value(1), 4);
}

} // namespace
