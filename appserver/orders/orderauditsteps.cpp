/*
 * Builds the packet of one order's approval steps, and the general reader it rests on for any
 * table kept beside the orders. Packet passes the module's approval-step table and field list to
 * OrderSideRowsPacket. That function asks HeldTableColumns what the table really holds and selects
 * the StoredFieldListColumns, with Null for what is missing. SqlitePacket then types each column
 * from the field list.
 */
#include "appserver/orders/orderauditsteps.h"

#include "appserver/sql/sqlitepacket.h"

QStringList StoredFieldListColumns(const TOwnedModuleFieldArray &fields)
{
    QStringList columns;
    for (const auto &f : fields) {
        // Only fields with no referenced module, not temporary and with no OriFieldName count as
        // stored.
        if (f->RefModuleNo == 0 && !f->IsTempField && f->OriFieldName.isEmpty())
            columns << f->FieldName;
    }
    return columns;
}

QStringList HeldTableColumns(TSqliteDatabase &db, const QString &table)
{
    QStringList columns;
    if (table.trimmed().isEmpty())
        return columns;
    TSqliteStatement info = db.Prepare(QStringLiteral("select name from pragma_table_info(?1)"));
    info.Bind(1, table);
    while (info.Step())
        columns << info.Text(0).toLower();
    return columns;
}

QByteArray OrderSideRowsPacket(TSqliteDatabase &db, const QString &table, const TOwnedModuleFieldArray &fields,
                               int32_t moduleNo, qint64 orderNo, const QStringList &orderBy)
{
    const QStringList held = HeldTableColumns(db, table);
    const bool readable = held.contains(u"orderno");
    QStringList select;
    for (const QString &name : StoredFieldListColumns(fields)) {
        const QString quoted = TAccountSetSchema::Quoted(name);
        // With fields A and B and a table holding only a, this gives "A", null as "B".
        select << (readable && held.contains(name.toLower()) ? quoted : QStringLiteral("null as ") + quoted);
    }
    QString sql = QStringLiteral("select ") + select.join(QStringLiteral(", "));
    // The table is shared by the order modules: its rows name their module when it can.
    const bool byModule = held.contains(u"moduleno");
    if (readable) {
        sql += QStringLiteral(" from %1 where \"OrderNo\" = ?1").arg(TAccountSetSchema::Quoted(table));
        if (byModule)
            sql += QStringLiteral(" and \"ModuleNo\" = ?2");
        QStringList order;
        for (const QString &column : orderBy) {
            if (held.contains(column.toLower()))
                order << TAccountSetSchema::Quoted(column);
        }
        if (!order.isEmpty())
            sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    } else {
        // No from clause: select null as … where 0 yields the column names and no rows.
        sql += QStringLiteral(" where 0");
    }
    TSqliteStatement statement = db.Prepare(sql);
    if (readable) {
        statement.Bind(1, orderNo);
        if (byModule)
            statement.Bind(2, moduleNo);
    }
    // Types come from the field list, so an all-Null column still carries its data type code; an
    // unknown column gets an empty code.
    return SqlitePacket::ToPacket(statement, [&fields](const QString &column) {
        for (const auto &f : fields) {
            if (f->FieldName.compare(column, Qt::CaseInsensitive) == 0)
                return f->FieldDataTypeCode;
        }
        return QString();
    });
}

QStringList TOrderAuditSteps::StoredColumns(const TModuleMetadata &md)
{
    return StoredFieldListColumns(md.AuditProcedureFieldList);
}

QByteArray TOrderAuditSteps::Packet(int32_t moduleNo, qint64 orderNo) const
{
    const TModuleMetadata &md = m_model.Metadata();
    // Trimmed so a table name of spaces counts as none.
    return OrderSideRowsPacket(m_db, m_model.Module(moduleNo).AuditProcedureTable.trimmed(), md.AuditProcedureFieldList,
                               moduleNo, orderNo, {QStringLiteral("SerialNo")});
}
