/*
 * Decides whether a base-data record is used and deletes it with its sub-rows. References
 * collects, from every module field, the tables and columns that hold the key of the record's
 * module or of any module sharing its table. Rows queries one such table for the rows matching a
 * key. FindUse walks these references and descends into sub-row tables whose rows are themselves
 * module records. Delete runs FindUse first and, only when nothing is found, removes the sub-rows
 * (deepest first) and then the record, each removal through a TTableWriter that logs the stamp.
 */
#include "appserver/basedata/datausage.h"

#include "appserver/accountsets/tablewriter.h"
#include "metadata/core/commalist.h"
#include "metadata/core/moduletypes.h"

#include <QSet>

namespace {

// Sub-rows of sub-rows are followed this deep; deeper chains are treated as uses.
constexpr int MaxSubRowDepth = 3;

// Reads a column with its stored type: integers and floats stay numbers, Null stays an invalid
// QVariant, and text and blob both come back as text.
QVariant ValueAt(const TSqliteStatement &st, int c)
{
    switch (st.Type(c)) {
    case TSqliteType::Integer:
        return QVariant(st.Int64(c));
    case TSqliteType::Float:
        return QVariant(st.Double(c));
    case TSqliteType::Null:
        return QVariant();
    case TSqliteType::Text:
    case TSqliteType::Blob:
        break;
    }
    return QVariant(st.Text(c));
}

} // namespace

int32_t TDataUsage::ModuleOfTable(const TSchemaTable &table) const
{
    // The first of the table's module numbers whose table 1 is this very table; a table that is
    // only a detail table of its modules gives 0.
    for (int32_t no : table.ModuleNos) {
        if (m_model.Schema().TableOf(m_model.Metadata(), no, 1) == &table)
            return no;
    }
    return 0;
}

std::optional<QVariantList> TDataUsage::KeyValues(int32_t moduleNo, const QString &keyText) const
{
    const TSchemaTable *table = m_model.Schema().TableOf(m_model.Metadata(), moduleNo, 1);
    if (!table || table->KeyColumns.isEmpty())
        return std::nullopt;
    // The writer is made with an empty stamp only to split the key text into typed key values;
    // nothing is written through it.
    return TTableWriter(m_db, *table, QString()).LocatorValues(keyText);
}

std::vector<TDataUsage::TReference> TDataUsage::References(int32_t moduleNo) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TSchemaTable *own = m_model.Schema().TableOf(md, moduleNo, 1);
    std::vector<TReference> refs;
    if (!own)
        return refs;
    // Every module keeping its rows in the same table refers to the same records.
    QSet<int32_t> targets;
    for (int32_t no : own->ModuleNos) {
        if (m_model.Schema().TableOf(md, no, 1) == own)
            targets.insert(no);
    }
    QSet<QString> seen;
    for (int i = 0; i < md.Fields.Count(); ++i) {
        const TModuleFieldClass &f = *md.Fields.At(i);
        // Only fields that name a target module and give key columns can hold the record's key.
        if (!targets.contains(f.RefModuleNo) || f.KeyFieldName.isEmpty())
            continue;
        const TSchemaTable *table = m_model.Schema().TableOf(md, f.ModuleNo, f.TableNo);
        const QStringList columns = CommaParts(f.KeyFieldName);
        // A reference needs one column per key column of the record, each stored in the field's
        // table; otherwise the field is skipped, which also keeps the later binding of keyValues
        // in step with the columns.
        if (!table || columns.size() != own->KeyColumns.size())
            continue;
        bool stored = true;
        for (const QString &c : columns)
            stored = stored && table->Column(c);
        if (!stored)
            continue;
        if (table == own && QStringList(columns) == own->KeyColumns)
            continue; // the record's own key
        // A field repeating a table and column list already seen (compared in lower case) would
        // run the same query, so only the first is kept.
        const QString id = table->Name.toLower() + u'|' + columns.join(u',').toLower();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        TReference ref;
        ref.ModuleNo = f.ModuleNo;
        ref.TableNo = f.TableNo;
        ref.Table = table;
        ref.Columns = columns;
        // Sub-rows are marked only in another table whose primary key contains every reference
        // column: a table keyed on (A, B) that refers by A holds sub-rows, while a table keyed on
        // its own number does not.
        ref.SubRows = table != own && !table->KeyColumns.isEmpty();
        for (const QString &c : columns)
            ref.SubRows = ref.SubRows && table->KeyColumns.contains(table->Column(c)->Name);
        refs.push_back(ref);
    }
    return refs;
}

std::vector<QVariantList> TDataUsage::Rows(const TReference &ref, const QStringList &columns,
                                           const QVariantList &keyValues, const TSchemaTable *ownTable,
                                           const QVariantList &ownKey, int limit) const
{
    // The query reads "where c is ?" for each reference column; "is" rather than "=" makes a Null
    // key value match Null columns. keyValues must hold one value per reference column, in the
    // same order.
    QStringList select, where;
    for (const QString &c : columns)
        select << TAccountSetSchema::Quoted(c);
    for (const QString &c : ref.Columns)
        where << TAccountSetSchema::Quoted(c) + QStringLiteral(" is ?");
    QString sql = QStringLiteral("select %1 from %2 where %3")
                      .arg(select.join(u','), TAccountSetSchema::Quoted(ref.Table->Name),
                           where.join(QStringLiteral(" and ")));
    const bool self = ref.Table == ownTable;
    // In the record's own table the record itself also matches (a column pointing back at it), so
    // its own key is excluded; ownKey is bound after keyValues to follow the placeholder order.
    if (self) {
        QStringList key;
        for (const QString &c : ownTable->KeyColumns)
            key << TAccountSetSchema::Quoted(c) + QStringLiteral(" is ?");
        sql += QStringLiteral(" and not (%1)").arg(key.join(QStringLiteral(" and ")));
    }
    // A limit of 0 returns every matching row.
    if (limit > 0)
        sql += QStringLiteral(" limit %1").arg(limit);
    TSqliteStatement st = m_db.Prepare(sql);
    int position = 1;
    for (const QVariant &v : keyValues)
        st.Bind(position++, v);
    if (self) {
        for (const QVariant &v : ownKey)
            st.Bind(position++, v);
    }
    std::vector<QVariantList> rows;
    while (st.Step()) {
        QVariantList row;
        for (int c = 0; c < st.ColumnCount(); ++c)
            row << ValueAt(st, c);
        rows.push_back(row);
    }
    return rows;
}

std::optional<TDataUse> TDataUsage::FindUse(int32_t moduleNo, const QVariantList &keyValues) const
{
    return FindUse(moduleNo, keyValues, 0);
}

std::optional<TDataUse> TDataUsage::FindUse(int32_t moduleNo, const QVariantList &keyValues, int depth) const
{
    const TSchemaTable *own = m_model.Schema().TableOf(m_model.Metadata(), moduleNo, 1);
    for (const TReference &ref : References(moduleNo)) {
        // A sub-row reference whose table is some module's table 1 is followed: each sub-row's key
        // is checked as a record of that module, and the first use found is the record's use.
        const int32_t subModule = ref.SubRows ? ModuleOfTable(*ref.Table) : 0;
        // At depth 3, or when the sub-row table belongs to no module, the sub-rows are not
        // followed and fall through to count as uses themselves.
        if (subModule > 0 && depth < MaxSubRowDepth) {
            for (const QVariantList &row : Rows(ref, ref.Table->KeyColumns, keyValues, own, keyValues, 0)) {
                if (std::optional<TDataUse> use = FindUse(subModule, row, depth + 1))
                    return use;
            }
            continue;
        }
        // The using record: its module's key, or the order a detail row belongs to.
        QStringList keyColumns = ref.TableNo == 1 ? ref.Table->KeyColumns : QStringList();
        // The key reported comes from the row's module key when the row is in table 1, otherwise
        // from an OrderNo column, otherwise from the reference columns themselves.
        if (keyColumns.isEmpty() && ref.Table->Column(u"OrderNo"))
            keyColumns << ref.Table->Column(u"OrderNo")->Name;
        if (keyColumns.isEmpty())
            keyColumns = ref.Columns;
        // One row is enough to refuse, so the query stops at the first match.
        const std::vector<QVariantList> rows = Rows(ref, keyColumns, keyValues, own, keyValues, 1);
        if (!rows.empty())
            return TDataUse{ref.ModuleNo, TTableWriter::KeyText(rows.front())};
    }
    return std::nullopt;
}

void TDataUsage::DeleteSubRows(int32_t moduleNo, const QVariantList &keyValues, const QString &stamp, int depth) const
{
    const TSchemaTable *own = m_model.Schema().TableOf(m_model.Metadata(), moduleNo, 1);
    for (const TReference &ref : References(moduleNo)) {
        // Only the sub-row references that FindUse follows are removed; any it counts as uses have
        // already refused the delete.
        const int32_t subModule = ref.SubRows ? ModuleOfTable(*ref.Table) : 0;
        if (subModule <= 0 || depth >= MaxSubRowDepth)
            continue;
        TTableWriter writer(m_db, *ref.Table, stamp);
        for (const QVariantList &row : Rows(ref, ref.Table->KeyColumns, keyValues, own, keyValues, 0)) {
            // A sub-row's own sub-rows go first, so no row is left naming a removed parent row.
            DeleteSubRows(subModule, row, stamp, depth + 1);
            writer.Delete(row);
        }
    }
}

std::optional<TDataUse> TDataUsage::Delete(int32_t moduleNo, const QVariantList &keyValues, const QString &stamp,
                                           bool &deleted) const
{
    deleted = false;
    // A use refuses before anything is written, and deleted stays false.
    if (std::optional<TDataUse> use = FindUse(moduleNo, keyValues, 0))
        return use;
    const TSchemaTable *own = m_model.Schema().TableOf(m_model.Metadata(), moduleNo, 1);
    if (!own)
        return std::nullopt;
    TTableWriter writer(m_db, *own, stamp);
    // A record that is not stored deletes nothing: the result is no use and deleted false.
    if (!writer.Find(keyValues))
        return std::nullopt;
    DeleteSubRows(moduleNo, keyValues, stamp, 0);
    deleted = writer.Delete(keyValues);
    return std::nullopt;
}
