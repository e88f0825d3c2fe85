/*
 * Pins down the fixed-point currency helpers, whose values carry four decimals on an int64 raw
 * count. Mul, Div and MulDiv round once to four decimals with ties going to the even digit. Add,
 * Sub and Mul saturate at the raw range ends, while Div and MulDiv return an empty optional for a
 * zero divisor or an unrepresentable result. RoundToCents, RoundToWhole, PercentToFactor and
 * CeilDiv are checked with the same tie rule and at both range ends. Every expected value is
 * written as decimal text and parsed through C, so a case reads like the arithmetic it describes.
 */
#include "foundation/currencyarithmetic.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace CurrencyMath;

// Unwraps the parsed optional with value(), so every literal in the tables below must be valid
// currency text for the comparison to mean anything.
TCurrency C(const char *text)
{
    return TCurrency::fromString(QString::fromLatin1(text)).value();
}

// The raw ends of the range. Min has no positive counterpart, which is why negating it, as in
// Mul(Min, -1) or Sub(0, Min), can only saturate to Max.
const TCurrency Max = TCurrency::fromRaw(std::numeric_limits<int64_t>::max());
const TCurrency Min = TCurrency::fromRaw(std::numeric_limits<int64_t>::min());

// A tie is a true product that lies exactly halfway between two four-decimal values. For example,
// 1.5 x 0.0001 = 0.00015 lies between 0.0001 and 0.0002 and goes to the even 0.0002. Signs are
// applied after rounding the magnitude, so -1.5 x 0.0001 gives -0.0002.
TEST(CurrencyArithmetic, ProductRoundsToFourDecimalsTiesToEven)
{
    // 0.0501 x 0.5 = 0.02505 is a tie whose fourth decimal is 0, already even, so it stays 0.0250.
    // At a scale of 10^4, 100000000000 x 1000 multiplies raw 10^15 by raw 10^7, giving 10^22. That
    // is beyond int64 before rescaling, so these rows pass only if the intermediate product is
    // held wider than 64 bits.
    const struct {
        const char *a, *b, *product;
    } cases[] = {
        {"2", "3", "6"},
        {"0.5", "0.0001", "0"},          // 0.00005: tie, 0 is even
        {"1.5", "0.0001", "0.0002"},     // 0.00015: tie, up to the even 2
        {"2.5", "0.0001", "0.0002"},     // 0.00025: tie, down to the even 2
        {"0.6", "0.0001", "0.0001"},     // above the half
        {"0.4", "0.0001", "0"},          // below the half
        {"-0.5", "0.0001", "0"},
        {"-1.5", "0.0001", "-0.0002"},
        {"-2.5", "0.0001", "-0.0002"},
        {"2.5", "-0.0001", "-0.0002"},
        {"-2.5", "-0.0001", "0.0002"},
        {"1.0001", "0.125", "0.125"},    // 0.1250125
        {"0.0501", "0.5", "0.025"},      // 0.02505
        {"0.0503", "0.5", "0.0252"},     // 0.02515
        {"100000000000", "1000", "100000000000000"},
        {"123456789.1234", "1000", "123456789123.4"},
        {"922337203685477.5807", "1", "922337203685477.5807"},
        {"922337203685477.5807", "-1", "-922337203685477.5807"},
        {"-922337203685477.5808", "1", "-922337203685477.5808"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        EXPECT_EQ(Mul(C(c.a), C(c.b)), C(c.product));
        // Each case is also checked with the operands swapped, so rounding must not depend on
        // operand order.
        EXPECT_EQ(Mul(C(c.b), C(c.a)), C(c.product));
    }
}

// 10^12 x 10^12 = 10^24, far above the top of roughly 9.22 x 10^14. The sign of the true product
// picks Max or Min, so Min x Min is positive and gives Max.
TEST(CurrencyArithmetic, ProductBeyondTheRangeSaturates)
{
    EXPECT_EQ(Mul(C("1000000000000"), C("1000000000000")), Max);
    EXPECT_EQ(Mul(C("-1000000000000"), C("1000000000000")), Min);
    EXPECT_EQ(Mul(C("-1000000000000"), C("-1000000000000")), Max);
    EXPECT_EQ(Mul(Min, C("-1")), Max);
    EXPECT_EQ(Mul(Max, Max), Max);
    EXPECT_EQ(Mul(Min, Min), Max);
}

// 1 / 3 = 0.33333… rounds down to 0.3333 and 2 / 3 = 0.66666… rounds up to 0.6667. The ties use
// exact halves, such as 0.0003 / 2 = 0.00015, and resolve to the even last digit just as in Mul.
TEST(CurrencyArithmetic, QuotientRoundsToFourDecimalsTiesToEven)
{
    const struct {
        const char *a, *b, *quotient;
    } cases[] = {
        {"6", "3", "2"},
        {"1", "3", "0.3333"},
        {"2", "3", "0.6667"},
        {"-2", "3", "-0.6667"},
        {"2", "-3", "-0.6667"},
        {"-2", "-3", "0.6667"},
        {"0.0001", "2", "0"},        // 0.00005: tie, 0 is even
        {"0.0003", "2", "0.0002"},   // 0.00015: tie, up
        {"0.0005", "2", "0.0002"},   // 0.00025: tie, down
        {"-0.0003", "2", "-0.0002"},
        {"0.0005", "-2", "-0.0002"},
        {"100", "1.13", "88.4956"},  // 88.49557…
        {"1000", "0.03", "33333.3333"},
        {"1", "0.0001", "10000"},
        {"922337203685477.5807", "1", "922337203685477.5807"},
        {"922337203685477.5807", "-1", "-922337203685477.5807"},
        {"922337203685477.5807", "922337203685477.5807", "1"},
        {"0.0001", "922337203685477.5807", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const auto q = Div(C(c.a), C(c.b));
        // ASSERT_TRUE returns from the whole test, so a missing quotient ends the loop instead of
        // dereferencing an empty optional.
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(*q, C(c.quotient));
    }
}

// Unlike Mul, Div does not saturate. For example, 10^14 / 0.01 = 10^16 and Max / 0.5 = 2 x Max
// both fall outside the range, and Min / -1 lands one unit above Max, so each call yields no
// value.
TEST(CurrencyArithmetic, QuotientByZeroOrBeyondTheRangeHasNoValue)
{
    EXPECT_FALSE(Div(C("1"), C("0")).has_value());
    EXPECT_FALSE(Div(C("0"), C("0")).has_value());
    EXPECT_FALSE(Div(C("100000000000000"), C("0.01")).has_value());
    EXPECT_FALSE(Div(C("-100000000000000"), C("0.01")).has_value());
    EXPECT_FALSE(Div(Min, C("-1")).has_value());
    EXPECT_FALSE(Div(Max, C("0.5")).has_value());
}

// MulDiv keeps the product unrounded until after the division. For example, 999.99 x 87.5 =
// 87499.125, and dividing by 100 gives 874.99125, a tie resolved to the even 874.9912.
TEST(CurrencyArithmetic, ProductOverDivisorRoundsOnce)
{
    const struct {
        const char *a, *b, *divisor, *result;
    } cases[] = {
        {"0.0501", "50", "100", "0.025"},   // 0.02505: tie, 0 is even
        {"0.0503", "50", "100", "0.0252"},  // 0.02515: tie, up to 2
        {"999.99", "87.5", "100", "874.9912"}, // 874.99125
        {"-0.0503", "50", "100", "-0.0252"},
        {"1000.05", "0.5", "100", "5.0002"},   // 5.00025
        {"1000000000000", "1000000", "1000000", "1000000000000"}, // the product alone would not fit
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b + " / " + c.divisor);
        const auto r = MulDiv(C(c.a), C(c.b), C(c.divisor));
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, C(c.result));
    }
    EXPECT_FALSE(MulDiv(C("1"), C("1"), C("0")).has_value());
    // The quotient 10^24 / 1 still exceeds the range, so here MulDiv reports no value instead of
    // saturating.
    EXPECT_FALSE(MulDiv(C("1000000000000"), C("1000000000000"), C("1")).has_value());
}

TEST(CurrencyArithmetic, SumAndDifferenceSaturate)
{
    // With four decimal fixed-point digits, 0.1 + 0.2 is exactly 0.3. No binary fraction error is
    // involved.
    EXPECT_EQ(Add(C("0.1"), C("0.2")), C("0.3"));
    EXPECT_EQ(Sub(C("0.1"), C("0.3")), C("-0.2"));
    EXPECT_EQ(Add(Max, C("0.0001")), Max);
    EXPECT_EQ(Add(Min, C("-0.0001")), Min);
    EXPECT_EQ(Sub(Min, C("0.0001")), Min);
    EXPECT_EQ(Sub(Max, C("-0.0001")), Max);
    EXPECT_EQ(Sub(C("0"), Min), Max);
}

// Rounding goes to two decimals with ties to even. For example, 0.125 goes to 0.12 and 0.135 goes
// to 0.14, while 0.1251 is above the half and gives 0.13. In 99.995 the tie rounds up to the even
// 100.00, carrying through every digit.
TEST(CurrencyArithmetic, CentsRoundTiesToEven)
{
    const struct {
        const char *value, *cents;
    } cases[] = {
        {"0.125", "0.12"},  {"0.135", "0.14"},   {"0.375", "0.38"},  {"0.145", "0.14"},
        {"-0.125", "-0.12"}, {"-0.135", "-0.14"}, {"0.1251", "0.13"}, {"0.1249", "0.12"},
        {"-0.1251", "-0.13"}, {"-0.1249", "-0.12"}, {"0.005", "0"},   {"0.015", "0.02"},
        {"-0.005", "0"},    {"12.3", "12.3"},     {"0.0049", "0"},   {"99.995", "100"},
        {"922337203685477.5807", "922337203685477.58"},
        {"-922337203685477.5808", "-922337203685477.58"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundToCents(C(c.value)), C(c.cents));
    }
}

// RoundToWhole returns qint64. For example, 5000.5 goes to 5000 and 5001.5 goes to 5002. The top
// value ends in .5807, which is above the half, so it gives 922337203685478, one more than its
// integer part.
TEST(CurrencyArithmetic, WholeNumbersRoundTiesToEven)
{
    const struct {
        const char *value;
        qint64 whole;
    } cases[] = {
        {"2.5", 2},   {"3.5", 4},   {"-2.5", -2}, {"-3.5", -4}, {"5000.4", 5000}, {"5000.5", 5000},
        {"5001.5", 5002}, {"2.5001", 3}, {"-2.5001", -3}, {"0.4999", 0}, {"0", 0},
        {"922337203685477.5807", 922337203685478}, {"-922337203685477.5808", -922337203685478},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundToWhole(C(c.value)), c.whole);
    }
}

// A percent is divided by 100 and then rounded to four decimals. For example, 13.125 gives
// 0.13125, a tie that goes to the even 0.1312, and 0.015 gives 0.00015, which goes to 0.0002.
TEST(CurrencyArithmetic, PercentToFactorRoundsToFourDecimalsTiesToEven)
{
    const struct {
        const char *percent, *factor;
    } cases[] = {
        {"13", "0.13"},        {"13.125", "0.1312"}, {"13.135", "0.1314"}, {"-13.125", "-0.1312"},
        {"-13.135", "-0.1314"}, {"12.5", "0.125"},   {"0.005", "0"},       {"0.015", "0.0002"},
        {"100", "1"},          {"0", "0"},           {"13.1251", "0.1313"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(PercentToFactor(C(c.percent)), C(c.factor));
    }
}

// The ceiling is taken toward positive infinity, so -2.4 gives -2 and -0.0001 gives 0. Dividing
// the top value by 0.0001 divides its raw count by 1, which yields exactly the qint64 maximum. A
// divisor that is zero or negative gives 0.
TEST(CurrencyArithmetic, CeilingOfQuotient)
{
    const struct {
        const char *a, *b;
        qint64 ceiling;
    } cases[] = {
        {"1200", "500", 3},  // 2.4
        {"1000", "500", 2},
        {"0.0001", "1", 1},
        {"0", "5", 0},
        {"-2.4", "1", -2},
        {"-0.0001", "1", 0},
        {"10", "0.3", 34},   // 33.33…
        {"922337203685477.5807", "0.0001", std::numeric_limits<qint64>::max()},
        {"5", "0", 0},       // no positive divisor
        {"5", "-1", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CeilDiv(C(c.a), C(c.b)), c.ceiling);
    }
}

} // namespace
