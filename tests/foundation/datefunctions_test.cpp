/*
 * Checks the date helpers on TDateTime, a double holding the day number counted from 1899-12-30
 * with the time of day as its fraction. Encoding, decoding, period boundaries, text parsing and
 * formatting, birthdays, durations and unit steps are covered. Helpers that need the clock,
 * translation or unit codes get them through TDateServices callbacks, so each test fixes its own
 * "now" or word list. MarkBirthdays is also checked to restore the current record and its
 * AfterScroll handler.
 */
#include "foundation/datefunctions.h"

#include "platform/dataset/clientdataset.h"

#include <gtest/gtest.h>

namespace {

TDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(y, m, d, h, n, s, ms);
}

// Formats to whole seconds only, so milliseconds never show in the expected strings.
std::string text(TDateTime t)
{
    return DateTimeToText(t).toStdString();
}

TEST(DateFunctions, EncodingMatchesTheStoredDayNumbers)
{
    EXPECT_EQ(at(1899, 12, 30), 0.0);
    // Day 0 is 1899-12-30, so 1 January 1900 is day 2. Noon adds 0.5.
    EXPECT_EQ(at(1900, 1, 1), 2.0);
    EXPECT_EQ(at(2022, 8, 23), 44796.0);
    EXPECT_DOUBLE_EQ(at(2022, 8, 23, 12), 44796.5);
    // For a negative value, the integer part picks the day and the fraction counts forward. So
    // -1.25 is day -1, 29 December, plus 0.25 of a day, which is 06:00.
    EXPECT_EQ(at(1899, 12, 29, 6), -1.25); // before the epoch the fraction still counts forward
    const TDateTimeParts p = DecodeDateTime(-1.25);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
    EXPECT_EQ(text(at(2024, 2, 29, 23, 59, 59, 999)), "2024-02-29 23:59:59");
    EXPECT_EQ(DecodeDateTime(at(2024, 2, 29, 23, 59, 59, 999)).msec, 999);
    EXPECT_EQ(EncodeDateTime(2023, 2, 29), 0.0); // invalid
}

TEST(DateFunctions, RangeCalendarFunctions)
{
    // Weeks run Monday to Sunday, so Sunday the 21st belongs to the week that starts Monday the
    // 15th.
    const TDateTime sunday = at(2022, 8, 21, 14);
    const TDateTime monday = at(2022, 8, 15, 9, 30);
    const struct {
        const char *name;
        TDateTime got;
        const char *expected;
    } cases[] = {
        {"BeginOfDay", BeginOfDay(sunday), "2022-08-21 00:00:00"},
        {"EndOfDay", EndOfDay(sunday), "2022-08-21 23:59:59"},
        {"BeginOfWeek Sunday", BeginOfWeek(sunday), "2022-08-15 00:00:00"},
        {"EndOfWeek Sunday", EndOfWeek(sunday), "2022-08-21 23:59:59"},
        {"BeginOfWeek Monday", BeginOfWeek(monday), "2022-08-15 00:00:00"},
        {"EndOfWeek Monday", EndOfWeek(monday), "2022-08-21 23:59:59"},
        {"BeginOfMonth", BeginOfMonth(at(2024, 2, 10)), "2024-02-01 00:00:00"},
        {"EndOfMonth leap", EndOfMonth(at(2024, 2, 10)), "2024-02-29 23:59:59"},
        {"EndOfMonth", EndOfMonth(at(2023, 2, 10)), "2023-02-28 23:59:59"},
        {"BeginOfQuarter", BeginOfQuarter(at(2022, 5, 10)), "2022-04-01 00:00:00"},
        {"EndOfQuarter", EndOfQuarter(at(2022, 5, 10)), "2022-06-30 23:59:59"},
        {"EndOfQuarter Q4", EndOfQuarter(at(2022, 11, 1)), "2022-12-31 23:59:59"},
        {"BeginOfYear", BeginOfYear(at(2022, 5, 10)), "2022-01-01 00:00:00"},
        {"EndOfYear", EndOfYear(at(2022, 5, 10)), "2022-12-31 23:59:59"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.got), c.expected);
    }
    // The day ends on a whole second: no milliseconds.
    EXPECT_EQ(DecodeDateTime(EndOfDay(sunday)).msec, 0);
}

TEST(DateFunctions, TextFormsAndSmallHelpers)
{
    EXPECT_EQ(DateToYMDText(at(2022, 8, 3, 15, 30)), QStringLiteral("2022-08-03"));
    EXPECT_EQ(DateTimeToText(at(2022, 8, 3, 5, 4, 3)), QStringLiteral("2022-08-03 05:04:03"));
    // Names are indexed from Sunday at 0 to Saturday at 6, and 0 and 6 are the weekend. An index
    // outside 0..6 gives only the common prefix.
    const char16_t *names[] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(GetWeekdayName(i), QString::fromUtf16(names[i]));
        EXPECT_EQ(IsWeekendIndex(i), i == 0 || i == 6);
    }
    EXPECT_EQ(GetWeekdayName(7), QStringLiteral("星期"));
    EXPECT_EQ(GetWeekdayName(-1), QStringLiteral("星期"));
    EXPECT_EQ(GetYearOf(at(1999, 12, 31, 23)), 1999);

    // The sign follows second minus first, and only whole days count. For example, from noon on
    // the 23rd to midnight on the 25th is 1.5 days, which gives 1.
    EXPECT_EQ(DaysBetweenSigned(at(2022, 8, 25), at(2022, 8, 23)), -2);
    EXPECT_EQ(DaysBetweenSigned(at(2022, 8, 23), at(2022, 8, 25)), 2);
    EXPECT_EQ(DaysBetweenSigned(at(2022, 8, 23, 12), at(2022, 8, 25)), 1); // whole days only
    EXPECT_EQ(DaysBetweenSigned(at(2022, 8, 23), at(2022, 8, 23, 23, 59, 59)), 0);
    EXPECT_EQ(DaysBetweenSigned(at(2021, 1, 1), at(2022, 1, 1)), 365);
}

TEST(DateFunctions, TryTextToDateTimeTable)
{
    const struct {
        QVariant value;
        const char *expected; // nullptr: refused
    } cases[] = {
        {QStringLiteral("20220823"), "2022-08-23 00:00:00"},
        {QStringLiteral("202208231530"), "2022-08-23 15:30:00"},
        {QStringLiteral("20220823153045"), "2022-08-23 15:30:45"},
        {QStringLiteral("2022082315"), nullptr}, // "2022-08-23 15" has no minutes
        {QStringLiteral("2022"), nullptr},
        {QStringLiteral("20221341"), nullptr},
        {QStringLiteral("2022-08-23"), "2022-08-23 00:00:00"},
        {QStringLiteral("2022-8-3"), "2022-08-03 00:00:00"},
        {QStringLiteral(" 2022-08-23 15:30 "), "2022-08-23 15:30:00"},
        {QStringLiteral("2022-08-23 15:30:05"), "2022-08-23 15:30:05"},
        {QStringLiteral("2022-08-23T15:30:05.250"), "2022-08-23 15:30:05"},
        {QStringLiteral("15:30:05"), "1899-12-30 15:30:05"},
        {QStringLiteral("22-08-23"), "2022-08-23 00:00:00"},
        {QStringLiteral("2022-02-30"), nullptr},
        {QStringLiteral("2022-08-23 25:00"), nullptr},
        {QStringLiteral("abc"), nullptr},
        {QStringLiteral("today"), nullptr},
        {QString(), nullptr},
        {QStringLiteral("2022/08/23"), nullptr},
        {QVariant(), nullptr},
        {QVariant(44796.5), "2022-08-23 12:00:00"},
        {QVariant(QDate(2022, 8, 23)), "2022-08-23 00:00:00"},
        {QVariant(QDateTime(QDate(2022, 8, 23), QTime(1, 2, 3), Qt::UTC)), "2022-08-23 01:02:03"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        TDateTime value = -99;
        const bool ok = TryTextToDateTime(c.value, value);
        EXPECT_EQ(ok, c.expected != nullptr);
        // The output is checked only when parsing succeeds. The value on failure is not asserted.
        if (ok && c.expected) {
            EXPECT_EQ(text(value), c.expected);
        }
    }
    TDateTime ms = 0;
    ASSERT_TRUE(TryTextToDateTime(QStringLiteral("2022-08-23 15:30:05.250"), ms));
    EXPECT_EQ(DecodeDateTime(ms).msec, 250);
}

TEST(DateFunctions, Birthdays)
{
    const struct {
        TDateTime birth, today;
        bool expected;
    } cases[] = {
        {at(1990, 8, 23), at(2022, 8, 23, 10), true}, {at(1990, 8, 23), at(2022, 8, 24), false},
        {at(1992, 2, 29), at(2023, 2, 28), true}, // no 29 February this year
        {at(1992, 2, 29), at(2023, 3, 1), false},     {at(1992, 2, 29), at(2024, 2, 29), true},
        {at(1992, 2, 29), at(2024, 2, 28), false}, // a leap year has the day itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(text(c.today));
        EXPECT_EQ(IsBirthdayOn(c.birth, c.today), c.expected);
    }
    TDateServices services;
    // IsBirthdayToday takes "today" from services.computerNow rather than from the system clock
    // directly.
    services.computerNow = [] { return at(2023, 2, 28, 9); };
    EXPECT_TRUE(IsBirthdayToday(at(1992, 2, 29), services));
}

TEST(DateFunctions, MarkBirthdaysUsesTheComputersDateAndRestoresTheRecord)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("Name"), TFieldType::String, 20);
    ds.FieldDefs().Add(QStringLiteral("BirthDate"), TFieldType::Date);
    ds.FieldDefs().Add(QStringLiteral("IsBirthday"), TFieldType::Boolean);
    ds.CreateDataSet();
    // Record 2 never gets a BirthDate, because the loop skips i == 1, so its 0 is never written.
    const TDateTime births[] = {at(1990, 5, 1), 0, at(1980, 5, 1), at(1980, 5, 2)};
    for (int i = 0; i < 4; ++i) {
        ds.Append();
        ds.FieldByName(u"Name").SetAsString(QString::number(i));
        if (i != 1)
            ds.FieldByName(u"BirthDate").SetAsDateTime(births[i]);
        ds.Post();
    }
    ds.SetRecNo(2);
    int scrolls = 0;
    ds.AfterScroll = [&scrolls](TClientDataSet &) { ++scrolls; };
    TDateServices services;
    services.computerNow = [] { return at(2022, 5, 1, 8); };
    // MarkBirthdays returns how many records it flagged: records 1 and 3, born on 1 May. It puts
    // back record 2 as current and its AfterScroll handler.
    EXPECT_EQ(MarkBirthdays(ds, services), 2);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_TRUE(ds.AfterScroll != nullptr);
    const bool flags[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        ds.SetRecNo(i + 1);
        EXPECT_EQ(ds.FieldByName(u"IsBirthday").AsBoolean(), flags[i]) << i;
    }

    TClientDataSet none;
    none.FieldDefs().Add(QStringLiteral("Name"), TFieldType::String, 20);
    none.CreateDataSet();
    // A dataset without the birth date fields marks nothing and returns 0.
    EXPECT_EQ(MarkBirthdays(none, services), 0);
}

TEST(DateFunctions, DurationText)
{
    TDateServices services;
    // Each unit word is passed through services.translate, which here wraps it in angle brackets
    // so the calls are visible.
    services.translate = [](const QString &s) { return QStringLiteral("<") + s + QStringLiteral(">"); };
    QString out;
    // The absolute difference is split into days, hours, minutes and seconds, and zero parts are
    // left out. For example, 2 h 0 min 5 s gives only hours and seconds. A difference under one
    // second gives empty text. The result is both returned and stored in out.
    EXPECT_EQ(DurationText(out, at(2022, 1, 1), at(2022, 1, 2, 1, 1, 1), services),
              QStringLiteral("1 <天>1 <小时>1 <分钟>1 <秒>"));
    EXPECT_EQ(out, QStringLiteral("1 <天>1 <小时>1 <分钟>1 <秒>"));
    EXPECT_EQ(DurationText(out, at(2022, 1, 2, 1, 1, 1), at(2022, 1, 1), services),
              QStringLiteral("1 <天>1 <小时>1 <分钟>1 <秒>")); // absolute
    EXPECT_EQ(DurationText(out, at(2022, 1, 1), at(2022, 1, 1, 2, 0, 5), services),
              QStringLiteral("2 <小时>5 <秒>"));
    EXPECT_EQ(DurationText(out, at(2022, 1, 1), at(2022, 1, 1), services), QString());
    EXPECT_EQ(DurationText(out, at(2022, 1, 1), at(2022, 1, 1, 0, 0, 0, 900), services), QString());
}

TEST(DateFunctions, IncDateTimeByUnit)
{
    TDateServices services;
    const QStringList codes = {QString(),
                               QStringLiteral("Second"),
                               QStringLiteral("Minute"),
                               QStringLiteral("Hour"),
                               QStringLiteral("Day"),
                               QStringLiteral("Month"),
                               QStringLiteral("Year")};
    // Unit numbers are mapped to codes through this callback, and a number with no code leaves the
    // time unchanged.
    services.timeUnitCode = [codes](int no) { return no >= 0 && no < codes.size() ? codes[no] : QString(); };
    const TDateTime t = at(2024, 1, 31, 23, 59, 30);
    const struct {
        int unit, n;
        const char *expected;
    } cases[] = {
        {1, 45, "2024-02-01 00:00:15"},  {2, -60, "2024-01-31 22:59:30"}, {3, 1, "2024-02-01 00:59:30"},
        {4, 30, "2024-03-01 23:59:30"},  {5, 1, "2024-02-29 23:59:30"},   {6, 1, "2025-01-31 23:59:30"},
        {5, -13, "2022-12-31 23:59:30"}, {0, 5, "2024-01-31 23:59:30"},   {99, 5, "2024-01-31 23:59:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(text(IncDateTimeByUnit(c.unit, c.n, t, services)), c.expected);
    }
    // Adding a year to 29 February 2024 clamps to 28 February 2025.
    EXPECT_EQ(text(IncDateTimeByUnitCode(QStringLiteral("Year"), 1, at(2024, 2, 29))), "2025-02-28 00:00:00");
}

TEST(DateFunctions, DateFieldTextOfNullIs1970)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("D"), TFieldType::DateTime);
    ds.CreateDataSet();
    ds.Append();
    // A null date field formats as 1970-01-01 rather than as day 0.
    EXPECT_EQ(DateFieldText(ds.FieldByName(u"D")), QStringLiteral("1970-01-01"));
    ds.FieldByName(u"D").SetAsDateTime(at(2022, 8, 23, 15));
    EXPECT_EQ(DateFieldText(ds.FieldByName(u"D")), QStringLiteral("2022-08-23"));
}

} // namespace
