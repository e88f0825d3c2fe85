#pragma once
// The month calendar that replaces the list of the employee schedule ("frmEmployeeSchedule")
// outside select mode: six weeks from the Sunday on or before the first of the chosen month,
// a search bar for the employee and the month, and each entry as a clickable line in its
// day ("+n" when a day has more entries than lines).
//
// Every control is owned by the list screen and found again by name ("EmployeeSchedule_..."),
// so the handlers need nothing but the control that fired. The calendar follows the size of
// the screen: a new size lays the days out again and places the last refresh's entries anew,
// without asking the server.
#include <QDate>
#include <QString>
#include <QStringList>

class QObject;
class QPoint;
class TfrmBaseData;
struct TModuleFieldClass;

// Hides the list's operating bar and main panel, builds the calendar on the first call and
// refreshes it.
void ShowEmployeeSchedule(TfrmBaseData &list);
// Loads the module's rows (after a sync with the server) and places them in their days.
void RefreshSchedule(TfrmBaseData &list);
// The first shown day for a date: the Sunday on or before the first of its month.
QDate ScheduleFirstDay(const QDate &date);

// The employee chosen in the search bar: its field and number; false when none is chosen.
bool GetScheduleEmployee(TfrmBaseData &list, TModuleFieldClass *&employeeField, int &employeeNo);
// The date of the search bar's date control; a text that is no date is reset to today first.
QDate GetScheduleDate(TfrmBaseData &list);
// The chosen date and the first and last shown day (42 days).
void GetScheduleRange(TfrmBaseData &list, QDate &date, QDate &firstDay, QDate &lastDay);
// The search presets with which a day's "+n" button opens the module's picker: the
// employee's key field (when one is chosen) and "ScheduleDate=" + the day.
QStringList ScheduleMoreSearchValues(TfrmBaseData &list, const QString &dateText);

// The handlers of the calendar's controls; each finds its list screen from the sender.
struct TEmployeeScheduleClass {
    static void OnSearch(QObject *sender);
    static void OnAdd(QObject *sender);
    // An entry line: its record in the edit screen (view mode without the edit right).
    static void RecordOnClick(QObject *sender);
    // The hidden delete button, offered by an entry line's pop-up.
    static void OnDelete(QObject *sender);
    // A day's "+n" button: the module's picker on that day.
    static void OpenMoreOnClick(QObject *sender);
    // A right click on an entry line: the delete button alone in the shared pop-up list.
    static void RecordContextPopup(QObject *sender, const QPoint &position);
};

// Puts the calendar behind the list screen's seam.
void InstallEmployeeSchedule();
