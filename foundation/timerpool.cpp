/*
 * Stores each pooled timer's sender and event in a vector that runs parallel to the pool, indexed
 * by the timer's pool index, inside one static state built on first use. GetPooledTimer fills the
 * slot, and ReleasePooledTimer hands the slot's contents out before freeing the index. RunDelayed
 * wires a one-shot timeout to Procedure_OnTime, which releases the timer first and calls the event
 * second.
 */
#include "foundation/timerpool.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// What a timer carries for its user, parallel to the timer pool.
struct TTimerSlot {
    QPointer<QObject> sender;
    bool hasSender = false; // a sender was given: its loss cancels the call
    TNotifyEvent event;
};

void resetTimer(QTimer &timer)
{
    timer.stop();
    timer.setSingleShot(false);
    // Cutting every timeout connection drops the lambda that RunDelayed attached, so a reused
    // timer never calls an earlier event.
    QObject::disconnect(&timer, &QTimer::timeout, nullptr, nullptr);
}

struct TTimerPoolState {
    TObjectPool<QTimer> timers{TPoolKind::Timer, [] { return std::make_unique<QTimer>(); }, resetTimer};
    std::vector<TTimerSlot> entries;

    ~TTimerPoolState()
    {
        // At the end of the process the application object may be gone already, and
        // with it the timers' event dispatcher: then the timers are left to the OS.
        if (!QCoreApplication::instance())
            timers.Abandon();
    }
};

TTimerPoolState &state()
{
    static TTimerPoolState s;
    return s;
}

} // namespace

TObjectPool<QTimer> &TimerPool()
{
    return state().timers;
}

QTimer *GetPooledTimer(QObject *sender, TNotifyEvent event)
{
    TTimerPoolState &s = state();
    int index = -1;
    QTimer *timer = s.timers.Acquire(index);
    // The slot vector grows only as far as the pool index reaches; a reused index overwrites its
    // earlier slot.
    if (size_t(index) >= s.entries.size())
        s.entries.resize(size_t(index) + 1);
    TTimerSlot &slot = s.entries[size_t(index)];
    slot.sender = sender;
    slot.hasSender = sender != nullptr;
    slot.event = std::move(event);
    return timer;
}

void ReleasePooledTimer(QTimer *timer, QObject *&sender, TNotifyEvent &event)
{
    TTimerPoolState &s = state();
    sender = nullptr;
    event = nullptr;
    const int index = s.timers.IndexOf(timer);
    if (index < 0 || s.timers.IsFree(index))
        return;
    TTimerSlot &slot = s.entries[size_t(index)];
    // A QPointer is null both when no sender was given and when the sender was destroyed.
    // hasSender tells the two cases apart, so only the second cancels the event.
    const bool senderLost = slot.hasSender && slot.sender.isNull();
    sender = slot.sender.data();
    event = senderLost ? TNotifyEvent() : std::move(slot.event);
    slot = TTimerSlot();
    s.timers.ReleaseIndex(index);
}

void ReleasePooledTimer(QTimer *timer)
{
    QObject *sender = nullptr;
    TNotifyEvent event;
    ReleasePooledTimer(timer, sender, event);
}

void TGeneralTimerObject::Procedure_OnTime(QTimer *timer)
{
    QObject *sender = nullptr;
    TNotifyEvent event;
    ReleasePooledTimer(timer, sender, event);
    // The timer is already back in the pool here, so the event may schedule again, even on this
    // same timer. An exception from the event leaves nothing half released.
    if (event)
        event(sender);
}

void RunDelayed(QObject *sender, int intervalMs, TNotifyEvent event)
{
    QTimer *timer = GetPooledTimer(sender, std::move(event));
    // A negative interval is clamped to 0, which fires on a later pass of the event loop.
    timer->setInterval(std::max(0, intervalMs));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] { TGeneralTimerObject::Procedure_OnTime(timer); });
    timer->start();
}

void FreeTimerPool()
{
    TTimerPoolState &s = state();
    s.timers.Clear();
    s.entries.clear();
}
