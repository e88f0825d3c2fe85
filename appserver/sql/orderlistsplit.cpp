#include "appserver/sql/orderlistsplit.h"

#include "appserver/sql/sqladapter.h"
#include "appserver/sql/sqlnoderange.h"
#include "appserver/sql/sqltokenizer.h"
#include "platform/errors.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

using SqlNodeRange::EndOf;
using SqlNodeRange::TextOf;
using SqlNodeRange::TokensOf;
using SqlNodeRange::TRange;

std::vector<TSqlToken> TokensOf(const TSqlNodes &nodes, TRange r)
{
    std::vector<TSqlToken> out;
    TokensOf(nodes, r, out);
    return out;
}

bool IsLiteralWord(const TSqlToken &t)
{
    for (const char16_t *w :
         {u"null", u"true", u"false", u"current_date", u"current_time", u"current_timestamp"})
        if (t.isWord(w))
            return true;
    return false;
}

bool IsName(const TSqlToken &t)
{
    return (t.kind == TSqlTokenKind::Word && !TSqlTokenizer::isKeyword(t.text) && !IsLiteralWord(t)) ||
           t.kind == TSqlTokenKind::QuotedId || t.kind == TSqlTokenKind::BracketId;
}

QString Lower(const TSqlToken &t)
{
    return TSqlTokenizer::bareName(t).toLower();
}

// A name a text reads: "q.col" (qualifier set) or a bare "col".
struct TNameRead {
    QString qualifier; // lower case, empty for a bare name
    QString column;    // lower case
};

// The names of columns the tokens read; false when they hold a subquery, a "*" or a name
// that cannot be told apart from a column. Function names, the name after "as" (an alias or
// a cast's type) and after "collate" are no columns.
bool NamesRead(const std::vector<TSqlToken> &tokens, std::vector<TNameRead> &names)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken &t = tokens[i];
        if (t.isWord(u"select") || (t.isOperator(u"*") && i > 0 && tokens[i - 1].kind == TSqlTokenKind::Dot))
            return false;
        if (!IsName(t))
            continue;
        if (i > 0 && (tokens[i - 1].isWord(u"as") || tokens[i - 1].isWord(u"collate")))
            continue;
        if (i > 0 && tokens[i - 1].kind == TSqlTokenKind::Dot)
            continue; // read with its qualifier
        if (i + 1 < tokens.size() && tokens[i + 1].kind == TSqlTokenKind::Open)
            continue; // a function
        if (i + 2 < tokens.size() && tokens[i + 1].kind == TSqlTokenKind::Dot) {
            if (!IsName(tokens[i + 2]) || (i + 3 < tokens.size() && tokens[i + 3].kind == TSqlTokenKind::Dot))
                return false;
            names.push_back({Lower(t), Lower(tokens[i + 2])});
            continue;
        }
        names.push_back({QString(), Lower(t)});
    }
    return true;
}

// The items of a select list, split at its top-level commas.
std::vector<TRange> ListItems(const TSqlNodes &nodes, TRange list)
{
    std::vector<TRange> items;
    size_t start = list.from;
    for (size_t j = list.from; j < list.to; ++j) {
        if (nodes[j].isKind(TSqlTokenKind::Comma)) {
            items.push_back({start, j});
            start = j + 1;
        }
    }
    items.push_back({start, list.to});
    return items;
}

// The name a select-list item answers as: its alias, or the column it reads.
QString ItemName(const std::vector<TSqlToken> &tokens)
{
    const size_t n = tokens.size();
    if (n >= 3 && tokens[n - 2].isWord(u"as") && IsName(tokens[n - 1]))
        return Lower(tokens[n - 1]);
    if (n == 1 && IsName(tokens[0]))
        return Lower(tokens[0]);
    if (n == 3 && IsName(tokens[0]) && tokens[1].kind == TSqlTokenKind::Dot && IsName(tokens[2]))
        return Lower(tokens[2]);
    return {};
}

// The text of a select-list item without its alias.
QString ExpressionText(const QString &sql, const TSqlNodes &nodes, TRange r)
{
    size_t last = r.to;
    while (last > r.from && nodes[last - 1].isBlank())
        --last;
    size_t as = last;
    while (as > r.from && !nodes[as - 1].isWord(u"as") && !nodes[as - 1].isGroup())
        --as;
    if (as > r.from && nodes[as - 1].isWord(u"as"))
        return TextOf(sql, nodes, {r.from, as - 1});
    return TextOf(sql, nodes, r);
}

// The columns of the tables and their single-column unique keys, looked up once each.
class TTableColumns {
public:
    explicit TTableColumns(TSqliteDatabase &db) : m_db(db) {}

    const QSet<QString> &Columns(const QString &table)
    {
        Load(table);
        return m_columns[table.toLower()];
    }
    bool IsUniqueColumn(const QString &table, const QString &column)
    {
        Load(table);
        return m_unique[table.toLower()].contains(column.toLower());
    }
    // The affinity SQLite gives the column by its declared type ("integer", "text", "blob",
    // "real", "numeric"); empty for a column the table lacks.
    QString Affinity(const QString &table, const QString &column)
    {
        Load(table);
        return m_affinity[table.toLower()].value(column.toLower());
    }

private:
    void Load(const QString &table)
    {
        const QString lower = table.toLower();
        if (m_columns.contains(lower))
            return;
        QSet<QString> &columns = m_columns[lower];
        QSet<QString> &unique = m_unique[lower];
        QHash<QString, QString> &affinity = m_affinity[lower];
        const QString quoted = u'"' + QString(table).replace(u'"', QStringLiteral("\"\"")) + u'"';
        QStringList primary;
        TSqliteStatement info = m_db.Prepare(QStringLiteral("pragma table_info(%1)").arg(quoted));
        while (info.Step()) {
            columns.insert(info.Text(1).toLower());
            affinity.insert(info.Text(1).toLower(), AffinityOf(info.Text(2)));
            if (info.Int64(5) > 0)
                primary << info.Text(1).toLower();
        }
        if (primary.size() == 1)
            unique.insert(primary.first());
        TSqliteStatement indexes = m_db.Prepare(QStringLiteral("pragma index_list(%1)").arg(quoted));
        QStringList uniqueIndexes;
        while (indexes.Step())
            if (indexes.Int64(2) == 1 && indexes.IsNull(4) == false && indexes.Int64(4) == 0)
                uniqueIndexes << indexes.Text(1);
        for (const QString &index : uniqueIndexes) {
            TSqliteStatement parts =
                m_db.Prepare(QStringLiteral("pragma index_info(\"%1\")")
                                 .arg(QString(index).replace(u'"', QStringLiteral("\"\""))));
            QStringList names;
            while (parts.Step())
                names << (parts.IsNull(2) ? QString() : parts.Text(2).toLower());
            if (names.size() == 1 && !names.first().isEmpty())
                unique.insert(names.first());
        }
    }

    // SQLite's rules, in their order.
    static QString AffinityOf(const QString &declared)
    {
        const QString t = declared.toLower();
        if (t.contains(u"int"))
            return QStringLiteral("integer");
        if (t.contains(u"char") || t.contains(u"clob") || t.contains(u"text"))
            return QStringLiteral("text");
        if (t.isEmpty() || t.contains(u"blob"))
            return QStringLiteral("blob");
        if (t.contains(u"real") || t.contains(u"floa") || t.contains(u"doub"))
            return QStringLiteral("real");
        return QStringLiteral("numeric");
    }

    TSqliteDatabase &m_db;
    QHash<QString, QSet<QString>> m_columns;
    QHash<QString, QSet<QString>> m_unique;
    QHash<QString, QHash<QString, QString>> m_affinity;
};

// A table of a select's FROM and the name it goes by.
struct TFromTable {
    QString table; // as written
    QString alias; // lower case; the table's own name when it has no alias
};

// One select of the union.
struct TPart {
    std::vector<TRange> items;      // among the union's nodes
    std::vector<TFromTable> tables; // the first is the order table
    // Per table, the tokens of its "on" condition when it is joined by an inner join (empty
    // for the first table and any other join).
    std::vector<std::vector<TSqlToken>> innerOn;
    int endPosition = 0;            // where the select ends in the text
    int whereEnd = -1;              // where its "where" ends in the text, -1 without one
};

// Reads "<table> [as] [alias]" at k; advances past it.
bool ReadTable(const TSqlNodes &nodes, size_t to, size_t &k, TFromTable &out)
{
    k = TSqlTokenizer::skipBlanks(nodes, k, to);
    if (k >= to || nodes[k].isGroup() || !IsName(nodes[k].token))
        return false;
    out.table = TSqlTokenizer::bareName(nodes[k].token);
    out.alias = out.table.toLower();
    size_t a = TSqlTokenizer::skipBlanks(nodes, k + 1, to);
    if (a < to && nodes[a].isWord(u"as"))
        a = TSqlTokenizer::skipBlanks(nodes, a + 1, to);
    if (a < to && !nodes[a].isGroup() && IsName(nodes[a].token)) {
        out.alias = Lower(nodes[a].token);
        k = a + 1;
    } else {
        k = k + 1;
    }
    return true;
}

// Whether a node of a select's FROM begins its next join or its condition.
bool StartsAJoinOrCondition(const TSqlNode &node)
{
    for (const char16_t *w :
         {u"join", u"where", u"left", u"right", u"full", u"outer", u"cross", u"natural", u"inner"})
        if (node.isWord(w))
            return true;
    return false;
}

// A select of the union: "select <items> from <table> <alias> [joins] [where ...]", nothing
// after its condition.
bool ReadPart(const TSqlNodes &nodes, TRange r, TPart &part)
{
    size_t i = TSqlTokenizer::skipBlanks(nodes, r.from, r.to);
    if (i >= r.to || !nodes[i].isWord(u"select"))
        return false;
    size_t from = r.to;
    for (size_t j = i + 1; j < r.to; ++j) {
        const TSqlNode &n = nodes[j];
        for (const char16_t *w : {u"group", u"order", u"having", u"limit", u"window", u"values", u"distinct",
                                  u"union", u"except", u"intersect"})
            if (n.isWord(w))
                return false;
        if (n.isWord(u"from") && from == r.to)
            from = j;
    }
    if (from == r.to)
        return false;
    part.items = ListItems(nodes, {i + 1, from});
    // The tables: the first after "from", then one after each "join".
    size_t k = from + 1;
    TFromTable first;
    if (!ReadTable(nodes, r.to, k, first))
        return false;
    part.tables.push_back(first);
    part.innerOn.emplace_back();
    for (; k < r.to; ++k) {
        if (nodes[k].isWord(u"where")) {
            part.whereEnd = EndOf(nodes[k]);
            break;
        }
        if (nodes[k].isKind(TSqlTokenKind::Comma) || nodes[k].isWord(u"using") || nodes[k].isWord(u"natural"))
            return false;
        if (nodes[k].kind == TSqlNode::Kind::Paren) {
            // Brackets only around a join's condition, not a table of their own.
            bool inCondition = false;
            for (size_t b = k; b-- > from;) {
                if (nodes[b].isWord(u"on")) {
                    inCondition = true;
                    break;
                }
                if (nodes[b].isWord(u"join"))
                    break;
            }
            if (!inCondition)
                return false;
        }
        if (nodes[k].isWord(u"join")) {
            size_t before = k;
            while (before > from && nodes[before - 1].isBlank())
                --before;
            bool inner = true;
            for (const char16_t *w : {u"left", u"right", u"full", u"outer", u"cross", u"natural"})
                if (before > from && nodes[before - 1].isWord(w))
                    inner = false;
            TFromTable joined;
            size_t at = k + 1;
            if (!ReadTable(nodes, r.to, at, joined))
                return false;
            part.tables.push_back(joined);
            part.innerOn.emplace_back();
            const size_t on = TSqlTokenizer::skipBlanks(nodes, at, r.to);
            if (inner && on < r.to && nodes[on].isWord(u"on")) {
                size_t end = on + 1;
                while (end < r.to && !StartsAJoinOrCondition(nodes[end]))
                    ++end;
                TokensOf(nodes, {on + 1, end}, part.innerOn.back());
            }
            k = at - 1;
        }
    }
    QSet<QString> aliases;
    for (const TFromTable &t : part.tables) {
        if (aliases.contains(t.alias))
            return false;
        aliases.insert(t.alias);
    }
    size_t end = r.to;
    while (end > r.from && nodes[end - 1].isBlank())
        --end;
    part.endPosition = EndOf(nodes[end - 1]);
    return true;
}

// Whether an item of a select reads nothing but its first table (the order table): every
// qualified name is that table's, and every bare name a column of that table and of no other.
bool ReadsTheOrderOnly(const std::vector<TSqlToken> &tokens, const TPart &part, TTableColumns &columns)
{
    std::vector<TNameRead> names;
    if (!NamesRead(tokens, names))
        return false;
    const TFromTable &order = part.tables.front();
    for (const TNameRead &n : names) {
        if (!n.qualifier.isEmpty()) {
            if (n.qualifier != order.alias)
                return false;
            continue;
        }
        if (!columns.Columns(order.table).contains(n.column))
            return false;
        for (size_t t = 1; t < part.tables.size(); ++t)
            if (columns.Columns(part.tables[t].table).contains(n.column))
                return false;
    }
    return true;
}

// The column of another table of the select that holds the order table's key as well: that of
// a table joined by an inner join on nothing but "<order>.<key>=<table>.<column>" (the detail
// table's order number), both columns of one affinity, so that the two compare alike with any
// number. Empty when there is none. Its text as written, qualified.
QString KeyEcho(const TPart &part, const QString &keyColumn, TTableColumns &columns)
{
    const TFromTable &order = part.tables.front();
    for (size_t t = 1; t < part.tables.size(); ++t) {
        const std::vector<TSqlToken> &on = part.innerOn[t];
        if (on.size() != 7 || !(on[3].isOperator(u"=") || on[3].isOperator(u"==")))
            continue;
        const auto qualified = [&](size_t at) {
            return IsName(on[at]) && on[at + 1].kind == TSqlTokenKind::Dot && IsName(on[at + 2]);
        };
        if (!qualified(0) || !qualified(4))
            continue;
        const auto isKey = [&](size_t at) {
            return Lower(on[at]) == order.alias && Lower(on[at + 2]) == keyColumn.toLower();
        };
        const size_t echo = isKey(0) ? 4 : isKey(4) ? 0 : on.size();
        if (echo == on.size() || Lower(on[echo]) != part.tables[t].alias)
            continue;
        const QString column = Lower(on[echo + 2]);
        const QString affinity = columns.Affinity(part.tables[t].table, column);
        if (affinity.isEmpty() || affinity != columns.Affinity(order.table, keyColumn))
            continue;
        return on[echo].text.toString() + u'.' + on[echo + 2].text.toString();
    }
    return {};
}

// A join of the tables after the union: "left join <table> [alias] on <condition>".
struct TJoin {
    TFromTable table;
    std::vector<TSqlToken> condition;
};

} // namespace

std::optional<TOrderListSplit> SplitOrderList(const QString &sqlite, const QString &key,
                                              const QSet<QString> &perRow, TSqliteDatabase &db)
{
    TSqlNodes nodes;
    try {
        nodes = TSqlTokenizer::parse(sqlite, TSqlAdapter::MaxTokens, TSqlAdapter::MaxNesting);
    } catch (const EAppError &) {
        return std::nullopt;
    }
    TTableColumns columns(db);
    const size_t n = nodes.size();
    const size_t select = TSqlTokenizer::skipBlanks(nodes, 0, n);
    if (select >= n || !nodes[select].isWord(u"select"))
        return std::nullopt;
    size_t from = n;
    for (size_t j = select + 1; j < n && from == n; ++j)
        if (nodes[j].isWord(u"from"))
            from = j;
    if (from == n)
        return std::nullopt;
    const std::vector<TRange> outerItems = ListItems(nodes, {select + 1, from});

    // "from (<union>) a"
    size_t k = TSqlTokenizer::skipBlanks(nodes, from + 1, n);
    if (k >= n || nodes[k].kind != TSqlNode::Kind::Paren)
        return std::nullopt;
    const TSqlNode &unionNode = nodes[k];
    k = TSqlTokenizer::skipBlanks(nodes, k + 1, n);
    if (k < n && nodes[k].isWord(u"as"))
        k = TSqlTokenizer::skipBlanks(nodes, k + 1, n);
    if (k >= n || nodes[k].isGroup() || !IsName(nodes[k].token))
        return std::nullopt;
    const QString derived = Lower(nodes[k].token);
    ++k;

    // The joins, then an optional condition to the end.
    std::vector<TJoin> joins;
    std::optional<TRange> condition;
    QSet<QString> aliases{derived};
    for (k = TSqlTokenizer::skipBlanks(nodes, k, n); k < n; k = TSqlTokenizer::skipBlanks(nodes, k, n)) {
        if (nodes[k].isWord(u"where")) {
            condition = TRange{k + 1, n};
            for (size_t j = k + 1; j < n; ++j)
                for (const char16_t *w :
                     {u"group", u"order", u"having", u"limit", u"window", u"union", u"except", u"intersect"})
                    if (nodes[j].isWord(w))
                        return std::nullopt;
            break;
        }
        if (!SqlNodeRange::SkipLeftJoin(nodes, k, n))
            return std::nullopt;
        TJoin join;
        if (!ReadTable(nodes, n, k, join.table) || aliases.contains(join.table.alias))
            return std::nullopt;
        aliases.insert(join.table.alias);
        k = TSqlTokenizer::skipBlanks(nodes, k, n);
        if (k >= n || !nodes[k].isWord(u"on"))
            return std::nullopt;
        const size_t start = ++k;
        while (k < n && !nodes[k].isWord(u"left") && !nodes[k].isWord(u"where") &&
               !nodes[k].isWord(u"join") && !nodes[k].isWord(u"inner") && !nodes[k].isWord(u"cross") &&
               !nodes[k].isWord(u"group") && !nodes[k].isWord(u"order") &&
               !nodes[k].isKind(TSqlTokenKind::Comma))
            ++k;
        if (k < n && !nodes[k].isWord(u"left") && !nodes[k].isWord(u"where"))
            return std::nullopt;
        join.condition = TokensOf(nodes, {start, k});
        if (join.condition.empty())
            return std::nullopt;
        joins.push_back(std::move(join));
    }

    // The selects of the union ("union all" only).
    const TSqlNodes &inner = unionNode.children;
    std::vector<TPart> parts;
    {
        size_t begin = 0;
        for (size_t j = 0; j <= inner.size(); ++j) {
            if (j < inner.size()) {
                if (inner[j].isWord(u"except") || inner[j].isWord(u"intersect"))
                    return std::nullopt;
                if (!inner[j].isWord(u"union"))
                    continue;
                const size_t all = TSqlTokenizer::skipBlanks(inner, j + 1, inner.size());
                if (all >= inner.size() || !inner[all].isWord(u"all"))
                    return std::nullopt;
                TPart part;
                if (!ReadPart(inner, {begin, j}, part))
                    return std::nullopt;
                parts.push_back(std::move(part));
                begin = all + 1;
                j = all;
            } else {
                TPart part;
                if (!ReadPart(inner, {begin, j}, part))
                    return std::nullopt;
                parts.push_back(std::move(part));
            }
        }
    }
    if (parts.empty())
        return std::nullopt;
    const size_t width = parts.front().items.size();
    for (const TPart &part : parts)
        if (part.items.size() != width)
            return std::nullopt;

    // The union's columns by name (the first select's), and which of them are the order's own
    // in every select.
    QHash<QString, size_t> derivedColumn;
    std::vector<bool> orderOwn(width, true);
    for (size_t c = 0; c < width; ++c) {
        const QString name = ItemName(TokensOf(inner, parts.front().items[c]));
        if (name.isEmpty() || derivedColumn.contains(name))
            return std::nullopt;
        derivedColumn.insert(name, c);
        for (const TPart &part : parts) {
            std::vector<TSqlToken> tokens = TokensOf(inner, part.items[c]);
            // Without its alias.
            if (tokens.size() >= 3 && tokens[tokens.size() - 2].isWord(u"as"))
                tokens.resize(tokens.size() - 2);
            if (!ReadsTheOrderOnly(tokens, part, columns))
                orderOwn[c] = false;
        }
    }

    // The key: a union column that is a unique column of each select's order table.
    const auto keyAt = derivedColumn.constFind(key.toLower());
    if (keyAt == derivedColumn.constEnd())
        return std::nullopt;
    const size_t keyColumn = *keyAt;
    std::vector<QString> keyExpressions, keyEchoes;
    QString keyTable, keyColumnName;
    for (const TPart &part : parts) {
        std::vector<TSqlToken> tokens = TokensOf(inner, part.items[keyColumn]);
        if (tokens.size() >= 3 && tokens[tokens.size() - 2].isWord(u"as"))
            tokens.resize(tokens.size() - 2);
        const TFromTable &order = part.tables.front();
        QString column;
        if (tokens.size() == 3 && IsName(tokens[0]) && Lower(tokens[0]) == order.alias &&
            tokens[1].kind == TSqlTokenKind::Dot && IsName(tokens[2]))
            column = TSqlTokenizer::bareName(tokens[2]);
        else if (tokens.size() == 1 && IsName(tokens[0]) && ReadsTheOrderOnly(tokens, part, columns))
            column = TSqlTokenizer::bareName(tokens[0]);
        if (column.isEmpty() || !columns.IsUniqueColumn(order.table, column))
            return std::nullopt;
        if (keyColumnName.isEmpty()) {
            keyTable = order.table;
            keyColumnName = column;
        }
        keyExpressions.push_back(ExpressionText(sqlite, inner, part.items[keyColumn]));
        keyEchoes.push_back(KeyEcho(part, column, columns));
    }

    // Whether a name read after the union is an order's own: a union column that is, or a
    // column of a join whose condition reads only such names. Unknown names are not.
    std::vector<bool> joinPerOrder;
    QHash<QString, size_t> joinOf; // alias
    const auto perOrderName = [&](const TNameRead &name, size_t joinCount) {
        if (name.qualifier.isEmpty()) {
            bool found = false, own = true;
            if (const auto c = derivedColumn.constFind(name.column); c != derivedColumn.constEnd()) {
                found = true;
                own = orderOwn[*c];
            }
            for (size_t j = 0; j < joinCount; ++j)
                if (columns.Columns(joins[j].table.table).contains(name.column)) {
                    if (found)
                        return false; // SQLite would not know which
                    found = true;
                    own = joinPerOrder[j];
                }
            return found && own;
        }
        if (name.qualifier == derived) {
            const auto c = derivedColumn.constFind(name.column);
            return c != derivedColumn.constEnd() && orderOwn[*c];
        }
        const auto j = joinOf.constFind(name.qualifier);
        return j != joinOf.constEnd() && *j < joinCount && joinPerOrder[*j];
    };
    const auto readsPerOrderOnly = [&](const std::vector<TSqlToken> &tokens, size_t joinCount,
                                       const QString &ownAlias) {
        std::vector<TNameRead> names;
        if (!NamesRead(tokens, names))
            return false;
        for (const TNameRead &name : names)
            if (!(name.qualifier == ownAlias && !ownAlias.isEmpty()) && !perOrderName(name, joinCount))
                return false;
        return true;
    };
    for (size_t j = 0; j < joins.size(); ++j) {
        joinOf.insert(joins[j].table.alias, j);
        joinPerOrder.push_back(false);
        joinPerOrder[j] = readsPerOrderOnly(joins[j].condition, j, joins[j].table.alias);
    }
    // The condition after the joins must hold for all the rows of one order alike.
    if (condition && !readsPerOrderOnly(TokensOf(nodes, *condition), joins.size(), QString()))
        return std::nullopt;

    // The statement's columns: the order's own or the detail rows'.
    TOrderListSplit split;
    QStringList detailItems, orderItems;
    std::vector<size_t> detailOuterItems;
    int keyItem = -1;
    for (size_t i = 0; i < outerItems.size(); ++i) {
        std::vector<TSqlToken> tokens = TokensOf(nodes, outerItems[i]);
        const QString text = TextOf(sqlite, nodes, outerItems[i]);
        if (text.isEmpty())
            return std::nullopt;
        if (keyItem < 0 && ItemName(tokens) == key.toLower()) {
            std::vector<TNameRead> names;
            if (NamesRead(tokens, names) && names.size() == 1 &&
                (names[0].qualifier.isEmpty() || names[0].qualifier == derived) &&
                names[0].column == key.toLower()) {
                keyItem = int(i);
                split.Sources.push_back({false, 0});
                continue;
            }
        }
        if (tokens.size() >= 3 && tokens[tokens.size() - 2].isWord(u"as"))
            tokens.resize(tokens.size() - 2);
        if (!perRow.contains(ItemName(TokensOf(nodes, outerItems[i]))) &&
            readsPerOrderOnly(tokens, joins.size(), QString())) {
            orderItems << text;
            split.Sources.push_back({true, int(orderItems.size())});
        } else {
            detailItems << text;
            detailOuterItems.push_back(i);
            split.Sources.push_back({false, int(detailItems.size())});
        }
    }
    if (keyItem < 0 || orderItems.isEmpty())
        return std::nullopt;
    const QString keyText = TextOf(sqlite, nodes, outerItems[size_t(keyItem)]);

    // Which union columns the text after the union reads by name, beside the two lists.
    // The names the detail rows' reading reads after the union: its columns, the condition,
    // and the joins' conditions (all of them under a condition, which may read any join;
    // else those of the joins the order's columns do not use).
    QSet<QString> detailReads;
    {
        std::vector<TSqlToken> tokens;
        for (size_t i : detailOuterItems)
            TokensOf(nodes, outerItems[i], tokens);
        for (size_t j = 0; j < joins.size(); ++j)
            if (condition || !joinPerOrder[j])
                tokens.insert(tokens.end(), joins[j].condition.begin(), joins[j].condition.end());
        if (condition)
            TokensOf(nodes, *condition, tokens);
        for (const TSqlToken &t : tokens)
            if (IsName(t))
                detailReads.insert(Lower(t));
    }

    // Each reading: the union with the columns it does not need read as NULL (by name, so
    // the union keeps its columns); the order rows' selects grouped by the key.
    enum class TReading { DetailRows, OrderRows };
    const auto unionText = [&](TReading reading, bool inSpan) {
        const bool perOrder = reading == TReading::OrderRows;
        QString text;
        int at = unionNode.token.position + 1;
        for (size_t p = 0; p < parts.size(); ++p) {
            const TPart &part = parts[p];
            for (size_t c = 0; c < width; ++c) {
                const TRange item = part.items[c];
                size_t first = TSqlTokenizer::skipBlanks(inner, item.from, item.to);
                size_t last = item.to;
                while (last > first && inner[last - 1].isBlank())
                    --last;
                const int begin = inner[first].token.position, end = EndOf(inner[last - 1]);
                text += sqlite.mid(at, begin - at);
                at = end;
                const std::vector<TSqlToken> named = TokensOf(inner, parts.front().items[c]);
                const QString name = ItemName(named);
                const bool needed =
                    c == keyColumn || (perOrder ? orderOwn[c] : (!orderOwn[c] || detailReads.contains(name)));
                if (needed)
                    text += sqlite.mid(begin, end - begin);
                else
                    text += QStringLiteral("null as ") + TSqlTokenizer::sqliteName(named.back());
            }
            if (inSpan) {
                // The span's test reads the key without its index ("+"), so that SQLite reads
                // the rows as the whole statement does and keeps those of the span.
                const QString &k = keyExpressions[p];
                QString span = QStringLiteral("(?1 is null or +%1 >= ?1) and (?2 is null or +%1 < ?2 or "
                                              "(?1 is null and %1 is null))")
                                   .arg(k);
                // The same test on the detail table's copy of the key drops the rows of other
                // spans as the detail table is read, before the order table is looked up for
                // each of them. (Rows with no key join no order either way.)
                if (!keyEchoes[p].isEmpty())
                    span += QStringLiteral(" and (?1 is null or +%1 >= ?1) and (?2 is null or +%1 < ?2)")
                                .arg(keyEchoes[p]);
                if (part.whereEnd >= 0) {
                    text += sqlite.mid(at, part.whereEnd - at) + QStringLiteral(" (") +
                            sqlite.mid(part.whereEnd, part.endPosition - part.whereEnd) +
                            QStringLiteral(") and ") + span;
                } else {
                    text += sqlite.mid(at, part.endPosition - at) + QStringLiteral(" where ") + span;
                }
            } else {
                text += sqlite.mid(at, part.endPosition - at);
            }
            at = part.endPosition;
            if (perOrder)
                text += QStringLiteral(" group by ") + keyExpressions[p];
        }
        text += sqlite.mid(at, unionNode.close.position - at);
        return text;
    };
    const int unionOpen = unionNode.token.position + 1, unionClose = unionNode.close.position;
    const QString head = QStringLiteral("select ");
    const QString tail = sqlite.mid(unionClose);
    const QString fromText =
        u'\n' + sqlite.mid(nodes[from].token.position, unionOpen - nodes[from].token.position);
    const QString detailList = head + (QStringList{keyText} + detailItems).join(u',') + fromText;
    split.DetailRows = detailList + unionText(TReading::DetailRows, false) + tail;
    split.DetailRowsInSpan = detailList + unionText(TReading::DetailRows, true) + tail;
    const QString orderList = head + (QStringList{keyText} + orderItems).join(u',') + fromText;
    split.OrderRows = orderList + unionText(TReading::OrderRows, false) + tail;
    split.OrderRowsInSpan = orderList + unionText(TReading::OrderRows, true) + tail;
    split.KeyTable = keyTable;
    split.KeyColumn = keyColumnName;
    return split;
}
