/*
 * Builds the approval-step packet for one order by matching the metadata's field list against the
 * live columns of the module's step table. StoredColumns fixes the packet's columns from metadata
 * alone, TableColumns asks SQLite which of them the table really has, and Packet writes a select
 * that reads the held ones and gives null for the rest, so the column set never depends on the
 * database while the rows do.
 */
#include "appserver/orderauditsteps.h"

#include "appserver/sqlitepacket.h"

QStringList TOrderAuditSteps::StoredColumns(const TModuleMetadata &md)
{
    QStringList columns;
    for (const auto &f : md.AuditProcedureFieldList) {
        // A field counts as stored only when it references no module, is not temporary and has an
        // empty OriFieldName.
        if (f->RefModuleNo == 0 && !f->IsTempField && f->OriFieldName.isEmpty())
            columns << f->FieldName;
    }
    return columns;
}

QStringList TOrderAuditSteps::TableColumns(const QString &table) const
{
    QStringList columns;
    // A blank table name skips the query, so Packet treats the module as having no readable table.
    if (table.trimmed().isEmpty())
        return columns;
    TSqliteStatement info = m_db.Prepare(QStringLiteral("select name from pragma_table_info(?1)"));
    info.Bind(1, table);
    while (info.Step())
        columns << info.Text(0).toLower();
    return columns;
}

QByteArray TOrderAuditSteps::Packet(int32_t moduleNo, qint64 orderNo) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass &module = m_model.Module(moduleNo);
    const QString table = module.AuditProcedureTable.trimmed();
    const QStringList held = TableColumns(table);
    // Without an orderno column no row can be tied to the order, so every column is selected as
    // null and the query returns none.
    const bool readable = held.contains(u"orderno");
    QStringList select;
    for (const QString &name : StoredColumns(md)) {
        const QString quoted = TAccountSetSchema::Quoted(name);
        select << (readable && held.contains(name.toLower()) ? quoted : QStringLiteral("null as ") + quoted);
    }
    QString sql = QStringLiteral("select ") + select.join(QStringLiteral(", "));
    // The table is shared by the order modules: its rows name their module when it can.
    const bool byModule = held.contains(u"moduleno");
    if (readable) {
        sql += QStringLiteral(" from %1 where \"OrderNo\" = ?1").arg(TAccountSetSchema::Quoted(table));
        if (byModule)
            sql += QStringLiteral(" and \"ModuleNo\" = ?2");
        if (held.contains(u"serialno"))
            sql += QStringLiteral(" order by \"SerialNo\"");
    } else {
        // SQLite accepts a select without a from clause; "where 0" keeps the column list and
        // yields zero rows.
        sql += QStringLiteral(" where 0");
    }
    TSqliteStatement statement = m_db.Prepare(sql);
    if (readable) {
        statement.Bind(1, orderNo);
        if (byModule)
            statement.Bind(2, moduleNo);
    }
    // Each packet column takes its type from the field-list entry of the same name, compared
    // case-insensitively; an unknown name gets an empty type code.
    return SqlitePacket::ToPacket(statement, [&md](const QString &column) {
        for (const auto &f : md.AuditProcedureFieldList) {
            if (f->FieldName.compare(column, Qt::CaseInsensitive) == 0)
                return f->FieldDataTypeCode;
        }
        return QString();
    });
}
