/*
 * Keeps its value only as text: value() parses the current text each time, and setValue formats a
 * date-time with editFormat, which depends on the withTime flag.
 */
#include "platform/widgets/datetimeediteh.h"

TDateTimeEditEh::TDateTimeEditEh(QWidget *parent) : TButtonEdit(parent) {}

void TDateTimeEditEh::setWithTime(bool on)
{
    // The value is read before the flag changes and then written back in the new format, so
    // switching time off drops the time part from the text.
    const auto v = value();
    m_withTime = on;
    if (v)
        setValue(v);
}

QString TDateTimeEditEh::editFormat() const
{
    return m_withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd");
}

std::optional<QDateTime> TDateTimeEditEh::parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Tried in order and the first that reads wins, so full zero-padded forms come first; the "M",
    // "d", "H" forms also accept unpadded numbers, and "yyyy-MM-dd HH:mm" accepts a time without
    // seconds.
    static const char *const formats[] = {
        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-M-d H:m:s",
        "yyyy-M-d",            "yyyy/M/d H:m:s",   "yyyy/M/d",
    };
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

std::optional<QDateTime> TDateTimeEditEh::value() const
{
    return parse(text());
}

void TDateTimeEditEh::setValue(const std::optional<QDateTime> &value)
{
    // An invalid date-time is treated like no value and empties the edit.
    setText(value && value->isValid() ? value->toString(editFormat()) : QString());
}
