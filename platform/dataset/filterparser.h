#pragma once
// Parser of filter texts into a syntax tree, with no dataset involved, so that other code (the
// dataset filter, condition tools) can share one grammar:
//
//   expr      := term { OR term }
//   term      := factor { AND factor }
//   factor    := NOT factor | '(' expr ')' | predicate
//   predicate := operand compare-op operand          compare-op: = <> != < > <= >=
//              | operand [NOT] LIKE 'pattern'
//              | operand IS [NOT] NULL | operand = NULL | operand <> NULL
//   operand   := field | [+|-] number | 'text' | TRUE | FALSE
//   field     := name | [name] | alias.name | alias.[name]
//
// Keywords are case-insensitive; quotes inside text are doubled ('O''Brien'). Every node and
// operand records its 1-based character position so that later errors can point at it too.
// Errors throw EFilterError with the message "Filter syntax error at position N: ...".
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum class TFilterCompareOp : uint8_t { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// The same comparison seen from the other side: "5 < a" is "a > 5".
TFilterCompareOp MirroredCompareOp(TFilterCompareOp op);
QString CompareOpText(TFilterCompareOp op);

struct TFilterOperand {
    enum class Kind : uint8_t { Field, Number, Text, Boolean };
    Kind kind = Kind::Field;
    QString text;  // Field: the name without alias and brackets; Number: digits as written, sign included;
                   // Text: unquoted
    QString alias; // Field: what stood before the last dot ("a" in a.Name), empty when none
    bool boolValue = false; // Boolean
    int position = 0;       // 1-based
};

struct TFilterExpr {
    enum class Kind : uint8_t { And, Or, Not, Compare, Like, IsNull };
    Kind kind = Kind::Compare;
    int position = 0;                                   // 1-based: the first character of the node's text
    std::vector<std::unique_ptr<TFilterExpr>> children; // And/Or: two or more; Not: one
    TFilterCompareOp op = TFilterCompareOp::Equal;      // Compare
    TFilterOperand left;                                // Compare, Like (the tested value), IsNull
    TFilterOperand right;                               // Compare; Like: the pattern (a Text operand)
    bool negated = false;                               // Like: NOT LIKE; IsNull: IS NOT NULL / <> NULL
};

class TFilterParser {
public:
    // Null for an empty or all-blank text. Throws EFilterError naming the 1-based position, also
    // for a text longer than TesmoraLimits::MaxFilterLength or nested deeper than MaxFilterDepth.
    static std::unique_ptr<TFilterExpr> parse(QStringView text);

    // Literal conversions that every user of the grammar needs when it gives a literal a type.

    // An exact decimal: unscaled x 10^-scale.
    struct TNumber {
        __int128 unscaled = 0;
        int scale = 0;
    };
    // "[+|-]digits[.digits]" with blanks around allowed, at most 38 significant digits and 38
    // decimals (trailing zeros after the point do not count); nullopt otherwise.
    static std::optional<TNumber> parseNumber(QStringView text);

    // Milliseconds since 1899-12-30 00:00 of "YYYY-MM-DD", "YYYY/MM/DD", either followed by a
    // blank or 'T' and "HH:NN[:SS[.zzz]]", or a time alone ("HH:NN[:SS[.zzz]]", on day 0).
    // Before 1899-12-30 the time counts away from zero, as in the date-time values of fields
    // (-1.25 days is 1899-12-29 06:00). nullopt when the text is no valid date or time.
    static std::optional<int64_t> parseDateTime(QStringView text);
};
