// The commands on a saved order besides saving and auditing: delete, print, export, the
// order-state QR code, the invoice check and the related orders.
#include "orders/baseorderform.h"

// Handlers bound by the builders, empty until built (their buttons stay disabled).
void TfrmBaseOrder::DeleteOrder(QString &text) { text.clear(); }
void TfrmBaseOrder::btnDeleteClick() {}
void TfrmBaseOrder::btnPrintClick() {}
void TfrmBaseOrder::btnExportClick() {}
void TfrmBaseOrder::btnExportReportClick() {}
void TfrmBaseOrder::btnGotoInvoiceOrderClick() {}
void TfrmBaseOrder::btnOpen_CheckAllInventoryOrderEmployee_Click() {}
void TfrmBaseOrder::btn_CustomerQueryProgress_Click() {}
void TfrmBaseOrder::GotoParentModuleOrder(QObject *) {}
void TfrmBaseOrder::GotoSubModuleOrder(QObject *) {}
void TfrmBaseOrder::GotoPaymentModuleOrder(QObject *) {}
void TfrmBaseOrder::GotoProductComponentForm(QObject *) {}
