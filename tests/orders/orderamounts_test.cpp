/*
 * Checks the order-amount formulas against worked numbers: detail amounts, tax splits with the tax
 * included or excluded, order totals, complement percentages, box counts, salary, deposit and
 * planned finish days. Small helpers turn text into exact currency values and pack results with
 * several parts into vectors, so one table-driven test can compare every result through its string
 * form. The tests after the table pin down absent parts of the order total, the fixed signs of the
 * salary terms and the edge cases of zero rates and quantities not above 0.
 */
#include "orders/editing/orderamounts.h"

#include "foundation/currencyarithmetic.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Takes the parsed value directly, so every literal passed here must be a valid number.
TCurrency C(const char *text)
{
    return TCurrency::fromString(QString::fromLatin1(text)).value();
}

// Lets integer results such as box and day counts sit in the same rows as currency results.
TCurrency Whole(qint64 v)
{
    return TCurrency::fromInt(v);
}

// Keeps the order pre-tax, tax, amount that the expected texts of the tax rows follow.
std::vector<TCurrency> Split(const TTaxSplit &s)
{
    return {s.preTax, s.tax, s.amount};
}

// Only four terms are set; the others keep their value-initialised state from t{}.
TSalaryTerms Terms(const char *basic, const char *saleWage, const char *socialInsurance, const char *deduction)
{
    TSalaryTerms t{};
    t.basic = C(basic);
    t.saleWage = C(saleWage);
    t.socialInsurance = C(socialInsurance);
    t.deduction = C(deduction);
    return t;
}

std::vector<TCurrency> Salary(const TSalaryResult &r)
{
    return {r.preTax, r.tax, r.net};
}

// The worked cases of the order amounts, one row each: what the formulas give against what
// the rules say they must give.
TEST(OrderAmounts, WorkedCases)
{
    // An absent percentage, so DetailAmount applies no percentage to price × quantity.
    const std::optional<TCurrency> none;
    // Worked numbers: 10 × 3 × 85 % = 25.50; 113 included at 13 % is 113 / 1.13 = 100 plus 13 tax;
    // 100 included gives 88.495… → 88.50 and 11.50; 12.50 × 17 % = 2.125 ties to 2.12; 1.0001 ×
    // 0.125 = 0.1250125 is first cut to 0.1250 and then ties to 0.12; 13.125 % becomes the factor
    // 0.1312, so 10000 excluded pays 1312.00 tax; 999.99 × 87.5 % + 10 = 884.99125 → 884.9912.
    const struct {
        const char *name;
        std::vector<TCurrency> actual;
        std::vector<const char *> expected;
    } rows[] = {
        {"ties to even: price 0.125 / 0.375 / 0.145 / -0.125 x qty 1",
         {DetailAmount(C("0.125"), C("1"), none), DetailAmount(C("0.375"), C("1"), none),
          DetailAmount(C("0.145"), C("1"), none), DetailAmount(C("-0.125"), C("1"), none)},
         {"0.12", "0.38", "0.14", "-0.12"}},
        {"percentage: 10 x 3 x 85 %", {DetailAmount(C("10"), C("3"), C("85"))}, {"25.50"}},
        {"four decimals first: 1.0001 x 0.125", {DetailAmount(C("1.0001"), C("0.125"), none)}, {"0.12"}},
        {"four-decimal tie: 0.0501 x 1 x 50 %", {DetailAmount(C("0.0501"), C("1"), C("50"))}, {"0.02"}},
        {"tax included: 113.00 at 13 % -> pre-tax, tax, amount", Split(SplitAmountByTax(C("113.00"), C("13"), true)),
         {"100.00", "13.00", "113.00"}},
        {"tax excluded: 113.00 at 13 % -> pre-tax, tax, amount", Split(SplitAmountByTax(C("113.00"), C("13"), false)),
         {"113.00", "14.69", "127.69"}},
        {"inexact quotient: 100.00 at 13 % included", Split(SplitAmountByTax(C("100.00"), C("13"), true)),
         {"88.50", "11.50", "100.00"}},
        {"tax tie: 12.50 at 17 % excluded", Split(SplitAmountByTax(C("12.50"), C("17"), false)),
         {"12.50", "2.12", "14.62"}},
        {"rate to four decimals: 13.125 % / 13.135 %",
         {CurrencyMath::PercentToFactor(C("13.125")), CurrencyMath::PercentToFactor(C("13.135")),
          SplitAmountByTax(C("10000"), C("13.125"), false).tax},
         {"0.1312", "0.1314", "1312.00"}},
        {"order total: sum 999.99, discount 12.5, other 10", {OrderTotal(C("999.99"), C("12.5"), C("10"))},
         {"884.9912"}},
        {"complements: rate 120; percentage -5",
         {ComplementPercent(C("120")).source, ComplementPercent(C("120")).other, ComplementPercent(C("-5")).source,
          ComplementPercent(C("-5")).other},
         {"100", "0", "0", "100"}},
        {"boxes: qty 30 at 12 a box; 3 boxes of 12; 0 a box",
         {Whole(BoxCount(C("30"), C("12"))), QuantityFromBoxes(C("3"), C("12")), Whole(BoxCount(C("30"), C("0")))},
         {"2", "36", "0"}},
        {"salary: 5000 + 1000 - 500 - 100 at 10 %", Salary(SalaryAmounts(Terms("5000", "1000", "500", "100"), C("10"))),
         {"5400", "540", "4860"}},
        {"salary: 1000.05 at 0.5 %", Salary(SalaryAmounts(Terms("1000.05", "0", "0", "0"), C("0.5"))),
         {"1000.05", "5.0002", "995.0498"}},
        {"deposit: 1000 points at 0.03", {CustomerDepositAmount(C("1000"), C("0.03")).value_or(C("-1"))},
         {"33333.3333"}},
        {"plan finish: last 500 in 10 days, sum 120 -> days after the order date",
         {Whole(PlanFinishDays(10, C("500"), C("120")))}, {"3"}},
    };
    // The expected text goes through the same parse, so the values are compared by their printed
    // form and not by how the literal was written.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A row with a wrong number of parts fails here, before any of its values are indexed.
        ASSERT_EQ(row.actual.size(), row.expected.size());
        for (size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_EQ(row.actual[i].toString(), C(row.expected[i]).toString()) << "value " << i;
    }
}

TEST(OrderAmounts, AbsentPartsOfTheOrderTotal)
{
    const std::optional<TCurrency> none;
    EXPECT_EQ(OrderTotal(none, none, none), C("0"));
    // An absent sum counts as nothing, so only the other amount of 10 remains.
    EXPECT_EQ(OrderTotal(none, C("12.5"), C("10")), C("10"));  // no sum: the rate has nothing to act on
    EXPECT_EQ(OrderTotal(C("999.99"), none, none), C("999.99"));
    // 999.99 + 0.01 = 1000: the other amount is added after the discount.
    EXPECT_EQ(OrderTotal(C("999.99"), none, C("0.01")), C("1000"));
    EXPECT_EQ(OrderTotal(C("999.99"), C("0"), none), C("999.99"));
    // A 100 % discount leaves 999.99 × 0 + 5 = 5.
    EXPECT_EQ(OrderTotal(C("999.99"), C("100"), C("5")), C("5"));
}

// Each term is a distinct power of two, so the total of −97 shows which terms are added (basic,
// wages, subsidy, bonus, other) and which are taken off (social insurance, fund, deduction).
TEST(OrderAmounts, SalaryTermsCountInTheirFixedSigns)
{
    TSalaryTerms t{};
    t.basic = C("1");
    t.saleWage = C("2");
    t.pieceWage = C("4");
    t.hourlyWage = C("8");
    t.socialInsurance = C("16");
    t.publicAccumulationFund = C("32");
    t.subsidy = C("64");
    t.bonus = C("128");
    t.other = C("256");
    t.deduction = C("512");
    // 1 + 2 + 4 + 8 - 16 - 32 + 64 + 128 + 256 - 512
    const TSalaryResult r = SalaryAmounts(t, C("0"));
    EXPECT_EQ(r.preTax, C("-97"));
    EXPECT_EQ(r.tax, C("0"));  // a rate of 0 leaves the net pay equal to the pre-tax amount
    EXPECT_EQ(r.net, C("-97"));
}

TEST(OrderAmounts, EdgeRulesOfTheFormulas)
{
    // No deposit for a zero rate.
    EXPECT_FALSE(CustomerDepositAmount(C("1000"), C("0")).has_value());
    // No last days: no proposal; a last quantity not above 0 counts as 1.
    EXPECT_EQ(PlanFinishDays(0, C("500"), C("120")), 0);
    EXPECT_EQ(PlanFinishDays(-3, C("500"), C("120")), 0);
    // The last quantity 0 counts as 1: sum 3 / 1 × 2 days = 6, in the way 120 / 500 × 10 = 2.4
    // rounds up to 3 in the table.
    EXPECT_EQ(PlanFinishDays(2, C("0"), C("3")), 6);
    // −5 counts as 1: 1.5 / 1 × 2 = 3.
    EXPECT_EQ(PlanFinishDays(2, C("-5"), C("1.5")), 3);
    EXPECT_EQ(PlanFinishDays(10, C("500"), C("100")), 2);  // exactly 2, no ceiling step
    // Boxes and pieces are whole numbers before the division.
    EXPECT_EQ(BoxCount(C("35.9"), C("12.9")), 2);
    EXPECT_EQ(BoxCount(C("30"), C("0.5")), 0);  // 0.5 a box is 0 a box
    EXPECT_EQ(BoxCount(C("30"), C("-12")), 0);
    // 2.5 boxes × 4 = 10: the box count is not cut to a whole number here.
    EXPECT_EQ(QuantityFromBoxes(C("2.5"), C("4")), C("10"));
    // Inside the range the source stays as typed.
    EXPECT_EQ(ComplementPercent(C("12.5")).source, C("12.5"));
    EXPECT_EQ(ComplementPercent(C("12.5")).other, C("87.5"));
    // A tax rate of 0 splits nothing off.
    const TTaxSplit included = SplitAmountByTax(C("113"), C("0"), true);
    EXPECT_EQ(included.preTax, C("113"));
    EXPECT_EQ(included.tax, C("0"));
}

} // namespace
