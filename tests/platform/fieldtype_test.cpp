// Exact value types behind the fields: Currency, decimals and date-times.
#include "platform/dataset/fieldtype.h"

#include <QDate>

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

TEST(FieldType, CodesMapBothWaysAndUnknownCodesAreRefused)
{
    for (int code = 0; code < 256; ++code) {
        const auto t = FieldTypeFromCode(code);
        if (t) {
            EXPECT_EQ(int(*t), code);
            EXPECT_NE(FieldTypeName(*t), "Unknown");
        }
    }
    EXPECT_EQ(FieldTypeFromCode(37), TFieldType::FMTBcd);
    EXPECT_FALSE(FieldTypeFromCode(0));
    EXPECT_FALSE(FieldTypeFromCode(12));
    EXPECT_EQ(StorageClassOf(TFieldType::LongWord), TStorageClass::Int64);
    EXPECT_EQ(StorageClassOf(TFieldType::DateTime), TStorageClass::Double);
}

TEST(Currency, TextConversionIsExact)
{
    const struct {
        const char *text;
        std::optional<int64_t> raw;
        const char *back;
    } cases[] = {
        {"12.3456", 123456, "12.3456"},
        {"-0.5", -5000, "-0.5"},
        {"  7 ", 70000, "7"},
        {"+3.", 30000, "3"},
        {".25", 2500, "0.25"},
        {"0.00005", 1, "0.0001"},  // half away from zero
        {"-0.00005", -1, "-0.0001"},
        {"0.00004", 0, "0"},
        {"922337203685477.5807", std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
        {"-922337203685477.5808", std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
        {"922337203685477.5808", std::nullopt, nullptr},
        {"1e3", std::nullopt, nullptr},
        {"1,5", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {"-", std::nullopt, nullptr},
        {"1.2.3", std::nullopt, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = TCurrency::fromString(QString::fromLatin1(c.text));
        ASSERT_EQ(v.has_value(), c.raw.has_value());
        if (v) {
            EXPECT_EQ(v->raw, *c.raw);
            EXPECT_EQ(v->toString(), c.back);
        }
    }
    EXPECT_EQ(TCurrency::fromDouble(0.1 + 0.2).raw, 3000);
    EXPECT_EQ(TCurrency::fromDouble(-2.00005).raw, -20001);
}

TEST(Decimal, TextScaleAndOrdering)
{
    const auto d = TDecimal::fromString(u"123456.0000000000000001");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->scale, 16);
    EXPECT_EQ(d->toString(), "123456.0000000000000001");
    EXPECT_EQ(d->rescaled(2).toString(), "123456");
    EXPECT_EQ(TDecimal::fromString(u"-1.005")->rescaled(2).toString(), "-1.01");
    EXPECT_EQ(TDecimal::fromString(u"1.50")->toString(), "1.5");
    EXPECT_FALSE(TDecimal::fromString(u"abc"));
    EXPECT_FALSE(TDecimal::fromString(QString(39, u'9')));
    // Scaling up multiplies; a value that would pass 38 digits keeps its sign at 38 nines.
    EXPECT_EQ(TDecimal::fromString(u"-12.5")->rescaled(4).unscaled, -125000);
    const QString nines = QString(36, u'9');
    EXPECT_EQ(TDecimal::fromString(nines)->rescaled(2).toString(), nines); // at the limit: exact
    EXPECT_EQ(TDecimal::fromString(QStringLiteral("1") + QString(36, u'0'))->rescaled(2).toString(), QString(36, u'9') + u'.' + QString(2, u'9'));
    EXPECT_EQ(TDecimal::fromString(u"-1")->rescaled(38).toString(), QStringLiteral("-0.") + QString(38, u'9'));
    EXPECT_EQ(TDecimal::fromString(u"0.9")->rescaled(38).toString(), u"0.9");

    const struct {
        const char *a, *b;
        int cmp;
    } cases[] = {
        {"1.5", "1.50", 0}, {"-1.5", "-1.25", -1}, {"-0.5", "0.25", -1}, {"2", "1.9999999999999999", 1},
        {"0", "-0", 0},     {"-3", "-3.0001", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto ord = *TDecimal::fromString(QString::fromLatin1(c.a)) <=> *TDecimal::fromString(QString::fromLatin1(c.b));
        EXPECT_EQ(ord < 0 ? -1 : (ord > 0 ? 1 : 0), c.cmp);
    }
    EXPECT_EQ(TDecimal::fromDouble(2.675, 2).toString(), "2.68");
}

// A decimal reads as the double nearest its value (what the compiler makes of the same
// literal), both where the quotient of two exact numbers gives it and where it is too long
// for that (more than 2^53, or more than 22 digits after the point).
TEST(Decimal, ReadsAsTheNearestDouble)
{
    const struct {
        const char *text;
        double nearest;
    } cases[] = {
        {"123.45", 123.45},
        {"0.1", 0.1},
        {"-0.0005", -0.0005},
        {"87.5", 87.5},
        {"0", 0.0},
        {"9007199254740.992", 9007199254740.992},             // 2^53 thousandths: exact
        {"9007199254740.993", 9007199254740.993},             // one more: by its text
        {"0.3333333333333333333333", 0.3333333333333333333333}, // 22 decimals
        {"0.0000000000000000000000123", 1.23e-23},            // 25 decimals
        {"-12345678901234567890.1234", -12345678901234567890.1234},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = TDecimal::fromString(QString::fromLatin1(c.text));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->toDouble(), c.nearest);
    }
}

TEST(DateTimeValue, DaysSince1899AndText)
{
    const struct {
        const char *text;
        double value;
        const char *back;
    } cases[] = {
        {"1899-12-30", 0, "1899-12-30"},
        {"1900-01-01", 2, "1900-01-01"},
        {"2024-02-29 12:00:00", 45351.5, "2024-02-29 12:00:00"},
        {"1899-12-29 06:00:00", -1.25, "1899-12-29 06:00:00"}, // the fraction counts forward
        {"2024-1-5", 45296, "2024-01-05"},
        {"2024-01-05T13:05:07.250", 45296 + (13 * 3600 + 5 * 60 + 7.25) / 86400.0, "2024-01-05 13:05:07"},
        {"18:00:00", 0.75, "1899-12-30 18:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = TDateTimeValue::fromIsoText(QString::fromLatin1(c.text));
        ASSERT_TRUE(v);
        EXPECT_NEAR(*v, c.value, 1e-9);
        EXPECT_EQ(TDateTimeValue::toIsoText(*v, true), c.back);
    }
    for (const char *bad : {"2023-02-29", "2024-13-01", "24:00:00", "12:60", "2024-01-01x", "abc", ""})
        EXPECT_FALSE(TDateTimeValue::fromIsoText(QString::fromLatin1(bad))) << bad;
    // 23:59:59.9996 rounds to the next day's midnight, not to 24:00:00.
    const auto p = TDateTimeValue::split(1 - 0.0004 / 86400);
    EXPECT_EQ(p.day, 31);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(TDateTimeValue::toIsoText(0), "1899-12-30 00:00:00");
}

// The day count of a date as the calendar gives it: QDate's Julian day less 1899-12-30's,
// the fraction counting forward from midnight also before the epoch.
double CalendarDays(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    const qint64 days = QDate(y, mo, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    const double frac = (((h * 60.0 + mi) * 60 + s) * 1000 + ms) / 86400000.0;
    return days < 0 ? double(days) - frac : double(days) + frac;
}

TEST(DateTimeValue, DayCountsAgreeWithTheCalendar)
{
    const struct {
        int y, mo, d, h, mi, s, ms;
        double known; // the day count as the rules give it; NaN where only the calendar is compared
    } cases[] = {
        {1, 1, 1, 0, 0, 0, 0, -693593},
        {1, 12, 31, 23, 59, 59, 0, std::numeric_limits<double>::quiet_NaN()},
        {1899, 12, 30, 0, 0, 0, 0, 0},
        {1899, 12, 29, 6, 0, 0, 0, -1.25},
        {1899, 12, 31, 0, 0, 0, 0, 1},
        {1900, 2, 28, 0, 0, 0, 0, 60},
        {1900, 3, 1, 0, 0, 0, 0, 61}, // 1900 has no February 29
        {1600, 2, 29, 12, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()},
        {2000, 2, 29, 0, 0, 0, 0, 36585},
        {2000, 3, 1, 18, 0, 0, 0, 36586.75},
        {2024, 2, 29, 12, 0, 0, 0, 45351.5},
        {2100, 3, 1, 0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()},
        {2026, 12, 14, 13, 45, 30, 0, std::numeric_limits<double>::quiet_NaN()},
        {2024, 1, 5, 13, 5, 7, 250, 45296 + (13 * 3600 + 5 * 60 + 7.25) / 86400.0},
        {9999, 12, 31, 0, 0, 0, 0, 2958465},
        {9999, 12, 31, 23, 59, 59, 999, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << '-' << c.mo << '-' << c.d << ' ' << c.h << ':' << c.mi << ':' << c.s
                                        << '.' << c.ms);
        const double v = TDateTimeValue::fromDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        EXPECT_EQ(v, CalendarDays(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms));
        if (!std::isnan(c.known)) {
            EXPECT_NEAR(v, c.known, 1e-9);
        }
    }
    // Every day of every year the calendar holds, with the day before and after each month.
    for (int y = 1; y <= 9999; ++y) {
        for (int mo = 1; mo <= 12; ++mo) {
            for (int d = 0; d <= 32; ++d) {
                ASSERT_EQ(TDateTimeValue::isValidDate(y, mo, d), QDate::isValid(y, mo, d)) << y << '-' << mo << '-' << d;
                if (QDate::isValid(y, mo, d)) {
                    ASSERT_EQ(TDateTimeValue::fromDateTime(y, mo, d), CalendarDays(y, mo, d)) << y << '-' << mo << '-' << d;
                }
            }
        }
    }
    for (const auto &[y, mo, d] : {std::tuple{0, 1, 1}, {-1, 12, 31}, {10000, 1, 1}, {2024, 0, 1}, {2024, 13, 1}})
        EXPECT_FALSE(TDateTimeValue::isValidDate(y, mo, d)) << y << '-' << mo << '-' << d;
    // Days outside the years 1..9999 still count as the calendar counts them.
    EXPECT_EQ(TDateTimeValue::fromDateTime(10000, 1, 1), CalendarDays(10000, 1, 1));
    EXPECT_EQ(TDateTimeValue::fromDateTime(-1, 12, 31), CalendarDays(-1, 12, 31));
}

} // namespace
