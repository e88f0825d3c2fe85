#pragma once
// Termination requests from outside the window system: Ctrl+C in the terminal that started
// the program (SIGINT), the session or a process manager ending it (SIGTERM, SIGHUP). The
// first one runs `onRequest` in the message loop, where the program closes its windows and
// tears down as when the user closes it. `onRequest` answers whether the program is ending;
// while it is, a further signal ends the process at once, as it would without this handler
// (a teardown that hangs can still be stopped). When it goes on, the next signal asks again.
#include <functional>

void InstallTerminationSignals(std::function<bool()> onRequest);
