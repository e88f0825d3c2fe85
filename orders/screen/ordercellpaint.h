#pragma once
// The painting rules of the order screen's grids, as answers for one cell read from the
// row by its position (the cursor does not move): finish progress, stocktaking colours,
// expired rows, empty unique codes, shortages; and the rules that show the detail grid's
// "SKU" and "UniqueCode" columns only when they carry information. A detail cell whose rate
// or price a goods promotion gave carries the promotion picture at its right end.
#include "platform/widgets/dbgrideh.h"

class TClientDataSet;
class TfrmBaseOrder;
struct TModuleClass;
struct TModuleFieldClass;

// Each fills the paint request for the cell and answers whether it asked for anything.
bool DrawFinishQuantityCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, const TModuleClass &module,
                            TGridCellPaint &paint);
bool DrawInventoryCheckCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, const TModuleClass &module,
                            TGridCellPaint &paint);
bool DrawOrderListCell(TfrmBaseOrder &screen, TDBGridEh *grid, const TGridCellPaintArgs &cell,
                       TGridCellPaint &paint);
bool DrawOrderDetailCell(TfrmBaseOrder &screen, TDBGridEh *grid, const TGridCellPaintArgs &cell,
                         TGridCellPaint &paint);
// The detail grid's SKU and unique-code columns shown only where some row uses them; the
// grid is laid out again when one changed.
void UpdateSKUColumnsVisibility(TfrmBaseOrder &screen);
// The same without laying the grid out: true when a column changed.
bool SetSKUColumnsVisibility(TfrmBaseOrder &screen);
void UpdateDetailColumnVisibility(TfrmBaseOrder &screen, const QString &changedFieldName);
// The field is "SKU" and holds the same text as the row's "GoodsCode".
bool IsSKUSameAsGoodsCode(const TClientDataSet &dataSet, const QString &fieldName);
