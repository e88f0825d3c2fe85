// The detail rows of the order being edited: appending and deleting rows, rebuilding the
// detail of year/month orders, loading a parent order's unfinished rows, and the detail
// grid's double-click and right-click.
#include "orders/baseorderform.h"

// Defers entirely to the base form's rule, so the order screen adds no condition of its own on
// which fields may be picked.
bool TfrmBaseOrder::CanSelectData(const TModuleFieldClass &field) { return TfrmBase::CanSelectData(field); }
void TfrmBaseOrder::AppendDetailRow() {}
// Returns false with the detail left as it was, so a caller that checks the result treats the
// delete as not done.
bool TfrmBaseOrder::DeleteDetailRow() { return false; }
void TfrmBaseOrder::ReloadDetail() {}
void TfrmBaseOrder::dtsDetailAfterInsert() {}
void TfrmBaseOrder::dtsDetailAfterScroll() {}
// Returns false, so callers read that no manufacture product number field was set on the master.
bool TfrmBaseOrder::MasterSetManufactureProductNoField() { return false; }
void TfrmBaseOrder::CopyDetailFromLastOrder(const QString &, const QString &) {}
// Clears both outputs: an empty text and an order number of 0 tell the caller that no other order
// holds this year and month.
void TfrmBaseOrder::CheckYearMonthInAnotherOrder(int, int, QString &text, qint64 &anotherOrderNo)
{
    text.clear();
    anotherOrderNo = 0;
}
void TfrmBaseOrder::ProcFieldRefToParentOrderNo(QObject *) {}
void TfrmBaseOrder::Order_PopupBaseDataToSelect(QObject *) {}
void TfrmBaseOrder::EditDetailCellByAssistant() {}
void TfrmBaseOrder::btnGoodsManufactureDayReportClick(QObject *) {}
void TfrmBaseOrder::btnSubOrderClick(QObject *) {}
void TfrmBaseOrder::NDetailAppendRowClick(QObject *) {}
void TfrmBaseOrder::NDetailDeleteRowClick(QObject *) {}
void TfrmBaseOrder::btnColorSizeGroupClick() {}
void TfrmBaseOrder::btnReloadDetailClick() {}
void TfrmBaseOrder::btnAddNewRowClick() {}
void TfrmBaseOrder::btnDeleteRowClick() {}
void TfrmBaseOrder::btnDeleteAllRowClick() {}
void TfrmBaseOrder::btnImportClick() {}
void TfrmBaseOrder::CalcDetailPlanFinishDate_Click() {}
void TfrmBaseOrder::btnSelectDetailItemClick() {}
void TfrmBaseOrder::btnInputDetailItemClick() {}
void TfrmBaseOrder::edtDetailItemOnChange() {}
void TfrmBaseOrder::edtDetailItemKeyPress(QObject *, int &, Qt::KeyboardModifiers) {}
void TfrmBaseOrder::rdoCodeTypeClick() {}
void TfrmBaseOrder::dbgDetailDblClick() {}
// Leaves the point and the flag as they were passed, so nothing the caller reads back changes.
void TfrmBaseOrder::DBGridDetailOnPopup(const QPoint &, bool &) {}
