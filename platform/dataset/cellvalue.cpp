// Reads of one cell as text, variant and typed values, and the helpers the
// writes (cellvaluewrite.cpp) share; the rules are those documented in field.h.
#include "platform/dataset/cellvalue.h"

#include "platform/dataset/field.h"
#include "platform/dataset/fieldvalueerror.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

namespace TCellValue {

namespace internal {
// Maps the kind text to an error category: "integer" gives Integer; "floating point", "currency"
// and "decimal" give Number; "date and time" gives DateTime. Any other kind, such as toBool's
// "boolean", gives Other. It always throws, so the returns after its calls below are never reached
// from those branches.
[[noreturn]] void badValue(const TFieldDef &def, const QString &value, const char *kind)
{
    const QLatin1StringView k(kind);
    const EFieldValueError::TKind what =
        k == QLatin1StringView("integer")                                   ? EFieldValueError::TKind::Integer
        : k == QLatin1StringView("floating point") || k == QLatin1StringView("currency") ||
                k == QLatin1StringView("decimal")                           ? EFieldValueError::TKind::Number
        : k == QLatin1StringView("date and time")                           ? EFieldValueError::TKind::DateTime
                                                                            : EFieldValueError::TKind::Other;
    throw EFieldValueError(
        QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(value, QString::fromLatin1(kind), def.Name),
        def.Name, value, what);
}

// Bounds of each integer type; any type not listed gets the 32-bit signed bounds, and LongWord's
// upper bound needs a 64-bit value.
TRange rangeOf(TFieldType t)
{
    switch (t) {
    case TFieldType::Smallint:
        return {-32768, 32767};
    case TFieldType::Word:
        return {0, 65535};
    case TFieldType::Shortint:
        return {-128, 127};
    case TFieldType::Byte:
        return {0, 255};
    case TFieldType::LongWord:
        return {0, 4294967295LL};
    case TFieldType::Largeint:
        return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    default:
        return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    }
}

// Only these three types turn a Double into date or time text and values.
bool isDateType(TFieldType t)
{
    return t == TFieldType::Date || t == TFieldType::Time || t == TFieldType::DateTime;
}

std::optional<int64_t> parseInt64(QStringView s)
{
    bool ok = false;
    // Trims first, so " 42 " gives 42; "4.5", "" or text beyond the 64-bit range give no value.
    const qlonglong v = s.trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
}

std::optional<double> parseDouble(QStringView s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    // A parse that yields infinity or NaN counts as failure, so no non-finite number leaves this
    // parser.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Returns a day count as a double with the time as a fraction of a day. A QTime alone gives only
// the fraction: 12:00 is 43200000 / 86400000 = 0.5. Any other variant type sets ok to false and
// returns 0.
double dateFromVariant(const QVariant &v, bool &ok)
{
    ok = true;
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return TDateTimeValue::fromDateTime(d.year(), d.month(), d.day());
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return double(t.msecsSinceStartOfDay()) / 86400000.0;
    }
    case QMetaType::QDateTime: {
        // The wall-clock fields as they are: no time-zone conversion.
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        return TDateTimeValue::fromDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
    }
    default:
        break;
    }
    ok = false;
    return 0;
}

// QChar and QByteArray count as text as well as QString.
bool isTextVariant(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar ||
           v.typeId() == QMetaType::QByteArray;
}

} // namespace internal

using namespace internal;

// Accepts any case-insensitive prefix of True or False after trimming: "t", "TR" and "true" give
// true, and "f" and "fals" give false. "yes" or "truex" give no value.
std::optional<bool> parseBool(QStringView text)
{
    const QStringView t = text.trimmed();
    // Checked first because the empty prefix would match both words.
    if (t.isEmpty())
        return std::nullopt;
    if (QStringView(u"True").left(t.size()).compare(t, Qt::CaseInsensitive) == 0 && t.size() <= 4)
        return true;
    if (QStringView(u"False").left(t.size()).compare(t, Qt::CaseInsensitive) == 0 && t.size() <= 5)
        return false;
    return std::nullopt;
}

QString floatText(double v, bool single)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NAN") : (v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    // Uses 15 significant digits for a double and 7 for Single. An exponent is rewritten with a
    // capital E, no plus sign and no leading zeros, so "1e-05" becomes "1E-5" and "1.5e+20"
    // becomes "1.5E20".
    QString s = QString::number(v, 'g', single ? 7 : 15);
    const qsizetype e = s.indexOf(u'e');
    if (e < 0)
        return s;
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    bool neg = exp.startsWith(u'-');
    if (exp.startsWith(u'-') || exp.startsWith(u'+'))
        exp.remove(0, 1);
    while (exp.size() > 1 && exp.startsWith(u'0'))
        exp.remove(0, 1);
    return mant + u'E' + (neg ? QStringLiteral("-") : QString()) + exp;
}

QString text(const TColumn &c, uint32_t row, TFieldType type)
{
    // Null reads as empty text, the same as an empty string.
    if (c.isNull(row))
        return {};
    switch (c.storage()) {
    case TStorageClass::Int32:
        return QString::number(c.int32At(row));
    case TStorageClass::Int64:
        return QString::number(c.int64At(row));
    case TStorageClass::Bool:
        return c.boolAt(row) ? QStringLiteral("True") : QStringLiteral("False");
    case TStorageClass::Double:
        switch (type) {
        case TFieldType::Date:
            // The fraction is truncated, so a Date shows no time of day.
            return TDateTimeValue::toIsoText(std::trunc(c.doubleAt(row)), true);
        case TFieldType::Time:
            // Keeps the ISO text from its twelfth character on: the time after the date and its
            // separator.
            return TDateTimeValue::toIsoText(c.doubleAt(row)).mid(11);
        case TFieldType::DateTime:
            return TDateTimeValue::toIsoText(c.doubleAt(row), true);
        default:
            return floatText(c.doubleAt(row), type == TFieldType::Single);
        }
    case TStorageClass::Currency:
        return TCurrency::fromRaw(c.int64At(row)).toString();
    case TStorageClass::Decimal:
        return TDecimal{c.decimalAt(row), c.scale()}.toString();
    case TStorageClass::Text: {
        const std::string_view v = c.textAt(row);
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }
    case TStorageClass::Bytes: {
        // Raw bytes one to one, so text written through AsString reads back the same.
        const std::string_view v = c.textAt(row);
        return QString::fromLatin1(v.data(), qsizetype(v.size()));
    }
    }
    return {};
}

QVariant variant(const TColumn &c, uint32_t row, TFieldType type)
{
    if (c.isNull(row))
        return {};
    switch (c.storage()) {
    case TStorageClass::Int32:
        return QVariant(int(c.int32At(row)));
    case TStorageClass::Int64:
        return QVariant(qlonglong(c.int64At(row)));
    case TStorageClass::Bool:
        return QVariant(c.boolAt(row));
    case TStorageClass::Double: {
        const double v = c.doubleAt(row);
        if (!isDateType(type))
            return QVariant(v);
        // Date-typed doubles come back as a QDate, a QTime or a UTC QDateTime built from the
        // stored parts, so no local time-zone shift touches them.
        const TDateTimeValue::TParts p = TDateTimeValue::split(v);
        const QDate d(p.year, p.month, p.day);
        const QTime t(p.hour, p.minute, p.second, p.msec);
        if (type == TFieldType::Date)
            return QVariant(d);
        if (type == TFieldType::Time)
            return QVariant(t);
        return QVariant(QDateTime(d, t, Qt::UTC));
    }
    case TStorageClass::Currency:
        // Currency and Decimal values are wrapped as their own types, and RegisterDataSetMetaTypes
        // runs before each such wrap.
        RegisterDataSetMetaTypes();
        return QVariant::fromValue(TCurrency::fromRaw(c.int64At(row)));
    case TStorageClass::Decimal:
        RegisterDataSetMetaTypes();
        return QVariant::fromValue(TDecimal{c.decimalAt(row), c.scale()});
    case TStorageClass::Text: {
        const std::string_view v = c.textAt(row);
        return QVariant(QString::fromUtf8(v.data(), qsizetype(v.size())));
    }
    case TStorageClass::Bytes: {
        const std::string_view v = c.textAt(row);
        // Unlike text(), Bytes give a QByteArray of the raw bytes.
        return QVariant(QByteArray(v.data(), qsizetype(v.size())));
    }
    }
    return {};
}

int64_t toInt64(const TColumn &c, uint32_t row, const TFieldDef &def)
{
    // Null reads as 0 here, and as the zero or empty value in the other typed reads.
    if (c.isNull(row))
        return 0;
    switch (c.storage()) {
    case TStorageClass::Int32:
        return c.int32At(row);
    case TStorageClass::Int64:
        return c.int64At(row);
    case TStorageClass::Bool:
        return c.boolAt(row) ? 1 : 0;
    case TStorageClass::Double: {
        // Rounds first, then requires the value to lie within ±9.2e18, just inside the 64-bit
        // limits, so the cast cannot overflow; NaN fails both comparisons and throws too.
        const double v = std::round(c.doubleAt(row));
        if (!(v >= -9.2e18 && v <= 9.2e18))
            badValue(def, text(c, row, def.DataType), "integer");
        return int64_t(v);
    }
    case TStorageClass::Currency: {
        const int64_t raw = c.int64At(row);
        // Rounds half away from zero. With four decimals, as toDecimal's scale 4 for currency
        // implies, raw 25000 (2.5) gives q 2 and r 5000, so 3. Raw -25000 gives q -2 and r -5000,
        // so -3.
        const int64_t q = raw / TCurrency::Scale, r = raw % TCurrency::Scale;
        return q + (r * 2 >= TCurrency::Scale ? 1 : (r * 2 <= -TCurrency::Scale ? -1 : 0));
    }
    case TStorageClass::Decimal: {
        // Rescaled to no decimals, then checked against the 64-bit range before the cast.
        const TDecimal d = TDecimal{c.decimalAt(row), c.scale()}.rescaled(0);
        if (d.unscaled > std::numeric_limits<int64_t>::max() || d.unscaled < std::numeric_limits<int64_t>::min())
            badValue(def, d.toString(), "integer");
        return int64_t(d.unscaled);
    }
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        const QString t = text(c, row, def.DataType);
        if (auto v = parseInt64(t))
            return *v;
        badValue(def, t, "integer");
    }
    }
    return 0;
}

double toDouble(const TColumn &c, uint32_t row, const TFieldDef &def)
{
    if (c.isNull(row))
        return 0;
    switch (c.storage()) {
    case TStorageClass::Int32:
        return c.int32At(row);
    case TStorageClass::Int64:
        return double(c.int64At(row));
    case TStorageClass::Bool:
        return c.boolAt(row) ? 1 : 0;
    case TStorageClass::Double:
        return c.doubleAt(row);
    case TStorageClass::Currency:
        return TCurrency::fromRaw(c.int64At(row)).toDouble();
    case TStorageClass::Decimal:
        return TDecimal{c.decimalAt(row), c.scale()}.toDouble();
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        const QString t = text(c, row, def.DataType);
        if (auto v = parseDouble(t))
            return *v;
        // Text that is no number may still be ISO date text, read as its day number; anything else
        // throws with kind "floating point", category Number.
        if (auto d = TDateTimeValue::fromIsoText(t))
            return *d;
        badValue(def, t, "floating point");
    }
    }
    return 0;
}

TCurrency toCurrency(const TColumn &c, uint32_t row, const TFieldDef &def)
{
    if (c.isNull(row))
        return {};
    switch (c.storage()) {
    case TStorageClass::Currency:
        return TCurrency::fromRaw(c.int64At(row));
    case TStorageClass::Int32:
    case TStorageClass::Int64:
    case TStorageClass::Bool:
        return TCurrency::fromInt(toInt64(c, row, def));
    case TStorageClass::Double:
        return TCurrency::fromDouble(c.doubleAt(row));
    case TStorageClass::Decimal: {
        // Rescaled to four decimals so that the unscaled value is the currency's raw value.
        const TDecimal d = TDecimal{c.decimalAt(row), c.scale()}.rescaled(4);
        return TCurrency::fromRaw(int64_t(d.unscaled));
    }
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        const QString t = text(c, row, def.DataType);
        if (auto v = TCurrency::fromString(t))
            return *v;
        badValue(def, t, "currency");
    }
    }
    return {};
}

TDecimal toDecimal(const TColumn &c, uint32_t row, const TFieldDef &def)
{
    if (c.isNull(row))
        return {};
    switch (c.storage()) {
    case TStorageClass::Decimal:
        return TDecimal{c.decimalAt(row), c.scale()};
    case TStorageClass::Currency:
        return TDecimal{c.int64At(row), 4};
    case TStorageClass::Int32:
    case TStorageClass::Int64:
    case TStorageClass::Bool:
        return TDecimal{toInt64(c, row, def), 0};
    case TStorageClass::Double:
        return TDecimal::fromDouble(c.doubleAt(row), 15);
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        const QString t = text(c, row, def.DataType);
        if (auto v = TDecimal::fromString(t))
            return *v;
        badValue(def, t, "decimal");
    }
    }
    return {};
}

bool toBool(const TColumn &c, uint32_t row, const TFieldDef &def)
{
    if (c.isNull(row))
        return false;
    switch (c.storage()) {
    case TStorageClass::Bool:
        return c.boolAt(row);
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        // Text tries the True/False prefixes first, then integers: "0" is false and "2" is true,
        // while "yes" throws with category Other.
        const QString t = text(c, row, def.DataType);
        if (auto b = parseBool(t))
            return *b;
        if (auto n = parseInt64(t))
            return *n != 0;
        badValue(def, t, "boolean");
    }
    case TStorageClass::Double:
        return c.doubleAt(row) != 0;
    case TStorageClass::Decimal:
        return c.decimalAt(row) != 0;
    default:
        // Int32, Int64 and Currency go through toInt64, so a currency of 0.4 rounds to 0 and reads
        // false, while 0.5 reads true.
        return toInt64(c, row, def) != 0;
    }
}

QByteArray toBytes(const TColumn &c, uint32_t row)
{
    if (c.isNull(row))
        return {};
    if (c.storage() == TStorageClass::Text || c.storage() == TStorageClass::Bytes) {
        const std::string_view v = c.textAt(row);
        return QByteArray(v.data(), qsizetype(v.size()));
    }
    // Other storage is formatted by text() with type Unknown and then encoded as UTF-8, so a
    // Double uses floatText's 15 digits and no date form.
    return text(c, row, TFieldType::Unknown).toUtf8();
}

} // namespace TCellValue
