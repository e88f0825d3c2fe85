/*
 * Builds the program-wide registry of named date ranges, each pairing a begin and an end function
 * that map a reference moment to the range's first and last moment. The "last" variants step the
 * reference back, by one or seven days through IncMilliseconds or by one, three or twelve months
 * through IncMonth, and then apply the same calendar boundary function as the matching "this"
 * variant. RegisterDateRanges fills the registry from a fixed table, FindDateRangeByCode reads it
 * and ClearDateRanges empties it.
 */
#include "foundation/daterange.h"

namespace {

// Milliseconds in one day, used to step the reference back by whole days while keeping its time of
// day.
constexpr int64_t DayMs = 24LL * 3600 * 1000;

TDateTime todayBegin(TDateTime t)
{
    return BeginOfDay(t);
}
TDateTime todayEnd(TDateTime t)
{
    return EndOfDay(t);
}
TDateTime yesterdayBegin(TDateTime t)
{
    return BeginOfDay(IncMilliseconds(t, -DayMs));
}
TDateTime yesterdayEnd(TDateTime t)
{
    return EndOfDay(IncMilliseconds(t, -DayMs));
}
TDateTime thisWeekBegin(TDateTime t)
{
    return BeginOfWeek(t);
}
TDateTime thisWeekEnd(TDateTime t)
{
    return EndOfWeek(t);
}
TDateTime lastWeekBegin(TDateTime t)
{
    return BeginOfWeek(IncMilliseconds(t, -7 * DayMs));
}
TDateTime lastWeekEnd(TDateTime t)
{
    return EndOfWeek(IncMilliseconds(t, -7 * DayMs));
}
TDateTime thisMonthBegin(TDateTime t)
{
    return BeginOfMonth(t);
}
TDateTime thisMonthEnd(TDateTime t)
{
    return EndOfMonth(t);
}
TDateTime lastMonthBegin(TDateTime t)
{
    // IncMonth clips the day to the month's length, so from 31 March the step lands on 28 or 29
    // February and stays inside the previous month.
    return BeginOfMonth(IncMonth(t, -1));
}
TDateTime lastMonthEnd(TDateTime t)
{
    return EndOfMonth(IncMonth(t, -1));
}
TDateTime thisQuarterBegin(TDateTime t)
{
    return BeginOfQuarter(t);
}
TDateTime thisQuarterEnd(TDateTime t)
{
    return EndOfQuarter(t);
}
TDateTime lastQuarterBegin(TDateTime t)
{
    // Three months back always lands in the previous quarter, whichever month of its quarter t is
    // in: 15 May minus 3 months is 15 February, so the range is January to March.
    return BeginOfQuarter(IncMonth(t, -3));
}
TDateTime lastQuarterEnd(TDateTime t)
{
    return EndOfQuarter(IncMonth(t, -3));
}
TDateTime thisYearBegin(TDateTime t)
{
    return BeginOfYear(t);
}
TDateTime thisYearEnd(TDateTime t)
{
    return EndOfYear(t);
}
TDateTime lastYearBegin(TDateTime t)
{
    return BeginOfYear(IncMonth(t, -12));
}
TDateTime lastYearEnd(TDateTime t)
{
    return EndOfYear(IncMonth(t, -12));
}

} // namespace

std::vector<TDatetimeRangeType> &DatetimeRangeTypeList()
{
    static std::vector<TDatetimeRangeType> list;
    return list;
}

void RegisterDateRange(const QString &code, const QString &caption, TFunctionDatetimeRange_Format begin,
                       TFunctionDatetimeRange_Format end)
{
    std::vector<TDatetimeRangeType> &list = DatetimeRangeTypeList();
    // A duplicate is detected by its begin function, not its code, so a second RegisterDateRanges
    // call adds nothing, and a new code reusing a registered begin function is dropped too.
    for (const TDatetimeRangeType &r : list)
        if (r.RangeBeginFunction == begin)
            return;
    TDatetimeRangeType range;
    // Index equals the entry's position because entries are only appended and ClearDateRanges
    // empties the whole list.
    range.Index = int(list.size());
    range.Caption = caption;
    range.Code = code;
    range.RangeBeginFunction = begin;
    range.RangeEndFunction = end;
    list.push_back(range);
}

bool RegisterDateRanges(const TDateServices &services)
{
    const struct {
        const char *code;
        const char16_t *caption;
        TFunctionDatetimeRange_Format begin, end;
    } ranges[] = {
        {"Today", u"今天", todayBegin, todayEnd},
        {"Yesterday", u"昨天", yesterdayBegin, yesterdayEnd},
        {"ThisWeek", u"本周", thisWeekBegin, thisWeekEnd},
        {"LastWeek", u"上周", lastWeekBegin, lastWeekEnd},
        {"ThisMonth", u"本月", thisMonthBegin, thisMonthEnd},
        {"LastMonth", u"上月", lastMonthBegin, lastMonthEnd},
        {"ThisQuarter", u"本季度", thisQuarterBegin, thisQuarterEnd},
        {"LastQuarter", u"上季度", lastQuarterBegin, lastQuarterEnd},
        {"ThisYear", u"本年", thisYearBegin, thisYearEnd},
        {"LastYear", u"上年", lastYearBegin, lastYearEnd},
    };
    for (const auto &r : ranges)
        RegisterDateRange(QString::fromLatin1(r.code), services.Translate(QString::fromUtf16(r.caption)),
                          r.begin, r.end);
    return true;
}

// Stops at the first match; when no code matches, the record keeps whatever the caller put in it,
// such as the default Index of -1.
void FindDateRangeByCode(const QString &code, TDatetimeRangeType &record)
{
    for (const TDatetimeRangeType &r : DatetimeRangeTypeList())
        if (r.Code == code) {
            record = r;
            return;
        }
}

void ClearDateRanges()
{
    DatetimeRangeTypeList().clear();
}
