#pragma once
// Shelf life and stock limits of a row, as the list screens colour them: the shelf-life
// dates and days left, the expired and near-expiry tests, the out-of-limit tests, and the
// cell and row colours that follow from them. Dates come from the program's clock.
#include "basedata/datarow.h"
#include "foundation/datefunctions.h"
#include "platform/widgets/dbgrideh.h"

#include <functional>

class TAppContext;
class TClientDataSet;
struct TModuleClass;

// The shelf life in days of a goods number (as text) from the goods cache; 0 when unknown.
using TGoodsShelfLifeLookup = std::function<int(const QString &goodsNo)>;

struct TShelfLifeDates {
    int shelfLifeDays = 0;
    TDateTime productionDate = 0;
    TDateTime expirationDate = 0;
    int remainingDays = 0; // from today to the expiration date, negative once it has passed
};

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
// Opens the warehouse report preset to one goods item in one warehouse and searches it.
void OpenWarehouseReportForGoods(TAppContext &context, int warehouseNo, const QString &warehouseName, int goodsNo,
                                 const QString &goodsName);
// Fills the list screen's warehouse-report seam.
void InstallWarehouseReportSeam();
