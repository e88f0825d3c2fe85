/*
 * Gives the stock table's Amount column name, as the schema spells it, when the order module's
 * rows carry an amount.
 */
#include "appserver/stockvalue.h"

#include "appserver/accountsetschema.h"
#include "metadata/core/moduleclass.h"

QString StockValueColumn(const TModuleClass &order, const TSchemaTable &stockTable)
{
    if (order.AmountField.isEmpty())
        return {};
    // Null when the stock table has no Amount column, which yields an empty name.
    const TSchemaColumn *value = stockTable.Column(u"Amount");
    return value ? value->Name : QString();
}
