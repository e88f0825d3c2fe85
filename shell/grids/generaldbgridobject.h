#pragma once
// Grid event handlers that belong to no form, and the routines they run: sorting a grid's
// data set by its sort markers and finding the field under a point of the title row.
#include <QPoint>
#include <QString>

class QObject;
class TDBGridEh;

class TGeneralDBGridObject {
public:
    // The sort markers of the grid (sender or its parent chain) changed: sort its data set.
    static void SortMarkingChanged(QObject *sender);
    // Pop-up items whose tag holds a grid column (see SetGridColumnTag): the column's field
    // set to 1 (select) or 0 (unselect) in every record of the grid's data set.
    static void DBGridColumn_SelectAllRecord(QObject *sender);
    static void DBGridColumn_UnSelectAllRecord(QObject *sender);
};

// Puts a grid column into the tag of a pop-up item (a property the select-all handlers read).
void SetGridColumnTag(QObject *item, TDBGridEh *grid, int column);

// Sorts the grid's open data set by the marked columns ("Name ASC,Qty DESC"), then runs the
// data set's after-scroll handler; true when it sorted. Without markers the sort the
// markers put on before is taken off and the result is false.
bool SortDataSetByGridMarkers(TDBGridEh *grid);

// The field of the title cell under a point in grid coordinates; false (fieldName empty)
// outside the title row or the columns.
bool GetGridTitleFieldAt(const TDBGridEh *grid, const QPoint &point, QString &fieldName);
