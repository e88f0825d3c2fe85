/*
 * Keeps one program-wide clock that returns a stored date-time once one is set, and the computer's
 * time cut to the whole second before that. Refresh stores the server's time and its distance from
 * the computer's clock in milliseconds, and ServerNowByOffset adds that distance to the computer's
 * clock instead of asking the server again.
 */
#include "foundation/programclock.h"

#include <cmath>

namespace {

TDateTime computerNowToTheSecond()
{
    const TDateTime now = DateServices().ComputerNow();
    TDateTimeParts p = DecodeDateTime(now);
    p.msec = 0;
    TDateTime whole = now;
    // If encoding fails, whole keeps the time with its milliseconds.
    TryEncodeDateTime(p, whole);
    return whole;
}

} // namespace

TDateTime TProgramClock::Now() const
{
    return m_set ? m_value : computerNowToTheSecond();
}

void TProgramClock::Set(TDateTime value)
{
    m_value = value;
    m_set = true;
}

void TProgramClock::AdvanceSeconds(int seconds)
{
    Set(IncMilliseconds(Now(), int64_t(seconds) * 1000));
}

TDateTime TProgramClock::Refresh()
{
    // The computer is read before the query, so the query's own duration becomes part of the
    // offset.
    const TDateTime computer = DateServices().ComputerNow();
    Set(queryServer ? queryServer() : computerNowToTheSecond());
    // TDateTime counts days, so the difference times 86400000 gives milliseconds; for example, a
    // server half a second ahead gives 500.
    m_offsetMs = std::llround((m_value - computer) * 86400000.0);
    m_offsetKnown = true;
    return m_value;
}

TDateTime TProgramClock::ServerNowByOffset()
{
    if (!m_offsetKnown)
        return Refresh();
    TDateTimeParts p = DecodeDateTime(IncMilliseconds(DateServices().ComputerNow(), m_offsetMs));
    p.msec = 0;
    TDateTime whole = 0;
    TryEncodeDateTime(p, whole);
    return whole;
}

TProgramClock &ProgramClock()
{
    static TProgramClock clock;
    return clock;
}

TDateTime ServerDateTime()
{
    return ProgramClock().Now();
}

TDateTime RefreshServerNow()
{
    return ProgramClock().Refresh();
}
