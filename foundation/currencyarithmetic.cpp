#include "foundation/currencyarithmetic.h"

namespace CurrencyMath {
TCurrency Mul(TCurrency, TCurrency) { return {}; }
std::optional<TCurrency> Div(TCurrency, TCurrency) { return std::nullopt; }
TCurrency RoundToCents(TCurrency a) { return a; }
TCurrency PercentToFactor(TCurrency) { return {}; }
qint64 CeilDiv(TCurrency, TCurrency) { return 0; }
} // namespace CurrencyMath
