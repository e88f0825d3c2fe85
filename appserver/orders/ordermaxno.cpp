// The largest order number of an order module (the order a new one copies its detail values
// from); 0 when the module has no order yet.
#include "appserver/appservermethods.h"
#include "appserver/orders/ordertable.h"

qint64 TAppServerMethods::ServerGetMaxOrderNo(qint32 &, qint64 intCode, qint32 intModuleNo)
{
    const TOrderTable orders(*m_model, *m_query, m_store->Database(intCode), intModuleNo);
    qint64 largest = 0;
    orders.Run(orders.Select(QStringLiteral("max(%1)").arg(orders.KeyColumn()), {}),
               [&](const TSqliteStatement &row) {
                   if (!row.IsNull(0))
                       largest = row.Int64(0);
                   return false;
               });
    return largest;
}
