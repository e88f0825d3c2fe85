/*
 * Button and grid handlers that open the shared calendar for a date control, and routines that
 * fill a from-to pair of date edits with a computed range. Grid clicks first find the grid,
 * optionally select the pressed column's field, then open the calendar in non-modal mode on the
 * grid. The range routines compute end and begin from the server clock and hand them to
 * SetDateRangeValues. That function finds the "to" edit up the parent chain and the "from" edit by
 * its position in the owner's component list. InstallDateControls registers these handlers with
 * the control factory and the quick-select pop-up.
 */
#include "foundation/widgets/datetimecontrol.h"

#include "foundation/daterange.h"
#include "foundation/programclock.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/datecalendarpicker.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/quickselectdate.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"

#include <QWidget>

namespace {

QDateTime toQDateTime(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    // Milliseconds are dropped, because QTime gets only hours, minutes and seconds.
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// Written as the user's choice, so a bound edit passes it to its field.
void putValue(TDateTimeEditEh *edit, TDateTime value)
{
    edit->setValue(toQDateTime(value));
    // Emitting textEdited after setValue marks the value as typed by the user.
    emit edit->textEdited(edit->text());
}

void reportNoControl()
{
    ShowSystemError(QStringLiteral("[Proc Datetime Range] Error"));
}

} // namespace

void TDateTimeControlClass::DBButtonEditSelectDate(QObject *sender)
{
    PickDateForControl(qobject_cast<QWidget *>(sender));
}

void TDateTimeControlClass::DBButtonEditEh_SelectDate(QObject *sender, bool &handled)
{
    PickDateForControl(qobject_cast<QWidget *>(sender));
    handled = true;
}

void TDateTimeControlClass::DBGridEhColumn_OnEditButtonClick(QObject *sender, bool &handled)
{
    QObject *o = sender;
    // The sender may be a cell editor or another child of the grid, so parents are walked until a
    // grid is found.
    while (o && !qobject_cast<TDBGridEh *>(o))
        o = o->parent();
    auto *grid = qobject_cast<TDBGridEh *>(o);
    if (!grid || grid->isReadOnly())
        return;
    PickDateForControl(grid);
    handled = true;
}

void TDateTimeControlClass::GridEditButtonClick(TDBGridEh *grid, int gridColumn)
{
    if (!grid)
        return;
    const int field = grid->fieldIndexOfColumn(gridColumn);
    if (field >= 0) {
        const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        // Row 0 is used when nothing is current; the calendar later writes into the current
        // index's column.
        grid->setCurrentIndex(grid->model()->index(row, field));
    }
    bool handled = false;
    DBGridEhColumn_OnEditButtonClick(grid, handled);
}

bool SetDateRangeValues(QWidget *control, TDateTime end, TDateTime begin)
{
    QWidget *w = control;
    while (w && !qobject_cast<TDateTimeEditEh *>(w))
        w = w->parentWidget();
    auto *to = qobject_cast<TDateTimeEditEh *>(w);
    if (!to)
        return true;
    putValue(to, end);
    // The "from" edit sits two places before, with the "~" label between them; a "to" edit
    // without two components before it has no partner.
    const QList<QObject *> components = OwnedComponents(ComponentOwner(to));
    const qsizetype at = components.indexOf(to);
    if (at >= 2)
        if (auto *from = qobject_cast<TDateTimeEditEh *>(components[at - 2]))
            putValue(from, begin);
    return true;
}

bool ApplyDatetimeRange(QWidget *toControl, int rangeIndex)
{
    const auto &ranges = DatetimeRangeTypeList();
    // A bad index is treated the same as a missing control: the user sees the error.
    if (!toControl || rangeIndex < 0 || rangeIndex >= int(ranges.size())) {
        reportNoControl();
        return false;
    }
    const TDatetimeRangeType &r = ranges[size_t(rangeIndex)];
    const TDateTime now = ServerDateTime();
    return SetDateRangeValues(toControl, r.RangeEndFunction(now), r.RangeBeginFunction(now));
}

bool ApplyLastDaysRange(QWidget *toEdit, int days)
{
    if (!toEdit) {
        reportNoControl();
        return false;
    }
    const TDateTime now = ServerDateTime();
    // Subtracting days from a TDateTime keeps the current time of day, so begin is exactly n days
    // before now, not the start of a day.
    return SetDateRangeValues(toEdit, EndOfDay(now), now - days);
}

void InstallDateControls()
{
    SetDateCalendarHandler([](QObject *sender) {
        bool handled = false;
        TDateTimeControlClass::DBButtonEditEh_SelectDate(sender, handled);
    });
    SetDateRangeAppliers(&ApplyDatetimeRange, &ApplyLastDaysRange);
}
