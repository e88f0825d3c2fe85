#include "reports/financialposition.h"

// Not built yet: nothing is asked.
bool SearchFinancialPosition(TAppContext &, const TModuleClass &, QWidget *, TClientDataSet &) { return false; }
bool DrawFinancialPositionCell(TDBGridEh *, const TGridCellPaintArgs &, TGridCellPaint &) { return true; }
