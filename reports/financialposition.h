#pragma once
// The statement of financial position: a fixed two-sided layout built in the client (assets
// left, liabilities and owners' equity right, 44 rows), amounts of the coded lines from
// the server, period amounts, section sums, totals and the undistributed profit computed
// here, every cell painted in its section's colour.
#include "platform/widgets/dbgrideh.h"

class QWidget;
class TAppContext;
class TClientDataSet;
struct TModuleClass;

// The report's search: builds the layout on first use (or after the rows were closed),
// reads the period from the "OrderDate" search controls and fills the amounts. False when
// nothing was asked (no period).
bool SearchFinancialPosition(TAppContext &context, const TModuleClass &module, QWidget *searchPanel,
                             TClientDataSet &rows);
// Font and background of a cell of the report's grid; always true.
bool DrawFinancialPositionCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);
