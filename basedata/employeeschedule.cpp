#include "basedata/employeeschedule.h"

void ShowEmployeeSchedule(TfrmBaseData &) {}
void RefreshSchedule(TfrmBaseData &) {}
QDate ScheduleFirstDay(const QDate &date) { return date; }
void InstallEmployeeSchedule() {}
