// The demo account set as the client sees it: its modules, fields and select statements are
// built from the seed's system tables by the metadata library, and every statement must run
// on the seed's tables, every column a field stores must exist, and the module links, paths
// and keys the screens rely on must be there.
#include "appserver/seed/seedloader.h"
#include "appserver/seed/seedmetatable.h"
#include "appserver/sql/sqladapter.h"
#include "metadata/core/metadatabuilder.h"
#include "metadata/core/moduletypes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <sqlite3.h>

namespace {

QString SourceDir()
{
    return qEnvironmentVariable("TESMORA_SOURCE_DIR");
}

class SeedMetadata : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        seed = new TSeedSet(TSeedSet::Load(SeedDataFolder(SourceDir())));
        sqlite3_open(":memory:", &db);
        TSeedLoader(*seed).Load(db, TSeedLoader::AccountSetKinds());
        md = new TModuleMetadata;
        md->ShowPlainMessage = [](const QString &text) { messages << text; };
        // The client's language columns: the name fields get a variant per language.
        md->Languages.ColumnNames = seed->Table(QStringLiteral("SystemLanguage"))->Columns;
        BuildModuleMetadataFromTables(*md, SeedSystemTableSource(*seed));
    }
    static void TearDownTestSuite()
    {
        delete md;
        delete seed;
        sqlite3_close(db);
    }

    static QSet<QString> TableColumns(const QString &table)
    {
        QSet<QString> out;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, QStringLiteral("pragma table_info(\"%1\")").arg(table).toUtf8().constData(), -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toLower());
        sqlite3_finalize(st);
        return out;
    }

    // Empty when the composed statement prepares on the seed as the stand-in adapts it
    // (the report screen's "%s" filled as the screen fills it).
    static QString PrepareError(QString sql)
    {
        sql.replace(QStringLiteral("%s"), QStringLiteral("1=1"));
        QByteArray text;
        try {
            text = TSqlAdapter().toSqlite(sql).toUtf8();
        } catch (const EAppError &e) {
            return QStringLiteral("adapter: ") + e.message();
        }
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
        // Run it through the demo's rows too: some faults only show while stepping.
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            ++rows;
        }
        const QString error = rc == SQLITE_OK || rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return error;
    }

    static inline TSeedSet *seed = nullptr;
    static inline sqlite3 *db = nullptr;
    static inline TModuleMetadata *md = nullptr;
    static inline QStringList messages;
    static inline qint64 rows = 0;
};

TEST_F(SeedMetadata, BuildsEveryModuleWithoutComplaint)
{
    EXPECT_EQ(md->Modules.Count(), int(seed->Table(QStringLiteral("Module"))->Rows.size()));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(SeedMetadata, EveryComposedStatementPrepares)
{
    QStringList failures;
    int prepared = 0;
    for (int i = 0; i < md->SQLs.Count(); ++i) {
        const TModuleSQLClass &e = *md->SQLs.At(i);
        const TModuleClass *m = md->Modules.GetModuleByNo(e.ModuleNo);
        const QString where = QStringLiteral("%1 table %2").arg(m ? m->ModuleCode : QString::number(e.ModuleNo))
                                  .arg(e.TableNo);
        for (const auto &[kind, sql] : {std::pair{"SQLStatement", e.SQLStatement},
                                        std::pair{"NullRefFieldSQLStatement", e.NullRefFieldSQLStatement},
                                        std::pair{"RefFieldSQLStatement", e.RefFieldSQLStatement}}) {
            if (sql.isEmpty())
                continue;
            ++prepared;
            // As composed; the plain table statement also with the module's fixed condition, as
            // the cache loads the module's rows (the condition names the table's own columns).
            QStringList variants{sql};
            if (!e.SQLCondition.isEmpty() && sql == e.SQLStatement)
                variants << sql + QStringLiteral(" where ") + e.SQLCondition;
            for (const QString &variant : variants) {
                const QString error = PrepareError(variant);
                if (!error.isEmpty())
                    failures << QStringLiteral("%1 %2: %3\n    %4").arg(where, QLatin1String(kind), error, variant);
            }
        }
    }
    EXPECT_GT(prepared, 300);
    EXPECT_GT(rows, 1000); // the demo's orders and lists come back through the statements
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " statements fail:\n"
                                    << failures.join(u'\n').toStdString();
}

TEST_F(SeedMetadata, EveryStoredColumnOfAModuleTableExists)
{
    // The column a field is stored in: the key columns of a reference, the field's own name
    // for a plain field; temporary and computed fields are stored nowhere.
    QStringList missing;
    for (int i = 0; i < md->SQLs.Count(); ++i) {
        const TModuleSQLClass &e = *md->SQLs.At(i);
        if (e.TableName.isEmpty() || e.TableName.contains(u' '))
            continue;
        const QSet<QString> columns = TableColumns(e.TableName);
        if (columns.isEmpty()) {
            missing << QStringLiteral("table %1").arg(e.TableName);
            continue;
        }
        for (const TModuleFieldClass *f : md->Fields.TableFields(e.ModuleNo, e.TableNo)) {
            if (f->IsTempField)
                continue;
            QStringList stored;
            if (f->RefModuleNo > 0)
                stored = f->KeyFieldName.split(u',', Qt::SkipEmptyParts);
            else if (f->OriFieldName.isEmpty())
                stored << f->FieldName;
            for (const QString &c : stored) {
                if (!columns.contains(c.toLower()))
                    missing << QStringLiteral("%1.%2 (field %3 of module %4)")
                                   .arg(e.TableName, c, f->FieldName)
                                   .arg(e.ModuleNo);
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

TEST_F(SeedMetadata, KeysRolesAndLinksTheScreensNeed)
{
    QStringList problems;
    for (const auto &m : md->Modules.Items()) {
        if (IsBaseDataModule(*m)) {
            if (m->PrimaryKeyField.isEmpty())
                problems << m->ModuleCode + QStringLiteral(": no key");
            if (m->ModuleNo > 9999 && m->EditDateField.isEmpty())
                problems << m->ModuleCode + QStringLiteral(": no edit stamp for the cache");
        }
        if (IsOrderModule(*m)) {
            for (const auto &[role, value] : {std::pair{"PrimaryKeyField", m->PrimaryKeyField},
                                              std::pair{"OrderDateField", m->OrderDateField},
                                              std::pair{"AuditFlagField", m->AuditFlagField},
                                              std::pair{"EditDateField", m->EditDateField}}) {
                if (value.isEmpty())
                    problems << m->ModuleCode + QStringLiteral(": no ") + QLatin1String(role);
            }
            if (m->UpdateInventoryFlag != 0 && m->WarehouseNoField.isEmpty())
                problems << m->ModuleCode + QStringLiteral(": changes stock without a warehouse");
            if (!m->HavingDetailField)
                problems << m->ModuleCode + QStringLiteral(": no detail fields");
        }
    }
    const auto module = [](const char *code) { return md->Modules.GetModuleByCode(QLatin1String(code)); };
    // The links the order screens and reports look up by code.
    EXPECT_EQ(module("frmPurchaseOrder")->ReturnModuleNo, module("frmPurchaseReturnOrder")->ModuleNo);
    EXPECT_EQ(module("frmPurchaseOrder")->InvoiceModuleNo, module("frmPurchaseOrderInvoice")->ModuleNo);
    EXPECT_EQ(module("frmRetailOrder")->PaymentModuleNo, module("frmRetailOrderPayment")->ModuleNo);
    EXPECT_TRUE(module("frmRetailOrder")->PayOnTrade);
    EXPECT_EQ(module("frmAllocateOutOrder")->PrimarySubModuleNo, module("frmAllocateInOrder")->ModuleNo);
    EXPECT_FALSE(module("frmAllocateInOrder")->IsReturnModule);
    EXPECT_FALSE(module("frmAllocateInOrder")->WarehouseNoField.isEmpty());
    EXPECT_TRUE(module("frmSalePlanOrder")->QuantityNeedToBeFinished);
    EXPECT_EQ(module("frmGoodsSKU")->PrimaryKeyField, QStringLiteral("GoodsNo,ColorNo,SizeNo"));
    EXPECT_EQ(module("frmInventory")->PrimaryKeyField, QStringLiteral("WarehouseNo,GoodsNo,ColorNo,SizeNo"));
    EXPECT_FALSE(module("frmPurchasePlanOrder")->SupplierNoField.isEmpty());
    EXPECT_NE(md->PayToSupplierOrderModule, nullptr);
    EXPECT_NE(md->CustomerPayOrderModule, nullptr);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST_F(SeedMetadata, ModulePathsRunFromTheHomeMapDown)
{
    // A module shown on a map gets the maps above it, the home map first; maps themselves
    // only link the tree and get no path.
    const TModuleClass *home = md->Modules.GetModuleByCode(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_NE(home, nullptr);
    const TSeedTable *items = seed->Table(QStringLiteral("ModuleMapDetail"));
    const int map = items->ColumnIndex(QStringLiteral("ModuleNo"));
    const int sub = items->ColumnIndex(QStringLiteral("SubModuleNo"));
    QStringList problems;
    int onTopLevelMaps = 0;
    for (const auto &row : items->Rows) {
        const TModuleClass *m = md->Modules.GetModuleByNo(row[sub]->toInt());
        const TModuleClass *shownOn = md->Modules.GetModuleByNo(row[map]->toInt());
        ASSERT_NE(m, nullptr);
        ASSERT_NE(shownOn, nullptr);
        if (IsMapModule(*m)) {
            if (shownOn == home && !IsTopLevelMapModule(*m))
                problems << m->ModuleCode + QStringLiteral(": on the home map but not a top-level map");
            continue;
        }
        const QStringList path = m->ModulePath.split(u',', Qt::SkipEmptyParts);
        if (path.size() < 2 || path.first().toInt() != home->ModuleNo || !IsTopLevelMapModule(
                *md->Modules.GetModuleByNo(path[1].toInt())))
            problems << QStringLiteral("%1: path \"%2\"").arg(m->ModuleCode, m->ModulePath);
        if (path.size() == 2)
            ++onTopLevelMaps;
    }
    EXPECT_GT(onTopLevelMaps, 50);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace

// The label lists carry a label count the user types in the list (an integer stored
// nowhere, not read-only, shown, its rows selected with it), and the partners a web address
// field the list opens in the browser, with addresses in the demo.
TEST_F(SeedMetadata, LabelCountsAndPartnerWebAddresses)
{
    const auto module = [](const char *code) { return md->Modules.GetModuleByCode(QLatin1String(code)); };
    for (const char *code : {"frmGoodsSKU", "frmGoodsUniqueCode"}) {
        SCOPED_TRACE(code);
        ASSERT_NE(module(code), nullptr);
        const TModuleFieldClass *count =
            md->Fields.GetModuleField(module(code)->ModuleNo, 1, QStringLiteral("PrintingCount"));
        ASSERT_NE(count, nullptr);
        EXPECT_TRUE(count->IsTempField);
        EXPECT_FALSE(count->ReadOnlyFlag);
        EXPECT_TRUE(count->VisibleFlag);
        EXPECT_EQ(count->FieldDataTypeCode, QStringLiteral("int"));
        EXPECT_EQ(count->FieldCaption, QStringLiteral("打印数量"));
        // The statement the list is loaded with hands the column back.
        const TModuleSQLClass *sql = md->SQLs.GetModuleSQL(module(code)->ModuleNo, 1);
        ASSERT_NE(sql, nullptr);
        const QByteArray text = TSqlAdapter().toSqlite(sql->NullRefFieldSQLStatement).toUtf8();
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            columns << QString::fromUtf8(sqlite3_column_name(st, c));
        sqlite3_finalize(st);
        EXPECT_TRUE(columns.contains(QStringLiteral("PrintingCount"))) << columns.join(u',').toStdString();
    }
    const TSeedTable *language = seed->Table(QStringLiteral("SystemLanguage"));
    ASSERT_NE(language, nullptr);
    const int chinese = language->ColumnIndex(QStringLiteral("Chinese"));
    const int english = language->ColumnIndex(QStringLiteral("English"));
    QHash<QString, QString> translations;
    for (const auto &row : language->Rows)
        if (row.value(chinese) && row.value(english))
            translations.insert(row.value(chinese)->trimmed(), row.value(english)->trimmed());
    EXPECT_EQ(translations.value(QStringLiteral("打印数量")), QStringLiteral("Printing count"));
    EXPECT_EQ(translations.value(QStringLiteral("网址")), QStringLiteral("Web address"));

    for (const char *code : {"frmCustomer", "frmSupplier"}) {
        SCOPED_TRACE(code);
        ASSERT_NE(module(code), nullptr);
        const TModuleFieldClass *site = md->Fields.GetModuleField(module(code)->ModuleNo, 1, QStringLiteral("WebSite"));
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(site->FieldUseTypeCode, QStringLiteral("Url"));
        EXPECT_TRUE(site->VisibleFlag);
        const QString table = module(code)->TableName;
        sqlite3_stmt *st = nullptr;
        const QByteArray query =
            QStringLiteral("select count(*), sum(WebSite like 'https://%') from %1 where WebSite is not null")
                .arg(table)
                .toUtf8();
        ASSERT_EQ(sqlite3_prepare_v2(db, query.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_GT(sqlite3_column_int(st, 0), 0);
        EXPECT_EQ(sqlite3_column_int(st, 1), sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
    }
}
