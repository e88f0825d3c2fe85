/*
 * The order-list handlers of the base order screen: searching, opening an order by number,
 * stepping between orders, the audit-flag filter, and the hooks that run after an order or its
 * detail opens. Every body here does nothing.
 */
#include "orders/baseorderform.h"

void TfrmBaseOrder::btnSearchOrderListClick() {}
void TfrmBaseOrder::SearchControlChange(QObject *) {}
void TfrmBaseOrder::dbgOrderListDblClick() {}
void TfrmBaseOrder::dbgOrderListDrawColumnCell(TDBGridEh *, const TGridCellPaintArgs &, TGridCellPaint &) {}
void TfrmBaseOrder::OpenOrderNo(const QString &) {}
void TfrmBaseOrder::SwitchPageAndOpenOrderNo(const QString &) {}
void TfrmBaseOrder::OpenDefaultOrderNo() {}
void TfrmBaseOrder::NavigateOrder(int) {}
void TfrmBaseOrder::NavigateOrderNoButtonOnClick(QObject *) {}
void TfrmBaseOrder::ComboBoxAuditFlagClick() {}
void TfrmBaseOrder::ReloadOrder() {}
void TfrmBaseOrder::btnRefreshClick(QObject *) {}
void TfrmBaseOrder::AfterOpenOrder() {}
void TfrmBaseOrder::AfterOpenOrderDetail() {}
