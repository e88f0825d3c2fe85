/*
 * Decides how the base-data list grid paints one cell. BaseDataCellPaint runs the cell through a
 * fixed chain of rules, each of which may set colours, a bar, an underline or a picture in one
 * TGridCellPaint, and a flag records whether any rule drew; a cell no rule drew gets a plain
 * request. Two rules return at once with only a picture. InstallBaseDataCellPaint connects the
 * rules to a grid: it puts in the default module-administration painter, caches the module field
 * and referenced module of each column name, and builds a TBaseDataCell for every paint request.
 * PaintModuleAdminCell turns the font change that DrawModuleAdminCell answers into the paint
 * request.
 */
#include "basedata/basedatacellpaint.h"

#include "basedata/contactrules.h"
#include "basedata/gridcellpaint.h"
#include "basedata/moduleadmincolors.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "platform/widgets/color.h"

#include <QHash>
#include <memory>

namespace {

// Colours as the list writes them (blue, green, red bytes).
constexpr TColor BandColor = 0xF0F0F0;      // very light grey
constexpr TColor AlertBrushColor = 0xC8C8FF; // light red
constexpr TColor AlertFontColor = 0x0000FF;  // red

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// An unset clock gives time zero rather than a call on an empty function.
TDateTime nowOf(const std::function<TDateTime()> &c)
{
    return c ? c() : 0;
}

QStringList keyFields(const TModuleClass &module)
{
    // Entries are split on commas, empty ones are dropped and the rest trimmed: "CustomerNo,
    // ShopNo" gives two fields and "CustomerNo," gives one.
    QStringList fields = module.PrimaryKeyField.split(u',', Qt::SkipEmptyParts);
    for (QString &f : fields)
        f = f.trimmed();
    return fields;
}

// The record number of the row in the referenced module's cached rows over their count.
bool rankRatio(const TBaseDataCell &cell, const TBaseDataPaintServices &services, double &ratio)
{
    // No service, no cached set, an inactive set or an empty set all mean no bar; the empty check
    // also keeps the division below off zero.
    const TClientDataSet *set = services.cachedBaseDataSet ? services.cachedBaseDataSet(cell.refModule->ModuleNo)
                                                           : nullptr;
    if (!set || !set->Active() || set->RecordCount() == 0)
        return false;
    bool ok = false;
    // The row holds the referenced record's key in the field's KeyFieldName column; an empty or
    // non-numeric value gives no bar.
    const qlonglong key = cell.row.text(cell.field->KeyFieldName).toLongLong(&ok);
    if (!ok)
        return false;
    // The key is searched as its number's text, so a stored "007" is searched as "7".
    const int pos = set->FindRecord(cell.refModule->PrimaryKeyField, {QString::number(key)},
                                    TLocateOption::CaseInsensitive);
    if (pos < 0)
        return false;
    // FindRecord's position counts from zero and the ratio from one: the third of 10 cached rows
    // (position 2) gives 0.3, and the last row gives 1.0.
    ratio = double(pos + 1) / double(set->RecordCount());
    return true;
}

} // namespace

QString RowKeyText(const TModuleClass &module, const TDataRow &row)
{
    QStringList values;
    // The values follow the order of PrimaryKeyField: with keys "A,B" and a row holding 5 and 7,
    // the text is "5,7".
    for (const QString &f : keyFields(module))
        values << row.text(f);
    return values.join(u',');
}

bool IsOperationRightLinkCell(const TModuleClass &module, const TDataRow &row, const QString &fieldName)
{
    // All four must hold: the module code matches exactly, the column name matches in any case,
    // SystemFlag is false and CanLoginSystem is true.
    return module.ModuleCode == QLatin1String("frmEmployee") && sameText(fieldName, "CanLoginSystem") &&
           !row.value(QStringLiteral("SystemFlag")).toBool() && row.value(QStringLiteral("CanLoginSystem")).toBool();
}

TGridCellPaint BaseDataCellPaint(const TBaseDataCell &cell, const TBaseDataPaintServices &services)
{
    const TModuleClass &module = cell.module;
    const TModuleFieldClass *field = cell.field;
    const QString &column = cell.columnName;
    TGridCellPaint paint;
    // Records whether any rule set something; when none did, the function returns a default
    // request instead of the partly filled one.
    bool drawn = false;
    // A picture over the grid's own drawing of the cell; nothing else the rules set counts.
    const auto imageOnly = [](int image) {
        TGridCellPaint p;
        p.rightImage = image;
        return p;
    };

    // The create-date and edit-date columns are coloured by age on the server's clock. This is the
    // first rule, so it sets the flag outright.
    if ((!module.CreateDateField.isEmpty() && sameText(column, module.CreateDateField)) ||
        (!module.EditDateField.isEmpty() && sameText(column, module.EditDateField)))
        drawn = DrawDateCellByAge(cell.row.value(column), nowOf(services.serverNow), paint);

    // Banding applies only to modules whose key has more than one field, and only to the first key
    // column, matched either by the column name or by the field's key field name.
    if (field && keyFields(module).size() > 1 && !module.FirstPrimaryKeyField.isEmpty() &&
        (sameText(column, module.FirstPrimaryKeyField) || sameText(field->KeyFieldName, module.FirstPrimaryKeyField))) {
        // The row-based lookup is tried first. When it gives nullopt or is unset, the lookup by
        // key text is used; when neither service is set, the group is 0.
        std::optional<int> group = services.groupNumberOfRow ? services.groupNumberOfRow(cell.row) : std::nullopt;
        if (!group)
            group = services.groupNumber ? services.groupNumber(RowKeyText(module, cell.row)) : 0;
        // Even groups get the light band; odd groups and group 0 stay plain, so groups 1, 2, 3 and
        // 4 alternate plain, banded, plain, banded. The cell counts as drawn either way, which
        // keeps what earlier rules set.
        if (*group > 0 && *group % 2 == 0)
            paint.background = ToQColor(BandColor);
        drawn = true;
    }

    if (DrawColorBoxCell(field, cell.row.value(column), paint))
        drawn = true;

    // The stock-limit rule is OR-ed into the flag, so an earlier rule's drawing still counts when
    // this one draws nothing.
    if (IsInventoryModule(module.ModuleCode))
        drawn = DrawInventoryLimitCell(cell.row, column, paint) || drawn;

    // A link cell returns a request with only the picture, and any colours set by the rules above
    // are dropped.
    if (IsOperationRightLinkCell(module, cell.row, column))
        return imageOnly(OperationRightLinkImage);

    // From here the branches exclude one another: system modules use the administration painter,
    // and every other cell goes to the first business rule that matches its module and column.
    if (IsSystemModuleNo(module.ModuleNo)) {
        if (services.drawModuleAdminCell)
            drawn = services.drawModuleAdminCell(module, column, cell.row, paint) || drawn;
    } else if (sameText(column, "birthdate")) {
        TDateTime birth = 0;
        const QVariant value = cell.row.value(column);
        // The birthday is checked on the computer's clock; a missing value or one that does not
        // parse leaves the cell plain.
        if (value.isValid() && TryTextToDateTime(value, birth) && IsBirthdayOn(birth, nowOf(services.computerNow))) {
            paint.background = ToQColor(AlertBrushColor);
            paint.fontColor = ToQColor(AlertFontColor);
            drawn = true;
        }
    } else if (field && cell.refModule && cell.refModule->ModuleCode == QLatin1String("frmEducationBackground")) {
        double ratio = 0;
        if (rankRatio(cell, services, ratio))
            drawn = DrawCellRatioBar(ratio, cell.columnWidth, paint);
    } else if (sameText(column, "CurrentAmount")) {
        const double original = cell.row.value(QStringLiteral("OriginalAmount")).toDouble();
        // The bar is the current amount over the original: 30 of 120 gives 0.25. If the row has no
        // original amount, or it is 0 or less, no bar is drawn and nothing is divided by zero.
        if (cell.row.hasField(QStringLiteral("OriginalAmount")) && original > 0)
            drawn = DrawCellRatioBar(cell.row.value(column).toDouble() / original, cell.columnWidth, paint);
    } else if (module.ModuleCode == QLatin1String("frmCustomerContact") && sameText(column, "NextContactDatetime")) {
        // A contact that is not yet due stays plain; any other gets the alert colours on the
        // computer's clock.
        if (!IsNextContactNotDue(cell.row, nowOf(services.computerNow))) {
            paint.background = ToQColor(AlertBrushColor);
            paint.fontColor = ToQColor(AlertFontColor);
            drawn = true;
        }
    } else if (module.ModuleCode == QLatin1String("frmInventoryProductionDate") && sameText(column, "ExpirationDate")) {
        drawn = DrawShelfLifeWarningRow(cell.row, nowOf(services.serverNow), services.goodsShelfLife, paint) || drawn;
    } else if (module.ModuleCode == QLatin1String("frmWarehouse") && sameText(column, "IsScrapWarehouse")) {
        // A scrap warehouse shows its picture, and any other warehouse gets -1 (no picture);
        // either way the rest of the paint is dropped.
        return imageOnly(cell.row.value(column).toBool() ? ScrapWarehouseImage : -1);
    }

    // The unfinished-amount column is underlined, a sign that it can be clicked, except when the
    // screen is picking a record.
    if (!module.UnFinishAmountField.isEmpty() && sameText(column, module.UnFinishAmountField) && !cell.selectMode) {
        paint.underline = true;
        drawn = true;
    }
    return drawn ? paint : TGridCellPaint{};
}

bool PaintModuleAdminCell(const TModuleClass &module, const QString &columnName, const TDataRow &row,
                          TGridCellPaint &paint)
{
    // The font rules read row values by name through this lambda; nullopt means no rule applies to
    // this module and column.
    const std::optional<TModuleAdminCellFont> change =
        DrawModuleAdminCell(module.ModuleCode, columnName, [&row](const QString &name) { return row.value(name); });
    if (!change)
        return false;
    if (change->FontColor)
        paint.fontColor = ToQColor(*change->FontColor);
    // Any style other than Keep replaces the whole font style: Bold clears underline, Underline
    // clears bold, and italic and strike-out are always cleared.
    if (change->Style != TModuleAdminCellFont::TStyle::Keep) {
        paint.bold = change->Style == TModuleAdminCellFont::TStyle::Bold;
        paint.underline = change->Style == TModuleAdminCellFont::TStyle::Underline;
        paint.italic = paint.strikeOut = false;
    }
    return true;
}

void InstallBaseDataCellPaint(TDBGridEh *grid, const TModuleMetadata &metadata, const TModuleClass &module,
                              std::function<bool()> selectMode, TBaseDataPaintServices services)
{
    // Without a caller's painter, the lists' own font rules are used.
    if (!services.drawModuleAdminCell)
        services.drawModuleAdminCell = PaintModuleAdminCell;
    struct TColumnInfo {
        const TModuleFieldClass *field = nullptr;
        const TModuleClass *refModule = nullptr;
    };
    // The cache is shared, so every copy of the lambda kept by the grid's handler fills and reads
    // the same hash.
    auto resolved = std::make_shared<QHash<QString, TColumnInfo>>();
    const auto columnInfo = [&metadata, &module, resolved](const QString &fieldName) {
        auto it = resolved->constFind(fieldName);
        if (it != resolved->constEnd())
            return *it;
        TColumnInfo info;
        // The field is looked up in table 1. A miss is cached too, as a null field, so a column
        // with no module field is not looked up again.
        info.field = metadata.Fields.GetModuleField(module.ModuleNo, 1, fieldName);
        // Only a positive RefModuleNo resolves a referenced module; otherwise refModule stays
        // null.
        if (info.field && info.field->RefModuleNo > 0)
            info.refModule = metadata.Modules.GetModuleByNo(info.field->RefModuleNo);
        resolved->insert(fieldName, info);
        return info;
    };
    grid->setCellPaintHandler([&module, columnInfo, selectMode = std::move(selectMode),
                               services = std::move(services)](TDBGridEh *g, const TGridCellPaintArgs &args,
                                                                TGridCellPaint &paint) {
        const TClientDataSet *ds = g->dataSet();
        // With no dataset, the paint request is left as the grid filled it.
        if (!ds)
            return;
        const QString &name = g->columns().at(args.column).fieldName;
        const TColumnInfo info = columnInfo(name);
        // selectMode is asked for every cell, so a change is seen on the next paint; an unset
        // function counts as not picking.
        const TBaseDataCell cell{module,
                                 info.field,
                                 info.refModule,
                                 name,
                                 args.rect.width(),
                                 TDataRow(*ds, args.row),
                                 selectMode && selectMode()};
        paint = BaseDataCellPaint(cell, services);
    });
}
