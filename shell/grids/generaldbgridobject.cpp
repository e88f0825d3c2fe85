#include "shell/grids/generaldbgridobject.h"

#include "foundation/datasetfunctions.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"

#include <QPointer>
#include <QScrollBar>

namespace {

const char *const TagGridProperty = "GridColumnTagGrid";
const char *const TagColumnProperty = "GridColumnTagColumn";
// The sort text the markers last put on the grid's data set.
const char *const MarkerSortProperty = "GridMarkerSortText";

TDBGridEh *gridOf(QObject *sender)
{
    for (QObject *o = sender; o; o = o->parent())
        if (auto *grid = qobject_cast<TDBGridEh *>(o))
            return grid;
    return nullptr;
}

void setColumnForAllRecords(QObject *sender, bool value)
{
    if (!sender)
        return;
    auto *grid = qobject_cast<TDBGridEh *>(sender->property(TagGridProperty).value<QObject *>());
    const int column = sender->property(TagColumnProperty).toInt();
    if (!grid || column < 0 || column >= grid->gridColumnCount())
        return;
    TClientDataSet *ds = grid->dataSet();
    if (!ds || !ds->Active())
        return;
    SetFieldForAllRecords(*ds, grid->columns()[column].fieldName, value);
}

} // namespace

void TGeneralDBGridObject::SortMarkingChanged(QObject *sender)
{
    SortDataSetByGridMarkers(gridOf(sender));
}

void TGeneralDBGridObject::DBGridColumn_SelectAllRecord(QObject *sender)
{
    setColumnForAllRecords(sender, true);
}

void TGeneralDBGridObject::DBGridColumn_UnSelectAllRecord(QObject *sender)
{
    setColumnForAllRecords(sender, false);
}

void SetGridColumnTag(QObject *item, TDBGridEh *grid, int column)
{
    if (!item)
        return;
    item->setProperty(TagGridProperty, QVariant::fromValue<QObject *>(grid));
    item->setProperty(TagColumnProperty, column);
}

bool SortDataSetByGridMarkers(TDBGridEh *grid)
{
    TClientDataSet *ds = grid ? grid->dataSet() : nullptr;
    if (!ds || !ds->Active())
        return false;
    QStringList items;
    for (int c : grid->sortMarkedColumns()) {
        const TColumnEh &col = grid->columns()[c];
        items << col.fieldName + QLatin1Char(' ') +
                     (col.sortMarker == TSortMarker::Asc ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    }
    const QString text = items.join(QLatin1Char(','));
    if (text.isEmpty()) {
        // The last marker was taken off: the rows go back to their own order rather than
        // staying sorted under titles that show no marker. A sort set by anyone else stays.
        if (!grid->property(MarkerSortProperty).toString().isEmpty()) {
            ClearDataSetSort(*ds);
            grid->setProperty(MarkerSortProperty, QString());
        }
        return false;
    }
    SortDataSet(*ds, text);
    grid->setProperty(MarkerSortProperty, text);
    if (ds->AfterScroll)
        ds->AfterScroll(*ds);
    return true;
}

bool GetGridTitleFieldAt(const TDBGridEh *grid, const QPoint &point, QString &fieldName)
{
    fieldName.clear();
    if (!grid)
        return false;
    const TGridTitleHeader *header = grid->titleHeader();
    // The title row is the header's band (the grid draws no search panel above it); the
    // columns start where the row indicator ends.
    const QRect band = header->geometry();
    if (header->isHidden() || point.y() <= band.top() || point.y() >= band.bottom() + 1)
        return false;
    const int x = point.x() - band.left();
    if (x <= 0)
        return false;
    const int logical = header->logicalIndexAt(x);
    if (logical < 0 || header->isSectionHidden(logical))
        return false;
    const int column = grid->gridColumnOfField(logical);
    if (column < 0)
        return false;
    fieldName = grid->columns()[column].fieldName;
    return !fieldName.isEmpty();
}
