// Another order of a module kept per business month (fixed expenses, fixed income, salaries)
// for the same year and month: the smallest order number other than the one asked about, 0
// when there is none. The result is always 0 (no refusal to show); a module that keeps no
// business year and month is refused.
#include "appserver/appservermethods.h"
#include "appserver/orders/ordertable.h"
#include "platform/rpc/rpcerrors.h"

qint64 AnotherOrderOfYearMonth(const TOrderTable &orders, qint32 year, qint32 month, qint64 orderNo)
{
    qint64 another = 0;
    const QString key = orders.KeyColumn();
    orders.Run(orders.Select(QStringLiteral("min(%1)").arg(key),
                             {TOrderTable::Column(QStringLiteral("BusinessYear")) + u'=' + QString::number(year),
                              TOrderTable::Column(QStringLiteral("BusinessMonth")) + u'=' + QString::number(month),
                              key + QStringLiteral("<>") + QString::number(orderNo)}),
               [&](const TSqliteStatement &row) {
                   if (!row.IsNull(0))
                       another = row.Int64(0);
                   return false;
               });
    return another;
}

qint64 TAppServerMethods::ServerGetAnotherOrderOfThisYearMonth(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                               qint32 intBusinessYear,
                                                               qint32 intBusinessMonth, qint64 intOrderNo,
                                                               qint64 &intAnotherOrderNo)
{
    const TOrderTable orders(*m_model, *m_query, m_store->Database(intCode), intModuleNo);
    const QString year = QStringLiteral("BusinessYear"), month = QStringLiteral("BusinessMonth");
    if (!orders.Has(year) || !orders.Has(month))
        throw EServerError(QStringLiteral("Module %1 keeps no business year and month.").arg(intModuleNo));
    intAnotherOrderNo = AnotherOrderOfYearMonth(orders, intBusinessYear, intBusinessMonth, intOrderNo);
    return 0;
}
