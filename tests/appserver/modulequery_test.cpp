// How the stand-in turns a module's composed statement and a client's texts into the
// statement it runs: the fixed condition on the table's own columns, the where appended or
// put in place of "%s", a field list in place of the select list, grouping over a derived
// table, and fragments that are no fragments refused before anything runs.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/sql/constantjoins.h"
#include "appserver/queries/modulequery.h"
#include "appserver/sql/orderlistsplit.h"
#include "appserver/seed/seedloader.h"
#include "appserver/seed/seedscaler.h"
#include "appserver/seed/seedset.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/sql/sqlitedatabase.h"
#include "appserver/accountsets/systemdata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/sidebyside.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

TEST(ModuleQuery, BareNamesOfAFixedConditionAreQualified)
{
    struct Case {
        const char *condition;
        const char *qualified;
    } cases[] = {
        {"ModuleNo>9999", "a.ModuleNo>9999"},
        {"ModuleTypeCode='Order'", "a.ModuleTypeCode='Order'"},
        {"x.A=1 and B is not null", "x.A=1 and a.B is not null"},
        {"IsNull(Flag,0)=0", "IsNull(a.Flag,0)=0"},
        {"cast(No as int) in (1, 2)", "cast(a.No as int) in (1, 2)"},
        {"Name like 'ModuleNo%'", "a.Name like 'ModuleNo%'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(TModuleQuery::Qualified(QLatin1StringView(c.condition), QStringLiteral("a")),
                  QLatin1StringView(c.qualified));
    }
}

TEST(ModuleQuery, QualifiersAreDroppedForTheColumnsOfADerivedTable)
{
    struct Case {
        const char *text;
        const char *unqualified;
    } cases[] = {
        {"a.OrderNo", "OrderNo"},
        {"a.OrderDate desc, b.SerialNo", "OrderDate desc, SerialNo"},
        {"year(a.OrderDate)", "year(OrderDate)"},
        {"'a.b'", "'a.b'"},
        {"[a].[Name]", "[Name]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TModuleQuery::Unqualified(QLatin1StringView(c.text)), QLatin1StringView(c.unqualified));
    }
}

// The joins of helper tables that give every row the same values are taken out of a long
// read only where nothing else of the statement depends on them: a condition that reads
// another table, a name that could be any table's column, a joined column used inside an
// expression or by another join, a clause after the joins all keep the statement whole.
TEST(ConstantJoins, OnlyJoinsThatGiveEveryRowTheSameValuesAreTakenOut)
{
    const auto isHelper = [](const QString &table) {
        return QStringList{"TempTable", "TempTableCheckBox", "TempTableInteger"}.contains(table, Qt::CaseInsensitive);
    };
    const QString joins = QStringLiteral(" from GoodsSKU a left join TempTableCheckBox tc0 on tc0.CheckedFlag=0"
                                         " left join TempTable tt on 0=1"
                                         " left join TempTableInteger inull on inull.SerialNo is null");
    // The module's own shape: "a.*" stands for four columns here.
    const std::optional<TConstantJoins> split = SplitConstantJoins(
        QStringLiteral("select a.*,tc0.CheckedFlag as CheckedFlag,tt.varchar255 GoodsCode,inull.SerialNo as PrintingCount") +
            joins,
        7, isHelper);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->Reduced, QStringLiteral("select a.*\n from GoodsSKU a"));
    EXPECT_EQ(split->Values, QStringLiteral("select 1,tc0.CheckedFlag as CheckedFlag,tt.varchar255 GoodsCode,"
                                            "inull.SerialNo as PrintingCount\n from (select 1)"
                                            "\nleft join TempTableCheckBox tc0 on tc0.CheckedFlag=0"
                                            "\nleft join TempTable tt on 0=1"
                                            "\nleft join TempTableInteger inull on inull.SerialNo is null"));
    EXPECT_EQ(split->ReducedColumn, (std::vector<int>{0, 1, 2, 3, -1, -1, -1}));

    // Quoted names, "as" and "outer"; a join of a real table stays, between the others.
    const std::optional<TConstantJoins> quoted = SplitConstantJoins(
        QStringLiteral("select [tt].[varchar255] as \"GoodsCode\", \"a\".*, r1.GoodsName from \"GoodsSKU\" as \"a\" "
                       "left outer join [TempTable] as tt on 1=0 left join Goods r1 on a.GoodsNo=r1.GoodsNo"),
        5, isHelper);
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->Reduced,
              QStringLiteral("select \"a\".*,r1.GoodsName\n from \"GoodsSKU\" as \"a\"\nleft join Goods r1 on a.GoodsNo=r1.GoodsNo"));
    EXPECT_EQ(quoted->ReducedColumn, (std::vector<int>{-1, 0, 1, 2, 3}));

    const struct {
        const char *why;
        QString sql;
        int columns;
    } whole[] = {
        {"the condition reads the first table", "select a.*,tt.varchar255 as X from GoodsSKU a left join TempTable tt on tt.varchar255=a.SKU", 5},
        {"a bare name may be any table's column", "select a.*,tt.varchar255 as X from GoodsSKU a left join TempTable tt on varchar255=SKU", 5},
        {"not a helper table", "select a.*,g.GoodsName as X from GoodsSKU a left join Goods g on 0=1", 5},
        {"a joined column inside an expression", "select a.*,coalesce(tt.varchar255,'') as X" + joins, 5},
        {"another join reads a joined column", "select a.*,r.GoodsName from GoodsSKU a left join TempTable tt on 0=1 left join Goods r on r.GoodsCode=tt.varchar255", 5},
        {"a clause after the joins", "select a.*,tt.varchar255 as X from GoodsSKU a left join TempTable tt on 0=1 where a.GoodsNo>1", 5},
        {"an inner join", "select a.*,tt.varchar255 as X from GoodsSKU a join TempTable tt on 0=1", 5},
        {"two stars", "select a.*,a.*,tt.varchar255 as X from GoodsSKU a left join TempTable tt on 0=1", 9},
        {"all of a joined table", "select a.*,tt.* from GoodsSKU a left join TempTable tt on 0=1", 9},
        {"columns that do not add up", "select a.GoodsNo,tt.varchar255 as X from GoodsSKU a left join TempTable tt on 0=1", 3},
        {"nothing left to read", "select tt.varchar255 as X from GoodsSKU a left join TempTable tt on 0=1", 1},
    };
    for (const auto &c : whole)
        EXPECT_FALSE(SplitConstantJoins(c.sql, c.columns, isHelper)) << c.why;
}

namespace {

class ModuleQueryComposition : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        seed = new TSeedSet(TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR"))));
        systemData = new TSystemData(TSystemData::FromSeed(*seed));
        model = new TAccountSetModel(*systemData);
        dir = new QTemporaryDir;
        db = new TSqliteDatabase(dir->filePath(QStringLiteral("a.sqlite")));
        model->Schema().Apply(*db);
    }
    static void TearDownTestSuite()
    {
        delete db;
        delete dir;
        delete model;
        delete systemData;
        delete seed;
    }
    static int32_t No(const char *code) { return model->Metadata().Modules.GetModuleNoByCode(QLatin1StringView(code)); }
    // The demo account set in an empty file, grown by the scale.
    static void GrowDemo(TSqliteDatabase &own, const TSeedScale &scale)
    {
        TSeedLoader(*seed).Load(own.Handle(), TSeedLoader::AccountSetKinds());
        model->Schema().Apply(own);
        ScaleDemoAccountSet(own.Handle(), scale);
    }

    static TSeedSet *seed;
    static TSystemData *systemData;
    static TAccountSetModel *model;
    static QTemporaryDir *dir;
    static TSqliteDatabase *db;
};

TSeedSet *ModuleQueryComposition::seed = nullptr;
TSystemData *ModuleQueryComposition::systemData = nullptr;
TAccountSetModel *ModuleQueryComposition::model = nullptr;
QTemporaryDir *ModuleQueryComposition::dir = nullptr;
TSqliteDatabase *ModuleQueryComposition::db = nullptr;

} // namespace

TEST_F(ModuleQueryComposition, TheClientsTextsTakeTheirPlacesInTheComposedStatement)
{
    TServerClock clock;
    const TModuleQuery query(*model, clock);
    const QString goods = query.BaseStatement(No("frmGoods"), 1, TModuleStatement::WithReferences);
    const QString report = query.BaseStatement(No("frmReportHistoricalInventory"), 1, TModuleStatement::WithReferences);
    ASSERT_TRUE(report.contains(QStringLiteral("%s")));
    struct Case {
        const char *name;
        const char *module;
        TClientSqlTexts texts;
        QStringList contains;
        QStringList lacks;
    } cases[] = {
        {"a where after the joins", "frmGoods", {QStringLiteral("a.GoodsNo=1"), {}, {}, {}},
         {goods + QStringLiteral("\r\n where (a.GoodsNo=1)")}, {}},
        {"the fixed condition on the table's own column", "frmPurchasedMaterial",
         {QStringLiteral("a.MaterialNo>0"), {}, {}, {}},
         {QStringLiteral(" where (a.MaterialSourceTypeNo=1) and (a.MaterialNo>0)")}, {}},
        {"the fixed condition alone", "frmSelfMadeMaterial", {}, {QStringLiteral(" where (a.MaterialSourceTypeNo=2)")}, {}},
        {"a report's placeholder", "frmReportHistoricalInventory", {QStringLiteral("a.WarehouseNo=2"), {}, {}, {}},
         {QStringLiteral("where (a.WarehouseNo=2)")}, {QStringLiteral("%s")}},
        {"a report's placeholder without a where", "frmReportHistoricalInventory", {}, {QStringLiteral("where 1=1")},
         {QStringLiteral("%s")}},
        {"a field list with its order", "frmGoods",
         {QStringLiteral("a.GoodsNo>0"), {}, QStringLiteral("top 1 a.GoodsNo"), QStringLiteral("a.GoodsCode desc")},
         {QStringLiteral("select top 1 a.GoodsNo\r\n from Goods a"), QStringLiteral("where (a.GoodsNo>0)"),
          QStringLiteral("\r\n order by a.GoodsCode desc")},
         {QStringLiteral("a.*")}},
        {"a field list with its grouping", "frmGoods",
         {{}, QStringLiteral("a.BrandNo"), QStringLiteral("a.BrandNo, a.UnitNo as Unit"), {}},
         {QStringLiteral("select a.BrandNo, a.UnitNo as Unit"), QStringLiteral(" group by a.BrandNo")}, {}},
        // The grouped columns and the sums only: no other column of the goods.
        {"grouping without a field list", "frmGoods", {{}, QStringLiteral("a.BrandNo"), {}, QStringLiteral("a.BrandNo")},
         {QStringLiteral("select g.[BrandNo] as [BrandNo]\r\n from ("), QStringLiteral(" ) g\r\n group by BrandNo"),
          QStringLiteral(" order by BrandNo")},
         {QStringLiteral("[GoodsCode]"), QStringLiteral("min(")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString sql = query.Compose(No(c.module), 1, TModuleStatement::WithReferences, c.texts, *db);
        for (const QString &part : c.contains)
            EXPECT_TRUE(sql.contains(part)) << part.toStdString() << "\nin\n" << sql.toStdString();
        for (const QString &part : c.lacks)
            EXPECT_FALSE(sql.contains(part)) << part.toStdString() << "\nin\n" << sql.toStdString();
        EXPECT_NO_THROW(query.Prepare(*db, sql));
    }
}

// A report's where text goes on from its statement's own condition: appended as the client
// wrote it (a "1=1" standing in for a statement without one); only a text marked so and
// starting with "and" is taken that way, and it is checked as a fragment all the same.
TEST_F(ModuleQueryComposition, AReportsWhereContinuesTheStatementsOwnCondition)
{
    TServerClock clock;
    const TModuleQuery query(*model, clock);
    const QString twoTerms = QStringLiteral(" and a.WarehouseNo=2 or a.WarehouseNo=3");
    struct Case {
        const char *name;
        const char *module;
        TClientSqlTexts texts;
        QStringList contains;
        QStringList lacks;
    } cases[] = {
        {"a placeholder without an own condition", "frmReportHistoricalInventory",
         {twoTerms, {}, {}, {}, true}, {QStringLiteral("where 1=1 and a.WarehouseNo=2 or a.WarehouseNo=3")},
         {QStringLiteral("%s"), QStringLiteral("(a.WarehouseNo")}},
        {"the same text not marked: one term of its own", "frmReportHistoricalInventory",
         {twoTerms, {}, {}, {}, false}, {QStringLiteral("where (a.WarehouseNo=2 or a.WarehouseNo=3)")}, {}},
        {"a marked text without a leading and: one term", "frmReportHistoricalInventory",
         {QStringLiteral("a.WarehouseNo=2"), {}, {}, {}, true}, {QStringLiteral("where (a.WarehouseNo=2)")}, {}},
        {"a report over the order modules, grouped", "frmReportSaleOrder",
         {QStringLiteral(" and a.OrderDate >='2024-06-01 00:00:00' and a.OrderDate <='2024-06-30 23:59:59'"),
          QStringLiteral("CustomerNo"), {}, {}, true},
         {QStringLiteral(" 1=1 and a.OrderDate >='2024-06-01 00:00:00' and a.OrderDate <='2024-06-30 23:59:59'"),
          QStringLiteral(" group by CustomerNo")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString sql = query.Compose(No(c.module), 1, TModuleStatement::WithReferences, c.texts, *db);
        for (const QString &part : c.contains)
            EXPECT_TRUE(sql.contains(part)) << part.toStdString() << "\nin\n" << sql.toStdString();
        for (const QString &part : c.lacks)
            EXPECT_FALSE(sql.contains(part)) << part.toStdString() << "\nin\n" << sql.toStdString();
        EXPECT_NO_THROW(query.Prepare(*db, sql));
    }
    for (const char *bad : {" and 1=1) or (1=1", " and 1=1; delete from Goods", " and 1=1 -- x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(query.Compose(No("frmReportSaleOrder"), 1, TModuleStatement::WithReferences,
                                   {QLatin1StringView(bad), {}, {}, {}, true}, *db),
                     EAppError);
    }
}

TEST_F(ModuleQueryComposition, TextsThatAreNoFragmentsAndUnknownTablesAreRefused)
{
    TServerClock clock;
    const TModuleQuery query(*model, clock);
    struct Case {
        const char *name;
        int32_t module;
        int32_t table;
        TClientSqlTexts texts;
    } cases[] = {
        {"a second statement in the where", No("frmGoods"), 1, {QStringLiteral("1=1; delete from Goods"), {}, {}, {}}},
        {"a union in the group-by", No("frmGoods"), 1, {{}, QStringLiteral("a.GoodsNo union select 1"), {}, {}}},
        {"a from in the field list", No("frmGoods"), 1, {{}, {}, QStringLiteral("* from Employee"), {}}},
        {"a comment in the order-by", No("frmGoods"), 1, {{}, {}, {}, QStringLiteral("1 -- x")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(query.Compose(c.module, c.table, TModuleStatement::WithReferences, c.texts, *db), EAppError);
    }
    EXPECT_THROW(query.Compose(987654, 1, TModuleStatement::WithReferences, {}, *db), EServerError);
    EXPECT_THROW(query.Compose(No("frmGoods"), 9, TModuleStatement::WithReferences, {}, *db), EServerError);
}

// An integer field's typed NULL is joined from the integer helper table on a NULL key. The
// look-up goes to the helper's index of NULL keys, and the answer is the one the table's key
// index gives: the same rows in the same order, also when the helper table holds NULL keys
// (each then matches every row).
TEST_F(ModuleQueryComposition, IntegerTypedNullsAnswerAsThroughTheKeyIndex)
{
    QTemporaryDir here;
    TSqliteDatabase own(here.filePath(QStringLiteral("b.sqlite")));
    model->Schema().Apply(own);
    TAccountSetSchema::FillHelperRows(own);
    own.Exec(QStringLiteral(
        "insert into GoodsSKU (GoodsNo, ColorNo, SizeNo, SKU, StopFlag, CreateDate, EditDate) values"
        " (2, 1, 1, 'C', 0, '2024-02-29', null), (1, 1, 2, 'B', 1, null, '2024-01-03 00:00:00'),"
        " (1, 1, 1, 'A', 0, '2024-01-02', '2024-01-02 03:04:05')"));
    TServerClock clock;
    const TModuleQuery query(*model, clock);
    const int32_t module = No("frmGoodsSKU");
    const QString run = query.Prepare(own, query.Compose(module, 1, TModuleStatement::NullReferences, {}, own)).Sql();
    ASSERT_TRUE(run.contains(QStringLiteral("TempTableInteger"))) << run.toStdString();
    QString plan;
    for (TSqliteStatement explain = own.Prepare(QStringLiteral("explain query plan ") + run); explain.Step();)
        plan += explain.Text(3) + u'\n';
    EXPECT_TRUE(plan.contains(QStringLiteral("TempTableInteger_Null"))) << plan.toStdString();

    auto rows = [&] {
        qint64 n = 0;
        for (TSqliteStatement st = own.Prepare(run); st.Step();)
            ++n;
        return n;
    };
    for (const qint64 nullKeys : {0, 2}) {
        SCOPED_TRACE(nullKeys);
        for (qint64 k = 0; k < nullKeys; ++k)
            own.Exec(QStringLiteral("insert into TempTableInteger (SerialNo) values (null)"));
        EXPECT_EQ(rows(), 3 * std::max<qint64>(1, nullKeys));
        const QByteArray throughNullIndex = query.Packet(own, module, 1, TModuleStatement::NullReferences, {});
        own.Exec(QStringLiteral("drop index TempTableInteger_Null"));
        const QByteArray throughKeyIndex = query.Packet(own, module, 1, TModuleStatement::NullReferences, {});
        model->Schema().Apply(own); // makes the index again
        EXPECT_EQ(throughNullIndex, throughKeyIndex);
    }
}

// A report over several order kinds (the union of one select per kind) reads each kind's
// select on a connection of its own side by side. The parts one after another must be the
// very packet the one statement reads: every row once, in the union's order, also under a
// condition of the client's; what another connection could not see (a transaction still open
// here) is read by the one statement, and the time limit holds for every part.
TEST_F(ModuleQueryComposition, AReportOverSeveralOrderKindsReadKindByKindIsTheSameAsOneStatement)
{
    QTemporaryDir here;
    TSqliteDatabase own(here.filePath(QStringLiteral("r.sqlite")));
    // Purchases, sales, other receipts and issues over a year beside the demo's own orders.
    GrowDemo(own, TSeedScale{0, 0, 0, 0, 0, 20003});
    TServerClock clock;
    TModuleQuery query(*model, clock);
    const int32_t report = No("frmReportWarehouse");
    const TClientSqlTexts every{{}, {}, {}, {}, true};
    const TClientSqlTexts june{QStringLiteral(" and a.OrderDate >='2024-06-01' and a.OrderDate <='2024-06-30 23:59:59'"),
                               {}, {}, {}, true};
    for (const TClientSqlTexts *texts : {&every, &june}) {
        SCOPED_TRACE(texts->Where.toStdString());
        QByteArray oneStatement;
        {
            TSqliteTransaction pending(own);
            oneStatement = query.Packet(own, report, 1, TModuleStatement::WithReferences, *texts);
        }
        if (texts == &every)
            EXPECT_EQ(own.ReaderCount(), 0u) << "a transaction open here is read by the one statement";
        const QByteArray sideBySide = query.Packet(own, report, 1, TModuleStatement::WithReferences, *texts);
        EXPECT_GE(own.ReaderCount(), std::min<size_t>(SideBySideThreads(), 4) - 1);
        EXPECT_EQ(sideBySide, oneStatement);
    }

    query.SetTimeLimit(std::chrono::milliseconds(1));
    try {
        query.Packet(own, report, 1, TModuleStatement::WithReferences, every);
        ADD_FAILURE() << "no part was stopped";
    } catch (const EAppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("time limit of 1 ms"))) << error.message().toStdString();
    }
}

// A whole long table is read in spans of its rows on several connections side by side. The
// pieces one after another must be the very packet one statement reads: every row once, in
// the same order, with gaps in the row ids, rows a join repeats, nulls and texts in any
// script. What another connection could not see (a transaction still open here) and what a
// span could change (a condition) are read by the one statement, and the time limit holds
// for every piece.
TEST_F(ModuleQueryComposition, AWholeTableReadInSpansSideBySideIsTheSameAsOneStatement)
{
    QTemporaryDir here;
    TSqliteDatabase own(here.filePath(QStringLiteral("c.sqlite")));
    model->Schema().Apply(own);
    TAccountSetSchema::FillHelperRows(own);
    const qint64 piece = TModuleQuery::MinRowsPerPiece, rows = 8 * piece + 17;
    own.Exec(QStringLiteral(
                 "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1)"
                 " insert into GoodsSKU (GoodsNo, ColorNo, SizeNo, SKU, SKUBarCode, StopFlag, CreateDate, EditDate)"
                 " select i / 10, i % 10, 1, case when i % 7 = 0 then '衬衫-' || i else 'S' || i end,"
                 " case when i % 3 = 0 then null else i * 31 end, case when i % 5 = 0 then null else i % 2 end,"
                 " date('2020-01-01', '+' || (i % 2000) || ' days'), null from n")
                 .arg(rows - 1));
    // Gaps in the row ids, one of them longer than a span.
    own.Exec(QStringLiteral("delete from GoodsSKU where rowid % 13 = 0 or rowid between %1 and %2")
                 .arg(2 * piece)
                 .arg(3 * piece + piece / 2));
    own.Exec(QStringLiteral("insert into Goods (GoodsNo, GoodsCode, GoodsName) values (1, 'G1', '男装衬衫'), (7, 'G7', 'Coat')"));
    TServerClock clock;
    TModuleQuery query(*model, clock);
    const int32_t module = No("frmGoodsSKU");
    const TClientSqlTexts everyRow{QStringLiteral("1=1"), {}, {}, {}};
    query.Packet(own, module, 1, TModuleStatement::WithReferences, everyRow);
    EXPECT_EQ(own.ReaderCount(), 0u) << "a condition is read by the one statement";
    for (TModuleStatement kind : {TModuleStatement::NullReferences, TModuleStatement::WithReferences}) {
        SCOPED_TRACE(int(kind));
        // One NULL key matches every row once, as no key does; two repeat every row.
        for (const qint64 nullKeys : {0, 1, 2}) {
            SCOPED_TRACE(nullKeys);
            own.Exec(QStringLiteral("delete from TempTableInteger where SerialNo is null"));
            for (qint64 k = 0; k < nullKeys; ++k)
                own.Exec(QStringLiteral("insert into TempTableInteger (SerialNo) values (null)"));
            const QByteArray oneStatement = query.Packet(own, module, 1, kind, everyRow);
            const QByteArray sideBySide = query.Packet(own, module, 1, kind, {});
            EXPECT_GE(own.ReaderCount(), std::min<size_t>(SideBySideThreads(), 4) - 1);
            EXPECT_EQ(sideBySide, oneStatement);
        }
    }

    // Rows written in a transaction not yet committed are in the answer.
    const TClientSqlTexts none;
    const QByteArray before = query.Packet(own, module, 1, TModuleStatement::NullReferences, none);
    {
        TSqliteTransaction pending(own);
        own.Exec(QStringLiteral("insert into GoodsSKU (GoodsNo, ColorNo, SizeNo, SKU) values (999999, 1, 1, 'new')"));
        const QByteArray during = query.Packet(own, module, 1, TModuleStatement::NullReferences, none);
        EXPECT_TRUE(during.contains("new")) << "read by this connection, which sees its own writes";
        EXPECT_GT(during.size(), before.size());
    }

    // No further connection can be opened once the file is gone from its folder: the one
    // statement reads the table as before.
    {
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("d.sqlite"));
        TSqliteDatabase moved(path);
        model->Schema().Apply(moved);
        TAccountSetSchema::FillHelperRows(moved);
        moved.Exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < %1)"
                                  " insert into GoodsSKU (GoodsNo, ColorNo, SizeNo, SKU) select i, 1, 1, 'S' || i from n")
                       .arg(rows - 1));
        ASSERT_TRUE(QFile::remove(path));
        const QByteArray oneStatement = query.Packet(moved, module, 1, TModuleStatement::NullReferences, everyRow);
        EXPECT_EQ(query.Packet(moved, module, 1, TModuleStatement::NullReferences, none), oneStatement);
        EXPECT_EQ(moved.ReaderCount(), 0u);
    }

    query.SetTimeLimit(std::chrono::milliseconds(1));
    try {
        query.Packet(own, module, 1, TModuleStatement::WithReferences, none);
        ADD_FAILURE() << "no piece was stopped";
    } catch (const EAppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("time limit of 1 ms"))) << error.message().toStdString();
    }
}

// The lists opened most, the SKUs and the goods, of a demo grown to a few thousand rows: a
// table that size is read in spans side by side, and the answer is the very packet the one
// statement reads from the same rows (the demo's own and the grown ones, with their joined
// names, categories and typed empty columns), for either kind of statement.
TEST_F(ModuleQueryComposition, TheDemosGoodsAndSkusOfAFewThousandRowsReadInSpansAreTheSameAsOneStatement)
{
    QTemporaryDir here;
    TSqliteDatabase own(here.filePath(QStringLiteral("g.sqlite")));
    GrowDemo(own, TSeedScale{6000, 6000, 0, 0, 0, 0});
    TServerClock clock;
    TModuleQuery query(*model, clock);
    const TClientSqlTexts everyRow{QStringLiteral("1=1"), {}, {}, {}};
    struct TRead {
        const char *code;
        TModuleStatement kind;
        QByteArray oneStatement;
    };
    std::vector<TRead> reads;
    for (const char *code : {"frmGoodsSKU", "frmGoods"})
        for (TModuleStatement kind : {TModuleStatement::NullReferences, TModuleStatement::WithReferences})
            reads.push_back({code, kind, query.Packet(own, No(code), 1, kind, everyRow)});
    ASSERT_EQ(own.ReaderCount(), 0u) << "a condition is read by the one statement";
    for (const TRead &read : reads) {
        SCOPED_TRACE(read.code + std::to_string(int(read.kind)));
        const QByteArray sideBySide = query.Packet(own, No(read.code), 1, read.kind, {});
        if (SideBySideThreads() > 1)
            EXPECT_GE(own.ReaderCount(), 1u) << "6,000 rows are read side by side";
        EXPECT_GT(read.oneStatement.size(), 6000 * 20);
        EXPECT_EQ(sideBySide, read.oneStatement);
    }
}

// The sale-order list of one row per order (the order screen with its detail box unticked,
// grouped by "OrderNo") is grouped from the list's rows in memory. Its answer must be the
// very packet the composed statement's own grouping gives, on the demo and on the demo grown
// by a few thousand orders: orders whose detail rows differ in a referenced column (goods of
// one category), references that are NULL or find nothing, texts where numbers belong, a sale
// order and a sale return of the same number (one row, as the statement groups them), an
// order without detail rows (listed by neither), with and without a condition.
TEST_F(ModuleQueryComposition, TheListOfOneRowPerOrderGroupedInMemoryIsTheSameAsTheStatementsGrouping)
{
    const int32_t saleOrder = No("frmSaleOrder");
    const int32_t list = model->Metadata().Modules.GetModuleByNo(saleOrder)->ReportModuleNo;
    ASSERT_GT(list, 0) << "the sale orders list through their report";
    TServerClock clock;
    TModuleQuery inMemory(*model, clock);
    TModuleQuery statement(*model, clock);
    statement.SetGroupOrdersInMemory(false);
    const TClientSqlTexts every{{}, QStringLiteral("OrderNo"), {}, {}, true};
    const TClientSqlTexts june{QStringLiteral(" and a.OrderDate >='2024-06-10' and a.OrderDate <='2024-06-20 23:59:59'"),
                               QStringLiteral("OrderNo"), {}, {}, true};
    const TClientSqlTexts detailRows{{}, {}, {}, {}, true};

    for (const int64_t orders : {int64_t(0), int64_t(2400)}) {
        SCOPED_TRACE(orders);
        QTemporaryDir here;
        TSqliteDatabase own(here.filePath(QStringLiteral("o.sqlite")));
        GrowDemo(own, TSeedScale{0, 0, 0, orders, 0, 0});
        // Goods 1 and 2 are both T-shirts (category 2); goods 999 does not exist.
        own.Exec(QStringLiteral(
            "insert into SaleOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, AuditFlag, WarehouseNo,"
            " CustomerNo, DepartmentNo, EmployeeNo, TotalAmount, PrintedCount) values"
            " (2406150901, '2024-06-15', 5, '2024-06-15 10:00:00', 5, '2024-06-15 10:05:00', 0, 1, 1, 1, 5, 255, 0),"
            " (2406150902, '2024-06-15', 5, '2024-06-15 11:00:00', 5, '2024-06-15 11:05:00', 0, 1, null, null, 5, 10, 0),"
            " (2406150903, '2024-06-15', 5, '2024-06-15 12:00:00', 5, '2024-06-15 12:05:00', 0, 1, 2, 1, 5, 0, 0)"));
        own.Exec(QStringLiteral(
            "insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Amount,"
            " DetailRemark) values"
            " (2406150901, 1, 1, 1, 2, 2, 45, 90, 'gift'), (2406150901, 2, 2, 1, 2, 3, 55, 165, 'gift'),"
            " (2406150902, 1, 999, null, 2, 1, 10, 10, 'a'), (2406150902, 2, 999, 1, 2, 'two', 10, 2.5, null),"
            " (2406150902, 3, 1, 1, 2, 1.5, 10, 7.25, 'b')"));
        TClientDataSet rows;
        for (const TClientSqlTexts *texts : {&every, &june}) {
            SCOPED_TRACE(texts->Where.toStdString());
            const QByteArray grouped = statement.Packet(own, list, 1, TModuleStatement::WithReferences, *texts);
            const QByteArray fromRows = inMemory.Packet(own, list, 1, TModuleStatement::WithReferences, *texts);
            EXPECT_EQ(fromRows, grouped);
            rows.SetData(fromRows);
            EXPECT_GT(rows.FieldCount(), 40);
        }
        rows.SetData(inMemory.Packet(own, list, 1, TModuleStatement::WithReferences, every));
        TClientDataSet details;
        details.SetData(inMemory.Packet(own, list, 1, TModuleStatement::WithReferences, detailRows));
        // Every order once: the demo's 6 sale orders and 1 return, the grown ones, the two
        // new ones with rows; a grown order numbered as the demo's return (the 1st of the 19th)
        // shares its row.
        const int collisions = orders >= 2400 ? 1 : 0;
        EXPECT_EQ(rows.RecordCount(), 6 + 1 + int(orders) + 2 - collisions);
        EXPECT_EQ(details.RecordCount(), 17 + 1 + 3 * int(orders) + 5);
        ASSERT_TRUE(rows.Locate(QStringLiteral("OrderNo"), qint64(2406150901)));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("Quantity")).AsFloat(), 5.0);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("Amount")).AsFloat(), 255.0);
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("GoodsNo")).IsNull()) << "two goods";
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("GoodsName")).IsNull());
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("Price")).IsNull());
        EXPECT_EQ(rows.FieldByName(QStringLiteral("GoodsTypeName")).AsString(), QStringLiteral("T恤")) << "one category";
        EXPECT_EQ(rows.FieldByName(QStringLiteral("ColorNo")).AsInteger(), 1);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("DetailRemark")).AsString(), QStringLiteral("gift"));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("CustomerName")).AsString(), QStringLiteral("上海衣尚贸易有限公司"));
        ASSERT_TRUE(rows.Locate(QStringLiteral("OrderNo"), qint64(2406150902)));
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("CustomerName")).IsNull()) << "no customer";
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("GoodsNo")).IsNull());
        EXPECT_EQ(rows.FieldByName(QStringLiteral("GoodsName")).AsString(), QStringLiteral("纯棉圆领T恤"))
            << "one name beside references that find nothing";
        EXPECT_EQ(rows.FieldByName(QStringLiteral("Quantity")).AsFloat(), 2.5) << "a text adds nothing";
        EXPECT_EQ(rows.FieldByName(QStringLiteral("ColorNo")).AsInteger(), 1) << "a NULL beside one colour";
        EXPECT_EQ(rows.FieldByName(QStringLiteral("Price")).AsFloat(), 10.0);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("Amount")).AsFloat(), 19.75);
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("DetailRemark")).IsNull()) << "two remarks";
        EXPECT_FALSE(rows.Locate(QStringLiteral("OrderNo"), qint64(2406150903))) << "no detail rows";
        ASSERT_TRUE(rows.Locate(QStringLiteral("OrderNo"), qint64(2406190001)));
        if (collisions)
            EXPECT_TRUE(rows.FieldByName(QStringLiteral("ModuleNo")).IsNull()) << "a sale order and a return";
        else
            EXPECT_EQ(rows.FieldByName(QStringLiteral("ModuleNo")).AsInteger(), No("frmSaleReturnOrder"));
    }
}

// The list of one row per order read as two statements (the detail rows, and each kind's orders
// once per order): orders whose detail rows differ in a column shown by its one value, a sale
// order and a sale return of the same number on different days for the same customer, a
// return row the return's own condition leaves out (quantity 0), a return of nothing but such
// rows and an order without detail rows (neither listed), under conditions on the order's own
// columns, on the order's references, and on the detail's columns and references, which
// select single detail rows and so must be read row by row. On the demo, and on the demo grown
// by enough orders that the detail rows are read in spans of the order numbers side by side.
TEST_F(ModuleQueryComposition, TheListOfOneRowPerOrderReadAsDetailRowsAndOrdersKeepsTheStatementsAnswer)
{
    const int32_t list = model->Metadata().Modules.GetModuleByNo(No("frmSaleOrder"))->ReportModuleNo;
    ASSERT_GT(list, 0);
    const int64_t saleOrderModule = No("frmSaleOrder"), returnModule = No("frmSaleReturnOrder");
    TServerClock clock;
    TModuleQuery inMemory(*model, clock);
    TModuleQuery statement(*model, clock);
    statement.SetGroupOrdersInMemory(false);

    for (const int64_t grown : {int64_t(0), int64_t(7500)}) {
        SCOPED_TRACE(grown);
        QTemporaryDir here;
        TSqliteDatabase own(here.filePath(QStringLiteral("o.sqlite")));
        GrowDemo(own, TSeedScale{0, 0, 0, grown, 0, 0});
        own.Exec(QStringLiteral("insert into SaleOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, "
                                "EditDate, AuditFlag, WarehouseNo,"
                                " CustomerNo, DepartmentNo, EmployeeNo, TotalAmount, PrintedCount) values"
                                " (2406150911, '2024-06-15', 5, '2024-06-15 10:00:00', 5, '2024-06-15 "
                                "10:05:00', 0, 1, 1, 1, 5, 225, 0),"
                                " (2406150912, '2024-06-15', 5, '2024-06-15 11:00:00', 5, '2024-06-15 "
                                "11:05:00', 0, 1, 2, 1, 5, 50, 0),"
                                " (2406150914, '2024-06-15', 5, '2024-06-15 12:00:00', 5, '2024-06-15 "
                                "12:05:00', 0, 1, 2, 1, 5, 0, 0)"));
        own.Exec(QStringLiteral(
            "insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, "
            "Amount,"
            " DetailRemark) values"
            " (2406150911, 1, 1, 1, 1, 2, 45, 90, 'x'), (2406150911, 2, 1, 2, 1, 3, 45, 135, 'x'),"
            " (2406150912, 1, 2, 1, 2, 1, 50, 50, null)"));
        own.Exec(QStringLiteral(
            "insert into SaleReturnOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, "
            "AuditFlag,"
            " WarehouseNo, CustomerNo, DepartmentNo, EmployeeNo, TotalAmount, PrintedCount) values"
            " (2406150912, '2024-06-16', 5, '2024-06-16 10:00:00', 5, '2024-06-16 10:05:00', 0, 1, 2, 1, 5, "
            "50, 0),"
            " (2406150913, '2024-06-16', 5, '2024-06-16 11:00:00', 5, '2024-06-16 11:05:00', 0, 1, 1, 1, 5, "
            "0, 0)"));
        own.Exec(
            QStringLiteral("insert into SaleReturnOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, "
                           "Quantity, Price, Amount)"
                           " values (2406150912, 1, 2, 1, 3, 1, 50, 50), (2406150912, 2, 1, 1, 3, 0, 45, 0),"
                           " (2406150913, 1, 1, 1, 1, 0, 45, 0)"));

        // What a listed fixture order shows; an empty text stands for NULL.
        struct TShown {
            qint64 orderNo;
            qint64 moduleNo; // 0: NULL
            const char *orderDate, *orderDay, *customer, *goodsName, *colorName, *sizeName;
            double quantity, amount;
        };
        struct TCase {
            const char *where;
            std::vector<TShown> listed; // of the fixture orders 2406150911..14, the others not listed
        } cases[] = {
            // Each order once: 911's two colours show none, its one size and goods show; 912 is a
            // sale of one size M on the 15th and a return of one size L on the 16th (its row of
            // quantity 0, goods 1, left out by the return's own condition) for the same customer.
            {"",
             {{2406150911, saleOrderModule, "2024-06-15", "15", "上海衣尚贸易有限公司", "纯棉圆领T恤", "",
               "S", 5, 225},
              {2406150912, 0, "", "", "苏州美衣服饰商行", "纯棉V领T恤", "白色", "", 2, 100}}},
            // The order's own column: only the sale of 912 was made on the 15th.
            {" and a.OrderDay='15'",
             {{2406150911, saleOrderModule, "2024-06-15", "15", "上海衣尚贸易有限公司", "纯棉圆领T恤", "",
               "S", 5, 225},
              {2406150912, saleOrderModule, "2024-06-15", "15", "苏州美衣服饰商行", "纯棉V领T恤", "白色", "M",
               1, 50}}},
            // A reference of the order: both kinds of 912.
            {" and CustomerName like '%美衣%'",
             {{2406150912, 0, "", "", "苏州美衣服饰商行", "纯棉V领T恤", "白色", "", 2, 100}}},
            // A detail column: the one black row of 911.
            {" and a.ColorNo=2",
             {{2406150911, saleOrderModule, "2024-06-15", "15", "上海衣尚贸易有限公司", "纯棉圆领T恤", "黑色",
               "S", 3, 135}}},
            // A detail reference: the return's row of size L (the row of quantity 0 stays out).
            {" and SizeName='L'",
             {{2406150912, returnModule, "2024-06-16", "16", "苏州美衣服饰商行", "纯棉V领T恤", "白色", "L", 1,
               50}}},
        };
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.where);
            const TClientSqlTexts texts{QString::fromUtf8(c.where), QStringLiteral("OrderNo"), {}, {}, true};
            const QByteArray fromRows =
                inMemory.Packet(own, list, 1, TModuleStatement::WithReferences, texts);
            EXPECT_EQ(fromRows, statement.Packet(own, list, 1, TModuleStatement::WithReferences, texts));
            TClientDataSet rows;
            rows.SetData(fromRows);
            for (qint64 no = 2406150911; no <= 2406150914; ++no) {
                SCOPED_TRACE(no);
                const auto shown = std::find_if(c.listed.begin(), c.listed.end(),
                                                [no](const TShown &s) { return s.orderNo == no; });
                ASSERT_EQ(rows.Locate(QStringLiteral("OrderNo"), no), shown != c.listed.end());
                if (shown == c.listed.end())
                    continue;
                const auto text = [&](const char *field) {
                    const TField &f = rows.FieldByName(QLatin1StringView(field));
                    return f.IsNull() ? QString() : f.AsString();
                };
                if (shown->moduleNo)
                    EXPECT_EQ(rows.FieldByName(QStringLiteral("ModuleNo")).AsInteger(), shown->moduleNo);
                else
                    EXPECT_TRUE(rows.FieldByName(QStringLiteral("ModuleNo")).IsNull());
                EXPECT_EQ(text("OrderDate").left(10), QString::fromUtf8(shown->orderDate));
                EXPECT_EQ(text("OrderYear"), QStringLiteral("2024"));
                EXPECT_EQ(text("OrderDay"), QString::fromUtf8(shown->orderDay));
                EXPECT_EQ(text("CustomerName"), QString::fromUtf8(shown->customer));
                EXPECT_EQ(text("GoodsName"), QString::fromUtf8(shown->goodsName));
                EXPECT_EQ(text("ColorName"), QString::fromUtf8(shown->colorName));
                EXPECT_EQ(text("SizeName"), QString::fromUtf8(shown->sizeName));
                EXPECT_EQ(rows.FieldByName(QStringLiteral("Quantity")).AsFloat(), shown->quantity);
                EXPECT_EQ(rows.FieldByName(QStringLiteral("Amount")).AsFloat(), shown->amount);
            }
        }
    }
}

// The list of one row per order read in spans of the order numbers side by side, each span
// grouped and answered on its own and the spans' rows put one after another: the rows must
// come in the order of all the keys, the statement's, also when the first spans list nothing
// and when a key is a text (after every number, so in the last span), and a text a group
// shows whole, also one holding a NUL or empty. On the demo grown by 7,500 sale orders (250 a
// day of June after the demo's own numbers of that day), which the list reads in spans.
TEST_F(ModuleQueryComposition, TheListOfOneRowPerOrderReadInSpansKeepsTheKeysOrderAndWholeTexts)
{
    const int32_t list = model->Metadata().Modules.GetModuleByNo(No("frmSaleOrder"))->ReportModuleNo;
    ASSERT_GT(list, 0);
    TServerClock clock;
    TModuleQuery inMemory(*model, clock);
    TModuleQuery statement(*model, clock);
    statement.SetGroupOrdersInMemory(false);
    QTemporaryDir here;
    TSqliteDatabase own(here.filePath(QStringLiteral("o.sqlite")));
    GrowDemo(own, TSeedScale{0, 0, 0, 7500, 0, 0});
    own.Exec(QStringLiteral(
        "insert into SaleOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, AuditFlag, WarehouseNo,"
        " CustomerNo, DepartmentNo, EmployeeNo, TotalAmount, PrintedCount) values"
        " ('X-1', '2024-06-15', 5, '2024-06-15 10:00:00', 5, '2024-06-15 10:05:00', 0, 1, 2, 1, 5, 90, 0),"
        " (2406150921, '2024-06-15', 5, '2024-06-15 11:00:00', 5, '2024-06-15 11:05:00', 0, 1, 1, 1, 5, 90, 0),"
        " (2406150922, '2024-06-15', 5, '2024-06-15 12:00:00', 5, '2024-06-15 12:05:00', 0, 1, 1, 1, 5, 90, 0)"));
    own.Exec(QStringLiteral(
        "insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, Amount,"
        " DetailRemark) values"
        " ('X-1', 1, 1, 1, 1, 1, 45, 45, 'x'), ('X-1', 2, 1, 1, 1, 1, 45, 45, 'x'),"
        " (2406150921, 1, 1, 1, 1, 1, 45, 45, cast(x'610062' as text)),"
        " (2406150921, 2, 1, 2, 1, 1, 45, 45, cast(x'610062' as text)),"
        " (2406150922, 1, 1, 1, 1, 1, 45, 45, ''), (2406150922, 2, 1, 2, 1, 1, 45, 45, '')"));

    // The grown orders of a day are numbered from its first free number: 250 a day, the
    // 28th to the 30th and the 1st holding none of the demo's. The demo lists 6 sale orders
    // and a return, whose number 2406190001 a grown order shares (one row).
    struct TCase {
        const char *where;
        int rows;
        qint64 firstOrderNo;
        bool textKeyLast; // the order numbered "X-1" listed, last
    } cases[] = {
        {"", 6 + 1 + 7500 - 1 + 3, 2406010001, true},
        {" and a.OrderNo >= 2406280000", 3 * 250 + 1, 2406280001, true},
        {" and a.OrderNo < 2406020000", 250, 2406010001, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.where);
        const TClientSqlTexts texts{QString::fromUtf8(c.where), QStringLiteral("OrderNo"), {}, {}, true};
        const QByteArray fromRows = inMemory.Packet(own, list, 1, TModuleStatement::WithReferences, texts);
        EXPECT_EQ(fromRows, statement.Packet(own, list, 1, TModuleStatement::WithReferences, texts));
        TClientDataSet rows;
        rows.SetData(fromRows);
        ASSERT_EQ(rows.RecordCount(), c.rows);
        rows.First();
        EXPECT_EQ(rows.FieldByName(QStringLiteral("OrderNo")).AsLargeInt(), c.firstOrderNo);
        rows.Last();
        EXPECT_EQ(rows.FieldByName(QStringLiteral("CustomerName")).AsString() == QStringLiteral("苏州美衣服饰商行") &&
                      rows.FieldByName(QStringLiteral("DetailRemark")).AsString() == QStringLiteral("x"),
                  c.textKeyLast);
        // Ascending numbers up to the text.
        qint64 previous = 0;
        rows.First();
        for (int r = 0; r < c.rows - (c.textKeyLast ? 1 : 0); ++r, rows.Next()) {
            const qint64 no = rows.FieldByName(QStringLiteral("OrderNo")).AsLargeInt();
            ASSERT_GT(no, previous) << "row " << r;
            previous = no;
        }
        if (*c.where)
            continue;
        ASSERT_TRUE(rows.Locate(QStringLiteral("OrderNo"), qint64(2406150921)));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("DetailRemark")).AsString(), QString(QStringLiteral("a") + QChar(0) + u'b'))
            << "a text holding a NUL, whole";
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("ColorNo")).IsNull()) << "two colours";
        ASSERT_TRUE(rows.Locate(QStringLiteral("OrderNo"), qint64(2406150922)));
        EXPECT_FALSE(rows.FieldByName(QStringLiteral("DetailRemark")).IsNull()) << "an empty text is a text";
        EXPECT_EQ(rows.FieldByName(QStringLiteral("DetailRemark")).AsString(), QString());
    }
}

// A span of the detail rows is tested on the detail table's own copy of the order number as
// well (rows of other spans are then dropped before their order is looked up), but only where
// that copy compares as the order's number does: joined by an inner join on the number alone,
// both columns of one affinity. A detail number kept as text joins an order number kept as a
// number, yet compares above every number: tested on it, its row would fall out of every span.
TEST_F(ModuleQueryComposition, ASpanOfDetailRowsIsTestedOnTheDetailsOrderNumberOnlyWhereItComparesAlike)
{
    QTemporaryDir here;
    TSqliteDatabase own(here.filePath(QStringLiteral("s.sqlite")));
    own.Exec(QStringLiteral("create table O (OrderNo bigint primary key, Remark text);"
                            "create table D (OrderNo bigint, SerialNo int, Quantity numeric(18,3));"
                            "create table T (OrderNo varchar(20), SerialNo int, Quantity numeric(18,3));"
                            "insert into O values (1, 'a'), (2, 'b'), (3, 'c');"
                            "insert into D values (1, 1, 1), (2, 1, 2), (3, 1, 3);"
                            "insert into T values ('1', 1, 1), ('2', 1, 2), ('3', 1, 3);"));
    struct {
        const char *join;
        bool tested; // the span's test on b.OrderNo
    } cases[] = {
        {"inner join D", true},
        {"join D", true},
        {"left join D", false},
        {"inner join T", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.join);
        const QString sql = QStringLiteral("select a.OrderNo, a.Remark, a.Quantity from (select a.OrderNo, a.Remark, "
                                           "b.Quantity from O a %1 b on a.OrderNo=b.OrderNo) a")
                                .arg(QLatin1StringView(c.join));
        const std::optional<TOrderListSplit> split =
            SplitOrderList(sql, QStringLiteral("OrderNo"), {QStringLiteral("quantity")}, own);
        ASSERT_TRUE(split.has_value());
        EXPECT_EQ(split->DetailRowsInSpan.contains(QStringLiteral("+b.OrderNo >= ?1")), c.tested);
        // The spans up to 2, from 2 up to 3 and from 3 read each order's row once, in its span.
        const QVariant none;
        const std::pair<QVariant, QVariant> spans[] = {{none, 2}, {2, 3}, {3, none}};
        const qint64 inSpan[] = {1, 2, 3};
        for (size_t i = 0; i < 3; ++i) {
            TSqliteStatement rows = own.Prepare(split->DetailRowsInSpan);
            rows.Bind(1, spans[i].first).Bind(2, spans[i].second);
            ASSERT_TRUE(rows.Step()) << "span " << i;
            EXPECT_EQ(rows.Int64(0), inSpan[i]);
            EXPECT_FALSE(rows.Step());
        }
    }
    // The sale-order list's detail rows are tested on their own order number.
    const int32_t list = model->Metadata().Modules.GetModuleByNo(No("frmSaleOrder"))->ReportModuleNo;
    TServerClock clock;
    TModuleQuery query(*model, clock);
    TSqliteStatement whole = query.Prepare(
        *db, query.Compose(list, 1, TModuleStatement::WithReferences, TClientSqlTexts{{}, {}, {}, {}, true}, *db));
    const std::optional<TOrderListSplit> split =
        SplitOrderList(whole.Sql(), QStringLiteral("OrderNo"), {QStringLiteral("quantity")}, *db);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->DetailRowsInSpan.count(QStringLiteral("+b.OrderNo >= ?1")), 2) << "sales and returns";
}

// How the sale-order list's statement is taken apart: the columns of the order itself (its
// date's parts, its references) are read once per order, those of the detail rows and their
// references (goods, colour, size, the goods' category) and the summed ones with each detail
// row; a condition that reads a detail column or holds a subquery keeps the statement whole.
TEST_F(ModuleQueryComposition, TheSaleOrderListIsTakenApartIntoTheOrdersOwnColumnsAndTheDetailRows)
{
    const int32_t list = model->Metadata().Modules.GetModuleByNo(No("frmSaleOrder"))->ReportModuleNo;
    TServerClock clock;
    TModuleQuery query(*model, clock);
    const auto statementOf = [&](const char *where) {
        const TClientSqlTexts texts{QString::fromUtf8(where), {}, {}, {}, true};
        return query.Prepare(*db, query.Compose(list, 1, TModuleStatement::WithReferences, texts, *db));
    };
    const QSet<QString> summed{QStringLiteral("quantity"), QStringLiteral("amount")};
    {
        TSqliteStatement whole = statementOf("");
        const std::optional<TOrderListSplit> split =
            SplitOrderList(whole.Sql(), QStringLiteral("OrderNo"), summed, *db);
        ASSERT_TRUE(split.has_value());
        ASSERT_EQ(split->Sources.size(), size_t(whole.ColumnCount()));
        struct {
            const char *column;
            bool perOrder;
        } columns[] = {{"ModuleNo", true},   {"OrderYear", true},      {"OrderDate", true},
                       {"CustomerNo", true}, {"CustomerName", true},   {"CreatorName", true},
                       {"ModuleName", true}, {"TotalAmount", true},    {"GoodsNo", false},
                       {"GoodsName", false}, {"GoodsTypeName", false}, {"ColorName", false},
                       {"SKU", false},       {"Price", false},         {"Quantity", false},
                       {"Amount", false},    {"DetailRemark", false}};
        for (const auto &c : columns) {
            SCOPED_TRACE(c.column);
            int at = -1;
            for (int i = 0; i < whole.ColumnCount(); ++i)
                if (whole.ColumnName(i) == QLatin1StringView(c.column))
                    at = i;
            ASSERT_GE(at, 0);
            EXPECT_EQ(split->Sources[size_t(at)].PerOrder, c.perOrder);
        }
        EXPECT_FALSE(split->DetailRows.contains(QStringLiteral("strftime")))
            << "the date's parts once per order";
        EXPECT_FALSE(split->DetailRows.contains(QStringLiteral("CustomerName")));
        EXPECT_TRUE(split->OrderRows.contains(QStringLiteral("group by a.OrderNo")));
    }
    for (const char *where : {" and a.ColorNo=2", " and SizeName='L'", " and a.GoodsTypeNo is null",
                              " and a.CustomerNo in (select CustomerNo from Customer where CustomerNo<3)"}) {
        SCOPED_TRACE(where);
        TSqliteStatement whole = statementOf(where);
        EXPECT_FALSE(SplitOrderList(whole.Sql(), QStringLiteral("OrderNo"), summed, *db).has_value());
    }
    TSqliteStatement ownColumns =
        statementOf(" and a.OrderDate>='2024-06-10' and CustomerName like '%美衣%'");
    EXPECT_TRUE(SplitOrderList(ownColumns.Sql(), QStringLiteral("OrderNo"), summed, *db).has_value());
    TSqliteStatement whole = statementOf("");
    EXPECT_FALSE(SplitOrderList(whole.Sql(), QStringLiteral("GoodsNo"), summed, *db).has_value())
        << "grouped by a detail column";
}
