#include "metadata/cache/editstamp.h"

#include <cmath>

TDateTime InitialMaxEditDate()
{
    return EncodeDateTime(1970, 1, 1);
}

namespace {

// Writes `value` as `width` digits, zeros in front.
char *putDigits(char *at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
    return at + width;
}

} // namespace

QString FormatEditStamp(TDateTime stamp)
{
    // To the millisecond first (a stored 10:00:00 may read 09:59:59.99999), then whole
    // seconds cut rather than rounded: 10:00:00.900 is still the second 10:00:00.
    const double ms = std::round(stamp * 86400000.0);
    const double seconds = std::floor(ms / 1000.0);
    const TDateTimeParts p = DecodeDateTime(seconds / 86400.0);
    if (p.year < 0 || p.year > 9999) // a year of more digits than the pattern's four
        return QStringLiteral("%1%2%3 %4:%5:%6")
            .arg(p.year, 4, 10, QLatin1Char('0'))
            .arg(p.month, 2, 10, QLatin1Char('0'))
            .arg(p.day, 2, 10, QLatin1Char('0'))
            .arg(p.hour, 2, 10, QLatin1Char('0'))
            .arg(p.minute, 2, 10, QLatin1Char('0'))
            .arg(p.second, 2, 10, QLatin1Char('0'));
    // Every list of stamps sent with a load formats one per module: the digits are written
    // straight rather than through six passes of argument replacement.
    char text[17];
    char *at = putDigits(text, p.year, 4);
    at = putDigits(at, p.month, 2);
    at = putDigits(at, p.day, 2);
    *at++ = ' ';
    at = putDigits(at, p.hour, 2);
    *at++ = ':';
    at = putDigits(at, p.minute, 2);
    *at++ = ':';
    putDigits(at, p.second, 2);
    return QString::fromLatin1(text, sizeof text);
}
