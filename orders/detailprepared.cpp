// Detail rows from prepared sets: a parent order's unfinished rows, a spreadsheet's rows and
// one row per record of a source module.
#include "orders/baseorderform.h"
#include "orders/detailcodeinput.h"

void AddDetailRowsFromPreparedSet(TfrmBaseOrder &, TClientDataSet &) {}
void AddUniqueCodeRowsForSourceRow(TfrmBaseOrder &, TClientDataSet &) {}
void LoadParentOrderUnfinishedDetail(TfrmBaseOrder &, int, const QString &) {}
bool ImportOrderDetailFromExcel(TfrmBaseOrder &) { return false; }
bool ImportOrderDetailFromFile(TfrmBaseOrder &, const QString &) { return false; }
bool MapOrderImportColumns(TfrmBaseOrder &, TClientDataSet &, TClientDataSet &) { return false; }
void AppendDetailRowsFromModule(TfrmBaseOrder &, TClientDataSet &, const QString &, const QString &, const QString &) {}
