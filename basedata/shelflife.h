#pragma once
// Shelf life and stock limits of a row, as the list screens colour them: the shelf-life
// dates and days left, the expired and near-expiry tests, the out-of-limit tests, and the
// cell and row colours that follow from them. Dates come from the program's clock.
#include "basedata/datarow.h"
#include "foundation/datefunctions.h"
#include "metadata/cache/basedatahelpers.h"
#include "platform/widgets/dbgrideh.h"

#include <functional>

class TAppContext;
class TClientDataSet;
class TModuleForm;
struct TModuleClass;

// The shelf life in days of a goods number (as text) from the goods cache; 0 when unknown.
using TGoodsShelfLifeLookup = std::function<int(const QString &goodsNo)>;

// The row needs "ProductionDate"; its shelf life is its "ShelfLifeDays" when the data set
// has that field, else the goods' (by "GoodsNo"). From the production date the expiration
// date follows, otherwise the production date from the expiration date; a Null starting
// date gives false.
bool GetShelfLifeDates(const TDataRow &row, bool fromProductionDate, TDateTime now,
                       const TGoodsShelfLifeLookup &goodsShelfLife, TShelfLifeDates &dates);
// True when the row has expired; nearExpiry when its days left are within the window of its
// shelf life. A row without a shelf life warns of nothing.
bool GetShelfLifeWarning(const TDataRow &row, TDateTime now, const TGoodsShelfLifeLookup &goodsShelfLife,
                         bool &nearExpiry);
// The quantity is below a positive "MinQuantityLimit" / above a positive "MaxQuantityLimit".
bool IsBelowMinQuantity(const QString &quantityField, const TDataRow &row);
bool IsAboveMaxQuantity(const QString &quantityField, const TDataRow &row);
// The limit cell of a row out of its limit: the "MinQuantityLimit" cell red below the
// minimum, else the "MaxQuantityLimit" cell fuchsia above the maximum.
bool DrawInventoryLimitCell(const TDataRow &row, const QString &columnField, TGridCellPaint &paint);
// An expired row red on light red, a near-expiry one blue on light blue.
bool DrawShelfLifeWarningRow(const TDataRow &row, TDateTime now, const TGoodsShelfLifeLookup &goodsShelfLife,
                             TGridCellPaint &paint);

// The shelf-life check of an order's detail rows before saving (rows with "ShelfLifeEnabled"
// and a shelf life): a stock-in order refuses a row without a production date (false with
// the error text); a stock-out order warns once, in a hint box, of all such rows.
bool CheckOrderProductionDates(TAppContext &context, const TModuleClass &orderModule, TClientDataSet &detail,
                               QString &errorText);
// What presetting and searching the warehouse report needs of the report screen. The
// program installs it together with that screen; while it is empty the report opens
// without presets and without a search.
struct TWarehouseReportSeams {
    // Sets the report's search controls: the warehouse and the goods item (keys and names,
    // without change events), the audit state's third choice, every other one emptied.
    std::function<void(TModuleForm &report, int warehouseNo, const QString &warehouseName, int goodsNo,
                       const QString &goodsName)>
        PresetSearchControls;
    // Runs the report's search.
    std::function<void(TModuleForm &report)> SearchReport;
};
TWarehouseReportSeams &WarehouseReportSeams();

// Opens the warehouse report ("frmReportWarehouse") preset to one goods item in one
// warehouse and searches it; nothing more when it does not open.
void OpenWarehouseReportForGoods(TAppContext &context, int warehouseNo, const QString &warehouseName, int goodsNo,
                                 const QString &goodsName);
// Fills the list screen's warehouse-report seam. The stock list offers the report only
// while the report module has a screen of its own.
void InstallWarehouseReportSeam();
