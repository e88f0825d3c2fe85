/*
 * Turns the type of a cast or convert in the client's SQL into a SQLite expression that keeps the
 * value's kind. typeText reads the type from the call's nodes into canonical text such as
 * "numeric(18,2)". cast and convert split that text again with parseType, check the parameters
 * each type name allows, and wrap the value, which is already rewritten. convert runs cast first,
 * so its type has passed cast's checks before any date style is applied.
 */
#include "appserver/sql/sqlcastrules.h"

#include "platform/errors.h"

#include <QStringList>
#include <algorithm>

namespace {

[[noreturn]] void unsupported(const QString &message)
{
    throw EAppError(message);
}

struct TParsedType {
    QString name;       // lower case, e.g. "numeric", "double precision"
    QStringList params; // inside the parentheses, e.g. {"18", "2"} or {"max"}
};

// Splits at the first "(": "numeric(18, 2)" gives name "numeric" and params {"18", "2"}. The last
// character must then be ")". Empty parentheses give one empty parameter, which the whole-number
// checks refuse.
TParsedType parseType(const QString &typeText)
{
    TParsedType type;
    const qsizetype open = typeText.indexOf(u'(');
    type.name = (open < 0 ? typeText : typeText.left(open)).trimmed().toLower();
    if (open >= 0) {
        if (!typeText.endsWith(u')'))
            unsupported(QStringLiteral("Malformed type \"%1\" in the SQL text").arg(typeText));
        const QString inner = typeText.mid(open + 1, typeText.size() - open - 2);
        for (const QString &part : inner.split(u','))
            type.params.append(part.trimmed().toLower());
    }
    return type;
}

// Nine digits at most keep the later toInt() within int range. No sign, point or blank passes, so
// "-1", "2.5" and "" are refused.
bool isWholeNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isTextType(const QString &name)
{
    static const char16_t *const names[] = {u"varchar", u"nvarchar",  u"char",
                                            u"nchar",   u"text",      u"ntext",
                                            u"sysname", u"character", u"character varying"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char16_t *n) { return name == QStringView(n); });
}

// Text styles of convert() for dates: style number → strftime format.
const char *dateStyleFormat(int style)
{
    switch (style) {
    case 8:
    case 108:
        return "%H:%M:%S";
    case 20:
    case 120:
        return "%Y-%m-%d %H:%M:%S";
    case 21:
    case 121:
        return "%Y-%m-%d %H:%M:%f";
    case 23:
        return "%Y-%m-%d";
    case 102:
        return "%Y.%m.%d";
    case 111:
        return "%Y/%m/%d";
    case 112:
        return "%Y%m%d";
    case 126:
        return "%Y-%m-%dT%H:%M:%f";
    default:
        return nullptr;
    }
}

} // namespace

// Words are joined by one blank until a parenthesis group. Inside that group only numbers, commas
// and max are kept, lower-cased and without blanks, so "( 18 , 2 )" gives "(18,2)". A group before
// any word, a second group, or a word after the group is refused.
QString TSqlCastRules::typeText(const TSqlNodes &n, std::size_t b, std::size_t e, const TSqlToken &call)
{
    QString text;
    bool params = false;
    for (std::size_t i = TSqlTokenizer::skipBlanks(n, b, e); i < e;
         i = TSqlTokenizer::skipBlanks(n, i + 1, e)) {
        if (n[i].isKind(TSqlTokenKind::Word) && !params) {
            if (!text.isEmpty())
                text += u' ';
            text += n[i].token.text.toString().toLower();
        } else if (n[i].kind == TSqlNode::Kind::Paren && !params && !text.isEmpty()) {
            text += u'(';
            const TSqlNodes &c = n[i].children;
            for (std::size_t p = TSqlTokenizer::skipBlanks(c, 0, c.size()); p < c.size();
                 p = TSqlTokenizer::skipBlanks(c, p + 1, c.size())) {
                if (!(c[p].isKind(TSqlTokenKind::Number) || c[p].isKind(TSqlTokenKind::Comma) ||
                      c[p].isWord(u"max")))
                    TSqlTokenizer::refuse(QStringLiteral("Malformed type in cast or convert"), c[p].token);
                text += c[p].token.text.toString().toLower();
            }
            text += u')';
            params = true;
        } else {
            TSqlTokenizer::refuse(QStringLiteral("Malformed type in cast or convert"), n[i].token);
        }
    }
    if (text.isEmpty())
        TSqlTokenizer::refuse(QStringLiteral("A type is missing in cast or convert"), call);
    return text;
}

TSqlTyped TSqlCastRules::cast(const TSqlTyped &value, const QString &typeText)
{
    const TParsedType type = parseType(typeText);
    const QString &x = value.text;
    const auto malformed = [&] {
        unsupported(QStringLiteral("Malformed type \"%1\" in the SQL text").arg(typeText));
    };
    // The precision is checked but not used. The scale, normalised by toInt, becomes round's
    // digits: numeric(18,2) of x gives round(cast(x as real), 2), and numeric or numeric(10)
    // rounds to 0 digits.
    if (type.name == u"numeric" || type.name == u"decimal" || type.name == u"dec") {
        if (type.params.size() > 2 || !std::all_of(type.params.begin(), type.params.end(), isWholeNumber))
            malformed();
        const QString scale =
            type.params.size() == 2 ? QString::number(type.params[1].toInt()) : QStringLiteral("0");
        return {QStringLiteral("round(cast(%1 as real), %2)").arg(x, scale), TSqlType::Numeric};
    }
    if ((type.name == u"money" || type.name == u"smallmoney") && type.params.isEmpty())
        return {QStringLiteral("round(cast(%1 as real), 4)").arg(x), TSqlType::Numeric};
    if (type.name == u"float" || type.name == u"real" || type.name == u"double precision")
        return {QStringLiteral("cast(%1 as real)").arg(x), TSqlType::Numeric};
    if ((type.name == u"int" || type.name == u"integer" || type.name == u"bigint" ||
         type.name == u"smallint" || type.name == u"tinyint") &&
        type.params.isEmpty())
        return {QStringLiteral("cast(%1 as integer)").arg(x), TSqlType::Numeric};
    // A non-zero value gives 1 and zero gives 0; NULL stays NULL through SQLite's comparison.
    if (type.name == u"bit" && type.params.isEmpty())
        return {QStringLiteral("(cast(%1 as real) <> 0)").arg(x), TSqlType::Numeric};
    // Takes no parameter, max, or one whole number. Only convert's style path uses the length, so
    // a plain cast keeps a longer text whole.
    if (isTextType(type.name)) {
        if (type.params.size() > 1 ||
            (type.params.size() == 1 && type.params[0] != u"max" && !isWholeNumber(type.params[0])))
            malformed();
        return {QStringLiteral("cast(%1 as text)").arg(x), TSqlType::Text};
    }
    if (type.name == u"date" && type.params.isEmpty())
        return {QStringLiteral("date(%1)").arg(x), TSqlType::Date};
    // One parameter, the fractional precision as in datetime2(7), is accepted and not used;
    // datetime() gives whole seconds.
    if ((type.name == u"datetime" || type.name == u"smalldatetime" || type.name == u"datetime2") &&
        type.params.size() <= 1)
        return {QStringLiteral("datetime(%1)").arg(x), TSqlType::Date};
    if (type.name == u"time" && type.params.size() <= 1)
        return {QStringLiteral("time(%1)").arg(x), TSqlType::Date};
    unsupported(QStringLiteral("Unsupported type \"%1\" in cast or convert").arg(typeText));
}

TSqlTyped TSqlCastRules::convert(const TSqlTyped &value, const QString &typeText,
                                 const std::optional<QString> &style)
{
    const TSqlTyped plain = cast(value, typeText); // also checks the type
    const TParsedType type = parseType(typeText);
    if (!style || !isTextType(type.name))
        return plain; // styles only shape text made from dates
    // The style must have been rewritten to plain digits, so an expression, a column or a negative
    // number is refused.
    if (!isWholeNumber(*style))
        unsupported(QStringLiteral("The style of convert must be a number"));
    const int number = style->toInt();
    if (number == 0)
        return plain;
    const char *format = dateStyleFormat(number);
    if (!format)
        unsupported(QStringLiteral("Unsupported style %1 in convert").arg(number));
    // The format reads the original value rather than cast's text form. Example:
    // convert(varchar(10), d, 23) gives substr(strftime('%Y-%m-%d', d), 1, 10); varchar(max) or
    // plain varchar adds no substr.
    QString text = QStringLiteral("strftime('%1', %2)").arg(QLatin1String(format), value.text);
    if (type.params.size() == 1 && type.params[0] != u"max")
        text = QStringLiteral("substr(%1, 1, %2)").arg(text, type.params[0]);
    return {text, TSqlType::Text};
}
