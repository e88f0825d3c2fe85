/*
 * Helpers over the base-data cache and client data sets for shelf-life dates, unsold days,
 * stock-limit counts and joined lists of one key's values. ShelfLifeDatesFrom derives both dates
 * and the remaining days from one start date, and ShelfLifeWarningWindow sets how close to expiry
 * counts as near; the shelf-life functions below build on these two. Functions taking a cache read
 * module metadata and cached record sets from it, while those filling a data set call
 * EditIfBrowsing before writing its fields. Remaining days are negative once the expiration day
 * has passed.
 */
#include "metadata/cache/basedatahelpers.h"

#include "foundation/fieldfunctions.h"
#include "foundation/numberfunctions.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds down to a whole day number, so day counts compare days and not times: 10.75 and 10.2 both
// become 10.
TDateTime dateOnly(TDateTime t)
{
    return std::floor(t);
}

// A missing field and a null value both read as 0, and the value goes through its text, so any
// stored type that prints as an integer works.
int64_t fieldInt(const TField *f)
{
    if (!f || f->IsNull())
        return 0;
    return f->AsString().toLongLong();
}

// The shelf life of a row: its own "ShelfLifeDays", else its goods' in the cache.
int shelfLifeDaysOf(TBaseDataCache &cache, const TClientDataSet &ds)
{
    // A positive own value wins; zero, negative or unparsable values fall through to the goods
    // lookup.
    const int own = int(fieldInt(ds.FindField(QStringLiteral("ShelfLifeDays"))));
    if (own > 0)
        return own;
    const TField *goods = ds.FindField(QStringLiteral("GoodsNo"));
    const int32_t goodsModule = cache.Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmGoods"));
    // No goods on the row, or no module with that code, gives 0, which callers treat as an unknown
    // shelf life.
    if (fieldInt(goods) == 0 || goodsModule <= 0)
        return 0;
    return cache.CachedFieldValue(goodsModule, goods->AsString(), QStringLiteral("ShelfLifeDays")).toInt();
}

} // namespace

// Up to 10 days of shelf life gives a window of 1, 11 to 30 gives 2, and above 30 gives 3; zero or
// negative input also yields 1.
int ShelfLifeWarningWindow(int shelfLifeDays)
{
    if (shelfLifeDays <= 10)
        return 1;
    return shelfLifeDays <= 30 ? 2 : 3;
}

// The start is the production date when fromProductionDate is set, else the expiration date, and
// the other date is shifted by shelfLifeDays: production day D with 30 days gives expiration D+30.
TShelfLifeDates ShelfLifeDatesFrom(int shelfLifeDays, bool fromProductionDate, TDateTime startDate, TDateTime now)
{
    TShelfLifeDates dates;
    dates.shelfLifeDays = shelfLifeDays;
    if (fromProductionDate) {
        dates.productionDate = startDate;
        dates.expirationDate = startDate + shelfLifeDays;
    } else {
        dates.expirationDate = startDate;
        dates.productionDate = startDate - shelfLifeDays;
    }
    // Both ends are cut to whole days, so an expiration later today gives 0, not a fraction.
    dates.remainingDays = DaysBetweenSigned(dateOnly(now), dateOnly(dates.expirationDate));
    return dates;
}

// Returns true only when expired, and sets nearExpiry only for an item not yet expired but within
// the window. With 20 days and 2 remaining, the window is 2, so it returns false with nearExpiry
// true. A shelf life of 0 or less gives neither.
bool ShelfLifeWarningOf(const TShelfLifeDates &dates, bool &nearExpiry)
{
    nearExpiry = false;
    if (dates.shelfLifeDays <= 0)
        return false;
    if (dates.remainingDays < 0)
        return true;
    nearExpiry = dates.remainingDays <= ShelfLifeWarningWindow(dates.shelfLifeDays);
    return false;
}

// Joins with ", " the fieldName of each live row whose first primary key equals firstKeyValue; a
// key of 0, a missing module or an inactive set leaves text empty.
void GetSecondKeyValueList(TBaseDataCache &cache, int32_t moduleNo, int64_t firstKeyValue, const QString &fieldName,
                           QString &text)
{
    text.clear();
    if (firstKeyValue == 0)
        return;
    const TModuleClass *module = cache.Metadata().Modules.GetModuleByNo(moduleNo);
    TBaseDataRecordSet *rs = nullptr;
    if (!module || !cache.GetCachedBaseDataSet(moduleNo, rs) || !rs->Active())
        return;
    const int first = rs->FieldIndex(module->FirstPrimaryKeyField);
    if (first < 0)
        return;
    const TModuleFieldClass *field = cache.Metadata().Fields.GetModuleField(moduleNo, 1, fieldName);
    const int own = rs->FieldIndex(fieldName);
    const TColumn &keyColumn = rs->Storage().columns[size_t(first)];
    // Integer keys compare numerically; any other key storage compares cell text with the decimal
    // text of firstKeyValue.
    const bool integerKey = keyColumn.storage() == TStorageClass::Int32 || keyColumn.storage() == TStorageClass::Int64;
    const QString keyText = QString::number(firstKeyValue);
    const auto matches = [&](uint32_t row) {
        if (keyColumn.isNull(row))
            return false;
        if (keyColumn.storage() == TStorageClass::Int32)
            return keyColumn.int32At(row) == firstKeyValue;
        if (keyColumn.storage() == TStorageClass::Int64)
            return keyColumn.int64At(row) == firstKeyValue;
        return rs->CellText(row, first) == keyText;
    };

    // The table is in key order when its first key field leads the order: the rows of one
    // first key then lie together and are found by binary search.
    const std::vector<uint32_t> &rows = rs->NaturalRows();
    auto begin = rows.begin(), end = rows.end();
    const TBaseDataCacheSlot *slot = cache.Slot(moduleNo);
    // Unless all these hold, the range stays the whole of NaturalRows and every row is tested.
    if (integerKey && slot && slot->KeyOrdered && !slot->DataSetHash.KeyColumns().empty() &&
        slot->DataSetHash.KeyColumns().front() == first) {
        const auto valueOf = [&](uint32_t row) -> int64_t {
            // Null keys get the lowest value so the comparators stay defined; matches still drops
            // them in the loop.
            if (keyColumn.isNull(row))
                return INT64_MIN;
            return keyColumn.storage() == TStorageClass::Int32 ? keyColumn.int32At(row) : keyColumn.int64At(row);
        };
        begin = std::lower_bound(rows.begin(), rows.end(), firstKeyValue,
                                 [&](uint32_t row, int64_t v) { return valueOf(row) < v; });
        end = std::upper_bound(begin, rows.end(), firstKeyValue,
                               [&](int64_t v, uint32_t row) { return v < valueOf(row); });
    }
    QStringList parts;
    for (auto it = begin; it != end; ++it) {
        const uint32_t row = *it;
        // The search only narrows the range; liveness and the key are still checked on each row.
        if (!rs->RowIsLive(row) || !matches(row))
            continue;
        // A reference field shows the referenced record's display value, looked up by the column
        // named by the last dotted part of KeyFieldName; without that column an empty entry is
        // added, keeping one entry per matching row.
        if (field && field->RefModuleNo > 0) {
            const int keyColumnOfRef = rs->FieldIndex(field->KeyFieldName.section(u'.', -1));
            QString value;
            if (keyColumnOfRef >= 0)
                cache.GetReferenceDisplayValue(*field, rs->CellText(row, keyColumnOfRef), value);
            parts << value;
        } else {
            parts << (own < 0 ? QString() : rs->CellText(row, own));
        }
    }
    text = parts.join(QStringLiteral(", "));
}

// Without a ProductionDate field nothing is touched and false is returned.
bool ApplyShelfLifeFields(TBaseDataCache &cache, TClientDataSet &dataSet, bool fromProductionDate)
{
    TField *production = dataSet.FindField(QStringLiteral("ProductionDate"));
    if (!production)
        return false;
    TField *expiration = dataSet.FindField(QStringLiteral("ExpirationDate"));
    TField *remaining = dataSet.FindField(QStringLiteral("ShelfLifeRemainingDays"));
    TField *flag = dataSet.FindField(QStringLiteral("ExpirationFlag"));
    const int days = shelfLifeDaysOf(cache, dataSet);
    EditIfBrowsing(dataSet);
    bool computed = false;
    const TField *start = fromProductionDate ? production : expiration;
    // Needs a known shelf life, an expiration field and a start value. Example: 30 days from
    // production day D, today D+28: expiration D+30, remaining 2, flag false.
    if (days > 0 && expiration && !start->IsNull()) {
        const TShelfLifeDates dates =
            ShelfLifeDatesFrom(days, fromProductionDate, dateOnly(start->AsDateTime()), cache.Now());
        // The other date without its change handler: an order screen's handler of either date
        // recomputes the other one, and would otherwise hand the change back and forth.
        if (fromProductionDate)
            SetFieldDateTimeSilently(*expiration, dates.expirationDate);
        else
            SetFieldDateTimeSilently(*production, dates.productionDate);
        // Remaining days stop at 0; an expired item is marked by the flag instead.
        if (remaining)
            SetIntFieldOrNull(*remaining, dates.remainingDays > 0 ? dates.remainingDays : 0);
        if (flag)
            flag->SetAsBoolean(dates.remainingDays < 0);
        computed = true;
    }
    // When nothing was computed, stale remaining days and flag are cleared, but only if they hold
    // a value, so fields already empty are not written.
    if (!computed) {
        if (remaining && !remaining->IsNull())
            remaining->Clear();
        if (flag && !flag->IsNull())
            flag->Clear();
    }
    return computed;
}

void CalcUnsalableDays(TClientDataSet &dataSet, TDateTime now)
{
    TField *days = dataSet.FindField(QStringLiteral("UnsalableDays"));
    if (!days)
        return;
    // LastSaleDate is used when present and not null, else CreateDate; with neither, the days
    // field is emptied.
    const TField *from = dataSet.FindField(QStringLiteral("LastSaleDate"));
    if (!from || from->IsNull())
        from = dataSet.FindField(QStringLiteral("CreateDate"));
    EditIfBrowsing(dataSet);
    if (!from || from->IsNull()) {
        if (!days->IsNull())
            days->Clear();
        return;
    }
    // Sold (or made) today: no unsold days to show.
    SetIntFieldOrNull(*days, DaysBetweenSigned(dateOnly(from->AsDateTime()), dateOnly(now)));
}

// refresh reloads the cached set first; otherwise the slot's current set is read as it stands.
int CountOutOfLimitRows(TBaseDataCache &cache, int32_t moduleNo, bool refresh)
{
    const TModuleClass *module = cache.Metadata().Modules.GetModuleByNo(moduleNo);
    TBaseDataRecordSet *rs = nullptr;
    if (!module || !cache.Slot(moduleNo))
        return 0;
    if (refresh)
        cache.RefreshCachedBaseDataSet(moduleNo, rs);
    else
        rs = &cache.Slot(moduleNo)->DataSet;
    if (!rs || !rs->Active())
        return 0;
    const int quantity = rs->FieldIndex(module->InventoryQuantityField);
    const int minimum = rs->FieldIndex(QStringLiteral("MinQuantityLimit"));
    const int maximum = rs->FieldIndex(QStringLiteral("MaxQuantityLimit"));
    if (quantity < 0)
        return 0;
    // A missing limit column reads as zero, which switches that limit off.
    const auto amount = [&](uint32_t row, int column) {
        return column < 0 ? TCurrency{} : StrToCurrZero(rs->CellText(row, column));
    };
    int count = 0;
    for (uint32_t row : rs->NaturalRows()) {
        const TCurrency q = amount(row, quantity), lo = amount(row, minimum), hi = amount(row, maximum);
        // A limit of 0 or less is ignored: with minimum 5 and maximum 0, quantity 3 counts and
        // quantity 100 does not.
        if ((lo.raw > 0 && q < lo) || (hi.raw > 0 && q > hi))
            ++count;
    }
    return count;
}

// Counts rows that are expired or within the warning window, working back from each row's
// expiration date.
int CountShelfLifeWarningRows(TBaseDataCache &cache, int32_t moduleNo, bool refresh)
{
    TBaseDataRecordSet *rs = nullptr;
    if (!cache.Metadata().Modules.GetModuleByNo(moduleNo) || !cache.Slot(moduleNo))
        return 0;
    if (refresh)
        cache.RefreshCachedBaseDataSet(moduleNo, rs);
    else
        rs = &cache.Slot(moduleNo)->DataSet;
    if (!rs || !rs->Active())
        return 0;
    const int expiration = rs->FieldIndex(QStringLiteral("ExpirationDate"));
    const int shelfLife = rs->FieldIndex(QStringLiteral("ShelfLifeDays"));
    if (expiration < 0)
        return 0;
    const TDateTime now = cache.Now();
    int count = 0;
    for (uint32_t row : rs->NaturalRows()) {
        const std::optional<double> expires = rs->CellDateTime(row, expiration);
        if (!expires)
            continue;
        // Unlike ShelfLifeWarningOf, a row with 0 days still counts by its date: expiring tomorrow
        // gives remaining 1, within a window of 1.
        const int days = shelfLife < 0 ? 0 : rs->CellText(row, shelfLife).toInt();
        // Stock rows carry their dates, often without a shelf life of their own: a row with an
        // expiration date is counted by it, within the shortest window when the days are unknown.
        const TShelfLifeDates dates = ShelfLifeDatesFrom(days, false, *expires, now);
        if (dates.remainingDays < 0 || dates.remainingDays <= ShelfLifeWarningWindow(days))
            ++count;
    }
    return count;
}

// True only for a field named SKU whose data set has a GoodsCode field with the same text.
bool IsSKUSameAsGoodsCode(const TField &field)
{
    if (field.FieldName() != u"SKU")
        return false;
    const TField *goodsCode = field.DataSet().FindField(QStringLiteral("GoodsCode"));
    return goodsCode && goodsCode->AsString() == field.AsString();
}
