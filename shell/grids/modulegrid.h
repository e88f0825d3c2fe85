#pragma once
// The standard set-up of the module grids: the grid's options, one column per module field
// with its title, width, read-only state, sum footer and edit button, and the geometry the
// screens ask of a grid (where its columns end).
//
// A column made here keeps its module field in its tag (GridColumnField); the field must
// outlive the grid's columns (registry fields live as long as the account set is open).
#include "platform/widgets/dbgrideh.h"

#include <QString>
#include <vector>

class TAppContext;
class TDBGridEh;
class TStringList;
struct TModuleFieldClass;

namespace ModuleGrid {
// The option sets of a module grid as their bit values (grid options and extended options).
inline constexpr int StandardOptions = 1277;
inline constexpr int StandardOptionsEh = 10306401;
// Width of a column whose field asks for none and was never resized by the user.
inline constexpr int DefaultColumnWidth = 80;
// Width of the row-indicator column when shown.
inline constexpr int IndicatorWidth = 22;
inline const QColor ReadOnlyTitleColor = QColor(128, 128, 128);
inline const QColor RequiredTitleColor = QColor(255, 0, 0);
inline const QString MaskedDisplayFormat = QStringLiteral("******");
inline const QString StorageLocationCodeQuantityUseType = QStringLiteral("StorageLocationCodeQuantity");
inline const QString PopUpBoxControlType = QStringLiteral("PopUpBox");
inline const QString DateDataType = QStringLiteral("date");
} // namespace ModuleGrid

// The width a column of the field gets: the user's stored width, else the field's
// ColumnWidth, else 80.
int GridColumnWidthOf(const TModuleFieldClass &field);

// The module field behind a grid column made here; null for another column.
TModuleFieldClass *GridColumnField(const TDBGridEh *grid, int column);

// Standard options, one bold footer row, search panel, sort marking sorting the grid's
// data set; then the columns of the module table (no edit-button handler).
void SetupModuleGrid(TAppContext &context, TDBGridEh *grid, int moduleNo, int tableNo, bool editable);
// Clears the columns, then one column per registered field of the table in registry order.
void AddGridColumnsFromModule(TAppContext &context, TDBGridEh *grid, int moduleNo, int tableNo, bool editable,
                              const TGridEditButtonHandler &handler = {});
// One editable column per entry whose object is a module field; nothing for a null list.
void AddGridColumnsFromList(TDBGridEh *grid, const TStringList *list, const TGridEditButtonHandler &handler = {});
// One editable column per field of the array (null entries skipped).
void AddGridColumnsFromModuleFields(TDBGridEh *grid, const std::vector<TModuleFieldClass *> &fields,
                                    const TGridEditButtonHandler &handler = {});
// Appends the column of one field; the new column's index, -1 without a grid or field.
int AddGridColumnForField(TDBGridEh *grid, TModuleFieldClass *field, bool editable,
                          const TGridEditButtonHandler &handler = {});
// Removes every column and its footer; the grid keeps working whatever fails.
void ClearGridColumns(TDBGridEh *grid);

// Width of the row-indicator column: 0 when hidden.
int GetGridIndicatorWidth(const TDBGridEh *grid);
// Where the visible columns end: indicator width plus each visible column's width + 1.
int GetGridColumnsRight(const TDBGridEh *grid);
