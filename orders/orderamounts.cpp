/*
 * Entry points of the order amount arithmetic. Each body ignores its arguments and returns a fixed
 * result: an empty currency, a default-constructed struct, or zero.
 */
#include "orders/orderamounts.h"

#include "foundation/currencyarithmetic.h"

TCurrency DetailAmount(TCurrency, TCurrency, std::optional<TCurrency>) { return {}; }
TTaxSplit SplitAmountByTax(TCurrency, TCurrency, bool) { return {}; }
TComplementPair ComplementPercent(TCurrency) { return {}; }
qint64 BoxCount(TCurrency, TCurrency) { return 0; }
TCurrency QuantityFromBoxes(TCurrency, TCurrency) { return {}; }
TCurrency OrderTotal(std::optional<TCurrency>, std::optional<TCurrency>, std::optional<TCurrency>) { return {}; }
TSalaryResult SalaryAmounts(const TSalaryTerms &, TCurrency) { return {}; }
// No deposit amount is given for any input; the result is always nullopt.
std::optional<TCurrency> CustomerDepositAmount(TCurrency, TCurrency) { return std::nullopt; }
qint64 PlanFinishDays(qint64, TCurrency, TCurrency) { return 0; }
