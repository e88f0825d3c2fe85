#pragma once
// A report grid that shows exactly two key columns and at least one sum column, turned into
// a cross table: the first key down the left, the second across the top, one value field in
// the cells, with a "合计" row and column, in the shared dialog made at start-up.
#include <QString>

class QWidget;
class TAppContext;
class TClientDataSet;
class TDBGridEh;
struct TModuleClass;

// True when the grid shows such a layout; then the keys, the value field (the selected
// column's when it is a sum column, else the first) and its caption.
bool GetCrossTableFields(TAppContext &context, const TModuleClass &module, int tableNo, const TDBGridEh &grid,
                         QString &rowKeyField, QString &columnKeyField, QString &valueField,
                         QString &valueCaption);
// Fills the shared dialog and shows it modally; true.
bool ShowCrossTable(TClientDataSet &dataSet, const QString &rowKeyField, const QString &columnKeyField,
                    const QString &valueField, const QString &valueCaption);
// The start-up makes the shared dialog once (parent: the main window); freed with it.
void CreateShowTableForm(QWidget *mainWindow);
