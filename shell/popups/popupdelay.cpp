/*
 * Sends each delayed pop-up call through a replaceable runner held in one function-local slot, and
 * falls back to the pooled timers' RunDelayed while no runner is set.
 */
#include "shell/popups/popupdelay.h"

#include "foundation/timerpool.h"

static TPopupDelayRunner &runnerSlot()
{
    static TPopupDelayRunner runner;
    return runner;
}

TPopupDelayRunner SetPopupDelayRunner(TPopupDelayRunner runner)
{
    TPopupDelayRunner previous = std::move(runnerSlot());
    runnerSlot() = std::move(runner);
    return previous;
}

void RunPopupDelayed(QObject *sender, int intervalMs, TPopupNotify event)
{
    if (const TPopupDelayRunner &runner = runnerSlot())
        runner(sender, intervalMs, std::move(event));
    else
        RunDelayed(sender, intervalMs, std::move(event));
}
