#include "orders/screen/ordercellpaint.h"

#include "basedata/datarow.h"
#include "basedata/gridcellpaint.h"
#include "foundation/programclock.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulemetadata.h"
#include "orders/screen/baseorderform.h"
#include "orders/editing/detailpricing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/column.h"
#include "shell/appcontext.h"

#include <optional>
#include <string_view>

namespace {

// The shared picture of an audited order in the list's audit column.
constexpr int AuditedOrderImage = 684;
// The shared picture of a promotion (the promotion settings' own), on a detail cell whose
// rate or price a goods promotion gave.
constexpr int PromotionImage = 964;

const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor LightRed(255, 200, 200);

bool sameName(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString columnName(const TDBGridEh *grid, const TGridCellPaintArgs &cell)
{
    return cell.column >= 0 && cell.column < grid->gridColumnCount() ? grid->columns().at(cell.column).fieldName
                                                                     : QString();
}

// The row the cell shows, read by its position; none for a grid without data.
std::optional<TDataRow> cellRow(const TDBGridEh *grid, const TGridCellPaintArgs &cell)
{
    const TClientDataSet *ds = grid ? grid->dataSet() : nullptr;
    if (!ds)
        return std::nullopt;
    return TDataRow(*ds, cell.row);
}

// What the rules of both order grids read for one cell: its row, the screen's module and the
// column's field name.
struct TOrderCell {
    TDataRow row;
    const TModuleClass &module;
    QString column;
};

std::optional<TOrderCell> orderCell(const TfrmBaseOrder &screen, const TDBGridEh *grid, const TGridCellPaintArgs &cell)
{
    std::optional<TDataRow> row = cellRow(grid, cell);
    if (!row || !screen.MP)
        return std::nullopt;
    return TOrderCell{*row, *screen.MP, columnName(grid, cell)};
}

// A Boolean field read leniently: Null is false.
bool isTrue(const TDataRow &row, const QString &name)
{
    const QVariant v = row.value(name);
    return v.isValid() && v.toBool();
}

// A value that shows something: a true Boolean, or a non-empty text for any other field.
bool holdsValue(const TDataRow &row, const QString &name)
{
    if (!row.hasField(name) || row.isNull(name))
        return false;
    const TField *field = row.dataSet().FindField(name);
    if (field && field->DataType() == TFieldType::Boolean)
        return row.value(name).toBool();
    return !row.text(name).isEmpty();
}

// The SKU column is worth showing when the row's SKU is not just its goods code.
bool skuDiffersFromGoodsCode(const TDataRow &row)
{
    return row.text(QStringLiteral("SKU")) != row.text(QStringLiteral("GoodsCode"));
}

void setColumnVisible(TDBGridEh *grid, int column, bool visible, bool &changed)
{
    if (column < 0 || grid->column(column).visible == visible)
        return;
    grid->column(column).visible = visible;
    changed = true;
}

} // namespace

bool DrawFinishQuantityCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, const TModuleClass &module,
                            TGridCellPaint &paint)
{
    const std::optional<TDataRow> row = cellRow(grid, cell);
    if (!row || module.FinishQuantityField.isEmpty())
        return false;
    const QString column = columnName(grid, cell);
    QString quantityField;
    if (sameName(column, module.FinishQuantityField))
        quantityField = module.QuantityField;
    else if (sameName(column, MakeSumFieldName(module.FinishQuantityField)))
        quantityField = MakeSumFieldName(module.QuantityField);
    else
        return false;
    if (quantityField.isEmpty() || !row->hasField(quantityField))
        return false;
    const double quantity = row->value(quantityField).toDouble();
    if (!(quantity > 0))
        return false;
    return DrawCellRatioBar(row->value(column).toDouble() / quantity, cell.rect.width(), paint);
}

bool DrawInventoryCheckCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, const TModuleClass &module,
                            TGridCellPaint &paint)
{
    const std::optional<TDataRow> row = cellRow(grid, cell);
    if (!row || (module.ModuleCode != QLatin1String("frmCheckInventoryOrder") &&
                 module.ModuleCode != QLatin1String("frmCheckAllInventoryOrder")))
        return false;
    const double difference = row->value(module.InventoryQuantityField).toDouble();
    if (difference > 0)
        paint.fontColor = Green;
    else if (difference < 0)
        paint.fontColor = Red;
    else
        return false;
    return true;
}

bool DrawOrderListCell(TfrmBaseOrder &screen, TDBGridEh *grid, const TGridCellPaintArgs &cell,
                       TGridCellPaint &paint)
{
    const std::optional<TOrderCell> painted = orderCell(screen, grid, cell);
    if (!painted)
        return false;
    const auto &[row, module, column] = *painted;
    bool drawn = false;
    if (sameName(column, "OrderDate")) {
        drawn = DrawDateCellByAge(row.value(column), ServerDateTime(), paint);
    } else if (sameName(column, module.AuditFlagField)) {
        // The picture goes over the grid's own drawing of the cell; nothing else is asked.
        if (isTrue(row, column))
            paint.rightImage = AuditedOrderImage;
        return false;
    } else if (screen.OrderListModule) {
        const TModuleFieldClass *field =
            screen.Context().Metadata.Fields.GetModuleField(screen.OrderListModule->ModuleNo, 1, column);
        if (field && field->IsPercentageField)
            drawn = DrawCellRatioBar(row.value(column).toDouble() / 100, cell.rect.width(), paint);
    }
    drawn = DrawFinishQuantityCell(grid, cell, module, paint) || drawn;
    return drawn;
}

bool DrawOrderDetailCell(TfrmBaseOrder &screen, TDBGridEh *grid, const TGridCellPaintArgs &cell,
                         TGridCellPaint &paint)
{
    const std::optional<TOrderCell> painted = orderCell(screen, grid, cell);
    if (!painted)
        return false;
    const auto &[row, module, column] = *painted;
    const bool audited = screen.dtsMain && screen.dtsMain->Active() && !module.AuditFlagField.isEmpty() &&
                         isTrue(TDataRow(*screen.dtsMain), module.AuditFlagField);
    bool drawn = false;

    if (!audited && isTrue(row, QStringLiteral("ExpirationFlag"))) {
        paint.fontColor = Red;
        drawn = true;
    }
    drawn = DrawInventoryCheckCell(grid, cell, module, paint) || drawn;
    if (sameName(column, "UniqueCode")) {
        if (isTrue(row, QStringLiteral("UniqueCodeEnabled")) && row.text(column).isEmpty()) {
            paint.background = LightRed;
            drawn = true;
        }
    } else if (sameName(column, "PricePercentage")) {
        drawn = DrawCellRatioBar(row.value(column).toDouble() / 100, cell.rect.width(), paint) || drawn;
    } else if (sameName(column, "CurrentInventoryQuantity")) {
        if (audited == (module.UpdateInventoryFlag > 0) && row.hasField(module.QuantityField) &&
            row.value(module.QuantityField).toDouble() > row.value(column).toDouble()) {
            paint.fontColor = Red;
            paint.background = LightRed;
            drawn = true;
        }
    }
    drawn = DrawFinishQuantityCell(grid, cell, module, paint) || drawn;
    // The picture goes over whatever the cell shows; it asks for no drawing of its own.
    if (IsPromotionDetailCell(screen, row, column))
        paint.rightImage = PromotionImage;
    return drawn;
}

void UpdateSKUColumnsVisibility(TfrmBaseOrder &screen)
{
    if (SetSKUColumnsVisibility(screen))
        screen.dbgOrderDetail->applyColumns();
}

bool SetSKUColumnsVisibility(TfrmBaseOrder &screen)
{
    TDBGridEh *grid = screen.dbgOrderDetail;
    const TClientDataSet *ds = grid ? grid->dataSet() : nullptr;
    if (!ds)
        return false;
    const int skuColumn = grid->findColumn(QStringLiteral("SKU"));
    if (skuColumn < 0)
        return false;
    const int uniqueCodeColumn = grid->findColumn(QStringLiteral("UniqueCode"));
    bool showSku = false;
    bool showUniqueCode = false;
    // Rows are read by position: the cursor and the row-change handlers stay as they are.
    // The columns are looked up once: this runs over every row of each order opened.
    if (ds->Active()) {
        const int sku = ds->FieldDefs().IndexOf(u"SKU");
        const int goodsCode = ds->FieldDefs().IndexOf(u"GoodsCode");
        const int enabled = ds->FieldDefs().IndexOf(u"UniqueCodeEnabled");
        const auto text = [&](int pos, int field) { return field < 0 ? QString() : ds->TextAt(pos, field); };
        // Two text columns are compared by their stored bytes: the same bytes are the same
        // text, and only rows whose bytes differ are read as text.
        const auto storedText = [&](int field) -> const TColumn * {
            const TColumn *c = field >= 0 ? &ds->Storage().columns[size_t(field)] : nullptr;
            return c && c->storage() == TStorageClass::Text ? c : nullptr;
        };
        const TColumn *enabledFlags = enabled >= 0 && ds->Storage().columns[size_t(enabled)].storage() == TStorageClass::Bool
                                          ? &ds->Storage().columns[size_t(enabled)]
                                          : nullptr;
        const TColumn *skuBytes = storedText(sku);
        const TColumn *goodsCodeBytes = storedText(goodsCode);
        const auto bytes = [](const TColumn &c, uint32_t row) {
            return c.isNull(row) ? std::string_view() : c.textAt(row);
        };
        const auto sameBytes = [&](int pos) {
            if (!skuBytes || !goodsCodeBytes)
                return false;
            const uint32_t row = ds->PhysicalRowAt(pos);
            return bytes(*skuBytes, row) == bytes(*goodsCodeBytes, row);
        };
        for (int pos = 0, count = ds->ViewCount(); pos < count && !(showSku && showUniqueCode); ++pos) {
            // The SKU column is worth showing when a row's SKU is not just its goods code.
            showSku = showSku || (!sameBytes(pos) && text(pos, sku) != text(pos, goodsCode));
            // A Boolean read leniently: Null is false. A Boolean column's flag is read as
            // stored; a column of another type goes through its value.
            if (!showUniqueCode && enabled >= 0 && !ds->IsNullAt(pos, enabled))
                showUniqueCode = enabledFlags ? enabledFlags->boolAt(ds->PhysicalRowAt(pos))
                                              : ds->ValueAt(pos, enabled).toBool();
        }
    }
    bool changed = false;
    setColumnVisible(grid, skuColumn, showSku, changed);
    setColumnVisible(grid, uniqueCodeColumn, showUniqueCode, changed);
    return changed;
}

void UpdateDetailColumnVisibility(TfrmBaseOrder &screen, const QString &changedFieldName)
{
    TDBGridEh *grid = screen.dbgOrderDetail;
    const TClientDataSet *ds = grid ? grid->dataSet() : nullptr;
    if (!ds || !ds->Active() || !screen.MP)
        return;
    const TDataRow row(*ds);
    bool changed = false;
    const int column = grid->findColumn(changedFieldName);
    if (column >= 0) {
        const bool hasValue = holdsValue(row, changedFieldName);
        if (grid->column(column).visible != hasValue) {
            const TModuleFieldClass *field =
                screen.Context().Metadata.Fields.GetModuleField(screen.MP->ModuleNo, 2, changedFieldName);
            if (field)
                setColumnVisible(grid, column, field->VisibleFlag, changed);
        }
    }
    if (sameName(changedFieldName, "GoodsCode") && skuDiffersFromGoodsCode(row))
        setColumnVisible(grid, grid->findColumn(QStringLiteral("SKU")), true, changed);
    if (changed)
        grid->applyColumns();
}

bool IsSKUSameAsGoodsCode(const TClientDataSet &dataSet, const QString &fieldName)
{
    if (!sameName(fieldName, "SKU") || !dataSet.Active() || !dataSet.FindField(QStringLiteral("GoodsCode")) ||
        !dataSet.FindField(fieldName))
        return false;
    const TDataRow row(dataSet);
    return row.text(fieldName) == row.text(QStringLiteral("GoodsCode"));
}
