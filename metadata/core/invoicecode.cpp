/*
 * Splits a VAT invoice code at fixed character positions and checks that every part is present.
 * Also computes inclusive day counts and straight-line depreciation for fixed-asset records.
 */
#include "metadata/core/invoicecode.h"

#include <cmath>

QString GetInvoiceCodePart1(const QString &code)
{
    return code.mid(0, 1);
}

QString GetInvoiceRegionCode(const QString &code)
{
    // mid returns only the characters that exist, so a short code gives a shorter or empty part
    // instead of an error.
    return code.mid(1, 4);
}

QString GetInvoiceYear(const QString &code)
{
    // Characters 6 and 7 are appended to "20"; a code shorter than 6 characters still gives "20".
    return QStringLiteral("20") + code.mid(5, 2);
}

QString GetInvoiceTypeCode(const QString &code)
{
    return code.mid(7, 1);
}

QString CheckInvoiceCode(const QString &code, const std::function<QString(const QString &)> &translate)
{
    // Checked part by part, this holds exactly when the code has at least 8 characters. Characters
    // beyond the eighth are not checked.
    const bool complete = !GetInvoiceCodePart1(code).isEmpty() && !GetInvoiceRegionCode(code).isEmpty() &&
                          !code.mid(5, 2).isEmpty() && !GetInvoiceTypeCode(code).isEmpty();
    if (complete)
        return {};
    // Without a translator, the message parts are returned untranslated.
    auto tr = [&translate](const QString &t) { return translate ? translate(t) : t; };
    return QStringLiteral("【") + tr(QStringLiteral("发票代码")) + QStringLiteral("】") + tr(QStringLiteral("不正确。"));
}

int DaysHeldInclusive(double from, double to)
{
    constexpr qint64 msPerDay = 86400000;
    // The gap is made absolute and rounded to whole milliseconds before dividing, so argument
    // order does not matter. For example, from 10.0 to 12.5 gives 2 whole days and a result of 3.
    const qint64 ms = qint64(std::llround(std::fabs(to - from) * double(msPerDay)));
    return int(ms / msPerDay) + 1;
}

TCurrency CalcDepreciatedAmount(TCurrency acquisition, double ratePercent, double obtainDate, double today)
{
    const int days = DaysHeldInclusive(obtainDate, today);
    const long double a = (long double)acquisition.raw / TCurrency::Scale;
    // Example: 1000.0000 at 10% held 366 days gives 1000 − 366×1000×10×0.01/365.25 = 1000 −
    // 100.20534 = 899.7947 after rounding to 4 decimals.
    const long double amount = a - (long double)days * a * ratePercent * 0.01L / 365.25L;
    int64_t raw = int64_t(std::llroundl(amount * TCurrency::Scale));
    // Clamped at zero once the whole acquisition amount has been written off.
    if (raw < 0)
        raw = 0;
    return TCurrency::fromRaw(raw);
}
