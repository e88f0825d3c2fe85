// Every statement the metadata composes must run. The test account set's tables are made
// in SQLite from the metadata itself, each composed statement is prepared there, and the
// warehouse-profit report is run on a handful of orders whose figures are worked out by
// hand.
#include "appserver/sql/sqladapter.h"
#include "platform/errors.h"
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/moduleselectsql.h"
#include "metadata/core/moduletypes.h"
#include "metadata/core/sqlfragments.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/metadata/specialreportfixture.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <sqlite3.h>

using namespace MetadataFixture;

namespace {

// The few T-SQL habits of the composed text that SQLite lacks, as functions.
template <int From, int Length>
void datePartFunction(sqlite3_context *c, int, sqlite3_value **v)
{
    // Reads Length digits at offset From of the text value, e.g. with From 5 and Length 2,
    // "2024-02-10 09:00:00" gives "02", which becomes 2; a NULL value or a text too short for the
    // slice gives NULL.
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(v[0]));
    if (!text || int(strlen(text)) < From + Length) {
        sqlite3_result_null(c);
        return;
    }
    // toInt returns 0 when the slice is not a number, so a malformed date of full length gives 0,
    // not NULL.
    sqlite3_result_int(c, QByteArray(text + From, Length).toInt());
}

// Owns one in-memory SQLite connection; every test makes its own, so rows and tables never carry
// from one test to the next.
class TSqliteDb {
public:
    TSqliteDb()
    {
        sqlite3_open(":memory:", &m_db);
        // Offsets follow the "YYYY-MM-DD" text the tests insert: the year is 4 digits at offset 0,
        // the month 2 at offset 5, the day 2 at offset 8.
        sqlite3_create_function(m_db, "year", 1, SQLITE_UTF8, nullptr, datePartFunction<0, 4>, nullptr, nullptr);
        sqlite3_create_function(m_db, "month", 1, SQLITE_UTF8, nullptr, datePartFunction<5, 2>, nullptr, nullptr);
        sqlite3_create_function(m_db, "day", 1, SQLITE_UTF8, nullptr, datePartFunction<8, 2>, nullptr, nullptr);
    }
    // Closing an in-memory database drops all its tables with it.
    ~TSqliteDb() { sqlite3_close(m_db); }

    // Composed statements run on the stand-in exactly as it adapts them; only the report
    // screen's "%s" placeholder is filled first, as the screen does.
    static QString toSqlite(QString sql)
    {
        // Every "%s" becomes an always-true condition, so a where clause that has the placeholder
        // keeps every row.
        sql.replace(QStringLiteral("%s"), QStringLiteral("1=1"));
        // The adapter rewrites the composed text for SQLite and may throw EAppError, which
        // prepareError reports and query does not catch.
        return TSqlAdapter().toSqlite(sql);
    }
    // Empty when the statement prepares; else SQLite's message.
    QString prepareError(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        QByteArray text;
        try {
            text = toSqlite(sql).toUtf8();
        } catch (const EAppError &e) {
            // The "adapter: " prefix tells a rewriting failure apart from SQLite's own messages.
            return QStringLiteral("adapter: ") + e.message();
        }
        // Only prepared, never stepped: this checks the syntax and that every table, column and
        // function named exists in the created schema, without running anything.
        const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
        QString error = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
        // SQLite allows finalizing a null statement, so this also holds when the prepare failed.
        sqlite3_finalize(stmt);
        return error;
    }
    void exec(const QString &sql)
    {
        char *error = nullptr;
        // On failure the message carries SQLite's error text and the statement that failed.
        ASSERT_EQ(sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << "\n" << sql.toStdString();
    }
    // Rows as column name → text.
    std::vector<QMap<QString, QString>> query(const QString &sql)
    {
        std::vector<QMap<QString, QString>> rows;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = toSqlite(sql).toUtf8();
        // A statement that does not prepare records a test failure and yields no rows, so the
        // caller's row-count check fails as well.
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db);
            return rows;
        }
        // Stepping stops at the first result that is not a row, whether the statement finished or
        // hit an error.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QMap<QString, QString> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char *v = sqlite3_column_text(stmt, i);
                // Rows are keyed by column name; if two columns share a name, insert keeps the
                // later value.
                row.insert(QString::fromUtf8(sqlite3_column_name(stmt, i)),
                           v ? QString::fromUtf8(reinterpret_cast<const char *>(v)) : QStringLiteral("<null>"));
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Only names of letters, digits and underscores pass; entries whose TableName is anything else are
// not created as tables.
bool isTableName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(name).hasMatch();
}

// The stored columns of every module table, and the server's three helper tables.
void createSchema(const TModuleMetadata &md, TSqliteDb &db)
{
    // Maps a table name to its columns; several entries for the same table merge into one column
    // list, and QMap creates the tables in name order.
    QMap<QString, QStringList> tables;
    QStringList tempColumns;
    for (int i = 0; i < md.SQLs.Count(); ++i) {
        const TModuleSQLClass &e = *md.SQLs.At(i);
        // Entries of a module not in the module list are skipped.
        if (!isTableName(e.TableName) || !md.Modules.GetModuleByNo(e.ModuleNo))
            continue;
        QStringList &columns = tables[e.TableName];
        auto add = [&columns](const QString &c) {
            if (!columns.contains(c))
                columns << c;
        };
        for (const TModuleFieldClass *f : md.Fields.TableFields(e.ModuleNo, e.TableNo)) {
            // A reference field is stored as its key columns, so a KeyFieldName of "A,B" adds both
            // A and B; SkipEmptyParts drops empty pieces from doubled or trailing commas.
            if (f->RefModuleNo > 0) {
                for (const QString &k : f->KeyFieldName.split(u',', Qt::SkipEmptyParts))
                    add(k);
            } else if (!f->IsTempField && f->OriFieldName.isEmpty()) {
                add(f->FieldName);
            }
        }
    }
    for (int i = 0; i < md.Fields.Count(); ++i) {
        // Maps each field's data type code to a TempTable column; an empty result adds nothing.
        const QString c = GetTempTableColumn(md.Fields.At(i)->FieldDataTypeCode);
        if (!c.isEmpty() && !tempColumns.contains(c))
            tempColumns << c;
    }
    // This column is always added; removeDuplicates covers the case where a field type already
    // produced it.
    tempColumns << QStringLiteral("nvarchar3072");
    tempColumns.removeDuplicates();
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        db.exec(QStringLiteral("create table %1 (%2)").arg(it.key(), it.value().join(u',')));
    db.exec(QStringLiteral("create table TempTable (%1)").arg(tempColumns.join(u',')));
    db.exec(QStringLiteral("create table TempTableInteger (SerialNo int)"));
    db.exec(QStringLiteral("create table TempTableCheckBox (CheckedFlag int)"));
}

// Builds the metadata once for the whole suite from the fixture table; every test reads it and
// makes its own database and schema.
class ComposedSQLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        md = new TModuleMetadata;
        BuildModuleMetadataFromTables(*md, fixtureTable);
    }
    static void TearDownTestSuite()
    {
        delete md;
        md = nullptr;
    }
    static TModuleMetadata *md;
};
TModuleMetadata *ComposedSQLTest::md = nullptr;

TEST_F(ComposedSQLTest, EveryComposedStatementPreparesOnSqlite)
{
    TSqliteDb db;
    createSchema(*md, db);
    int prepared = 0;
    for (int i = 0; i < md->SQLs.Count(); ++i) {
        const TModuleSQLClass &e = *md->SQLs.At(i);
        // Each SQL entry can carry three composed statements; empty ones are skipped and not
        // counted.
        const std::pair<const char *, const QString *> statements[] = {
            {"SQLStatement", &e.SQLStatement},
            {"NullRefFieldSQLStatement", &e.NullRefFieldSQLStatement},
            {"RefFieldSQLStatement", &e.RefFieldSQLStatement}};
        for (const auto &[kind, sql] : statements) {
            if (sql->isEmpty())
                continue;
            ++prepared;
            // An empty error means it prepared; the failure message names the module code, table
            // number, statement kind and the full text.
            EXPECT_EQ(db.prepareError(*sql), QString())
                << md->Modules.GetModuleCodeByNo(e.ModuleNo).toStdString() << "," << e.TableNo << " " << kind << ":\n"
                << sql->toStdString();
        }
    }
    // The set covers every module table with a table of its own and the built reports.
    EXPECT_GT(prepared, 3 * 30);
    for (const char *report : {"frmReportPurchaseOrder", "frmReportSaleOrder", "frmReportWarehouseProfit",
                               "frmReportWarehouse"}) {
        const TModuleClass *r = md->Modules.GetModuleByCode(QString::fromLatin1(report));
        // Each of the four reports must have a table-1 entry; the ASSERT stops before that entry
        // is dereferenced.
        ASSERT_NE(md->SQLs.GetModuleSQL(r->ModuleNo, 1), nullptr) << report;
        EXPECT_FALSE(md->SQLs.GetModuleSQL(r->ModuleNo, 1)->RefFieldSQLStatement.isEmpty()) << report;
    }
}

// Bought 20 at 60, returned 5 of them; sold 10 at 100, 2 came back. Net sold 8 for 800,
// net bought 15 for 900: the month's profit is 800 − 900 = −100.
TEST_F(ComposedSQLTest, WarehouseProfitCountsReturnsAgainstTheirOrders)
{
    TSqliteDb db;
    createSchema(*md, db);
    // One order kind: its header and detail tables, the column names that differ between kinds
    // (sale orders prefix theirs with Sale), the order number and the detail's quantity and
    // amount.
    struct TOrder {
        const char *header, *detail, *warehouse, *audit, *quantity, *price, *amount;
        int no;
        double quantityValue, amountValue;
    } orders[] = {
        {"PurchaseOrder", "PurchaseOrderDetail", "WarehouseNo", "AuditFlag", "Quantity", "Price", "Amount", 1, 20, 1200},
        {"PurchaseReturnOrder", "PurchaseReturnOrderDetail", "WarehouseNo", "AuditFlag", "Quantity", "Price", "Amount", 2, 5, 300},
        {"SaleOrder", "SaleOrderDetail", "SaleWarehouseNo", "SaleAuditFlag", "SaleQuantity", "SalePrice", "SaleAmount", 3, 10, 1000},
        {"SaleReturnOrder", "SaleReturnOrderDetail", "WarehouseNo", "AuditFlag", "Quantity", "Price", "Amount", 4, 2, 200},
    };
    for (const TOrder &o : orders) {
        // Every header is dated February 10, in warehouse 1 and audited, so all four orders land
        // in one month and one warehouse.
        db.exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, %2, %3) values (%4, '2024-02-10 09:00:00', 1, 1)")
                    .arg(QString::fromLatin1(o.header), QString::fromLatin1(o.warehouse), QString::fromLatin1(o.audit))
                    .arg(o.no));
        // Each detail is goods 7 with colour 0, size 0 and price 0; the amount is given outright,
        // e.g. 1200 for the purchase.
        db.exec(QStringLiteral("insert into %1 (OrderNo, GoodsNo, ColorNo, SizeNo, %2, %3, %4) values (%5, 7, 0, 0, %6, 0, %7)")
                    .arg(QString::fromLatin1(o.detail), QString::fromLatin1(o.quantity), QString::fromLatin1(o.price),
                         QString::fromLatin1(o.amount))
                    .arg(o.no)
                    .arg(o.quantityValue)
                    .arg(o.amountValue));
    }
    const TModuleClass *report = md->Modules.GetModuleByCode(QStringLiteral("frmReportWarehouseProfit"));
    const QString from = md->SQLs.GetModuleSQL(report->ModuleNo, 1)->TableName;
    // The report's TableName is selected from directly; all four orders must fold into a single
    // row.
    const auto rows = db.query(QStringLiteral("select * from ") + from);
    ASSERT_EQ(rows.size(), 1u);
    const QMap<QString, QString> &r = rows.front();
    // 10 sold − 2 returned = 8 and 1000 − 200 = 800; 20 bought − 5 returned = 15 and 1200 − 300 =
    // 900; February gives quarter 1 and month 2 through the month function above.
    EXPECT_EQ(r.value(QStringLiteral("OffQuantity")).toDouble(), 8);
    EXPECT_EQ(r.value(QStringLiteral("OffAmount")).toDouble(), 800);
    EXPECT_EQ(r.value(QStringLiteral("ToQuantity")).toDouble(), 15);
    EXPECT_EQ(r.value(QStringLiteral("ToAmount")).toDouble(), 900);
    EXPECT_EQ(r.value(QStringLiteral("ProfitAmount")).toDouble(), -100);
    EXPECT_EQ(r.value(QStringLiteral("OrderQuarter")), u"1");
    EXPECT_EQ(r.value(QStringLiteral("OrderMonth")), u"2");
}

// The quarter of each month, from one sale per month run through the profit report.
TEST_F(ComposedSQLTest, WarehouseProfitQuarterOfEachMonth)
{
    TSqliteDb db;
    createSchema(*md, db);
    const struct {
        int month;
        const char *quarter;
    } cases[] = {{1, "1"}, {3, "1"}, {4, "2"}, {7, "3"}, {9, "3"}, {10, "4"}, {11, "4"}, {12, "4"}};
    for (const auto &c : cases) {
        // The order number is the month, and the month is written as two digits, e.g. 3 gives
        // '2024-03-15 09:00:00', which month() reads as 3.
        db.exec(QStringLiteral("insert into SaleOrder (OrderNo, OrderDate, SaleWarehouseNo, SaleAuditFlag) "
                               "values (%1, '2024-%2-15 09:00:00', 1, 1)")
                    .arg(c.month)
                    .arg(c.month, 2, 10, QLatin1Char('0')));
        // One line per month of quantity 1 and amount 10, enough to give each month a row of its
        // own.
        db.exec(QStringLiteral("insert into SaleOrderDetail (OrderNo, GoodsNo, ColorNo, SizeNo, SaleQuantity, SalePrice, "
                               "SaleAmount) values (%1, 7, 0, 0, 1, 10, 10)")
                    .arg(c.month));
    }
    const TModuleClass *report = md->Modules.GetModuleByCode(QStringLiteral("frmReportWarehouseProfit"));
    const auto rows = db.query(QStringLiteral("select * from ") + md->SQLs.GetModuleSQL(report->ModuleNo, 1)->TableName);
    // OrderMonth comes back as "3", not "03", because month() returns an integer; the map is keyed
    // that way.
    QMap<QString, QString> quarterOfMonth;
    for (const auto &r : rows)
        quarterOfMonth.insert(r.value(QStringLiteral("OrderMonth")), r.value(QStringLiteral("OrderQuarter")));
    // Eight distinct months must give eight rows; fewer would mean months were merged or lost.
    ASSERT_EQ(quarterOfMonth.size(), int(std::size(cases)));
    for (const auto &c : cases)
        EXPECT_EQ(quarterOfMonth.value(QString::number(c.month)), QLatin1StringView(c.quarter)) << c.month;
}

// The special reports over the hand-made order chains: every statement prepares, and the
// quantity differences come out of a plan with its supplier's order and its purchase.
class SpecialReportSQLTest : public TSpecialReportSuite {};

TEST_F(SpecialReportSQLTest, EverySpecialReportStatementPreparesOnSqlite)
{
    TSqliteDb db;
    createSchema(*md, db);
    using namespace SpecialReportFixture;
    for (int32_t no : {UnfinishedReport, DifferenceReport, HistoricalReport, ManufactureReport, SalePlanReport,
                       DayReport}) {
        const TModuleSQLClass *e = md->SQLs.GetModuleSQL(no, 1);
        ASSERT_NE(e, nullptr) << no;
        // The historical report is checked through its NullRefFieldSQLStatement, the others
        // through RefFieldSQLStatement; an SQLCondition, when present, is appended as the where
        // clause.
        const QString statement = no == HistoricalReport ? e->NullRefFieldSQLStatement : e->RefFieldSQLStatement;
        ASSERT_FALSE(statement.isEmpty()) << no;
        const QString where = e->SQLCondition.isEmpty() ? QString() : QStringLiteral(" where ") + e->SQLCondition;
        EXPECT_EQ(db.prepareError(statement + where), QString())
            << md->Modules.GetModuleCodeByNo(no).toStdString() << ":\n" << (statement + where).toStdString();
    }
}

// Plan lines against the supplier's sale order (C) and the purchase (A):
//   material 5: 10 / 10 / 10  all equal, not listed
//   material 6:  4 /  6 /  5  C−P = 2, A−C = −1
//   material 7:  3 /  – /  3  C−P = −3, A−C = 3
//   material 8:  2 /  2 /  5  C−P = 0 shows as NULL, A−C = 3
TEST_F(SpecialReportSQLTest, QuantityDifferencesOfZeroShowAsNull)
{
    TSqliteDb db;
    createSchema(*md, db);
    // Plan order 1 is audited; the supplier sale 11 and purchase 21 point back to it through
    // PlanOrderNo.
    db.exec(QStringLiteral("insert into MatPlan (OrderNo, OrderDate, AuditFlag) values (1, '2024-05-02 10:00:00', 1)"));
    db.exec(QStringLiteral("insert into SupMatSale (OrderNo, PlanOrderNo, AuditFlag) values (11, 1, 1)"));
    db.exec(QStringLiteral("insert into MatPurchase (OrderNo, PlanOrderNo, AuditFlag) values (21, 1, 1)"));
    const struct {
        int material;
        const char *plan, *partner, *actual; // nullptr: no line
        const char *difference1, *difference2;
    } cases[] = {
        {5, "10", "10", "10", nullptr, nullptr},
        {6, "4", "6", "5", "2", "-1"},
        {7, "3", nullptr, "3", "-3", "3"},
        {8, "2", "2", "5", "<null>", "3"},
    };
    for (const auto &c : cases) {
        db.exec(QStringLiteral("insert into MatPlanDetail (OrderNo, MaterialNo, Quantity) values (1, %1, %2)")
                    .arg(c.material)
                    .arg(QLatin1StringView(c.plan)));
        // A null partner quantity inserts no supplier-sale line, as for material 7.
        if (c.partner)
            db.exec(QStringLiteral("insert into SupMatSaleDetail (OrderNo, MaterialNo, Quantity) values (11, %1, %2)")
                        .arg(c.material)
                        .arg(QLatin1StringView(c.partner)));
        if (c.actual)
            db.exec(QStringLiteral("insert into MatPurchaseDetail (OrderNo, MaterialNo, PurchaseQuantity) "
                                   "values (21, %1, %2)")
                        .arg(c.material)
                        .arg(QLatin1StringView(c.actual)));
    }
    const TModuleSQLClass *e = md->SQLs.GetModuleSQL(SpecialReportFixture::DifferenceReport, 1);
    // The difference report is run with its own SQLCondition as the where clause.
    const auto rows = db.query(e->SQLStatement + QStringLiteral(" where ") + e->SQLCondition);
    QMap<QString, std::pair<QString, QString>> got;
    for (const auto &r : rows)
        got.insert(r.value(QStringLiteral("MaterialNo")),
                   {r.value(QStringLiteral("QuantityDifference1")), r.value(QStringLiteral("QuantityDifference2"))});
    // Turns "2.0" and "2" both into "2" so SQLite's number formatting does not matter; "<null>" is
    // kept as it is.
    auto number = [](const QString &v) { return v == u"<null>" ? v : QString::number(v.toDouble()); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.material);
        const QString key = QString::number(c.material);
        // A null first difference marks material 5, whose row must not appear.
        if (!c.difference1) {
            EXPECT_FALSE(got.contains(key)) << "equal quantities are not listed";
            continue;
        }
        ASSERT_TRUE(got.contains(key));
        EXPECT_EQ(number(got.value(key).first), QLatin1StringView(c.difference1));
        EXPECT_EQ(number(got.value(key).second), QLatin1StringView(c.difference2));
    }
    // Only materials 6, 7 and 8 give rows; this also catches duplicates, which the map above would
    // hide.
    EXPECT_EQ(rows.size(), 3u);
}

// Bought 20, sold 10, 2 of them came back, and an unaudited purchase of 100: the
// warehouse holds 12 of the SKU, worth 1200 − 1000 + 200 = 400.
TEST_F(SpecialReportSQLTest, HistoricalInventorySumsTheAuditedMovementsPerWarehouseAndSku)
{
    TSqliteDb db;
    createSchema(*md, db);
    // The SKU text for goods 7 in colour 0 and size 0, which the report shows.
    db.exec(QStringLiteral("insert into GoodsSKU (GoodsNo, ColorNo, SizeNo, SKU) values (7, 0, 0, 'T-7')"));
    const struct {
        const char *header, *detail, *warehouse, *audit, *quantity, *amount;
        int no, audited;
        int quantityValue, amountValue;
    } orders[] = {
        {"PurchaseOrder", "PurchaseOrderDetail", "WarehouseNo", "AuditFlag", "Quantity", "Amount", 1, 1, 20, 1200},
        {"PurchaseOrder", "PurchaseOrderDetail", "WarehouseNo", "AuditFlag", "Quantity", "Amount", 2, 0, 100, 6000},
        {"SaleOrder", "SaleOrderDetail", "SaleWarehouseNo", "SaleAuditFlag", "SaleQuantity", "SaleAmount", 3, 1, 10, 1000},
        {"SaleReturnOrder", "SaleReturnOrderDetail", "WarehouseNo", "AuditFlag", "Quantity", "Amount", 4, 1, 2, 200},
    };
    for (const auto &o : orders) {
        db.exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, %2, %3) values (%4, '2024-03-01 08:00:00', 1, %5)")
                    .arg(QLatin1StringView(o.header), QLatin1StringView(o.warehouse), QLatin1StringView(o.audit))
                    .arg(o.no)
                    .arg(o.audited));
        db.exec(QStringLiteral("insert into %1 (OrderNo, GoodsNo, ColorNo, SizeNo, %2, %3) values (%4, 7, 0, 0, %5, %6)")
                    .arg(QLatin1StringView(o.detail), QLatin1StringView(o.quantity), QLatin1StringView(o.amount))
                    .arg(o.no)
                    .arg(o.quantityValue)
                    .arg(o.amountValue));
    }
    const TModuleSQLClass *e = md->SQLs.GetModuleSQL(SpecialReportFixture::HistoricalReport, 1);
    // The statement runs as it stands apart from the "%s" filling done by toSqlite.
    const auto rows = db.query(e->NullRefFieldSQLStatement); // the screen's condition: 1=1
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().value(QStringLiteral("WarehouseNo")), u"1");
    EXPECT_EQ(rows.front().value(QStringLiteral("SKU")), u"T-7");
    EXPECT_EQ(rows.front().value(QStringLiteral("Quantity")).toDouble(), 12);
    EXPECT_EQ(rows.front().value(QStringLiteral("Amount")).toDouble(), 400);
    EXPECT_EQ(rows.front().value(QStringLiteral("GoodsName")), u"<null>"); // the typed-null helper columns
}

} // namespace
