/*
 * Every storage-location routine here returns a neutral result and changes no data. The parsers
 * report false, and the text outputs of the conversions and the merge are cleared. Merges,
 * recalculations and the grid handler do nothing, and the checks return 0 or false.
 * GetPartnerModule reports no partner and sets its out pointer to null.
 */
#include "orders/storagelocation.h"

void CreateStorageLocationDataSet(TClientDataSet &) {}
bool StorageLocationTextToDataSet(const QString &, TClientDataSet &) { return false; }
bool StorageLocationTextToList(const QString &, QStringList &) { return false; }
void StorageLocationDataSetToText(TClientDataSet &, QString &text) { text.clear(); }
void StorageLocationListToText(const QStringList &, QString &text) { text.clear(); }
void MergeStorageLocationText(const QString &, const QString &, QString &text) { text.clear(); }
void MergeDuplicateDetailRows(const TModuleClass &, TClientDataSet &) {}
bool IsLargeQuantityPriority(TAppContext &, int, int) { return false; }
int CheckValueUsedByAnotherOrder(TAppContext &, int, const TClientDataSet &, int &, QString &) { return 0; }
bool GetPartnerModule(TAppContext &, const TModuleClass &, QString &, TModuleClass *&partnerModule)
{
    partnerModule = nullptr;
    return false;
}
void RecalcTotalFields(const TModuleClass &, TClientDataSet &, TClientDataSet &) {}
void TClientStorageLocationClass::DBGridEhCodeQuantityColumn_OnEditButtonClick(TDBGridEh *, int, bool &) {}
