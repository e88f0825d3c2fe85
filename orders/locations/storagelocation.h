#pragma once
// The split of an order detail row over storage locations, kept as one text of
// code ":" quantity entries joined by "," (A01:5,B02:2.5): reading and writing it, merging
// two such texts and equal stocktaking rows, the stock proposal's strategy flag, the
// edit-button handler of the location column, and three small order routines.
#include "foundation/packing.h"

#include <QString>
#include <QStringList>

class QObject;
class TAppContext;
class TClientDataSet;
class TDBGridEh;
struct TModuleClass;

// "StorageLocationCode" (string 32), "Quantity" and "InventoryQuantity" (BCD), empty, no
// change log.
void CreateStorageLocationDataSet(TClientDataSet &dataSet);
bool StorageLocationTextToDataSet(const QString &text, TClientDataSet &dataSet);
// Name=value lines (code=quantity).
bool StorageLocationTextToList(const QString &text, QStringList &list);
void StorageLocationDataSetToText(TClientDataSet &dataSet, QString &text);
void StorageLocationListToText(const QStringList &list, QString &text);
void MergeStorageLocationText(const QString &a, const QString &b, QString &text);
void MergeDuplicateDetailRows(const TModuleClass &module, TClientDataSet &detail);
// The warehouse type's strategy: locations with more stock first; false without a row.
bool IsLargeQuantityPriority(TAppContext &context, int warehouseTypeNo, int inOutNo);

// The interface-hint number of "OrderHint_UsedByAnotherOrder" when a module fed by this
// order's detail holds a value referring to it; 0 otherwise.
int CheckValueUsedByAnotherOrder(TAppContext &context, int moduleNo, const TClientDataSet &master,
                                 int &usedModuleNo, QString &value);
bool GetPartnerModule(TAppContext &context, const TModuleClass &module, QString &fieldName,
                      TModuleClass *&partnerModule);
// The master's "Sum" + field totals of the detail's summed fields, written only when they
// differ, without firing the fields' change handlers.
void RecalcTotalFields(TAppContext &context, const TModuleClass &module, TClientDataSet &master,
                       TClientDataSet &detail);

class TClientStorageLocationClass {
public:
    // The edit button of the storage-location column of an order detail grid.
    static void DBGridEhCodeQuantityColumn_OnEditButtonClick(TDBGridEh *grid, int column, bool &handled);
};

// Binds the edit button of the module grids' "StorageLocationCodeQuantity" columns to the
// handler above.
void InstallStorageLocationSeams();
