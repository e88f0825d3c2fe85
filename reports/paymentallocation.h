#pragma once
// The unfinished-payment reports list documents not yet fully paid; every row of a parent
// order carries what was paid on that parent as a whole. The allocation hands that payment
// out over the parent's rows so each row shows its share and what is still open.
class TClientDataSet;
struct TModuleClass;

// Rewrites the parent-payment share and the open amount of every row for the three
// unfinished-payment reports (nothing for any other module); the rows end in "OrderNo"
// order with the first current.
void AllocateParentPayments(const TModuleClass &module, TClientDataSet &dataSet);
