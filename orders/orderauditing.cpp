// Auditing an order and taking the audit back, with the checks before the audit and what
// follows it; the flag that gives up an audited order's open quantity.
#include "orders/baseorderform.h"

void TfrmBaseOrder::CheckOrderBeforeAudit(QString &text) { text.clear(); }
void TfrmBaseOrder::btnAuditClick() {}
void TfrmBaseOrder::btnUnauditClick() {}
void TfrmBaseOrder::btnAuditProcedureClick() {}
void TfrmBaseOrder::QuantityAbandonFinishFlag_Click(QObject *) {}
