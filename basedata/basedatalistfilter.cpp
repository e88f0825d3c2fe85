#include "basedata/basedatalistform.h"

// Search, cache, filters, sorting and group numbers (being built).

void TfrmBaseData::procSearch() {}
void TfrmBaseData::btnSearchClick()
{
    procSearch();
}
void TfrmBaseData::LoadDataFromCache() {}
void TfrmBaseData::EditControlChange(QObject *) {}
QString TfrmBaseData::BuildFilterCondition() const
{
    return {};
}
bool TfrmBaseData::BaseDataSortDataSet()
{
    return false;
}
void TfrmBaseData::SearchControlSetDefaultValue(bool) {}
void TfrmBaseData::FilterPublicCustomer() {}
void TfrmBaseData::FilterMyPrivateCustomer() {}
void TfrmBaseData::BaseDataProcedureOnTime() {}
void TfrmBaseData::dtsDetailAfterOpen() {}
void TfrmBaseData::dtsDetailAfterScroll() {}
void TfrmBaseData::BuildGroupIndexList() {}
bool TfrmBaseData::LocateLastSelected()
{
    return false;
}
QString TfrmBaseData::CurrentKeyText() const
{
    return {};
}
