// Every statement the metadata composes for every module of the seed runs on the demo
// account set the stand-in makes: prepared through the stand-in's adapter and read-only
// authorizer with its identifier check, stepped to the end, and turned into a packet that
// decodes again. The modules the demo company fills return rows.
#include "appserver/appservermethods.h"
#include "appserver/queries/modulequery.h"
#include "appserver/sql/sqlitepacket.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Fixture whose one server, over a temporary data folder, is built once for the whole suite, so
// both tests read the same demo account set.
class SeedStatements : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder lives on the heap so it outlasts each test and stays alive as long as the
        // static server that keeps its data there.
        dir = new QTemporaryDir;
        TAppServerConfig config;
        config.dataFolder = dir->path();
        methods = new TAppServerMethods(config);
    }
    static void TearDownTestSuite()
    {
        // The server goes first, then the folder that holds its data.
        delete methods;
        delete dir;
    }

    // Resolves the demo account set's name to its code through the registry, then asks the store
    // for that account set's database.
    static TSqliteDatabase &Demo()
    {
        return methods->Store().Database(methods->Registry().FindByName(methods->DemoAccountSetName())->code);
    }

    static QTemporaryDir *dir;
    static TAppServerMethods *methods;
};

QTemporaryDir *SeedStatements::dir = nullptr;
TAppServerMethods *SeedStatements::methods = nullptr;

} // namespace

TEST_F(SeedStatements, EveryComposedStatementOfEveryModuleRunsOnTheDemoAccountSet)
{
    const TModuleMetadata &md = methods->Model().Metadata();
    TServerClock clock;
    const TModuleQuery query(methods->Model(), clock);
    TSqliteDatabase &db = Demo();
    int statements = 0;
    QStringList withRows;
    // Walks every composed SQL entry. Entries whose module number names no module, or that have no
    // table name, are skipped.
    for (int i = 0; i < md.SQLs.Count(); ++i) {
        const TModuleSQLClass &entry = *md.SQLs.At(i);
        const TModuleClass *module = md.Modules.GetModuleByNo(entry.ModuleNo);
        if (!module || entry.TableName.isEmpty())
            continue;
        // Each entry carries up to three statement texts. Each non-empty one is run on its own;
        // the name labels it in the trace.
        const struct {
            const char *name;
            QString text;
        } kinds[] = {{"SQLStatement", entry.SQLStatement},
                     {"NullRefFieldSQLStatement", entry.NullRefFieldSQLStatement},
                     {"RefFieldSQLStatement", entry.RefFieldSQLStatement}};
        for (const auto &kind : kinds) {
            if (kind.text.isEmpty())
                continue;
            // Any failure below is labelled with the module code, the table number, the statement
            // kind and its full text.
            SCOPED_TRACE(QStringLiteral("%1 table %2 %3:\n%4")
                             .arg(module->ModuleCode)
                             .arg(entry.TableNo)
                             .arg(QLatin1StringView(kind.name), kind.text)
                             .toStdString());
            ++statements;
            try {
                // A report screen puts its condition where "%s" stands.
                TSqliteStatement st = query.Prepare(db, QString(kind.text).replace(QStringLiteral("%s"), QStringLiteral("1=1")));
                // Fill steps the statement to the end into a packet. Loading that packet into a
                // second dataset checks that it decodes to the same record count.
                TClientDataSet rows;
                SqlitePacket::Fill(st, rows);
                TClientDataSet again;
                again.SetData(rows.Data());
                EXPECT_EQ(again.RecordCount(), rows.RecordCount());
                // A module code is recorded once, at its first statement that answers rows.
                if (rows.RecordCount() > 0 && !withRows.contains(module->ModuleCode))
                    withRows << module->ModuleCode;
            } catch (const EAppError &e) {
                // An application error fails only this statement; the loop goes on with the rest.
                ADD_FAILURE() << e.message().toStdString();
            }
        }
    }
    // A lower bound, so a loop that skipped most entries cannot pass.
    EXPECT_GT(statements, 400);
    // The demo company's goods, partners, orders and rights all come back.
    for (const char *code : {"frmGoods", "frmGoodsSKU", "frmCustomer", "frmSupplier", "frmEmployee",
                             "frmEmployeeModuleRight", "frmSaleOrder", "frmPurchaseOrder", "frmInventory",
                             "frmMaterial", "frmPurchasedMaterial", "frmGoodsComponent"})
        EXPECT_TRUE(withRows.contains(QLatin1StringView(code))) << code;
}

TEST_F(SeedStatements, EveryModuleTableAnswersTheEmptyConditionWithItsColumnsAndNoRows)
{
    const TModuleMetadata &md = methods->Model().Metadata();
    TServerClock clock;
    const TModuleQuery query(methods->Model(), clock);
    TSqliteDatabase &db = Demo();
    int tables = 0;
    for (int i = 0; i < md.SQLs.Count(); ++i) {
        const TModuleSQLClass &entry = *md.SQLs.At(i);
        // Only entries for which a with-references base statement composes are checked.
        if (!md.Modules.GetModuleByNo(entry.ModuleNo) || query.BaseStatement(entry.ModuleNo, entry.TableNo,
                                                                             TModuleStatement::WithReferences).isEmpty())
            continue;
        SCOPED_TRACE(QStringLiteral("module %1 table %2").arg(entry.ModuleNo).arg(entry.TableNo).toStdString());
        for (const TModuleStatement kind : {TModuleStatement::NullReferences, TModuleStatement::WithReferences}) {
            try {
                TClientDataSet rows;
                // "0=1" matches no row, so the packet carries only the columns. The other three
                // parts of the condition stay empty.
                rows.SetData(query.Packet(db, entry.ModuleNo, entry.TableNo, kind, {QStringLiteral("0=1"), {}, {}, {}}));
                EXPECT_EQ(rows.RecordCount(), 0);
                EXPECT_GT(rows.FieldCount(), 0);
                ++tables;
            } catch (const EAppError &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
    }
    // The count rises once per statement kind, so each checked entry adds two.
    EXPECT_GT(tables, 300);
}
