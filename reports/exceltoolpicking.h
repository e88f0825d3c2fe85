#pragma once
// The warehouse-picking tool: a picking route by storage location and a location list
// ranked by outgoing quantity, written into the workbook the user picked.
#include <QString>

class QWidget;
class TClientDataSet;
class TExcelToolColumnList;
class TWorksheet;

inline const QString PickingRouteSheetName = QStringLiteral("拣货路径");
inline const QString LocationListSheetName = QStringLiteral("货位按出库数降序排序");

// The titles of the picking columns, as the input sheet's first row must hold them.
inline const QString PickingLocationCaption = QStringLiteral("公司货位");
inline const QString PickingGoodsCodeCaption = QStringLiteral("物料编号");
inline const QString PickingGoodsNameCaption = QStringLiteral("物料名称");
inline const QString PickingQuantityCaption = QStringLiteral("应发数量");

// Fills the list with the picking columns in the route sheet's column order.
void InitPickingToolFieldList(TExcelToolColumnList &columns);

// Builds the picking column table, the tool panel and its two buttons; called at start-up
// in the picking tool's application type.
void InitWarehousePickingTool(QWidget *mainWindow, QWidget *panel);

// The route: the rows sorted by location (the dataset keeps that order), consecutive rows
// of the same location and goods added up into one line. Throws EAppError naming a column
// of the table the rows lack.
void CreatePickingRouteSheet(TWorksheet &sheet, TClientDataSet &dataSet, const TExcelToolColumnList &columns);
// The location list: the locations in ascending order beside the locations ranked by
// outgoing quantity. Throws EAppError for a missing "货位" or "出货量" column and for a
// quantity that is no whole number (naming its sheet row).
void CreateLocationListSheet(TWorksheet &sheet, TClientDataSet &dataSet);

// The commands without their input step: the sheet built, then written into the file.
// Throw (the file unchanged) when anything fails.
void CreatePickingRoute(const QString &workbookFileName, TClientDataSet &dataSet, const TExcelToolColumnList &columns);
void CreateLocationList(const QString &workbookFileName, TClientDataSet &dataSet);
// The tool's buttons.
void WarehousePickingTool_ClickButtonToProc(QWidget *button);
void SortStorageLocationCodeByQuantityDesc(QWidget *button);
