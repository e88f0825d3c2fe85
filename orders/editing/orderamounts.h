#pragma once
// The amount formulas of an order, free of fields and screens: a detail row's amount, the
// split of an amount into pre-tax amount and tax, complementary discount rates and price
// percentages, box counts, the order total, a salary row, a customer deposit and the
// plan-finish days of a manufacture order. All exact (TCurrency, see currencyarithmetic.h).
#include "platform/dataset/fieldtype.h"

#include <QtGlobal>
#include <optional>

// Price × quantity, then × percentage ÷ 100 when a percentage is given; four decimals
// after each step, the result rounded to cents.
TCurrency DetailAmount(TCurrency price, TCurrency quantity, std::optional<TCurrency> pricePercentage);

struct TTaxSplit {
    TCurrency preTax;
    TCurrency tax;
    TCurrency amount;
};
// Splits an amount by a tax rate in percent. Included: amount stays, pre-tax = amount ÷
// (1 + rate) and tax = amount − pre-tax, both in cents. Excluded: pre-tax = amount, tax =
// amount × rate and amount = amount + tax, both in cents.
TTaxSplit SplitAmountByTax(TCurrency amount, TCurrency taxRatePercent, bool priceIncludesTax);

struct TComplementPair {
    TCurrency source; // clamped to 0..100
    TCurrency other;  // 100 − source
};
TComplementPair ComplementPercent(TCurrency source);

// Whole boxes of a quantity (both truncated to integers); 0 when a box holds nothing.
qint64 BoxCount(TCurrency quantity, TCurrency quantityInBox);
TCurrency QuantityFromBoxes(TCurrency boxes, TCurrency quantityInBox);

// Sum × (1 − discount rate ÷ 100) + other expense; absent parts count as absent (no sum: 0;
// no rate: the sum as is; no expense: nothing added). Not rounded to cents.
TCurrency OrderTotal(std::optional<TCurrency> sumAmount, std::optional<TCurrency> discountRatePercent,
                     std::optional<TCurrency> otherExpense);

// The ten salary terms in their fixed order ("BasicSalaryAmount" … "DeductionAmount"), a
// missing term as 0.
struct TSalaryTerms {
    TCurrency basic, saleWage, pieceWage, hourlyWage, socialInsurance, publicAccumulationFund, subsidy, bonus,
        other, deduction;
};
struct TSalaryResult {
    TCurrency preTax;
    TCurrency tax;
    TCurrency net;
};
// Pre-tax = basic + sale + piece + hourly − social − fund + subsidy + bonus + other −
// deduction; tax = rate × (pre-tax × 0.01); net = pre-tax − tax.
TSalaryResult SalaryAmounts(const TSalaryTerms &terms, TCurrency taxRatePercent);

// Consumption points ÷ exchange rate; nullopt for a zero rate.
std::optional<TCurrency> CustomerDepositAmount(TCurrency points, TCurrency rate);

// Days a manufacture of `sumQuantity` takes when the last order made `lastSumQuantity` in
// `lastDays` days: ceiling(lastDays × sumQuantity ÷ lastSumQuantity), the last quantity
// taken as 1 when it is not above 0; 0 when lastDays ≤ 0.
qint64 PlanFinishDays(qint64 lastDays, TCurrency lastSumQuantity, TCurrency sumQuantity);
