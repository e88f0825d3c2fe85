/*
 * Turns plain money values into the amounts an order stores, with no dataset or screen involved:
 * each function takes TCurrency values and returns new ones, doing its sums, products and
 * quotients through CurrencyMath. Percents are applied as × p ÷ 100 through PercentOf, or turned
 * into factors by PercentToFactor. Only DetailAmount and SplitAmountByTax round to cents;
 * OrderTotal, SalaryAmounts and the other helpers do not.
 */
#include "orders/editing/orderamounts.h"

#include "foundation/currencyarithmetic.h"

#include <algorithm>
#include <limits>

using namespace CurrencyMath;

namespace {

const TCurrency Hundred = TCurrency::fromInt(100);

// value × percent ÷ 100 rounded once to four decimals; saturates like a product would.
TCurrency PercentOf(TCurrency value, TCurrency percent)
{
    // Example: 12.3456 at 7.5 % is 92.592 ÷ 100 = 0.92592, rounded once to 0.9259; when MulDiv
    // gives no value, the value times the percent as a factor is returned instead.
    if (const auto v = MulDiv(value, percent, Hundred))
        return *v;
    return Mul(value, PercentToFactor(percent));
}

} // namespace

TCurrency DetailAmount(TCurrency price, TCurrency quantity, std::optional<TCurrency> pricePercentage)
{
    // Example: price 3.3333 × quantity 3 = 9.9999; at 90 % that is 8.99991, 8.9999 at four
    // decimals, and 9.00 after cent rounding.
    TCurrency amount = Mul(price, quantity);
    if (pricePercentage)
        amount = PercentOf(amount, *pricePercentage);
    return RoundToCents(amount);
}

TTaxSplit SplitAmountByTax(TCurrency amount, TCurrency taxRatePercent, bool priceIncludesTax)
{
    const TCurrency rate = PercentToFactor(taxRatePercent);
    TTaxSplit split{};
    // Example at 13: included, 113 ÷ 1.13 gives pre-tax 100.00 and tax 13.00; excluded, 100 gives
    // tax 13.00 and amount 113.00.
    if (priceIncludesTax) {
        split.amount = amount;
        // A rate of −100 % has no quotient: the whole amount then counts as pre-tax.
        const auto preTax = Div(amount, Add(TCurrency::fromInt(1), rate));
        split.preTax = RoundToCents(preTax.value_or(amount));
        split.tax = RoundToCents(Sub(amount, split.preTax));
    } else {
        split.preTax = amount;
        split.tax = RoundToCents(Mul(amount, rate));
        split.amount = RoundToCents(Add(amount, split.tax));
    }
    return split;
}

TComplementPair ComplementPercent(TCurrency source)
{
    // Example: 120 gives (100, 0), −5 gives (0, 100), 30 gives (30, 70).
    const TCurrency clamped = std::clamp(source, TCurrency{}, Hundred);
    return {clamped, Sub(Hundred, clamped)};
}

qint64 BoxCount(TCurrency quantity, TCurrency quantityInBox)
{
    // Integer division of the raw values drops the fraction toward zero: 25.9 pieces at 12 per box
    // gives 25 ÷ 12 = 2 boxes; a box size below 1 truncates to 0 and gives 0 boxes.
    const qint64 pieces = quantity.raw / TCurrency::Scale;
    const qint64 perBox = quantityInBox.raw / TCurrency::Scale;
    if (perBox <= 0)
        return 0;
    return pieces / perBox;
}

TCurrency QuantityFromBoxes(TCurrency boxes, TCurrency quantityInBox)
{
    return Mul(boxes, quantityInBox);
}

TCurrency OrderTotal(std::optional<TCurrency> sumAmount, std::optional<TCurrency> discountRatePercent,
                     std::optional<TCurrency> otherExpense)
{
    TCurrency total{};
    if (sumAmount) {
        // Example: sum 200 at rate 10 gives 200 × 90 ÷ 100 = 180, plus expense 5 gives 185; with
        // no sum the expense alone is the total.
        total = *sumAmount;
        if (discountRatePercent)
            total = PercentOf(total, Sub(Hundred, *discountRatePercent));
    }
    if (otherExpense)
        total = Add(total, *otherExpense);
    return total;
}

TSalaryResult SalaryAmounts(const TSalaryTerms &t, TCurrency taxRatePercent)
{
    TCurrency preTax = t.basic;
    for (const TCurrency term : {t.saleWage, t.pieceWage, t.hourlyWage})
        preTax = Add(preTax, term);
    preTax = Sub(preTax, t.socialInsurance);
    preTax = Sub(preTax, t.publicAccumulationFund);
    for (const TCurrency term : {t.subsidy, t.bonus, t.other})
        preTax = Add(preTax, term);
    preTax = Sub(preTax, t.deduction);
    // rate × (pre-tax × 0.01), rounded once when stored.
    const TCurrency tax = PercentOf(preTax, taxRatePercent);
    return {preTax, tax, Sub(preTax, tax)};
}

std::optional<TCurrency> CustomerDepositAmount(TCurrency points, TCurrency rate)
{
    return Div(points, rate);
}

qint64 PlanFinishDays(qint64 lastDays, TCurrency lastSumQuantity, TCurrency sumQuantity)
{
    if (lastDays <= 0)
        return 0;
    const TCurrency last = lastSumQuantity.raw > 0 ? lastSumQuantity : TCurrency::fromInt(1);
    // Whole days, so the product carries no rounding; a day count beyond the range of a
    // money value (a damaged answer) is taken as the largest one that fits.
    constexpr qint64 MaxDays = std::numeric_limits<qint64>::max() / TCurrency::Scale;
    const TCurrency days = TCurrency::fromInt(std::min(lastDays, MaxDays));
    // Example: 10 days for 30 last time, 46 now: 10 × 46 = 460, ÷ 30 is 15.33, so 16 days.
    return CeilDiv(Mul(days, sumQuantity), last);
}
