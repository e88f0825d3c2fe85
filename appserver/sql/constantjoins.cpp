/*
 * Splits a select whose left joins of helper tables give every row the same values into two
 * statements. It tokenizes the text, reads the select list up to the first top-level "from", then
 * the first table and a chain of nothing but left joins. A join counts as constant when its table
 * is a helper table and its condition reads only its own alias and constants. Each column must
 * either be exactly one column of a constant join or read none of them, with at most one "*" whose
 * width comes from the result's column count. Any shape it does not recognise gives nullopt rather
 * than a partial split.
 */
#include "appserver/sql/constantjoins.h"

#include "appserver/sql/sqladapter.h"
#include "appserver/sql/sqlnoderange.h"
#include "appserver/sql/sqltokenizer.h"
#include "platform/errors.h"

namespace {

using SqlNodeRange::TRange;
using SqlNodeRange::TextOf;
using SqlNodeRange::TokensOf;

// A literal null or a keyword is never a name, so "on 0=null" or "on tt.x is null" leaves only
// real identifiers to check.
bool isName(const TSqlToken &t)
{
    return (t.kind == TSqlTokenKind::Word && !TSqlTokenizer::isKeyword(t.text) && !t.isWord(u"null")) ||
           t.kind == TSqlTokenKind::QuotedId || t.kind == TSqlTokenKind::BracketId;
}

bool isNameOf(const TSqlToken &t, const QStringList &names)
{
    return isName(t) && names.contains(TSqlTokenizer::bareName(t), Qt::CaseInsensitive);
}

// Whether the tokens read a column of one of the tables ("tt.varchar255").
bool readsTable(const std::vector<TSqlToken> &tokens, const QStringList &aliases)
{
    // Only a name followed by a dot counts, so a bare word spelled like an alias is not taken as
    // reading that table.
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i + 1].kind == TSqlTokenKind::Dot && isNameOf(tokens[i], aliases))
            return true;
    return false;
}

// Whether a join's condition reads nothing but constants and its own table's columns: a
// name that is not a function is qualified by the table's alias.
bool readsOnlyItsOwnTable(const std::vector<TSqlToken> &tokens, const QString &alias)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isName(tokens[i]))
            continue; // keywords, literals, operators
        const bool qualifier = i + 1 < tokens.size() && tokens[i + 1].kind == TSqlTokenKind::Dot;
        const bool qualified = i > 0 && tokens[i - 1].kind == TSqlTokenKind::Dot;
        const bool call = i + 1 < tokens.size() && tokens[i + 1].kind == TSqlTokenKind::Open;
        // A qualifier must be the join's own alias; an unqualified name passes only as the column
        // half of "tt.x" or as a function before "(". So "tt.x = 0" passes, while "x = 0" and "a.x
        // = tt.x" fail.
        if (qualifier ? !isNameOf(tokens[i], {alias}) : !qualified && !call)
            return false;
    }
    return true;
}

// A table and its alias ("GoodsSKU a", "TempTable as tt"): advances past them.
bool readTableReference(const TSqlNodes &nodes, size_t &k, QString &table, QString &alias)
{
    const size_t n = nodes.size();
    // A bracketed group (a subquery) is not accepted as a table.
    if (k >= n || nodes[k].isGroup() || !isName(nodes[k].token))
        return false;
    table = TSqlTokenizer::bareName(nodes[k].token);
    ++k;
    size_t a = TSqlTokenizer::skipBlanks(nodes, k, n);
    if (a < n && nodes[a].isWord(u"as"))
        a = TSqlTokenizer::skipBlanks(nodes, a + 1, n);
    if (a < n && !nodes[a].isGroup() && isName(nodes[a].token)) {
        alias = TSqlTokenizer::bareName(nodes[a].token);
        k = a + 1;
    } else {
        // Without an alias the table's own name serves, so the join's columns are matched by
        // "TempTable.x".
        alias = table;
    }
    return true;
}

bool endsJoinCondition(const TSqlNode &node)
{
    for (const char16_t *word :
         {u"left", u"join", u"inner", u"cross", u"right", u"full", u"natural", u"where", u"group", u"order",
          u"having", u"limit", u"union", u"except", u"intersect", u"window"})
        if (node.isWord(word))
            return true;
    // A comma or ";" also ends a condition; the caller accepts only "left" as the word that stops
    // it.
    return node.isKind(TSqlTokenKind::Comma) || node.isKind(TSqlTokenKind::Semicolon);
}

} // namespace

std::optional<TConstantJoins>
SplitConstantJoins(const QString &sqlite, int columnCount,
                   const std::function<bool(const QString &table)> &isHelperTable)
{
    TSqlNodes nodes;
    try {
        // A text over the adapter's token or nesting limits, or one the tokenizer refuses, is not
        // split.
        nodes = TSqlTokenizer::parse(sqlite, TSqlAdapter::MaxTokens, TSqlAdapter::MaxNesting);
    } catch (const EAppError &) {
        return std::nullopt;
    }
    const size_t n = nodes.size();
    const size_t select = TSqlTokenizer::skipBlanks(nodes, 0, n);
    if (select >= n || !nodes[select].isWord(u"select"))
        return std::nullopt;

    // The columns, up to the first top-level "from".
    std::vector<TRange> columns;
    size_t from = n;
    // Commas and "from" inside brackets belong to group nodes, so only top-level ones split the
    // columns here.
    for (size_t j = select + 1, start = select + 1; j < n; ++j) {
        if (nodes[j].isWord(u"from")) {
            columns.push_back({start, j});
            from = j;
            break;
        }
        if (nodes[j].isKind(TSqlTokenKind::Comma)) {
            columns.push_back({start, j});
            start = j + 1;
        }
    }
    if (from == n)
        return std::nullopt;

    // The first table, then nothing but left joins to the end.
    struct TJoin {
        TRange range;
        QString alias;
        std::vector<TSqlToken> condition;
        bool constant = false;
    };
    size_t k = TSqlTokenizer::skipBlanks(nodes, from + 1, n);
    const size_t firstTable = k;
    QString table, alias;
    if (!readTableReference(nodes, k, table, alias))
        return std::nullopt;
    const TRange firstRange{firstTable, k};
    QStringList aliases{alias};
    std::vector<TJoin> joins;
    for (k = TSqlTokenizer::skipBlanks(nodes, k, n); k < n; k = TSqlTokenizer::skipBlanks(nodes, k, n)) {
        TJoin join;
        const size_t start = k;
        // Each element after the first table must be a left join; anything else ends the attempt.
        if (!SqlNodeRange::SkipLeftJoin(nodes, k, n))
            return std::nullopt;
        if (!readTableReference(nodes, k, table, join.alias) ||
            aliases.contains(join.alias, Qt::CaseInsensitive))
            return std::nullopt;
        aliases << join.alias;
        k = TSqlTokenizer::skipBlanks(nodes, k, n);
        if (k >= n || !nodes[k].isWord(u"on"))
            return std::nullopt;
        const size_t condition = ++k;
        while (k < n && !endsJoinCondition(nodes[k]))
            ++k;
        // Only another "left" may follow a condition; "where", "inner", a comma or ";" mean a
        // clause or join this does not take apart.
        if (k < n && !nodes[k].isWord(u"left"))
            return std::nullopt; // a clause after the joins, or a join of another kind
        TokensOf(nodes, {condition, k}, join.condition);
        if (join.condition.empty())
            return std::nullopt;
        join.range = {start, k};
        join.constant = isHelperTable(table) && readsOnlyItsOwnTable(join.condition, join.alias);
        joins.push_back(std::move(join));
    }

    QStringList constant;
    for (const TJoin &join : joins)
        if (join.constant)
            constant << join.alias;
    if (constant.isEmpty())
        return std::nullopt;
    // A kept join that read a constant join's columns would lose them once the constant join
    // leaves Reduced.
    for (const TJoin &join : joins)
        if (!join.constant && readsTable(join.condition, constant))
            return std::nullopt;

    // Each column is a column of the constant joins on its own, or reads none of them.
    struct TColumnItem {
        TRange range;
        bool fixed = false;
        bool star = false;
    };
    std::vector<TColumnItem> items;
    int stars = 0;
    for (const TRange &r : columns) {
        std::vector<TSqlToken> t;
        TokensOf(nodes, r, t);
        if (t.empty())
            return std::nullopt;
        TColumnItem item{r};
        // A "*" counts as a star column only alone or as "name.*"; "tt.*" over a constant join is
        // refused, since its width cannot be known.
        item.star = t.back().isOperator(u"*") &&
                    (t.size() == 1 || (t.size() == 3 && t[1].kind == TSqlTokenKind::Dot && isName(t[0])));
        if (item.star && t.size() == 3 && isNameOf(t[0], constant))
            return std::nullopt;
        if (item.star) {
            ++stars;
        } else if (readsTable(t, constant)) {
            const bool column =
                t.size() >= 3 && isNameOf(t[0], constant) && t[1].kind == TSqlTokenKind::Dot && isName(t[2]);
            // Accepted shapes are "tt.c", "tt.c alias" and "tt.c as alias"; "tt.c + 1" reads a
            // constant join and fails.
            const bool named = t.size() == 3 || (t.size() == 4 && isName(t[3])) ||
                               (t.size() == 5 && t[3].isWord(u"as") && isName(t[4]));
            if (!column || !named)
                return std::nullopt;
            item.fixed = true;
        }
        items.push_back(item);
    }
    if (stars > 1)
        return std::nullopt;
    // The one "*" column stands for what the other columns leave of the result's.
    const int plain = int(items.size()) - stars;
    // Example: a result of 5 columns and items "a.*, tt.x, a.y" give plain = 2 and starColumns =
    // 3. Without a star, the item count must equal columnCount exactly.
    const int starColumns = columnCount - plain;
    if (stars ? starColumns < 1 : starColumns != 0)
        return std::nullopt;

    TConstantJoins split;
    QStringList kept, fixed;
    int reduced = 0;
    for (const TColumnItem &item : items) {
        if (item.fixed) {
            split.ReducedColumn.push_back(-1);
            fixed << TextOf(sqlite, nodes, item.range);
            continue;
        }
        // The star expands to starColumns consecutive indices, fixed columns take -1; in the
        // example ReducedColumn is 0, 1, 2, -1, 3.
        for (int m = 0; m < (item.star ? starColumns : 1); ++m)
            split.ReducedColumn.push_back(reduced++);
        kept << TextOf(sqlite, nodes, item.range);
    }
    // At least one column must remain, or Reduced would be no valid select.
    if (kept.isEmpty())
        return std::nullopt;
    const QString nl = QStringLiteral("\n");
    split.Reduced = QStringLiteral("select ") + kept.join(u',') + nl + QStringLiteral(" from ") +
                    TextOf(sqlite, nodes, firstRange);
    // The leading "1" and the one-row "(select 1)" give the left joins a single row to attach to,
    // so the fixed columns follow from index 1 in their order.
    split.Values = QStringLiteral("select 1");
    for (const QString &f : fixed)
        split.Values += u',' + f;
    split.Values += nl + QStringLiteral(" from (select 1)");
    // Every join keeps its place in the original order within the statement it goes to.
    for (const TJoin &join : joins)
        (join.constant ? split.Values : split.Reduced) += nl + TextOf(sqlite, nodes, join.range);
    return split;
}
