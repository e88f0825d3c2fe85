#include "devtools/ftplisting.h"

#include <QRegularExpression>
#include <QStringView>
#include <optional>
#include <vector>

namespace {

struct TToken {
    qsizetype start;
    qsizetype end; // one past the last character
};

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The first `most` blank-separated tokens with their places in the line.
std::vector<TToken> Tokens(QStringView line, int most)
{
    std::vector<TToken> tokens;
    qsizetype i = 0;
    while (i < line.size() && int(tokens.size()) < most) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        const qsizetype start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        tokens.push_back({start, i});
    }
    return tokens;
}

bool AllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "drwxr-xr-x", "-rw-r--r--", "lrwxrwxrwx", with an optional ACL or attribute mark after.
bool IsPermissions(QStringView text)
{
    if (text.size() < 10)
        return false;
    static const QString kinds = QStringLiteral("-dlbcpsDn");
    static const QString modes = QStringLiteral("-rwxsStTlL");
    if (!kinds.contains(text[0]))
        return false;
    for (int i = 1; i < 10; ++i)
        if (!modes.contains(text[i]))
            return false;
    return text.size() == 10 || (text.size() == 11 && QStringLiteral("+@.").contains(text[10]));
}

bool IsMonth(QStringView text)
{
    static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return false;
    for (const char *m : months)
        if (text.compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsDay(QStringView text)
{
    return text.size() <= 2 && AllDigits(text) && text.toInt() >= 1 && text.toInt() <= 31;
}

// "12:00" or a year.
bool IsTimeOrYear(QStringView text)
{
    if (text.size() == 4 && AllDigits(text))
        return true;
    const qsizetype colon = text.indexOf(u':');
    return colon > 0 && colon <= 2 && text.size() - colon - 1 == 2 && AllDigits(text.left(colon)) &&
           AllDigits(text.mid(colon + 1));
}

// The name after the date of a Unix line; nullopt when the line is not one.
std::optional<QString> UnixName(QStringView line)
{
    const std::vector<TToken> tokens = Tokens(line, 10);
    if (tokens.empty())
        return std::nullopt;
    auto text = [&](size_t i) { return line.mid(tokens[i].start, tokens[i].end - tokens[i].start); };
    if (tokens.size() == 2 && text(0) == QLatin1String("total") && AllDigits(text(1)))
        return QString();
    if (!IsPermissions(text(0)))
        return std::nullopt;
    // Month, day and time or year follow the size, wherever the owner and group columns
    // leave them.
    for (size_t m = 2; m + 2 < tokens.size(); ++m) {
        if (!AllDigits(text(m - 1)) || !IsMonth(text(m)) || !IsDay(text(m + 1)) || !IsTimeOrYear(text(m + 2)))
            continue;
        // One blank separates the date from the name; anything after it is the name.
        qsizetype from = tokens[m + 2].end + 1;
        if (from > line.size())
            return QString();
        QString name = line.mid(from).toString();
        if (line[0] == u'l') {
            const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
            if (arrow >= 0)
                name.truncate(arrow);
        }
        return name;
    }
    // Month names in another language: the name is what follows the eighth column.
    if (tokens.size() >= 9)
        return line.mid(tokens[8].start).toString();
    return QString();
}

// The name of a DOS line ("MM-DD-YY  HH:MMAM  <DIR>|size  name"); nullopt when not one.
std::optional<QString> DosName(QStringView line)
{
    static const QRegularExpression dos(
        QStringLiteral("^\\s*\\d{1,2}[-/.]\\d{1,2}[-/"
                       ".]\\d{2,4}\\s+\\d{1,2}:\\d{2}(?::\\d{2})?\\s*(?:[AaPp][Mm])?\\s+(?:<DIR>|\\d+)\\s+"));
    const QString text = line.toString();
    const QRegularExpressionMatch match = dos.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return text.mid(match.capturedEnd(0));
}

} // namespace

QString FtpListingLineName(const QString &line)
{
    QStringView view(line);
    while (!view.isEmpty() && (view.back() == u'\r' || view.back() == u'\n'))
        view.chop(1);
    if (view.trimmed().isEmpty())
        return QString();
    if (std::optional<QString> name = UnixName(view))
        return *name;
    if (std::optional<QString> name = DosName(view))
        return *name;
    return view.toString();
}
