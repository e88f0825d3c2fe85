#pragma once
// Waiting for the server without going silent. A server call blocks the calling thread,
// but its socket waits in short slices; between slices an observer (the window layer) is
// told whom the call waits for and since when, so that it can show a busy sign and a
// waiting box, and its answer can end the wait as a cancelled call. The scope of one
// attempt also bounds the attempt as a whole: a server that trickles its answer a byte
// at a time is timed out when the attempt's deadline passes.
//
// The state is the calling thread's own: the user-interface thread's calls are watched,
// a call made on another thread waits silently.
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include <climits>
#include <optional>

struct TRpcWaitState {
    QString peer;    // "host:port" waited for
    qint64 waitedMs; // since the attempt began
};

class TRpcWaitObserver {
public:
    virtual ~TRpcWaitObserver() = default;
    // The outermost attempt began; it ends on every path, also after a failure.
    virtual void CallBegins() {}
    virtual void CallEnds() {}
    // Between the slices of a wait. False cancels the call: the wait ends at once as a
    // cancelled connection, and so does every later wait of the same attempt.
    virtual bool StillWaiting(const TRpcWaitState &state) = 0;
};

// The observer of this thread's calls; null (the default) waits silently.
void SetRpcWaitObserver(TRpcWaitObserver *observer);
TRpcWaitObserver *RpcWaitObserver();

// One attempt of a server call. Scopes opened inside it (the connection opens one for
// every exchange) join it: its start, deadline and cancellation hold for all of them.
class TRpcWaitScope {
public:
    // deadlineMs <= 0: no overall deadline.
    explicit TRpcWaitScope(int deadlineMs);
    ~TRpcWaitScope();
    TRpcWaitScope(const TRpcWaitScope &) = delete;
    TRpcWaitScope &operator=(const TRpcWaitScope &) = delete;
    // Ends the busy sign before the scope closes (before a message box, say); the
    // deadline and a cancellation still hold. Does nothing for a joined scope.
    void End();

private:
    bool m_outermost = false;
};

// True while this thread is inside an attempt.
bool RpcCallInProgress();

// The longest single wait between two words to the observer: a cancel ends a call within it.
inline constexpr int RpcWaitSliceMs = 20;

enum class TRpcWaitEnd {
    Ready,         // the socket is ready
    Idle,          // nothing happened for the inactivity time
    DeadlinePassed,// the attempt's deadline passed
    Cancelled,     // the observer cancelled (now or earlier in this attempt)
    Failed,        // poll() failed; errno tells why
};

// Waits until fd is ready for `events`: at most inactivityMs, never past the attempt's
// deadline, telling the observer between slices.
TRpcWaitEnd RpcWaitReady(int fd, short events, int inactivityMs, const QString &peer);

// The bookkeeping of one wait whose blocking is done by the caller in slices, say by a
// receive with a time-out: the rules are those of RpcWaitReady.
//
//   TRpcWaitSlices wait(inactivityMs, peer);
//   for (;;) {
//       int sliceMs = 0;
//       if (auto end = wait.Before(sliceMs)) ... // over before blocking again
//       ... block for at most sliceMs; done when ready ...
//       if (auto end = wait.After()) ...         // the observer cancelled
//   }
class TRpcWaitSlices {
public:
    // quietSliceMs: the longest slice while no observer is told (the caller may want a
    // bound that stays the same from call to call).
    TRpcWaitSlices(int inactivityMs, const QString &peer, int quietSliceMs = INT_MAX);
    // The end of the wait (cancelled, idle too long, past the attempt's deadline), or none
    // and the longest next slice in sliceMs (at least 1).
    std::optional<TRpcWaitEnd> Before(int &sliceMs);
    // After a slice that ended without the fd ready: tells the observer when it watches;
    // Cancelled when it said to stop.
    std::optional<TRpcWaitEnd> After();

private:
    const QString &m_peer;
    int m_inactivityMs;
    int m_quietSliceMs;
    QElapsedTimer m_idle;
    bool m_tell = false;
};
