#pragma once
// Turns the Transact-SQL the client composes into SQLite text for the stand-in server.
//
// The adapter reads tokens (appserver/sql/sqltokenizer.h), never raw text, so every
// string literal passes through as the same single literal whatever it holds.
// Rewrites, all case-insensitive:
//   IsNull(a, b)                       ifnull(a, b)
//   select [distinct] top N ...        select [distinct] ... limit N (at the end of that select,
//                                      also in sub-selects; a member of a union is wrapped as
//                                      "select * from (... limit N)")
//   db..Table, ..Table                 Table
//   x = null, x <> null, x != null     x is null, x is not null (either side)
//   a + b where either side is text    a || b (text: a literal, a cast to a text type, a text
//                                      function, or a column the caller reports as text; a
//                                      numeric term is put in parentheses where SQLite's tighter
//                                      "||" would regroup it); numeric "+" stays "+"
//   date +/- days                      datetime(date, days || ' days')
//   cast(x as type), convert(type, x [, style])   see appserver/sql/sqlcastrules.h
//   [Name]                             "Name"
//   N'text'                            'text'
//   getdate(), current_timestamp       the server clock ('YYYY-MM-DD HH:MM:SS' when a clock is
//                                      given, else SQLite's local time)
//   len(x) substring charindex(a, b) left right year month day datepart datediff dateadd
//   eomonth concat log ascii            SQLite equivalents (appserver/sql/sqlfunctionrules.h)
//   !< !>                              >= <=
//   comments                           one blank
// Passed through: case when, derived tables, union [all], except, intersect, group by,
// having, order by, joins, in, exists, between, like, and every other function name (the
// authorizer decides which functions may run).
// Refused with EAppError: variables, temporary tables, binary literals, unbalanced
// brackets, unterminated literals or comments, top with percent / with ties / no number,
// an unfilled "%s" placeholder, a second statement, unknown cast types and date parts,
// and texts past the limits below.
#include "platform/limits.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <functional>

class TSqlAdapter {
public:
    // One fragment the client supplies (where, group-by, field list, order-by).
    static constexpr int MaxFragmentLength = TesmoraLimits::MaxSqlFragmentLength;
    // A whole statement: the composed select plus a few fragments.
    static constexpr int MaxStatementLength = 4 * MaxFragmentLength;
    // Tokens of one statement, and nesting of brackets and case...end: both keep a
    // hostile text from exhausting memory or the stack of the recursive rewriter.
    static constexpr int MaxTokens = 512 * 1024;
    static constexpr int MaxNesting = 100;
    // Some rewrites repeat an argument (dateadd by months, datediff); nested many
    // times that grows fast, so the output is capped too.
    static constexpr qsizetype MaxOutputLength = 2 * qsizetype(MaxStatementLength);

    struct Options {
        // True when the column (the last part of a name such as a.GoodsName) holds
        // text; decides whether "+" joins texts. Unset: only literals, casts and
        // text functions count as text.
        std::function<bool(QStringView column)> isTextColumn;
        // True when the column holds a day only ('YYYY-MM-DD'); a midnight literal compared
        // with it is compared as that day. Unset: literals stay as written.
        std::function<bool(QStringView column)> isDateOnlyColumn;
        // The server clock for getdate(); unset: SQLite's local clock at run time.
        std::function<QDateTime()> now;
    };

    TSqlAdapter() = default;
    explicit TSqlAdapter(Options options);

    // The SQLite text of one statement or expression; throws EAppError with a
    // clear message on anything it cannot carry over faithfully.
    QString toSqlite(const QString &tsql) const;

    // Checks one client-supplied fragment before it is pasted into a statement:
    // at most MaxFragmentLength characters, lexically sound, brackets balanced,
    // no comment (it could hide the rest of the statement), no ";" and no
    // keyword that would change the shape of the statement it is pasted into
    // (select, union, from, where, having, limit...) outside parentheses.
    static void checkClientFragment(QStringView fragment);

private:
    Options m_options;
};
