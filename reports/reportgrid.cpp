// The result grid of the report screen: double-click, detail, colour-size and table
// buttons on the current row, the context pop-up and the painting of its cells.
#include "basedata/colorsizetable.h"
#include "basedata/datarow.h"
#include "basedata/gridcellpaint.h"
#include "foundation/datefunctions.h"
#include "foundation/programclock.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulemetadata.h"
#include "orders/screen/clientorder.h"
#include "orders/screen/ordercellpaint.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/stringlist.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/basereportform.h"
#include "reports/crosstable.h"
#include "reports/financialposition.h"
#include "shell/appcontext.h"
#include "shell/common/commoncontrols.h"
#include "shell/layout/layouthelpers.h"
#include "shell/rights/usermoduleeditor.h"

#include <QHeaderView>
#include <QPainter>

namespace {

// The shared picture of an audited row.
constexpr int AuditedImage = 684;
// A row with a non-empty value here opens its order from the detail button; a visible grid column
// of this name with an empty value on the row makes the detail button do nothing.
const QString OrderNoField = QStringLiteral("OrderNo");
const QString OrderDateField = QStringLiteral("OrderDate");
// The module code of the report whose cells, after the audit icon and steps 2 to 4, are painted by
// DrawFinancialPositionCell, whose result then becomes the painter's.
const QString FinancialPositionCode = QStringLiteral("frmReportStatementOfFinancialPosition");

// A Boolean read leniently: a missing field and Null are false.
bool isTrue(const TDataRow &row, const QString &name)
{
    const QVariant v = row.value(name);
    return v.isValid() && v.toBool();
}

// The day of a date value of any form the rows hold; invalid for Null or no date.
QDate dayOf(const QVariant &value)
{
    TDateTime t = 0;
    if (!value.isValid() || value.isNull() || !TryTextToDateTime(value, t))
        return QDate();
    return DateOf(t);
}

// The pooled list the font-size buttons are shown from.
TStringList &fontSizePopupEntries()
{
    // One list for all report screens, cleared and refilled with the font-size buttons' captions
    // and buttons on every grid pop-up.
    static TStringList entries;
    return entries;
}

} // namespace

// Gets the share of the time from order to plan already used: with order 1 June, plan 11 June and
// today 6 June, overdue is -5, span is 10 and ratio is 1 + (-5 / 10) = 0.5. False with any invalid
// day, when the plan is today or past, or when the span is zero; ratio is then left as it was.
bool PlannedFinishRatio(const QDate &planned, const QDate &orderDate, const QDate &today, double &ratio)
{
    if (!planned.isValid() || !orderDate.isValid() || !today.isValid())
        return false;
    const qint64 overdue = planned.daysTo(today);
    if (overdue >= 0)
        return false;
    const qint64 span = orderDate.daysTo(planned);
    // Planned on the order's own day: there is no span to show a share of.
    if (span == 0)
        return false;
    ratio = 1.0 + double(overdue) / double(span);
    return true;
}

// Wires the grid when it exists: cells are painted only while the grid shows, a click refreshes
// the pie chart (RefreshPieChart with false), a double-click runs OpenFromGridCell, and the body
// and the column titles share one pop-up.
void TfrmBaseReport::InstallGridHandlers()
{
    if (!dbgReport)
        return;
    dbgReport->setCellPaintHandler([this](TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
        if (grid && grid->isVisible())
            ReportGridCellPainter(grid, cell, paint);
    });
    connectGuarded(dbgReport, &QAbstractItemView::clicked, this, [this](const QModelIndex &) { dbgDetailCellClick(); });
    connectGuarded(dbgReport, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) {
        OpenFromGridCell();
    });
    // The handled flag is set by the pop-up itself and not read here.
    const auto popup = [this](const QPoint &globalPosition) {
        bool handled = false;
        ReportGridContextPopup(globalPosition, handled);
    };
    dbgReport->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives the request's position in viewport coordinates, so the grid and
    // the header each map it through their own viewport to the screen.
    connectGuarded(dbgReport, &QWidget::customContextMenuRequested, this,
                   [this, popup](const QPoint &at) { popup(dbgReport->viewport()->mapToGlobal(at)); });
    if (QHeaderView *header = dbgReport->horizontalHeader()) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connectGuarded(header, &QWidget::customContextMenuRequested, this,
                       [header, popup](const QPoint &at) { popup(header->viewport()->mapToGlobal(at)); });
    }
}

// The current index's model column is turned into a grid column; empty with no grid, no current
// cell, or a model column the grid has no column for (-1).
QString TfrmBaseReport::GridSelectedFieldName() const
{
    if (!dbgReport)
        return {};
    const QModelIndex index = dbgReport->currentIndex();
    const int column = index.isValid() ? dbgReport->gridColumnOfField(index.column()) : -1;
    return column >= 0 ? dbgReport->columns().at(column).fieldName : QString();
}

void TfrmBaseReport::dbgDetailCellClick()
{
    RefreshPieChart(false);
}

// Tries in turn, stopping at the first that applies: the visible select button, opening the order
// behind the selected field's value, the colour-size button for a summed field, and last the
// detail button. Detail is returned even when the detail button is hidden or disabled and nothing
// opens.
TfrmBaseReport::TCellAction TfrmBaseReport::OpenFromGridCell()
{
    if (!MP || !dtsReport)
        return TCellAction::None;
    if (btnSelect && !btnSelect->isHidden()) {
        // The select button's own handler: select mode, or the suggestion reports' generate.
        btnSelect->click();
        return TCellAction::Select;
    }
    TModuleFieldClass *field = nullptr;
    const QString selected = GridSelectedFieldName();
    // The selected field's metadata in table 1 of the module; with none, only the detail button is
    // left.
    if (!selected.isEmpty() && Context().Metadata.Fields.FindModuleField(MP->ModuleNo, 1, selected, field) && field) {
        if (dtsReport->Active() && !dtsReport->IsEmpty() && OpenOrderFromGridRow(Context(), *dtsReport, *field))
            return TCellAction::OpenOrder;
        if (field->SumFlag && IsControlVisibleEnabled(btnColorSizeGroup)) {
            btnColorSizeGroup->click();
            return TCellAction::ColorSize;
        }
    }
    btnDetailClick();
    return TCellAction::Detail;
}

void TfrmBaseReport::btnDetailClick()
{
    if (IsControlVisibleEnabled(btnDetail))
        ShowReportDetail();
}

// With an order number on the row the order opens, in the row's ModuleNo or else the selected
// field's source module. Without one, the source module opens searched by the row's SKU and
// WarehouseName (e.g. SKU=A100, WarehouseName=Main), unless the grid shows an OrderNo column.
TfrmBaseReport::TDetailAction TfrmBaseReport::ShowReportDetail()
{
    if (!MP || !dtsReport || !dtsReport->Active() || dtsReport->IsEmpty())
        return TDetailAction::None;
    TAppContext &context = Context();
    const QString selected = GridSelectedFieldName();
    const TField *orderNo = dtsReport->FindField(OrderNoField);
    if (orderNo && !orderNo->AsString().isEmpty()) {
        const TField *moduleNo = dtsReport->FindField(QStringLiteral("ModuleNo"));
        const int module = moduleNo ? moduleNo->AsInteger()
                                    : GetSourceModuleNoOfField(context.Metadata, MP->ModuleNo, 1, selected);
        OpenOrderFormByOrderNo(context, module, orderNo->AsString());
        return TDetailAction::OpenOrder;
    }
    const int orderNoColumn = dbgReport ? dbgReport->findColumn(OrderNoField) : -1;
    if (orderNoColumn >= 0 && dbgReport->columns().at(orderNoColumn).visible)
        return TDetailAction::None;
    QStringList values;
    for (const QString name : {QStringLiteral("SKU"), QStringLiteral("WarehouseName")})
        if (const TField *field = dtsReport->FindField(name))
            values << name + u'=' + field->AsString();
    OpenModuleWithSearchValues(context, GetSourceModuleNoOfField(context.Metadata, MP->ModuleNo, 1, selected),
                               &values);
    return TDetailAction::OpenSourceReport;
}

void TfrmBaseReport::btnColorSizeGroupClick()
{
    if (!IsControlVisibleEnabled(btnColorSizeGroup) || !MP || !dtsReport || !dtsReport->Active() ||
        dtsReport->IsEmpty())
        return;
    ShowColorSizeQuantityOfRecord(Context(), *MP, 1, *dtsReport, GridSelectedFieldName());
}

// Shown only when GetCrossTableFields finds a row key, a column key and a value field for the
// grid; otherwise nothing happens.
void TfrmBaseReport::btnReport_ShowTableClick()
{
    if (!IsControlVisibleEnabled(btnViewAsTable) || !MP || !dbgReport || !dtsReport)
        return;
    QString rowKey, columnKey, valueField, valueCaption;
    if (GetCrossTableFields(Context(), *MP, 1, *dbgReport, rowKey, columnKey, valueField, valueCaption))
        ShowCrossTable(*dtsReport, rowKey, columnKey, valueField, valueCaption);
}

// A user-field editor at the clicked cell, when UserNameEditingAvailable allows it, wins over the
// font-size list; handled is true on every path.
void TfrmBaseReport::ReportGridContextPopup(const QPoint &globalPosition, bool &handled)
{
    handled = true;
    if (!dbgReport)
        return;
    if (MP && UserNameEditingAvailable(Context()) &&
        PopupEditUserFieldAtCell(Context(), MP->ModuleNo, 1, dbgReport, dbgReport->mapFromGlobal(globalPosition)))
        return;
    TCommonControls *common = CommonControls();
    if (!common)
        return;
    SetPopupOwnerTag(dbgReport, &common->FontSizeButtonList);
    TStringList &entries = fontSizePopupEntries();
    entries.Clear();
    // Only entries that are buttons are listed, each with its caption and the button itself.
    for (QObject *b : PopupButtonObjects(&common->FontSizeButtonList))
        if (auto *button = qobject_cast<TButton *>(b))
            entries.AddObject(button->text(), button);
    ShowPopupButtonList(&entries);
}

// Returns whether the cell needs repainting. An audit icon ends painting with false, and the
// balance sheet's own painter decides its result; otherwise the steps' flags are joined, though
// the percentage step sets the flag from its bar alone.
bool TfrmBaseReport::ReportGridCellPainter(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint)
{
    const TClientDataSet *ds = grid ? grid->dataSet() : nullptr;
    // No module, no open data set, or a column outside the grid: nothing is painted.
    if (!MP || !ds || !ds->Active() || cell.column < 0 || cell.column >= grid->gridColumnCount())
        return false;
    const TModuleMetadata &md = Context().Metadata;
    const QString name = grid->columns().at(cell.column).fieldName;
    const TDataRow row(*ds, cell.row);
    bool repaint = false;

    // 1. A true audit flag is its icon alone, at the top right of the cell.
    if (IsAuditFlagFieldName(md, name) && isTrue(row, name)) {
        paint.rightImage = AuditedImage;
        paint.ownerDrawn = true;
        if (cell.painter) {
            const QPixmap icon = GetBaseImage(AuditedImage);
            if (!icon.isNull())
                cell.painter->drawPixmap(cell.rect.left() + cell.rect.width() - icon.width(), cell.rect.top(), icon);
        }
        return false;
    }
    // 2. Dates by age, else finish progress.
    if (name.compare(OrderDateField, Qt::CaseInsensitive) == 0)
        repaint = DrawDateCellByAge(row.value(name), ServerDateTime(), paint) || repaint;
    else
        repaint = DrawFinishQuantityCell(grid, cell, *MP, paint) || repaint;
    // 3. A percentage as a bar of its share of 100.
    if (const TModuleFieldClass *field = md.Fields.GetModuleField(MP->ModuleNo, 1, name);
        field && field->IsPercentageField)
        repaint = DrawCellRatioBar(row.value(name).toDouble() / 100, cell.rect.width(), paint);
    // 4. Stocktaking differences.
    repaint = DrawInventoryCheckCell(grid, cell, *MP, paint) || repaint;
    // 5. The balance sheet paints every cell its own way.
    if (MP->ModuleCode == FinancialPositionCode)
        return DrawFinancialPositionCell(grid, cell, paint);
    // 6. A planned finish date of a row still open: red once due, else a bar of the time used.
    if (!MP->PlanFinishDateField.isEmpty() && name.compare(MP->PlanFinishDateField, Qt::CaseInsensitive) == 0 &&
        !row.text(name).isEmpty() && !MP->QuantityAbandonFinishFlagField.isEmpty() &&
        !isTrue(row, MP->QuantityAbandonFinishFlagField) &&
        (MP->DetailQuantityFinishFlagField.isEmpty() || !isTrue(row, MP->DetailQuantityFinishFlagField))) {
        const QDate planned = dayOf(row.value(name));
        // Today comes from the computer's clock, while the order date's age above uses the
        // server's time.
        const QDate today = DateOf(DateServices().ComputerNow());
        if (planned.isValid() && planned.daysTo(today) >= 0) {
            paint.fontColor = QColor(255, 0, 0);
            repaint = true;
        } else if (row.hasField(OrderDateField)) {
            double ratio = 0;
            repaint = PlannedFinishRatio(planned, dayOf(row.value(OrderDateField)), today, ratio) &&
                      DrawCellRatioBar(ratio, cell.rect.width(), paint);
        }
    }
    return repaint;
}
