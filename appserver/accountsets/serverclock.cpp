/*
 * Supplies the server's time and edit stamps. Now gives the wall clock, or a fixed whole second
 * while the clock is stopped. Stamp turns that time into text with milliseconds, and under a mutex
 * it keeps every stamp at least one millisecond past the previous one, so stamps never repeat.
 * Stop and Run both clear that memory. The static helpers read stored stamps in either date form
 * and compare them by the instant they name.
 */
#include "appserver/accountsets/serverclock.h"

#include <QRegularExpression>

QDateTime TServerClock::Now() const
{
    return m_stopped ? *m_stopped : QDateTime::currentDateTime();
}

QString TServerClock::Stamp() const
{
    const QDateTime now = Now();
    qint64 ms = now.toMSecsSinceEpoch();
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Zero means no stamp has been given yet. Example: two calls in millisecond 1000 get 1000
        // and 1001; while the clock is stopped, each call moves one millisecond further on.
        if (m_lastStamp != 0 && ms <= m_lastStamp)
            ms = m_lastStamp + 1;
        m_lastStamp = ms;
    }
    // The bump is added to the time that was read, so the text keeps that time's zone.
    return StampText(now.addMSecs(ms - now.toMSecsSinceEpoch()));
}

void TServerClock::Stop(const QDateTime &at)
{
    QDateTime whole = at;
    // Milliseconds are dropped, so a stopped clock starts on a whole second.
    whole.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
    m_stopped = whole;
    const std::lock_guard<std::mutex> guard(m_lock);
    m_lastStamp = 0;
}

void TServerClock::Run()
{
    m_stopped.reset();
    const std::lock_guard<std::mutex> guard(m_lock);
    m_lastStamp = 0;
}

QString TServerClock::StampText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

std::optional<QDateTime> ReadStamp(const QString &text)
{
    // Dashes in the date are optional, but the backreference makes both separators agree:
    // "yyyy-MM-dd" and "yyyyMMdd" match, a mix of the two does not.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})(-?)(\\d{2})\\2(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,3}))?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    // ".5" is half a second, as ".500".
    const int ms = m.captured(8).isEmpty() ? 0 : m.captured(8).leftJustified(3, u'0').toInt();
    const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

} // namespace

std::optional<QString> TServerClock::StoredStamp(const QString &text)
{
    const std::optional<QDateTime> at = ReadStamp(text);
    if (!at)
        return std::nullopt;
    // A stamp without milliseconds keeps the whole-second form. Otherwise it gets three digits, so
    // ".5" is stored as ".500".
    return at->time().msec() == 0 ? at->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : StampText(*at);
}

std::optional<qint64> TServerClock::StampMilliseconds(const QString &text)
{
    const std::optional<QDateTime> at = ReadStamp(text);
    if (!at)
        return std::nullopt;
    return at->toMSecsSinceEpoch();
}

bool TServerClock::SameStamp(const QVariant *a, const QVariant *b)
{
    const bool hasA = a && !a->isNull() && !a->toString().trimmed().isEmpty();
    const bool hasB = b && !b->isNull() && !b->toString().trimmed().isEmpty();
    // Two blank values count as the same; a blank value and a filled one do not.
    if (!hasA || !hasB)
        return hasA == hasB;
    const std::optional<qint64> x = StampMilliseconds(a->toString());
    const std::optional<qint64> y = StampMilliseconds(b->toString());
    if (x && y)
        return *x == *y;
    // When either text is not a stamp, the trimmed texts are compared as they are.
    return a->toString().trimmed() == b->toString().trimmed();
}
