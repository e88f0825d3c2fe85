/*
 * Holds the value rules behind the field types: each type's storage class, type codes and names
 * checked against one table, fixed-point text for TCurrency (an int64 count printed at four
 * places) and TDecimal (a 128-bit unscaled value with a scale of up to 38), and date-times as days
 * since 1899-12-30 with the time of day as the fraction. Both fixed-point types parse through
 * parseFixed and print through fixedToString. The Pow10 tables serve rescaling, comparison and
 * double conversion. Date-time text becomes a day count through DaysFromCivil, or through QDate
 * for out-of-range dates, and turns back into parts through split.
 */
#include "platform/dataset/fieldtype.h"

#include <QDate>
#include <array>
#include <cmath>
#include <limits>

TStorageClass StorageClassOf(TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::Shortint:
    case TFieldType::Byte:
    case TFieldType::AutoInc:
        return TStorageClass::Int32;
    case TFieldType::Largeint:
    case TFieldType::LongWord:
        return TStorageClass::Int64;
    case TFieldType::Boolean:
        return TStorageClass::Bool;
    case TFieldType::Float:
    case TFieldType::Single:
    case TFieldType::Extended:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return TStorageClass::Double;
    case TFieldType::Currency:
        return TStorageClass::Currency;
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
        return TStorageClass::Decimal;
    case TFieldType::Blob:
        return TStorageClass::Bytes;
    case TFieldType::Unknown:
    case TFieldType::String:
    case TFieldType::WideString:
    case TFieldType::Memo:
    case TFieldType::WideMemo:
        return TStorageClass::Text;
    }
    // This line is reached only by a value outside the enumerators, such as one cast from an int;
    // such a value is treated as text, like Unknown.
    return TStorageClass::Text;
}

namespace {
struct TTypeName {
    TFieldType type;
    const char *name;
};
// One table drives both the code check and the names.
constexpr TTypeName TypeNames[] = {
    {TFieldType::String, "String"},     {TFieldType::Smallint, "Smallint"},   {TFieldType::Integer, "Integer"},
    {TFieldType::Word, "Word"},         {TFieldType::Boolean, "Boolean"},     {TFieldType::Float, "Float"},
    {TFieldType::Currency, "Currency"}, {TFieldType::BCD, "BCD"},             {TFieldType::Date, "Date"},
    {TFieldType::Time, "Time"},         {TFieldType::DateTime, "DateTime"},   {TFieldType::AutoInc, "AutoInc"},
    {TFieldType::Blob, "Blob"},         {TFieldType::Memo, "Memo"},           {TFieldType::WideString, "WideString"},
    {TFieldType::Largeint, "Largeint"}, {TFieldType::FMTBcd, "FMTBcd"},       {TFieldType::WideMemo, "WideMemo"},
    {TFieldType::LongWord, "LongWord"}, {TFieldType::Shortint, "Shortint"},   {TFieldType::Byte, "Byte"},
    {TFieldType::Extended, "Extended"}, {TFieldType::Single, "Single"},
};

using u128 = unsigned __int128;

// The powers of ten a TDecimal's scale spans, and the largest magnitude that each can scale
// up without passing 38 digits: a cell read or converted asks for them, and computing them
// anew (38 products and a division of 128 bits) cost more than the rest of the conversion.
constexpr int MaxDecimalDigits = 38;
// 10^38 still fits a signed 128-bit integer, whose largest value is about 1.7 × 10^38, so the
// table runs 0..38 without overflow.
constexpr std::array<__int128, MaxDecimalDigits + 1> Pow10 = [] {
    std::array<__int128, MaxDecimalDigits + 1> t{};
    t[0] = 1;
    for (size_t i = 1; i < t.size(); ++i)
        t[i] = t[i - 1] * 10;
    return t;
}();
constexpr std::array<__int128, MaxDecimalDigits + 1> MaxOverPow10 = [] {
    std::array<__int128, MaxDecimalDigits + 1> t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = (Pow10[MaxDecimalDigits] - 1) / Pow10[i];
    return t;
}();

__int128 pow10i(int n)
{
    // Exponents 0..38 come from the table; a negative n skips the loop and gives 1.
    if (n >= 0 && n <= MaxDecimalDigits)
        return Pow10[size_t(n)];
    __int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Largest magnitude a TDecimal holds: 38 nines.
constexpr __int128 maxDecimal()
{
    return Pow10[MaxDecimalDigits] - 1;
}

QString unsignedToString(u128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    // The largest unsigned 128-bit value has 39 digits, so 48 chars hold any value; the digits are
    // written from the end backwards.
    char buf[48];
    int i = 48;
    while (v) {
        buf[--i] = char('0' + int(v % 10));
        v /= 10;
    }
    return QString::fromLatin1(buf + i, 48 - i);
}

// "digits[.digits]" with an optional sign, at most maxScale kept after the point
// (rounded half away from zero); nullopt on bad text or overflow of `limit`.
struct TParsedNumber {
    bool negative = false;
    u128 unscaled = 0;
    int scale = 0;
};

// Only fraction digits past maxScale are dropped, and only the first of them decides rounding. At
// two places "2.675" builds 267 and rounds to 268 on the 5, while "1.2349" stays 123 because its
// first dropped digit is 4. ".5" and "1." are accepted; a lone sign or a lone point is not.
std::optional<TParsedNumber> parseFixed(QStringView text, int maxScale, u128 limit)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    TParsedNumber r;
    qsizetype i = 0;
    if (text[0] == u'+' || text[0] == u'-') {
        r.negative = text[0] == u'-';
        ++i;
    }
    bool anyDigit = false;
    bool point = false;
    bool roundUp = false;
    bool dropped = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        anyDigit = true;
        const int d = c.unicode() - u'0';
        if (point && r.scale >= maxScale) {
            if (!dropped) {
                roundUp = d >= 5;
                dropped = true;
            }
            continue;
        }
        // unscaled × 10 + d stays within limit exactly when unscaled ≤ (limit − d) / 10. The test
        // runs before the multiply, so the 128-bit value cannot wrap.
        if (r.unscaled > (limit - u128(d)) / 10)
            return std::nullopt;
        r.unscaled = r.unscaled * 10 + u128(d);
        if (point)
            ++r.scale;
    }
    if (!anyDigit)
        return std::nullopt;
    if (roundUp) {
        // Rounding up can cross the limit too: at limit itself, adding one would pass it.
        if (r.unscaled >= limit)
            return std::nullopt;
        ++r.unscaled;
    }
    return r;
}

QString fixedToString(bool negative, u128 magnitude, int scale)
{
    QString digits = unsignedToString(magnitude);
    QString out;
    if (scale > 0) {
        // Left-pads so that at least one integer digit remains: magnitude 5 at scale 4 becomes
        // "00005" and prints as "0.0005".
        if (digits.size() <= scale)
            digits = QString(scale - digits.size() + 1, u'0') + digits;
        QString intPart = digits.left(digits.size() - scale);
        QString frac = digits.mid(digits.size() - scale);
        // Trailing fraction zeros are trimmed: 12300 at scale 4 prints "1.23", and 20000 prints
        // "2".
        while (!frac.isEmpty() && frac.endsWith(u'0'))
            frac.chop(1);
        out = frac.isEmpty() ? intPart : intPart + u'.' + frac;
    } else {
        out = digits;
    }
    // A zero magnitude never prints a sign, so a negative zero reads "0".
    if (negative && magnitude != 0)
        out.prepend(u'-');
    return out;
}

constexpr int64_t JulianDayOfEpoch = 2415019; // 1899-12-30
constexpr int64_t MsPerDay = 86400000;
} // namespace

std::optional<TFieldType> FieldTypeFromCode(int code)
{
    for (const TTypeName &t : TypeNames)
        if (int(t.type) == code)
            return t.type;
    return std::nullopt;
}

QString FieldTypeName(TFieldType type)
{
    for (const TTypeName &t : TypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return QStringLiteral("Unknown");
}

// ---- TCurrency --------------------------------------------------------------

TCurrency TCurrency::fromDouble(double v)
{
    const double scaled = std::round(v * double(Scale)); // std::round: half away from zero
    // Outside about ±9.2e18 the value saturates to the int64 extremes. NaN fails both comparisons,
    // and since scaled < 0 is also false, it ends at the positive maximum.
    if (!(scaled >= -9.2e18 && scaled <= 9.2e18))
        return TCurrency{scaled < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max()};
    return TCurrency{int64_t(scaled)};
}

std::optional<TCurrency> TCurrency::fromString(QStringView text)
{
    // The negative range reaches one further than the positive one.
    const u128 limit = u128(std::numeric_limits<int64_t>::max()) + 1;
    auto p = parseFixed(text, 4, limit);
    if (!p)
        return std::nullopt;
    u128 v = p->unscaled;
    // Scales the parsed value up to exactly four places: "1.5" parses as 15 at scale 1 and becomes
    // 15000.
    for (int s = p->scale; s < 4; ++s) {
        if (v > limit / 10)
            return std::nullopt;
        v *= 10;
    }
    // A negative value may reach 2^63, the magnitude of int64's minimum; a positive one stops at
    // 2^63 − 1.
    if (v > limit - (p->negative ? 0 : 1))
        return std::nullopt;
    return TCurrency{p->negative ? int64_t(-__int128(v)) : int64_t(v)};
}

QString TCurrency::toString() const
{
    const bool neg = raw < 0;
    const u128 mag = neg ? u128(-(__int128(raw))) : u128(raw);
    // Widening to __int128 before negating keeps int64's minimum from overflowing. The count
    // prints at four places, so -12345 gives "-1.2345".
    return fixedToString(neg, mag, 4);
}

// ---- TDecimal ---------------------------------------------------------------

std::optional<TDecimal> TDecimal::fromString(QStringView text)
{
    // The scale is the count of fraction digits as written, trailing zeros included: "1.50" is 150
    // at scale 2. At most 38 places are kept.
    auto p = parseFixed(text, 38, u128(maxDecimal()));
    if (!p)
        return std::nullopt;
    TDecimal d;
    d.unscaled = p->negative ? -__int128(p->unscaled) : __int128(p->unscaled);
    d.scale = uint8_t(p->scale);
    return d;
}

TDecimal TDecimal::fromDouble(double v, int scale)
{
    scale = std::clamp(scale, 0, 38);
    if (!std::isfinite(v) || v == 0)
        return TDecimal{0, uint8_t(scale)};
    // The 15 significant digits a double reliably holds, rounded from there:
    // 2.675 becomes 2.68 at two places, as the number reads, not 2.67 as its
    // binary fraction would give.
    const QString e = QString::number(std::fabs(v), 'e', 14); // "d.dddddddddddddde±x"
    const qsizetype ePos = e.indexOf(u'e');
    __int128 m = 0;
    for (qsizetype i = 0; i < ePos; ++i)
        if (e[i].isDigit())
            m = m * 10 + (e[i].unicode() - u'0');
    int exponent = e.mid(ePos + 1).toInt();
    // The 15 mantissa digits make m the mantissa times 10^14, so the value is m × 10^(exponent −
    // 14). Example: 0.1 at scale 2 prints "1.00000000000000e-01", so m is 100000000000000 and s is
    // 15; dropping 13 digits leaves 10, which is 0.10.
    int s = 14 - exponent; // value = m × 10^-s
    const __int128 maxValue = maxDecimal();
    while (s < scale) {
        if (m > maxValue / 10)
            return TDecimal{v < 0 ? -maxValue : maxValue, uint8_t(scale)};
        m *= 10;
        ++s;
    }
    if (s > scale) {
        const int drop = s - scale;
        // More than 38 digits to drop means m, below 10^15, is under half a unit of the target
        // scale, so the result is 0.
        if (drop > 38)
            return TDecimal{0, uint8_t(scale)};
        const __int128 f = pow10i(drop);
        const __int128 rem = m % f;
        m /= f;
        // Rounds half away from zero on the magnitude; the sign is applied afterwards.
        if (rem * 2 >= f)
            ++m;
    }
    return TDecimal{v < 0 ? -m : m, uint8_t(scale)};
}

double TDecimal::toDouble() const
{
    // Both numbers held exactly (at most 2^53, and a power of ten up to 10^22): one rounding
    // of their quotient is the double nearest the decimal, as reading its text gives.
    constexpr __int128 exactLimit = __int128(1) << 53;
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The fast path needs |unscaled| ≤ 2^53 and a scale of at most 22. Any other value goes
    // through its decimal text and QString's parser.
    if (unscaled >= -exactLimit && unscaled <= exactLimit && scale < std::size(powers))
        return double(int64_t(unscaled)) / powers[scale];
    return toString().toDouble();
}

QString TDecimal::toString() const
{
    const bool neg = unscaled < 0;
    const u128 mag = neg ? u128(-unscaled) : u128(unscaled);
    return fixedToString(neg, mag, scale);
}

TDecimal TDecimal::rescaled(int newScale) const
{
    newScale = std::clamp(newScale, 0, 38);
    // Rescaling up saturates instead of wrapping, and rescaling down rounds half away from zero.
    // For example, 12345 at scale 3 taken to scale 1 gives 123 with remainder 45 (90 < 100), which
    // is 12.3, and -125 at scale 2 taken to scale 1 gives -13.
    TDecimal r{unscaled, uint8_t(newScale)};
    if (newScale > scale) {
        const __int128 f = pow10i(newScale - scale);
        const __int128 limit = MaxOverPow10[size_t(newScale - scale)]; // the scale is at most 38
        // Saturate rather than wrap: a value too wide for the new scale keeps its sign.
        if (unscaled > limit)
            r.unscaled = maxDecimal();
        else if (unscaled < -limit)
            r.unscaled = -maxDecimal();
        else
            r.unscaled = unscaled * f;
    } else if (newScale < scale) {
        const __int128 f = pow10i(scale - newScale);
        __int128 q = unscaled / f;
        const __int128 rem = unscaled % f;
        if (rem * 2 >= f)
            ++q;
        else if (rem * 2 <= -f)
            --q;
        r.unscaled = q;
    }
    return r;
}

std::strong_ordering operator<=>(const TDecimal &a, const TDecimal &b)
{
    if (a.scale == b.scale)
        return a.unscaled <=> b.unscaled;
    // Integer parts are compared first, so no unscaled value is multiplied up to the wider scale,
    // where it could pass 10^38. Division truncates toward zero, so quotients and remainders keep
    // the value's sign and negatives compare correctly.
    const __int128 fa = pow10i(a.scale), fb = pow10i(b.scale);
    const __int128 ia = a.unscaled / fa, ib = b.unscaled / fb;
    if (ia != ib)
        return ia <=> ib;
    // Same integer part: compare the fractions at the wider scale (they fit: < 10^38).
    const int s = std::max(a.scale, b.scale);
    const __int128 ra = (a.unscaled % fa) * pow10i(s - a.scale);
    const __int128 rb = (b.unscaled % fb) * pow10i(s - b.scale);
    // Example: 1.5 (15 at scale 1) and 1.50 (150 at scale 2) share the integer part 1, and both
    // fractions become 50, so they compare equal; == ignores the scale.
    return ra <=> rb;
}

bool operator==(const TDecimal &a, const TDecimal &b)
{
    return (a <=> b) == std::strong_ordering::equal;
}

// ---- date-times -------------------------------------------------------------

namespace TDateTimeValue {

namespace {
// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (year >= 1), counted
// in whole 400-year cycles from 0000-03-01 so that the leap day falls at a cycle year's end.
constexpr int64_t DaysFromCivil(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0); // >= 0 for year >= 1
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    // Months are counted from March as 0, and (153·m + 2)/5 gives the days before month m: 0 for
    // March, 31 for April, 61 for May.
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1; // from March 1
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in one 400-year cycle (400 × 365 + 97 leap days).
    return int64_t(era) * 146097 + dayOfEra - 719468;
}
constexpr int64_t DaysFrom1970ToEpoch = -25569; // 1899-12-30
static_assert(DaysFromCivil(1899, 12, 30) == DaysFrom1970ToEpoch);
static_assert(DaysFromCivil(2000, 3, 1) - DaysFromCivil(2000, 2, 28) == 2);
} // namespace

bool isValidDate(int year, int month, int day)
{
    // Only years 1..9999 are valid, which also keeps DaysFromCivil within its need of year ≥ 1.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int8_t Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= Days[month - 1] + (month == 2 && leap ? 1 : 0);
}

double fromDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    // The dates the data holds by plain arithmetic; any other (a year before 1 or past
    // 9999, an impossible day) as QDate counts it.
    const int64_t days = isValidDate(year, month, day) ? DaysFromCivil(year, month, day) - DaysFrom1970ToEpoch
                                                        : QDate(year, month, day).toJulianDay() - JulianDayOfEpoch;
    // The time becomes a fraction of a day; for example, 1899-12-31 12:00 gives days 1 and frac
    // 0.5, so the result is 1.5.
    const double frac = double(((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + msec) / double(MsPerDay);
    // Before the epoch the fraction still counts forward from midnight: -1.25 is
    // 1899-12-29 06:00.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

TParts split(double value)
{
    // Non-finite values and values beyond ±3,000,000 days read as the epoch itself.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        value = 0;
    double whole = std::trunc(value);
    // The fraction is taken on the magnitude, matching fromDateTime's forward-counting time before
    // the epoch: -1.25 splits into day -1 and 06:00.
    int64_t ms = int64_t(std::llround(std::fabs(value - whole) * double(MsPerDay)));
    // A fraction that rounds to a full day carries into the date: 0.9999999999 becomes day 1 at
    // 00:00.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        whole += value < 0 ? -1 : 1;
    }
    // Day 0 is Julian day 2415019, so the calendar date comes from QDate.
    const QDate d = QDate::fromJulianDay(int64_t(whole) + JulianDayOfEpoch);
    TParts p{};
    p.year = d.year();
    p.month = d.month();
    p.day = d.day();
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.msec = int(ms % 1000);
    return p;
}

namespace {
// Reads 1..maxDigits digits at pos; -1 when none.
int readNumber(QStringView t, qsizetype &pos, int maxDigits)
{
    int v = 0, n = 0;
    // Reading stops at maxDigits even when more digits follow: "12345" read with 4 gives 1234 and
    // leaves pos at the 5.
    while (pos < t.size() && n < maxDigits && t[pos] >= u'0' && t[pos] <= u'9') {
        v = v * 10 + (t[pos].unicode() - u'0');
        ++pos;
        ++n;
    }
    return n ? v : -1;
}

bool readTime(QStringView t, qsizetype &pos, int &h, int &n, int &s, int &ms)
{
    h = readNumber(t, pos, 2);
    if (h < 0 || pos >= t.size() || t[pos] != u':')
        return false;
    ++pos;
    n = readNumber(t, pos, 2);
    if (n < 0)
        return false;
    s = 0;
    ms = 0;
    if (pos < t.size() && t[pos] == u':') {
        ++pos;
        s = readNumber(t, pos, 2);
        if (s < 0)
            return false;
        if (pos < t.size() && t[pos] == u'.') {
            ++pos;
            const qsizetype start = pos;
            int frac = readNumber(t, pos, 3);
            if (frac < 0)
                return false;
            // Pads the fraction to milliseconds: ".5" gives 500 and ".05" gives 50.
            for (qsizetype k = pos - start; k < 3; ++k)
                frac *= 10;
            ms = frac;
            while (pos < t.size() && t[pos] >= u'0' && t[pos] <= u'9')
                ++pos; // digits past milliseconds are ignored
        }
    }
    // Ranges are checked only after reading, so "24:00" and "12:60" are read in full but then
    // refused.
    return h < 24 && n < 60 && s < 60;
}
} // namespace

std::optional<double> fromIsoText(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype pos = 0;
    int h = 0, n = 0, s = 0, ms = 0;
    // A time alone: "HH:NN[:SS[.zzz]]".
    const qsizetype colon = t.indexOf(u':');
    // The dash is searched from index 1, so a leading minus never counts. A colon before any dash
    // marks a time alone, which is returned as a bare fraction of a day ("12:00" gives 0.5).
    const qsizetype dash = t.indexOf(u'-', 1);
    if (colon >= 0 && (dash < 0 || colon < dash)) {
        if (!readTime(t, pos, h, n, s, ms) || pos != t.size())
            return std::nullopt;
        return double(((int64_t(h) * 60 + n) * 60 + s) * 1000 + ms) / double(MsPerDay);
    }
    const int y = readNumber(t, pos, 4);
    // At most four digits are read and year 0 is refused, which keeps the year within
    // isValidDate's 1..9999.
    if (y < 1 || pos >= t.size() || t[pos] != u'-')
        return std::nullopt;
    ++pos;
    const int mo = readNumber(t, pos, 2);
    if (mo < 0 || pos >= t.size() || t[pos] != u'-')
        return std::nullopt;
    ++pos;
    const int d = readNumber(t, pos, 2);
    if (d < 0 || !isValidDate(y, mo, d))
        return std::nullopt;
    if (pos < t.size()) {
        // The date and the time are split by one space or a T, and any further spaces are skipped.
        if (t[pos] != u' ' && t[pos] != u'T')
            return std::nullopt;
        ++pos;
        while (pos < t.size() && t[pos] == u' ')
            ++pos;
        if (!readTime(t, pos, h, n, s, ms) || pos != t.size())
            return std::nullopt;
    }
    return fromDateTime(y, mo, d, h, n, s, ms);
}

QString toIsoText(double value, bool dateOnly)
{
    const TParts p = split(value);
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(p.year, 4, 10, QLatin1Char('0'))
                             .arg(p.month, 2, 10, QLatin1Char('0'))
                             .arg(p.day, 2, 10, QLatin1Char('0'));
    // Even with dateOnly, the time is printed unless it is exactly midnight; milliseconds are
    // never printed.
    if (dateOnly && p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0)
        return date;
    return date + QStringLiteral(" %1:%2:%3")
                      .arg(p.hour, 2, 10, QLatin1Char('0'))
                      .arg(p.minute, 2, 10, QLatin1Char('0'))
                      .arg(p.second, 2, 10, QLatin1Char('0'));
}

} // namespace TDateTimeValue
