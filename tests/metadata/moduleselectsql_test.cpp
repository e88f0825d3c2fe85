/*
 * Checks that BuildModuleSelectSQL, BuildTempFieldColumn and LoadModuleSQL produce exact texts.
 * The fixture registers a few modules, their fields and SQL entries through the MetadataFixture
 * helpers. The golden test runs the build with false and then true. It reads the three statements
 * each entry holds, SQLStatement, NullRefFieldSQLStatement and RefFieldSQLStatement, plus the
 * reference aliases written back onto fields. The helper-table test feeds type and default pairs
 * straight to BuildTempFieldColumn, and the load test turns a made table of rows into entries and
 * module table names.
 */
#include "metadata/core/moduleselectsql.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

// A customer with a city, a system type module, and a sale order whose header refers to
// both (directly, shared and through a chain) and whose detail refers to an unregistered
// module.
class SelectSQLTest : public ::testing::Test {
protected:
    // Modules 100, 20001 and 20002 get a table name and primary key so references to them can be
    // joined; 20010 and 30001 get neither, and their FROM text comes from the SQL entries
    // registered at the end.
    void SetUp() override
    {
        addModule(md, 100, "frmSystemType", "BaseData", [](TModuleClass &m) {
            m.TableName = QStringLiteral("SystemType");
            m.PrimaryKeyField = QStringLiteral("TypeNo");
        });
        addModule(md, 20001, "frmCustomer", "BaseData", [](TModuleClass &m) {
            m.TableName = QStringLiteral("Customer");
            m.PrimaryKeyField = QStringLiteral("CustomerNo");
        });
        addModule(md, 20002, "frmCity", "BaseData", [](TModuleClass &m) {
            m.TableName = QStringLiteral("City");
            m.PrimaryKeyField = QStringLiteral("CityNo");
        });
        addModule(md, 20010, "frmSaleOrder", "Order");
        addModule(md, 30001, "frmReportSale", "Report");

        field(100, 1, "TypeNo", "int");
        field(100, 1, "TypeName", "nvarchar(50)");
        field(20001, 1, "CustomerNo", "int");
        field(20001, 1, "CustomerCode", "varchar(255)");
        field(20001, 1, "CustomerName", "nvarchar(3072)");
        // Customer's own CityName refers to City by CityNo; the sale order's CustomerCityName
        // reaches City through this field, which yields the r2 join on r1.CityNo.
        field(20001, 1, "CityName", "", 20002, "CityNo");
        field(20002, 1, "CityNo", "int");
        field(20002, 1, "CityName", "nvarchar(3072)");

        field(20010, 1, "OrderNo", "int");
        // CustomerCode and CustomerName both refer to Customer by CustomerNo, so the expected
        // statements join Customer once as r1 and read both columns from it.
        field(20010, 1, "CustomerCode", "", 20001, "CustomerNo");
        field(20010, 1, "CustomerName", "", 20001, "CustomerNo");
        // The original name r.CityName makes this a chained reference: the expected join is City
        // r2 on r1.CityNo=r2.CityNo and the column reads r2.CityName as CustomerCityName.
        field(20010, 1, "CustomerCityName", "", 20001, "CustomerNo", "r.CityName");
        // Module 100 appears in the expected reference statement as ..SystemType r3, unlike the
        // other referenced tables, which have no such prefix.
        field(20010, 1, "TypeName", "", 100, "TypeNo");
        // A temporary bit field with no default becomes tc0.CheckedFlag from the TempTableCheckBox
        // join in both reference statements, and is left out of SQLStatement.
        field(20010, 1, "CheckedFlag", "bit")->IsTempField = true;
        // An original name without a reference is an expression: it appears as Qty*Price as Total
        // in all three statements.
        field(20010, 1, "Total", "numeric(18,2)", 0, "", "Qty*Price");
        field(20010, 2, "OrderNo", "int");
        field(20010, 2, "SerialNo", "int");
        // Module 99999 is never registered, so GoodsName has nothing to join and reads
        // tt.nvarchar3072 from the TempTable join in both reference statements.
        field(20010, 2, "GoodsName", "", 99999, "GoodsNo");
        // A temporary int field with default 5 becomes i5.SerialNo from TempTableInteger i5 on
        // i5.SerialNo=5, and like CheckedFlag stays out of SQLStatement.
        TModuleFieldClass *five = field(20010, 2, "Five", "int");
        five->IsTempField = true;
        five->DefaultValue = QStringLiteral("5");

        // With a table alias set, the report's columns come out qualified as a.F1 and b.F2 instead
        // of behind an a.* or b.*.
        field(30001, 1, "F1", "int")->KeyFieldNameTableAlias = QStringLiteral("a");
        field(30001, 1, "F2", "int")->KeyFieldNameTableAlias = QStringLiteral("b");

        // The header table's FROM text gets alias a and the detail table's gets b, as the expected
        // statements show.
        md.SQLs.RegisterModuleSQL(20010, 1)->TableName = QStringLiteral("SaleOrder");
        md.SQLs.RegisterModuleSQL(20010, 2)->TableName = QStringLiteral("SaleOrderDetail");
        // A TableName holding a whole FROM expression with its own aliases and joins is copied
        // into the statements as it stands.
        md.SQLs.RegisterModuleSQL(30001, 1)->TableName =
            QStringLiteral("SaleOrder a\r\n left join SaleOrderDetail b on a.OrderNo=b.OrderNo");
        md.SQLs.RegisterModuleSQL(20002, 1)->TableName = QStringLiteral("City");
        // This entry has a statement but no TableName, so the build is expected to keep the loaded
        // statement and leave both reference statements empty.
        TModuleSQLClass *keep = md.SQLs.RegisterModuleSQL(20001, 1);
        keep->SQLStatement = QStringLiteral("select * from Customer");
    }
    // Adds one field named name to module m, table t, and returns it so a caller can set further
    // flags. ref 0 and an empty key mean no reference; ori holds either a reference column path or
    // an expression.
    TModuleFieldClass *field(int m, int t, const char *name, const char *type, int ref = 0, const char *key = "",
                             const char *ori = "")
    {
        return addFields(md, m, t, {QString::fromLatin1(name)}, [&](TModuleFieldClass &f) {
            f.FieldDataTypeCode = QString::fromLatin1(type);
            f.RefModuleNo = ref;
            f.KeyFieldName = QString::fromLatin1(key);
            f.OriFieldName = QString::fromLatin1(ori);
        });
    }
    TModuleMetadata md;
};

TEST_F(SelectSQLTest, GoldenStatementsOfBothPasses)
{
    // The false pass runs first, then the true pass; the expected texts below are what the entries
    // hold after both.
    BuildModuleSelectSQL(md, false);
    BuildModuleSelectSQL(md, true);
    // sql, nullRef and ref are the expected SQLStatement, NullRefFieldSQLStatement and
    // RefFieldSQLStatement of the entry for module and table; an empty text means the statement
    // was never set.
    struct TCase {
        int module, table;
        const char *sql, *nullRef, *ref;
    } cases[] = {
        {20010, 1, "select OrderNo,CustomerNo,TypeNo,Qty*Price as Total\r\n from SaleOrder a",
         "select a.*,tt.varchar255 as CustomerCode,tt.nvarchar3072 as CustomerName,"
         "tt.nvarchar3072 as CustomerCityName,tt.nvarchar50 as TypeName,tc0.CheckedFlag as CheckedFlag,"
         "Qty*Price as Total\r\n from SaleOrder a left join TempTable tt on 0=1 \r\n"
         "left join TempTableCheckBox tc0 on tc0.CheckedFlag=0",
         "select a.*,r1.CustomerCode,r1.CustomerName,r2.CityName as CustomerCityName,r3.TypeName,"
         "tc0.CheckedFlag as CheckedFlag,Qty*Price as Total\r\n from SaleOrder a "
         "left join Customer r1 on a.CustomerNo=r1.CustomerNo \r\n"
         "left join City r2 on r1.CityNo=r2.CityNo \r\n"
         "left join ..SystemType r3 on a.TypeNo=r3.TypeNo \r\n"
         "left join TempTableCheckBox tc0 on tc0.CheckedFlag=0"},
        // The detail table uses "b"; a reference to an unregistered module reads as a NULL
        // text instead of a column on an alias nothing introduces.
        {20010, 2, "select OrderNo,SerialNo,GoodsNo\r\n from SaleOrderDetail b",
         "select b.*,tt.nvarchar3072 as GoodsName,i5.SerialNo as Five\r\n from SaleOrderDetail b "
         "left join TempTable tt on 0=1 \r\nleft join TempTableInteger i5 on i5.SerialNo=5",
         "select b.*,tt.nvarchar3072 as GoodsName,i5.SerialNo as Five\r\n from SaleOrderDetail b "
         "left join TempTable tt on 0=1 \r\nleft join TempTableInteger i5 on i5.SerialNo=5"},
        // A FROM expression is used as it stands, without an alias or a comma before CR LF.
        {30001, 1, "select a.F1,b.F2\r\n from SaleOrder a\r\n left join SaleOrderDetail b on a.OrderNo=b.OrderNo",
         "select a.F1,b.F2\r\n from SaleOrder a\r\n left join SaleOrderDetail b on a.OrderNo=b.OrderNo ",
         "select a.F1,b.F2\r\n from SaleOrder a\r\n left join SaleOrderDetail b on a.OrderNo=b.OrderNo "},
        // Only plain fields: "from T a" and a final blank after the alias.
        {20002, 1, "select CityNo,CityName\r\n from City a", "select a.*\r\n from City a ", "select a.*\r\n from City a "},
        // An entry without a table name keeps what it was loaded with.
        {20001, 1, "select * from Customer", "", ""},
    };
    for (const TCase &c : cases) {
        // Any failure message carries module,table, for example 20010,2.
        SCOPED_TRACE(std::to_string(c.module) + "," + std::to_string(c.table));
        const TModuleSQLClass *e = md.SQLs.GetModuleSQL(c.module, c.table);
        // A missing entry ends the test here rather than dereferencing null in the checks below.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->SQLStatement, QString::fromLatin1(c.sql));
        EXPECT_EQ(e->NullRefFieldSQLStatement, QString::fromLatin1(c.nullRef));
        EXPECT_EQ(e->RefFieldSQLStatement, QString::fromLatin1(c.ref));
    }
    // The build writes the join alias back onto each reference field: CustomerName shares r1 with
    // CustomerCode, and the chained CustomerCityName gets r2.
    EXPECT_EQ(md.Fields.GetModuleField(20010, 1, QStringLiteral("CustomerName"))->RefTableAlias, u"r1");
    EXPECT_EQ(md.Fields.GetModuleField(20010, 1, QStringLiteral("CustomerCityName"))->RefTableAlias, u"r2");

    // Once the reference statement exists, another pass leaves the entry alone.
    const QString before = md.SQLs.GetModuleSQL(20010, 1)->NullRefFieldSQLStatement;
    // The rename gives a further pass something to pick up; comparing NullRefFieldSQLStatement
    // with the saved text checks that the entry was not touched.
    md.Fields.GetModuleField(20010, 1, QStringLiteral("OrderNo"))->FieldName = QStringLiteral("Renamed");
    BuildModuleSelectSQL(md, false);
    EXPECT_EQ(md.SQLs.GetModuleSQL(20010, 1)->NullRefFieldSQLStatement, before);
}

TEST(TempFieldColumns, HelperTableColumnsByTypeAndDefault)
{
    // Each case gives a data type and default and the helper-table column and join expected for
    // it.
    struct TCase {
        const char *type, *def, *column, *join;
    } cases[] = {
        {"bit", "1", "tc1.CheckedFlag", "left join TempTableCheckBox tc1 on tc1.CheckedFlag=1"},
        {"bit", "", "tc0.CheckedFlag", "left join TempTableCheckBox tc0 on tc0.CheckedFlag=0"},
        {"bit", "true", "tc1.CheckedFlag", "left join TempTableCheckBox tc1 on tc1.CheckedFlag=1"},
        {"int", "5", "i5.SerialNo", "left join TempTableInteger i5 on i5.SerialNo=5"},
        {"tinyint", "", "inull.SerialNo", "left join TempTableInteger inull on inull.SerialNo=null"},
        {"bigint", "-1", "im1.SerialNo", "left join TempTableInteger im1 on im1.SerialNo=-1"},
        // A default that is no number could otherwise reach the alias and the comparison.
        {"int", "1;drop", "inull.SerialNo", "left join TempTableInteger inull on inull.SerialNo=null"},
        {"nvarchar(3072)", "x", "tt.nvarchar3072", "left join TempTable tt on 0=1"},
        {"numeric(18,2)", "", "tt.numeric18_2", "left join TempTable tt on 0=1"},
        {"datetime", "", "tt.DatetimeField", "left join TempTable tt on 0=1"},
        {"date", "", "tt.DateField", "left join TempTable tt on 0=1"},
    };
    for (const TCase &c : cases) {
        // The trace shows type/default, for example int/1;drop.
        SCOPED_TRACE(std::string(c.type) + "/" + c.def);
        QString join, column;
        // join and column are output parameters filled by the call.
        BuildTempFieldColumn(QString::fromLatin1(c.type), QString::fromLatin1(c.def), join, column);
        EXPECT_EQ(column, QString::fromLatin1(c.column));
        EXPECT_EQ(join, QString::fromLatin1(c.join));
    }
}

TEST(LoadModuleSQL, RowsSetEntriesAndTableNames)
{
    TModuleMetadata md;
    addModule(md, 20010, "frmSaleOrder", "Order");
    // The columns follow the names the loader reads. Four rows go in: a TableNo 0 row, the header
    // and detail rows of 20010, and a row for a module that was never added.
    TMetaTable rows = makeTable({{"ModuleNo", TFieldType::Integer},
                                 {"ModuleCode", TFieldType::String},
                                 {"TableNo", TFieldType::Integer},
                                 {"SQLStatement", TFieldType::WideMemo},
                                 {"TableName", TFieldType::String},
                                 {"Hint", TFieldType::String},
                                 {"SQLCondition", TFieldType::String}},
                                {
                                    {20010, "frmSaleOrder", 0, "ignored", "Ignored", "", ""},
                                    {20010, "frmSaleOrder", 1, "select 1", "SaleOrder", "h", "x=1"},
                                    {20010, "frmSaleOrder", 2, "", "SaleOrderDetail", "", ""},
                                    {77777, "frmGone", 1, "", "Gone", "", ""},
                                });
    LoadModuleSQL(md, rows);
    // Every row yields an entry, the unknown module's included.
    ASSERT_EQ(md.SQLs.Count(), 4);
    // The TableNo 0 row registers an empty entry for table 1, which keeps the lookups.
    EXPECT_EQ(md.SQLs.GetModuleSQL(20010, 1), md.SQLs.At(0));
    EXPECT_EQ(md.SQLs.At(0)->TableName, u"");
    // The second entry carries the header row's statement and condition, while GetModuleSQL(20010,
    // 1) still returns the first one.
    EXPECT_EQ(md.SQLs.At(1)->SQLStatement, u"select 1");
    EXPECT_EQ(md.SQLs.At(1)->SQLCondition, u"x=1");
    const TModuleClass *m = md.Modules.GetModuleByNo(20010);
    // The module's TableName and DetailTableName come from its TableNo 1 and 2 rows; the TableNo 0
    // row's Ignored name does not reach the module.
    EXPECT_EQ(m->TableName, u"SaleOrder");
    EXPECT_EQ(m->DetailTableName, u"SaleOrderDetail");
    EXPECT_NE(md.SQLs.GetModuleSQL(77777, 1), nullptr);
}

} // namespace
