#pragma once
// Routines of the base-data screens that the cache, the reference filling and the map
// badges call: the values of a two-key module listed for one first key, the shelf-life and
// unsalable-day figures of a row, and the two record counters behind the stock badges.
#include "metadata/cache/basedatacache.h"

class TField;

// The display texts of a field over the cached rows of a two-key module whose
// FirstPrimaryKeyField equals the first key, joined with ", " (a reference field shows its
// referenced display value). Empty for the first key 0.
void GetSecondKeyValueList(TBaseDataCache &cache, int32_t moduleNo, int64_t firstKeyValue, const QString &fieldName,
                           QString &text);
// On the current row when "ProductionDate" exists and the shelf life in days is known
// ("ShelfLifeDays" of the row, else of the row's goods in the cache): with the flag the
// expiration date from the production date, without it the production date from the
// expiration date; then "ShelfLifeRemainingDays" (Null when not above 0) and
// "ExpirationFlag" (remaining days below 0). When the figures cannot be computed those two
// are cleared. True when computed.
bool ApplyShelfLifeFields(TBaseDataCache &cache, TClientDataSet &dataSet, bool fromProductionDate);
// "UnsalableDays" := the days from "LastSaleDate" (else "CreateDate") to the business date,
// Null for 0 days.
void CalcUnsalableDays(TClientDataSet &dataSet, TDateTime now);
// Rows of the module, brought up to date, whose InventoryQuantityField is below a positive
// "MinQuantityLimit" or above a positive "MaxQuantityLimit"; 0 for an unknown module.
// Without `refresh` the rows are counted as the cache holds them (none when not loaded).
int CountOutOfLimitRows(TBaseDataCache &cache, int32_t moduleNo, bool refresh = true);
// Rows, brought up to date, expired or within 1, 2 or 3 days of expiry for a shelf life of
// at most 10, at most 30 or more than 30 days; 0 for an unknown module. Without `refresh`
// as for CountOutOfLimitRows.
int CountShelfLifeWarningRows(TBaseDataCache &cache, int32_t moduleNo, bool refresh = true);
// The near-expiry window in days: 1 for a shelf life of at most 10 days, 2 up to 30, else 3.
int ShelfLifeWarningWindow(int shelfLifeDays);

// The shelf-life figures of one row.
struct TShelfLifeDates {
    int shelfLifeDays = 0;
    TDateTime productionDate = 0;
    TDateTime expirationDate = 0;
    int remainingDays = 0; // from today to the expiration date, negative once it has passed
};
// The one shelf-life arithmetic every screen, the cache fill and the badges share: from the
// production date the expiration date is the shelf life's days later, from the expiration
// date the production date as many days earlier; the days remaining are the whole days
// from today (the date of `now`) to the expiration date, 0 on the expiration day.
TShelfLifeDates ShelfLifeDatesFrom(int shelfLifeDays, bool fromProductionDate, TDateTime startDate, TDateTime now);
// True when the dates have passed; nearExpiry when the days left are within the window of
// the shelf life (the expiration day itself included). A shelf life of 0 or less warns of
// nothing.
bool ShelfLifeWarningOf(const TShelfLifeDates &dates, bool &nearExpiry);
// The field is "SKU" and its dataset's "GoodsCode" holds the same text.
bool IsSKUSameAsGoodsCode(const TField &field);
