#pragma once
// Exact money arithmetic on TCurrency (value × 10,000 in 64 bits). Products and quotients
// go through 128-bit intermediates and are rounded back to four decimals with ties to the
// even digit; nothing passes through double.
#include "platform/dataset/fieldtype.h"

#include <QtGlobal>
#include <optional>

namespace CurrencyMath {
// a × b, rounded to four decimals (ties to even).
TCurrency Mul(TCurrency a, TCurrency b);
// a ÷ b, rounded to four decimals (ties to even); nullopt when b is 0 or the quotient does
// not fit.
std::optional<TCurrency> Div(TCurrency a, TCurrency b);
// Rounded to 0.01 (ties to even).
TCurrency RoundToCents(TCurrency a);
// A rate in percent as a factor: percent ÷ 100 rounded to four decimals (13.125 → 0.1312).
TCurrency PercentToFactor(TCurrency percent);
// The smallest whole number ≥ a ÷ b; b must be > 0.
qint64 CeilDiv(TCurrency a, TCurrency b);
} // namespace CurrencyMath
