/*
 * Turns numbers and date-times into text under format strings. FormatFloatText splits the format
 * at unquoted semicolons into positive, negative and zero sections. It passes the magnitude to
 * formatSection, which finds the 0 and # placeholders, the point and the grouping comma.
 * formatSection rounds to the fractional placeholder count and puts the digits between the literal
 * text before the first placeholder and after the last. FormatDateTimeText walks its format one
 * run of equal letters at a time, writing parts from TDateTimeValue::split and copying quoted text
 * as it is.
 */
#include "platform/dataset/displayformat.h"

#include "platform/dataset/fieldtype.h"

#include <QStringList>
#include <cmath>

namespace {
// Splits at ";" outside quotes.
QStringList splitSections(const QString &format)
{
    // Quotes stay in each section so formatSection can still tell literal text from placeholders.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

QString formatSection(const QString &section, double magnitude)
{
    // First pass: find placeholders.
    int firstPh = -1, lastPh = -1, pointAt = -1;
    int intZeros = 0, fracZeros = 0, fracDigits = 0;
    bool grouping = false;
    QChar quote;
    // Example "#,##0.0#": intZeros 1, fracDigits 2, fracZeros 1, grouping true. A point or comma
    // before the first placeholder stays literal.
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (firstPh < 0)
                firstPh = i;
            lastPh = i;
            if (pointAt < 0) {
                if (c == u'0')
                    ++intZeros;
            } else {
                ++fracDigits;
                if (c == u'0')
                    fracZeros = fracDigits;
            }
        } else if (c == u'.' && pointAt < 0 && firstPh >= 0) {
            pointAt = i;
            lastPh = std::max(lastPh, i);
        } else if (c == u',' && pointAt < 0 && firstPh >= 0) {
            grouping = true;
        }
    }
    // Drops the quote characters and keeps quoted text as written; an unclosed quote runs to the
    // end.
    auto literal = [&](int from, int to) {
        QString out;
        QChar q;
        for (int i = from; i < to; ++i) {
            const QChar c = section[i];
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == u'"' || c == u'\'') {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders ignores the value.
    if (firstPh < 0)
        return literal(0, int(section.size()));

    // Round half away from zero on the decimal value the user sees (2.675 shows
    // 2.68), not on the binary fraction below it.
    const double scale = std::pow(10.0, fracDigits);
    double shown = magnitude;
    // Scaled values from 1e15 up skip this step. Example: 2.675 scaled is just below 267.5; the
    // nudge lifts it over, so it rounds to 268 and gives 2.68.
    if (magnitude * scale < 1e15)
        shown = std::round(magnitude * scale * (1 + 1e-14)) / scale;
    QString digits = QString::number(shown, 'f', fracDigits);
    QString intPart = digits, frac;
    if (const qsizetype dot = digits.indexOf(u'.'); dot >= 0) {
        intPart = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    // With no 0 before the point, a zero integer part is dropped: "#.##" shows 0.5 as ".5".
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(u'0');
    // Trailing zeros are trimmed only past the last 0 placeholder: "0.0#" gives 1.5 as "1.5" and 1
    // as "1.0".
    while (frac.size() > fracZeros && frac.endsWith(u'0'))
        frac.chop(1);
    // Example: "1234567" becomes "1234,567", then "1,234,567".
    if (grouping) {
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u',');
    }
    QString number = intPart;
    if (!frac.isEmpty())
        number += u'.' + frac;
    // An all-# format showing zero would otherwise print nothing, for example "#".
    if (number.isEmpty())
        number = QStringLiteral("0");
    return literal(0, firstPh) + number + literal(lastPh + 1, int(section.size()));
}

QString pad(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}
} // namespace

QString FormatFloatText(const QString &format, double value)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = splitSections(format);
    const double rounded = value; // rounding happens when the digits are produced
    // Exact zero uses a non-empty third section. A negative value uses a non-empty second section
    // with its magnitude and no sign added, so "0.00;(0.00)" shows -3 as "(3.00)".
    if (rounded == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], 0);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], -value);
    QString s = formatSection(sections[0], std::fabs(value));
    // A value that rounds to zero shows no sign.
    bool allZero = true;
    for (QChar c : s)
        if (c.isDigit() && c != u'0')
            allZero = false;
    if (value < 0 && !allZero)
        s.prepend(u'-');
    return s;
}

QString FormatDateTimeText(const QString &format, double value)
{
    const TDateTimeValue::TParts p = TDateTimeValue::split(value);
    QString out;
    // Letters match in either case and runs count repeats: "yyyy" gives four year digits, "yy"
    // two. An "m" run after an hour means minutes, and "n" always does.
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            // An unclosed quote copies the rest of the format.
            const int end = int(format.indexOf(c, i + 1));
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(format.size()) : end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == lc)
            ++run;
        switch (lc.unicode()) {
        case 'y':
            out += run >= 3 ? pad(p.year, 4) : pad(p.year % 100, 2);
            afterHour = false;
            break;
        case 'm':
            if (afterHour)
                out += run >= 2 ? pad(p.minute, 2) : QString::number(p.minute);
            else
                out += run >= 2 ? pad(p.month, 2) : QString::number(p.month);
            // Any field letter ends the hour's effect, so in "hh dd mm" the "mm" is the month.
            afterHour = false;
            break;
        case 'd':
            out += run >= 2 ? pad(p.day, 2) : QString::number(p.day);
            afterHour = false;
            break;
        case 'h':
            out += run >= 2 ? pad(p.hour, 2) : QString::number(p.hour);
            afterHour = true;
            break;
        case 'n':
            out += run >= 2 ? pad(p.minute, 2) : QString::number(p.minute);
            afterHour = false;
            break;
        case 's':
            out += run >= 2 ? pad(p.second, 2) : QString::number(p.second);
            afterHour = false;
            break;
        case 'z':
            out += run >= 3 ? pad(p.msec, 3) : QString::number(p.msec);
            afterHour = false;
            break;
        default:
            // Any other character run is copied as it is, unknown letters included.
            out += QString(run, c);
            // Separators keep an hour in effect for a following "mm".
            break;
        }
        i += run;
    }
    return out;
}
