#include "foundation/widgets/callwaitingbox.h"

#include "foundation/progresswindow.h"
#include "foundation/widgets/translation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

QString Tx(const char16_t *chinese)
{
    return TranslateText(QString::fromUtf16(chinese));
}

// The events a user causes; the gate drops them unless they are meant for the box.
bool IsUserInput(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    case QEvent::Close:
        return event.spontaneous(); // sorted out by the gate: see HeldBackClose
    default:
        return false;
    }
}

} // namespace

TfrmCallWaiting::TfrmCallWaiting(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CallWaitingBox"));
    setWindowTitle(Tx(u"正在连接服务器…"));
    // Modal while shown: the box stays usable over a modal dialog that started the call.
    setWindowModality(Qt::ApplicationModal);
    lblMessage = new QLabel(Tx(u"正在等待服务器的应答…"), this);
    lblServer = new QLabel(this);
    lblSeconds = new QLabel(this);
    btnCancel = new QPushButton(Tx(u"取消") + QStringLiteral(" (Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(lblMessage);
    column->addWidget(lblServer);
    column->addWidget(lblSeconds);
    column->addLayout(buttons);
    setMinimumWidth(320);
}

void TfrmCallWaiting::ShowProgress(const QString &peer, qint64 waitedMs)
{
    lblServer->setText(Tx(u"服务器") + QStringLiteral(": ") + peer);
    lblSeconds->setText(Tx(u"已等待") + QStringLiteral(" ") + QString::number(waitedMs / 1000) + Tx(u" 秒"));
}

void TfrmCallWaiting::Cancel()
{
    m_cancelled = true;
    lblMessage->setText(Tx(u"正在取消…"));
}

void TfrmCallWaiting::closeEvent(QCloseEvent *event)
{
    // Closing the box is a cancel; the box goes when the call has ended.
    event->ignore();
    Cancel();
}

void TfrmCallWaiting::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Lets through what is meant for the box and drops every other input of the user.
class TCallWaitingIndicator::TInputGate final : public QObject {
public:
    explicit TInputGate(TCallWaitingIndicator &owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!IsUserInput(*event))
            return false;
        if (event->type() == QEvent::Close)
            return HeldBackClose(watched, *event);
        const TfrmCallWaiting *box = m_owner.m_box;
        if (box && box->isVisible()) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && (widget == box || box->isAncestorOf(widget)))
                return false;
            if (auto *window = qobject_cast<QWindow *>(watched); window && window == box->windowHandle())
                return false;
        }
        return true;
    }

private:
    // A widget's window hears of every close, the program's own close() included, as a
    // spontaneous event; only then does the widget hear of it, and spontaneously only when
    // the window system asked (the close box). So the window passes and the widget's close
    // decides: the program's own close (a window ended by code while a call waits) goes
    // through, the user's is refused and waits for the call's end like every other input.
    bool HeldBackClose(QObject *watched, QEvent &event) const
    {
        const TfrmCallWaiting *box = m_owner.m_box;
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            if (box && (widget == box || box->isAncestorOf(widget)))
                return false; // closing the box is its cancel
            event.ignore();
            return true;
        }
        if (auto *window = qobject_cast<QWindow *>(watched); window && WindowOfWidget(window))
            return false;
        event.ignore(); // a window of no widget: nothing tells whose close it is
        return true;
    }

    static bool WindowOfWidget(const QWindow *window)
    {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return std::any_of(tops.cbegin(), tops.cend(), [window](const QWidget *top) {
            return top->windowHandle() == window;
        });
    }

    TCallWaitingIndicator &m_owner;
};

TCallWaitingIndicator::TCallWaitingIndicator() : m_gate(std::make_unique<TInputGate>(*this)) {}

TCallWaitingIndicator::~TCallWaitingIndicator()
{
    if (LongWorkObserver() == this)
        SetLongWorkObserver(nullptr);
    if (m_workWindow)
        ReleasePooledProgressBar(std::exchange(m_workWindow, nullptr));
    if (QCoreApplication::instance()) // past the application object no widget may be touched
        delete m_box.data();
}

void TCallWaitingIndicator::CallBegins()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_cursorSet = true;
    if (m_box)
        m_box->Reset();
}

void TCallWaitingIndicator::CallEnds()
{
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
    m_cursorSet = false;
    if (m_box && m_box->isVisible()) {
        // Inside a long action the reply is not the end: its window shows before the box
        // goes, so that something shows all the way to the painted rows.
        if (LongWorkElapsedMs() >= 0)
            LongWorkShowNow();
        m_box->hide();
        if (m_activeBefore)
            m_activeBefore->activateWindow();
    }
    m_activeBefore = nullptr;
}

bool TCallWaitingIndicator::StillWaiting(const TRpcWaitState &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    // Inside a long action the box counts from the action's start.
    const qint64 actionMs = LongWorkElapsedMs();
    if (state.waitedMs >= BoxAfterMs || (actionMs >= 0 && actionMs >= LongWorkShowAfterMs())) {
        if (!m_box)
            m_box = new TfrmCallWaiting;
        m_box->ShowProgress(state.peer, state.waitedMs);
        if (!m_box->isVisible()) {
            m_activeBefore = QApplication::activeWindow();
            m_box->adjustSize();
            const QWidget *over = m_activeBefore;
            const QRect area = over ? over->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
            m_box->move(area.center() - m_box->rect().center());
            m_box->show();
            m_box->raise();
            if (OnBoxShown)
                OnBoxShown(*m_box);
        }
    }
    // Paints, the window system's own events and the box's input go through; timers wait
    // for the call's end and the gate drops every other input.
    passPaints();
    return !(m_box && m_box->Cancelled());
}

void TCallWaitingIndicator::passPaints()
{
    struct TGateOpen {
        QObject *gate;
        explicit TGateOpen(QObject *g) : gate(g) { qApp->installEventFilter(gate); }
        ~TGateOpen() { qApp->removeEventFilter(gate); }
    } gateOpen(m_gate.get());
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
}

void TCallWaitingIndicator::WorkTakesLong(const QString &title, qint64)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (!m_workWindow) {
        // No end known: the bar runs as a busy bar.
        m_workWindow = GetPooledProgressBar(title, 0);
        m_workWindow->SetCaption(title);
        if (!m_cursorSet && !QApplication::overrideCursor()) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            m_workCursorSet = true;
        }
        if (OnWorkWindowShown)
            OnWorkWindowShown(*m_workWindow);
    }
    // Only the window's paints: the work it stands for is not done yet, and the user's
    // input waits for its end as a call's does.
    passPaints();
}

void TCallWaitingIndicator::WorkEnds()
{
    if (m_workCursorSet)
        QApplication::restoreOverrideCursor();
    m_workCursorSet = false;
    if (m_workWindow)
        ReleasePooledProgressBar(std::exchange(m_workWindow, nullptr));
}

namespace {
std::unique_ptr<TCallWaitingIndicator> &indicatorSlot()
{
    static std::unique_ptr<TCallWaitingIndicator> slot;
    return slot;
}
} // namespace

TCallWaitingIndicator &InstallCallWaitingIndicator()
{
    auto &slot = indicatorSlot();
    if (!slot)
        slot = std::make_unique<TCallWaitingIndicator>();
    SetRpcWaitObserver(slot.get());
    SetLongWorkObserver(slot.get());
    return *slot;
}

void RemoveCallWaitingIndicator()
{
    auto &slot = indicatorSlot();
    if (RpcWaitObserver() == slot.get())
        SetRpcWaitObserver(nullptr);
    if (LongWorkObserver() == slot.get())
        SetLongWorkObserver(nullptr);
    slot.reset();
}

TCallWaitingIndicator *CallWaitingIndicator()
{
    return indicatorSlot().get();
}
