/*
 * Opening an order by number or from a grid row reports false, and the click handler does nothing.
 */
#include "orders/clientorder.h"

bool OpenOrderFormByOrderNo(TAppContext &, int, const QString &) { return false; }
bool OpenOrderFromGridRow(TAppContext &, const TClientDataSet &, const TModuleFieldClass &) { return false; }
void TClientOrderClass::ClickToOpenOrderForm(QObject *) {}
