#pragma once
// The unfinished-payment reports list documents not yet fully paid; every row of a parent
// order carries what was paid on that parent as a whole. The allocation hands that payment
// out over the parent's rows so each row shows its share and what is still open.
#include <QString>

class TClientDataSet;
struct TModuleClass;

// Whether the module is one of the three unfinished-payment reports (exact codes).
bool IsUnfinishedPaymentReport(const QString &moduleCode);

// Rewrites the parent-payment share and the open amount of every row for the three
// unfinished-payment reports (nothing for any other module); the rows end in "OrderNo"
// order with the first current.
//
// Rows are taken in parent order; a parent's payment covers its rows one after the other
// (the share is what the row still needs after its own payment, the open amount what stays
// unpaid), and what is left of it when the parent's rows are covered stays on the parent's
// last row as a negative open amount. A row without a parent order is a parent by itself.
// Every row takes part, also those a filter hides. Rows that lack one of the fields the
// module names for these roles (a grouped search) are left as they are.
void AllocateParentPayments(const TModuleClass &module, TClientDataSet &dataSet);
