#pragma once
// Floating messages: borderless windows with large red text that confirm a success and go
// away by themselves. Only the text is seen (the window and the text background are
// transparent, unless a black background is asked for). The window is as narrow as the
// text allows without taking more lines than it does at nearly the main window's width.
// A message either stays for a time that grows with its length, or flies from its start
// point to a destination rectangle, shrinking toward it, and hides on arrival.
//
// Windows are pooled: a hidden one is reused, and the pool grows when all are showing.
//
// A message never covers a question: when a modal window comes up, every message showing
// steps aside (hidden, its time running on) and comes back when that window closes, unless
// its time ran out meanwhile. A message shown while the modal window is up speaks of that
// window and stays.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QTimer;

class TfrmFloatMessage final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFloatMessage(QWidget *parent = nullptr);

    QRect OrigRect;
    int OrigFontSize = 18;
    int OrigLinesCount = 0;
    int TextFontSize = 18;
    QString MessageText;
    QPlainTextEdit *TextControl = nullptr;
    QTimer *Timer1 = nullptr;
    bool ShowBorder = false;
    bool MoveToPoint = false;
    QPoint FromPoint;
    QRect DestinationRect;
    bool AlphaBlendEnabled = false;
    int KeepShowingForSeconds = 0;
    bool UseBlackBackground = false;
    // The control the message speaks of (none for a message of the whole program): hiding
    // it hides the message.
    void SetAnchor(QWidget *anchor);
    QWidget *Anchor() const { return m_anchor; }

    // Sizes the window to the text and starts its flight or its time; the caller shows it.
    void FormShow();
    // One tick of the flight.
    void Timer1OnTimer();
    // Whether losing the activation hides the window (off while a message is up).
    bool hidesOnDeactivate() const { return m_hideOnDeactivate; }
    // Seconds until the message hides itself, as chosen by the last FormShow (0 in flight).
    int shownForSeconds() const { return m_shownForSeconds; }

    // Lines the text control needs for the current text and font at that client width.
    int lineCountAtClientWidth(int clientWidth) const;

    // Whether the message stepped aside for a modal window and waits for it to close.
    bool isSuspended() const { return m_suspended; }
    // Steps aside for the modal window that comes up (a message in flight goes on).
    void SuspendFor(QWidget *modal);
    // The modal window closed: a message that stepped aside for it shows again.
    void ResumeAfter(QWidget *modal);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setClientSize(int width, int height);
    void setTextFontSize(int size);
    void endFlight();

    bool m_hideOnDeactivate = true;
    int m_shownForSeconds = 0;
    // Each showing has its own number, so that the delayed hide of an earlier showing
    // leaves a reused window alone.
    quint64 m_showing = 0;
    QPointer<QWidget> m_anchor;
    bool m_suspended = false;
    QPointer<QWidget> m_suspendedFor;
};

// The first pooled window that is not showing; the pool grows by one when all are.
TfrmFloatMessage *GetFreeFloatMessageForm();
// The pool, in creation order.
const std::vector<TfrmFloatMessage *> &FloatMessageFormPool();
// Destroys every pooled window (end of the run).
void FreeFloatMessageForms();

// The reference size the message is fitted into: the main window's width and client height
// (the screen's work area while there is no main window).
QSize FloatMessageReferenceSize();
