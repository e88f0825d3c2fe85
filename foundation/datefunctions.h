#pragma once
// Calendar arithmetic on date-times, their text forms, the tolerant text-to-date-time
// converter, the birthday test, durations and steps by time unit.
//
// A date-time is a number of days since 1899-12-30 with the time of day as the fraction, as
// the dataset stores it; there is no time zone. Weeks run Monday to Sunday; a day ends at
// 23:59:59 (whole seconds). Computations take their reference time from the caller, who
// passes the program's clock ServerDateTime() (programclock.h); only the birthday test
// reads the computer's date.
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

class TField;
class TClientDataSet;

using TDateTime = double;

struct TDateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
};

// The services the date helpers use from later layers; each routine takes them as its
// last argument, by default the program-wide set below.
struct TDateServices {
    // The computer's clock (the birthday test only). Default: the local wall clock.
    std::function<TDateTime()> computerNow;
    // Code ("Second", "Minute", "Hour", "Day", "Month", "Year") of a time-unit number, from
    // the system data's time-unit list. Default: none known.
    std::function<QString(int)> timeUnitCode;
    // The translation routine for captions and unit words. Default: the text unchanged.
    std::function<QString(const QString &)> translate;

    TDateTime ComputerNow() const;
    QString Translate(const QString &text) const;
};
// The program-wide services, wired by the start-up.
TDateServices &DateServices();

// ---- encoding
bool TryEncodeDateTime(const TDateTimeParts &parts, TDateTime &value);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);         // an invalid date gives 0
TDateTimeParts DecodeDateTime(TDateTime value); // rounded to the millisecond
TDateTime DateTimeFromQDate(const QDate &date);
QDate DateOf(TDateTime value);
TDateTime IncMonth(TDateTime value, int months); // day clipped to the month's length, time kept
TDateTime IncMilliseconds(TDateTime value, int64_t ms);

// ---- range calendar functions
TDateTime BeginOfDay(TDateTime t);
TDateTime EndOfDay(TDateTime t);    // 23:59:59
TDateTime BeginOfWeek(TDateTime t); // Monday; a Sunday belongs to the week that began six days before
TDateTime EndOfWeek(TDateTime t);   // Sunday 23:59:59
TDateTime BeginOfMonth(TDateTime t);
TDateTime EndOfMonth(TDateTime t);
TDateTime BeginOfQuarter(TDateTime t);
TDateTime EndOfQuarter(TDateTime t);
TDateTime BeginOfYear(TDateTime t);
TDateTime EndOfYear(TDateTime t);

// ---- text forms and small helpers
QString DateToYMDText(TDateTime t);         // "YYYY-MM-DD"
QString DateTimeToText(TDateTime t);        // "YYYY-MM-DD HH:NN:SS"
QString DateFieldText(const TField &field); // "1970-01-01" for a null field
QString GetWeekdayName(int dayIndex);       // 0 = Sunday: "星期日" ... "星期六"; "星期" for others
bool IsWeekendIndex(int dayIndex);          // 0 (Sunday) and 6 (Saturday)
int GetYearOf(TDateTime t);
// Whole days between a and b, negative when a is later than b.
int DaysBetweenSigned(TDateTime a, TDateTime b);

// ---- conversions
// The program's date and time forms, leniently: "2022-08-23", "2022-8-3", "2022-08-23 15:30",
// "2022-08-23 15:30:05", "2022-08-23T15:30:05", "15:30:05" (a time alone is on day 0).
bool TryParseDateTimeText(QStringView text, TDateTime &value);
// A text of digits only is a compact stamp "YYYYMMDDHHNNSS" of any length (20220823,
// 202208231530); a text without any digit is refused; anything else is read as above.
// Date-time and number values convert directly. Never raises.
bool TryTextToDateTime(const QVariant &value, TDateTime &result);

// ---- birthdays, durations, units
// Compares month and day with today's; a 29 February birthday counts on 28 February in
// years without 29 February.
bool IsBirthdayToday(TDateTime birthDate, const TDateServices &services = DateServices());
bool IsBirthdayOn(TDateTime birthDate, TDateTime today);
// Marks "IsBirthday" (when present) on every record and counts the records whose
// "BirthDate" is today's birthday; the record number is restored, also after an error.
int MarkBirthdays(TClientDataSet &dataSet, const TDateServices &services = DateServices());
// "1 天1 小时1 分钟1 秒": parts above 0 only, units translated; equal times give "".
QString DurationText(QString &text, TDateTime start, TDateTime end,
                     const TDateServices &services = DateServices());
// Adds n units of the time-unit number's code; an unknown unit leaves t unchanged.
TDateTime IncDateTimeByUnit(int unitNo, int n, TDateTime t, const TDateServices &services = DateServices());
TDateTime IncDateTimeByUnitCode(const QString &unitCode, int n, TDateTime t);
