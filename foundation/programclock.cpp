#include "foundation/programclock.h"

#include <cmath>

namespace {

TDateTime computerNowToTheSecond()
{
    const TDateTime now = DateServices().ComputerNow();
    TDateTimeParts p = DecodeDateTime(now);
    p.msec = 0;
    TDateTime whole = now;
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
    Set(queryServer ? queryServer() : computerNowToTheSecond());
    return m_value;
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
