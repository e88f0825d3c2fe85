#pragma once
// Pieces of a statement's bracket tree (sqltokenizer.h) taken as ranges of its nodes: where a
// node ends in the text, the text of a range, the tokens of a range.
#include "appserver/sql/sqltokenizer.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace SqlNodeRange {

// Nodes from `from` up to `to`.
struct TRange {
    size_t from = 0;
    size_t to = 0;
};

// Where a node (a group with its closer) ends in the text.
inline int EndOf(const TSqlNode &node)
{
    const TSqlToken &last = node.isGroup() ? node.close : node.token;
    return last.position + int(last.text.size());
}

// The text the nodes were read from, without blanks at either end.
inline QString TextOf(const QString &sql, const TSqlNodes &nodes, TRange r)
{
    while (r.from < r.to && nodes[r.from].isBlank())
        ++r.from;
    while (r.to > r.from && nodes[r.to - 1].isBlank())
        --r.to;
    if (r.from == r.to)
        return {};
    const int begin = nodes[r.from].token.position;
    return sql.mid(begin, EndOf(nodes[r.to - 1]) - begin);
}

// The tokens of the nodes with their groups opened, blanks left out.
inline void TokensOf(const TSqlNodes &nodes, TRange r, std::vector<TSqlToken> &out)
{
    for (size_t i = r.from; i < r.to; ++i) {
        const TSqlNode &node = nodes[i];
        if (node.isBlank())
            continue;
        out.push_back(node.token);
        if (node.isGroup()) {
            TokensOf(node.children, {0, node.children.size()}, out);
            out.push_back(node.close);
        }
    }
}

// Past "left [outer] join" from k, the blanks after it skipped: true with k at what follows,
// false when the nodes at k say something else.
inline bool SkipLeftJoin(const TSqlNodes &nodes, size_t &k, size_t n)
{
    if (k >= n || !nodes[k].isWord(u"left"))
        return false;
    k = TSqlTokenizer::skipBlanks(nodes, k + 1, n);
    if (k < n && nodes[k].isWord(u"outer"))
        k = TSqlTokenizer::skipBlanks(nodes, k + 1, n);
    if (k >= n || !nodes[k].isWord(u"join"))
        return false;
    k = TSqlTokenizer::skipBlanks(nodes, k + 1, n);
    return true;
}

} // namespace SqlNodeRange
