/*
 * Builds the select statements of the module SQL entries from the field descriptors of their
 * modules. BuildModuleSelectSQL works on the entries already in the SQL registry, which
 * LoadModuleSQL fills and whose table names it copies onto the modules. For each entry that still
 * lacks a reference statement, CollectTableColumns runs a TCollector over the table's fields. It
 * sorts each field into a direct, expression or reference column and gathers join clauses in a
 * TJoinList, and the pieces are then joined into "select ... from table alias joins".
 */
#include "metadata/core/moduleselectsql.h"

#include "metadata/core/commalist.h"
#include "metadata/core/metatable.h"
#include "metadata/core/moduletypes.h"

#include <QRegularExpression>

namespace {

// One joined table: its clause, the chain of key columns that reached it, its alias and
// the referenced module. A clause is added once; a chain key reuses its alias.
struct TJoinRow {
    QString clause;
    QString chainKey;
    QString alias;
    // moduleNo is 0, and the chain key and alias are empty, for temp-table joins and unresolved
    // references.
    int32_t moduleNo = 0;
};

class TJoinList {
public:
    void add(TJoinRow row)
    {
        // Duplicates are found by identical clause text, and insertion order is kept. Example: two
        // int fields with default 0 both need "left join TempTableInteger i0 on i0.SerialNo=0",
        // which is stored once.
        for (const TJoinRow &r : m_rows) {
            if (r.clause == row.clause)
                return;
        }
        m_rows.push_back(std::move(row));
    }
    const TJoinRow *byChainKey(const QString &key) const
    {
        // The first row with an equal chain key wins.
        for (const TJoinRow &r : m_rows) {
            if (r.chainKey == key)
                return &r;
        }
        return nullptr;
    }
    QString text() const
    {
        QStringList clauses;
        for (const TJoinRow &r : m_rows)
            clauses << r.clause;
        return clauses.join(u' ' + SqlLineBreak());
    }

private:
    std::vector<TJoinRow> m_rows;
};

void addOnce(QStringList &list, const QString &item)
{
    if (!list.contains(item))
        list << item;
}

bool isPlainIdentifier(const QString &text)
{
    // Letters, digits and underscores only. A table text with a space, dot or parenthesis is used
    // as the from clause exactly as written.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(text).hasMatch();
}

bool isIntegerType(const QString &t)
{
    return t == u"int" || t == u"bigint" || t == u"smallint" || t == u"tinyint";
}

// A default that is not a plain integer would end up inside an alias and a comparison;
// such defaults give the plain NULL (integers) or the Boolean they read as (flags).
QString bitDefault(const QString &value)
{
    // The result is always "0" or "1": an empty default gives 0, "0" and "1" pass through, and any
    // other text goes through RecordValue::TextToBool.
    if (value.isEmpty())
        return QStringLiteral("0");
    if (value == u"0" || value == u"1")
        return value;
    return RecordValue::TextToBool(value) ? QStringLiteral("1") : QStringLiteral("0");
}

struct TCollector {
    TCollector(TModuleMetadata &m, bool refs, bool defs, const QStringList *columns)
        : md(m), withReferences(refs), wantDefs(defs), dataSetColumns(columns)
    {
    }
    TModuleMetadata &md;
    bool withReferences;
    bool wantDefs;
    const QStringList *dataSetColumns;
    // Numbers the reference joins r1, r2, and so on across the whole table, so each new chain step
    // gets its own alias.
    int aliasCounter = 0;
    TJoinList joins;
    // The table's own columns, qualified where an alias is set and each listed once; they are
    // joined with commas into DirectColumns.
    QStringList direct;
    TTableColumns out;

    // A reference whose module or field is not registered has nothing to join: it reads as
    // a NULL text so the statement stays valid.
    void addUnresolvedReference(const TModuleFieldClass &field)
    {
        // nvarchar(3072) is neither bit nor integer, so this gives the column "tt.nvarchar3072"
        // and the clause "left join TempTable tt on 0=1". That condition never matches, so the
        // value is always NULL.
        QString clause, column;
        BuildTempFieldColumn(QStringLiteral("nvarchar(3072)"), QString(), clause, column);
        joins.add({clause, QString(), QString(), 0});
        out.ReferenceColumns << column + QStringLiteral(" as ") + field.FieldName;
    }

    void addReferenceColumn(TModuleFieldClass &field, const QString &startAlias)
    {
        // Walks the reference chain. Each step joins the referenced module's table under an alias
        // rN, keyed from the previous alias, and the walk goes on while the target field itself
        // refers to another module.
        if (withReferences) {
            QString previous = startAlias;
            QString chainKey;
            const TModuleFieldClass *c = &field;
            QString alias;
            QString name;
            for (;;) {
                name = GetModuleFieldOriName(*c);
                // chainKey gathers every "alias.keys" step from the start. Two fields that reach a
                // module by the same path share one join and alias, while a different path gets a
                // join of its own.
                AppendCommaItem(chainKey, previous + u'.' + c->KeyFieldName);
                int32_t refModule = 0;
                if (const TJoinRow *row = joins.byChainKey(chainKey)) {
                    alias = row->alias;
                    refModule = row->moduleNo;
                } else {
                    // Example: the first new join of a table is r1 and the next is r2. An alias
                    // reused through byChainKey does not advance the counter.
                    ++aliasCounter;
                    alias = QStringLiteral("r") + QString::number(aliasCounter);
                    refModule = c->RefModuleNo;
                    QString clause;
                    // A failed step abandons the whole chain, and the field reads as NULL text.
                    // Joins added for earlier steps stay in the list, and RefTableAlias keeps the
                    // last alias it was given.
                    if (!BuildReferenceJoin(md, previous, c->KeyFieldName, refModule, alias, name, clause)) {
                        addUnresolvedReference(field);
                        return;
                    }
                    joins.add({clause, chainKey, alias, refModule});
                }
                field.RefTableAlias = alias;
                // Stops at the first target field that is missing or has no reference; name is
                // then the column read from the last alias.
                const TModuleFieldClass *next = md.Fields.GetModuleField(refModule, 1, name);
                if (!next || next->RefModuleNo == 0)
                    break;
                c = next;
                previous = alias;
            }
            // Example: "r2.Name as GoodsName", or just "r2.Name" when the field itself is called
            // Name.
            QString column = alias + u'.' + name;
            if (name != field.FieldName)
                column += QStringLiteral(" as ") + field.FieldName;
            out.ReferenceColumns << column;
            return;
        }

        // Without references no referenced table is joined. The column is a temp-table value built
        // from the type and default of field name in table 1 of moduleNo, as these stand after
        // FollowFieldReference.
        int32_t moduleNo = field.RefModuleNo;
        QString name = GetModuleFieldOriName(field);
        TModuleFieldClass *last = nullptr;
        md.Fields.FollowFieldReference(moduleNo, name, last);
        QString clause, column;
        if (!BuildNullReferenceColumn(md, moduleNo, name, clause, column)) {
            addUnresolvedReference(field);
            return;
        }
        joins.add({clause, QString(), QString(), 0});
        out.ReferenceColumns << column + QStringLiteral(" as ") + field.FieldName;
        if (wantDefs) {
            // A field definition is added only when every key column of the field is in
            // dataSetColumns, compared case-insensitively. When no list is given, the keys count
            // as present.
            bool keysPresent = true;
            if (dataSetColumns) {
                for (const QString &k : CommaParts(field.KeyFieldName))
                    keysPresent = keysPresent && dataSetColumns->contains(k, Qt::CaseInsensitive);
            }
            const TModuleFieldClass *typed = md.Fields.GetModuleField(moduleNo, 1, name);
            if (keysPresent && typed)
                out.FieldDefs.push_back(MakeFieldDefFromDataType(field.FieldName, *typed));
        }
    }

    void addField(TModuleFieldClass &field, const QString &alias, bool isReport)
    {
        if (field.RefModuleNo > 0) {
            // Report modules start from KeyFieldNameTableAlias when it is set; all other fields
            // start from the table alias.
            const QString start =
                isReport && !field.KeyFieldNameTableAlias.isEmpty() ? field.KeyFieldNameTableAlias : alias;
            addReferenceColumn(field, start);
            // The key columns are also selected directly, next to the looked-up value.
            for (QString key : CommaParts(field.KeyFieldName)) {
                QualifyFieldName(key, field.KeyFieldNameTableAlias);
                addOnce(direct, key);
            }
        } else if (field.IsTempField) {
            QString clause, column;
            BuildTempFieldColumn(field.FieldDataTypeCode, field.DefaultValue, clause, column);
            joins.add({clause, QString(), QString(), 0});
            out.ReferenceColumns << column + QStringLiteral(" as ") + field.FieldName;
            if (wantDefs)
                out.FieldDefs.push_back(MakeFieldDefFromDataType(field.FieldName, field));
        } else if (!field.OriFieldName.isEmpty()) {
            // An expression containing a dot counts as qualified. Otherwise the key alias is
            // prefixed, so "Price" with alias "b" gives "b.Price as SalePrice".
            QString e = field.OriFieldName;
            if (!e.contains(u'.'))
                QualifyFieldName(e, field.KeyFieldNameTableAlias);
            out.ExpressionColumns << e + QStringLiteral(" as ") + field.FieldName;
        } else {
            // A plain field is selected by name, qualified by KeyFieldNameTableAlias when that is
            // set, and listed once.
            QString name = field.FieldName;
            QualifyFieldName(name, field.KeyFieldNameTableAlias);
            addOnce(direct, name);
        }
    }
};

} // namespace

QString GetTempTableColumn(const QString &dataType)
{
    // datetime and date have named columns. Other types use the type text with its parentheses
    // removed and commas turned into underscores, so "decimal(18,4)" gives "decimal18_4".
    if (dataType == u"datetime")
        return QStringLiteral("DatetimeField");
    if (dataType == u"date")
        return QStringLiteral("DateField");
    QString id = dataType;
    id.remove(u'(').remove(u')').replace(u',', u'_');
    return id;
}

void QualifyFieldName(QString &name, const QString &alias)
{
    if (!alias.isEmpty())
        name = alias + u'.' + name;
}

void BuildTempFieldColumn(const QString &dataType, const QString &defaultValue, QString &joinClause,
                          QString &column)
{
    // Bit fields join TempTableCheckBox on CheckedFlag equal to the default, under alias tc0 or
    // tc1, so all bit fields with the same default share one join.
    if (dataType == u"bit") {
        const QString v = bitDefault(defaultValue);
        const QString alias = QStringLiteral("tc") + v;
        column = alias + QStringLiteral(".CheckedFlag");
        joinClause = QStringLiteral("left join TempTableCheckBox ") + alias + QStringLiteral(" on ") + column + u'=' + v;
        return;
    }
    if (isIntegerType(dataType)) {
        QString v = QStringLiteral("null");
        QString aliasPart = v;
        bool ok = false;
        // The default must parse as an integer with no surrounding spaces, and negatives are
        // spelled with "m" in the alias. Default "-5" gives "left join TempTableInteger im5 on
        // im5.SerialNo=-5". An empty or non-numeric default gives alias inull compared with null.
        const qlonglong n = defaultValue.toLongLong(&ok);
        if (ok && defaultValue.trimmed() == defaultValue) {
            v = QString::number(n);
            aliasPart = n < 0 ? QStringLiteral("m") + QString::number(-n) : v;
        }
        const QString alias = QStringLiteral("i") + aliasPart;
        column = alias + QStringLiteral(".SerialNo");
        joinClause = QStringLiteral("left join TempTableInteger ") + alias + QStringLiteral(" on ") + column + u'=' + v;
        return;
    }
    // Every other type reads a TempTable column through a join that never matches, so its value is
    // always NULL.
    column = QStringLiteral("tt.") + GetTempTableColumn(dataType);
    joinClause = QStringLiteral("left join TempTable tt on 0=1");
}

bool BuildNullReferenceColumn(const TModuleMetadata &md, int32_t moduleNo, const QString &fieldName,
                              QString &joinClause, QString &column)
{
    // Only table 1 of the module is searched, and an unregistered field gives false.
    const TModuleFieldClass *f = md.Fields.GetModuleField(moduleNo, 1, fieldName);
    if (!f)
        return false;
    BuildTempFieldColumn(f->FieldDataTypeCode, f->DefaultValue, joinClause, column);
    return true;
}

bool BuildReferenceJoin(const TModuleMetadata &md, const QString &previousAlias, const QString &keyFieldNames,
                        int32_t refModuleNo, const QString &newAlias, const QString &refFieldName,
                        QString &joinClause)
{
    const TModuleClass *r = md.Modules.GetModuleByNo(refModuleNo);
    // Fails when the module or its table-1 field is not registered, or when either key list is
    // empty; the caller then reads the field as NULL.
    if (!r || !md.Fields.ModuleFieldExists(refModuleNo, 1, refFieldName))
        return false;
    const QStringList keys = CommaParts(keyFieldNames);
    const QStringList primary = CommaParts(r->PrimaryKeyField);
    if (keys.isEmpty() || primary.isEmpty())
        return false; // nothing to join on
    QStringList conditions;
    // Pairs as far as both lists go: a longer key list has no partner for its extra parts.
    for (qsizetype i = 0; i < keys.size() && i < primary.size(); ++i)
        conditions << previousAlias + u'.' + keys[i] + u'=' + newAlias + u'.' + primary[i];
    QString table = r->TableName;
    if (IsSystemModuleNo(r->ModuleNo))
        table = md.JoinTableDatabaseName + QStringLiteral("..") + table;
    // Example: previous alias "a", key "CustNo", table "Customer" with primary key "CustomerNo"
    // and new alias "r1" give "left join Customer r1 on a.CustNo=r1.CustomerNo".
    joinClause = QStringLiteral("left join ") + table + u' ' + newAlias + QStringLiteral(" on ") +
                 conditions.join(QStringLiteral(" and "));
    return true;
}

TTableColumns CollectTableColumns(TModuleMetadata &md, const TModuleClass &module, int32_t tableNo,
                                  const QString &alias, bool withReferences, bool wantFieldDefs,
                                  const QStringList *dataSetColumns)
{
    TCollector c(md, withReferences, wantFieldDefs, dataSetColumns);
    // Fields are visited in TableFields order, which fixes both the column order and the alias
    // numbering.
    const bool isReport = IsReportModule(module);
    for (TModuleFieldClass *f : md.Fields.TableFields(module.ModuleNo, tableNo))
        c.addField(*f, alias, isReport);
    c.out.JoinText = c.joins.text();
    c.out.DirectColumns = c.direct.join(u',');
    return std::move(c.out);
}

void LoadModuleSQL(TModuleMetadata &md, const TMetaTable &rows)
{
    for (int r = 0; r < rows.rowCount(); ++r) {
        const TMetaTable::TRecord row = rows.record(r);
        const int32_t moduleNo = row.intValue(u"ModuleNo");
        const int32_t storedTableNo = row.intValue(u"TableNo");
        // A stored TableNo of 0 is registered as table 1 without copying the row's columns; only
        // positive numbers fill the entry.
        const int32_t tableNo = storedTableNo == 0 ? 1 : storedTableNo;
        TModuleSQLClass *entry = md.SQLs.RegisterModuleSQL(moduleNo, tableNo);
        if (storedTableNo > 0) {
            Descriptor::fillFromRecord(*entry, row);
            // The copied reference statement also serves as the non-reference statement.
            // BuildModuleSelectSQL skips any entry whose reference statement is not empty.
            entry->NullRefFieldSQLStatement = entry->RefFieldSQLStatement;
        }
        // The entry's TableName goes to the module's TableName for table 1 and to DetailTableName
        // for table 2, even when the row was not copied.
        if (TModuleClass *m = md.Modules.GetModuleByNo(moduleNo)) {
            if (tableNo == 1)
                m->TableName = entry->TableName;
            else if (tableNo == 2)
                m->DetailTableName = entry->TableName;
        }
    }
}

void BuildModuleSelectSQL(TModuleMetadata &md, bool withReferences)
{
    const QString &nl = SqlLineBreak();
    for (int i = 0; i < md.SQLs.Count(); ++i) {
        TModuleSQLClass &entry = *md.SQLs.At(i);
        // Entries with a stored reference statement are kept as loaded, as are entries with no
        // table name or with an unregistered module.
        if (!entry.RefFieldSQLStatement.isEmpty() || entry.TableName.isEmpty())
            continue;
        const TModuleClass *m = md.Modules.GetModuleByNo(entry.ModuleNo);
        if (!m)
            continue;
        const QString &t = entry.TableName;
        // Table 1 is aliased "a" and every other table "b".
        const QString a = entry.TableNo == 1 ? QStringLiteral("a") : QStringLiteral("b");
        const TTableColumns cols = CollectTableColumns(md, *m, entry.TableNo, a, withReferences);
        QString x = cols.ReferenceColumns.join(u',');
        if (!cols.ExpressionColumns.isEmpty()) {
            if (!x.isEmpty())
                x += u',';
            x += cols.ExpressionColumns.join(u',');
        }
        QString statement;
        // A table text with a space gets no alias and no "a.*". It selects the direct columns and
        // then the reference and expression columns, with a comma only when both sides are
        // non-empty.
        if (t.contains(u' ')) {
            const QString comma = !cols.DirectColumns.isEmpty() && !x.isEmpty() ? QStringLiteral(",") : QString();
            statement = QStringLiteral("select ") + cols.DirectColumns + comma + x + nl + QStringLiteral(" from ") + t +
                        u' ' + cols.JoinText;
        } else {
            // Example: table "Goods" with the column "r1.Name as UnitName" gives "select
            // a.*,r1.Name as UnitName", then a line break and " from Goods a" followed by the
            // joins.
            statement = QStringLiteral("select ") + a + QStringLiteral(".*") + (x.isEmpty() ? QString() : u',' + x) +
                        nl + QStringLiteral(" from ") + t + u' ' + a + u' ' + cols.JoinText;
        }
        // With references only the reference statement is set. Otherwise the same text becomes the
        // non-reference statement, and SQLStatement is built from the direct and expression
        // columns alone, with no joins.
        if (withReferences) {
            entry.RefFieldSQLStatement = statement;
            continue;
        }
        entry.NullRefFieldSQLStatement = statement;
        QString s = cols.DirectColumns.isEmpty() ? a + QStringLiteral(".*") : cols.DirectColumns;
        if (!cols.ExpressionColumns.isEmpty())
            s += u',' + cols.ExpressionColumns.join(u',');
        // Only a plain identifier gets the alias appended; any other table text is used as
        // written.
        const QString from = isPlainIdentifier(t) ? t + u' ' + a : t;
        entry.SQLStatement = QStringLiteral("select ") + s + nl + QStringLiteral(" from ") + from;
    }
}
