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
#include <QString>
#include <QtGlobal>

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
