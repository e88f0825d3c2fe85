#include "metadata/cache/editstamp.h"

#include <cmath>

TDateTime InitialMaxEditDate()
{
    return EncodeDateTime(1970, 1, 1);
}

QString FormatEditStamp(TDateTime stamp)
{
    // To the millisecond first (a stored 10:00:00 may read 09:59:59.99999), then whole
    // seconds cut rather than rounded: 10:00:00.900 is still the second 10:00:00.
    const double ms = std::round(stamp * 86400000.0);
    const double seconds = std::floor(ms / 1000.0);
    const TDateTimeParts p = DecodeDateTime(seconds / 86400.0);
    return QStringLiteral("%1%2%3 %4:%5:%6")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'))
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.second, 2, 10, QLatin1Char('0'));
}
