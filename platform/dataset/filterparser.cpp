/*
 * Turns filter text into a tree of TFilterExpr nodes with a lexer and a recursive-descent parser
 * that share one lookahead token, and converts literal text into numbers and date-times.
 * TParser::advance reads one token into m_tok. The parse functions look at m_tok, call advance to
 * consume it, and build nodes from the top down: an OR of ANDs of factors, where a factor is NOT,
 * a parenthesised group or a single predicate. parseNumber and parseDateTime are separate helpers
 * that turn the text kept in operands into values. Every error is thrown as EFilterError carrying
 * a 1-based character position.
 */
#include "platform/dataset/filterparser.h"

#include "platform/errors.h"
#include "platform/limits.h"

#include <QDate>

namespace {

enum class TokenKind : uint8_t { End, Name, Number, String, Op, LParen, RParen, Minus, Plus };

struct Token {
    TokenKind kind = TokenKind::End;
    int position = 0;   // 1-based
    int length = 0;     // characters of source text
    QString text;       // Name: last part; Number: digits; String: unquoted value
    QString alias;      // Name: the parts before the last dot
    bool plain = false; // Name: one unbracketed part, so it may be a keyword
    TFilterCompareOp op = TFilterCompareOp::Equal;
};

// Only ASCII digits count, because callers turn a digit into its value as c minus '0'.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A plain name may also start with '_', '@', '#' or '$'. Digits are allowed only after the first
// character.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// Adds digits and combining marks to the start set, so an accented letter written as base plus
// mark stays one name.
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$' || c.isMark();
}

// The position appears in the message and is also passed to the exception, so callers can locate
// the error without reading the text.
[[noreturn]] void syntaxError(int position, const QString &what)
{
    throw EFilterError(QStringLiteral("Filter syntax error at position %1: %2").arg(position).arg(what),
                       position);
}

// m_tok always holds the current token, which has not been consumed yet. The constructor reads the
// first one, so parsing can begin straight away. m_text is only a view, so the text must outlive
// the parser.
class TParser {
public:
    explicit TParser(QStringView text) : m_text(text) { advance(); }

    std::unique_ptr<TFilterExpr> parseAll()
    {
        auto expr = parseOr(0);
        // Any token left after a complete expression is an error. For example "A=1 B=2" reports
        // "expected 'and' or 'or' before 'B'". A stray ')' gets its own message instead.
        if (m_tok.kind != TokenKind::End) {
            if (m_tok.kind == TokenKind::RParen)
                syntaxError(m_tok.position, QStringLiteral("unexpected ')'"));
            syntaxError(m_tok.position,
                        QStringLiteral("expected 'and' or 'or' before %1").arg(describe(m_tok)));
        }
        return expr;
    }

private:
    // ---- lexer ----
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    void advance()
    {
        // Whitespace is skipped first, so position points at the first character of the token. At
        // the end of the text it is one past the last character.
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        m_tok.position = int(m_pos) + 1;
        if (m_pos >= m_text.size()) {
            m_tok.kind = TokenKind::End;
            return;
        }
        const qsizetype start = m_pos;
        const QChar c = m_text[m_pos];
        switch (c.unicode()) {
        case u'(':
            m_tok.kind = TokenKind::LParen, ++m_pos;
            break;
        case u')':
            m_tok.kind = TokenKind::RParen, ++m_pos;
            break;
        // A sign is its own token and joins a number only in parseOperand, so "- 5" and "-5" are
        // read the same way.
        case u'-':
            m_tok.kind = TokenKind::Minus, ++m_pos;
            break;
        case u'+':
            m_tok.kind = TokenKind::Plus, ++m_pos;
            break;
        case u'=':
            lexOp(TFilterCompareOp::Equal, 1);
            break;
        case u'<':
            if (at(m_pos + 1) == u'>')
                lexOp(TFilterCompareOp::NotEqual, 2);
            else if (at(m_pos + 1) == u'=')
                lexOp(TFilterCompareOp::LessOrEqual, 2);
            else
                lexOp(TFilterCompareOp::Less, 1);
            break;
        case u'>':
            if (at(m_pos + 1) == u'=')
                lexOp(TFilterCompareOp::GreaterOrEqual, 2);
            else
                lexOp(TFilterCompareOp::Greater, 1);
            break;
        // A lone '!' is rejected. "!=" is read as the same operator as "<>".
        case u'!':
            if (at(m_pos + 1) != u'=')
                syntaxError(m_tok.position, QStringLiteral("unexpected '!'"));
            lexOp(TFilterCompareOp::NotEqual, 2);
            break;
        case u'\'':
            lexString();
            break;
        default:
            // A number may begin with '.' only when a digit follows, as in ".5". Any other '.'
            // here is an unexpected character.
            if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(at(m_pos + 1))))
                lexNumber();
            else if (isNameStart(c) || c == u'[')
                lexName();
            else
                syntaxError(m_tok.position, QStringLiteral("unexpected character '%1'").arg(c));
        }
        // The length covers every character consumed, including quotes and brackets. describe()
        // uses it to show the token as it was written.
        m_tok.length = int(m_pos - start);
    }

    void lexOp(TFilterCompareOp op, int length)
    {
        m_tok.kind = TokenKind::Op;
        m_tok.op = op;
        m_pos += length;
    }

    // The token text is the value inside the quotes. For example 'O''Brien' gives O'Brien. An
    // unterminated string reports the position of its opening quote.
    void lexString()
    {
        m_tok.kind = TokenKind::String;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                syntaxError(m_tok.position, QStringLiteral("unterminated quoted text"));
            const QChar c = m_text[m_pos++];
            if (c == u'\'') {
                if (at(m_pos) != u'\'')
                    return;
                ++m_pos; // a doubled quote stands for one
            }
            m_tok.text.append(c);
        }
    }

    // The digits are kept as written and are converted only later by parseNumber. "5." is
    // accepted, but there is no exponent form.
    void lexNumber()
    {
        m_tok.kind = TokenKind::Number;
        const qsizetype start = m_pos;
        while (isAsciiDigit(at(m_pos)))
            ++m_pos;
        if (at(m_pos) == u'.') {
            ++m_pos;
            while (isAsciiDigit(at(m_pos)))
                ++m_pos;
        }
        // A letter or a second dot right after the digits, as in "5abc", "1e5" or "1.2.3", is
        // reported as one malformed number rather than being split into two tokens.
        if (isNamePart(at(m_pos)) || at(m_pos) == u'.')
            syntaxError(m_tok.position, QStringLiteral("malformed number"));
        m_tok.text = m_text.mid(start, m_pos - start).toString();
    }

    // One part of a name: plain letters and digits, or anything up to ']' inside brackets.
    QString lexNamePart(bool &bracketed)
    {
        // Inside brackets any character is allowed and "]]" stands for ']'. A missing ']' is
        // reported at the position of the '['.
        bracketed = at(m_pos) == u'[';
        QString part;
        if (bracketed) {
            const int open = int(m_pos) + 1;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    syntaxError(open, QStringLiteral("missing ']'"));
                const QChar c = m_text[m_pos++];
                if (c == u']') {
                    if (at(m_pos) != u']')
                        break;
                    ++m_pos; // "]]" stands for one ']'
                }
                part.append(c);
            }
            // A bracketed name that is empty or only blanks is rejected, even though brackets
            // could otherwise hold spaces.
            if (part.trimmed().isEmpty())
                syntaxError(open, QStringLiteral("empty field name"));
            return part;
        }
        const qsizetype start = m_pos;
        while (isNamePart(at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start).toString();
    }

    // A dotted name keeps its last part in text and joins the earlier parts with '.' in alias. For
    // example "Goods.Type.[Code]" gives alias "Goods.Type" and text "Code".
    void lexName()
    {
        m_tok.kind = TokenKind::Name;
        bool bracketed = false;
        QString part = lexNamePart(bracketed);
        int parts = 1;
        bool anyBracket = bracketed;
        // A dot continues the name only when a name start or '[' follows. In "a.5" the name ends
        // at "a" and ".5" is lexed as a number.
        while (at(m_pos) == u'.' && (isNameStart(at(m_pos + 1)) || at(m_pos + 1) == u'[')) {
            if (!m_tok.alias.isEmpty())
                m_tok.alias.append(u'.');
            m_tok.alias.append(part);
            ++m_pos;
            part = lexNamePart(bracketed);
            anyBracket = anyBracket || bracketed;
            ++parts;
        }
        m_tok.text = part;
        // Only a single part without brackets can act as a keyword, so [and] and t.null are
        // treated as field names.
        m_tok.plain = parts == 1 && !anyBracket;
    }

    // ---- parser ----
    bool isKeyword(const Token &tok, QLatin1StringView word) const
    {
        // Keywords match case-insensitively, so NULL, Null and null are all the same keyword.
        return tok.kind == TokenKind::Name && tok.plain && tok.text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isKeyword(QLatin1StringView word) const { return isKeyword(m_tok, word); }

    QString describe(const Token &tok) const
    {
        if (tok.kind == TokenKind::End)
            return QStringLiteral("the end of the text");
        // The token is shown from the source text, quotes included. Anything past 20 characters is
        // cut and marked with "...".
        QString shown = m_text.mid(tok.position - 1, tok.length).toString();
        if (shown.size() > 20)
            shown = shown.left(20) + QStringLiteral("...");
        return QStringLiteral("'%1'").arg(shown);
    }

    [[noreturn]] void expected(const QString &what) const
    {
        if (m_tok.kind == TokenKind::End)
            syntaxError(m_tok.position, QStringLiteral("%1, found the end of the text").arg(what));
        syntaxError(m_tok.position, QStringLiteral("%1, found %2").arg(what, describe(m_tok)));
    }

    // Each NOT and each '(' adds one level. Chains of AND and OR do not, so the recursion depth of
    // parseFactor stays within the limit.
    static void checkDepth(int depth, int position)
    {
        if (depth > TesmoraLimits::MaxFilterDepth)
            syntaxError(position,
                        QStringLiteral("nested more than %1 levels deep").arg(TesmoraLimits::MaxFilterDepth));
    }

    // The OR level joins AND chains, and the AND level joins factors, so AND binds tighter. For
    // example "a=1 or b=2 and c=3" gives Or[a=1, And[b=2, c=3]].
    std::unique_ptr<TFilterExpr> parseJoined(int depth, TFilterExpr::Kind kind, QLatin1StringView word)
    {
        auto first = kind == TFilterExpr::Kind::Or
                         ? parseJoined(depth, TFilterExpr::Kind::And, QLatin1StringView("and"))
                         : parseFactor(depth);
        // A single term is returned as it is, with no wrapper node. A node created here therefore
        // always has at least two children.
        if (!isKeyword(word))
            return first;
        auto node = std::make_unique<TFilterExpr>();
        node->kind = kind;
        node->position = first->position;
        node->children.push_back(std::move(first));
        // Repeated words are collected into one flat node. For example "a or b or c" becomes one
        // Or with three children.
        while (isKeyword(word)) {
            advance();
            node->children.push_back(
                kind == TFilterExpr::Kind::Or
                    ? parseJoined(depth, TFilterExpr::Kind::And, QLatin1StringView("and"))
                    : parseFactor(depth));
        }
        return node;
    }

    std::unique_ptr<TFilterExpr> parseOr(int depth)
    {
        return parseJoined(depth, TFilterExpr::Kind::Or, QLatin1StringView("or"));
    }

    std::unique_ptr<TFilterExpr> parseFactor(int depth)
    {
        const int position = m_tok.position;
        // NOT applies only to the next factor. For example "not a=1 and b=2" is read as (not a=1)
        // and b=2.
        if (isKeyword(QLatin1StringView("not"))) {
            checkDepth(depth + 1, position);
            advance();
            auto node = std::make_unique<TFilterExpr>();
            node->kind = TFilterExpr::Kind::Not;
            node->position = position;
            node->children.push_back(parseFactor(depth + 1));
            return node;
        }
        if (m_tok.kind == TokenKind::LParen) {
            checkDepth(depth + 1, position);
            advance();
            auto inner = parseOr(depth + 1);
            if (m_tok.kind != TokenKind::RParen)
                expected(QStringLiteral("expected ')'"));
            advance();
            // Parentheses add no node of their own. The inner expression is returned directly.
            return inner;
        }
        return parsePredicate();
    }

    // Operand, or null for the keyword NULL.
    std::optional<TFilterOperand> parseOperand()
    {
        // Returns an empty optional for the keyword NULL, so callers can tell a null literal apart
        // from a field named in brackets, such as [null].
        TFilterOperand operand;
        operand.position = m_tok.position;
        switch (m_tok.kind) {
        case TokenKind::Minus:
        case TokenKind::Plus: {
            const bool minus = m_tok.kind == TokenKind::Minus;
            advance();
            if (m_tok.kind != TokenKind::Number)
                expected(QStringLiteral("expected a number after the sign"));
            operand.kind = TFilterOperand::Kind::Number;
            // The sign is folded into the number's text. "+5" is kept as "5" and "-5" as "-5".
            operand.text = minus ? QStringLiteral("-") + m_tok.text : m_tok.text;
            advance();
            return operand;
        }
        case TokenKind::Number:
            operand.kind = TFilterOperand::Kind::Number;
            operand.text = m_tok.text;
            advance();
            return operand;
        case TokenKind::String:
            operand.kind = TFilterOperand::Kind::Text;
            operand.text = m_tok.text;
            advance();
            return operand;
        case TokenKind::Name:
            if (isKeyword(QLatin1StringView("null"))) {
                advance();
                return std::nullopt;
            }
            if (isKeyword(QLatin1StringView("true")) || isKeyword(QLatin1StringView("false"))) {
                operand.kind = TFilterOperand::Kind::Boolean;
                operand.boolValue = isKeyword(QLatin1StringView("true"));
                // The spelling is kept in text, while boolValue holds the meaning.
                operand.text = m_tok.text;
                advance();
                return operand;
            }
            // The keywords and, or, not, like and is cannot stand as operands, in any letter case.
            // Written in brackets, they become field names.
            for (const char *word : {"and", "or", "not", "like", "is"})
                if (isKeyword(QLatin1StringView(word)))
                    expected(QStringLiteral("expected a field name or a value"));
            operand.kind = TFilterOperand::Kind::Field;
            operand.text = m_tok.text;
            operand.alias = m_tok.alias;
            advance();
            return operand;
        // Any other token, such as an operator, a parenthesis or the end of the text, cannot start
        // an operand.
        default:
            expected(QStringLiteral("expected a field name or a value"));
        }
    }

    std::unique_ptr<TFilterExpr> parsePredicate()
    {
        const int position = m_tok.position;
        auto left = parseOperand();
        auto node = std::make_unique<TFilterExpr>();
        // The predicate's position is the start of its left operand. parseJoined copies this
        // position onto the AND and OR nodes it builds.
        node->position = position;

        if (isKeyword(QLatin1StringView("is"))) {
            // The left side may be any operand except the literal null, so "null is null" is
            // rejected.
            if (!left)
                syntaxError(position, QStringLiteral("expected a field name before 'is'"));
            advance();
            node->negated = isKeyword(QLatin1StringView("not"));
            if (node->negated)
                advance();
            if (!isKeyword(QLatin1StringView("null")))
                expected(QStringLiteral("expected 'null'"));
            advance();
            node->kind = TFilterExpr::Kind::IsNull;
            node->left = *left;
            return node;
        }

        bool notLike = false;
        // After a NOT at this point, only LIKE may follow. "a not like 'x%'" sets negated on the
        // Like node.
        if (isKeyword(QLatin1StringView("not"))) {
            advance();
            if (!isKeyword(QLatin1StringView("like")))
                expected(QStringLiteral("expected 'like' after 'not'"));
            notLike = true;
        }
        if (isKeyword(QLatin1StringView("like"))) {
            if (!left)
                syntaxError(position, QStringLiteral("null cannot be matched with 'like'"));
            advance();
            // The pattern must be a quoted literal. A field or a number is not accepted on the
            // right of LIKE.
            if (m_tok.kind != TokenKind::String)
                expected(QStringLiteral("expected a quoted pattern after 'like'"));
            node->kind = TFilterExpr::Kind::Like;
            node->negated = notLike;
            node->left = *left;
            node->right.kind = TFilterOperand::Kind::Text;
            node->right.text = m_tok.text;
            node->right.position = m_tok.position;
            advance();
            return node;
        }

        if (m_tok.kind != TokenKind::Op)
            expected(QStringLiteral("expected a comparison operator"));
        const TFilterCompareOp op = m_tok.op;
        // The operator token is kept so that errors about null can point at the operator rather
        // than at the operands.
        const Token opToken = m_tok;
        advance();
        const int rightPosition = m_tok.position;
        auto right = parseOperand();
        // A comparison with the null literal on either side becomes an IsNull test. For example
        // "StopFlag=null" tests StopFlag, and "null<>X" is a negated test on X. Only '=' and '<>'
        // are allowed here.
        if (!left || !right) {
            if (!left && !right)
                syntaxError(rightPosition, QStringLiteral("null cannot be compared with null"));
            if (op != TFilterCompareOp::Equal && op != TFilterCompareOp::NotEqual)
                syntaxError(opToken.position, QStringLiteral("null can only be tested with '=' or '<>'"));
            node->kind = TFilterExpr::Kind::IsNull;
            node->negated = op == TFilterCompareOp::NotEqual;
            node->left = left ? *left : *right;
            return node;
        }
        node->kind = TFilterExpr::Kind::Compare;
        node->op = op;
        node->left = *left;
        node->right = *right;
        return node;
    }

    QStringView m_text;
    // Index of the next character the lexer has not read.
    qsizetype m_pos = 0;
    Token m_tok;
};

} // namespace

// Gives the operator to use when the two operands swap sides. For example "5 < x" becomes "x > 5".
// Equal and NotEqual stay as they are.
TFilterCompareOp MirroredCompareOp(TFilterCompareOp op)
{
    switch (op) {
    case TFilterCompareOp::Less:
        return TFilterCompareOp::Greater;
    case TFilterCompareOp::LessOrEqual:
        return TFilterCompareOp::GreaterOrEqual;
    case TFilterCompareOp::Greater:
        return TFilterCompareOp::Less;
    case TFilterCompareOp::GreaterOrEqual:
        return TFilterCompareOp::LessOrEqual;
    case TFilterCompareOp::Equal:
    case TFilterCompareOp::NotEqual:
        break;
    }
    return op;
}

// NotEqual is always shown as "<>", even when it was written as "!=". The empty result after the
// switch covers values outside the enumeration.
QString CompareOpText(TFilterCompareOp op)
{
    switch (op) {
    case TFilterCompareOp::Equal:
        return QStringLiteral("=");
    case TFilterCompareOp::NotEqual:
        return QStringLiteral("<>");
    case TFilterCompareOp::Less:
        return QStringLiteral("<");
    case TFilterCompareOp::LessOrEqual:
        return QStringLiteral("<=");
    case TFilterCompareOp::Greater:
        return QStringLiteral(">");
    case TFilterCompareOp::GreaterOrEqual:
        return QStringLiteral(">=");
    }
    return {};
}

std::unique_ptr<TFilterExpr> TFilterParser::parse(QStringView text)
{
    // The length is checked before any lexing. The error points at the first character beyond the
    // limit.
    if (text.size() > TesmoraLimits::MaxFilterLength)
        syntaxError(
            TesmoraLimits::MaxFilterLength + 1,
            QStringLiteral("the text is longer than %1 characters").arg(TesmoraLimits::MaxFilterLength));
    // Blank text gives a null tree instead of an error.
    if (text.trimmed().isEmpty())
        return nullptr;
    return TParser(text).parseAll();
}

// The result is an unscaled integer and a scale, so the value is unscaled divided by 10 to the
// power of scale. For example "-012.50" keeps the fraction "5", so the scale is 1. The digits 1, 2
// and 5 give 125, which becomes -125, meaning -12.5.
std::optional<TFilterParser::TNumber> TFilterParser::parseNumber(QStringView text)
{
    text = text.trimmed();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // The sign is recorded before it is skipped. Only one sign is allowed, so "+-5" leaves a '-'
    // behind and fails the check at the end.
    const bool negative = i < n && text[i] == u'-';
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const qsizetype intStart = i;
    while (i < n && isAsciiDigit(text[i]))
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracStart = i;
    qsizetype fracEnd = i;
    if (i < n && text[i] == u'.') {
        fracStart = ++i;
        while (i < n && isAsciiDigit(text[i]))
            ++i;
        fracEnd = i;
    }
    // Fails on trailing characters, or when there are no digits at all, such as "-", "." or an
    // empty text.
    if (i != n || (intEnd == intStart && fracEnd == fracStart))
        return std::nullopt;
    while (fracEnd > fracStart && text[fracEnd - 1] == u'0')
        --fracEnd; // 1.50 is 1.5
    TNumber number;
    number.scale = int(fracEnd - fracStart);
    // More than 38 fraction digits is refused, and so is more than 38 significant digits in the
    // loop below.
    if (number.scale > 38)
        return std::nullopt;
    int significant = 0;
    const auto addDigit = [&](QChar c) {
        const int digit = c.unicode() - u'0';
        // Zeros before the first non-zero digit are not counted. For example "0.005" gives
        // unscaled 5 with scale 3, using one significant digit.
        if (number.unscaled == 0 && digit == 0)
            return true; // leading zeros
        if (++significant > 38)
            return false;
        number.unscaled = number.unscaled * 10 + digit;
        return true;
    };
    for (qsizetype k = intStart; k < intEnd; ++k)
        if (!addDigit(text[k]))
            return std::nullopt;
    for (qsizetype k = fracStart; k < fracEnd; ++k)
        if (!addDigit(text[k]))
            return std::nullopt;
    // "-0" stays 0, because negating zero leaves it unchanged.
    if (negative)
        number.unscaled = -number.unscaled;
    return number;
}

namespace {

// Reads minDigits..maxDigits ASCII digits at pos.
bool readDigits(QStringView text, qsizetype &pos, int minDigits, int maxDigits, int &value)
{
    value = 0;
    int count = 0;
    while (pos < text.size() && count < maxDigits && isAsciiDigit(text[pos])) {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++count;
    }
    return count >= minDigits;
}

// "HH:NN[:SS[.zzz]]" from pos to the end of the text.
std::optional<int64_t> readTime(QStringView text, qsizetype pos)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    // text[pos++] runs only after the bounds test, so the colon check never reads past the end.
    if (!readDigits(text, pos, 1, 2, hour) || pos >= text.size() || text[pos++] != u':' ||
        !readDigits(text, pos, 2, 2, minute))
        return std::nullopt;
    if (pos < text.size() && text[pos] == u':') {
        ++pos;
        if (!readDigits(text, pos, 2, 2, second))
            return std::nullopt;
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            const qsizetype start = pos;
            if (!readDigits(text, pos, 1, 3, msec))
                return std::nullopt;
            for (qsizetype k = pos - start; k < 3; ++k)
                msec *= 10; // ".5" is 500 ms
        }
    }
    // The time must fill the rest of the text. "24:00" and a minute value of 60 are rejected.
    if (pos != text.size() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + msec;
}

} // namespace

// Returns milliseconds relative to midnight of 1899-12-30. The date is "YYYY-MM-DD" or
// "YYYY/MM/DD" and may be followed by a time after 'T' or spaces.
std::optional<int64_t> TFilterParser::parseDateTime(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0;
    // Text that does not start with a four-digit year and a separator is read again from the start
    // as a bare time. For example "12:30" gives 45000000, the time of day alone.
    if (!readDigits(text, pos, 4, 4, year) || pos >= text.size() || (text[pos] != u'-' && text[pos] != u'/'))
        return readTime(text, 0);
    const QChar separator = text[pos++];
    // The second separator must match the first, so "2024-01/05" fails. QDate rejects impossible
    // days such as February 30, and a year of 0000 is refused.
    if (!readDigits(text, pos, 1, 2, month) || pos >= text.size() || text[pos++] != separator ||
        !readDigits(text, pos, 1, 2, day) || !QDate::isValid(year, month, day) || year < 1)
        return std::nullopt;
    int64_t timeMsec = 0;
    if (pos < text.size()) {
        // A 'T' may also be followed by spaces. A 'T' with nothing after it fails, because
        // readTime needs at least one hour digit.
        if (text[pos] == u'T')
            ++pos;
        else if (text[pos] != u' ')
            return std::nullopt;
        while (pos < text.size() && text[pos] == u' ')
            ++pos;
        const auto time = readTime(text, pos);
        if (!time)
            return std::nullopt;
        timeMsec = *time;
    }
    constexpr int64_t MsecPerDay = 86400000;
    // The number of days since 1899-12-30. For example "1900-01-01 06:00" gives 2 days, so the
    // result is 2*86400000+21600000 = 194400000.
    const int64_t days = QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    // For dates before 1899-12-30 the time is subtracted, so it moves the result away from zero on
    // both sides. For example "1899-12-29 06:00" gives -86400000-21600000 = -108000000.
    return days * MsecPerDay + (days < 0 ? -timeMsec : timeMsec);
}
