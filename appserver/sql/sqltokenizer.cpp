/*
 * Splits SQL text into tokens, then folds those tokens into a tree of bracket groups, and refuses
 * any text it cannot read by throwing an application error that gives the character position.
 * TLexer reads the text once from left to right and picks a routine by the character under m_pos.
 * Each routine moves m_pos past its token and pushes the token with its start offset, and blanks
 * and comments are kept as tokens. TTreeBuilder then takes the tokens in order, opening a group at
 * "(" or "case" and closing it at ")" or "end". The caller sets both caps: the number of tokens
 * and the depth of nesting.
 */
#include "appserver/sql/sqltokenizer.h"

#include "platform/errors.h"

namespace {

// The position is a zero-based offset and the detail counts from one, so offset 0 reads "at
// character 1". Being noreturn lets routines such as op() end on a call to fail.
[[noreturn]] void fail(const QString &message, int position)
{
    throw EAppError(message, QStringLiteral("at character %1").arg(position + 1));
}

// Only the blanks both dialects agree on: SQLite takes nothing else for space.
bool isBlankChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Only ASCII digits start or continue a number, while isWordStart accepts any Unicode letter, so a
// word may hold non-ASCII letters but not non-ASCII digits.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isWordStart(QChar c)
{
    return c == u'_' || c.isLetter();
}

bool isWordChar(QChar c)
{
    return isWordStart(c) || isAsciiDigit(c) || c == u'$';
}

class TLexer {
public:
    TLexer(QStringView text, int maxTokens) : m_text(text), m_maxTokens(maxTokens) {}

    std::vector<TSqlToken> run()
    {
        while (m_pos < m_text.size())
            next();
        return std::move(m_tokens);
    }

private:
    // Reading past the end gives a null QChar, so lookaheads such as at(m_pos + 1) == '*' are
    // simply false at the end of the text.
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    void push(TSqlTokenKind kind, qsizetype start)
    {
        // The cap is checked before the push, so with maxTokens 100 the 101st token fails, and the
        // error names where that token starts.
        if (static_cast<int>(m_tokens.size()) >= m_maxTokens)
            fail(QStringLiteral("The SQL text is too long: it holds more than %1 tokens").arg(m_maxTokens),
                 int(start));
        // The token's text runs from start to m_pos, so every routine must move m_pos past the
        // token before it pushes.
        m_tokens.push_back({kind, m_text.mid(start, m_pos - start), int(start)});
    }

    // A literal or quoted name ending in `closer`, where a doubled closer stands for one.
    void quoted(TSqlTokenKind kind, qsizetype start, QChar closer, const QString &what)
    {
        // The caller has already stepped past the opener. For 'it''s' the doubled quote is skipped
        // as a pair and the token keeps its raw text, quotes included; bareName removes the
        // doubling later for names.
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("Unterminated %1 in the SQL text").arg(what), int(start));
            if (m_text[m_pos] == closer) {
                if (at(m_pos + 1) == closer) {
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            ++m_pos;
        }
        push(kind, start);
    }

    void blockComment(qsizetype start)
    {
        int depth = 0;
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == u'/' && at(m_pos + 1) == u'*') {
                ++depth;
                m_pos += 2;
            } else if (m_text[m_pos] == u'*' && at(m_pos + 1) == u'/') {
                m_pos += 2;
                if (--depth == 0) {
                    push(TSqlTokenKind::Comment, start);
                    return;
                }
            } else {
                ++m_pos;
            }
        }
        fail(QStringLiteral("Unterminated comment in the SQL text"), int(start));
    }

    void number(qsizetype start)
    {
        if (m_text[m_pos] == u'0' && (at(m_pos + 1) == u'x' || at(m_pos + 1) == u'X'))
            fail(QStringLiteral("Binary literals are not supported in the SQL text"), int(start));
        while (isAsciiDigit(at(m_pos)))
            ++m_pos;
        if (at(m_pos) == u'.') {
            ++m_pos;
            while (isAsciiDigit(at(m_pos)))
                ++m_pos;
        }
        // An exponent is taken only when a digit follows, optionally after a sign, so "2e5" and
        // "2e-5" are one token, while "2e" leaves the "e" to the malformed-number check below.
        if ((at(m_pos) == u'e' || at(m_pos) == u'E') &&
            (isAsciiDigit(at(m_pos + 1)) ||
             ((at(m_pos + 1) == u'+' || at(m_pos + 1) == u'-') && isAsciiDigit(at(m_pos + 2))))) {
            // Steps over the "e" and either the sign or the first exponent digit.
            m_pos += 2;
            while (isAsciiDigit(at(m_pos)))
                ++m_pos;
        }
        // A number directly followed by a word character or a dot is refused, so "12abc" and
        // "1.2.3" fail rather than splitting into several tokens.
        if (isWordChar(at(m_pos)) || at(m_pos) == u'.')
            fail(QStringLiteral("Malformed number in the SQL text"), int(start));
        push(TSqlTokenKind::Number, start);
    }

    void op(qsizetype start)
    {
        // The two-character operators are tried first, so "<=" is one token and not "<" followed
        // by "=".
        static const char16_t *const twoChar[] = {u"<>", u"<=", u">=", u"!=", u"!<", u"!>"};
        const QStringView rest = m_text.mid(m_pos);
        for (const char16_t *two : twoChar) {
            if (rest.startsWith(QStringView(two))) {
                m_pos += 2;
                push(TSqlTokenKind::Operator, start);
                return;
            }
        }
        if (QStringView(u"+-*/%=<>&|^~").contains(m_text[m_pos])) {
            ++m_pos;
            push(TSqlTokenKind::Operator, start);
            return;
        }
        const QChar c = m_text[m_pos];
        if (c == u'@')
            fail(QStringLiteral("Variables are not supported in the SQL text"), int(start));
        if (c == u'#')
            fail(QStringLiteral("Temporary tables are not supported in the SQL text"), int(start));
        // Any other character is refused and named by its four-digit hex code, so "?" is reported
        // as U+003F.
        fail(QStringLiteral("Unexpected character U+%1 in the SQL text")
                 .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')),
             int(start));
    }

    void next()
    {
        const qsizetype start = m_pos;
        const QChar c = m_text[m_pos];
        // A run of blanks of any mix becomes a single Space token.
        if (isBlankChar(c)) {
            while (m_pos < m_text.size() && isBlankChar(m_text[m_pos]))
                ++m_pos;
            push(TSqlTokenKind::Space, start);
        } else if (c == u'-' && at(m_pos + 1) == u'-') {
            // A line comment stops before the line break, and the break then starts the next Space
            // token.
            while (m_pos < m_text.size() && m_text[m_pos] != u'\n' && m_text[m_pos] != u'\r')
                ++m_pos;
            push(TSqlTokenKind::Comment, start);
        } else if (c == u'/' && at(m_pos + 1) == u'*') {
            blockComment(start);
        } else if (c == u'\'') {
            ++m_pos;
            quoted(TSqlTokenKind::String, start, u'\'', QStringLiteral("string literal"));
        } else if ((c == u'N' || c == u'n') && at(m_pos + 1) == u'\'') {
            m_pos += 2;
            quoted(TSqlTokenKind::NString, start, u'\'', QStringLiteral("string literal"));
        } else if (c == u'[') {
            ++m_pos;
            quoted(TSqlTokenKind::BracketId, start, u']', QStringLiteral("[name]"));
            // A token of size 2 holds only the two brackets, as in "[]".
            if (m_tokens.back().text.size() == 2)
                fail(QStringLiteral("Empty [name] in the SQL text"), int(start));
        } else if (c == u'"') {
            ++m_pos;
            quoted(TSqlTokenKind::QuotedId, start, u'"', QStringLiteral("quoted name"));
            if (m_tokens.back().text.size() == 2)
                fail(QStringLiteral("Empty quoted name in the SQL text"), int(start));
        } else if (isAsciiDigit(c) || (c == u'.' && isAsciiDigit(at(m_pos + 1)))) {
            number(start);
        } else if (isWordStart(c)) {
            while (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
                ++m_pos;
            push(TSqlTokenKind::Word, start);
        } else if (c == u',' || c == u'.' || c == u';' || c == u'(' || c == u')') {
            ++m_pos;
            push(c == u','   ? TSqlTokenKind::Comma
                 : c == u'.' ? TSqlTokenKind::Dot
                 : c == u';' ? TSqlTokenKind::Semicolon
                 : c == u'(' ? TSqlTokenKind::Open
                             : TSqlTokenKind::Close,
                 start);
        } else {
            op(start);
        }
    }

    QStringView m_text;
    int m_maxTokens;
    qsizetype m_pos = 0;
    std::vector<TSqlToken> m_tokens;
};

// Builds the tree without recursion, so the nesting cap is the only bound on depth.
class TTreeBuilder {
public:
    explicit TTreeBuilder(int maxNesting) : m_maxNesting(maxNesting) {}

    // Tokens are moved into the nodes, so the caller's vector is left holding moved-from entries.
    // Each open group collects its children until its closer arrives, and only then is it appended
    // to the enclosing group or to the root.
    TSqlNodes build(std::vector<TSqlToken> &tokens)
    {
        TSqlNodes root;
        std::vector<TSqlNode> open; // groups being filled, innermost last
        bool previousIsDot = false; // the last token that is not blank was "."
        for (TSqlToken &token : tokens) {
            // After a dot, "case" and "end" are column names, not keywords.
            const bool afterDot = previousIsDot;
            // Blank tokens do not change previousIsDot, so in "t. end" the word "end" still reads
            // as a column name.
            if (!token.isBlank())
                previousIsDot = token.kind == TSqlTokenKind::Dot;
            TSqlNodes &target = open.empty() ? root : open.back().children;
            if (token.kind == TSqlTokenKind::Open || (!afterDot && token.isWord(u"case"))) {
                // The cap counts the groups open at once: with maxNesting 2, "(((" fails at the
                // third "(".
                if (static_cast<int>(open.size()) >= m_maxNesting)
                    fail(QStringLiteral("The SQL text nests deeper than %1 levels").arg(m_maxNesting),
                         token.position);
                TSqlNode group;
                group.kind = token.kind == TSqlTokenKind::Open ? TSqlNode::Kind::Paren : TSqlNode::Kind::Case;
                group.token = std::move(token);
                open.push_back(std::move(group));
                continue;
            }
            const bool isClose = token.kind == TSqlTokenKind::Close;
            if (isClose || (!afterDot && token.isWord(u"end"))) {
                const TSqlNode::Kind wanted = isClose ? TSqlNode::Kind::Paren : TSqlNode::Kind::Case;
                // A ")" must close a Paren and an "end" must close a Case, so "(case )" fails as
                // an unbalanced ")".
                if (open.empty() || open.back().kind != wanted)
                    fail(isClose ? QStringLiteral("Unbalanced \")\" in the SQL text")
                                 : QStringLiteral("\"end\" without \"case\" in the SQL text"),
                         token.position);
                TSqlNode group = std::move(open.back());
                open.pop_back();
                group.close = std::move(token);
                TSqlNodes &parent = open.empty() ? root : open.back().children;
                parent.push_back(std::move(group));
                continue;
            }
            TSqlNode leaf;
            leaf.token = std::move(token);
            target.push_back(std::move(leaf));
        }
        // When groups are left open, the error points at the innermost one.
        if (!open.empty())
            fail(open.back().kind == TSqlNode::Kind::Paren
                     ? QStringLiteral("Unclosed \"(\" in the SQL text")
                     : QStringLiteral("\"case\" without \"end\" in the SQL text"),
                 open.back().token.position);
        return root;
    }

private:
    int m_maxNesting;
};

} // namespace

std::vector<TSqlToken> TSqlTokenizer::tokenize(QStringView text, int maxTokens)
{
    return TLexer(text, maxTokens).run();
}

TSqlNodes TSqlTokenizer::parse(QStringView text, int maxTokens, int maxNesting)
{
    std::vector<TSqlToken> tokens = tokenize(text, maxTokens);
    return TTreeBuilder(maxNesting).build(tokens);
}

bool TSqlTokenizer::isKeyword(QStringView word)
{
    // Besides telling names from syntax, the list decides whether a following "+"
    // or "-" is a sign (after "select", "then"...) or joins two operands.
    static const char16_t *const keywords[] = {
        u"select",   u"from",        u"where",    u"and",       u"or",        u"not",       u"in",
        u"is",       u"like",        u"escape",   u"between",   u"exists",    u"when",      u"then",
        u"else",     u"as",          u"on",       u"join",      u"inner",     u"left",      u"right",
        u"full",     u"outer",       u"cross",    u"group",     u"by",        u"order",     u"having",
        u"union",    u"all",         u"distinct", u"top",       u"asc",       u"desc",      u"with",
        u"over",     u"partition",   u"into",     u"values",    u"insert",    u"update",    u"delete",
        u"set",      u"create",      u"drop",     u"alter",     u"exec",      u"execute",   u"declare",
        u"collate",  u"glob",        u"regexp",   u"match",     u"percent",   u"ties",      u"limit",
        u"offset",   u"using",       u"natural",  u"except",    u"intersect", u"case",      u"end",
        u"any",      u"some",        u"return",   u"if",        u"while",     u"begin",     u"commit",
        u"rollback", u"transaction", u"grant",    u"revoke",    u"truncate",  u"merge",     u"attach",
        u"detach",   u"pragma",      u"vacuum",   u"analyze",   u"reindex",   u"apply",     u"pivot",
        u"unpivot",  u"fetch",       u"option",   u"for",       u"returning", u"window",    u"filter",
        u"rows",     u"range",       u"groups",   u"preceding", u"following", u"unbounded",
    };
    // A linear scan that ignores letter case, so "SELECT" and "Select" both match.
    for (const char16_t *keyword : keywords) {
        if (word.compare(QStringView(keyword), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Drops the first and last characters and undoes the doubled closer, so [a]]b] gives a]b. Tokens
// of any other kind come back as their text unchanged.
QString TSqlTokenizer::bareName(const TSqlToken &name)
{
    const QStringView inner = name.text.mid(1, name.text.size() - 2);
    if (name.kind == TSqlTokenKind::BracketId)
        return inner.toString().replace(QStringLiteral("]]"), QStringLiteral("]"));
    if (name.kind == TSqlTokenKind::QuotedId)
        return inner.toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name.text.toString();
}

// Rewrites a bracketed name into double quotes and doubles any quote inside it, so [my "x"]
// becomes "my ""x""". Other tokens pass through unchanged.
QString TSqlTokenizer::sqliteName(const TSqlToken &name)
{
    if (name.kind != TSqlTokenKind::BracketId)
        return name.text.toString();
    return u'"' + bareName(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Returns e when every node from i up to e is blank.
std::size_t TSqlTokenizer::skipBlanks(const TSqlNodes &nodes, std::size_t i, std::size_t e)
{
    while (i < e && nodes[i].isBlank())
        ++i;
    return i;
}

// Throws the same error as the lexer, positioned at the given token.
void TSqlTokenizer::refuse(const QString &message, const TSqlToken &at)
{
    fail(message, at.position);
}
