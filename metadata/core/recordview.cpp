/*
 * Gives every record view its case-insensitive column lookup, and provides the RecordValue
 * conversions that turn a column's QVariant into the text, 32-bit integer or Boolean a descriptor
 * field takes. Integer and Boolean conversion first try the column's own type and then fall back
 * to parsing the column's text form, so a number or flag stored as text still converts.
 */
#include "metadata/core/recordview.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

int TRecordView::indexOf(QStringView name) const
{
    // A linear scan. When two columns differ only in letter case, the lower position is returned.
    const int n = columnCount();
    for (int c = 0; c < n; ++c) {
        if (QStringView(columnName(c)).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

namespace RecordValue {

int32_t StrToIntZero(QStringView text)
{
    // Leading blanks are accepted, anything after the digits is not.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool ok = false;
    // Only base 10 is read, so "12x" or an empty string fails the parse and yields 0.
    const qlonglong v = text.mid(i).toLongLong(&ok, 10);
    // A value that parses but exceeds 32 bits, such as "3000000000", gives 0 rather than a
    // truncated number.
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return int32_t(v);
}

bool TextToBool(QStringView text)
{
    if (text.isEmpty())
        return false;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    // Any other non-empty text counts as true, for example "1", "True" or "yes".
    return text != u"0" && text != u"否";
}

bool isIntegerColumn(TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::Shortint:
    case TFieldType::Byte:
    case TFieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

QString text(TFieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        // These spellings read back through TextToBool as true and false.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A Date column, or a timestamp at exactly 00:00:00, prints the date alone.
        if (type == TFieldType::Date || dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits print 0.1 as "0.1". A large value such as 1e20 prints in
        // exponent form, which the integer parse then rejects.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

int32_t toInt32(TFieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    // An integer column's value is used directly. If that fails or is out of range, the text path
    // below runs. For a double such as 2.5, the text "2.5" gives 0.
    if (isIntegerColumn(type)) {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (ok && v >= INT32_MIN && v <= INT32_MAX)
            return int32_t(v);
    }
    return StrToIntZero(text(type, value));
}

bool toBool(TFieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // Only a Boolean column uses QVariant's own truth. A text column holding "否" goes through
    // TextToBool and is false.
    if (type == TFieldType::Boolean)
        return value.toBool();
    return TextToBool(text(type, value));
}

} // namespace RecordValue
