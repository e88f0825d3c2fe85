/*
 * Answers a client's synchronisation requests for one module: whether it can be synchronised at
 * all, the rows removed and the rows changed since an edit stamp, the module lists the client's
 * stamps follow, and those stamps parsed into stored form. CanSync gates both row readers, which
 * answer nullopt for a module it refuses. Removed rows come from the deletion log; changed rows
 * come through TModuleQuery's statement for table 1. Both reads go through KeptRead under a key
 * built from the module number and the stamp.
 */
#include "appserver/queries/modulesync.h"

#include "appserver/sessions/callerrights.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/sql/sqlitepacket.h"
#include "metadata/core/commalist.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduletypes.h"
#include "platform/rpc/rpcerrors.h"

// The module must exist, have an edit-stamp field and not be a system module; its table 1 must
// hold that column and have key columns, since RemovedRows names a removed row only by its keys.
bool TModuleSync::CanSync(int32_t moduleNo) const
{
    const TModuleClass *module = m_model.Metadata().Modules.GetModuleByNo(moduleNo);
    if (!module || module->EditDateField.isEmpty() || IsSystemModuleNo(moduleNo))
        return false;
    const TSchemaTable *table = m_model.Schema().TableOf(m_model.Metadata(), moduleNo, 1);
    return table && table->Column(module->EditDateField) && !table->KeyColumns.isEmpty();
}

std::optional<QByteArray> TModuleSync::RemovedRows(TSqliteDatabase &db, int32_t moduleNo, const QString &stamp) const
{
    if (!CanSync(moduleNo))
        return std::nullopt;
    const TModuleClass &module = m_model.Module(moduleNo);
    // CanSync has just found this table, so TableOf answers it here.
    const TSchemaTable &table = *m_model.Schema().TableOf(m_model.Metadata(), moduleNo, 1);
    QStringList columns;
    // The log holds a row's key as Key1, Key2, … in the order of the table's key columns; each is
    // answered under that column's quoted name, e.g. keys (OrderNo, LineNo) give "Key1 as OrderNo,
    // Key2 as LineNo".
    for (int i = 0; i < table.KeyColumns.size(); ++i)
        columns << QStringLiteral("Key%1 as %2").arg(i + 1).arg(TAccountSetSchema::Quoted(table.KeyColumns[i]));
    columns << QStringLiteral("EditDate as ") + TAccountSetSchema::Quoted(module.EditDateField);
    return db.KeptRead(QStringLiteral("removed %1 %2").arg(moduleNo).arg(stamp), [&] {
        TSqliteStatement st = db.Prepare(
            QStringLiteral("select %1 from %2 where TableName = ? collate nocase and EditDate >= ? order by LogNo")
                .arg(columns.join(u','), TAccountSetSchema::Quoted(TAccountSetSchema::DeletionLogTable())));
        st.Bind(1, table.Name).Bind(2, stamp);
        // Each packet column takes the type of the table column it is named after; a name the
        // table lacks is typed datetime.
        return SqlitePacket::ToPacket(st, [&table](const QString &column) {
            const TSchemaColumn *c = table.Column(column);
            return c ? c->DataType : QStringLiteral("datetime");
        });
    });
}

std::optional<QByteArray> TModuleSync::ChangedRows(TSqliteDatabase &db, int32_t moduleNo, const QString &stamp) const
{
    if (!CanSync(moduleNo))
        return std::nullopt;
    const TModuleClass &module = m_model.Module(moduleNo);
    TClientSqlTexts texts;
    // The stamp was put in stored form by Stamps; the column is qualified with the statement's
    // alias "a".
    texts.Where = QStringLiteral("a.%1>='%2'").arg(module.EditDateField, stamp);
    // The same rows read for an employee who may not see the finance figures are another answer.
    const QString withheld = CallAnswerVariant(m_model, db);
    return db.KeptRead(QStringLiteral("changed %1 %2").arg(moduleNo).arg(stamp) + withheld, [&] {
        return m_query.Packet(db, moduleNo, 1, TModuleStatement::NullReferences, texts);
    });
}

// Duplicates keep their first place only: module 5 with self and a list [7, 5, 7] gives [5, 7].
QList<int32_t> TModuleSync::SyncList(int32_t moduleNo, bool withSelf) const
{
    const TModuleClass &module = m_model.Module(moduleNo);
    QList<int32_t> list;
    if (withSelf)
        list << moduleNo;
    for (int32_t no : module.SyncRefModuleNoList) {
        if (!list.contains(no))
            list << no;
    }
    return list;
}

QList<int32_t> TModuleSync::RefTableList(int32_t moduleNo, int32_t tableNo) const
{
    m_model.Module(moduleNo);
    QStringList chain;
    // The chain holds module numbers as texts; only those CanSync accepts are kept, in chain
    // order.
    GetRefModuleChain(m_model.Metadata(), moduleNo, tableNo, chain);
    QList<int32_t> list;
    for (const QString &no : chain) {
        if (CanSync(no.toInt()))
            list << no.toInt();
    }
    return list;
}

QStringList TModuleSync::Stamps(const QString &list, int expected)
{
    QStringList stamps;
    // A blank list counts as no stamps, not one empty stamp: "" with 0 expected passes, while
    // "x,y" with 3 expected fails with "2 edit stamps were sent for 3 modules.".
    const QStringList parts = list.trimmed().isEmpty() ? QStringList() : list.split(u',');
    if (parts.size() != expected)
        throw EServerError(QStringLiteral("%1 edit stamps were sent for %2 modules.").arg(parts.size()).arg(expected));
    for (const QString &part : parts) {
        // Each part must convert to a stored stamp, or the whole list is refused.
        const std::optional<QString> stamp = TServerClock::StoredStamp(part);
        if (!stamp)
            throw EServerError(QStringLiteral("\"%1\" is not an edit stamp.").arg(part));
        stamps << *stamp;
    }
    return stamps;
}
