/*
 * Fills a grid's paint request for one cell by three separate rules, each of which returns false
 * and leaves the request untouched when its case does not apply. The ratio rule scales a bar by
 * the column width, the date rule greys the font in steps by absolute age, and the colour-box rule
 * takes background, contrasting font colour and swatch from one numeric colour value.
 */
#include "basedata/gridcellpaint.h"

#include "foundation/widgets/colorpalette.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/widgets/color.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool DrawCellRatioBar(double ratio, int columnWidth, TGridCellPaint &paint)
{
    // Written as a negation so that NaN, which compares false both ways, is rejected too.
    if (!(ratio > 0))
        return false;
    const long width = std::lround(ratio * columnWidth);
    // Rounding can still give nothing: a ratio of 0.001 in a 100 px column rounds to 0.
    if (width <= 0)
        return false;
    // Above 1 the bar is capped: a ratio of 1.5 in an 80 px column gives 120, drawn as 80.
    paint.barWidth = int(std::min<long>(width, columnWidth));
    if (ratio < 1)
        paint.barColor = QColor(200, 255, 200);
    else if (ratio == 1)
        paint.barColor = QColor(128, 255, 128);
    else
        paint.barColor = QColor(48, 200, 48);
    return true;
}

bool DrawDateCellByAge(const QVariant &date, TDateTime now, TGridCellPaint &paint)
{
    TDateTime value = 0;
    if (!date.isValid() || date.isNull() || !TryTextToDateTime(date, value))
        return false;
    // The absolute value makes a date 10 days ahead grey the same as one 10 days back.
    const int age = std::abs(DaysBetweenSigned(value, now));
    int grey = 128;
    if (age <= 7)
        grey = 0;
    else if (age <= 30)
        grey = 32;
    else if (age <= 91)
        grey = 64;
    else if (age <= 365)
        grey = 96;
    paint.fontColor = QColor(grey, grey, grey);
    return true;
}

bool DrawColorBoxCell(const TModuleFieldClass *field, const QVariant &value, TGridCellPaint &paint)
{
    if (!field || field->ControlTypeCode.compare(QLatin1String("ColorBox"), Qt::CaseInsensitive) != 0 ||
        !value.isValid() || value.isNull())
        return false;
    bool ok = false;
    const TColor color = TColor(value.toLongLong(&ok));
    if (!ok)
        return false;
    paint.background = ToQColor(color);
    paint.fontColor = ToQColor(GetContrastTextColor(color));
    // The number means nothing to a reader (16777215 is white): the cell shows the colour.
    paint.swatch = ToQColor(color);
    return true;
}
