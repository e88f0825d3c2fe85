#include "shell/popups/floatmessageform.h"

#include "foundation/pooldiagnostics.h"
#include "foundation/widgets/controlfactory.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/controlevents.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/popups/popupdelay.h"
#include "shell/popups/popupgeometry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {
// Pixels between the text and the text control's edge on each side.
constexpr int TextMargin = 2;
// Alpha of a translucent message (of 255).
constexpr double AlphaBlendValue = 192.0 / 255.0;
} // namespace

TfrmFloatMessage::TfrmFloatMessage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFloatMessage"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    InitTransparentForm(this);
    // Only the text is seen: the window's white is the transparent colour.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    TextControl = CreateMemo(this, this, 0, 0, width(), 100, 0, true);
    TextControl->setObjectName(QStringLiteral("TextControl"));
    TextControl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextControl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextControl->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TextControl->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    TextControl->setFrameShape(QFrame::NoFrame);
    TextControl->document()->setDocumentMargin(TextMargin);
    TextControl->viewport()->setAutoFillBackground(false);
    QPalette p = TextControl->palette();
    p.setColor(QPalette::Text, Qt::red);
    p.setColor(QPalette::Base, Qt::transparent);
    TextControl->setPalette(p);
    QFont f = TextControl->font();
    f.setPointSize(18);
    f.setBold(true);
    TextControl->setFont(f);
    SetControlAlign(TextControl, TAlign::Client);
    TextControl->viewport()->installEventFilter(this);

    MoveToPoint = false;
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1OnTimer(); });
}

void TfrmFloatMessage::setTextFontSize(int size)
{
    QFont f = TextControl->font();
    f.setPointSize(std::max(1, size));
    TextControl->setFont(f);
}

void TfrmFloatMessage::setClientSize(int width, int height)
{
    // A window has at least one pixel each way.
    resize(std::max(1, width), std::max(1, height));
    TextControl->setGeometry(0, 0, std::max(1, width), std::max(1, height));
}

int TfrmFloatMessage::lineCountAtClientWidth(int clientWidth) const
{
    // The control's border and margins take their share; one pixel stays for the caret.
    const int textWidth = clientWidth - 2 * TextControl->frameWidth() - 2 * TextMargin - 1;
    return WrappedLineCount(MessageText, TextControl->font(), textWidth);
}

void TfrmFloatMessage::FormShow()
{
    Timer1->stop();
    m_suspended = false;
    m_suspendedFor = nullptr;
    setTextFontSize(TextFontSize);
    TextControl->setPlainText(MessageText);
    // The border first: it narrows the text and so takes part in the fitting.
    TextControl->setFrameShape(ShowBorder ? QFrame::Box : QFrame::NoFrame);
    TextControl->setLineWidth(1);

    const QSize reference = FloatMessageReferenceSize();
    const int fullWidth = reference.width() - 40;
    setClientSize(fullWidth, reference.height() - 40);
    OrigLinesCount = lineCountAtClientWidth(fullWidth);
    const int width =
        NarrowestWidth(fullWidth, OrigLinesCount, [this](int w) { return lineCountAtClientWidth(w); });
    setClientSize(width, lineCountAtClientWidth(width) * TextFontSize * 2);

    setWindowOpacity(AlphaBlendEnabled ? AlphaBlendValue : 1.0);
    TextControl->clearFocus();
    // Clicking elsewhere must not take a message away before it has been read.
    m_hideOnDeactivate = false;

    ++m_showing;
    if (MoveToPoint) {
        move(FromPoint);
        OrigFontSize = TextControl->font().pointSize();
        OrigRect = QRect(FromPoint, size());
        m_shownForSeconds = 0;
        Timer1->start();
    } else {
        m_shownForSeconds = FloatMessageSeconds(MessageText, KeepShowingForSeconds);
        const quint64 showing = m_showing;
        RunPopupDelayed(this, m_shownForSeconds * 1000, [this, showing](QObject *) {
            if (m_showing == showing) {
                m_suspended = false;
                hide();
            }
        });
    }

    QPalette p = TextControl->palette();
    p.setColor(QPalette::Base, UseBlackBackground ? QColor(Qt::black) : QColor(Qt::transparent));
    TextControl->setPalette(p);
    TextControl->viewport()->setAutoFillBackground(UseBlackBackground);
}

void TfrmFloatMessage::Timer1OnTimer()
{
    const TFlightStep step = FlightStep(OrigRect, DestinationRect, pos());
    move(step.topLeft);
    setClientSize(step.clientSize.width(), step.clientSize.height());
    if (lineCountAtClientWidth(width()) > OrigLinesCount)
        setTextFontSize(TextControl->font().pointSize() - 1);
    if (step.done)
        endFlight();
}

void TfrmFloatMessage::endFlight()
{
    Timer1->stop();
    hide();
    m_hideOnDeactivate = true;
    // Ready for the next message: the size and font the flight started with.
    setClientSize(OrigRect.width(), OrigRect.height());
    setTextFontSize(OrigFontSize);
}

void TfrmFloatMessage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_hideOnDeactivate && isVisible())
        hide();
}

void TfrmFloatMessage::SetAnchor(QWidget *anchor)
{
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    m_anchor = anchor;
    if (anchor)
        anchor->installEventFilter(this);
}

bool TfrmFloatMessage::eventFilter(QObject *watched, QEvent *event)
{
    // The control the message points at went out of sight: another tab was chosen or its
    // screen closed. The message has nothing left to point at.
    if (watched == m_anchor && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy ||
                                event->type() == QEvent::DeferredDelete)) {
        SetAnchor(nullptr);
        m_suspended = false;
        if (isVisible() && !Timer1->isActive())
            hide();
        return false;
    }
    // A click on the text goes to the handler the caller gave, with the text control
    // (whose help keyword is the caller's keyword) as sender.
    if (watched == TextControl->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (const TNotifyEvent handler = OnClick(TextControl))
            handler(TextControl);
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmFloatMessage::SuspendFor(QWidget *modal)
{
    if (!isVisible() || Timer1->isActive())
        return;
    m_suspended = true;
    m_suspendedFor = modal;
    hide();
}

void TfrmFloatMessage::ResumeAfter(QWidget *modal)
{
    // A message whose modal window went away without closing waits for the next one to close.
    if (!m_suspended || (m_suspendedFor && m_suspendedFor != modal))
        return;
    m_suspended = false;
    m_suspendedFor = nullptr;
    show();
}

// ---- the pool ------------------------------------------------------------------------

namespace {
// Watches the program's windows for modal ones coming up and going: the floating messages
// showing step aside for each.
class TModalWindowWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->isWindow() && window->isModal() && !qobject_cast<TfrmFloatMessage *>(window)) {
                for (TfrmFloatMessage *form : FloatMessageFormPool()) {
                    if (type == QEvent::Show)
                        form->SuspendFor(window);
                    else
                        form->ResumeAfter(window);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void watchModalWindows()
{
    static QPointer<QObject> watcher;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new TModalWindowWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}
} // namespace

static std::vector<TfrmFloatMessage *> &pool()
{
    static std::vector<TfrmFloatMessage *> forms;
    return forms;
}

const std::vector<TfrmFloatMessage *> &FloatMessageFormPool()
{
    return pool();
}

TfrmFloatMessage *GetFreeFloatMessageForm()
{
    watchModalWindows();
    for (TfrmFloatMessage *form : pool())
        if (!form->isVisible() && !form->isSuspended())
            return form;
    auto *form = new TfrmFloatMessage();
    QObject::connect(form, &QObject::destroyed, [form] { std::erase(pool(), form); });
    pool().push_back(form);
    SetPoolCreatedCount(TPoolKind::FloatMessageForm, int(pool().size()));
    return form;
}

void FreeFloatMessageForms()
{
    const std::vector<TfrmFloatMessage *> forms = pool();
    for (TfrmFloatMessage *form : forms)
        delete form;
    pool().clear();
}

QSize FloatMessageReferenceSize()
{
    if (QWidget *main = FindMainForm())
        return QSize(main->frameGeometry().width(), main->height());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().size();
    return QSize(1024, 768);
}
