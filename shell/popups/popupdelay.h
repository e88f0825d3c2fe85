#pragma once
// The one-shot delayed calls of the pop-up windows (a floating message hiding after its
// time, a pop-up list closing itself). They go through the pooled timers; tests replace
// the runner to fire the calls at once instead of waiting.
#include <QObject>

#include <functional>

using TPopupNotify = std::function<void(QObject *sender)>;
using TPopupDelayRunner = std::function<void(QObject *sender, int intervalMs, TPopupNotify event)>;

// Replaces the runner (an empty one restores the pooled timers); returns the previous one.
TPopupDelayRunner SetPopupDelayRunner(TPopupDelayRunner runner);
void RunPopupDelayed(QObject *sender, int intervalMs, TPopupNotify event);
