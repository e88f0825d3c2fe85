/*
 * Supplies the server's current time, which a test can freeze at a whole second, and turns times
 * and client text into the second-precision stamp text stored rows carry.
 */
#include "appserver/serverclock.h"

#include <QRegularExpression>

QDateTime TServerClock::Now() const
{
    return m_stopped ? *m_stopped : QDateTime::currentDateTime();
}

void TServerClock::Stop(const QDateTime &at)
{
    QDateTime whole = at;
    whole.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
    m_stopped = whole;
}

QString TServerClock::StampText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QString> TServerClock::StoredStamp(const QString &text)
{
    // The backreference \2 makes the month-day separator equal the year-month one, so there are
    // either two dashes or none. Surrounding blanks are trimmed before matching, and out-of-range
    // parts such as month 13 fail the validity check and give nullopt.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})(-?)(\\d{2})\\2(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return StampText(QDateTime(date, time));
}
