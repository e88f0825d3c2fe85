// The newest order of a manufacture module for one product (the newest order date, of equal
// dates the largest number): its number, its sum quantity and the whole days from its order
// date to its planned finish date, from which a new order plans its own finish. False, the
// values 0, when the product has no order of the module; the days are 0 when either date is
// missing. A module that is no manufacture order module is refused. The misspelled twin of
// this method ("InterfaceGer...") stays unanswered.
#include "appserver/appservermethods.h"
#include "appserver/orders/ordertable.h"
#include "platform/rpc/rpcerrors.h"

#include <QDate>

namespace {

QDate StoredDate(const TSqliteStatement &row, int column)
{
    if (row.Type(column) != TSqliteType::Text)
        return {};
    return QDate::fromString(row.Text(column).left(10), Qt::ISODate);
}

} // namespace

bool TAppServerMethods::InterfaceGetLastManufactureOrder_PlanFinishDays(
    qint32 &, qint64 intCode, qint32 intModuleNo, qint32 intManufactureProductNo, qint64 &intOrderNo,
    TCurrency &crcQuantity, qint32 &intDays)
{
    const TOrderTable orders(*m_model, *m_query, m_store->Database(intCode), intModuleNo);
    const TModuleClass &module = orders.Module();
    if (!module.IsManufactureOrder || !orders.Has(module.ManufactureProductNoField))
        throw EServerError(QStringLiteral("Module %1 is no manufacture order module.").arg(intModuleNo));
    const auto column = [&](const QString &name) {
        return orders.Has(name) ? TOrderTable::Column(name) : QStringLiteral("null");
    };
    const QString key = orders.KeyColumn();
    const QString date = column(module.OrderDateField);
    QString orderBy = key + QStringLiteral(" desc");
    if (orders.Has(module.OrderDateField))
        orderBy.prepend(date + QStringLiteral(" desc,"));
    const QString sql = orders.Select(
        QStringLiteral("top 1 %1,%2,%3,%4")
            .arg(key, date, column(module.PlanFinishDateField), column(module.SumQuantityField)),
        {TOrderTable::Column(module.ManufactureProductNoField) + u'=' +
         QString::number(intManufactureProductNo)},
        orderBy);
    bool found = false;
    qint64 orderNo = 0;
    TCurrency quantity;
    qint32 days = 0;
    orders.Run(sql, [&](const TSqliteStatement &row) {
        found = true;
        orderNo = row.Int64(0);
        const QDate ordered = StoredDate(row, 1), finish = StoredDate(row, 2);
        if (ordered.isValid() && finish.isValid())
            days = qint32(ordered.daysTo(finish));
        quantity = StoredCurrency(row, 3).value_or(TCurrency{});
        return false;
    });
    intOrderNo = orderNo;
    crcQuantity = quantity;
    intDays = days;
    return found;
}
