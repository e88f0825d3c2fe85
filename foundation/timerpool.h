#pragma once
// Pooled timers and the one-shot delayed call built on them.
//
// RunDelayed(sender, ms, event) calls event(sender) once, ms milliseconds later, from the
// event loop of the user-interface thread. When the timer fires, it is first given back to
// the pool (stopped, its slots cleared) and only then is the event called: so each delayed
// call runs once, and a delayed call scheduled inside the event may get the same timer.
// An exception thrown by the event leaves the pool consistent and goes on to the event
// loop's guard.
//
// A sender that is destroyed before its call is due cancels the call: the event is most
// often a member of the sender, and calling it then would touch freed memory.
#include "foundation/objectpool.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

using TNotifyEvent = std::function<void(QObject *sender)>;

// A stopped timer holding sender and event in its slots. The caller sets it up, connects
// what it needs to its timeout and gives it back with ReleasePooledTimer.
QTimer *GetPooledTimer(QObject *sender, TNotifyEvent event);
// Gives the timer back: stopped, single-shot off, its timeout connections cut. sender and
// event receive what was stored for it (the event empty when its sender has been destroyed;
// null and empty for a timer already free or not from the pool, which is then left alone).
void ReleasePooledTimer(QTimer *timer, QObject *&sender, TNotifyEvent &event);
void ReleasePooledTimer(QTimer *timer);

void RunDelayed(QObject *sender, int intervalMs, TNotifyEvent event);

// The timeout handler of every delayed call.
class TGeneralTimerObject {
public:
    static void Procedure_OnTime(QTimer *timer);
};

TObjectPool<QTimer> &TimerPool();
// Destroys every pooled timer (part of FreeObjectPools).
void FreeTimerPool();
