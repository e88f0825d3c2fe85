/*
 * Parses integer and decimal texts by hand, checking overflow and rounding money without floating
 * point. Integers go through parseInteger, which accumulates in 64 bits against a limit and then
 * reinterprets the bits in the target type. Decimal texts are split into sign, digits and a power
 * of ten by splitDecimal; TextToFloat uses it as a format check, while TextToCurrency scales the
 * digits exactly to four decimals. The rest are small conversions, Chinese money words built digit
 * by digit from the right, and in-place accumulators.
 */
#include "foundation/numberfunctions.h"

#include <limits>
#include <type_traits>

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

template <class T> std::optional<T> parseInteger(QStringView text)
{
    using U = std::make_unsigned_t<T>;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces are skipped, and only in front; a trailing blank later fails as a non-digit.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    // The sign comes before any "$" or "0x" prefix, so "-$10" is -16.
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;
    const int base = hex ? 16 : 10;
    // Hexadecimal fills the unsigned width; decimal stops at the signed range.
    const uint64_t limit = hex ? uint64_t(std::numeric_limits<U>::max())
                               : uint64_t(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    // For int32 the decimal limit is 2147483647, or 2147483648 when negative so that -2147483648
    // parses; the hexadecimal limit is 4294967295.
    uint64_t value = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(text[i].unicode());
        if (d < 0 || d >= base)
            return std::nullopt;
        // Tests value × base + d ≤ limit without overflowing: for decimal int32 at value
        // 214748364, the digit 8 passes only when the text is negative.
        if (value > (limit - uint64_t(d)) / uint64_t(base))
            return std::nullopt;
        value = value * uint64_t(base) + uint64_t(d);
    }
    U bits = U(value);
    if (negative)
        bits = U(U(0) - bits);
    return T(bits);
}

// The parts of a decimal number text; nullopt when the text is not one.
struct TDecimalParts {
    bool negative = false;
    QString digits;       // every mantissa digit, the point removed
    int64_t exponent = 0; // value = digits × 10^exponent
};

std::optional<TDecimalParts> splitDecimal(QStringView raw)
{
    const QStringView text = raw.trimmed();
    TDecimalParts parts;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        parts.negative = text[i++] == u'-';
    int fraction = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            parts.digits += QChar(c);
            // fraction counts the digits after the point and is later taken off the exponent:
            // "12.345" gives digits 12345 and fraction 3.
            fraction += point ? 1 : 0;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // At least one mantissa digit is needed; "." or "+" alone is no number, while ".5" and "5."
    // are.
    if (parts.digits.isEmpty())
        return std::nullopt;
    int64_t exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        if (i >= n)
            return std::nullopt;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            if (exponent < 100000) // far beyond any representable value; stops overflow
                exponent = exponent * 10 + (c - u'0');
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    // Anything left over, such as a second point, a letter or a thousands separator, rejects the
    // whole text.
    if (i != n)
        return std::nullopt;
    // "1.5e3" gives digits 15 and exponent 3 − 1 = 2, that is 15 × 10².
    parts.exponent = exponent - fraction;
    return parts;
}

const char16_t *const DigitWords[10] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};

QString digitWord(int d)
{
    return QString::fromUtf16(DigitWords[d]);
}

} // namespace

std::optional<int32_t> TextToInt32(QStringView text)
{
    return parseInteger<int32_t>(text);
}

std::optional<int64_t> TextToInt64(QStringView text)
{
    return parseInteger<int64_t>(text);
}

bool IsIntegerText(const QString &text)
{
    return TextToInt32(text).has_value();
}

bool IsInt64Text(const QString &text)
{
    return TextToInt64(text).has_value();
}

int32_t StrToIntZero(const QString &text)
{
    return TextToInt32(text).value_or(0);
}

int64_t StrToInt64Zero(const QString &text)
{
    return TextToInt64(text).value_or(0);
}

bool IsFloatText(QStringView text)
{
    return TextToFloat(text).has_value();
}

std::optional<double> TextToFloat(QStringView text)
{
    if (!splitDecimal(text))
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt; // out of the range of double
    return value;
}

std::optional<TCurrency> TextToCurrency(QStringView text)
{
    const std::optional<TDecimalParts> parts = splitDecimal(text);
    if (!parts)
        return std::nullopt;
    QString digits = parts->digits;
    // Leading zeros are removed so that the digit count below measures the magnitude; one zero is
    // kept so that zero still has a digit.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    const int64_t shift = parts->exponent + 4; // value × 10^4 = digits × 10^shift
    unsigned __int128 raw = 0;
    if (shift >= 0) {
        // A raw value of more than 20 digits is beyond the int64 range for anything but zero, and
        // the bound also keeps the 128-bit arithmetic from overflowing.
        if (digits.size() + shift > 20)
            return digits == QLatin1String("0") ? std::optional<TCurrency>(TCurrency{}) : std::nullopt;
        for (QChar c : digits)
            raw = raw * 10 + (c.unicode() - u'0');
        for (int64_t k = 0; k < shift; ++k)
            raw *= 10;
    } else {
        // Dropping digits: "0.00005" gives digits 5, exponent -5 and shift -1, so nothing is kept
        // and the dropped 5 rounds up to raw 1, that is 0.0001.
        const int64_t drop = -shift;
        // When more digits are dropped than there are, the value is below half of the last place
        // and raw stays 0.
        if (drop <= digits.size()) {
            const qsizetype keep = digits.size() - drop;
            for (qsizetype k = 0; k < keep; ++k)
                raw = raw * 10 + (digits[k].unicode() - u'0');
            // Only the first dropped digit is looked at: "1.23455" rounds to 1.2346 and "-1.23455"
            // to -1.2346, since the sign is applied afterwards.
            if (digits[keep].unicode() >= u'5') // half away from zero
                ++raw;
        }
    }
    if (raw > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    const int64_t value = int64_t(raw);
    return TCurrency::fromRaw(parts->negative ? -value : value);
}

TCurrency StrToCurrZero(const QString &text)
{
    return TextToCurrency(text).value_or(TCurrency{});
}

bool DecToBool(int64_t n)
{
    return n > 0;
}

int BoolToSign(bool b)
{
    return b ? 1 : -1;
}

QString SignText(int n)
{
    return n == 1 ? QStringLiteral("+") : QStringLiteral("-");
}

QString NegativeSignText(int n)
{
    return n == -1 ? QStringLiteral("-") : QString();
}

int InventoryFlagToInOutNo(int flag)
{
    return flag == 1 ? 1 : 2;
}

QString GetChineseDigitUnit(int position)
{
    static const char16_t *const Units[9] = {u"", u"拾", u"佰", u"仟", u"万", u"拾", u"佰", u"仟", u"亿"};
    if (position < 0)
        return QString();
    // Above 8 the unit of position % 8 is used, so positions 9 to 15 repeat 拾, 佰, 仟, 万, 拾, 佰, 仟.
    return QString::fromUtf16(Units[position > 8 ? position % 8 : position]);
}

QString CurrencyToChineseUpper(TCurrency amount)
{
    const bool negative = amount.raw < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(amount.raw) : uint64_t(amount.raw);
    const uint64_t whole = magnitude / uint64_t(TCurrency::Scale);
    const QString zero = digitWord(0);
    const QString wan = QStringLiteral("万");
    const QString yi = QStringLiteral("亿");

    QString text;
    uint64_t rest = whole;
    for (int position = 0; rest > 0; ++position, rest /= 10) {
        const int digit = int(rest % 10);
        const QString unit = GetChineseDigitUnit(position);
        if (digit != 0) {
            text.prepend(digitWord(digit) + unit);
            continue;
        }
        // The loop only runs while higher digits remain, so a zero in the 亿 place still writes 亿
        // for them.
        if (unit == yi) {
            text.prepend(yi);
        } else if (unit == wan) {
            // 万 only when the rest of its group of four (the three digits above) is not all zero.
            if ((rest / 10) % 1000 != 0)
                text.prepend(wan);
        } else if (position != 0 && !text.isEmpty() && !text.startsWith(zero) && !text.startsWith(wan) &&
                   !text.startsWith(yi)) {
            // One 零 stands for a run of zeros, and none is written for trailing zeros since the
            // text is still empty: for 1,001, position 1 adds 零 and position 2 sees it at the
            // front and adds nothing.
            text.prepend(zero);
        }
    }
    if (!text.isEmpty())
        text += QStringLiteral("元");

    // The magnitude is in ten-thousandths, so / 100 gives cents and % 100 keeps the two digits
    // written with 角 and 分; 0.05 gives 5.
    const int cents = int((magnitude / 100) % 100);
    if (cents == 0) {
        if (!text.isEmpty())
            text += QStringLiteral("整");
    } else {
        // The 角 digit is written even when it is zero, so 0.05 reads 零角伍分.
        text += digitWord(cents / 10) + QStringLiteral("角");
        if (cents % 10 == 0)
            text += QStringLiteral("整");
        else
            text += digitWord(cents % 10) + QStringLiteral("分");
    }
    if (negative && !text.isEmpty())
        text.prepend(QStringLiteral("负"));
    return text;
}

int32_t AddInt(int32_t &n, int32_t x)
{
    n += x;
    return n;
}

int64_t AddInt64(int64_t &n, int64_t x)
{
    n += x;
    return n;
}

int32_t KeepMin(int32_t &n, int32_t x)
{
    if (x < n)
        n = x;
    return n;
}

int32_t KeepMax(int32_t &n, int32_t x)
{
    if (x > n)
        n = x;
    return n;
}

int64_t KeepMinInt64(int64_t &n, int64_t x)
{
    if (x < n)
        n = x;
    return n;
}

int64_t KeepMaxInt64(int64_t &n, int64_t x)
{
    if (x > n)
        n = x;
    return n;
}

TCurrency KeepMinInt64(TCurrency &n, TCurrency x)
{
    if (x < n)
        n = x;
    return n;
}

TCurrency KeepMaxInt64(TCurrency &n, TCurrency x)
{
    if (x > n)
        n = x;
    return n;
}

int32_t ClampInt(int32_t &n, int32_t a, int32_t b)
{
    // The bounds may come in either order: ClampInt with n = 15, a = 10 and b = 5 sets n to 10.
    const int32_t low = a < b ? a : b;
    const int32_t high = a < b ? b : a;
    n = n < low ? low : (n > high ? high : n);
    return n;
}
