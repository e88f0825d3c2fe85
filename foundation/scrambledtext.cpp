/*
 * Turns text into a hexadecimal form and back, one UTF-16 code unit at a time: ScrambleText writes
 * a short group (digit r, then the code unit times r + 1 in three digits) or a long group ("G", r,
 * then the product in five digits), and UnscrambleText reads those groups back and divides by r +
 * 1. The random digit comes from an injected source or the global generator, and is reduced into
 * 0..14 before use.
 */
#include "foundation/scrambledtext.h"

#include <QRandomGenerator>

namespace {

constexpr int DigitCount = 15;           // r runs from 0 to 14
constexpr uint32_t ShortFormMax = 0xFFF; // three hexadecimal digits
const QChar LongFormMark = QLatin1Char('G');

int hexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The hexadecimal number held by the whole of text; -1 when empty or any character is not a digit.
int64_t hexNumber(QStringView text)
{
    if (text.isEmpty())
        return -1;
    int64_t value = 0;
    for (QChar ch : text) {
        const int digit = hexDigitValue(ch);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

QString upperHex(uint32_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString ScrambleText(const QString &clearText, const TScrambleDigitSource &digits)
{
    const auto draw = [&digits]() -> int {
        // A source returning a number outside 0..14 is folded into that range, for example -1
        // becomes ((-1 % 15) + 15) % 15 = 14.
        const int r = digits ? digits() : int(QRandomGenerator::global()->bounded(DigitCount));
        return ((r % DigitCount) + DigitCount) % DigitCount;
    };
    QString result;
    result.reserve(clearText.size() * 4);
    for (QChar ch : clearText) {
        const uint32_t c = ch.unicode();
        // For example 'A' (65) gives 4095 / 65 = 63, so every r fits; 0x200 gives 7; any code unit
        // above 0xFFF gives 0 and takes the long form.
        const uint32_t fitting = c == 0 ? DigitCount : ShortFormMax / c; // values of r + 1 that fit
        int r = draw();
        if (fitting >= 1) {
            // With c = 0x200 and r = 10, 11 > 7, so r becomes 10 % 7 = 3 and the group is "3"
            // followed by 0x800, which is "3800".
            if (uint32_t(r) + 1 > fitting)
                r = int(uint32_t(r) % fitting);
            result += upperHex(uint32_t(r), 1) + upperHex(c * uint32_t(r + 1), 3);
        } else {
            // The largest product, 0xFFFF × 15 = 0xEFFF1, still fits five digits; for example c =
            // 0x1000 with r = 1 gives "G102000".
            result += LongFormMark + upperHex(uint32_t(r), 1) + upperHex(c * uint32_t(r + 1), 5);
        }
    }
    return result;
}

QString UnscrambleText(const QString &scrambledText)
{
    QString result;
    QStringView rest(scrambledText);
    while (!rest.isEmpty()) {
        const bool longForm = rest.front().toUpper() == LongFormMark;
        if (longForm)
            rest = rest.mid(1);
        const int a = rest.isEmpty() ? -1 : hexDigitValue(rest.front());
        if (a < 0)
            break;
        rest = rest.mid(1);
        const int width = longForm ? 5 : 3;
        const QStringView group = rest.left(width);
        const int64_t b = hexNumber(group);
        // The check on 0xFFFF keeps the quotient a valid code unit; reading "20C3" gives a = 2 and
        // b = 195, so 195 / 3 = 65, which is 'A'.
        if (b < 0 || (longForm && group.size() < width) || b / (a + 1) > 0xFFFF)
            break;
        rest = rest.mid(group.size());
        result += QChar(char16_t(b / (a + 1)));
    }
    return result;
}
