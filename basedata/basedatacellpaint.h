#pragma once
// The painting of the base-data list grid: the rules that colour a cell by its module, its
// column and its row, in a fixed order (date age, first-key bands, colour boxes, stock
// limits, the operation-right link, the module-administration colours or the business
// rules: birthdays, education rank, amount bars, due contacts, shelf life, scrap
// warehouses; then the clickable unfinished amount). The rules are pure: they read the row
// and the services below and answer the grid's paint request.
#include "basedata/datarow.h"
#include "basedata/shelflife.h"
#include "foundation/datefunctions.h"
#include "platform/widgets/dbgrideh.h"

#include <functional>
#include <optional>

struct TModuleClass;
struct TModuleFieldClass;
class TModuleMetadata;

// Shared image numbers of the two cell pictures.
inline constexpr int OperationRightLinkImage = 712;
inline constexpr int ScrapWarehouseImage = 412;

// The colours of a cell of the module-administration lists (the system modules that list
// the module metadata); answers whether it set any.
using TModuleAdminCellPaint = std::function<bool(const TModuleClass &module, const QString &columnName,
                                                 const TDataRow &row, TGridCellPaint &paint)>;

struct TBaseDataPaintServices {
    std::function<TDateTime()> serverNow;   // the program's clock: date age, shelf life
    std::function<TDateTime()> computerNow; // the computer's clock: birthdays, due contacts
    // The first-key group number of a row by its key text (all key fields joined with ","),
    // 0 when the row is not listed.
    std::function<int(const QString &keyText)> groupNumber;
    // The same read by the painted row itself, where the list can tell it so; nullopt (or
    // unset) asks groupNumber by the row's key text.
    std::function<std::optional<int>(const TDataRow &row)> groupNumberOfRow;
    // The cached rows of a base-data module; null when it has none.
    std::function<const TClientDataSet *(int32_t moduleNo)> cachedBaseDataSet;
    TGoodsShelfLifeLookup goodsShelfLife;
    // Empty: PaintModuleAdminCell, the lists' own font rules.
    TModuleAdminCellPaint drawModuleAdminCell;
};

// One cell: the list's module, the module field of the column in table 1 (null when the
// column is none), the module that field refers to (null when none), the column's field
// name and width, the row, and whether the screen picks a record.
struct TBaseDataCell {
    const TModuleClass &module;
    const TModuleFieldClass *field = nullptr;
    const TModuleClass *refModule = nullptr;
    QString columnName;
    int columnWidth = 0;
    TDataRow row;
    bool selectMode = false;
};

// The key text of a row: the values of the module's key fields joined with ",".
QString RowKeyText(const TModuleClass &module, const TDataRow &row);
// The employees' "CanLoginSystem" cell of a row that may log in and is no system record
// leads to the employee's operation rights.
bool IsOperationRightLinkCell(const TModuleClass &module, const TDataRow &row, const QString &fieldName);
// The paint request of one cell; left plain when no rule drew (an image may still be set).
TGridCellPaint BaseDataCellPaint(const TBaseDataCell &cell, const TBaseDataPaintServices &services);

// Sets the grid's cell-paint hook to the rules above for the module's list. The module field
// and referenced module of each column are looked up once per field name; selectMode is
// asked per cell. The metadata and the module must outlive the grid's hook.
// The font rules of the module-administration lists ("frmModule", "frmEditableModule",
// "frmOrderModule") put into the cell's paint: a style is set, not added. True for those three
// lists (their cells are drawn again with the change), false for every other module.
bool PaintModuleAdminCell(const TModuleClass &module, const QString &columnName, const TDataRow &row,
                          TGridCellPaint &paint);

void InstallBaseDataCellPaint(TDBGridEh *grid, const TModuleMetadata &metadata, const TModuleClass &module,
                              std::function<bool()> selectMode, TBaseDataPaintServices services);
