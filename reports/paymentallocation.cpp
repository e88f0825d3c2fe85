#include "reports/paymentallocation.h"

// Not built yet: the rows stay as loaded.
void AllocateParentPayments(const TModuleClass &, TClientDataSet &) {}
