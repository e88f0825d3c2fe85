// Writes of one cell from texts, variants and typed values; the rules are
// those documented in field.h. Reads are in cellvalue.cpp.
#include "platform/dataset/cellvalue.h"

#include "platform/dataset/field.h"
#include "platform/errors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

namespace TCellValue {

using namespace internal;

// Picks the write by the column's storage class, not the field type, so one int64 can land in
// integer, boolean, floating, money, decimal or text storage; every failing branch raises before
// the cell is touched.
void setInt64(TColumn &c, uint32_t row, const TFieldDef &def, int64_t v)
{
    switch (c.storage()) {
    case TStorageClass::Int32:
    case TStorageClass::Int64: {
        // The bounds come from the field's declared type, not from the storage width, and an
        // out-of-range value raises with both bounds in the message before any write.
        const TRange r = rangeOf(def.DataType);
        if (v < r.lo || v > r.hi)
            throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                     .arg(v)
                                     .arg(def.Name)
                                     .arg(r.lo)
                                     .arg(r.hi));
        if (c.storage() == TStorageClass::Int32)
            c.setInt32(row, int32_t(v));
        else
            c.setInt64(row, v);
        return;
    }
    // Boolean storage keeps only zero versus nonzero, so 5 and -1 both store true, and no range
    // check applies.
    case TStorageClass::Bool:
        c.setBool(row, v != 0);
        return;
    case TStorageClass::Double:
        c.setDouble(row, double(v));
        return;
    case TStorageClass::Currency:
        // Comparing against the limits divided by Scale tests whether v * Scale would overflow
        // without doing the multiplication. In range, 3 is stored as the raw integer 3 * Scale.
        if (v > std::numeric_limits<int64_t>::max() / TCurrency::Scale ||
            v < std::numeric_limits<int64_t>::min() / TCurrency::Scale)
            badValue(def, QString::number(v), "currency");
        c.setInt64(row, v * TCurrency::Scale);
        return;
    case TStorageClass::Decimal:
        // A whole number is a decimal of scale 0; setDecimal then rescales it to the column and
        // checks its precision.
        setDecimal(c, row, def, TDecimal{v, 0});
        return;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        // Text and Bytes both get the base-10 digits, so -42 becomes "-42".
        c.setText(row, QByteArray::number(qlonglong(v)).toStdString());
        return;
    }
}

void setDouble(TColumn &c, uint32_t row, const TFieldDef &def, double v)
{
    // NaN and both infinities are refused here for every storage class, so no later branch has to
    // handle them.
    if (!std::isfinite(v))
        badValue(def, floatText(v), "floating point");
    switch (c.storage()) {
    case TStorageClass::Double:
        // A Single field stores the value after a round trip through float, so a read gives back
        // what a float holds, e.g. 0.1 becomes about 0.10000000149.
        c.setDouble(row, def.DataType == TFieldType::Single ? double(float(v)) : v);
        return;
    case TStorageClass::Currency:
        // Magnitudes above 9.2e14 are refused as currency before TCurrency::fromDouble turns them
        // into a raw integer.
        if (std::fabs(v) > 9.2e14)
            badValue(def, floatText(v), "currency");
        c.setInt64(row, TCurrency::fromDouble(v).raw);
        return;
    case TStorageClass::Decimal:
        setDecimal(c, row, def, TDecimal::fromDouble(v, def.decimalScale()));
        return;
    case TStorageClass::Int32:
    case TStorageClass::Int64:
    case TStorageClass::Bool: {
        // std::round rounds halves away from zero (2.5 to 3, -2.5 to -3). The ±9.2e18 bound sits
        // just inside the int64 limits, so the cast below cannot overflow; setInt64 then applies
        // the field's own range or the boolean rule.
        const double r = std::round(v);
        if (!(r >= -9.2e18 && r <= 9.2e18))
            badValue(def, floatText(v), "integer");
        setInt64(c, row, def, int64_t(r));
        return;
    }
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        c.setText(row, floatText(v).toStdString());
        return;
    }
}

void setCurrency(TColumn &c, uint32_t row, const TFieldDef &def, TCurrency v)
{
    switch (c.storage()) {
    case TStorageClass::Currency:
        c.setInt64(row, v.raw);
        return;
    case TStorageClass::Decimal:
        // The raw money integer becomes the unscaled digits of a decimal with 4 decimals, and
        // setDecimal fits that to the column's scale.
        setDecimal(c, row, def, TDecimal{v.raw, 4});
        return;
    case TStorageClass::Double:
        c.setDouble(row, v.toDouble());
        return;
    case TStorageClass::Int32:
    case TStorageClass::Int64:
    case TStorageClass::Bool: {
        // The quotient truncates toward zero and the remainder keeps the sign of raw, so the next
        // line rounds halves away from zero: raw = 2.5 × Scale gives q 2, r Scale/2, result 3; raw
        // = -2.5 × Scale gives -3; raw = 1.4 × Scale gives 1.
        const int64_t q = v.raw / TCurrency::Scale, r = v.raw % TCurrency::Scale;
        setInt64(c, row, def, q + (r * 2 >= TCurrency::Scale ? 1 : (r * 2 <= -TCurrency::Scale ? -1 : 0)));
        return;
    }
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        c.setText(row, v.toString().toStdString());
        return;
    }
}

void setDecimal(TColumn &c, uint32_t row, const TFieldDef &def, const TDecimal &v)
{
    switch (c.storage()) {
    case TStorageClass::Decimal: {
        // Rescaling to the column's scale comes first, so the digit check counts digits as they
        // will be stored. With precision 5 and scale 2, 999.99 (unscaled 99999) fits, while
        // 1000.00 (unscaled 100000) reaches the limit 10^5 and is refused.
        const TDecimal r = v.rescaled(c.scale());
        // A precision of 0 or above 38 skips the check. 10^38 is the largest power of ten built
        // here, and it still fits in __int128.
        if (def.Precision > 0 && def.Precision <= 38) {
            __int128 limit = 1;
            for (int i = 0; i < def.Precision; ++i)
                limit *= 10;
            if (r.unscaled >= limit || r.unscaled <= -limit)
                throw EDatabaseError(QStringLiteral("Value %1 does not fit field '%2' (%3 digits, %4 decimals)")
                                         .arg(v.toString(), def.Name)
                                         .arg(def.Precision)
                                         .arg(c.scale()));
        }
        c.setDecimal(row, r.unscaled);
        return;
    }
    case TStorageClass::Currency: {
        // Money storage holds 4 decimals, so the value is rescaled to 4 decimals and must then fit
        // int64.
        const TDecimal r = v.rescaled(4);
        if (r.unscaled > std::numeric_limits<int64_t>::max() || r.unscaled < std::numeric_limits<int64_t>::min())
            badValue(def, v.toString(), "currency");
        c.setInt64(row, int64_t(r.unscaled));
        return;
    }
    case TStorageClass::Double:
        c.setDouble(row, v.toDouble());
        return;
    case TStorageClass::Int32:
    case TStorageClass::Int64:
    case TStorageClass::Bool: {
        // Rescaling to 0 decimals yields the whole number that setInt64 range-checks against the
        // field type.
        const TDecimal r = v.rescaled(0);
        if (r.unscaled > std::numeric_limits<int64_t>::max() || r.unscaled < std::numeric_limits<int64_t>::min())
            badValue(def, v.toString(), "integer");
        setInt64(c, row, def, int64_t(r.unscaled));
        return;
    }
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        c.setText(row, v.toString().toStdString());
        return;
    }
}

void setBool(TColumn &c, uint32_t row, const TFieldDef &def, bool v)
{
    switch (c.storage()) {
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        // These are the words parseBool reads back; every other storage gets 1 or 0 through
        // setInt64, e.g. 1.0 in Double storage.
        c.setText(row, v ? "True" : "False");
        return;
    case TStorageClass::Bool:
        c.setBool(row, v);
        return;
    default:
        setInt64(c, row, def, v ? 1 : 0);
        return;
    }
}

void setBytes(TColumn &c, uint32_t row, const TFieldDef &def, const QByteArray &v)
{
    // Text and Bytes columns take the bytes as they are; any other storage decodes them as UTF-8
    // and parses the result through setText.
    if (c.storage() == TStorageClass::Text || c.storage() == TStorageClass::Bytes) {
        c.setText(row, std::string_view(v.constData(), size_t(v.size())));
        return;
    }
    setText(c, row, def, QString::fromUtf8(v));
}

void setText(TColumn &c, uint32_t row, const TFieldDef &def, const QString &v)
{
    // Empty text stores null for every type except WideString, Memo and WideMemo, which keep an
    // empty string.
    if (v.isEmpty() && def.DataType != TFieldType::WideString && def.DataType != TFieldType::Memo &&
        def.DataType != TFieldType::WideMemo) {
        c.setNull(row);
        return;
    }
    switch (c.storage()) {
    case TStorageClass::Text:
        c.setText(row, v.toStdString());
        return;
    case TStorageClass::Bytes: {
        // toLatin1 replaces characters outside Latin-1, so Bytes storage cannot hold them as
        // typed.
        const QByteArray b = v.toLatin1();
        c.setText(row, std::string_view(b.constData(), size_t(b.size())));
        return;
    }
    case TStorageClass::Int32:
    case TStorageClass::Int64: {
        const auto n = parseInt64(v);
        if (!n)
            badValue(def, v, "integer");
        setInt64(c, row, def, *n);
        return;
    }
    case TStorageClass::Bool: {
        const auto b = parseBool(v);
        if (!b)
            badValue(def, v, "boolean");
        c.setBool(row, *b);
        return;
    }
    case TStorageClass::Double: {
        // Date, time and datetime fields in Double storage parse ISO text. A Date field drops the
        // fractional part, so 45000.75 is stored as 45000.
        if (isDateType(def.DataType)) {
            const auto d = TDateTimeValue::fromIsoText(v);
            if (!d)
                badValue(def, v, "date and time");
            c.setDouble(row, def.DataType == TFieldType::Date ? std::trunc(*d) : *d);
            return;
        }
        const auto d = parseDouble(v);
        if (!d)
            badValue(def, v, "floating point");
        setDouble(c, row, def, *d);
        return;
    }
    case TStorageClass::Currency: {
        const auto m = TCurrency::fromString(v);
        if (!m)
            badValue(def, v, "currency");
        c.setInt64(row, m->raw);
        return;
    }
    case TStorageClass::Decimal: {
        // The parsed decimal still goes through setDecimal, which fits it to the column's scale
        // and precision.
        const auto m = TDecimal::fromString(v);
        if (!m)
            badValue(def, v, "decimal");
        setDecimal(c, row, def, *m);
        return;
    }
    }
}

void setVariant(TColumn &c, uint32_t row, const TFieldDef &def, const QVariant &v)
{
    // Invalid and null variants both store null, whatever the storage.
    if (!v.isValid() || v.isNull()) {
        c.setNull(row);
        return;
    }
    // The custom money and decimal types are tested before the switch, because their ids are only
    // known at run time once registered.
    RegisterDataSetMetaTypes();
    const int id = v.typeId();
    if (id == qMetaTypeId<TCurrency>()) {
        setCurrency(c, row, def, v.value<TCurrency>());
        return;
    }
    if (id == qMetaTypeId<TDecimal>()) {
        setDecimal(c, row, def, v.value<TDecimal>());
        return;
    }
    switch (id) {
    case QMetaType::Bool:
        setBool(c, row, def, v.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        setInt64(c, row, def, v.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Unsigned values above the int64 maximum are refused rather than wrapped to negative
        // numbers.
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<int64_t>::max()))
            badValue(def, v.toString(), "integer");
        setInt64(c, row, def, int64_t(u));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        setDouble(c, row, def, v.toDouble());
        return;
    case QMetaType::QByteArray:
        setBytes(c, row, def, v.toByteArray());
        return;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: {
        bool ok = false;
        const double d = dateFromVariant(v, ok);
        // Only Double storage (the day number) and Text storage (ISO text) accept a date or time
        // variant; any other storage raises.
        if (c.storage() == TStorageClass::Double)
            c.setDouble(row, d);
        else if (c.storage() == TStorageClass::Text)
            c.setText(row, TDateTimeValue::toIsoText(d, true).toStdString());
        else
            badValue(def, v.toString(), "date and time");
        return;
    }
    default:
        // Any other variant that is text or converts to QString goes through setText and its
        // parsing rules; otherwise the error names the variant's type.
        if (!isTextVariant(v) && !v.canConvert<QString>())
            badValue(def, QString::fromLatin1(v.typeName()), "field");
        setText(c, row, def, v.toString());
        return;
    }
}

} // namespace TCellValue
