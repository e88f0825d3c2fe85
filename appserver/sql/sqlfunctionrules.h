#pragma once
// How each server-dialect function the client writes becomes SQLite.
//
// The SQL adapter hands a call here; the rules split its arguments, have the
// adapter rewrite each one, and put together the SQLite call: the target
// function, its argument order, and what kind of value it gives (the adapter
// needs the kind to tell text joined with "+" from a sum).
//
//   isnull(a, b)               ifnull(a, b)
//   len(x)                     length(rtrim(x))       (trailing blanks do not count)
//   substring(x, s, n)         substr(x, s, n)
//   left(x, n) / right(x, n)   substr(x, 1, n) / substr(x, -(n), n)
//   charindex(a, b)            instr(b, a)
//   log(x) / log(x, b)         ln(x) / log(b, x)
//   ascii, nchar, count_big    unicode, char, count
//   concat(a, b, ...)          (ifnull(cast(a as text), '') || ...)
//   eomonth(d)                 date(d, 'start of month', '+1 months', '-1 days')
//   year/month/day(x), datepart(part, x)   cast(strftime(...) as integer); weekday counts
//                                           from Sunday = 1
//   datediff(part, a, b)       unit boundaries crossed, through unixepoch()
//   dateadd(part, n, d)        datetime(d, n || ' days') and so on; months keep the
//                              month and take its last day when the day overflows
//   getdate(), sysdatetime()   the server clock
//   cast, convert              appserver/sql/sqlcastrules.h
// Other functions of the table (coalesce, round, upper...) keep their name; a
// function not in the table is passed on as written.
#include "appserver/sql/sqlcastrules.h"
#include "appserver/sql/sqltokenizer.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

class TSqlFunctionRules {
public:
    // Rewrites nodes [b, e) of one level, as the adapter does everywhere.
    using TRewrite = std::function<TSqlTyped(const TSqlNodes &nodes, std::size_t b, std::size_t e)>;

    // `now` gives the server clock for getdate(); without it the statement reads
    // SQLite's local clock when it runs.
    explicit TSqlFunctionRules(std::function<QDateTime()> now = {});

    // name(group) in SQLite, or nullopt when the function is not one we rewrite.
    // Throws EAppError on a wrong argument count or an unsupported form.
    std::optional<TSqlTyped> rewriteCall(const TSqlToken &name, const TSqlNode &group,
                                         const TRewrite &rewrite) const;

    // The server clock as SQLite text of kind Date.
    TSqlTyped now() const;

private:
    // How the arguments inside the parentheses of a call are to be read.
    enum class Shape {
        Expressions, // f(a, b, ...)
        CastAs,      // cast(x as type)
        TypeFirst,   // convert(type, x [, style])
        PartFirst,   // datepart(part, x), datediff(part, a, b), dateadd(part, n, d)
    };
    static std::optional<Shape> shapeOf(QStringView name);

    // `lead` is the canonical type (CastAs, TypeFirst) or the lower-case date part
    // (PartFirst); `args` are the other arguments, rewritten, blanks trimmed.
    TSqlTyped call(QStringView name, const QString &lead, const std::vector<TSqlTyped> &args) const;

    std::function<QDateTime()> m_now;
};
