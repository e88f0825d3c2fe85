#include "basedata/basedataeditform.h"

void TfrmBaseDataEdit::CheckRecordBeforeSave(QString &errorText) { CheckRelatedFields(errorText); }
void TfrmBaseDataEdit::AfterSaveRecord(QString &) {}
QString TfrmBaseDataEdit::BaseDataInitSave() { return {}; }
QString TfrmBaseDataEdit::BaseDataProcSave() { return {}; }
void TfrmBaseDataEdit::btnSaveClick() {}
void TfrmBaseDataEdit::CheckRelatedFields(QString &) {}
void TfrmBaseDataEdit::CheckMinMaxValues(QString &) {}
QString TfrmBaseDataEdit::CheckMultiPrimaryKeyField() { return {}; }
QString TfrmBaseDataEdit::AutoCreateCode() { return {}; }
QString TfrmBaseDataEdit::CheckPrimaryName() { return {}; }
QString TfrmBaseDataEdit::CheckSupplierCustomerGoodsKeyField() { return {}; }
QString TfrmBaseDataEdit::ClientCheckParentNo() { return {}; }
void TfrmBaseDataEdit::SaveRecordToServer(QString &) {}
