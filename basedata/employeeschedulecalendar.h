#pragma once
// The day grid of the employee schedule's calendar: seven week-day heads over six weeks of
// day panels, each with as many entry lines as its height holds and an overflow button.
// It is laid out from the calendar panel's present size (again after every size change),
// painted for a chosen month and today, and filled one entry at a time. The controls belong
// to the list screen (their owner) and carry the names the schedule's handlers find them by:
// "EmployeeSchedule_panelWeekName_<c>", "EmployeeSchedule_panelDay_<r>_<c>",
// "EmployeeSchedule_LabelDay_<r>_<c>_<n>" and "EmployeeSchedule_dynamicbtnOpenMore_<r>_<c>".
#include <QDate>
#include <QString>
#include <QWidget>

class TPanel;

inline constexpr int ScheduleColumns = 7;
inline constexpr int ScheduleRows = 6;
inline constexpr int ScheduleShownDays = ScheduleColumns * ScheduleRows;

// A direct child of that name and class; null when there is none.
template <class T> T *ScheduleChildNamed(QWidget *parent, const QString &name)
{
    return parent ? parent->findChild<T *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

// The heads and the 42 days in the calendar panel (weekend days light red, bold light-grey
// numbers), laid out at once.
void BuildScheduleCalendar(QObject *owner, TPanel *calendar);
// Columns of the calendar's width div 7; rows of (height - 24) div 6 below the 24-px heads;
// in each day the lines that fit (made or removed) and the overflow button at its bottom
// right.
void LayoutScheduleCalendar(QObject *owner, TPanel *calendar);
// Every day's caption, colours and children for the month of `date`: today's day in its
// colour with a white number and its head bold, the others their number's colour on button
// face; lines and overflow buttons hidden and emptied.
void RefreshScheduleCells(QWidget *calendar, const QDate &date, const QDate &firstDay, const QDate &today);
// Shows an entry in the first free line of day `dayNo` (0 to 41); with none free the day's
// overflow button counts it ("+1", "+2", ...) and carries the date text.
void PlaceScheduleRecord(QWidget *calendar, int dayNo, const QString &date, const QString &caption,
                         const QString &key);
