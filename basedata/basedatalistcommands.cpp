#include "basedata/basedatalistform.h"

#include "platform/dataset/clientdataset.h"

// The record commands (being built).

void TfrmBaseData::AddBaseDataRecord() {}
void TfrmBaseData::EditBaseDataRecord(int) {}
void TfrmBaseData::DeleteBaseDataRecords() {}
void TfrmBaseData::CheckImportDataSet(TClientDataSet &, QString &errorText)
{
    errorText.clear();
}
void TfrmBaseData::ImportFromExcel(QString &errorText)
{
    errorText.clear();
}
void TfrmBaseData::GetExtraText(QString &text)
{
    text.clear();
}
void TfrmBaseData::btnAddClick() {}
void TfrmBaseData::btnEditClick() {}
void TfrmBaseData::btnDeleteClick() {}
void TfrmBaseData::btnImportClick() {}
void TfrmBaseData::btnViewImportTemplateClick() {}
void TfrmBaseData::btnExportClick() {}
void TfrmBaseData::btnPrintClick() {}
void TfrmBaseData::btnSelectClick() {}
void TfrmBaseData::btnStructureClick() {}
void TfrmBaseData::btnColorSizeGroupClick() {}
void TfrmBaseData::btnfrmInitializeAccountAmountOrderClick() {}
void TfrmBaseData::btnfrmEmployeeModuleOperationRightClick() {}
void TfrmBaseData::Create_SalePlanOrder_AndSetCustomer() {}
void TfrmBaseData::btnRecycleBinClick(QObject *) {}
bool TfrmBaseData::DeleteOneRecord(QString &errorText)
{
    errorText.clear();
    return false;
}
bool TfrmBaseData::CheckSystemRecord()
{
    return true;
}
bool TfrmBaseData::ImportOneRow(TClientDataSet &, QString &errorText)
{
    errorText.clear();
    return false;
}
