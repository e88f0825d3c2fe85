#include "basedata/basedatalauncher.h"

#include "basedata/basedataeditlink.h"
#include "basedata/basedatalistform.h"

// The record launcher (being built).

TBaseDataEditLink::~TBaseDataEditLink() = default;

bool GetKeyForMode(TfrmBaseData &, int, QString &keyText)
{
    keyText.clear();
    return false;
}
bool AddOrEditBaseDataRecord(TfrmBaseData &, int, const QStringList &)
{
    return false;
}
bool ShowBaseDataEditForm(TfrmBaseData &, int, QString &, const QStringList &, bool, QString &)
{
    return false;
}
bool EditBaseDataRecordByModule(TAppContext &, int, QString &, const QStringList &, bool, QString &)
{
    return false;
}
TfrmBaseData *PointToBaseData(TAppContext &, int)
{
    return nullptr;
}
void InstallBaseDataLauncher(TAppContext &) {}
