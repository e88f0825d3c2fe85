#pragma once
// Exact money arithmetic on TCurrency (value × 10,000 in 64 bits). Products and quotients
// go through 128-bit intermediates and are rounded back to four decimals with ties to the
// even digit; nothing passes through double.
#include "platform/dataset/fieldtype.h"

#include <QtGlobal>
#include <optional>

namespace CurrencyMath {
// a × b, rounded to four decimals (ties to even). A product beyond the range of TCurrency
// saturates at the largest or smallest value.
TCurrency Mul(TCurrency a, TCurrency b);
// a × b ÷ divisor with a single rounding to four decimals (ties to even): a percentage of a
// value without rounding in between. nullopt when divisor is 0 or the result does not fit.
std::optional<TCurrency> MulDiv(TCurrency a, TCurrency b, TCurrency divisor);
// a ÷ b, rounded to four decimals (ties to even); nullopt when b is 0 or the quotient does
// not fit.
std::optional<TCurrency> Div(TCurrency a, TCurrency b);
// a + b and a − b, saturating at the range of TCurrency instead of wrapping.
TCurrency Add(TCurrency a, TCurrency b);
TCurrency Sub(TCurrency a, TCurrency b);
// Rounded to 0.01 (ties to even); beyond the last whole cent of the range it saturates.
TCurrency RoundToCents(TCurrency a);
// The nearest whole number (ties to even): 2.5 → 2, 3.5 → 4, −2.5 → −2.
qint64 RoundToWhole(TCurrency a);
// A rate in percent as a factor: percent ÷ 100 rounded to four decimals (13.125 → 0.1312).
TCurrency PercentToFactor(TCurrency percent);
// The smallest whole number ≥ a ÷ b; b must be > 0 (0 is answered otherwise).
qint64 CeilDiv(TCurrency a, TCurrency b);
} // namespace CurrencyMath
