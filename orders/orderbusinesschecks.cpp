/*
 * The order business checks used around auditing and order creation. Each returns a fixed outcome:
 * outputs are cleared, and a created order number stays 0.
 */
#include "orders/orderbusinesschecks.h"

// Placeholders until the checks are built: each passes.
qint32 AuditOrderOnServer(TAppContext &, const TModuleClass &, TClientDataSet &, TClientDataSet &, QString &message,
                          TPacketVariant &, bool, int)
{
    message.clear();
    // A zero code with an empty message is what the caller receives for every order.
    return 0;
}
void BuildInventoryShortageList(TAppContext &, const TModuleClass &, TClientDataSet &, QString &list) { list.clear(); }
void CompareOrderDetailQuantities(TAppContext &, const TModuleClass &, const TModuleClass &, int,
                                  QString &differenceText, QString &keyValues, QString &keyFields, qint64, qint64)
{
    differenceText.clear();
    keyValues.clear();
    keyFields.clear();
}
void CheckGoodsComponentSetting(TAppContext &, const TModuleClass &, TClientDataSet &, bool, QString &error)
{
    error.clear();
}
// Reports success without building anything.
bool CreateOrderFromPreparedData(TfrmBaseOrder &) { return true; }
bool CreateOrderThroughOrderForm(TAppContext &, const OrderSuggestion_Property &, const EditOrder_RecordType &,
                                 qint64 &newOrderNo)
{
    // No order is made: the new number is 0 and the call reports false.
    newOrderNo = 0;
    return false;
}
// Unique detail codes count as disabled for every screen.
bool IsDetailUniqueCodeEnabled(const TfrmBaseOrder &) { return false; }
