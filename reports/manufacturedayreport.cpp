#include "reports/manufacturedayreport.h"

// Not built yet: no panels.
void BuildGoodsManufactureOrderDayReport(TAppContext &, QWidget *, const TModuleClass &, QWidget *, TClientDataSet &) {}
