#pragma once
// The manufacture-order day report: per goods (or other key combination) of the result a
// panel with the key values and a colour × size grid: planned quantities, the quantities
// finished day by day, their totals and what is still unfinished. It replaces the report's
// grid, button bar, group-by panel and charts.
class QWidget;
class TAppContext;
class TClientDataSet;
struct TModuleClass;

// Builds (or reuses) the panels inside `detailPanel` from the report's rows; the owner of
// the made controls is `report`.
void BuildGoodsManufactureOrderDayReport(TAppContext &context, QWidget *report, const TModuleClass &module,
                                         QWidget *detailPanel, TClientDataSet &rows);
