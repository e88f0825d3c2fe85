#pragma once
// The roads by which an order's detail rows are entered: a code typed or scanned into the
// detail toolbar's code box (SKU, unique code, other item codes), the selection dialogs,
// the colour-by-size grid, a parent order's unfinished rows, a spreadsheet, and one row per
// record of a source module. Every adding routine answers the quantity it added (0: nothing
// was added).
#include "platform/dataset/fieldtype.h"

#include <QString>

class TClientDataSet;
class TfrmBaseOrder;
struct TModuleClass;

// Sets DetailInputKeyField / DetailInputCodeField and the labels; false when codes cannot
// add rows for the module's kind of detail.
bool PrepareDetailCodeInput(TfrmBaseOrder &screen);
void UpdateDetailCodeCaption(TfrmBaseOrder &screen);

// ---- codes and selections (detailcodeinput.cpp)
// The quantity a new row gets: the source row's non-zero "Quantity", else the quantity box
// (1 when empty, 0 or not a number).
TCurrency GetInputQuantity(TfrmBaseOrder &screen, const TClientDataSet *sourceRow = nullptr);
TCurrency InputDetailItemByCode(TfrmBaseOrder &screen);
// searchText: typed into the picker's search box as it opens.
TCurrency SelectDetailItems(TfrmBaseOrder &screen, const QString &searchText = QString());
TCurrency AddDetailBySKUCode(TfrmBaseOrder &screen, const QString &sku);
// `record`'s current row is an SKU (or unique-code) record: "GoodsNo", "ColorNo", "SizeNo".
TCurrency AddDetailFromSKURecord(TfrmBaseOrder &screen, const TClientDataSet &record);
TCurrency AddDetailByUniqueCode(TfrmBaseOrder &screen, const QString &code, bool forceRefresh);
TCurrency AddDetailByCode(TfrmBaseOrder &screen, const TModuleClass &module, const QString &keyField,
                          const QString &code, const QString &amountField);
TCurrency AddDetailByKey(TfrmBaseOrder &screen, const TModuleClass &module, const QString &keyField,
                         const QString &key, const QString &amountField);
// Fills the appended detail row from an SKU or unique-code record; answers its quantity.
TCurrency FillDetailFromGoodsRecord(TfrmBaseOrder &screen, const TClientDataSet &record);
bool AddDetailRowsFromColorSizeInput(TfrmBaseOrder &screen);

// ---- prepared rows, parent orders, spreadsheets, whole modules (detailprepared.cpp)
// `prepared` is shaped like the detail.
void AddDetailRowsFromPreparedSet(TfrmBaseOrder &screen, TClientDataSet &prepared);
void AddUniqueCodeRowsForSourceRow(TfrmBaseOrder &screen, TClientDataSet &prepared);
// An empty prepared set shaped like the detail, no field of it required or read-only.
void MakePreparedDetailSet(TfrmBaseOrder &screen, TClientDataSet &prepared);
// The parent order's rows that match the condition as a prepared set: the detail key fields,
// the code, the unique code (when the detail has one) and, as quantity, what is still
// unfinished of each row. False when the rows could not be read.
bool LoadParentOrderPreparedRows(TfrmBaseOrder &screen, int parentModuleNo, const QString &rowCondition,
                                 TClientDataSet &prepared);
void LoadParentOrderUnfinishedDetail(TfrmBaseOrder &screen, int parentModuleNo, const QString &rowCondition);
// Asks for the file, then ImportOrderDetailFromFile.
bool ImportOrderDetailFromExcel(TfrmBaseOrder &screen);
bool ImportOrderDetailFromFile(TfrmBaseOrder &screen, const QString &path);
// Sheet columns (first row as titles) to a prepared set shaped like the detail.
bool MapOrderImportColumns(TfrmBaseOrder &screen, TClientDataSet &sheet, TClientDataSet &prepared);
void AppendDetailRowsFromModule(TfrmBaseOrder &screen, TClientDataSet &target, const QString &moduleCode,
                                const QString &keyFieldList, const QString &copyFieldList);
