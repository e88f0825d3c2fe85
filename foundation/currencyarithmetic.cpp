#include "foundation/currencyarithmetic.h"

#include <limits>

namespace {

using Wide = __int128;

constexpr qint64 MaxRaw = std::numeric_limits<qint64>::max();
constexpr qint64 MinRaw = std::numeric_limits<qint64>::min();

// n ÷ d rounded to the nearest integer, ties to the even one; d ≠ 0. Exact in 128 bits as
// long as |n| stays below 2^127 − |d|, which every caller here guarantees.
Wide DivideRoundEven(Wide n, Wide d)
{
    Wide q = n / d; // truncates toward zero
    Wide r = n % d; // same sign as n
    if (r == 0)
        return q;
    const Wide absR = r < 0 ? -r : r;
    const Wide absD = d < 0 ? -d : d;
    const Wide twice = absR * 2;
    const bool away = twice > absD || (twice == absD && (q % 2) != 0);
    if (away)
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

bool Fits(Wide v)
{
    return v >= Wide(MinRaw) && v <= Wide(MaxRaw);
}

TCurrency Saturate(Wide v)
{
    if (v > Wide(MaxRaw))
        return TCurrency::fromRaw(MaxRaw);
    if (v < Wide(MinRaw))
        return TCurrency::fromRaw(MinRaw);
    return TCurrency::fromRaw(qint64(v));
}

} // namespace

namespace CurrencyMath {

TCurrency Mul(TCurrency a, TCurrency b)
{
    // |a.raw × b.raw| < 2^126: the product and its rounding stay exact.
    return Saturate(DivideRoundEven(Wide(a.raw) * Wide(b.raw), TCurrency::Scale));
}

std::optional<TCurrency> MulDiv(TCurrency a, TCurrency b, TCurrency divisor)
{
    if (divisor.raw == 0)
        return std::nullopt;
    // (a × b) ÷ divisor in raw units: a.raw × b.raw ÷ divisor.raw is already scaled by 10^4.
    const Wide q = DivideRoundEven(Wide(a.raw) * Wide(b.raw), Wide(divisor.raw));
    if (!Fits(q))
        return std::nullopt;
    return TCurrency::fromRaw(qint64(q));
}

std::optional<TCurrency> Div(TCurrency a, TCurrency b)
{
    if (b.raw == 0)
        return std::nullopt;
    const Wide q = DivideRoundEven(Wide(a.raw) * TCurrency::Scale, Wide(b.raw));
    if (!Fits(q))
        return std::nullopt;
    return TCurrency::fromRaw(qint64(q));
}

TCurrency Add(TCurrency a, TCurrency b)
{
    return Saturate(Wide(a.raw) + Wide(b.raw));
}

TCurrency Sub(TCurrency a, TCurrency b)
{
    return Saturate(Wide(a.raw) - Wide(b.raw));
}

TCurrency RoundToCents(TCurrency a)
{
    constexpr qint64 Cent = TCurrency::Scale / 100;
    const Wide cents = DivideRoundEven(a.raw, Cent) * Cent;
    if (cents > Wide(MaxRaw))
        return TCurrency::fromRaw(MaxRaw / Cent * Cent);
    if (cents < Wide(MinRaw))
        return TCurrency::fromRaw(MinRaw / Cent * Cent);
    return TCurrency::fromRaw(qint64(cents));
}

qint64 RoundToWhole(TCurrency a)
{
    return qint64(DivideRoundEven(a.raw, TCurrency::Scale));
}

TCurrency PercentToFactor(TCurrency percent)
{
    return TCurrency::fromRaw(qint64(DivideRoundEven(percent.raw, 100)));
}

qint64 CeilDiv(TCurrency a, TCurrency b)
{
    if (b.raw <= 0)
        return 0;
    // |a.raw ÷ b.raw| ≤ |a.raw|, so the quotient fits.
    Wide q = Wide(a.raw) / Wide(b.raw);
    if (Wide(a.raw) % Wide(b.raw) > 0)
        ++q;
    return qint64(q);
}

} // namespace CurrencyMath
