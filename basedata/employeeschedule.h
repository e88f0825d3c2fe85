#pragma once
// The month calendar that replaces the list of the employee schedule ("frmEmployeeSchedule")
// outside select mode: six weeks from the Sunday on or before the first of the chosen month,
// a search bar for the employee and the month, and each entry as a clickable line in its
// day ("+n" when a day has more entries than lines).
#include <QDate>

class QObject;
class TfrmBaseData;

void ShowEmployeeSchedule(TfrmBaseData &list);
void RefreshSchedule(TfrmBaseData &list);
// The first shown day for a date: the Sunday on or before the first of its month.
QDate ScheduleFirstDay(const QDate &date);

// Puts the calendar behind the list screen's seam.
void InstallEmployeeSchedule();
