/*
 * Cell painting for the order grids. Each draw routine returns false and leaves the paint record
 * unchanged. The column-visibility routines change nothing, and the SKU comparison is false for
 * every row.
 */
#include "orders/ordercellpaint.h"

#include "orders/baseorderform.h"

bool DrawFinishQuantityCell(TDBGridEh *, const TGridCellPaintArgs &, const TModuleClass &, TGridCellPaint &)
{
    return false;
}
bool DrawInventoryCheckCell(TDBGridEh *, const TGridCellPaintArgs &, const TModuleClass &, TGridCellPaint &)
{
    return false;
}
bool DrawOrderListCell(TfrmBaseOrder &, TDBGridEh *, const TGridCellPaintArgs &, TGridCellPaint &) { return false; }
bool DrawOrderDetailCell(TfrmBaseOrder &, TDBGridEh *, const TGridCellPaintArgs &, TGridCellPaint &) { return false; }
void UpdateSKUColumnsVisibility(TfrmBaseOrder &) {}
void UpdateDetailColumnVisibility(TfrmBaseOrder &, const QString &) {}
bool IsSKUSameAsGoodsCode(const TClientDataSet &, const QString &) { return false; }
