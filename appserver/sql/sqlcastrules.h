#pragma once
// How cast() and convert() of the server dialect become SQLite, chosen so that a
// value keeps its kind:
//   numeric/decimal(p,s)      round(cast(x as real), s)   (s = 0 without a scale; a real
//                                                          holds about 15 significant digits)
//   money, smallmoney         round(cast(x as real), 4)
//   float, real               cast(x as real)
//   int, bigint, smallint, tinyint   cast(x as integer) (truncates, as the server does)
//   bit                       (cast(x as real) <> 0)      (any non-zero value is 1)
//   (n)varchar, (n)char, (n)text, sysname   cast(x as text)
//   date / datetime, datetime2, smalldatetime / time   date(x) / datetime(x) / time(x)
//   convert(text type(n), date, style)   substr(strftime(format of the style, x), 1, n)
//                                        for styles 8, 20, 21, 23, 102, 108, 111, 112,
//                                        120, 121, 126 (0 or none: as cast)
// Anything else is refused.
#include "appserver/sql/sqltokenizer.h"

#include <QString>
#include <optional>

// What an expression gives, as far as the adapter can tell from the text.
enum class TSqlType { Unknown, Numeric, Text, Date };

struct TSqlTyped {
    QString text;
    TSqlType type = TSqlType::Unknown;
};

class TSqlCastRules {
public:
    // The type written in nodes [b, e) as canonical text: lower-case words joined
    // by one blank, then the parameters, e.g. "numeric(18,2)"; throws when the
    // nodes are no type.
    static QString typeText(const TSqlNodes &nodes, std::size_t b, std::size_t e, const TSqlToken &call);

    // cast(value as type); throws EAppError for a type we do not carry over.
    static TSqlTyped cast(const TSqlTyped &value, const QString &typeText);

    // convert(type, value [, style]); the style is the rewritten third argument.
    static TSqlTyped convert(const TSqlTyped &value, const QString &typeText,
                             const std::optional<QString> &style);
};
