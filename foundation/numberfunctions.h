#pragma once
// Text ↔ number conversions, sign helpers, running minima and maxima, and the Chinese
// upper-case money words. Money is TCurrency (exact, × 10⁴), never double.
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// ---- integer texts: optional leading blanks, an optional sign, then decimal digits, or "$"
// (or "0x") and hexadecimal digits. Hexadecimal takes the full width of the type, so
// "$FFFFFFFF" is -1 as a 32-bit integer.
std::optional<int32_t> TextToInt32(QStringView text);
std::optional<int64_t> TextToInt64(QStringView text);
bool IsIntegerText(const QString &text);
bool IsInt64Text(const QString &text);
int32_t StrToIntZero(const QString &text);
int64_t StrToInt64Zero(const QString &text);

// ---- decimal numbers in the program's number format ("." before the decimals, no thousands
// separators): blanks around, an optional sign, digits with an optional ".", an optional
// exponent ("1.5e3"). At least one digit.
bool IsFloatText(QStringView text);
std::optional<double> TextToFloat(QStringView text);
// Exact: more than four decimals round half away from zero; out of the currency range is no number.
std::optional<TCurrency> TextToCurrency(QStringView text);
TCurrency StrToCurrZero(const QString &text);

// ---- small conversions
bool DecToBool(int64_t n);            // n > 0
int BoolToSign(bool b);               // 1 or -1
QString SignText(int n);              // "+" for 1, "-" for anything else
QString NegativeSignText(int n);      // "-" for -1, else ""
int InventoryFlagToInOutNo(int flag); // 1 for 1, else 2

// ---- Chinese upper-case money words: 1,001 → 壹仟零壹元整; 0.05 → 零角伍分; 0 → "".
// Fractions below a cent are cut off. A negative amount gets "负" in front of the words of
// its magnitude.
QString CurrencyToChineseUpper(TCurrency amount);
QString GetChineseDigitUnit(int position); // 0 → "", 1 → 拾, 4 → 万, 8 → 亿, 12 → 万 ...

// ---- accumulators (the variable is changed in place; its new value is returned)
int32_t AddInt(int32_t &n, int32_t x);
int64_t AddInt64(int64_t &n, int64_t x);
int32_t KeepMin(int32_t &n, int32_t x);
int32_t KeepMax(int32_t &n, int32_t x);
int64_t KeepMinInt64(int64_t &n, int64_t x);
int64_t KeepMaxInt64(int64_t &n, int64_t x);
TCurrency KeepMinInt64(TCurrency &n, TCurrency x);
TCurrency KeepMaxInt64(TCurrency &n, TCurrency x);
// Brings n into the range between the smaller and the larger of a and b.
int32_t ClampInt(int32_t &n, int32_t a, int32_t b);
