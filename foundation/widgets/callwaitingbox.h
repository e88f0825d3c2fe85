#pragma once
// The window side of a server call that waits: a busy cursor from its first moment and,
// after about a second, a small box that names the server, counts the seconds and offers
// a cancel, which ends the call as a failed connection. While a call waits only the box
// takes the user's input; whatever else is typed or clicked meanwhile is dropped, so
// nothing queued fires once the call returns. Timers do not fire inside the wait: a timed
// procedure (the clock, the counters, a delayed call) runs after the call has returned,
// never as a second call inside it.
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

class TCallWaitingIndicator final : public TRpcWaitObserver {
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

    // The box, once made (it is kept, hidden, between calls).
    TfrmCallWaiting *Box() const { return m_box; }
    // Told each time the box is shown.
    std::function<void(TfrmCallWaiting &box)> OnBoxShown;

private:
    class TInputGate;
    std::unique_ptr<TInputGate> m_gate;
    QPointer<TfrmCallWaiting> m_box;
    QPointer<QWidget> m_activeBefore;
    bool m_cursorSet = false;
};

// The indicator watching the user-interface thread's calls; Install makes it when needed.
TCallWaitingIndicator &InstallCallWaitingIndicator();
void RemoveCallWaitingIndicator();
TCallWaitingIndicator *CallWaitingIndicator();
