/*
 * Gives queries over a module's order table. The constructor resolves the table, its first key
 * column and the module's fixed condition, and throws when any is missing. Select builds a
 * statement on alias "a" with that condition placed first. Run steps the rows within the query's
 * time limit.
 */
#include "appserver/orders/ordertable.h"

#include "metadata/core/moduletypes.h"
#include "platform/rpc/rpcerrors.h"

// Converts integer, float and trimmed text values; any other stored type, such as NULL, gives no
// value.
std::optional<TCurrency> StoredCurrency(const TSqliteStatement &row, int column)
{
    switch (row.Type(column)) {
    case TSqliteType::Integer:
        return TCurrency::fromInt(row.Int64(column));
    case TSqliteType::Float:
        return TCurrency::fromDouble(row.Double(column));
    case TSqliteType::Text:
        return TCurrency::fromString(row.Text(column).trimmed());
    default:
        return std::nullopt;
    }
}

TOrderTable::TOrderTable(const TAccountSetModel &model, const TModuleQuery &query, TSqliteDatabase &db,
                         int32_t moduleNo)
    : m_module(model.Module(moduleNo)), m_query(query), m_db(db)
{
    const TModuleMetadata &md = model.Metadata();
    m_table = model.Schema().TableOf(md, moduleNo, 1);
    // Only the first of a comma-separated key list is used, so "OrderNo,LineNo" gives "OrderNo".
    m_key = m_module.PrimaryKeyField.section(u',', 0, 0);
    if (!IsOrderModule(m_module) || !m_table || m_key.isEmpty() || !m_table->Column(m_key))
        throw EServerError(QStringLiteral("Module %1 has no table of orders.").arg(moduleNo));
    const TModuleSQLClass *entry = md.SQLs.GetModuleSQL(moduleNo, 1);
    if (entry && !entry->SQLCondition.trimmed().isEmpty())
        m_fixedCondition = u'(' + TModuleQuery::Qualified(entry->SQLCondition, QStringLiteral("a")) + u')';
}

bool TOrderTable::Has(const QString &column) const
{
    return !column.isEmpty() && m_table->Column(column);
}

QString TOrderTable::Column(const QString &name)
{
    // Closing brackets are doubled so that the name "x]y" becomes a.[x]]y].
    return QStringLiteral("a.[") + QString(name).replace(u']', QStringLiteral("]]")) + u']';
}

QString TOrderTable::Select(const QString &list, QStringList conditions, const QString &orderBy) const
{
    // The conditions are taken by value, so prepending here leaves the caller's list unchanged.
    if (!m_fixedCondition.isEmpty())
        conditions.prepend(m_fixedCondition);
    QString sql = QStringLiteral("select %1 from [%2] a")
                      .arg(list, QString(m_table->Name).replace(u']', QStringLiteral("]]")));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" order by ") + orderBy;
    return sql;
}

void TOrderTable::Run(const QString &tsql, const std::function<bool(const TSqliteStatement &)> &row) const
{
    TSqliteStatement statement = m_query.Prepare(m_db, tsql);
    // The rows are stepped inside the time limit, and a callback that returns false stops the
    // reading early.
    m_query.RunWithinTimeLimit(m_db, [&] {
        while (statement.Step())
            if (!row(statement))
                break;
    });
}
