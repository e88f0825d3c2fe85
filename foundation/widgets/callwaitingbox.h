#pragma once
// The window side of a server call that waits: a busy cursor from its first moment and,
// after about a second, a small box that names the server, counts the seconds and offers
// a cancel, which ends the call as a failed connection. While a call waits only the box
// takes the user's input; whatever else is typed or clicked meanwhile is dropped, so
// nothing queued fires once the call returns. Timers do not fire inside the wait: a timed
// procedure (the clock, the counters, a delayed call) runs after the call has returned,
// never as a second call inside it.
//
// The same indicator watches a user's long action (TLongWorkScope): its waiting box counts
// from the action's start, and once the action has run about a second, the progress window
// shows, named after the action, and stays until the action ends: when the call's box
// closes on the reply, the window takes over and stays through the work that follows
// (decoding, reference fill, charts) until the rows are painted. Its paints go through as
// the box's do, under the same gate.
#include "platform/longwork.h"
#include "platform/rpc/rpcwait.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

class TfrmCallWaiting final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCallWaiting(QWidget *parent = nullptr);

    // Names the server and the seconds waited.
    void ShowProgress(const QString &peer, qint64 waitedMs);
    bool Cancelled() const { return m_cancelled; }
    void Reset() { m_cancelled = false; }

    QLabel *lblMessage;
    QLabel *lblServer;
    QLabel *lblSeconds;
    QPushButton *btnCancel;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Cancel();
    bool m_cancelled = false;
};

class TProgressWindow;

class TCallWaitingIndicator final : public TRpcWaitObserver, public TLongWorkObserver {
public:
    TCallWaitingIndicator();
    ~TCallWaitingIndicator() override;
    TCallWaitingIndicator(const TCallWaitingIndicator &) = delete;
    TCallWaitingIndicator &operator=(const TCallWaitingIndicator &) = delete;

    // How long a call waits before the box shows.
    static constexpr int BoxAfterMs = 1000;

    void CallBegins() override;
    void CallEnds() override;
    bool StillWaiting(const TRpcWaitState &state) override;

    void WorkTakesLong(const QString &title, qint64 elapsedMs) override;
    void WorkEnds() override;

    // The box, once made (it is kept, hidden, between calls).
    TfrmCallWaiting *Box() const { return m_box; }
    // The progress window of a long action while it shows; null otherwise.
    TProgressWindow *WorkWindow() const { return m_workWindow; }
    // Told each time the box is shown.
    std::function<void(TfrmCallWaiting &box)> OnBoxShown;
    // Told each time a long action's progress window is shown.
    std::function<void(TProgressWindow &window)> OnWorkWindowShown;

private:
    class TInputGate;
    // Paints and the window system's events go through, timers wait and the gate drops
    // the user's input.
    void passPaints();
    TProgressWindow *m_workWindow = nullptr;
    std::unique_ptr<TInputGate> m_gate;
    QPointer<TfrmCallWaiting> m_box;
    QPointer<QWidget> m_activeBefore;
    bool m_cursorSet = false;
    bool m_workCursorSet = false;
};

// The indicator watching the user-interface thread's calls; Install makes it when needed.
TCallWaitingIndicator &InstallCallWaitingIndicator();
void RemoveCallWaitingIndicator();
TCallWaitingIndicator *CallWaitingIndicator();
