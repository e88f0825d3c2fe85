#pragma once
// Field data types of the dataset engine and the exact value types behind them.
// The numeric codes are the ones stored wherever a type travels as a number
// (data arrays, packet headers): keep them stable.
#include <QString>
#include <cstdint>
#include <optional>

enum class TFieldType : uint8_t {
    Unknown = 0,
    String = 1,
    Smallint = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    BCD = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    WideString = 24,
    Largeint = 25,
    FMTBcd = 37,
    WideMemo = 39,
    LongWord = 42,
    Shortint = 43,
    Byte = 44,
    Extended = 45,
    Single = 51,
};

// How a type is stored: one storage class per column in memory and in packets.
enum class TStorageClass : uint8_t {
    Int32,    // Smallint, Integer, Word, Shortint, Byte, AutoInc
    Int64,    // Largeint, LongWord
    Bool,     // Boolean
    Double,   // Float, Single, Extended, Date, Time, DateTime
    Currency, // Currency: 64-bit integer scaled by 10,000
    Decimal,  // BCD, FMTBcd: 128-bit integer with the field's scale
    Text,     // String, WideString, Memo, WideMemo: UTF-8
    Bytes,    // Blob
};

TStorageClass StorageClassOf(TFieldType type);
// Known code → type; unknown codes give nullopt (decoders reject them).
std::optional<TFieldType> FieldTypeFromCode(int code);
QString FieldTypeName(TFieldType type);

// Exact money: value × 10,000 in 64 bits. Never converted through double for
// storage or arithmetic; text conversion is exact in both directions.
struct TCurrency {
    int64_t raw = 0; // value × 10^4
    static constexpr int64_t Scale = 10000;

    static TCurrency fromRaw(int64_t raw) { return TCurrency{raw}; }
    static TCurrency fromInt(int64_t v) { return TCurrency{v * Scale}; }
    // Nearest 1/10,000 (half away from zero); for values coming from float fields.
    static TCurrency fromDouble(double v);
    // "12.3456", "-0.5", "1e3" is refused; more than four decimals round half away from zero.
    static std::optional<TCurrency> fromString(QStringView text);
    double toDouble() const { return double(raw) / Scale; }
    // Shortest exact text: "12.5", "-3", "0.0001".
    QString toString() const;
    friend bool operator==(TCurrency a, TCurrency b) { return a.raw == b.raw; }
    friend auto operator<=>(TCurrency a, TCurrency b) { return a.raw <=> b.raw; }
};

// Exact decimal of up to 38 digits (numeric(22,16) and wider fit): unscaled × 10^-scale.
struct TDecimal {
    __int128 unscaled = 0;
    uint8_t scale = 0; // digits after the point, 0..38

    static std::optional<TDecimal> fromString(QStringView text);
    static TDecimal fromDouble(double v, int scale);
    double toDouble() const;
    QString toString() const; // exact, trailing zeros after the point dropped
    // Same value at another scale (rounded half away from zero when reducing).
    TDecimal rescaled(int newScale) const;
    friend bool operator==(const TDecimal &a, const TDecimal &b);
    friend std::strong_ordering operator<=>(const TDecimal &a, const TDecimal &b);
};

// Date-times are days since 1899-12-30 with the time of day as the fraction, no time zone.
namespace TDateTimeValue {
double fromDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);
// A day of the proleptic Gregorian calendar in the years 1..9999.
bool isValidDate(int year, int month, int day);
// "YYYY-MM-DD", "YYYY-MM-DD HH:NN:SS", "YYYY-MM-DDTHH:NN:SS(.zzz)", "HH:NN:SS"; nullopt otherwise.
std::optional<double> fromIsoText(QStringView text);
// "YYYY-MM-DD HH:NN:SS" (the time omitted when midnight and dateOnly is set).
QString toIsoText(double value, bool dateOnly = false);
struct TParts {
    int year, month, day, hour, minute, second, msec;
};
TParts split(double value);
} // namespace TDateTimeValue
