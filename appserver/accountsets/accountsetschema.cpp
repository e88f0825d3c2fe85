#include "appserver/accountsets/accountsetschema.h"

#include "appserver/sql/sqlitedatabase.h"
#include "metadata/core/commalist.h"
#include "metadata/core/moduleselectsql.h"
#include "metadata/core/moduletypes.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

bool IsPlainTableName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// The data type of the i-th key column of a reference field: the referenced module's
// primary-key field at the same place (the join pairs them so).
QString ReferenceKeyType(const TModuleMetadata &md, const TModuleFieldClass &field, int part)
{
    const TModuleClass *ref = md.Modules.GetModuleByNo(field.RefModuleNo);
    if (!ref)
        return QStringLiteral("int");
    const QStringList keys = CommaParts(ref->PrimaryKeyField);
    if (part >= keys.size())
        return QStringLiteral("int");
    const TModuleFieldClass *key = md.Fields.GetModuleField(ref->ModuleNo, 1, keys[part]);
    return key && !key->FieldDataTypeCode.isEmpty() ? key->FieldDataTypeCode : QStringLiteral("int");
}

void AddColumnOnce(TSchemaTable &table, const QString &name, const QString &dataType)
{
    if (table.Column(name))
        return;
    table.Columns.push_back({name, dataType});
}

} // namespace

const TSchemaColumn *TSchemaTable::Column(QStringView name) const
{
    for (const TSchemaColumn &c : Columns) {
        if (name.compare(c.Name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QString TAccountSetSchema::Quoted(const QString &identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

TAccountSetSchema::TAccountSetSchema(const TModuleMetadata &md)
{
    // Reports read the order tables; a report's own plain table is made only when no other
    // module defines it, so that report columns never leak into an order table.
    AddModuleTables(md, false);
    AddModuleTables(md, true);
    AddHelperTables(md);
}

TSchemaTable &TAccountSetSchema::TableNamed(const QString &name)
{
    const QString key = name.toLower();
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
        return m_tables[size_t(*it)];
    m_index.insert(key, int(m_tables.size()));
    m_tables.push_back({});
    m_tables.back().Name = name;
    return m_tables.back();
}

void TAccountSetSchema::AddModuleTables(const TModuleMetadata &md, bool reports)
{
    for (int i = 0; i < md.SQLs.Count(); ++i) {
        const TModuleSQLClass &entry = *md.SQLs.At(i);
        const TModuleClass *module = md.Modules.GetModuleByNo(entry.ModuleNo);
        if (!module || IsMapModule(*module) || IsReportModule(*module) != reports ||
            !IsPlainTableName(entry.TableName))
            continue;
        if (reports && Table(entry.TableName))
            continue;
        TSchemaTable &table = TableNamed(entry.TableName);
        if (!table.ModuleNos.contains(module->ModuleNo))
            table.ModuleNos << module->ModuleNo;
        for (const TModuleFieldClass *f : md.Fields.TableFields(entry.ModuleNo, entry.TableNo)) {
            if (f->RefModuleNo > 0) {
                const QStringList keys = CommaParts(f->KeyFieldName);
                for (int k = 0; k < keys.size(); ++k) {
                    const TModuleFieldClass *own = md.Fields.GetModuleField(entry.ModuleNo, entry.TableNo, keys[k]);
                    const bool plainOwn = own && own->RefModuleNo == 0 && !own->IsTempField &&
                                          !own->FieldDataTypeCode.isEmpty();
                    AddColumnOnce(table, keys[k], plainOwn ? own->FieldDataTypeCode : ReferenceKeyType(md, *f, k));
                }
            } else if (!f->IsTempField && f->OriFieldName.isEmpty()) {
                AddColumnOnce(table, f->FieldName, f->FieldDataTypeCode);
                if (f->IsUnique && !table.UniqueColumns.contains(f->FieldName, Qt::CaseInsensitive))
                    table.UniqueColumns << table.Column(f->FieldName)->Name;
            }
        }
        if (!IsSystemModuleNo(module->ModuleNo)) {
            table.Business = true;
            AddColumnOnce(table, EditDateColumn(), QStringLiteral("datetime"));
        }
        if (entry.TableNo == 1 && table.KeyColumns.isEmpty()) {
            const QStringList keys = CommaParts(module->PrimaryKeyField);
            bool all = !keys.isEmpty() && keys.size() <= MaxKeyColumns;
            for (const QString &k : keys)
                all = all && table.Column(k);
            if (all) {
                for (const QString &k : keys)
                    table.KeyColumns << table.Column(k)->Name;
            }
        }
    }
}

void TAccountSetSchema::AddHelperTables(const TModuleMetadata &md)
{
    // One typed column per data type a field may need as a typed NULL.
    TSchemaTable &temp = TableNamed(QStringLiteral("TempTable"));
    temp.Helper = true;
    QSet<QString> types;
    for (int i = 0; i < md.Fields.Count(); ++i)
        types.insert(md.Fields.At(i)->FieldDataTypeCode);
    types.insert(QStringLiteral("nvarchar(3072)"));
    QStringList sorted(types.begin(), types.end());
    sorted.sort();
    for (const QString &type : sorted) {
        const QString column = GetTempTableColumn(type);
        if (type.isEmpty() || !IsPlainTableName(column) || type == u"bit" || type.endsWith(u"int"))
            continue; // integers and bits come from their own tables
        AddColumnOnce(temp, column, type);
    }
    TSchemaTable &integers = TableNamed(QStringLiteral("TempTableInteger"));
    integers.Helper = true;
    AddColumnOnce(integers, QStringLiteral("SerialNo"), QStringLiteral("int"));
    integers.KeyColumns = QStringList{QStringLiteral("SerialNo")};
    TSchemaTable &checkBox = TableNamed(QStringLiteral("TempTableCheckBox"));
    checkBox.Helper = true;
    AddColumnOnce(checkBox, QStringLiteral("CheckedFlag"), QStringLiteral("bit"));
    checkBox.KeyColumns = QStringList{QStringLiteral("CheckedFlag")};
}

const TSchemaTable *TAccountSetSchema::Table(QStringView name) const
{
    const auto it = m_index.constFind(name.toString().toLower());
    return it == m_index.constEnd() ? nullptr : &m_tables[size_t(*it)];
}

const TSchemaTable *TAccountSetSchema::TableOf(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo) const
{
    const TModuleSQLClass *entry = md.SQLs.GetModuleSQL(moduleNo, tableNo);
    if (!entry)
        return nullptr;
    const TSchemaTable *table = Table(entry->TableName);
    return table && table->ModuleNos.contains(moduleNo) ? table : nullptr;
}

bool TAccountSetSchema::IsKnown(QStringView table, QStringView column) const
{
    const TSchemaTable *t = Table(table);
    if (!t)
        return false;
    // The system tables are the shipped system data every client holds: all of them may be
    // read. Business tables only through the columns the metadata defines.
    return column.isEmpty() || t->Column(column) || (!t->Business && !t->Helper);
}

bool TAccountSetSchema::AddColumn(TSqliteDatabase &db, const QString &table, const TSchemaColumn &column)
{
    TSqliteStatement info = db.Prepare(QStringLiteral("select 1 from pragma_table_info(?) where name = ? collate nocase"));
    info.Bind(1, table).Bind(2, column.Name);
    if (info.Step())
        return false;
    db.Exec(QStringLiteral("alter table %1 add column %2 %3").arg(Quoted(table), Quoted(column.Name), column.DataType));
    return true;
}

void TAccountSetSchema::Apply(TSqliteDatabase &db) const
{
    TSqliteTransaction transaction(db);
    {
        // The tables and columns there are, read once: a database opened again usually lacks
        // nothing, and then nothing is written.
        QHash<QString, QSet<QString>> existing;
        TSqliteStatement columns = db.Prepare(QStringLiteral(
            "select m.name, c.name from sqlite_master m join pragma_table_info(m.name) c where m.type = 'table'"));
        while (columns.Step())
            existing[columns.Text(0).toLower()].insert(columns.Text(1).toLower());
        for (const TSchemaTable &t : m_tables) {
            const auto have = existing.constFind(t.Name.toLower());
            if (have != existing.constEnd()) {
                for (const TSchemaColumn &c : t.Columns) {
                    if (!have->contains(c.Name.toLower()))
                        db.Exec(QStringLiteral("alter table %1 add column %2 %3")
                                    .arg(Quoted(t.Name), Quoted(c.Name), c.DataType));
                }
            } else {
                QStringList parts;
                for (const TSchemaColumn &c : t.Columns)
                    parts << (Quoted(c.Name) + u' ' + c.DataType).trimmed();
                if (!t.KeyColumns.isEmpty()) {
                    QStringList keys;
                    for (const QString &k : t.KeyColumns)
                        keys << Quoted(k);
                    parts << QStringLiteral("primary key (%1)").arg(keys.join(u','));
                }
                db.Exec(QStringLiteral("create table %1 (%2)").arg(Quoted(t.Name), parts.join(QStringLiteral(", "))));
            }
            // Synchronisation reads rows by their stamp.
            if (t.Business)
                db.Exec(QStringLiteral("create index if not exists %1 on %2 (%3)")
                            .arg(Quoted(t.Name + QStringLiteral("_EditDate")), Quoted(t.Name), Quoted(EditDateColumn())));
            // A save looks for another row holding the value of each unique column, whatever
            // its letter case ("= ? collate nocase"): only an index of that collation spares
            // it a walk over the whole table, which made each saved row slower than the last.
            for (const QString &c : t.Business ? t.UniqueColumns : QStringList())
                db.Exec(QStringLiteral("create index if not exists %1 on %2 (%3 collate nocase)")
                            .arg(Quoted(t.Name + u'_' + c + QStringLiteral("_NoCase")), Quoted(t.Name), Quoted(c)));
        }
        // A typed NULL of an integer type is read through "left join TempTableInteger x on
        // x.SerialNo is null", once for every row of the module's table. Through the key's
        // index each of those looks descends from the root to a leaf to find no NULL; this
        // index holds the NULL keys only (none), so the look ends at its one empty page. It
        // is unique so that the planner takes it over the key's index, which promises one
        // row as well; NULLs never clash in a unique index, so no write can fail on it.
        if (Table(u"TempTableInteger"))
            db.Exec(QStringLiteral("create unique index if not exists %1 on %2 (%3) where %3 is null")
                        .arg(Quoted(QStringLiteral("TempTableInteger_Null")), Quoted(QStringLiteral("TempTableInteger")),
                             Quoted(QStringLiteral("SerialNo"))));
        QStringList keyColumns;
        for (int k = 1; k <= MaxKeyColumns; ++k)
            keyColumns << QStringLiteral("Key%1").arg(k);
        // The deletion log is read by table name regardless of letter case ("TableName = ?
        // collate nocase"): only an index of that collation serves those reads, so every
        // synchronisation finds its table's removals without walking the whole log. An older
        // database's index of the plain collation served none of them and goes.
        db.Exec(QStringLiteral("create table if not exists %1 (LogNo integer primary key, TableName text not null,"
                               " %2, EditDate text not null);"
                               "drop index if exists %3;"
                               "create index if not exists %4 on %1 (TableName collate nocase, EditDate);"
                               "create table if not exists %5 (LogNo integer primary key, ModuleNo integer,"
                               " EmployeeNo integer, OperationContent text, EditDate text not null)")
                    .arg(Quoted(DeletionLogTable()), keyColumns.join(QStringLiteral(", ")),
                         Quoted(DeletionLogTable() + QStringLiteral("_Stamp")),
                         Quoted(DeletionLogTable() + QStringLiteral("_TableStamp")), Quoted(OperationLogTable())));
    }
    transaction.Commit();
}

void TAccountSetSchema::FillHelperRows(TSqliteDatabase &db)
{
    db.Exec(QStringLiteral("insert or ignore into TempTableCheckBox (CheckedFlag) values (0), (1);"
                           "with recursive n(i) as (select -1 union all select i + 1 from n where i < 1000)"
                           " insert or ignore into TempTableInteger (SerialNo) select i from n"));
}
