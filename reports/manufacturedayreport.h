#pragma once
// The manufacture-order day report: per goods (or other key combination) of the result a
// panel with the key values and a colour × size grid: planned quantities, the quantities
// finished day by day, their totals and what is still unfinished. It replaces the report's
// grid, button bar, group-by panel and charts.
//
// The panels, their edits and grids belong to the report screen and are found again by name
// on every later search: each search hides every panel and shows as many as its rows need,
// with their grid rows made anew.
#include <QString>
#include <QStringList>

class QScrollArea;
class QWidget;
class TAppContext;
class TClientDataSet;
class TDBGridEh;
class TPanel;
struct TGridCellPaint;
struct TGridCellPaintArgs;
struct TModuleClass;
struct TModuleFieldClass;

// The key fields of the report's "ColorName" and "SizeName" fields, set by every build and
// emptied when the program ends.
extern QString DayReportColorKeyField;
extern QString DayReportSizeKeyField;

// What a grid row is, told by its colour key: a colour's heading, its planned quantities,
// (a colour number: one day's finished quantities), the total of its days and what is still
// unfinished.
namespace DayReportRowKind {
inline constexpr int Heading = -1;
inline constexpr int Planned = -2;
inline constexpr int Total = -4;
inline constexpr int Unfinished = -8;
} // namespace DayReportRowKind

inline const QString DayReportScrollBoxName = QStringLiteral("RGMOD_ScrollBoxName_Detail");
// "RGMOD_Detail_ControlPref_Panel_" + n (n from 1).
QString DayReportPanelName(int n);
// The panel's name + "_DBGrid".
QString DayReportGridName(const QString &panelName);
// The panel's name + "_Edit_" + the field name.
QString DayReportEditName(const QString &panelName, const QString &fieldName);

// Builds (or reuses) the panels inside `detailPanel` from the report's rows; the owner of
// the made controls is `report`.
void BuildGoodsManufactureOrderDayReport(TAppContext &context, QWidget *report, const TModuleClass &module,
                                         QWidget *detailPanel, TClientDataSet &rows);

// ---- the steps of the build -------------------------------------------------------------

// Every row's "OrderDate" becomes its day ("YYYY-MM-DD"); the current row is kept.
void FormatOrderDateAsDayText(TClientDataSet &rows);
// Summed fields and the detail remark are values; every other field is a key.
bool IsDayReportValueField(const TModuleClass &module, const TModuleFieldClass &field);
// One merged row per distinct key combination, values added up (texts joined by blanks).
// valueFields and keyFields: the names used, in registry order (a reference's single key
// field before the reference), only those the rows have.
void MergeDayReportRows(TAppContext &context, const TModuleClass &module, TClientDataSet &rows,
                        TClientDataSet &mergedRows, QStringList &valueFields, QStringList &keyFields);
// Sorts the merged rows by the panel's keys, then the colour key, then the day.
void SortDayReportRows(TAppContext &context, const TModuleClass &module, TClientDataSet &mergedRows);
// The key fields less "OrderDate", "ColorName", "SizeName", "ManuQuantity" and their keys.
QStringList GetDayReportPanelKeys(TAppContext &context, const TModuleClass &module, const QStringList &keyFields);
// Hides panels 1, 2, ... until a number has no panel.
void HideDayReportPanels(QWidget *report);
// Finds or makes the scroll box, panel n in it, the key edits and the grid, for the merged
// row that is current. False when the screen has no place for them.
bool PrepareDayReportPanel(TAppContext &context, QWidget *report, const TModuleClass &module, QWidget *detailPanel,
                           int panelNo, TClientDataSet &mergedRows, TClientDataSet *&gridRows, TPanel *&panel,
                           const QStringList &panelKeys);
QScrollArea *GetDayReportScrollBox(QWidget *report, QWidget *detailPanel);
TPanel *GetDayReportPanel(QWidget *report, QScrollArea *scrollBox, int panelNo);
// Writes the current merged row's panel key values into the panel's edits (made on first
// use); the top the grid starts at.
int FillDayReportKeyEdits(TAppContext &context, QWidget *report, const TModuleClass &module, TPanel *panel,
                          TClientDataSet &mergedRows, const QStringList &panelKeys);
// Finds or makes the panel's grid at `top` and defines its rows anew as the colour × size
// matrix of the current merged row's goods.
TDBGridEh *PrepareDayReportGrid(TAppContext &context, QWidget *report, const TModuleClass &module, TPanel *panel,
                                int top, TClientDataSet &mergedRows, TClientDataSet *&gridRows);
// Puts the current merged row into the panel's grid; a row without a size is left out.
// blockStartRow: the record number of the open colour block's planned row (0: none open).
void PlaceDayReportRow(TAppContext &context, const TModuleClass &module, TClientDataSet &mergedRows,
                       TClientDataSet &gridRows, int &blockStartRow, QString &lastColorName, bool newPanel,
                       TClientDataSet &finishedRow);
// Ends the open colour block: its total row (with two or more days) and unfinished row;
// the finished sums start again.
void CloseDayReportColorBlock(TClientDataSet &gridRows, TClientDataSet &finishedRow, int blockStartRow);
// Grid and panel heights from the grids' font sizes and rows; the scroll range their sum.
void FitDayReportPanels(QWidget *report);

// The grids' cell painting: colours by row kind.
class TReportGoodsManufactureOrderDayClass {
public:
    static void DbGridDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);
};
