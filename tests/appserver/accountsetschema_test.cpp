// The account-set schema the stand-in derives from the module metadata of the seed: the
// stored columns of each module table with its key and edit stamp, nothing of the reports,
// the server's own logs; making it in a database that lacks parts of it; and the list of
// what a client's SQL may read.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/seed/seedset.h"
#include "appserver/sql/sqlitedatabase.h"
#include "appserver/accountsets/systemdata.h"
#include "metadata/core/commalist.h"
#include "metadata/core/moduletypes.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

namespace {

// Builds the seed, the system data and the model once for the whole suite, each from the one
// before, and deletes them in reverse order after the last test.
class AccountSetSchema : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The seed folder is found from an environment variable, so the tests must run with it set
        // to the source folder.
        seed = new TSeedSet(TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR"))));
        systemData = new TSystemData(TSystemData::FromSeed(*seed));
        model = new TAccountSetModel(*systemData);
    }
    static void TearDownTestSuite()
    {
        delete model;
        delete systemData;
        delete seed;
    }
    // Looks up the module number from its code and returns the schema table for that table number.
    // When none is found, the failure is recorded and an empty static table is returned, so the
    // test goes on and its column checks fail instead of dereferencing null.
    static const TSchemaTable &TableOf(const char *module, int tableNo = 1)
    {
        const TModuleMetadata &md = model->Metadata();
        const TSchemaTable *t = model->Schema().TableOf(md, md.Modules.GetModuleNoByCode(QLatin1StringView(module)), tableNo);
        EXPECT_NE(t, nullptr) << module;
        static const TSchemaTable none;
        return t ? *t : none;
    }

    static TSeedSet *seed;
    static TSystemData *systemData;
    static TAccountSetModel *model;
};

TSeedSet *AccountSetSchema::seed = nullptr;
TSystemData *AccountSetSchema::systemData = nullptr;
TAccountSetModel *AccountSetSchema::model = nullptr;

// Takes the list by value and sorts the copy, so key columns compare as sets whatever their order.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST_F(AccountSetSchema, ModuleTablesStoreTheirFieldsWithTheirKeyAndAnEditStamp)
{
    // has lists columns that must be stored, lacks lists names that must not be stored, and key
    // lists the expected key columns; an empty key means the table has none.
    struct Case {
        const char *module;
        int table;
        QStringList has;      // columns it stores
        QStringList lacks;    // names that are shown but not stored
        QStringList key;
    } cases[] = {
        {"frmGoods", 1, {"GoodsNo", "GoodsCode", "GoodsName", "GoodsName_English", "BrandNo", "EditDate"},
         {"BrandName", "CheckedFlag", "SelectDatetime"}, {"GoodsNo"}},
        {"frmGoodsSKU", 1, {"GoodsNo", "ColorNo", "SizeNo", "SKU", "EditDate"}, {"GoodsName", "ColorName"},
         {"ColorNo", "GoodsNo", "SizeNo"}},
        {"frmEmployeeModuleRight", 1, {"EmployeeNo", "ModuleNo", "EnabledFlag", "EditDate"}, {"ModuleName"},
         {"EmployeeNo", "ModuleNo"}},
        {"frmSaleOrder", 2, {"OrderNo", "SerialNo", "GoodsNo", "Quantity", "EditDate"}, {"GoodsName"}, {}},
        {"frmPurchasedMaterial", 1, {"MaterialNo", "MaterialSourceTypeNo", "EditDate"}, {}, {"MaterialNo"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        const TSchemaTable &t = TableOf(c.module, c.table);
        for (const QString &column : c.has)
            EXPECT_NE(t.Column(column), nullptr) << column.toStdString();
        for (const QString &column : c.lacks)
            EXPECT_EQ(t.Column(column), nullptr) << column.toStdString();
        EXPECT_EQ(Sorted(t.KeyColumns), Sorted(c.key));
        EXPECT_TRUE(t.Business);
    }
    // The material views keep their rows in the material table.
    EXPECT_EQ(&TableOf("frmPurchasedMaterial"), &TableOf("frmMaterial"));
    EXPECT_GE(TableOf("frmMaterial").ModuleNos.size(), 4);
}

// For each business table, builds the set of names its columns may carry. These are the edit
// stamp, every key field (from comma lists) of a reference field, and each field that is neither a
// temp field nor has an OriFieldName. Only tables 1 to 3 of a module that map to this table count.
// Names are compared lowercased.
TEST_F(AccountSetSchema, EveryBusinessTableHoldsOnlyWhatItsModulesStore)
{
    const TModuleMetadata &md = model->Metadata();
    int tables = 0;
    for (const TSchemaTable &t : model->Schema().Tables()) {
        if (!t.Business)
            continue;
        SCOPED_TRACE(t.Name.toStdString());
        ++tables;
        ASSERT_NE(t.Column(TAccountSetSchema::EditDateColumn()), nullptr);
        // A column is a plain field or a reference key of a module keeping its rows here.
        QSet<QString> stored{TAccountSetSchema::EditDateColumn().toLower()};
        int reports = 0;
        for (int32_t no : t.ModuleNos)
            reports += IsReportModule(*md.Modules.GetModuleByNo(no)) ? 1 : 0;
        // A table's modules must be all report modules or none of them.
        EXPECT_TRUE(reports == 0 || reports == t.ModuleNos.size())
            << "report columns never reach the table of another module";
        for (int32_t no : t.ModuleNos) {
            for (int table = 1; table <= 3; ++table) {
                if (model->Schema().TableOf(md, no, table) != &t)
                    continue;
                for (const TModuleFieldClass *f : md.Fields.TableFields(no, table)) {
                    if (f->RefModuleNo > 0) {
                        for (const QString &k : CommaParts(f->KeyFieldName))
                            stored.insert(k.toLower());
                    } else if (!f->IsTempField && f->OriFieldName.isEmpty()) {
                        stored.insert(f->FieldName.toLower());
                    }
                }
            }
        }
        for (const TSchemaColumn &c : t.Columns)
            EXPECT_TRUE(stored.contains(c.Name.toLower())) << c.Name.toStdString();
    }
    // At least 100 business tables guards against a schema that came out nearly empty and would
    // pass the loop trivially.
    EXPECT_GT(tables, 100);
}

// Starts from a Goods table with two columns and one row. Applying the schema twice must keep the
// row, add the missing columns as NULL and leave each table with exactly its schema's column
// count, so the second apply added no duplicates.
TEST_F(AccountSetSchema, MakingTheSchemaAddsWhatADatabaseLacksAndKeepsItsRows)
{
    QTemporaryDir dir;
    TSqliteDatabase db(dir.filePath(QStringLiteral("a.sqlite")));
    db.Exec(QStringLiteral("create table Goods (GoodsNo int primary key, GoodsCode varchar(255));"
                           "insert into Goods values (7, 'OLD');"));
    model->Schema().Apply(db);
    model->Schema().Apply(db); // a second time changes nothing
    TSqliteStatement st = db.Prepare(QStringLiteral("select GoodsNo, GoodsCode, GoodsName, EditDate from Goods"));
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Int64(0), 7);
    EXPECT_EQ(st.Text(1), QStringLiteral("OLD"));
    EXPECT_TRUE(st.IsNull(2));
    EXPECT_FALSE(st.Step());
    for (const TSchemaTable &t : model->Schema().Tables()) {
        TSqliteStatement exists = db.Prepare(QStringLiteral("select count(*) from pragma_table_info(?)"));
        exists.Bind(1, t.Name);
        exists.Step();
        EXPECT_EQ(exists.Int64(0), qint64(t.Columns.size())) << t.Name.toStdString();
    }
    // The column of a new field arrives with the field's type.
    TSqliteStatement type = db.Prepare(QStringLiteral("select type from pragma_table_info('Goods') where name = 'SalePrice'"));
    ASSERT_TRUE(type.Step());
    EXPECT_EQ(type.Text(0), TableOf("frmGoods").Column(u"SalePrice")->DataType);
    // The server's logs and the helper rows.
    TAccountSetSchema::FillHelperRows(db);
    TAccountSetSchema::FillHelperRows(db);
    TSqliteStatement helpers = db.Prepare(QStringLiteral(
        "select (select count(*) from TempTableInteger), (select count(*) from TempTableCheckBox),"
        " (select count(*) from ServerDeletionLog), (select count(*) from ServerOperationLog)"));
    ASSERT_TRUE(helpers.Step());
    EXPECT_EQ(helpers.Int64(0), 1002);
    EXPECT_EQ(helpers.Int64(1), 2);
    EXPECT_EQ(helpers.Int64(2), 0);
    EXPECT_EQ(helpers.Int64(3), 0);
}

TEST_F(AccountSetSchema, ClientStatementsReadOnlyWhatTheMetadataDefines)
{
    // known is whether IsKnown lets a client statement read that table and column.
    struct Case {
        const char *table;
        const char *column;
        bool known;
    } cases[] = {
        {"Goods", "GoodsCode", true},
        {"goods", "goodscode", true},
        {"Goods", "", true},
        {"Goods", "NoSuchColumn", false},
        {"Goods", "rowid", false},
        {"Employee", "Password", true},
        {"Module", "AnyColumnOfASystemTable", true},
        {"TempTable", "nvarchar3072", true},
        {"ServerDeletionLog", "Key1", false},
        {"ServerDeletionLog", "", false},
        {"ServerOperationLog", "OperationContent", false},
        {"sqlite_master", "", false},
        {"NoSuchTable", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        EXPECT_EQ(model->Schema().IsKnown(QString::fromLatin1(c.table), QString::fromLatin1(c.column)), c.known);
    }
}

// A save looks for another row holding the value of each unique column regardless of letter
// case; the customer's code and name and the goods' code are unique fields, and each such
// look reads through an index of that collation instead of walking the table.
TEST_F(AccountSetSchema, ASavesLookForAnotherRowWithAUniqueValueReadsThroughAnIndex)
{
    // The unique columns of customers and goods come from the metadata and are compared without
    // regard to order.
    EXPECT_EQ(Sorted(TableOf("frmCustomer").UniqueColumns),
              (QStringList{QStringLiteral("CustomerCode"), QStringLiteral("CustomerName")}));
    EXPECT_EQ(TableOf("frmGoods").UniqueColumns, QStringList{QStringLiteral("GoodsCode")});
    QTemporaryDir dir;
    TSqliteDatabase db(dir.filePath(QStringLiteral("a.sqlite")));
    model->Schema().Apply(db);
    const struct {
        const char *table, *key, *column;
    } looks[] = {{"Customer", "CustomerNo", "CustomerCode"},
                 {"Customer", "CustomerNo", "CustomerName"},
                 {"Goods", "GoodsNo", "GoodsCode"}};
    // Each case is a lookup the save makes: another row (key differs) holding the same unique
    // value compared with collate nocase.
    for (const auto &look : looks) {
        // The shape of the save's own statement.
        TSqliteStatement plan = db.Prepare(
            QStringLiteral("explain query plan select \"%1\" from \"%2\" where \"%3\" = ? collate nocase"
                           " and not (\"%1\" is ?) limit 1")
                .arg(QLatin1String(look.key), QLatin1String(look.table), QLatin1String(look.column)));
        // Column 3 of explain query plan is the text of each step. Exactly one step, a SEARCH
        // through an INDEX, is expected; a SCAN would mean walking the table.
        QStringList steps;
        while (plan.Step())
            steps << plan.Text(3);
        ASSERT_EQ(steps.size(), 1) << look.column;
        EXPECT_TRUE(steps.front().startsWith(QStringLiteral("SEARCH ")) && steps.front().contains(QStringLiteral(" INDEX ")))
            << look.column << ": " << steps.front().toStdString();
    }
}
