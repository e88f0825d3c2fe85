/*
 * Converts between TDateTime, a double counting days from a fixed epoch day with the time of day
 * as a fraction, and QDate, calendar parts and text. compose and DecodeDateTime map between the
 * double and a date plus milliseconds of day. toStamp and fromStamp turn that into linear
 * milliseconds for arithmetic. Text parsing accepts dash dates and colon times, plus compact digit
 * stamps that are first punctuated and then parsed. The birthday, duration and unit-step routines
 * take a TDateServices, whose optional hooks supply the current time, unit translation and unit
 * codes.
 */
#include "foundation/datefunctions.h"

#include "foundation/numberfunctions.h"
#include "foundation/recorditeration.h"
#include "platform/dataset/clientdataset.h"

#include <QDateTime>
#include <cmath>

namespace {

constexpr int64_t MsPerDay = 86400000;
// The end-of-period routines stop at the last whole second, not the last millisecond.
constexpr int64_t LastSecondOfDayMs = MsPerDay - 1000; // 23:59:59

int64_t epochJulianDay()
{
    return QDate(1899, 12, 30).toJulianDay();
}

// For day -1 at 06:00 the result is -1.25: before the epoch the fraction is subtracted.
TDateTime compose(const QDate &date, int64_t msOfDay)
{
    const double days = double(date.toJulianDay() - epochJulianDay());
    const double time = double(msOfDay) / double(MsPerDay);
    // Before the epoch the fraction still counts forward from midnight, as stored by the platform.
    return days >= 0 ? days + time : days - time;
}

int64_t msOfDay(const TDateTimeParts &p)
{
    // Milliseconds since midnight; 01:00:00.000 gives 3600000.
    return ((int64_t(p.hour) * 60 + p.minute) * 60 + p.second) * 1000 + p.msec;
}

// Linear milliseconds since the epoch, for adding and subtracting times.
int64_t toStamp(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return (QDate(p.year, p.month, p.day).toJulianDay() - epochJulianDay()) * MsPerDay + msOfDay(p);
}

TDateTime fromStamp(int64_t stamp)
{
    // Floor division: stamp -1000 gives days -1 and ms 86399000, one second before the epoch day
    // ends.
    int64_t days = stamp / MsPerDay;
    int64_t ms = stamp % MsPerDay;
    if (ms < 0) {
        ms += MsPerDay;
        --days;
    }
    return compose(QDate::fromJulianDay(epochJulianDay() + days), ms);
}

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool parseDatePart(QStringView text, QDate &date)
{
    const QList<QStringView> parts = text.split(u'-');
    // Year up to 4 digits, month and day up to 2; signs, spaces and other characters are refused.
    if (parts.size() != 3 || !allDigits(parts[0]) || !allDigits(parts[1]) || !allDigits(parts[2]) ||
        parts[0].size() > 4 || parts[1].size() > 2 || parts[2].size() > 2)
        return false;
    int year = parts[0].toInt();
    // Two-digit years pivot at 50: "49" becomes 2049 and "50" becomes 1950. A three-digit year is
    // taken as written.
    if (parts[0].size() <= 2)
        year += year < 50 ? 2000 : 1900;
    date = QDate(year, parts[1].toInt(), parts[2].toInt());
    // QDate rejects impossible days such as 31 in a 30-day month.
    return date.isValid();
}

bool parseTimePart(QStringView text, int64_t &ms)
{
    const QList<QStringView> parts = text.split(u':');
    // Hours and minutes are required; seconds are optional.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int values[3] = {0, 0, 0};
    int msec = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QStringView part = parts[i];
        if (i == 2) {
            const qsizetype dot = part.indexOf(u'.');
            if (dot >= 0) {
                const QStringView fraction = part.mid(dot + 1);
                if (!allDigits(fraction) || fraction.size() > 3)
                    return false;
                // The fraction is padded on the right, so ".5" means 500 ms and ".05" means 50 ms.
                msec = fraction.toString().leftJustified(3, u'0').toInt();
                part = part.left(dot);
            }
        }
        if (!allDigits(part) || part.size() > 2)
            return false;
        values[i] = part.toInt();
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 59)
        return false;
    ms = ((int64_t(values[0]) * 60 + values[1]) * 60 + values[2]) * 1000 + msec;
    return true;
}

} // namespace

TDateTime TDateServices::ComputerNow() const
{
    // The hook replaces the clock when set; otherwise local time is used.
    if (computerNow)
        return computerNow();
    const QDateTime now = QDateTime::currentDateTime();
    return compose(now.date(), now.time().msecsSinceStartOfDay());
}

QString TDateServices::Translate(const QString &text) const
{
    return translate ? translate(text) : text;
}

TDateServices &DateServices()
{
    // A single shared instance is created on first use, and its hooks apply to every caller that
    // uses it.
    static TDateServices services;
    return services;
}

bool TryEncodeDateTime(const TDateTimeParts &p, TDateTime &value)
{
    // Every part is range-checked; on failure value is left untouched.
    const QDate date(p.year, p.month, p.day);
    if (!date.isValid() || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 ||
        p.second > 59 || p.msec < 0 || p.msec > 999)
        return false;
    value = compose(date, msOfDay(p));
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    // Invalid parts yield 0, the epoch itself.
    TDateTime value = 0;
    TryEncodeDateTime({year, month, day, hour, minute, second, msec}, value);
    return value;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    // NaN and infinities decode to default-constructed parts.
    if (!std::isfinite(value))
        return {};
    int64_t days = int64_t(std::trunc(value));
    // The fraction is taken as a magnitude, matching compose. When rounding reaches a full day, as
    // for 2.9999999999, ms becomes 0 and the day moves to 3.
    int64_t ms = std::llround(std::fabs(value - double(days)) * double(MsPerDay));
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        days += value >= 0 ? 1 : -1;
    }
    const QDate date = QDate::fromJulianDay(epochJulianDay() + days);
    TDateTimeParts p;
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.msec = int(ms % 1000);
    return p;
}

TDateTime DateTimeFromQDate(const QDate &date)
{
    // An invalid date gives 0.
    return date.isValid() ? compose(date, 0) : 0;
}

QDate DateOf(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return QDate(p.year, p.month, p.day);
}

TDateTime IncMonth(TDateTime value, int months)
{
    const TDateTimeParts p = DecodeDateTime(value);
    // QDate::addMonths clamps the day, so the 31st plus one month lands on the last day of a
    // shorter month. The time of day is kept.
    return compose(QDate(p.year, p.month, p.day).addMonths(months), msOfDay(p));
}

TDateTime IncMilliseconds(TDateTime value, int64_t ms)
{
    return fromStamp(toStamp(value) + ms);
}

TDateTime BeginOfDay(TDateTime t)
{
    return compose(DateOf(t), 0);
}

TDateTime EndOfDay(TDateTime t)
{
    return compose(DateOf(t), LastSecondOfDayMs);
}

TDateTime BeginOfWeek(TDateTime t)
{
    const QDate date = DateOf(t);
    // For a Wednesday, dayOfWeek 3 gives addDays(-2).
    return compose(date.addDays(1 - date.dayOfWeek()), 0); // dayOfWeek: Monday 1 .. Sunday 7
}

TDateTime EndOfWeek(TDateTime t)
{
    const QDate date = DateOf(t);
    return compose(date.addDays(7 - date.dayOfWeek()), LastSecondOfDayMs);
}

TDateTime BeginOfMonth(TDateTime t)
{
    const QDate date = DateOf(t);
    return compose(QDate(date.year(), date.month(), 1), 0);
}

TDateTime EndOfMonth(TDateTime t)
{
    const QDate date = DateOf(t);
    return compose(QDate(date.year(), date.month(), date.daysInMonth()), LastSecondOfDayMs);
}

TDateTime BeginOfQuarter(TDateTime t)
{
    const QDate date = DateOf(t);
    // Month 5 gives (4 / 3) × 3 + 1 = 4, the first month of its quarter.
    return compose(QDate(date.year(), (date.month() - 1) / 3 * 3 + 1, 1), 0);
}

TDateTime EndOfQuarter(TDateTime t)
{
    const QDate date = DateOf(t);
    // Month 5 gives 6, the last month of its quarter; its day count then ends the quarter.
    const QDate first(date.year(), (date.month() - 1) / 3 * 3 + 3, 1);
    return compose(QDate(first.year(), first.month(), first.daysInMonth()), LastSecondOfDayMs);
}

TDateTime BeginOfYear(TDateTime t)
{
    return compose(QDate(DateOf(t).year(), 1, 1), 0);
}

TDateTime EndOfYear(TDateTime t)
{
    return compose(QDate(DateOf(t).year(), 12, 31), LastSecondOfDayMs);
}

QString DateToYMDText(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return QStringLiteral("%1-%2-%3")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'));
}

QString DateTimeToText(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return DateToYMDText(t) + QStringLiteral(" %1:%2:%3")
                                  .arg(p.hour, 2, 10, QLatin1Char('0'))
                                  .arg(p.minute, 2, 10, QLatin1Char('0'))
                                  .arg(p.second, 2, 10, QLatin1Char('0'));
}

QString DateFieldText(const TField &field)
{
    // A null field gives a fixed fallback text, not an empty one.
    return field.IsNull() ? QStringLiteral("1970-01-01") : DateToYMDText(field.AsDateTime());
}

QString GetWeekdayName(int dayIndex)
{
    static const char16_t *const Days[7] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    QString name = QStringLiteral("星期");
    // An index outside 0..6 gives only the prefix.
    if (dayIndex >= 0 && dayIndex <= 6)
        name += QString::fromUtf16(Days[dayIndex]);
    return name;
}

bool IsWeekendIndex(int dayIndex)
{
    // Indices 0 and 6 are the two ends of the 0..6 range used by GetWeekdayName.
    return dayIndex == 0 || dayIndex == 6;
}

int GetYearOf(TDateTime t)
{
    return DecodeDateTime(t).year;
}

int DaysBetweenSigned(TDateTime a, TDateTime b)
{
    const int64_t span = toStamp(b) - toStamp(a);
    // Whole days toward zero: a span of minus 36 hours gives -1, not -2.
    const int64_t days = (span < 0 ? -span : span) / MsPerDay;
    return int(span < 0 ? -days : days);
}

bool TryParseDateTimeText(QStringView raw, TDateTime &value)
{
    const QStringView text = raw.trimmed();
    // Time-only text keeps this default day, and date-only text gets midnight.
    QDate date(1899, 12, 30);
    int64_t ms = 0;
    if (text.contains(u'-')) {
        qsizetype split = text.indexOf(u' ');
        const qsizetype t = text.indexOf(u'T');
        // The date part ends at the first space, or at a 'T' that comes earlier.
        if (split < 0 || (t >= 0 && t < split))
            split = t;
        if (!parseDatePart(split < 0 ? text : text.left(split), date))
            return false;
        if (split >= 0 && !parseTimePart(text.mid(split + 1).trimmed(), ms))
            return false;
    } else if (!parseTimePart(text, ms)) {
        return false;
    }
    value = compose(date, ms);
    return true;
}

bool TryTextToDateTime(const QVariant &value, TDateTime &result)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        result = compose(dt.date(), dt.time().msecsSinceStartOfDay());
        return dt.isValid();
    }
    case QMetaType::QDate:
        result = DateTimeFromQDate(value.toDate());
        return value.toDate().isValid();
    case QMetaType::Double:
    case QMetaType::Float:
        result = value.toDouble();
        return std::isfinite(result);
    default:
        break;
    }
    const QString text = value.toString();
    // Ten digits become "YYYY-MM-DD HH", whose single-part time is refused. Twelve or fourteen
    // digits parse fully, and four digits without a dash fail as a time.
    if (IsInt64Text(text)) {
        // A compact stamp: YYYY, then MM, DD, HH, NN and SS as far as the text goes.
        static const char16_t Separators[] = {u'-', u'-', u' ', u':', u':'};
        QString punctuated = text.left(4);
        for (int i = 0; i < 5 && text.size() > 4 + 2 * i; ++i)
            punctuated += QChar(Separators[i]) + text.mid(4 + 2 * i, 2);
        return TryParseDateTimeText(punctuated, result);
    }
    bool hasDigit = false;
    for (QChar c : text)
        hasDigit = hasDigit || (c >= u'0' && c <= u'9');
    // Text without any digit is refused before parsing.
    return hasDigit && TryParseDateTimeText(text, result);
}

bool IsBirthdayOn(TDateTime birthDate, TDateTime today)
{
    const QDate now = DateOf(today);
    QDate birth = DateOf(birthDate);
    if (!QDate::isValid(now.year(), birth.month(), birth.day()))
        birth = birth.addDays(-1); // 29 February counts on 28 February
    return birth.month() == now.month() && birth.day() == now.day();
}

bool IsBirthdayToday(TDateTime birthDate, const TDateServices &services)
{
    return IsBirthdayOn(birthDate, services.ComputerNow());
}

int MarkBirthdays(TClientDataSet &dataSet, const TDateServices &services)
{
    // Without a birth-date field the dataset is left untouched and 0 is returned.
    TField *birth = dataSet.FindField(u"BirthDate");
    if (!birth)
        return 0;
    TField *flag = dataSet.FindField(u"IsBirthday");
    const TDateTime today = services.ComputerNow();
    TRecNoRestoreScope restore(dataSet);
    int count = 0;
    TRecordWalk walk(dataSet);
    while (NextRecordNoControls(walk)) {
        // Every record is put into edit even when there is no flag field. A null birth date never
        // counts.
        dataSet.Edit();
        const bool isBirthday = !birth->IsNull() && IsBirthdayOn(birth->AsDateTime(), today);
        if (flag)
            flag->SetAsBoolean(isBirthday);
        count += isBirthday ? 1 : 0;
    }
    // Posts the edit left open on the last record.
    dataSet.CheckBrowseMode();
    return count;
}

QString DurationText(QString &text, TDateTime start, TDateTime end, const TDateServices &services)
{
    // The sign of the span is dropped and seconds are truncated. Units with a zero count are
    // skipped, so equal times give empty text.
    int64_t span = toStamp(end) - toStamp(start);
    const int64_t s = (span < 0 ? -span : span) / 1000;
    const struct {
        int64_t count;
        const char16_t *unit;
    } parts[] = {{s / 86400, u"天"}, {s % 86400 / 3600, u"小时"}, {s % 3600 / 60, u"分钟"}, {s % 60, u"秒"}};
    text.clear();
    for (const auto &part : parts)
        if (part.count > 0)
            text += QString::number(part.count) + QLatin1Char(' ') +
                    services.Translate(QString::fromUtf16(part.unit));
    return text;
}

TDateTime IncDateTimeByUnitCode(const QString &unitCode, int n, TDateTime t)
{
    if (unitCode == QLatin1String("Second"))
        return IncMilliseconds(t, int64_t(n) * 1000);
    if (unitCode == QLatin1String("Minute"))
        return IncMilliseconds(t, int64_t(n) * 60 * 1000);
    if (unitCode == QLatin1String("Hour"))
        return IncMilliseconds(t, int64_t(n) * 3600 * 1000);
    // Days are added as milliseconds, so the time of day is unchanged.
    if (unitCode == QLatin1String("Day"))
        return IncMilliseconds(t, int64_t(n) * MsPerDay);
    if (unitCode == QLatin1String("Month"))
        return IncMonth(t, n);
    // A year step is twelve month steps, so the day is clamped the way IncMonth clamps it.
    if (unitCode == QLatin1String("Year"))
        return IncMonth(t, n * 12);
    // An unknown code returns t unchanged.
    return t;
}

TDateTime IncDateTimeByUnit(int unitNo, int n, TDateTime t, const TDateServices &services)
{
    // Without the unit-code hook the code is empty, so t comes back unchanged.
    return IncDateTimeByUnitCode(services.timeUnitCode ? services.timeUnitCode(unitNo) : QString(), n, t);
}
