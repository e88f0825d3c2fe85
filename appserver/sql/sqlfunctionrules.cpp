/*
 * Rewrites a call of a server-dialect function into SQLite text, driven by one table that gives
 * each supported name a rule, bounds on its argument count and the kind of value it yields.
 * rewriteCall is the way in: shapeOf tells how the arguments in the parentheses are read, and they
 * are split at this level's commas. A leading type or date part is taken out as `lead`, and each
 * remaining argument is rewritten through the adapter's callback. call then checks the count and
 * builds the text for the entry's rule, using the date helpers for strftime and unixepoch
 * expressions.
 */
#include "appserver/sql/sqlfunctionrules.h"

#include "platform/errors.h"

#include <algorithm>

#include <QStringList>

namespace {

enum class Rule {
    Rename, // same arguments, another (or the same) name
    Len,
    Left,
    Right,
    CharIndex,
    Log,
    Concat,
    EoMonth,
    PartOfName, // year(x), month(x), day(x)
    DatePart,
    DateDiff,
    DateAdd,
    Now,
    UtcNow,
    Convert,
    Cast,
};

// What a call gives: a fixed kind, or the kind its arguments agree on.
enum class Result { Unknown, Numeric, Text, Date, FromArgs };

// minArgs and maxArgs count the arguments left after `lead` is taken out. So convert's 1 to 2 are
// the value and the style, and dateadd's 2 are the amount and the date.
struct TEntry {
    const char16_t *name;
    Rule rule;
    const char16_t *target; // Rename: the SQLite name; PartOfName: the date part
    int minArgs;
    int maxArgs; // -1: any number
    Result result;
};

// Names are matched case-insensitively. cast and convert are Unknown because call returns the cast
// rules' own typed result for them and never reaches the result switch.
constexpr TEntry entries[] = {
    {u"isnull", Rule::Rename, u"ifnull", 2, 2, Result::FromArgs},
    {u"coalesce", Rule::Rename, u"coalesce", 2, -1, Result::FromArgs},
    {u"nullif", Rule::Rename, u"nullif", 2, 2, Result::FromArgs},
    {u"iif", Rule::Rename, u"iif", 3, 3, Result::FromArgs},
    {u"min", Rule::Rename, u"min", 1, 1, Result::FromArgs},
    {u"max", Rule::Rename, u"max", 1, 1, Result::FromArgs},
    {u"count", Rule::Rename, u"count", 1, 1, Result::Numeric},
    {u"count_big", Rule::Rename, u"count", 1, 1, Result::Numeric},
    {u"sum", Rule::Rename, u"sum", 1, 1, Result::Numeric},
    {u"avg", Rule::Rename, u"avg", 1, 1, Result::Numeric},
    {u"abs", Rule::Rename, u"abs", 1, 1, Result::Numeric},
    {u"ceiling", Rule::Rename, u"ceiling", 1, 1, Result::Numeric},
    {u"floor", Rule::Rename, u"floor", 1, 1, Result::Numeric},
    {u"sign", Rule::Rename, u"sign", 1, 1, Result::Numeric},
    {u"sqrt", Rule::Rename, u"sqrt", 1, 1, Result::Numeric},
    {u"exp", Rule::Rename, u"exp", 1, 1, Result::Numeric},
    {u"power", Rule::Rename, u"power", 2, 2, Result::Numeric},
    {u"log10", Rule::Rename, u"log10", 1, 1, Result::Numeric},
    // The third argument (truncate instead of round) has no SQLite twin.
    {u"round", Rule::Rename, u"round", 2, 2, Result::Numeric},
    {u"log", Rule::Log, nullptr, 1, 2, Result::Numeric},
    {u"upper", Rule::Rename, u"upper", 1, 1, Result::Text},
    {u"lower", Rule::Rename, u"lower", 1, 1, Result::Text},
    {u"ltrim", Rule::Rename, u"ltrim", 1, 1, Result::Text},
    {u"rtrim", Rule::Rename, u"rtrim", 1, 1, Result::Text},
    {u"trim", Rule::Rename, u"trim", 1, 1, Result::Text},
    {u"replace", Rule::Rename, u"replace", 3, 3, Result::Text},
    {u"substring", Rule::Rename, u"substr", 3, 3, Result::Text},
    {u"char", Rule::Rename, u"char", 1, 1, Result::Text},
    {u"nchar", Rule::Rename, u"char", 1, 1, Result::Text},
    {u"ascii", Rule::Rename, u"unicode", 1, 1, Result::Numeric},
    {u"unicode", Rule::Rename, u"unicode", 1, 1, Result::Numeric},
    {u"len", Rule::Len, nullptr, 1, 1, Result::Numeric},
    {u"left", Rule::Left, nullptr, 2, 2, Result::Text},
    {u"right", Rule::Right, nullptr, 2, 2, Result::Text},
    {u"charindex", Rule::CharIndex, nullptr, 2, 2, Result::Numeric},
    {u"concat", Rule::Concat, nullptr, 2, -1, Result::Text},
    {u"eomonth", Rule::EoMonth, nullptr, 1, 1, Result::Date},
    {u"year", Rule::PartOfName, u"year", 1, 1, Result::Numeric},
    {u"month", Rule::PartOfName, u"month", 1, 1, Result::Numeric},
    {u"day", Rule::PartOfName, u"day", 1, 1, Result::Numeric},
    {u"datepart", Rule::DatePart, nullptr, 1, 1, Result::Numeric},
    {u"datediff", Rule::DateDiff, nullptr, 2, 2, Result::Numeric},
    {u"dateadd", Rule::DateAdd, nullptr, 2, 2, Result::Date},
    {u"getdate", Rule::Now, nullptr, 0, 0, Result::Date},
    {u"sysdatetime", Rule::Now, nullptr, 0, 0, Result::Date},
    {u"getutcdate", Rule::UtcNow, nullptr, 0, 0, Result::Date},
    {u"sysutcdatetime", Rule::UtcNow, nullptr, 0, 0, Result::Date},
    {u"convert", Rule::Convert, nullptr, 1, 2, Result::Unknown},
    {u"cast", Rule::Cast, nullptr, 1, 1, Result::Unknown},
};

// nullptr makes shapeOf, and so rewriteCall, give nullopt.
const TEntry *findEntry(QStringView name)
{
    for (const TEntry &entry : entries) {
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

[[noreturn]] void unsupported(const QString &message)
{
    throw EAppError(message);
}

// Text wins (a text joined to anything is text), then a date; numbers only when
// every argument is a number.
TSqlType mergeTypes(const std::vector<TSqlTyped> &args)
{
    // Examples: (Numeric, Text) gives Text, (Numeric, Date) gives Date, and (Numeric, Unknown)
    // gives Unknown. An empty list gives Unknown because allNumeric starts false.
    bool allNumeric = !args.empty();
    bool anyDate = false;
    for (const TSqlTyped &arg : args) {
        if (arg.type == TSqlType::Text)
            return TSqlType::Text;
        anyDate = anyDate || arg.type == TSqlType::Date;
        allNumeric = allNumeric && arg.type == TSqlType::Numeric;
    }
    return anyDate ? TSqlType::Date : allNumeric ? TSqlType::Numeric : TSqlType::Unknown;
}

// Date parts by every spelling the server accepts.
QString canonicalPart(const QString &part)
{
    // Matching is case-insensitive, so "YYYY" and "yy" both give "year". hour has only two
    // spellings, hence the nullptr skipped below. Any other part, such as millisecond, is refused.
    static const struct {
        const char16_t *canonical;
        const char16_t *spellings[3];
    } parts[] = {
        {u"year", {u"year", u"yy", u"yyyy"}},    {u"quarter", {u"quarter", u"qq", u"q"}},
        {u"month", {u"month", u"mm", u"m"}},     {u"dayofyear", {u"dayofyear", u"dy", u"y"}},
        {u"day", {u"day", u"dd", u"d"}},         {u"week", {u"week", u"wk", u"ww"}},
        {u"weekday", {u"weekday", u"dw", u"w"}}, {u"hour", {u"hour", u"hh", nullptr}},
        {u"minute", {u"minute", u"mi", u"n"}},   {u"second", {u"second", u"ss", u"s"}},
    };
    for (const auto &p : parts) {
        for (const char16_t *spelling : p.spellings) {
            if (spelling && part.compare(QStringView(spelling), Qt::CaseInsensitive) == 0)
                return QString::fromUtf16(p.canonical);
        }
    }
    unsupported(QStringLiteral("Unsupported date part \"%1\" in the SQL text").arg(part));
}

// strftime gives text such as "03"; the cast turns it into the integer 3, so results compare and
// add as numbers.
QString strftimeInt(const char *format, const QString &x)
{
    return QStringLiteral("cast(strftime('%1', %2) as integer)").arg(QLatin1String(format), x);
}

// week has no case here, so datepart(week, x) is refused, while datediff and dateadd take week.
QString datePart(const QString &part, const QString &x)
{
    if (part == u"year")
        return strftimeInt("%Y", x);
    // Integer division maps months 1 to 3 onto 1, 4 to 6 onto 2, and month 12 gives (12 + 2) / 3 =
    // 4.
    if (part == u"quarter")
        return QStringLiteral("((%1 + 2) / 3)").arg(strftimeInt("%m", x));
    if (part == u"month")
        return strftimeInt("%m", x);
    if (part == u"dayofyear")
        return strftimeInt("%j", x);
    if (part == u"day")
        return strftimeInt("%d", x);
    if (part == u"weekday") // Sunday is 1, as with the server's default first weekday
        return QStringLiteral("(%1 + 1)").arg(strftimeInt("%w", x));
    if (part == u"hour")
        return strftimeInt("%H", x);
    if (part == u"minute")
        return strftimeInt("%M", x);
    if (part == u"second")
        return strftimeInt("%S", x);
    unsupported(QStringLiteral("Unsupported date part \"%1\" in datepart").arg(part));
}

// Seconds since 1970 of x cut down to the start of its unit, so that differences
// count unit boundaries crossed, as the server's datediff does.
QString epochOf(const QString &truncated)
{
    return QStringLiteral("unixepoch(%1)").arg(truncated);
}

// The result is b minus a, so it is negative when b is earlier. Every unit except second first
// truncates both values to the start of the unit. The epoch differences are then exact multiples,
// and the division counts boundaries crossed rather than time elapsed.
QString dateDiff(const QString &part, const QString &a, const QString &b)
{
    const auto boundaries = [](const QString &from, const QString &to, int seconds) {
        return QStringLiteral("((%1 - %2) / %3)").arg(to, from, QString::number(seconds));
    };
    if (part == u"year")
        return QStringLiteral("(%1 - %2)").arg(datePart(part, b), datePart(part, a));
    // Counts whole years in twelves (or in fours for quarters), then adds the difference within
    // the year. From month 11 to month 2 of the next year this gives 1 * 12 + 2 - 11 = 3.
    if (part == u"quarter" || part == u"month")
        return QStringLiteral("((%1 - %2) * %3 + %4 - %5)")
            .arg(datePart(QStringLiteral("year"), b), datePart(QStringLiteral("year"), a),
                 part == u"quarter" ? QStringLiteral("4") : QStringLiteral("12"), datePart(part, b),
                 datePart(part, a));
    if (part == u"day" || part == u"dayofyear")
        return boundaries(epochOf(QStringLiteral("date(%1)").arg(a)),
                          epochOf(QStringLiteral("date(%1)").arg(b)), 86400);
    // '-6 days' and then 'weekday 0' (the next Sunday on or after) lands on the Sunday on or
    // before x. Two days in the same Sunday-started week give 0, and a Saturday to the following
    // Sunday gives 1.
    if (part == u"week") { // weeks start on Sunday
        const auto sunday = [](const QString &x) {
            return epochOf(QStringLiteral("date(%1, '-6 days', 'weekday 0')").arg(x));
        };
        return boundaries(sunday(a), sunday(b), 7 * 86400);
    }
    if (part == u"hour" || part == u"minute") {
        const QString format =
            part == u"hour" ? QStringLiteral("%Y-%m-%d %H:00:00") : QStringLiteral("%Y-%m-%d %H:%M:00");
        return boundaries(epochOf(QStringLiteral("strftime('%1', %2)").arg(format, a)),
                          epochOf(QStringLiteral("strftime('%1', %2)").arg(format, b)),
                          part == u"hour" ? 3600 : 60);
    }
    // unixepoch gives whole seconds, so fractions of a second do not count. Of the canonical
    // parts, only weekday falls through to the refusal.
    if (part == u"second")
        return QStringLiteral("(%1 - %2)").arg(epochOf(b), epochOf(a));
    unsupported(QStringLiteral("Unsupported date part \"%1\" in datediff").arg(part));
}

// The amount is cast to integer, so 2.7 moves by 2, and its text is joined to the unit to form a
// modifier such as '-3 days'. Each result is datetime text, so a date without a time gains
// 00:00:00.
QString dateAdd(const QString &part, const QString &n, const QString &d)
{
    const QString whole = QStringLiteral("cast(%1 as integer)").arg(n);
    const auto shift = [&](const QString &amount, const char *unit) {
        return QStringLiteral("datetime(%1, %2 || ' %3')").arg(d, amount, QLatin1String(unit));
    };
    if (part == u"day" || part == u"dayofyear" || part == u"weekday")
        return shift(whole, "days");
    if (part == u"week")
        return shift(QStringLiteral("(%1 * 7)").arg(whole), "days");
    if (part == u"hour")
        return shift(whole, "hours");
    if (part == u"minute")
        return shift(whole, "minutes");
    if (part == u"second")
        return shift(whole, "seconds");
    if (part == u"month" || part == u"quarter" || part == u"year") {
        // SQLite carries an overflowing day into the next month (31 January plus one
        // month is 2 March); the server keeps the month and takes its last day.
        const QString months = part == u"month"     ? whole
                               : part == u"quarter" ? QStringLiteral("(%1 * 3)").arg(whole)
                                                    : QStringLiteral("(%1 * 12)").arg(whole);
        const QString moved = QStringLiteral("datetime(%1, %2 || ' months')").arg(d, months);
        // When the day of the month survives the move, moved stands. Otherwise the last day of the
        // wanted month is built from d: the start of its month, plus months + 1, minus one day,
        // then d's time. Example: January 31 10:00 plus 1 month has days 31 and 02 differ, so the
        // result is the last day of February at 10:00:00.
        return QStringLiteral(
                   "(case when strftime('%d', %1) = strftime('%d', %2) then %2"
                   " else date(%1, 'start of month', (%3 + 1) || ' months', '-1 days') || ' ' || time(%1)"
                   " end)")
            .arg(d, moved, months);
    }
    unsupported(QStringLiteral("Unsupported date part \"%1\" in dateadd").arg(part));
}

} // namespace

TSqlFunctionRules::TSqlFunctionRules(std::function<QDateTime()> now) : m_now(std::move(now)) {}

// Only cast, convert and the three date-part functions read their arguments differently; every
// other entry takes plain expressions.
std::optional<TSqlFunctionRules::Shape> TSqlFunctionRules::shapeOf(QStringView name)
{
    const TEntry *entry = findEntry(name);
    if (!entry)
        return std::nullopt;
    switch (entry->rule) {
    case Rule::Cast:
        return Shape::CastAs;
    case Rule::Convert:
        return Shape::TypeFirst;
    case Rule::DatePart:
    case Rule::DateDiff:
    case Rule::DateAdd:
        return Shape::PartFirst;
    default:
        return Shape::Expressions;
    }
}

// With a clock, the time is read while the statement is rewritten and baked in as a quoted literal
// in SQLite's datetime text format. Without one, SQLite evaluates datetime('now', 'localtime').
// Both drop fractions of a second.
TSqlTyped TSqlFunctionRules::now() const
{
    if (m_now)
        return {QStringLiteral("'%1'").arg(m_now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                TSqlType::Date};
    return {QStringLiteral("datetime('now', 'localtime')"), TSqlType::Date};
}

TSqlTyped TSqlFunctionRules::call(QStringView name, const QString &lead,
                                  const std::vector<TSqlTyped> &args) const
{
    const TEntry *entry = findEntry(name);
    // rewriteCall calls here only after shapeOf found the name.
    if (!entry)
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("No rule for SQL function %1").arg(name));
    const int count = static_cast<int>(args.size());
    // A fixed count gets the exact message: left with three arguments gives "The function left
    // takes 2 argument(s), not 3". A range, such as coalesce's two or more, gets "Wrong number of
    // arguments (1) for the function coalesce".
    if (count < entry->minArgs || (entry->maxArgs >= 0 && count > entry->maxArgs)) {
        const int shown = entry->maxArgs == entry->minArgs ? entry->minArgs : -1;
        const QString lower = name.toString().toLower();
        throw EAppError(shown >= 0 ? QStringLiteral("The function %1 takes %2 argument(s), not %3")
                                         .arg(lower, QString::number(shown), QString::number(count))
                                   : QStringLiteral("Wrong number of arguments (%1) for the function %2")
                                         .arg(QString::number(count), lower));
    }
    const auto arg = [&](int i) -> const QString & { return args[std::size_t(i)].text; };
    QString text;
    switch (entry->rule) {
    case Rule::Rename: {
        QStringList parts;
        for (const TSqlTyped &a : args)
            parts.append(a.text);
        text = QString::fromUtf16(entry->target) + u'(' + parts.join(QStringLiteral(", ")) + u')';
        break;
    }
    case Rule::Len: // the server does not count trailing blanks
        text = QStringLiteral("length(rtrim(%1))").arg(arg(0));
        break;
    case Rule::Left:
        text = QStringLiteral("substr(%1, 1, %2)").arg(arg(0), arg(1));
        break;
    case Rule::Right:
        // A negative start counts from the end: right(x, 2) gives substr(x, -(2), 2), the last two
        // characters. The parentheses keep an expression such as n + 1 whole, as -(n + 1).
        text = QStringLiteral("substr(%1, -(%2), %2)").arg(arg(0), arg(1));
        break;
    case Rule::CharIndex:
        // The arguments swap because instr takes the text searched first and the text sought
        // second.
        text = QStringLiteral("instr(%1, %2)").arg(arg(1), arg(0));
        break;
    case Rule::Log: // the server's log is natural, with the base second
        // SQLite's two-argument log takes the base first.
        text = count == 1 ? QStringLiteral("ln(%1)").arg(arg(0))
                          : QStringLiteral("log(%1, %2)").arg(arg(1), arg(0));
        break;
    case Rule::Concat: {
        QStringList parts;
        for (const TSqlTyped &a : args)
            parts.append(QStringLiteral("ifnull(cast(%1 as text), '')").arg(a.text));
        text = u'(' + parts.join(QStringLiteral(" || ")) + u')';
        break;
    }
    case Rule::EoMonth:
        // Going to the start of the month, forward one month and back one day gives the last day
        // of d's month, as a date without a time.
        text = QStringLiteral("date(%1, 'start of month', '+1 months', '-1 days')").arg(arg(0));
        break;
    case Rule::PartOfName:
        text = datePart(QString::fromUtf16(entry->target), arg(0));
        break;
    case Rule::DatePart:
        text = datePart(canonicalPart(lead), arg(0));
        break;
    case Rule::DateDiff:
        text = dateDiff(canonicalPart(lead), arg(0), arg(1));
        break;
    case Rule::DateAdd:
        text = dateAdd(canonicalPart(lead), arg(0), arg(1));
        break;
    case Rule::Now:
        return now();
    case Rule::UtcNow:
        // With a clock, its time is converted to UTC; SQLite's datetime('now') is already UTC.
        if (m_now)
            return {
                QStringLiteral("'%1'").arg(m_now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                TSqlType::Date};
        return {QStringLiteral("datetime('now')"), TSqlType::Date};
    case Rule::Cast:
        // cast and convert return the cast rules' result with its own kind and skip the result
        // switch below.
        return TSqlCastRules::cast(args[0], lead);
    case Rule::Convert:
        return TSqlCastRules::convert(args[0], lead,
                                      count == 2 ? std::optional<QString>(arg(1)) : std::nullopt);
    }
    switch (entry->result) {
    case Result::Numeric:
        return {text, TSqlType::Numeric};
    case Result::Text:
        return {text, TSqlType::Text};
    case Result::Date:
        return {text, TSqlType::Date};
    case Result::FromArgs:
        return {text, mergeTypes(args)};
    case Result::Unknown:
        break;
    }
    return {text, TSqlType::Unknown};
}

std::optional<TSqlTyped> TSqlFunctionRules::rewriteCall(const TSqlToken &name, const TSqlNode &group,
                                                        const TRewrite &rewrite) const
{
    const std::optional<Shape> shape = shapeOf(name.text);
    if (!shape)
        return std::nullopt;
    const TSqlNodes &c = group.children;

    // Argument ranges, split at the commas of this level.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t start = 0;
    // Commas inside a nested parenthesis sit in that group's children, so only this level splits:
    // f(a, g(b, c)) gives two ranges. A trailing comma leaves a blank last range, which is refused
    // below.
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i].isKind(TSqlTokenKind::Comma)) {
            ranges.emplace_back(start, i);
            start = i + 1;
        }
    }
    ranges.emplace_back(start, c.size());
    // This makes getdate() pass zero arguments instead of one blank one.
    if (ranges.size() == 1 && TSqlTokenizer::skipBlanks(c, 0, c.size()) == c.size())
        ranges.clear(); // f()
    for (const auto &[b, e] : ranges) {
        if (TSqlTokenizer::skipBlanks(c, b, e) == e)
            TSqlTokenizer::refuse(QStringLiteral("Empty argument in a call of %1").arg(name.text), name);
    }

    QString lead;
    std::vector<TSqlTyped> args;
    std::size_t firstArg = 0;
    switch (*shape) {
    case Shape::Expressions:
        break;
    case Shape::CastAs: {
        if (ranges.size() != 1)
            TSqlTokenizer::refuse(QStringLiteral("cast takes one value: cast(value as type)"), name);
        std::size_t as = c.size();
        // The last "as" at this level splits value from type. An "as" inside a nested call, as in
        // cast(cast(y as int) as text), sits in that call's children and is not seen.
        for (std::size_t i = c.size(); i-- > 0;) {
            if (c[i].isWord(u"as")) {
                as = i;
                break;
            }
        }
        if (as == c.size())
            TSqlTokenizer::refuse(QStringLiteral("cast needs \"as\" and a type"), name);
        if (TSqlTokenizer::skipBlanks(c, 0, as) == as)
            TSqlTokenizer::refuse(QStringLiteral("cast needs a value before \"as\""), name);
        const TSqlTyped value = rewrite(c, 0, as);
        args.push_back({value.text.trimmed(), value.type});
        lead = TSqlCastRules::typeText(c, as + 1, c.size(), name);
        // Setting firstArg past every range makes the loop below add nothing; the value is already
        // in args.
        firstArg = ranges.size();
        break;
    }
    case Shape::TypeFirst:
        if (ranges.empty())
            TSqlTokenizer::refuse(QStringLiteral("convert needs a type"), name);
        // convert(varchar(10), d, 23) gives lead "varchar(10)" and the arguments d and 23.
        lead = TSqlCastRules::typeText(c, ranges[0].first, ranges[0].second, name);
        firstArg = 1;
        break;
    case Shape::PartFirst: {
        if (ranges.empty())
            TSqlTokenizer::refuse(QStringLiteral("%1 needs a date part").arg(name.text), name);
        // p lies within the range because a range holding only blanks was refused above. The part
        // must be one bare word, so datepart('day', x) is refused; call canonicalises the spelling
        // later.
        const std::size_t p = TSqlTokenizer::skipBlanks(c, ranges[0].first, ranges[0].second);
        if (!c[p].isKind(TSqlTokenKind::Word) ||
            TSqlTokenizer::skipBlanks(c, p + 1, ranges[0].second) != ranges[0].second)
            TSqlTokenizer::refuse(QStringLiteral("%1 needs a date part such as day or month").arg(name.text),
                                  c[p].token);
        lead = c[p].token.text.toString().toLower();
        firstArg = 1;
        break;
    }
    }
    for (std::size_t r = firstArg; r < ranges.size(); ++r) {
        const TSqlTyped arg = rewrite(c, ranges[r].first, ranges[r].second);
        args.push_back({arg.text.trimmed(), arg.type});
    }
    // Internal errors, and an EAppError that already carries a detail, pass unchanged. Others,
    // such as those from the rules' unsupported(), are refused again at the name token.
    try {
        return call(name.text, lead, args);
    } catch (const EInternalError &) {
        throw;
    } catch (const EAppError &error) {
        if (!error.detail().isEmpty())
            throw;
        TSqlTokenizer::refuse(error.message(), name); // give the rule's message a place
    }
}
