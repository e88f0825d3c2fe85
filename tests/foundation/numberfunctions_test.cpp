/*
 * Tests the number helpers through tables of input text and expected results. TCurrency holds a
 * fixed-point amount whose raw value counts ten-thousandths, so 12.3456 is raw 123456. The cases
 * cover the Chinese uppercase amount text, the digit unit for each place, integer and currency
 * parsing with their optional, Zero and Is forms, sign and flag helpers, and accumulators that
 * update their first argument and return the new value.
 */
#include "foundation/numberfunctions.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TCurrency money(const char *text)
{
    // value() throws std::bad_optional_access if the text does not parse, so only valid amounts
    // may be passed here.
    return TextToCurrency(QString::fromLatin1(text)).value();
}

TEST(NumberFunctions, CurrencyToChineseUpperWorkedExamples)
{
    const struct {
        const char *amount;
        const char16_t *words;
    } cases[] = {
        {"100", u"壹佰元整"},
        {"1001", u"壹仟零壹元整"},
        {"1010", u"壹仟零壹拾元整"},
        {"10000", u"壹万元整"},
        {"200000.10", u"贰拾万元壹角整"},
        {"100000000", u"壹亿元整"},
        {"100010000", u"壹亿零壹万元整"},
        {"120000000", u"壹亿贰仟万元整"},
        {"1234567.89", u"壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {"10203.04", u"壹万零贰佰零叁元零角肆分"},
        {"0.05", u"零角伍分"},
        {"0.5", u"伍角整"},
        {"0", u""},
        {"0.999", u"玖角玖分"}, // the fraction is cut, not rounded
        {"0.0099", u""},
        {"1000000000", u"壹拾亿元整"},
        {"1000000000000", u"壹万亿元整"},
        {"100000001", u"壹亿零壹元整"},
        {"-12.5", u"负壹拾贰元伍角整"},
    };
    // Runs of zero digits collapse to a single 零, an amount with no fen ends in 整, a negative
    // amount starts with 负, and an amount under one fen (0 or 0.0099) gives empty text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(CurrencyToChineseUpper(money(c.amount)), QString::fromUtf16(c.words));
    }
}

TEST(NumberFunctions, ChineseDigitUnits)
{
    const char16_t *expected[] = {u"",   u"拾", u"佰", u"仟", u"万", u"拾", u"佰", u"仟",
                                  u"亿", u"拾", u"佰", u"仟", u"万", u"拾", u"佰", u"仟"};
    // The units repeat in cycles of four places under 万 and 亿, and place 0 has no unit.
    for (int p = 0; p < 16; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(GetChineseDigitUnit(p), QString::fromUtf16(expected[p]));
    }
}

TEST(NumberFunctions, IntegerTexts)
{
    const struct {
        const char *text;
        std::optional<int32_t> i32;
        std::optional<int64_t> i64;
    } cases[] = {
        {"12", 12, 12},
        {"-12", -12, -12},
        {"+7", 7, 7},
        {"  5", 5, 5},
        {"5 ", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"$FF", 255, 255},
        {"0x10", 16, 16},
        {"$FFFFFFFF", -1, 4294967295LL},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, 2147483648LL},
        {"-2147483648", std::numeric_limits<int32_t>::min(), -2147483648LL},
        {"9223372036854775807", std::nullopt, std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"-9223372036854775808", std::nullopt, std::numeric_limits<int64_t>::min()},
        {"1.0", std::nullopt, std::nullopt},
    };
    // The table shows hex written with "$" or "0x", leading spaces accepted but trailing ones
    // refused, and "$FFFFFFFF" wrapping to -1 as a 32-bit value while staying 4294967295 as a
    // 64-bit one; the Zero forms turn every refusal into 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(TextToInt32(text), c.i32);
        EXPECT_EQ(TextToInt64(text), c.i64);
        EXPECT_EQ(IsIntegerText(text), c.i32.has_value());
        EXPECT_EQ(IsInt64Text(text), c.i64.has_value());
        EXPECT_EQ(StrToIntZero(text), c.i32.value_or(0));
        EXPECT_EQ(StrToInt64Zero(text), c.i64.value_or(0));
    }
}

TEST(NumberFunctions, CurrencyTextsAreExact)
{
    const struct {
        const char *text;
        std::optional<int64_t> raw;
    } cases[] = {
        {"12.3456", 123456},
        {"-0.5", -5000},
        {" 3 ", 30000},
        {"1.", 10000},
        {".5", 5000},
        {"1e3", 10000000},
        {"1.5E-2", 150},
        {"0.00005", 1}, // half away from zero
        {"-0.00005", -1},
        {"0.00004", 0},
        {"0.1", 1000}, // no binary rounding on the way
        {"922337203685477.5807", std::numeric_limits<int64_t>::max()},
        {"922337203685477.5808", std::nullopt},
        {"1e400", std::nullopt},
        {"0e999999", 0},
        {"1e-99999999", 0},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1,000", std::nullopt},
        {"1e", std::nullopt},
        {"--1", std::nullopt},
    };
    // Parsing is decimal and exact: a tie at the fifth decimal rounds half away from zero,
    // exponents are accepted, anything past the int64 raw range is refused, and a zero mantissa or
    // a huge negative exponent gives 0 instead of an error.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<TCurrency> got = TextToCurrency(QString::fromLatin1(c.text));
        ASSERT_EQ(got.has_value(), c.raw.has_value());
        if (got) {
            EXPECT_EQ(got->raw, *c.raw);
        }
        EXPECT_EQ(StrToCurrZero(QString::fromLatin1(c.text)).raw, c.raw.value_or(0));
    }
    EXPECT_EQ(TextToFloat(u"1.5e3"), 1500.0);
    EXPECT_EQ(TextToFloat(u" -2 "), -2.0);
    EXPECT_FALSE(TextToFloat(u"1e400").has_value());
    EXPECT_FALSE(IsFloatText(u"x1"));
}

TEST(NumberFunctions, SignsAndFlags)
{
    // Only positive values count as true, so -3 is false.
    EXPECT_TRUE(DecToBool(1));
    EXPECT_FALSE(DecToBool(0));
    EXPECT_FALSE(DecToBool(-3));
    EXPECT_EQ(BoolToSign(true), 1);
    EXPECT_EQ(BoolToSign(false), -1);
    EXPECT_EQ(SignText(1), QStringLiteral("+"));
    EXPECT_EQ(SignText(-1), QStringLiteral("-"));
    // Only a positive value gets "+"; zero gets "-".
    EXPECT_EQ(SignText(0), QStringLiteral("-"));
    EXPECT_EQ(NegativeSignText(-1), QStringLiteral("-"));
    EXPECT_EQ(NegativeSignText(1), QString());
    EXPECT_EQ(InventoryFlagToInOutNo(1), 1);
    // Of the shown flags, only 1 maps to 1, while both -1 and 0 map to 2.
    EXPECT_EQ(InventoryFlagToInOutNo(-1), 2);
    EXPECT_EQ(InventoryFlagToInOutNo(0), 2);
}

TEST(NumberFunctions, Accumulators)
{
    int32_t n = 5;
    EXPECT_EQ(AddInt(n, 3), 8);
    // KeepMin and KeepMax store the result in n and return it; n is 8 after AddInt, so the minimum
    // with 10 stays 8.
    EXPECT_EQ(KeepMin(n, 10), 8);
    EXPECT_EQ(KeepMin(n, 2), 2);
    EXPECT_EQ(KeepMax(n, 1), 2);
    EXPECT_EQ(KeepMax(n, 9), 9);
    int64_t big = 1;
    EXPECT_EQ(AddInt64(big, 1LL << 40), (1LL << 40) + 1);
    EXPECT_EQ(KeepMinInt64(big, -1), -1);
    EXPECT_EQ(KeepMaxInt64(big, 7), 7);
    TCurrency c = money("1.5");
    // The Int64 keepers also take TCurrency and compare raw values: the larger of 1.5 and 2.25 is
    // raw 22500.
    EXPECT_EQ(KeepMaxInt64(c, money("2.25")).raw, 22500);
    EXPECT_EQ(KeepMinInt64(c, money("-1")).raw, -10000);

    const struct {
        int32_t n, a, b, expected;
    } clamps[] = {{0, 10, 1, 1}, {20, 10, 1, 10}, {5, 10, 1, 5}, {5, 1, 10, 5}, {-5, 1, 10, 1}};
    // ClampInt takes its bounds in either order and writes the result back: with bounds 10 and 1,
    // 0 becomes 1 and 20 becomes 10.
    for (const auto &c2 : clamps) {
        int32_t v = c2.n;
        EXPECT_EQ(ClampInt(v, c2.a, c2.b), c2.expected);
        EXPECT_EQ(v, c2.expected);
    }
}

} // namespace
