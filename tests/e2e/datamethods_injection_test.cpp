// What a client's SQL texts and field names can do to the stand-in: only read, in one
// statement, the tables and columns the metadata defines. Hostile where, group-by,
// field-list and order-by texts are refused with a clear error, quoted values stay values,
// and afterwards the tables are as they were. A column is added only for a field the
// metadata defines, with the metadata's type.
#include "tests/e2e/datamethods_rig.h"

#include "platform/limits.h"
#include "tests/support/sqlitefile.h"

#include <sqlite3.h>

#include <functional>

using namespace DataMethodsRig;

namespace {

// TDemoClientSuite provides client and SeedRows; this fixture adds nothing to it.
class DataMethodsInjection : public TDemoClientSuite {};

// The declared type of a column of the account set's database file, empty when absent.
QString DeclaredType(const QString &path, const QString &table, const QString &column)
{
    sqlite3 *db = nullptr;
    // The file is opened read-only, so looking at a column cannot change the schema under test.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select type from pragma_table_info(?) where name = ?", -1, &st, nullptr);
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of each bound text.
    sqlite3_bind_text(st, 1, t.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, c.constData(), -1, SQLITE_TRANSIENT);
    QString type;
    // Only the first row is read, since column names within a table are unique.
    if (sqlite3_step(st) == SQLITE_ROW)
        type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return type;
}


} // namespace

TEST_F(DataMethodsInjection, HostileTextsAreRefusedAndChangeNothing)
{
    const TModuleClass &goods = client->Module(QStringLiteral("frmGoods"));
    const TModuleClass &sale = client->Module(QStringLiteral("frmSaleOrder"));
    const int goodsBefore = client->Table(QStringLiteral("frmGoods"))->RecordCount();
    const int employeesBefore = client->Table(QStringLiteral("frmEmployee"))->RecordCount();
    // The first seed sale order supplies a real OrderNo for InterfaceGetOrderModuleDataAndRefData.
    const auto orders = SeedRows(QStringLiteral("SaleOrder"));
    ASSERT_FALSE(orders.empty());
    const qint64 orderNo = orders.front().value(QStringLiteral("OrderNo")).toLongLong();
    // Edit stamps for the sync list of a module (own rows wanted, so the module itself is not in it).
    auto stamps = [](const TModuleClass &module) {
        QStringList list;
        for (int i = 0; i < module.SyncRefModuleNoList.size(); ++i)
            list << QStringLiteral("19700101 00:00:00");
        return list.join(u',');
    };
    const qint64 code = client->context.UserDatabaseCode;
    // The proxy is called directly, so a refusal arrives as an EServerError to catch rather than
    // as a box shown by the wrapper.
    TServerMethodsBaseClient &proxy = client->Proxy();
    qint32 version = ClientVersionNo;

    // Every method that takes a where text; the texts a method does not take stay empty.
    struct Method {
        const char *name;
        bool takesGroupBy, takesFieldList, takesOrderBy;
        std::function<void(const QString &, const QString &, const QString &, const QString &)> call;
    } methods[] = {
        {"InterfaceGetModuleTableData", false, false, false,
         [&](const QString &where, const QString &, const QString &, const QString &) {
             proxy.InterfaceGetModuleTableData(version, code, goods.ModuleNo, where);
         }},
        {"InterfaceGetModuleSqlData", true, false, false,
         [&](const QString &where, const QString &groupBy, const QString &, const QString &) {
             proxy.InterfaceGetModuleSqlData(version, code, goods.ModuleNo, 1, where, groupBy);
         }},
        {"InterfaceGetModuleSqlFieldData", true, true, true,
         [&](const QString &where, const QString &groupBy, const QString &fieldList, const QString &orderBy) {
             proxy.InterfaceGetModuleSqlFieldData(version, code, goods.ModuleNo, 1, where, groupBy, fieldList, orderBy);
         }},
        {"InterfaceGetModuleDataAndRefData", true, true, true,
         [&](const QString &where, const QString &groupBy, const QString &fieldList, const QString &orderBy) {
             proxy.InterfaceGetModuleDataAndRefData(version, code, goods.ModuleNo, false, stamps(goods), where, groupBy,
                                                    fieldList, orderBy);
         }},
        {"InterfaceGetOrderModuleDataAndRefData", true, true, true,
         [&](const QString &where, const QString &groupBy, const QString &fieldList, const QString &orderBy) {
             proxy.InterfaceGetOrderModuleDataAndRefData(version, code, sale.ModuleNo, false, orderNo, stamps(sale),
                                                         where, groupBy, fieldList, orderBy);
         }},
        {"ServerGetNavigateOrderNo", false, false, false,
         [&](const QString &where, const QString &, const QString &, const QString &) {
             proxy.ServerGetNavigateOrderNo(version, code, sale.ModuleNo, 0, 4, 0, 0, where);
         }},
    };
    // error is a fragment that must appear, ignoring case, somewhere in the server's refusal
    // message.
    struct Case {
        const char *name;
        QString where, groupBy, fieldList, orderBy;
        const char *error; // a part of the refusal
    } cases[] = {
        {"a second statement", QStringLiteral("1=1; delete from Goods"), {}, {}, {}, "\";\""},
        {"a comment hiding the rest", QStringLiteral("1=1 --"), {}, {}, {}, "Comments"},
        {"a union", QStringLiteral("1=0 union select * from Employee"), {}, {}, {}, "union"},
        {"a closing bracket", QStringLiteral("1=1) or (1=1"), {}, {}, {}, "Unbalanced"},
        {"a closing bracket with spaces", QStringLiteral(" 1=1 )  or  ( 1=1 "), {}, {}, {}, "Unbalanced"},
        {"an opening bracket left open", QStringLiteral("(1=1"), {}, {}, {}, "Unclosed"},
        {"a table the metadata does not know", QStringLiteral("exists (select 1 from ServerDeletionLog)"), {}, {}, {},
         "unknown table"},
        {"a column the metadata does not know", QStringLiteral("exists (select 1 from Goods g where g.rowid > 0)"), {},
         {}, {}, "rowid"},
        {"the database's own tables", QStringLiteral("exists (select 1 from sqlite_master)"), {}, {}, {},
         "sqlite_master"},
        {"a function that is not allowed", QStringLiteral("load_extension('x') is null"), {}, {}, {}, "load_extension"},
        {"a write inside brackets", QStringLiteral("(delete from Goods) is null"), {}, {}, {}, "syntax"},
        {"a pragma inside brackets", QStringLiteral("(pragma writable_schema) is null"), {}, {}, {}, "syntax"},
        {"a field list reaching another table", {}, {}, QStringLiteral("a.GoodsNo from Employee; --"), {}, "\";\""},
        {"a field list with a sub-select of the log", {}, {}, QStringLiteral("(select max(Key1) from ServerDeletionLog)"),
         {}, "only column names"},
        {"an order-by with a second statement", {}, {}, {}, QStringLiteral("1; drop table Goods"), "\";\""},
        {"a group-by with a union", {}, QStringLiteral("a.GoodsNo union select 1"), {}, {}, "union"},
        {"a where past the length limit",
         QStringLiteral("a.GoodsCode='") + QString(TesmoraLimits::MaxSqlFragmentLength, u'x') + u'\'', {}, {}, {},
         "longer than"},
    };
    for (const Method &m : methods) {
        SCOPED_TRACE(m.name);
        for (const Case &c : cases) {
            // A case that fills a text the method does not take is skipped. For example, the
            // field-list cases run only against the three methods whose takesFieldList is true,
            // while the where-only cases run against all six.
            if ((!c.groupBy.isEmpty() && !m.takesGroupBy) || (!c.fieldList.isEmpty() && !m.takesFieldList) ||
                (!c.orderBy.isEmpty() && !m.takesOrderBy))
                continue;
            SCOPED_TRACE(c.name);
            // If a call returns normally, the text got through; ADD_FAILURE records that and the
            // loops go on to the next case.
            try {
                m.call(c.where, c.groupBy, c.fieldList, c.orderBy);
                ADD_FAILURE() << "expected a refusal";
            } catch (const EServerError &e) {
                EXPECT_TRUE(e.message().contains(QLatin1StringView(c.error), Qt::CaseInsensitive))
                    << e.message().toStdString();
            }
        }
    }
    // Through the wrapper a refusal is a failed call: no rows, the server's text in the box.
    TPacketVariant packet;
    // Through the wrapper the same text gives false and a packet with no rows, and a single
    // Refused box shows the server's text, which names the semicolon.
    EXPECT_FALSE(CallInterfaceGetModuleSqlFieldData(client->context, goods.ModuleNo, 1,
                                                    QStringLiteral("1=1; delete from Goods"),
                                                    {}, {}, {}, packet));
    ASSERT_EQ(client->ui.Count(TCallBox::Refused), 1);
    EXPECT_TRUE(client->ui.boxes.front().text.contains(QStringLiteral(";")));
    client->ui.boxes.clear();

    // Equal row counts before and after show that none of the texts above deleted any rows.
    EXPECT_EQ(client->Table(QStringLiteral("frmGoods"))->RecordCount(), goodsBefore);
    EXPECT_EQ(client->Table(QStringLiteral("frmEmployee"))->RecordCount(), employeesBefore);
}

TEST_F(DataMethodsInjection, QuotedValuesStayValues)
{
    const auto goods = SeedRows(QStringLiteral("Goods"));
    // The code comes from the first seed row, so "the plain value" case matches exactly one row.
    const QString code = goods.front().value(QStringLiteral("GoodsCode"));
    // rows is the number of goods each where text must return. A doubled quote, a comment or a
    // semicolon inside quotes stays part of the value, which then matches no code and gives 0
    // rows.
    struct Case {
        const char *name;
        QString where;
        int rows;
    } cases[] = {
        {"a quote doubled inside a value", QStringLiteral("a.GoodsCode='x'' or ''1''=''1'"), 0},
        {"a comment inside a value", QStringLiteral("a.GoodsCode='%1 --'").arg(code), 0},
        {"a semicolon inside a value", QStringLiteral("a.GoodsCode='; delete from Goods'"), 0},
        {"the plain value", QStringLiteral("a.GoodsCode='%1'").arg(code), 1},
        {"a known table inside brackets", QStringLiteral("(select count(*) from Goods) > 0 and a.GoodsCode='%1'").arg(code),
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client->Table(QStringLiteral("frmGoods"), c.where)->RecordCount(), c.rows);
    }
    // The unfiltered count still equals the seed, and no box means none of these texts was
    // refused.
    EXPECT_EQ(client->Table(QStringLiteral("frmGoods"))->RecordCount(), int(goods.size()));
    EXPECT_TRUE(client->ui.boxes.empty());
}

TEST_F(DataMethodsInjection, AColumnIsAddedOnlyForAFieldTheMetadataDefinesWithItsType)
{
    const int goods = client->ModuleNo(QStringLiteral("frmGoods"));
    const QString path = QDir(client->server.DataFolder())
                             .filePath(QStringLiteral("accountset-%1.sqlite").arg(client->context.UserDatabaseCode));
    const TModuleFieldClass *field = client->md.Fields.GetModuleField(goods, 1, QStringLiteral("Specification"));
    ASSERT_NE(field, nullptr);
    // The column exists in the seed file, so the refusals below cannot come from its absence.
    ASSERT_FALSE(DeclaredType(path, QStringLiteral("Goods"), QStringLiteral("Specification")).isEmpty());

    struct Case {
        const char *name;
        int table;
        QString field;
    } refused[] = {
        {"a field the metadata does not define", 1, QStringLiteral("NoSuchField")},
        {"a name carrying SQL", 1, QStringLiteral("Specification text; drop table Goods")},
        {"a name carrying a type", 1, QStringLiteral("Specification blob")},
        {"a field that stores nothing", 1, QStringLiteral("CheckedFlag")},
        {"a column that is there", 1, QStringLiteral("GoodsCode")},
        {"a table the module lacks", 7, QStringLiteral("Specification")},
    };
    // Each case must be refused with false. This covers an unknown field, a name carrying SQL or a
    // type, a field that stores nothing, a column already present, and table 7, which the goods
    // module lacks.
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CallServerModuleTableAddField(client->context, goods, c.table, c.field));
    }
    // The refused name left no column behind in the file.
    EXPECT_TRUE(DeclaredType(path, QStringLiteral("Goods"), QStringLiteral("NoSuchField")).isEmpty());

    // A database made before the field existed: the column is added with the metadata's type.
    ExecOnDatabaseFile(path, QStringLiteral("alter table Goods drop column Specification"));
    ASSERT_TRUE(DeclaredType(path, QStringLiteral("Goods"), QStringLiteral("Specification")).isEmpty());
    EXPECT_TRUE(CallServerModuleTableAddField(client->context, goods, 1, QStringLiteral("Specification")));
    // The column added back has exactly the declared type the metadata gives the field.
    EXPECT_EQ(DeclaredType(path, QStringLiteral("Goods"), QStringLiteral("Specification")), field->FieldDataTypeCode);
    // A second add is refused because the column now exists, the same rule as in the GoodsCode
    // case.
    EXPECT_FALSE(CallServerModuleTableAddField(client->context, goods, 1, QStringLiteral("Specification")));
    // The goods count still matches the seed, so adding the column lost no rows.
    EXPECT_EQ(client->Table(QStringLiteral("frmGoods"))->RecordCount(), int(SeedRows(QStringLiteral("Goods")).size()));
    EXPECT_TRUE(client->ui.boxes.empty());
}
