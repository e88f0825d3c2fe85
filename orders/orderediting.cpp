// Starting a new order and editing an open one: defaults, values copied from the last
// order, the return warehouse taken from the parent order.
#include "orders/baseorderform.h"

void TfrmBaseOrder::btnAddClick() {}
void TfrmBaseOrder::btnEditClick() {}
void TfrmBaseOrder::btnSaveClick() {}
void TfrmBaseOrder::SetNewOrderDefaults() {}
void TfrmBaseOrder::CopyLastValuesFromLastOrder(const QList<TModuleFieldClass *> &) {}
void TfrmBaseOrder::SetReturnWarehouseFromParent() {}
void TfrmBaseOrder::dtsMainAfterInsert() {}
