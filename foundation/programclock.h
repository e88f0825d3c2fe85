#pragma once
// The program's clock ServerDateTime: the server's date-time read at login and at every
// full hour, advanced by the main window once a second in between. Stamps the client
// writes and the date ranges it computes come from it, not from the computer's clock.
#include "foundation/datefunctions.h"

#include <functional>

class TProgramClock {
public:
    TDateTime Now() const; // the computer's time until the first Set or Refresh
    void Set(TDateTime value);
    void AdvanceSeconds(int seconds);
    // Reads the server's clock through queryServer, stores and returns it; remembers how far
    // the server's clock is from the computer's.
    TDateTime Refresh();
    // The server's time now without asking it: the computer's clock moved by the offset the
    // last Refresh found (read once at log-in), to the second. Before any Refresh it asks.
    TDateTime ServerNowByOffset();

    // The server's clock query, wired by the server layer (it falls back to the computer's
    // time itself when the server cannot be reached). Unset: the computer's time to the second.
    std::function<TDateTime()> queryServer;

private:
    bool m_set = false;
    TDateTime m_value = 0;
    bool m_offsetKnown = false;
    int64_t m_offsetMs = 0; // the server's clock minus the computer's
};

TProgramClock &ProgramClock(); // the program-wide clock
TDateTime ServerDateTime();    // ProgramClock().Now()
TDateTime RefreshServerNow();  // ProgramClock().Refresh()
