#include "basedata/basedatalistform.h"
#include "basedata/basedatalistseams.h"

// The grid's painting and cell actions (being built).

TBaseDataListSeams &BaseDataListSeams()
{
    static TBaseDataListSeams seams;
    return seams;
}

void TfrmBaseData::InstallGridHandlers() {}
void TfrmBaseData::dbgDetailCellClick(const QString &) {}
void TfrmBaseData::dbgDetailDblClick() {}
void TfrmBaseData::dbgDetailKeyDown(int, Qt::KeyboardModifiers) {}
void TfrmBaseData::ShowGridContextPopup(const QPoint &, bool &handled)
{
    handled = true;
}
bool TfrmBaseData::IsOperationRightLinkCell(const QString &) const
{
    return false;
}
void TfrmBaseData::DoDefaultGridAction() {}
