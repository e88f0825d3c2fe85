/*
 * Rewrites one client statement in the server dialect into SQLite text. toSqlite checks the
 * length, parses the text into nodes (parentheses and case expressions become groups with
 * children) and cuts it at its first semicolon. A TRewriter then walks the nodes. sequence moves
 * each select's "top N" to a "limit"; expressions handles comparisons with null and midnight
 * literals; run, term, operand and name read the operands and infer a type for each, which join
 * uses to choose between a sum, "||" and datetime arithmetic. Each piece is appended through glue,
 * and checkSize bounds the growth. checkClientFragment separately vets a fragment before it is
 * spliced into a statement.
 */
#include "appserver/sql/sqladapter.h"

#include "appserver/sql/sqlfunctionrules.h"
#include "appserver/sql/sqltokenizer.h"
#include "platform/errors.h"

#include <QRegularExpression>
#include <optional>

namespace {

constexpr auto &skipBlanks = TSqlTokenizer::skipBlanks;

bool isNamePart(const TSqlNode &node)
{
    return node.isKind(TSqlTokenKind::Word) || node.isKind(TSqlTokenKind::BracketId) ||
           node.isKind(TSqlTokenKind::QuotedId);
}

// Only plain digits, at most 18 of them, so toLongLong in top cannot overflow (18 nines stay below
// 2^63); "2.5" or "1e3" are refused.
bool isWholeNumber(const TSqlNode &node)
{
    if (!node.isKind(TSqlTokenKind::Number) || node.token.text.size() > 18)
        return false;
    for (QChar c : node.token.text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The comparisons after which a literal is read against the column on the left; "!<" and "!>" are
// rewritten by tokenText.
bool IsOrderComparison(const TSqlNode &node)
{
    for (const char16_t *op : {u"=", u"<>", u"!=", u"<", u">", u"<=", u">=", u"!<", u"!>"})
        if (node.isOperator(op))
            return true;
    return false;
}

// The column a bare or qualified name reads (a.OrderDate, [OrderDate]); empty for
// anything else.
QString ColumnOfName(const QString &text)
{
    // The text is the already rewritten run, so anything more than a name (a + 1, f(x)) gives an
    // empty column; qualifier parts must be unquoted, and only the last part may carry double
    // quotes.
    static const QRegularExpression name(QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)*\"?([A-Za-z_][A-Za-z0-9_]*)\"?$"));
    const QRegularExpressionMatch m = name.match(text.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

// 'YYYY-MM-DD 00:00:00[.000]' as 'YYYY-MM-DD'; any other text unchanged.
QString MidnightLiteralAsDay(const QString &text)
{
    // 'YYYY-MM-DD 00:00:00.000' and 'YYYY-MM-DDT00:00' both become 'YYYY-MM-DD'; a time such as
    // 00:00:01 does not match and stays as written.
    static const QRegularExpression midnight(QStringLiteral("^'(\\d{4}-\\d{2}-\\d{2})[ T]00:00(?::00(?:\\.0{1,3})?)?'$"));
    const QRegularExpressionMatch m = midnight.match(text);
    return m.hasMatch() ? u'\'' + m.captured(1) + u'\'' : text;
}

// An operand, a term (operands joined by * / %) or a run (terms joined by + -).
struct TPiece {
    TSqlTyped value;
    std::size_t end = 0;   // index after the last node taken
    bool compound = false; // holds * / % or a sign, so it is a number
};

// The left side of a run while it is being joined. Date arithmetic wraps the whole
// text so far (datetime(..., n || ' days')), so openers are kept apart and put in
// front once at the end: a long run such as d + 1 - 2 + 3 ... costs linear time.
struct TAccumulator {
    QStringList openers; // innermost last
    QString body;
    TSqlType type = TSqlType::Unknown;

    // Example d + 1 - 2 with d a date: openers become ["datetime(", "datetime("] and body "d, (1)
    // || ' days'), (-(2)) || ' days')", so text() gives datetime(datetime(d, (1) || ' days'),
    // (-(2)) || ' days').
    void wrap(const QString &opener, const QString &closer)
    {
        openers.append(opener);
        body += closer;
    }
    QString text() const
    {
        QString out;
        // Openers are walked from the back, so the last one wrapped comes first in front of the
        // body.
        for (auto it = openers.crbegin(); it != openers.crend(); ++it)
            out += *it;
        return out + body;
    }
};

// Holds a reference to the options, so it must not outlive them; toSqlite builds one per call.
class TRewriter {
public:
    explicit TRewriter(const TSqlAdapter::Options &options) : m_options(options), m_rules(options.now) {}

    // A sequence of one level: finds its selects and moves their "top N".
    TSqlTyped sequence(const TSqlNodes &n, std::size_t b, std::size_t e);

private:
    struct TTop {
        // Everything from start up to after (the word, the count and their blanks) is left out of
        // the select.
        std::size_t start = 0; // the word "top"
        std::size_t after = 0; // the first node after the count and its blanks
        QString count;
    };

    TSqlTyped expressions(const TSqlNodes &n, std::size_t b, std::size_t e);
    std::optional<TPiece> run(const TSqlNodes &n, std::size_t i, std::size_t e);
    std::optional<TPiece> term(const TSqlNodes &n, std::size_t i, std::size_t e);
    std::optional<TPiece> operand(const TSqlNodes &n, std::size_t i, std::size_t e);
    std::optional<TPiece> name(const TSqlNodes &n, std::size_t i, std::size_t e);
    TSqlTyped functionCall(const TSqlToken &nameToken, const TSqlNode &group);
    TSqlTyped caseGroup(const TSqlNode &group);
    TSqlTyped paren(const TSqlNode &group);
    void join(TAccumulator &acc, const TSqlToken &op, const QString &before, const QString &after,
              const TPiece &t);
    std::optional<TTop> top(const TSqlNodes &n, std::size_t select, std::size_t e);
    QString tokenText(const TSqlNodes &n, std::size_t i, std::size_t e);
    TSqlType columnType(const QString &column) const;
    static void checkSize(const QString &text);

    const TSqlAdapter::Options &m_options;
    TSqlFunctionRules m_rules;
};

QString blankText(const TSqlNode &node)
{
    // A comment becomes one blank: nothing the client wrote can hide in one.
    return node.token.kind == TSqlTokenKind::Comment ? QStringLiteral(" ") : node.token.text.toString();
}

// The blanks and comments between b and e, with each comment turned into a single blank.
QString blanks(const TSqlNodes &n, std::size_t b, std::size_t e)
{
    QString out;
    for (std::size_t i = b; i < e; ++i)
        out += blankText(n[i]);
    return out;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Appends a piece of output. Two pieces that the rewrite put side by side must
// not fuse into one token: 'a' and 'b' would read as the single literal 'a''b',
// "a" and "b" as one name, "limit 3" and "select" as a malformed number. The
// input cannot hold such neighbours (they would have lexed as one token), so a
// blank goes in exactly where a rewrite created them.
void glue(QString &out, const QString &piece)
{
    if (!out.isEmpty() && !piece.isEmpty()) {
        const QChar last = out.back();
        const QChar first = piece.front();
        // Example: out ending in "limit 3" and the piece "select" share word characters, so "limit
        // 3 select" is produced instead of "limit 3select".
        if ((last == first && (first == u'\'' || first == u'"')) || (isWordChar(last) && isWordChar(first)))
            out += u' ';
    }
    out += piece;
}

void checkPlaceholder(const TSqlNodes &n, std::size_t i, std::size_t e)
{
    // Only a "%" directly followed by the word "s" counts; "% s" with a blank between is left
    // alone.
    if (n[i].isOperator(u"%") && i + 1 < e && n[i + 1].isWord(u"s"))
        TSqlTokenizer::refuse(QStringLiteral("The SQL text still holds the placeholder %s"), n[i].token);
}

void TRewriter::checkSize(const QString &text)
{
    // Throws EAppError once any rewritten text passes MaxOutputLength.
    if (text.size() > TSqlAdapter::MaxOutputLength)
        throw EAppError(QStringLiteral("The SQL text grows past %1 characters when adapted")
                            .arg(QString::number(TSqlAdapter::MaxOutputLength)));
}

TSqlType TRewriter::columnType(const QString &column) const
{
    // Without the callback every column is Unknown; with it a column is Text or Numeric, so the
    // Date type comes only from function rewrites and current_timestamp.
    if (!m_options.isTextColumn)
        return TSqlType::Unknown;
    return m_options.isTextColumn(column) ? TSqlType::Text : TSqlType::Numeric;
}

TSqlTyped TRewriter::sequence(const TSqlNodes &n, std::size_t b, std::size_t e)
{
    // Select words at this level only: a subselect inside parentheses is a child of a Paren node
    // and is handled when paren recurses.
    std::vector<std::size_t> selects;
    bool compound = false;
    for (std::size_t i = b; i < e; ++i) {
        if (n[i].isWord(u"select"))
            selects.push_back(i);
        else if (n[i].isWord(u"union") || n[i].isWord(u"except") || n[i].isWord(u"intersect"))
            compound = true;
    }
    if (selects.empty())
        return expressions(n, b, e);

    QString out;
    const auto append = [&](const QString &piece) { glue(out, piece); };
    // Whatever comes before the first select is rewritten as plain expressions.
    append(expressions(n, b, selects.front()).text);
    for (std::size_t k = 0; k < selects.size(); ++k) {
        const std::size_t s = selects[k];
        const bool last = k + 1 == selects.size();
        // A member runs to the next select at this level unless a compound word or, in the last
        // member, the final "order by" ends it sooner.
        std::size_t end = last ? e : selects[k + 1];
        for (std::size_t i = s + 1; i < end; ++i) {
            const bool compoundWord =
                n[i].isWord(u"union") || n[i].isWord(u"except") || n[i].isWord(u"intersect");
            // In a compound select a closing "order by" sorts the whole, so the last
            // member ends before it.
            const std::size_t next = skipBlanks(n, i + 1, e);
            const bool finalOrder =
                last && compound && n[i].isWord(u"order") && next < e && n[next].isWord(u"by");
            if (compoundWord || finalOrder) {
                end = i;
                break;
            }
        }
        const std::optional<TTop> t = top(n, s, end);
        if (!t) {
            append(expressions(n, s, end).text);
        } else {
            // Trailing blanks stay after the inserted limit, so the limit sits right after the
            // member's last significant node.
            std::size_t lastSignificant = end;
            while (lastSignificant > t->after && n[lastSignificant - 1].isBlank())
                --lastSignificant;
            // Example: "select distinct top 3 a from t" gives member "select distinct a from t"
            // and then "select distinct a from t limit 3".
            QString member = expressions(n, s, t->start).text;
            glue(member, expressions(n, t->after, lastSignificant).text);
            const QString tail = expressions(n, lastSignificant, end).text;
            if (compound) { // SQLite allows "limit" only at the end of the whole compound
                // Example: "select top 5 a from t union select b from u" becomes "select * from
                // (select a from t limit 5) union select b from u".
                append(QStringLiteral("select * from (") + member.trimmed() + QStringLiteral(" limit ") +
                       t->count + u')' + tail);
            } else {
                append(member + QStringLiteral(" limit ") + t->count + tail);
            }
        }
        // The compound word, or the final "order by" and what follows it, up to the next select is
        // passed on as plain expressions.
        append(expressions(n, end, last ? e : selects[k + 1]).text);
    }
    checkSize(out);
    return {out, TSqlType::Unknown};
}

std::optional<TRewriter::TTop> TRewriter::top(const TSqlNodes &n, std::size_t select, std::size_t e)
{
    // "top" is looked for only right after "select", "select distinct" or "select all".
    std::size_t j = skipBlanks(n, select + 1, e);
    if (j < e && (n[j].isWord(u"distinct") || n[j].isWord(u"all")))
        j = skipBlanks(n, j + 1, e);
    if (j >= e || !n[j].isWord(u"top"))
        return std::nullopt;
    TTop t;
    t.start = j;
    j = skipBlanks(n, j + 1, e);
    const TSqlNode *count = nullptr;
    if (j < e && isWholeNumber(n[j])) {
        count = &n[j];
    } else if (j < e && n[j].kind == TSqlNode::Kind::Paren) {
        const std::size_t c = skipBlanks(n[j].children, 0, n[j].children.size());
        if (c < n[j].children.size() && isWholeNumber(n[j].children[c]) &&
            skipBlanks(n[j].children, c + 1, n[j].children.size()) == n[j].children.size())
            count = &n[j].children[c];
    }
    if (!count)
        TSqlTokenizer::refuse(QStringLiteral("TOP needs a whole number in the SQL text"), n[t.start].token);
    // Printing the parsed number normalises the count, so "007" and "(7)" both become 7.
    t.count = QString::number(count->token.text.toLongLong());
    const std::size_t k = skipBlanks(n, j + 1, e);
    const std::size_t afterK = k < e ? skipBlanks(n, k + 1, e) : e;
    if (k < e &&
        (n[k].isWord(u"percent") || (n[k].isWord(u"with") && afterK < e && n[afterK].isWord(u"ties"))))
        TSqlTokenizer::refuse(QStringLiteral("TOP with PERCENT or WITH TIES is not supported"), n[k].token);
    // May be e when nothing follows the count.
    t.after = k;
    return t;
}

TSqlTyped TRewriter::expressions(const TSqlNodes &n, std::size_t b, std::size_t e)
{
    QString out;
    // runs and other decide the result type: only a single run with nothing else around it keeps
    // its type.
    int runs = 0;
    bool other = false;
    TSqlType single = TSqlType::Unknown;
    const TSqlNode *lastSignificant = nullptr;
    // The column a comparison (or a between) reads, for the literal that follows.
    QString lastRunColumn, comparedColumn, betweenColumn;
    std::size_t i = b;
    while (i < e) {
        const TSqlNode &node = n[i];
        if (node.isBlank()) {
            out += blankText(node);
            ++i;
            continue;
        }
        if (std::optional<TPiece> r = run(n, i, e)) {
            QString text = r->value.text;
            // A date column holds its day as 'YYYY-MM-DD', which sorts before the client's
            // 'YYYY-MM-DD 00:00:00': compared as the day itself, the first day of a range
            // is not lost and a bound of midnight means that day, as on the real server.
            if (m_options.isDateOnlyColumn && !comparedColumn.isEmpty() && m_options.isDateOnlyColumn(comparedColumn))
                text = MidnightLiteralAsDay(text);
            // The first bound of a between keeps its column for the second.
            if (lastSignificant && lastSignificant->isWord(u"between"))
                betweenColumn = comparedColumn;
            else
                betweenColumn.clear();
            comparedColumn.clear();
            lastRunColumn = ColumnOfName(r->value.text);
            glue(out, text);
            ++runs;
            single = r->value.type;
            std::size_t last = r->end;
            while (last > i && n[last - 1].isBlank())
                --last;
            // Points at the run's last significant node, so "= null" is also recognised when null
            // ends the run before it.
            lastSignificant = &n[last - 1];
            i = r->end;
            continue;
        }
        other = true;
        if (IsOrderComparison(node) || node.isWord(u"between"))
            comparedColumn = lastRunColumn;
        else if (node.isWord(u"and") && !betweenColumn.isEmpty())
            comparedColumn = betweenColumn;
        else
            comparedColumn.clear();
        lastRunColumn.clear();
        const bool comparison = node.isOperator(u"=") || node.isOperator(u"<>") || node.isOperator(u"!=");
        const std::size_t next = skipBlanks(n, i + 1, e);
        // Either side counts: "x = null" becomes "x is null" and "null <> x" becomes "null is not
        // x".
        if (comparison && ((next < e && n[next].isWord(u"null")) ||
                           (lastSignificant && lastSignificant->isWord(u"null")))) {
            // "= null" means "is null" in the texts the client writes.
            if (!out.isEmpty() && !out.back().isSpace())
                out += u' ';
            out += node.isOperator(u"=") ? QStringLiteral("is") : QStringLiteral("is not");
            if (i + 1 < e && !n[i + 1].isBlank())
                out += u' ';
        } else {
            glue(out, tokenText(n, i, e));
        }
        lastSignificant = &node;
        ++i;
    }
    return {out, runs == 1 && !other ? single : TSqlType::Unknown};
}

QString TRewriter::tokenText(const TSqlNodes &n, std::size_t i, std::size_t e)
{
    const TSqlNode &node = n[i];
    // Groups are rewritten recursively, so a subselect or case inside them gets the same
    // treatment.
    if (node.kind == TSqlNode::Kind::Paren)
        return paren(node).text;
    if (node.kind == TSqlNode::Kind::Case)
        return caseGroup(node).text;
    const TSqlToken &token = node.token;
    switch (token.kind) {
    case TSqlTokenKind::Semicolon:
        TSqlTokenizer::refuse(
            QStringLiteral("Only one statement is allowed: \";\" may only end the SQL text"), token);
    case TSqlTokenKind::BracketId:
        // A bracketed name is written the way SQLite reads a name.
        return TSqlTokenizer::sqliteName(token);
    case TSqlTokenKind::NString:
        // Drops the leading N of N'...' and keeps the quoted literal.
        return token.text.mid(1).toString();
    case TSqlTokenKind::Operator:
        checkPlaceholder(n, i, e);
        // "not less than" is ">=" and "not greater than" is "<=".
        if (token.text == u"!<")
            return QStringLiteral(">=");
        if (token.text == u"!>")
            return QStringLiteral("<=");
        return token.text.toString();
    default:
        return token.text.toString();
    }
}

std::optional<TPiece> TRewriter::run(const TSqlNodes &n, std::size_t i, std::size_t e)
{
    // Terms joined by "+" or "-"; the run's type starts as the first term's type and each join
    // updates it.
    std::optional<TPiece> first = term(n, i, e);
    if (!first)
        return std::nullopt;
    TAccumulator acc;
    acc.body = first->value.text;
    acc.type = first->value.type;
    std::size_t j = first->end;
    for (;;) {
        const std::size_t k = skipBlanks(n, j, e);
        if (k >= e || !(n[k].isOperator(u"+") || n[k].isOperator(u"-")))
            break;
        const std::size_t start = skipBlanks(n, k + 1, e);
        std::optional<TPiece> next = term(n, start, e);
        // When no term follows the operator, the run ends before it and expressions emits the
        // operator as a plain token.
        if (!next)
            break;
        join(acc, n[k].token, blanks(n, j, k), blanks(n, k + 1, start), *next);
        j = next->end;
    }
    TPiece piece;
    piece.value = {acc.text(), acc.type};
    piece.end = j;
    return piece;
}

// Joins one more term to the left side with "+" or "-", choosing between a sum,
// a text join and date arithmetic from what the two sides hold. As in the server
// dialect, text beside a number is a sum (the text is read as a number), so a text
// join only ever meets texts and single operands of unknown kind: SQLite's "||",
// which binds tighter than any arithmetic, then needs no parentheses.
void TRewriter::join(TAccumulator &acc, const TSqlToken &op, const QString &before, const QString &after,
                     const TPiece &t)
{
    const bool plus = op.text == u"+";
    const TSqlType left = acc.type;
    const TSqlType right = t.value.type;
    const auto isNumberish = [](TSqlType type) {
        return type == TSqlType::Numeric || type == TSqlType::Unknown;
    };

    if (left == TSqlType::Date && right == TSqlType::Date)
        TSqlTokenizer::refuse(
            QStringLiteral("Adding or subtracting two dates is not supported; use datediff"), op);
    // Example: 'a' + name (Unknown) becomes 'a'||name, while 'a' + 1 stays a sum because one side
    // is Numeric.
    if (plus && ((left == TSqlType::Text && right != TSqlType::Numeric) ||
                 (right == TSqlType::Text && left != TSqlType::Numeric))) {
        acc.body += before + QStringLiteral("||") + after + t.value.text;
        acc.type = TSqlType::Text;
    } else if (left == TSqlType::Date && isNumberish(right)) {
        // date + n adds n days in the server dialect.
        const QString days =
            plus ? u'(' + t.value.text + u')' : QStringLiteral("(-(") + t.value.text + QStringLiteral("))");
        acc.wrap(QStringLiteral("datetime("), QStringLiteral(", ") + days + QStringLiteral(" || ' days')"));
    } else if (plus && right == TSqlType::Date && isNumberish(left)) {
        const QString days = acc.text();
        acc.openers.clear();
        acc.body = QStringLiteral("datetime(") + t.value.text + QStringLiteral(", (") + days +
                   QStringLiteral(") || ' days')");
        acc.type = TSqlType::Date;
    } else {
        acc.body += before;
        acc.body += op.text;
        acc.body += after + t.value.text;
        acc.type = TSqlType::Numeric;
    }
    // Checked at every join, so a very long run is refused as soon as its body grows too far
    // rather than after it is fully built.
    if (acc.body.size() > TSqlAdapter::MaxOutputLength)
        checkSize(acc.body);
}

std::optional<TPiece> TRewriter::term(const TSqlNodes &n, std::size_t i, std::size_t e)
{
    TPiece piece;
    QString text;
    std::size_t j = i;
    // Signs in front of the first operand.
    while (j < e && (n[j].isOperator(u"+") || n[j].isOperator(u"-") || n[j].isOperator(u"~"))) {
        const std::size_t k = skipBlanks(n, j + 1, e);
        text += n[j].token.text;
        text += blanks(n, j + 1, k);
        piece.compound = true;
        j = k;
    }
    std::optional<TPiece> first = j < e ? operand(n, j, e) : std::nullopt;
    if (!first)
        return std::nullopt;
    text += first->value.text;
    TSqlType type = first->value.type;
    j = first->end;
    for (;;) {
        const std::size_t k = skipBlanks(n, j, e);
        if (k >= e || !(n[k].isOperator(u"*") || n[k].isOperator(u"/") || n[k].isOperator(u"%")))
            break;
        checkPlaceholder(n, k, e);
        std::size_t m = skipBlanks(n, k + 1, e);
        QString signs;
        // Signs after an operator, as in a * -b, are kept with the operand they precede.
        while (m < e && (n[m].isOperator(u"+") || n[m].isOperator(u"-") || n[m].isOperator(u"~"))) {
            const std::size_t next = skipBlanks(n, m + 1, e);
            signs += n[m].token.text;
            signs += blanks(n, m + 1, next);
            m = next;
        }
        std::optional<TPiece> next = m < e ? operand(n, m, e) : std::nullopt;
        if (!next)
            break;
        text += blanks(n, j, k);
        text += n[k].token.text;
        // Only the blanks between the operator and the first sign are taken here; the blanks
        // between signs are already in signs.
        text += blanks(n, k + 1, skipBlanks(n, k + 1, e)) + signs + next->value.text;
        piece.compound = true;
        j = next->end;
    }
    piece.value = {text, piece.compound ? TSqlType::Numeric : type};
    piece.end = j;
    return piece;
}

std::optional<TPiece> TRewriter::operand(const TSqlNodes &n, std::size_t i, std::size_t e)
{
    const TSqlNode &node = n[i];
    TPiece piece;
    piece.end = i + 1;
    if (node.kind == TSqlNode::Kind::Paren) {
        piece.value = paren(node);
        return piece;
    }
    if (node.kind == TSqlNode::Kind::Case) {
        piece.value = caseGroup(node);
        return piece;
    }
    const TSqlToken &token = node.token;
    switch (token.kind) {
    case TSqlTokenKind::String:
        piece.value = {token.text.toString(), TSqlType::Text};
        return piece;
    case TSqlTokenKind::NString:
        piece.value = {token.text.mid(1).toString(), TSqlType::Text};
        return piece;
    case TSqlTokenKind::Number:
        piece.value = {token.text.toString(), TSqlType::Numeric};
        return piece;
    case TSqlTokenKind::Word: {
        // null is Unknown so that it can join texts and numbers alike.
        if (token.isWord(u"null")) {
            piece.value = {token.text.toString(), TSqlType::Unknown};
            return piece;
        }
        if (token.isWord(u"current_timestamp")) {
            piece.value = m_rules.now();
            return piece;
        }
        const std::size_t k = skipBlanks(n, i + 1, e);
        const bool keyword = TSqlTokenizer::isKeyword(token.text);
        // A word followed by a parenthesis is a function call unless it is a keyword; left and
        // right are keywords that are also functions, while "in (...)" returns nullopt here and
        // its parenthesis is read as the next operand.
        if (k < e && n[k].kind == TSqlNode::Kind::Paren &&
            (!keyword || token.isWord(u"left") || token.isWord(u"right"))) {
            piece.value = functionCall(token, n[k]);
            piece.end = k + 1;
            return piece;
        }
        // A lone keyword is no operand, so expressions copies it as a token.
        if (keyword)
            return std::nullopt;
        return name(n, i, e);
    }
    case TSqlTokenKind::BracketId:
    case TSqlTokenKind::QuotedId:
    case TSqlTokenKind::Dot:
        return name(n, i, e);
    default:
        return std::nullopt;
    }
}

// A name of one or more parts: Column, a.Column, a.*, [Name], db..Table, ..Table.
std::optional<TPiece> TRewriter::name(const TSqlNodes &n, std::size_t i, std::size_t e)
{
    std::size_t j = i;
    // "..Table" needs two dots and a name part; anything else starting with a dot is no name.
    if (n[j].isKind(TSqlTokenKind::Dot)) { // "..Table": the database part left out
        if (!(j + 2 < e && n[j + 1].isKind(TSqlTokenKind::Dot) && isNamePart(n[j + 2])))
            return std::nullopt;
        j += 2;
    }
    if (!isNamePart(n[j]))
        return std::nullopt;
    QString text = TSqlTokenizer::sqliteName(n[j].token);
    QString last = TSqlTokenizer::bareName(n[j].token);
    bool star = false;
    ++j;
    while (j + 1 < e && n[j].isKind(TSqlTokenKind::Dot)) {
        // "db..Table" keeps only the table, dropping the database part.
        if (n[j + 1].isKind(TSqlTokenKind::Dot) && j + 2 < e && isNamePart(n[j + 2])) {
            // db..Table: SQLite keeps every table of the account set in one database.
            text = TSqlTokenizer::sqliteName(n[j + 2].token);
            last = TSqlTokenizer::bareName(n[j + 2].token);
            j += 3;
        } else if (isNamePart(n[j + 1])) {
            text += u'.' + TSqlTokenizer::sqliteName(n[j + 1].token);
            last = TSqlTokenizer::bareName(n[j + 1].token);
            j += 2;
        } else if (n[j + 1].isOperator(u"*")) {
            text += QStringLiteral(".*");
            star = true;
            j += 2;
            break;
        } else {
            break;
        }
    }
    TPiece piece;
    piece.end = j;
    const std::size_t k = skipBlanks(n, j, e);
    // A name right before a parenthesis is a call on a qualified function, passed on with its
    // arguments rewritten.
    if (!star && k < e && n[k].kind == TSqlNode::Kind::Paren) { // schema.function(...): passed on
        piece.value = {text + blanks(n, j, k) + paren(n[k]).text, TSqlType::Unknown};
        piece.end = k + 1;
        return piece;
    }
    piece.value = {text, star ? TSqlType::Unknown : columnType(last)};
    return piece;
}

TSqlTyped TRewriter::paren(const TSqlNode &group)
{
    const TSqlNodes &c = group.children;
    // The inner text goes through sequence, so a subselect inside gets its own top handling, and
    // the type passes through: (d) + 1 is still date arithmetic.
    const TSqlTyped inner = sequence(c, 0, c.size());
    return {u'(' + inner.text + u')', inner.type};
}

TSqlTyped TRewriter::caseGroup(const TSqlNode &group)
{
    const TSqlNodes &c = group.children;
    QString out = group.token.text.toString();
    std::vector<TSqlTyped> results;
    bool isResult = false;
    std::size_t start = 0;
    // Splits the children at when, then and else; the segments after then or else are results, and
    // the segment before the first when (the case operand) is not.
    for (std::size_t i = 0; i <= c.size(); ++i) {
        const bool boundary =
            i == c.size() || c[i].isWord(u"when") || c[i].isWord(u"then") || c[i].isWord(u"else");
        if (!boundary)
            continue;
        // A rewritten segment may end in a word or number ("select a limit 3") where the
        // input had a blank before the next keyword: glued, never fused ("3end").
        TSqlTyped segment = sequence(c, start, i);
        glue(out, segment.text);
        if (isResult)
            results.push_back(std::move(segment));
        if (i < c.size()) {
            glue(out, c[i].token.text.toString());
            isResult = !c[i].isWord(u"when");
        }
        start = i + 1;
    }
    glue(out, group.close.text.toString());
    // Example: "case when x then 1 else 'a' end" is Text; it is Numeric only when every result is
    // Numeric, otherwise Date if any result is a date, otherwise Unknown.
    bool allNumeric = !results.empty();
    TSqlType type = TSqlType::Unknown;
    for (const TSqlTyped &r : results) {
        if (r.type == TSqlType::Text)
            type = TSqlType::Text;
        else if (r.type == TSqlType::Date && type != TSqlType::Text)
            type = TSqlType::Date;
        allNumeric = allNumeric && r.type == TSqlType::Numeric;
    }
    return {out, allNumeric ? TSqlType::Numeric : type};
}

TSqlTyped TRewriter::functionCall(const TSqlToken &nameToken, const TSqlNode &group)
{
    // The rules rewrite the arguments through this callback, so they get the same rewriting as the
    // rest of the statement.
    const auto rewrite = [this](const TSqlNodes &n, std::size_t b, std::size_t e) {
        return sequence(n, b, e);
    };
    std::optional<TSqlTyped> rewritten = m_rules.rewriteCall(nameToken, group, rewrite);
    if (!rewritten) // not ours to rewrite; the authorizer decides whether it may run
        return {nameToken.text.toString() + paren(group).text, TSqlType::Unknown};
    checkSize(rewritten->text);
    return *rewritten;
}

} // namespace

TSqlAdapter::TSqlAdapter(Options options) : m_options(std::move(options)) {}

// The text is length-checked, parsed under the token and nesting limits, cut at its first
// top-level semicolon and rewritten; only blanks and further semicolons may follow that cut.
QString TSqlAdapter::toSqlite(const QString &tsql) const
{
    if (tsql.size() > MaxStatementLength)
        throw EAppError(QStringLiteral("The SQL text is longer than %1 characters")
                            .arg(QString::number(MaxStatementLength)));
    const TSqlNodes nodes = TSqlTokenizer::parse(tsql, MaxTokens, MaxNesting);
    std::size_t end = nodes.size();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].isKind(TSqlTokenKind::Semicolon))
            continue;
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            if (!nodes[j].isBlank() && !nodes[j].isKind(TSqlTokenKind::Semicolon))
                TSqlTokenizer::refuse(QStringLiteral("Only one statement is allowed in the SQL text"),
                                      nodes[j].token);
        }
        // Semicolons inside parentheses are not cut here; they reach tokenText and are refused
        // there.
        end = i;
        break;
    }
    TRewriter rewriter(m_options);
    return rewriter.sequence(nodes, 0, end).text;
}

// Vets a fragment meant to be spliced into a statement: its length, no comments or semicolons at
// any depth, and no word that would change the statement's shape at its top level.
void TSqlAdapter::checkClientFragment(QStringView fragment)
{
    if (fragment.size() > MaxFragmentLength)
        throw EAppError(QStringLiteral("The SQL fragment is longer than %1 characters")
                            .arg(QString::number(MaxFragmentLength)));
    // tokenize gives every token, including those inside parentheses, so a comment or a semicolon
    // is refused at any depth.
    for (const TSqlToken &token : TSqlTokenizer::tokenize(fragment, MaxTokens)) {
        if (token.kind == TSqlTokenKind::Comment)
            TSqlTokenizer::refuse(QStringLiteral("Comments are not allowed in an SQL fragment"), token);
        if (token.kind == TSqlTokenKind::Semicolon)
            TSqlTokenizer::refuse(QStringLiteral("\";\" is not allowed in an SQL fragment"), token);
    }
    static const char16_t *const shapeWords[] = {u"select", u"union",  u"except",   u"intersect", u"from",
                                                 u"where",  u"having", u"limit",    u"offset",    u"into",
                                                 u"join",   u"window", u"returning"};
    // parse keeps parenthesised parts as child nodes that this loop does not visit, so "x in
    // (select ...)" passes while a bare "select" is refused.
    for (const TSqlNode &node : TSqlTokenizer::parse(fragment, MaxTokens, MaxNesting)) {
        for (const char16_t *word : shapeWords) {
            if (node.isWord(word))
                TSqlTokenizer::refuse(
                    QStringLiteral("\"%1\" is not allowed outside parentheses in an SQL fragment")
                        .arg(node.token.text),
                    node.token);
        }
    }
}
