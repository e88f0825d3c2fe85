/*
 * Compiles filter text into a tree of nodes bound to one row source, then runs that tree either on
 * one row at a time or on a whole vector of row indices. TFilterParser turns the text into a
 * TFilterExpr syntax tree. TBinder resolves each field name through TFilterRowSource, converts
 * each literal to the column's type, folds terms that do not depend on the row, and orders the
 * operands of AND and OR by cost. TFilter keeps the root node and the sorted list of fields the
 * text names. When the text yields no syntax tree, there is no root and every row passes.
 */
#include "platform/dataset/filter.h"

#include "platform/dataset/filterparser.h"
#include "platform/dataset/likematch.h"
#include "platform/errors.h"

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// The compiled form: one node class per kind of term. A leaf holds its column index and a
// literal already converted to the column's type, and is a template over a small predicate so
// that both the row-at-a-time test and the batch select() run a tight, non-virtual loop.

class TFilterNode {
public:
    // The cost is fixed at construction; connectives add up their children's costs.
    explicit TFilterNode(int cost) : m_cost(cost) {}
    virtual ~TFilterNode() = default;
    // The row is an index into source, and all reads go through the source's filter* accessors.
    virtual bool test(const TFilterRowSource &source, uint32_t row) const = 0;
    // Keeps, in order, the rows that pass.
    virtual void select(const TFilterRowSource &source, std::vector<uint32_t> &rows) const
    {
        // Compacts in place: the write index never passes the read index, so no unread entry is
        // overwritten.
        size_t out = 0;
        for (const uint32_t row : rows)
            if (test(source, row))
                rows[out++] = row;
        rows.resize(out);
    }
    // Rough per-row cost: cheap terms run first so that expensive ones see fewer rows.
    int cost() const { return m_cost; }

private:
    // Leaves use 1 to 10, constants 0; connectives hold a capped sum.
    int m_cost;
};

namespace {

using Int128 = __int128;
using TNumber = TFilterParser::TNumber;
// 24 × 60 × 60 × 1000.
constexpr int64_t MsecPerDay = 86400000;

// ---- values ----

// How the filter reads and compares a column.
enum class TValueKind : uint8_t { Integer, Boolean, Currency, Float, DateTime, Decimal, Text, Other };

// Groups types by how a value is read: every Integer kind, Largeint and LongWord included, goes
// through filterInt, and Boolean also reads as 0 or 1 through filterInt.
TValueKind valueKindOf(TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
    case TFieldType::Largeint:
    case TFieldType::LongWord:
    case TFieldType::Shortint:
    case TFieldType::Byte:
        return TValueKind::Integer;
    case TFieldType::Boolean:
        return TValueKind::Boolean;
    case TFieldType::Currency:
        return TValueKind::Currency;
    case TFieldType::Float:
    case TFieldType::Single:
    case TFieldType::Extended:
        return TValueKind::Float;
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return TValueKind::DateTime;
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
        return TValueKind::Decimal;
    case TFieldType::String:
    case TFieldType::WideString:
    case TFieldType::Memo:
    case TFieldType::WideMemo:
        return TValueKind::Text;
    case TFieldType::Blob:
    case TFieldType::Unknown:
        return TValueKind::Other;
    }
    // Reached only for a value outside the named enumerators.
    return TValueKind::Other;
}

// The operator is fixed at compile time, so a predicate's per-row loop never branches on it.
template <TFilterCompareOp Op, class T> inline bool compareWith(const T &a, const T &b)
{
    if constexpr (Op == TFilterCompareOp::Equal)
        return a == b;
    else if constexpr (Op == TFilterCompareOp::NotEqual)
        return a != b;
    else if constexpr (Op == TFilterCompareOp::Less)
        return a < b;
    else if constexpr (Op == TFilterCompareOp::LessOrEqual)
        return a <= b;
    else if constexpr (Op == TFilterCompareOp::Greater)
        return a > b;
    else
        return a >= b;
}

// Date-times compare to the millisecond, so that a value stored through one conversion equals
// the same moment written as text in the filter even when the doubles differ in the last bit.
inline int64_t daysToMsec(double days)
{
    // Example: 1.5 days gives 129,600,000 ms.
    const double msec = days * double(MsecPerDay);
    // NaN fails both comparisons and lands here; since NaN > 0 is also false, it maps to the
    // minimum.
    if (!(msec > -9.0e18 && msec < 9.0e18)) // out of range, infinite or NaN
        return msec > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    // llround rounds half away from zero, which absorbs last-bit differences between doubles for
    // the same moment.
    return std::llround(msec);
}

// No overflow check; 10^38 is the largest power of ten a signed 128-bit value holds.
Int128 powerOfTen(int exponent)
{
    Int128 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// Exact order of two decimals of any scales, without overflow: a × 10^(sb−sa) is never built.
int compareDecimals(const TDecimal &a, const TDecimal &b)
{
    // At equal scales the unscaled integers compare directly.
    if (a.scale == b.scale)
        return a.unscaled < b.unscaled ? -1 : (a.unscaled > b.unscaled ? 1 : 0);
    // Swapping makes a the operand with fewer decimals; negating restores the order of the
    // original arguments.
    if (a.scale > b.scale)
        return -compareDecimals(b, a);
    // a has fewer decimals: split b into b = q × 10^d + r and compare a with q, then 0 with r.
    const int d = b.scale - a.scale;
    Int128 q = 0;
    Int128 r = b.unscaled;
    if (d <= 38) { // 10^39 exceeds every 128-bit value: then q is 0 and r is b
        const Int128 p = powerOfTen(d);
        // Division and remainder truncate towards zero, so q and r carry b's sign: for b =
        // −12.345, q = −12 and r = −345, and a = −12 then compares greater.
        q = b.unscaled / p;
        r = b.unscaled % p;
    }
    // b lies strictly between q and the next integer away from zero, so any a different from q is
    // ordered by q alone.
    if (a.unscaled != q)
        return a.unscaled < q ? -1 : 1;
    return r > 0 ? -1 : (r < 0 ? 1 : 0);
}

// A literal against a 64-bit column holding value × 10^scale, turned into one 64-bit comparison.
// A literal with more decimals than the column cannot be equal to any value, and "v < 1.5" is
// "v <= 1"; a literal beyond the 64-bit range decides every row alike.
struct TIntBound {
    std::optional<bool> constant; // set when every non-null row gives this answer
    TFilterCompareOp op = TFilterCompareOp::Equal;
    int64_t value = 0;
};

// Expresses the literal in column units and rounds it towards minus infinity. An exact result
// keeps the operator; an inexact one adjusts it or decides the outcome outright.
TIntBound intBoundFor(TFilterCompareOp op, const TNumber &literal, int scale)
{
    using O = TFilterCompareOp;
    constexpr Int128 Max = std::numeric_limits<int64_t>::max();
    constexpr Int128 Min = std::numeric_limits<int64_t>::min();
    Int128 floorValue = 0;
    bool exact = true;
    // Scaling up multiplies by at most 10^4 here, since the column scale is 0 or 4, so an in-range
    // value cannot overflow 128 bits.
    if (literal.scale <= scale) {
        if (literal.unscaled > Max || literal.unscaled < Min)
            floorValue = literal.unscaled; // already out of range; scaling up would only grow it
        else
            floorValue = literal.unscaled * powerOfTen(scale - literal.scale);
    } else {
        // Example: 1.5 against an integer column: p = 10, floor 1, rest 5, inexact. For −1.5 the
        // truncated quotient −1 is lowered to the floor −2.
        const Int128 p = powerOfTen(literal.scale - scale);
        floorValue = literal.unscaled / p;
        const Int128 rest = literal.unscaled % p;
        exact = rest == 0;
        if (rest < 0)
            --floorValue;
    }
    TIntBound bound;
    // Only Less, LessOrEqual and NotEqual can hold for a value below the literal.
    if (floorValue > Max) { // the literal lies above every value
        bound.constant = op == O::Less || op == O::LessOrEqual || op == O::NotEqual;
        return bound;
    }
    if (floorValue < Min) { // and here below every value
        bound.constant = op == O::Greater || op == O::GreaterOrEqual || op == O::NotEqual;
        return bound;
    }
    // In range from here on, so the narrowing cast is exact.
    bound.value = int64_t(floorValue);
    bound.op = op;
    if (exact)
        return bound;
    // With floor f and f < literal < f + 1: v < literal and v <= literal both mean v <= f, and v >
    // literal and v >= literal both mean v > f. Equality can never hold and inequality always
    // does.
    switch (op) {
    case O::Equal:
        bound.constant = false;
        break;
    case O::NotEqual:
        bound.constant = true;
        break;
    case O::Less:
    case O::LessOrEqual:
        // Example: "v < 1.5" becomes "v <= 1"; "v < −1.5" becomes "v <= −2".
        bound.op = O::LessOrEqual;
        break;
    case O::Greater:
    case O::GreaterOrEqual:
        bound.op = O::Greater;
        break;
    }
    return bound;
}

// ---- text forms of values, for LIKE on columns that do not hold text ----

struct TValueText {
    // Holds up to 39 digits plus a sign and a point, or a date-time text, or a double written by
    // to_chars. No terminator is written.
    char data[96];
};

// Collects digits least significant first, pads with zeros up to minDigits, then writes them out
// in reverse. Returns the end of what it wrote.
char *writeUnsigned(char *out, unsigned __int128 value, int minDigits)
{
    // 39 decimal digits cover every 128-bit value; minDigits is at most 39 here.
    char digits[48];
    int count = 0;
    do {
        digits[count++] = char('0' + int(value % 10));
        value /= 10;
    } while (value != 0);
    while (count < minDigits)
        digits[count++] = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Exact, without trailing zeros after the point: "12.5", "-3", "0.0001".
std::string_view formatExact(Int128 unscaled, int scale, TValueText &buffer)
{
    scale = std::clamp(scale, 0, 38);
    char *out = buffer.data;
    // Going through unsigned gives the magnitude even of the most negative 128-bit value, which
    // cannot be negated as signed.
    unsigned __int128 magnitude =
        unscaled < 0 ? 0 - (unsigned __int128)unscaled : (unsigned __int128)unscaled;
    if (unscaled < 0)
        *out++ = '-';
    // At least scale + 1 digits, so there is always a digit before the point. Example: unscaled 1
    // at scale 4 gives "00001" and then "0.0001".
    out = writeUnsigned(out, magnitude, scale + 1);
    if (scale > 0) {
        char *point = out - scale;
        // Shifts the last scale digits one place right to make room for the point.
        std::memmove(point + 1, point, size_t(scale));
        *point = '.';
        ++out;
        // Stops at the point at the latest, because a digit always precedes it. Example: 30000 at
        // scale 4 gives "3.0000", then "3.", then "3".
        while (out[-1] == '0')
            --out;
        if (out[-1] == '.')
            --out;
    }
    return std::string_view(buffer.data, size_t(out - buffer.data));
}

// Expects 0..99; it writes exactly two digits.
char *writeTwo(char *out, int value)
{
    *out++ = char('0' + value / 10);
    *out++ = char('0' + value % 10);
    return out;
}

// "YYYY-MM-DD", "HH:NN:SS" or "YYYY-MM-DD HH:NN:SS" (the time left out at midnight).
std::string_view formatDateTime(double days, TFieldType type, TValueText &buffer)
{
    // Rounding to the millisecond first means a value a hair below midnight is shown as the next
    // day, the same way the comparisons see it.
    const int64_t msec = daysToMsec(days);
    const int64_t wholeDays = msec / MsecPerDay; // towards zero: the time counts away from it
    // Example: −1.25 days gives wholeDays −1 and 6 h of time, so the text is "1899-12-29
    // 06:00:00".
    const int64_t timeMsec = msec < 0 ? -(msec % MsecPerDay) : msec % MsecPerDay;
    constexpr int64_t FirstDay = -693593; // 0001-01-01
    constexpr int64_t LastDay = 2958465;  // 9999-12-31
    // Outside the years 1..9999 the raw day count is written in to_chars' shortest form.
    if (wholeDays < FirstDay || wholeDays > LastDay) {
        const auto result = std::to_chars(buffer.data, buffer.data + sizeof buffer.data, days);
        return std::string_view(buffer.data, size_t(result.ptr - buffer.data));
    }
    char *out = buffer.data;
    if (type != TFieldType::Time) {
        // Day 0 is 1899-12-30; offsetting its Julian day number gives the calendar date.
        const QDate date = QDate::fromJulianDay(QDate(1899, 12, 30).toJulianDay() + wholeDays);
        out = writeUnsigned(out, unsigned(date.year()), 4);
        *out++ = '-';
        out = writeTwo(out, date.month());
        *out++ = '-';
        out = writeTwo(out, date.day());
        // A Date column never shows a time, and other columns omit it at exactly midnight.
        if (type == TFieldType::Date || timeMsec == 0)
            return std::string_view(buffer.data, size_t(out - buffer.data));
        *out++ = ' ';
    }
    // Milliseconds are dropped, not rounded, in the text form.
    const int seconds = int(timeMsec / 1000);
    out = writeTwo(out, seconds / 3600);
    *out++ = ':';
    out = writeTwo(out, seconds / 60 % 60);
    *out++ = ':';
    out = writeTwo(out, seconds % 60);
    return std::string_view(buffer.data, size_t(out - buffer.data));
}

// The returned view points into buffer, to a literal, or, for text columns, to the source's own
// text, so it is valid only while both of these are.
std::string_view formatValue(const TFilterRowSource &source, uint32_t row, int field, TFieldType type,
                             TValueText &buffer)
{
    switch (valueKindOf(type)) {
    case TValueKind::Integer: {
        // Integer columns write the plain 64-bit value.
        const auto result =
            std::to_chars(buffer.data, buffer.data + sizeof buffer.data, source.filterInt(row, field));
        return std::string_view(buffer.data, size_t(result.ptr - buffer.data));
    }
    case TValueKind::Boolean:
        return source.filterInt(row, field) != 0 ? std::string_view("True") : std::string_view("False");
    case TValueKind::Currency:
        // Currency is read as its raw 64-bit integer with four implied decimals, so 12.5 becomes
        // "12.5".
        return formatExact(source.filterInt(row, field), 4, buffer);
    case TValueKind::Decimal: {
        const TDecimal value = source.filterDecimal(row, field);
        return formatExact(value.unscaled, value.scale, buffer);
    }
    case TValueKind::Float: {
        // Floats get 15 significant digits in general format, which can differ from the shortest
        // round-trip text.
        const auto result = std::to_chars(buffer.data, buffer.data + sizeof buffer.data,
                                          source.filterDouble(row, field), std::chars_format::general, 15);
        return std::string_view(buffer.data, size_t(result.ptr - buffer.data));
    }
    case TValueKind::DateTime:
        return formatDateTime(source.filterDouble(row, field), type, buffer);
    case TValueKind::Text:
        return source.filterText(row, field);
    case TValueKind::Other:
        break;
    }
    // An empty view; bindLike refuses LIKE on these columns before a row is read.
    return {};
}

// Removes from rows the elements of sub, an order-preserving subsequence of rows.
void removeSubsequence(std::vector<uint32_t> &rows, const std::vector<uint32_t> &sub)
{
    // Two cursors in one pass: k advances through sub only when its next element is met in rows.
    // This relies on sub being in rows' order, as every select keeps it.
    size_t k = 0;
    size_t out = 0;
    for (const uint32_t row : rows) {
        if (k < sub.size() && sub[k] == row) {
            ++k;
            continue;
        }
        rows[out++] = row;
    }
    rows.resize(out);
}

// ---- leaves ----

// A test on one column; a null value fails every comparison.
template <class Pred> class TFieldNode final : public TFilterNode {
public:
    TFieldNode(int field, Pred pred, int cost) : TFilterNode(cost), m_field(field), m_pred(std::move(pred)) {}
    bool test(const TFilterRowSource &source, uint32_t row) const override
    {
        // The null check comes first, so predicates never read a null cell.
        return !source.filterIsNull(row, m_field) && m_pred(source, row, m_field);
    }
    // Repeats the loop here so the predicate is called directly rather than through the virtual
    // test().
    void select(const TFilterRowSource &source, std::vector<uint32_t> &rows) const override
    {
        size_t out = 0;
        for (const uint32_t row : rows)
            if (!source.filterIsNull(row, m_field) && m_pred(source, row, m_field))
                rows[out++] = row;
        rows.resize(out);
    }

private:
    int m_field;
    Pred m_pred;
};

class TIsNullNode final : public TFilterNode {
public:
    TIsNullNode(int field, bool negated) : TFilterNode(1), m_field(field), m_negated(negated) {}
    bool test(const TFilterRowSource &source, uint32_t row) const override
    {
        // Plain: the row passes if null. Negated (IS NOT NULL): it passes if not null.
        return source.filterIsNull(row, m_field) != m_negated;
    }
    void select(const TFilterRowSource &source, std::vector<uint32_t> &rows) const override
    {
        size_t out = 0;
        for (const uint32_t row : rows)
            if (source.filterIsNull(row, m_field) != m_negated)
                rows[out++] = row;
        rows.resize(out);
    }

private:
    int m_field;
    bool m_negated;
};

// A term whose outcome does not depend on the row ("1=1", "'a' like 'a%'").
class TConstantNode final : public TFilterNode {
public:
    // Cost 0 puts constants first, though bindJoined folds them away before they reach a
    // connective.
    explicit TConstantNode(bool value) : TFilterNode(0), m_value(value) {}
    bool test(const TFilterRowSource &, uint32_t) const override { return m_value; }
    void select(const TFilterRowSource &, std::vector<uint32_t> &rows) const override
    {
        // A true constant keeps every row as it is.
        if (!m_value)
            rows.clear();
    }
    bool value() const { return m_value; }

private:
    bool m_value;
};

// Used when intBoundFor decides every row alike. Wrapping it in TFieldNode keeps null rows
// failing, which a TConstantNode would not do.
struct TConstPred {
    bool value;
    bool operator()(const TFilterRowSource &, uint32_t, int) const { return value; }
};

// Compares the raw 64-bit cell: 0 or 1 for Boolean, value × 10^4 for Currency.
template <TFilterCompareOp Op> struct TIntPred {
    int64_t value;
    bool operator()(const TFilterRowSource &s, uint32_t row, int field) const
    {
        return compareWith<Op>(s.filterInt(row, field), value);
    }
};

template <TFilterCompareOp Op> struct TFloatPred {
    double value;
    bool operator()(const TFilterRowSource &s, uint32_t row, int field) const
    {
        // A plain double comparison; Single literals are rounded at bind time to match.
        return compareWith<Op>(s.filterDouble(row, field), value);
    }
};

template <TFilterCompareOp Op> struct TDatePred {
    int64_t msec;
    bool operator()(const TFilterRowSource &s, uint32_t row, int field) const
    {
        // Each row value is brought to whole milliseconds, the unit of msec.
        return compareWith<Op>(daysToMsec(s.filterDouble(row, field)), msec);
    }
};

template <TFilterCompareOp Op> struct TDecimalPred {
    TDecimal value;
    bool operator()(const TFilterRowSource &s, uint32_t row, int field) const
    {
        // Exact at any mix of scales, through compareDecimals.
        return compareWith<Op>(compareDecimals(s.filterDecimal(row, field), value), 0);
    }
};

template <TFilterCompareOp Op> struct TTextPred {
    std::string value;
    bool operator()(const TFilterRowSource &s, uint32_t row, int field) const
    {
        // A byte comparison of UTF-8 text; for ordering, string_view::compare gives unsigned byte
        // order.
        const std::string_view text = s.filterText(row, field);
        if constexpr (Op == TFilterCompareOp::Equal)
            return text == std::string_view(value);
        else if constexpr (Op == TFilterCompareOp::NotEqual)
            return text != std::string_view(value);
        else
            return compareWith<Op>(text.compare(value), 0);
    }
};

// The literal's folded code points are built once at bind time; each row hands its own text to
// TLikeMatch::compareFolded.
template <TFilterCompareOp Op> struct TFoldedTextPred {
    std::u32string folded;
    bool operator()(const TFilterRowSource &s, uint32_t row, int field) const
    {
        return compareWith<Op>(TLikeMatch::compareFolded(s.filterText(row, field), folded), 0);
    }
};

struct TLikePred {
    TLikeMatch match;
    bool negated;
    bool operator()(const TFilterRowSource &s, uint32_t row, int field) const
    {
        // With != a negated LIKE passes exactly the non-null rows the pattern rejects.
        return match.matches(s.filterText(row, field)) != negated;
    }
};

// LIKE on a number, date or Boolean column matches the value's text form.
struct TLikeFormattedPred {
    TLikeMatch match;
    TFieldType type;
    bool negated;
    bool operator()(const TFilterRowSource &s, uint32_t row, int field) const
    {
        // A fresh stack buffer per row, so nodes hold no mutable state and a filter has no shared
        // scratch space.
        TValueText buffer;
        return match.matches(formatValue(s, row, field, type, buffer)) != negated;
    }
};

// Turns the operator, known only at run time, into the predicate's template parameter, giving one
// instantiation per operator.
template <template <TFilterCompareOp> class Pred, class Value>
std::unique_ptr<TFilterNode> makeCompare(TFilterCompareOp op, int field, int cost, Value value)
{
    using O = TFilterCompareOp;
    switch (op) {
    case O::Equal:
        return std::make_unique<TFieldNode<Pred<O::Equal>>>(field, Pred<O::Equal>{std::move(value)}, cost);
    case O::NotEqual:
        return std::make_unique<TFieldNode<Pred<O::NotEqual>>>(field, Pred<O::NotEqual>{std::move(value)},
                                                               cost);
    case O::Less:
        return std::make_unique<TFieldNode<Pred<O::Less>>>(field, Pred<O::Less>{std::move(value)}, cost);
    case O::LessOrEqual:
        return std::make_unique<TFieldNode<Pred<O::LessOrEqual>>>(
            field, Pred<O::LessOrEqual>{std::move(value)}, cost);
    case O::Greater:
        return std::make_unique<TFieldNode<Pred<O::Greater>>>(field, Pred<O::Greater>{std::move(value)},
                                                              cost);
    case O::GreaterOrEqual:
        return std::make_unique<TFieldNode<Pred<O::GreaterOrEqual>>>(
            field, Pred<O::GreaterOrEqual>{std::move(value)}, cost);
    }
    // Reached only for a value outside the six operators.
    return std::make_unique<TConstantNode>(false);
}

// ---- connectives ----

class TAndNode final : public TFilterNode {
public:
    explicit TAndNode(std::vector<std::unique_ptr<TFilterNode>> children)
        : TFilterNode(totalCost(children)), m_children(std::move(children))
    {
    }
    bool test(const TFilterRowSource &source, uint32_t row) const override
    {
        for (const auto &child : m_children)
            if (!child->test(source, row))
                return false;
        return true;
    }
    // Each later term sees only the rows that passed the earlier ones.
    void select(const TFilterRowSource &source, std::vector<uint32_t> &rows) const override
    {
        // bindJoined orders the children by cost, so the cheapest runs on the most rows. An empty
        // vector stops the loop early.
        for (const auto &child : m_children) {
            if (rows.empty())
                return;
            child->select(source, rows);
        }
    }
    // Capped at 2^20 so deep or wide trees cannot overflow int.
    static int totalCost(const std::vector<std::unique_ptr<TFilterNode>> &children)
    {
        int cost = 0;
        for (const auto &child : children)
            cost = std::min(cost + child->cost(), 1 << 20);
        return cost;
    }

private:
    std::vector<std::unique_ptr<TFilterNode>> m_children;
};

class TOrNode final : public TFilterNode {
public:
    explicit TOrNode(std::vector<std::unique_ptr<TFilterNode>> children)
        : TFilterNode(TAndNode::totalCost(children)), m_children(std::move(children))
    {
    }
    bool test(const TFilterRowSource &source, uint32_t row) const override
    {
        for (const auto &child : m_children)
            if (child->test(source, row))
                return true;
        return false;
    }
    // Each later term sees only the rows that failed every earlier one.
    void select(const TFilterRowSource &source, std::vector<uint32_t> &rows) const override
    {
        // failed holds the rows no child has passed yet; each child sees only those.
        std::vector<uint32_t> failed = rows;
        std::vector<uint32_t> passed;
        for (const auto &child : m_children) {
            // Copying failed keeps the rows a child rejects available to the next child.
            passed = failed;
            child->select(source, passed);
            if (passed.empty())
                continue;
            // passed is a subsequence of failed, since select keeps order.
            removeSubsequence(failed, passed);
            if (failed.empty())
                return; // every row passed
        }
        // Example: rows {1,2,3,4}; child A passes {2}, failed becomes {1,3,4}; child B passes {4},
        // failed becomes {1,3}; rows ends as {2,4} in the original order.
        removeSubsequence(rows, failed);
    }

private:
    std::vector<std::unique_ptr<TFilterNode>> m_children;
};

class TNotNode final : public TFilterNode {
public:
    explicit TNotNode(std::unique_ptr<TFilterNode> child)
        : TFilterNode(child->cost()), m_child(std::move(child))
    {
    }
    bool test(const TFilterRowSource &source, uint32_t row) const override
    {
        // Leaves fail on null, so a negated comparison passes null rows: "not (x = 1)" keeps rows
        // where x is null.
        return !m_child->test(source, row);
    }
    void select(const TFilterRowSource &source, std::vector<uint32_t> &rows) const override
    {
        // The complement is taken by removing the child's passing rows from a full copy.
        std::vector<uint32_t> passed = rows;
        m_child->select(source, passed);
        removeSubsequence(rows, passed);
    }

private:
    std::unique_ptr<TFilterNode> m_child;
};

// ---- binding the syntax tree to a row source ----

[[noreturn]] void bindError(int position, const QString &what)
{
    // The position goes into both the message and the exception, for callers that point at the
    // spot.
    throw EFilterError(QStringLiteral("Filter error at position %1: %2").arg(position).arg(what), position);
}

class TBinder {
public:
    // Keeps a reference to source, which must outlive bind() and takeFields().
    TBinder(const TFilterRowSource &source, bool caseInsensitive)
        : m_source(source), m_caseInsensitive(caseInsensitive)
    {
    }

    // The fields the bound terms name, each once, sorted.
    std::vector<int> takeFields()
    {
        // Moves the list out, so it yields the full list once, after binding.
        std::sort(m_fields.begin(), m_fields.end());
        m_fields.erase(std::unique(m_fields.begin(), m_fields.end()), m_fields.end());
        return std::move(m_fields);
    }

    std::unique_ptr<TFilterNode> bind(const TFilterExpr &expr)
    {
        switch (expr.kind) {
        case TFilterExpr::Kind::And:
        case TFilterExpr::Kind::Or:
            return bindJoined(expr);
        case TFilterExpr::Kind::Not: {
            // NOT of a constant folds into the opposite constant.
            auto child = bind(*expr.children.front());
            if (const auto *constant = dynamic_cast<const TConstantNode *>(child.get()))
                return std::make_unique<TConstantNode>(!constant->value());
            return std::make_unique<TNotNode>(std::move(child));
        }
        case TFilterExpr::Kind::IsNull:
            if (expr.left.kind != TFilterOperand::Kind::Field)
                return std::make_unique<TConstantNode>(expr.negated); // a value is never null
            return std::make_unique<TIsNullNode>(fieldIndex(expr.left), expr.negated);
        case TFilterExpr::Kind::Like:
            return bindLike(expr);
        case TFilterExpr::Kind::Compare:
            return bindCompare(expr);
        }
        return std::make_unique<TConstantNode>(false);
    }

private:
    // "a and (b and c)" is one conjunction of three terms.
    static void collectJoined(const TFilterExpr &expr, TFilterExpr::Kind kind,
                              std::vector<const TFilterExpr *> &terms)
    {
        // Only same-kind children are flattened; an OR inside an AND stays one term.
        if (expr.kind != kind) {
            terms.push_back(&expr);
            return;
        }
        for (const auto &child : expr.children)
            collectJoined(*child, kind, terms);
    }

    std::unique_ptr<TFilterNode> bindJoined(const TFilterExpr &expr)
    {
        const bool isAnd = expr.kind == TFilterExpr::Kind::And;
        std::vector<const TFilterExpr *> terms;
        collectJoined(expr, expr.kind, terms);
        std::vector<std::unique_ptr<TFilterNode>> children;
        // Every term is bound before any folding, so unknown fields and type errors are raised,
        // and fields recorded, even in terms a constant later decides.
        for (const TFilterExpr *term : terms)
            children.push_back(bind(*term));
        // A constant that decides the whole term, or one that can be dropped.
        std::vector<std::unique_ptr<TFilterNode>> kept;
        for (auto &child : children) {
            if (const auto *constant = dynamic_cast<const TConstantNode *>(child.get())) {
                // A false constant decides an AND as false, and a true one decides an OR as true.
                // Other constants change nothing and are dropped.
                if (constant->value() != isAnd)
                    return std::make_unique<TConstantNode>(!isAnd);
                continue;
            }
            kept.push_back(std::move(child));
        }
        if (kept.empty())
            return std::make_unique<TConstantNode>(isAnd);
        if (kept.size() == 1)
            return std::move(kept.front());
        // A stable sort keeps the written order among terms of equal cost.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto &a, const auto &b) { return a->cost() < b->cost(); });
        if (isAnd)
            return std::make_unique<TAndNode>(std::move(kept));
        return std::make_unique<TOrNode>(std::move(kept));
    }

    int fieldIndex(const TFilterOperand &operand) const
    {
        // First the name as written, then "alias.name", which matches sources that list qualified
        // field names.
        int index = m_source.filterFieldIndex(operand.text);
        if (index < 0 && !operand.alias.isEmpty())
            index = m_source.filterFieldIndex(operand.alias + u'.' + operand.text);
        if (index < 0)
            bindError(operand.position, QStringLiteral("unknown field '%1'").arg(operand.text));
        // Recorded even when the term later folds away; m_fields is mutable so this const method
        // can add to it.
        m_fields.push_back(index);
        return index;
    }

    std::unique_ptr<TFilterNode> bindLike(const TFilterExpr &expr)
    {
        // The right operand is the pattern, read as UTF-8, with case folding per the binder's
        // setting.
        const QByteArray pattern = expr.right.text.toUtf8();
        TLikeMatch match(std::string_view(pattern.constData(), size_t(pattern.size())), m_caseInsensitive);
        if (expr.left.kind != TFilterOperand::Kind::Field) {
            // With a literal on the left the outcome is known now. Booleans match their
            // "True"/"False" text.
            const QByteArray text = literalText(expr.left).toUtf8();
            return std::make_unique<TConstantNode>(
                match.matches(std::string_view(text.constData(), size_t(text.size()))) != expr.negated);
        }
        const int field = fieldIndex(expr.left);
        const TFieldType type = m_source.filterFieldType(field);
        const TValueKind kind = valueKindOf(type);
        if (kind == TValueKind::Text)
            return std::make_unique<TFieldNode<TLikePred>>(field, TLikePred{std::move(match), expr.negated},
                                                           6);
        if (kind == TValueKind::Other)
            bindError(expr.left.position,
                      QStringLiteral("field '%1' cannot be matched with 'like'").arg(expr.left.text));
        return std::make_unique<TFieldNode<TLikeFormattedPred>>(
            field, TLikeFormattedPred{std::move(match), type, expr.negated}, 10);
    }

    static QString literalText(const TFilterOperand &operand)
    {
        // The same "True"/"False" forms formatValue writes for Boolean columns.
        if (operand.kind == TFilterOperand::Kind::Boolean)
            return operand.boolValue ? QStringLiteral("True") : QStringLiteral("False");
        return operand.text;
    }

    std::unique_ptr<TFilterNode> bindCompare(const TFilterExpr &expr)
    {
        const bool leftField = expr.left.kind == TFilterOperand::Kind::Field;
        const bool rightField = expr.right.kind == TFilterOperand::Kind::Field;
        // Only field-against-literal terms are supported; two fields is an error.
        if (leftField && rightField)
            bindError(expr.right.position, QStringLiteral("a field can only be compared with a value"));
        if (!leftField && !rightField)
            return std::make_unique<TConstantNode>(compareLiterals(expr));
        const TFilterOperand &fieldOperand = leftField ? expr.left : expr.right;
        const TFilterOperand &value = leftField ? expr.right : expr.left;
        // With the field on the right the operator is mirrored, so "5 < x" becomes "x > 5".
        const TFilterCompareOp op = leftField ? expr.op : MirroredCompareOp(expr.op);
        const int field = fieldIndex(fieldOperand);
        const TFieldType type = m_source.filterFieldType(field);

        switch (valueKindOf(type)) {
        case TValueKind::Integer:
        case TValueKind::Boolean:
        case TValueKind::Currency: {
            // Currency cells hold value × 10^4, so the literal is scaled to 4 decimals. Example:
            // 2.5 compares as 25000.
            const int scale = valueKindOf(type) == TValueKind::Currency ? 4 : 0;
            const TIntBound bound = intBoundFor(op, exactLiteral(value, type, fieldOperand), scale);
            if (bound.constant)
                return std::make_unique<TFieldNode<TConstPred>>(field, TConstPred{*bound.constant}, 2);
            return makeCompare<TIntPred>(bound.op, field, 2, bound.value);
        }
        case TValueKind::Float: {
            double number = floatLiteral(value, fieldOperand);
            if (type == TFieldType::Single)
                number = double(float(number)); // the column holds single-precision values
            return makeCompare<TFloatPred>(op, field, 3, number);
        }
        case TValueKind::DateTime:
            // Both sides are whole milliseconds, as TDatePred compares them.
            return makeCompare<TDatePred>(op, field, 3, dateLiteral(value, fieldOperand));
        case TValueKind::Decimal: {
            const TNumber exact = exactLiteral(value, type, fieldOperand);
            // The literal keeps its own scale; compareDecimals orders it exactly against each
            // row's decimal.
            return makeCompare<TDecimalPred>(op, field, 4, TDecimal{exact.unscaled, uint8_t(exact.scale)});
        }
        case TValueKind::Text: {
            const QString text = literalText(value);
            if (m_caseInsensitive)
                return makeCompare<TFoldedTextPred>(op, field, 5,
                                                    TLikeMatch::foldedCodePoints(text.toStdString()));
            return makeCompare<TTextPred>(op, field, 5, text.toStdString());
        }
        case TValueKind::Other:
            break;
        }
        // Reached for Blob and Unknown columns, which have no comparable value.
        bindError(fieldOperand.position,
                  QStringLiteral("field '%1' cannot be compared").arg(fieldOperand.text));
    }

    // Literal against an integer, Boolean, Currency or decimal column.
    static TNumber exactLiteral(const TFilterOperand &value, TFieldType type, const TFilterOperand &field)
    {
        // A Boolean literal is 1 or 0, whatever the column type.
        if (value.kind == TFilterOperand::Kind::Boolean)
            return TNumber{value.boolValue ? 1 : 0, 0};
        // Only Boolean columns accept the words true and false, trimmed and in any case. Other
        // text must parse as a number.
        if (value.kind == TFilterOperand::Kind::Text && type == TFieldType::Boolean) {
            const QString t = value.text.trimmed();
            if (t.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
                return TNumber{1, 0};
            if (t.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
                return TNumber{0, 0};
        }
        // Text literals also go through parseNumber, so '12' is accepted against an integer
        // column.
        if (const auto exact = TFilterParser::parseNumber(value.text))
            return *exact;
        // A number literal that parseNumber still rejects is reported as having too many digits.
        if (value.kind == TFilterOperand::Kind::Number)
            bindError(value.position, QStringLiteral("number %1 has too many digits").arg(value.text));
        bindError(value.position,
                  QStringLiteral("'%1' is not a valid value for field '%2'").arg(value.text, field.text));
    }

    static double floatLiteral(const TFilterOperand &value, const TFilterOperand &field)
    {
        if (value.kind == TFilterOperand::Kind::Boolean)
            return value.boolValue ? 1.0 : 0.0;
        bool ok = false;
        const double number = value.text.trimmed().toDouble(&ok);
        if (!ok)
            bindError(
                value.position,
                QStringLiteral("'%1' is not a valid number for field '%2'").arg(value.text, field.text));
        return number;
    }

    static int64_t dateLiteral(const TFilterOperand &value, const TFilterOperand &field)
    {
        if (value.kind == TFilterOperand::Kind::Text) {
            // Text first tries the date-time forms, which parseDateTime returns in milliseconds.
            if (const auto msec = TFilterParser::parseDateTime(value.text))
                return *msec;
        }
        // A plain number is a day count: 1.5 is noon on 1899-12-31. Boolean literals are always
        // refused.
        if (value.kind != TFilterOperand::Kind::Boolean) {
            bool ok = false;
            const double days = value.text.trimmed().toDouble(&ok);
            if (ok)
                return daysToMsec(days);
        }
        bindError(
            value.position,
            QStringLiteral("'%1' is not a valid date or time for field '%2'").arg(value.text, field.text));
    }

    bool compareLiterals(const TFilterExpr &expr) const
    {
        // Only Number and Boolean operands count as numeric; a Number that parseNumber rejects
        // falls back to comparing text.
        const auto numeric = [](const TFilterOperand &o) -> std::optional<TNumber> {
            if (o.kind == TFilterOperand::Kind::Boolean)
                return TNumber{o.boolValue ? 1 : 0, 0};
            if (o.kind == TFilterOperand::Kind::Number)
                return TFilterParser::parseNumber(o.text);
            return std::nullopt;
        };
        const auto a = numeric(expr.left);
        const auto b = numeric(expr.right);
        int order = 0;
        if (a && b) {
            // Numeric literals compare exactly, so "1.0 = 1" and "true = 1" hold.
            order = compareDecimals(TDecimal{a->unscaled, uint8_t(a->scale)},
                                    TDecimal{b->unscaled, uint8_t(b->scale)});
        } else {
            const QString x = literalText(expr.left);
            const QString y = literalText(expr.right);
            if (m_caseInsensitive) {
                const QByteArray xu = x.toUtf8();
                order = TLikeMatch::compareFolded(std::string_view(xu.constData(), size_t(xu.size())),
                                                  TLikeMatch::foldedCodePoints(y.toStdString()));
            } else {
                // Without folding, text orders by UTF-8 bytes, the same as TTextPred.
                order = x.toStdString().compare(y.toStdString());
            }
        }
        switch (expr.op) {
        case TFilterCompareOp::Equal:
            return order == 0;
        case TFilterCompareOp::NotEqual:
            return order != 0;
        case TFilterCompareOp::Less:
            return order < 0;
        case TFilterCompareOp::LessOrEqual:
            return order <= 0;
        case TFilterCompareOp::Greater:
            return order > 0;
        case TFilterCompareOp::GreaterOrEqual:
            return order >= 0;
        }
        return false;
    }

    const TFilterRowSource &m_source;
    bool m_caseInsensitive;
    mutable std::vector<int> m_fields; // every field named, also in terms folded away
};

} // namespace

TFilter::TFilter() = default;
TFilter::~TFilter() = default;
TFilter::TFilter(TFilter &&) noexcept = default;
TFilter &TFilter::operator=(TFilter &&) noexcept = default;

TFilter TFilter::compile(const QString &text, const TFilterRowSource &source, bool caseInsensitive)
{
    TFilter filter;
    // When parse yields nothing, the filter keeps its text but has no root, and every row passes.
    const auto syntax = TFilterParser::parse(text);
    filter.m_text = text;
    if (syntax) {
        TBinder binder(source, caseInsensitive);
        filter.m_root = binder.bind(*syntax);
        // Taken after bind, so it covers every field the tree named.
        filter.m_fields = binder.takeFields();
    }
    return filter;
}

bool TFilter::matches(const TFilterRowSource &source, uint32_t row) const
{
    // No root means no condition: every row matches.
    return !m_root || m_root->test(source, row);
}

void TFilter::select(const TFilterRowSource &source, std::vector<uint32_t> &rows) const
{
    // An empty filter leaves rows untouched.
    if (m_root)
        m_root->select(source, rows);
}

bool TFilter::isEmpty() const
{
    return !m_root;
}

bool TFilter::readsField(int field) const
{
    // Relies on takeFields having sorted the list; an empty filter reads no field.
    return m_root && std::binary_search(m_fields.begin(), m_fields.end(), field);
}
