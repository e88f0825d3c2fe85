/*
 * Finds the order number a client jumps to when browsing a module's orders: first, previous, next
 * or last, within its filters. Statement checks the request and builds one select over the header
 * table, aliased a. It joins the module's stored condition, the audit filter, the creator filter,
 * the direction bound and the client's own checked condition. An empty statement means no order
 * can match. OrderNo prepares the statement through the module query with the hidden-read rules,
 * runs it within a time limit, and returns 0 when nothing is found.
 */
#include "appserver/orders/ordernavigate.h"

#include "appserver/sql/sqladapter.h"
#include "platform/rpc/rpcerrors.h"

#include <QStringList>

namespace {

QString Bracketed(const QString &name)
{
    // Brackets a name and doubles any closing bracket inside it, so a]b becomes [a]]b].
    return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']';
}

} // namespace

QString TOrderNavigation::Statement(const TOrderNavigationRequest &request) const
{
    // The audit filter is 0 for any order, 1 for unaudited only (flag zero or null), and 2 for
    // audited only.
    if (request.AuditFlag < 0 || request.AuditFlag > 2)
        throw EServerError(
            QStringLiteral("The audit filter %1 is none of 0, 1 and 2.").arg(request.AuditFlag));
    // The direction is 1 for first (lowest key), 2 for previous (below OrderNo), 3 for next (above
    // OrderNo) and 4 for last (highest key).
    if (request.NavigateFlag < 1 || request.NavigateFlag > 4)
        throw EServerError(QStringLiteral("The direction %1 is none of 1 to 4.").arg(request.NavigateFlag));
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass &module = m_model.Module(request.ModuleNo);
    const TSchemaTable *table = m_model.Schema().TableOf(md, request.ModuleNo, 1);
    const QString key = module.PrimaryKeyField.section(u',', 0, 0);
    if (!table || key.isEmpty() || !table->Column(key))
        throw EServerError(QStringLiteral("Module %1 has no table of orders.").arg(request.ModuleNo));
    // The client's condition is checked on its own before it joins the others, so that an
    // unbalanced text cannot escape its parentheses.
    const QString otherWhere = TModuleQuery::ContinuedCondition(request.OtherWhere);
    if (!otherWhere.trimmed().isEmpty())
        TSqlAdapter::checkClientFragment(otherWhere);
    m_query.RefuseSecretColumnNames(otherWhere);

    const QString column = QStringLiteral("a.") + Bracketed(key);
    QStringList conditions;
    const TModuleSQLClass *entry = md.SQLs.GetModuleSQL(request.ModuleNo, 1);
    if (entry && !entry->SQLCondition.trimmed().isEmpty())
        conditions << u'(' + TModuleQuery::Qualified(entry->SQLCondition, QStringLiteral("a")) + u')';
    if (request.AuditFlag != 0) {
        // Without an audit flag no order of the module is ever audited.
        const bool hasFlag = !module.AuditFlagField.isEmpty() && table->Column(module.AuditFlagField);
        // Asking for unaudited orders of a module with no flag adds no condition, so every order
        // qualifies.
        if (!hasFlag && request.AuditFlag == 2)
            return {};
        if (hasFlag)
            conditions << QStringLiteral("IsNull(a.%1,0)%2")
                              .arg(Bracketed(module.AuditFlagField),
                                   request.AuditFlag == 1 ? QStringLiteral("=0") : QStringLiteral("<>0"));
    }
    if (request.CreatorNo > 0) {
        // A module that records no creator has no order known to be this employee's.
        if (module.CreatorNoField.isEmpty() || !table->Column(module.CreatorNoField))
            return {};
        conditions << QStringLiteral("a.%1=%2").arg(Bracketed(module.CreatorNoField)).arg(request.CreatorNo);
    }
    if (request.NavigateFlag == 2)
        conditions << column + u'<' + QString::number(request.OrderNo);
    else if (request.NavigateFlag == 3)
        conditions << column + u'>' + QString::number(request.OrderNo);
    if (!otherWhere.trimmed().isEmpty())
        conditions << u'(' + otherWhere + u')';

    // First and next sort upward and previous and last sort downward, so top 1 picks the nearest
    // order in the asked direction.
    const bool ascending = request.NavigateFlag == 1 || request.NavigateFlag == 3;
    QString sql = QStringLiteral("select top 1 %1 from %2 a").arg(column, Bracketed(table->Name));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return sql + QStringLiteral(" order by ") + column +
           (ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
}

int64_t TOrderNavigation::OrderNo(const TOrderNavigationRequest &request) const
{
    const QString sql = Statement(request);
    if (sql.isEmpty())
        return 0;
    // The client's condition may test no secret and no figure the employee may not see.
    TSqliteStatement statement =
        m_query.Prepare(m_db, sql, m_query.HiddenReads(m_db, !request.OtherWhere.trimmed().isEmpty()));
    // 0 also stands for no order found, the same as an empty statement.
    int64_t found = 0;
    m_query.RunWithinTimeLimit(m_db, [&] {
        if (statement.Step() && !statement.IsNull(0))
            found = statement.Int64(0);
    });
    return found;
}
