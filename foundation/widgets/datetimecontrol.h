#pragma once
// The button handlers of date controls and the routines that fill a from-to pair of date
// edits. A search panel lays a pair out as "from" edit, "~" label, "to" edit, registered
// with their form in that order; the "to" edit carries the quick date-range button, and a
// range is written into it and into the form's component two places before it.
#include "foundation/datefunctions.h"

class QObject;
class QWidget;
class TDBGridEh;

class TDateTimeControlClass {
public:
    // Button of a date button edit: the calendar for it.
    static void DBButtonEditSelectDate(QObject *sender);
    // Button of a date edit: the calendar for it; handled stops the edit's own drop-down.
    static void DBButtonEditEh_SelectDate(QObject *sender, bool &handled);
    // Edit button of a date grid column (sender: the grid or a control inside it): the
    // calendar for the grid's selected field, unless the grid is read-only.
    static void DBGridEhColumn_OnEditButtonClick(QObject *sender, bool &handled);
    // The grid's edit-button signal gives the column: that column is selected first, so the
    // day goes into the field whose button was pressed.
    static void GridEditButtonClick(TDBGridEh *grid, int gridColumn);
};

// From the control up through its parents to the first date edit: its value becomes end;
// the component two places before it in its owner's list, when that is a date edit, gets
// begin. True.
bool SetDateRangeValues(QWidget *control, TDateTime end, TDateTime begin);
// The named range of that registry index, computed from the program's clock. No control
// (or no such range): the system error "[Proc Datetime Range] Error" and false.
bool ApplyDatetimeRange(QWidget *toControl, int rangeIndex);
// The last n days: from the program's clock n x 24 hours back to the end of its day.
bool ApplyLastDaysRange(QWidget *toEdit, int days);

// Puts these behind the seams of the control factory (calendar button of date edits) and
// of the quick date-range pop-up (range tiles). Called once at start-up.
void InstallDateControls();
