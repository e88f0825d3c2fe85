/*
 * Reads a grid row's production, expiration and shelf-life values to give its dates and a warning,
 * and picks the font and background colours for rows and limit cells. Checks an order's detail
 * rows for missing production dates according to the module's stock direction. Opens the warehouse
 * report for a goods item through optional seams kept in one function-local object, and installs
 * that opener into the base-data list seams.
 */
#include "basedata/shelflife.h"

#include "basedata/basedatalistseams.h"
#include "foundation/numberfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatahelpers.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/field.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"

namespace {

bool dateOf(const TDataRow &row, const QString &field, TDateTime &value)
{
    // A date is read only when the value is valid and converts; otherwise the caller gets false.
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
    // Without a ProductionDate column the result is false, even when counting from the expiration
    // date. On failure only remainingDays is reset, and shelfLifeDays may already be set.
    dates.remainingDays = 0;
    if (!row.hasField(QStringLiteral("ProductionDate")))
        return false;
    // The row's own ShelfLifeDays wins. Otherwise the lookup is asked by the GoodsNo text, and
    // without a lookup the days are 0.
    if (row.hasField(QStringLiteral("ShelfLifeDays")))
        dates.shelfLifeDays = row.text(QStringLiteral("ShelfLifeDays")).toInt();
    else
        dates.shelfLifeDays = goodsShelfLife ? goodsShelfLife(row.text(QStringLiteral("GoodsNo"))) : 0;
    TDateTime start = 0;
    if (!dateOf(row, fromProductionDate ? QStringLiteral("ProductionDate") : QStringLiteral("ExpirationDate"), start))
        return false;
    // Replaces every member of dates, including the shelf-life days read above.
    dates = ShelfLifeDatesFrom(dates.shelfLifeDays, fromProductionDate, start, now);
    return true;
}

bool GetShelfLifeWarning(const TDataRow &row, TDateTime now, const TGoodsShelfLifeLookup &goodsShelfLife,
                         bool &nearExpiry)
{
    nearExpiry = false;
    TShelfLifeDates dates;
    // Always counts from the production date. If the dates cannot be read, nearExpiry stays false.
    return GetShelfLifeDates(row, true, now, goodsShelfLife, dates) && ShelfLifeWarningOf(dates, nearExpiry);
}

bool IsBelowMinQuantity(const QString &quantityField, const TDataRow &row)
{
    if (!row.hasField(QStringLiteral("MinQuantityLimit")))
        return false;
    const TCurrency limit = StrToCurrZero(row.text(QStringLiteral("MinQuantityLimit")));
    // A limit of 0 or below means no limit, and the check is strict. With a limit of 10, a
    // quantity of 7 is below it but 10 is not.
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
    // Without a MinQuantityLimit column nothing is painted, not even the max cell. The quantity is
    // always read from "Quantity", whatever column is drawn.
    if (!row.hasField(QStringLiteral("MinQuantityLimit")))
        return false;
    const QString quantity = QStringLiteral("Quantity");
    // The min cell turns red below its limit and the max cell magenta above its limit. Other
    // columns keep their colours.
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
    // A warning gives red on light red. Otherwise a row near expiry gives blue on light blue.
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

bool CheckOrderProductionDates(TAppContext &context, const TModuleClass &orderModule, TClientDataSet &detail,
                               QString &errorText)
{
    errorText.clear();
    // A detail set that is inactive or lacks any of the three columns passes unchecked.
    if (!detail.Active() || !detail.FindField(QStringLiteral("ProductionDate")) ||
        !detail.FindField(QStringLiteral("ShelfLifeEnabled")) || !detail.FindField(QStringLiteral("ShelfLifeDays")))
        return true;
    const TModuleMetadata &md = context.Metadata;
    const TModuleFieldClass *goodsField = GetDetailKeyModuleField(md, orderModule);
    const QString caption = goodsField ? md.TranslateText(goodsField->FieldCaption) : QString();
    const auto goodsText = [&] {
        const TField *f = goodsField ? detail.FindField(goodsField->FieldName) : nullptr;
        return f ? f->AsString() : QString();
    };
    // 1 stops at the first row without a date and returns false with its text. -1 collects such
    // rows and warns once. Any other value lets every row pass silently.
    const int direction = orderModule.UpdateInventoryFlag;
    QStringList missing;
    {
        TRecordWalk walk(detail);
        while (NextRecordNoControls(walk)) {
            const TField &enabled = detail.FieldByName(QStringLiteral("ShelfLifeEnabled"));
            // Only rows with shelf life switched on and a non-zero day count need a date.
            if (enabled.IsNull() || !enabled.AsBoolean() ||
                detail.FieldByName(QStringLiteral("ShelfLifeDays")).AsString().trimmed().toInt() == 0)
                continue;
            const TField &production = detail.FieldByName(QStringLiteral("ProductionDate"));
            // A date counts as given when the field is not null and its text is not blank.
            if (!production.IsNull() && !production.AsString().trimmed().isEmpty())
                continue;
            if (direction == 1) {
                errorText = caption + QStringLiteral(" 【") + goodsText() + QStringLiteral("】：") + LineSeparator +
                            Tx(u"请输入") + QStringLiteral("【") + Tx(u"生产日期") + QStringLiteral("】") +
                            Tx(u"或者") + QStringLiteral("【") + Tx(u"到期日期") + QStringLiteral("】");
                return false;
            }
            if (direction == -1)
                missing << caption + QStringLiteral("【") + goodsText() + QStringLiteral("】");
        }
    }
    // A stock-out may go out without dates: one warning names every such row.
    if (!missing.isEmpty())
        ShowHintMessage(Tx(u"部分SKU未填写生产日期。") + LineSeparator + Tx(u"有可能会导致审核失败。"),
                        missing.join(LineSeparator));
    return true;
}

TWarehouseReportSeams &WarehouseReportSeams()
{
    // Created on first use and shared by every caller in the process.
    static TWarehouseReportSeams seams;
    return seams;
}

void OpenWarehouseReportForGoods(TAppContext &context, int warehouseNo, const QString &warehouseName, int goodsNo,
                                 const QString &goodsName)
{
    const TModuleClass *report = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmReportWarehouse"));
    TModuleForm *form = nullptr;
    // Stops silently if the report module is unknown, there is no form manager, or the open fails.
    if (!report || !context.Forms || !context.Forms->OpenModule(*report, QString(), &form) || !form)
        return;
    const TWarehouseReportSeams &seams = WarehouseReportSeams();
    // Each seam is optional and is called only if set. The search controls are preset before the
    // search runs.
    if (seams.PresetSearchControls)
        seams.PresetSearchControls(*form, warehouseNo, warehouseName, goodsNo, goodsName);
    if (seams.SearchReport)
        seams.SearchReport(*form);
}

void InstallWarehouseReportSeam()
{
    // Routes the base-data list seam to the opener above.
    BaseDataListSeams().OpenWarehouseReportForGoods = [](TAppContext &context, int warehouseNo,
                                                         const QString &warehouseName, int goodsNo,
                                                         const QString &goodsName) {
        OpenWarehouseReportForGoods(context, warehouseNo, warehouseName, goodsNo, goodsName);
    };
}
