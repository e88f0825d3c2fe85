/*
 * ASCII character-class tests, in-place text building, quoting and token cutting by the first
 * delimiter, all counted in UTF-16 code units. SplitFirstToken is the one cutting step:
 * CutFirstToken is the same call, and GetNextToken and CountTokens build on it.
 * GetTextBeforeDelimiter follows the same rule that an empty delimiter counts as absent.
 */
#include "foundation/stringfunctions.h"

namespace {

// The test runs on each UTF-16 code unit, so a character outside the basic plane fails every
// class. An empty text returns false before the loop.
template <class Pred> bool allOf(const QString &text, Pred pred)
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text)
        if (!pred(ch.unicode()))
            return false;
    return true;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool IsLettersOnly(const QString &text)
{
    return allOf(text, isAsciiLetter);
}

bool IsDigitsOnly(const QString &text)
{
    return allOf(text, isAsciiDigit);
}

bool IsLettersDigitsOnly(const QString &text)
{
    return allOf(text, [](char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}

bool IsIdentifierText(const QString &text)
{
    return allOf(text, [](char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_'; });
}

bool IsPrintableAscii(const QString &text)
{
    return allOf(text, [](char16_t c) { return c >= 33 && c <= 126; });
}

QString AppendString(QString &text, const QString &x)
{
    text += x;
    return text;
}

QString PrependString(QString &text, const QString &x)
{
    text.prepend(x);
    return text;
}

QString AppendWithDelimiter(QString &text, const QString &delimiter, const QString &x)
{
    if (!text.isEmpty())
        text += delimiter;
    text += x;
    return text;
}

QString PrependWithDelimiter(QString &text, const QString &delimiter, const QString &x)
{
    if (!text.isEmpty())
        text.prepend(delimiter);
    text.prepend(x);
    return text;
}

QString QuoteText(const QString &x)
{
    return QLatin1Char('"') + x + QLatin1Char('"');
}

QString JsonQuoteText(const QString &x)
{
    QString escaped = x;
    // Backslashes are doubled first; in the other order the backslash put before each quote would
    // be doubled again.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString SetParenSuffix(const QString &text, const QString &suffix)
{
    // Example: Save(old) with new gives Save(new), Save gives Save(new), and f(a)(b) gives
    // f(a)(new), since only the last open parenthesis counts.
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    return (open < 0 ? text : text.left(open)) + QLatin1Char('(') + suffix + QLatin1Char(')');
}

QString ChineseDateToDashed(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("年"), QStringLiteral("-"));
    result.replace(QStringLiteral("月"), QStringLiteral("-"));
    result.remove(QStringLiteral("日"));
    return result;
}

QString TextAfterDot(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.mid(dot + 1);
}

int GetDisplayWidth(const QString &text)
{
    int width = 0;
    for (QChar ch : text)
        width += ch.unicode() > 254 ? 2 : 1;
    return width;
}

bool SplitFirstToken(QString &text, const QString &delimiter, QString &token)
{
    // An empty delimiter is taken as absent; indexOf would otherwise find it at 0 and return an
    // empty token without taking any text.
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    if (at < 0) {
        token = text;
        text.clear();
        return false;
    }
    token = text.left(at);
    // Example: text a::b::c with delimiter :: gives token a and text b::c, because the delimiter's
    // full length is removed.
    text.remove(0, at + delimiter.size());
    return true;
}

bool CutFirstToken(QString &text, const QString &delimiter, QString &token)
{
    return SplitFirstToken(text, delimiter, token);
}

bool GetNextToken(QString &text, const QString &delimiter, QString &token)
{
    SplitFirstToken(text, delimiter, token);
    // The found flag is dropped: text ,b gives an empty token and false, even though b remains in
    // text.
    return !token.isEmpty();
}

int CountTokens(QString text, const QString &delimiter)
{
    int count = 0;
    QString token;
    // The text is a copy, so the caller's text is unchanged. Each step either takes a delimiter
    // off or empties the text, so the loop ends.
    while (!text.isEmpty()) {
        CutFirstToken(text, delimiter, token);
        ++count;
    }
    return count;
}

bool IsInDelimitedList(const QString &list, const QString &value, const QString &delimiter)
{
    // Both sides are wrapped in the delimiter so that only whole items match: b is not found in
    // a,bc, since ,a,bc, does not contain ,b,.
    return (delimiter + list + delimiter).contains(delimiter + value + delimiter);
}

QString GetTextBeforeDelimiter(const QString &text, const QString &delimiter)
{
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    return at < 0 ? text : text.left(at);
}

QString GetTextAfterLastDelimiter(const QString &text, QChar delimiter)
{
    const qsizetype at = text.lastIndexOf(delimiter);
    return at < 0 ? text : text.mid(at + 1);
}
