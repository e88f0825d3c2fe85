/*
 * Keeps one record per thread of the current server-call attempt and uses it to cut every socket
 * wait into slices. TRpcWaitScope opens and closes the attempt and counts nesting, so only the
 * outermost scope starts the clock, sets the deadline and tells the observer. Before each slice,
 * TRpcWaitSlices reads that record to size the slice or end the wait. After each slice it asks the
 * observer whether to go on, and records a cancellation that later waits of the attempt also see.
 * RpcWaitReady is the poll() loop built on both.
 */
#include "platform/rpc/rpcwait.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace {

struct TWaitThreadState {
    TRpcWaitObserver *observer = nullptr;
    int depth = 0;
    QElapsedTimer started;
    qint64 deadlineMs = 0; // since started; 0 = none
    bool ended = false;
    bool cancelled = false;
    bool telling = false; // the observer is being told: it must not be told again from inside
};

thread_local TWaitThreadState waitState;

} // namespace

void SetRpcWaitObserver(TRpcWaitObserver *observer)
{
    waitState.observer = observer;
}

TRpcWaitObserver *RpcWaitObserver()
{
    return waitState.observer;
}

TRpcWaitScope::TRpcWaitScope(int deadlineMs)
{
    TWaitThreadState &s = waitState;
    // The first scope sees depth 0 and becomes the outermost; a nested scope only adds to the
    // count and leaves the attempt's clock, deadline and flags alone.
    if (s.depth++ > 0)
        return;
    m_outermost = true;
    s.started.start();
    // A negative deadline becomes 0, which means none, so Before needs only the single deadlineMs
    // > 0 test.
    s.deadlineMs = std::max(deadlineMs, 0);
    s.ended = false;
    s.cancelled = false;
    if (s.observer)
        s.observer->CallBegins();
}

TRpcWaitScope::~TRpcWaitScope()
{
    TWaitThreadState &s = waitState;
    if (m_outermost) {
        // Ending here covers paths that never called End, such as an exception; the ended flag
        // keeps CallEnds to one call per attempt.
        End();
        s.cancelled = false;
        s.deadlineMs = 0;
    }
    --s.depth;
}

void TRpcWaitScope::End()
{
    TWaitThreadState &s = waitState;
    if (!m_outermost || s.ended)
        return;
    s.ended = true;
    if (s.observer)
        s.observer->CallEnds();
}

bool RpcCallInProgress()
{
    return waitState.depth > 0;
}

TRpcWaitSlices::TRpcWaitSlices(int inactivityMs, const QString &peer, int quietSliceMs)
    : m_peer(peer), m_inactivityMs(inactivityMs), m_quietSliceMs(std::max(quietSliceMs, 1))
{
    m_idle.start();
}

std::optional<TRpcWaitEnd> TRpcWaitSlices::Before(int &sliceMs)
{
    const TWaitThreadState &s = waitState;
    if (s.depth > 0 && s.cancelled)
        return TRpcWaitEnd::Cancelled;
    // Example: with inactivity 5000 and 1200 ms gone, left is 3800; if the deadline is 10000 and
    // 9000 ms have passed, left drops to 1000, and with an observer the slice is min(1000, 20) =
    // 20.
    qint64 left = qint64(m_inactivityMs) - m_idle.elapsed();
    if (left <= 0)
        return TRpcWaitEnd::Idle;
    if (s.depth > 0 && s.deadlineMs > 0) {
        const qint64 toDeadline = s.deadlineMs - s.started.elapsed();
        if (toDeadline <= 0)
            return TRpcWaitEnd::DeadlinePassed;
        left = std::min(left, toDeadline);
    }
    // The observer is told only inside an attempt that has not ended, and not while it is already
    // being told, so a wait started from its own StillWaiting runs quietly.
    m_tell = s.observer && s.depth > 0 && !s.ended && !s.telling;
    sliceMs = int(std::min<qint64>(left, m_tell ? RpcWaitSliceMs : m_quietSliceMs));
    return std::nullopt;
}

std::optional<TRpcWaitEnd> TRpcWaitSlices::After()
{
    if (!m_tell)
        return std::nullopt;
    TWaitThreadState &s = waitState;
    s.telling = true;
    bool goOn = true;
    try {
        goOn = s.observer->StillWaiting({m_peer, s.started.elapsed()});
    } catch (...) {
        s.telling = false;
        throw;
    }
    s.telling = false;
    if (goOn)
        return std::nullopt;
    s.cancelled = true;
    return TRpcWaitEnd::Cancelled;
}

TRpcWaitEnd RpcWaitReady(int fd, short events, int inactivityMs, const QString &peer)
{
    TRpcWaitSlices wait(inactivityMs, peer);
    for (;;) {
        int sliceMs = 0;
        if (const std::optional<TRpcWaitEnd> end = wait.Before(sliceMs))
            return *end;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, sliceMs);
        if (ready > 0)
            return TRpcWaitEnd::Ready;
        // An EINTR counts as an empty slice: After still runs, and the next Before checks the time
        // again.
        if (ready < 0 && errno != EINTR)
            return TRpcWaitEnd::Failed;
        if (const std::optional<TRpcWaitEnd> end = wait.After())
            return *end;
    }
}
