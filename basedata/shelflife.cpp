#include "basedata/shelflife.h"

#include "foundation/numberfunctions.h"
#include "metadata/cache/basedatahelpers.h"

#include <cmath>

namespace {

bool dateOf(const TDataRow &row, const QString &field, TDateTime &value)
{
    const QVariant v = row.value(field);
    return v.isValid() && TryTextToDateTime(v, value);
}

bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

bool GetShelfLifeDates(const TDataRow &row, bool fromProductionDate, TDateTime now,
                       const TGoodsShelfLifeLookup &goodsShelfLife, TShelfLifeDates &dates)
{
    dates.remainingDays = 0;
    if (!row.hasField(QStringLiteral("ProductionDate")))
        return false;
    if (row.hasField(QStringLiteral("ShelfLifeDays")))
        dates.shelfLifeDays = row.text(QStringLiteral("ShelfLifeDays")).toInt();
    else
        dates.shelfLifeDays = goodsShelfLife ? goodsShelfLife(row.text(QStringLiteral("GoodsNo"))) : 0;
    if (fromProductionDate) {
        if (!dateOf(row, QStringLiteral("ProductionDate"), dates.productionDate))
            return false;
        dates.expirationDate = dates.productionDate + dates.shelfLifeDays;
    } else {
        if (!dateOf(row, QStringLiteral("ExpirationDate"), dates.expirationDate))
            return false;
        dates.productionDate = dates.expirationDate - dates.shelfLifeDays;
    }
    dates.remainingDays = DaysBetweenSigned(std::floor(now), dates.expirationDate);
    return true;
}

bool GetShelfLifeWarning(const TDataRow &row, TDateTime now, const TGoodsShelfLifeLookup &goodsShelfLife,
                         bool &nearExpiry)
{
    nearExpiry = false;
    TShelfLifeDates dates;
    if (!GetShelfLifeDates(row, true, now, goodsShelfLife, dates) || dates.shelfLifeDays <= 0)
        return false;
    if (dates.remainingDays < 0)
        return true;
    nearExpiry = dates.remainingDays <= ShelfLifeWarningWindow(dates.shelfLifeDays);
    return false;
}

bool IsBelowMinQuantity(const QString &quantityField, const TDataRow &row)
{
    if (!row.hasField(QStringLiteral("MinQuantityLimit")))
        return false;
    const TCurrency limit = StrToCurrZero(row.text(QStringLiteral("MinQuantityLimit")));
    return limit.raw > 0 && StrToCurrZero(row.text(quantityField)) < limit;
}

bool IsAboveMaxQuantity(const QString &quantityField, const TDataRow &row)
{
    if (!row.hasField(QStringLiteral("MaxQuantityLimit")))
        return false;
    const TCurrency limit = StrToCurrZero(row.text(QStringLiteral("MaxQuantityLimit")));
    return limit.raw > 0 && StrToCurrZero(row.text(quantityField)) > limit;
}

bool DrawInventoryLimitCell(const TDataRow &row, const QString &columnField, TGridCellPaint &paint)
{
    if (!row.hasField(QStringLiteral("MinQuantityLimit")))
        return false;
    const QString quantity = QStringLiteral("Quantity");
    if (sameText(columnField, "MinQuantityLimit") && IsBelowMinQuantity(quantity, row)) {
        paint.fontColor = QColor(255, 0, 0);
        return true;
    }
    if (row.hasField(QStringLiteral("MaxQuantityLimit")) && sameText(columnField, "MaxQuantityLimit") &&
        IsAboveMaxQuantity(quantity, row)) {
        paint.fontColor = QColor(255, 0, 255);
        return true;
    }
    return false;
}

bool DrawShelfLifeWarningRow(const TDataRow &row, TDateTime now, const TGoodsShelfLifeLookup &goodsShelfLife,
                             TGridCellPaint &paint)
{
    bool nearExpiry = false;
    if (GetShelfLifeWarning(row, now, goodsShelfLife, nearExpiry)) {
        paint.fontColor = QColor(255, 0, 0);
        paint.background = QColor(255, 200, 200);
        return true;
    }
    if (nearExpiry) {
        paint.fontColor = QColor(64, 64, 200);
        paint.background = QColor(200, 200, 255);
        return true;
    }
    return false;
}

bool CheckOrderProductionDates(TAppContext &, const TModuleClass &, TClientDataSet &, QString &errorText)
{
    errorText.clear();
    return true;
}

void OpenWarehouseReportForGoods(TAppContext &, int, const QString &, int, const QString &) {}

void InstallWarehouseReportSeam() {}
