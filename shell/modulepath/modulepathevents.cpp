/*
 * Keeps a control's pointer-enter and deactivation handlers in a hidden child object, found again
 * by its object name, which filters the control's events and runs the matching handler guarded.
 * The setters create that child on first use. The readers answer an empty handler when the child
 * is missing. THeldDeactivate uses a reader and a setter as a pair: it takes a window's
 * deactivation handler away and later puts the same handler back.
 */
#include "shell/modulepath/modulepathevents.h"

#include "platform/widgets/application.h"

#include <QEvent>
#include <QWidget>

namespace {

// The extra handlers of one control: a hidden child that watches the control's events.
class TModulePathHooks final : public QObject {
public:
    explicit TModulePathHooks(QObject *control) : QObject(control)
    {
        setObjectName(QStringLiteral("tesmoraModulePathHooks"));
        control->installEventFilter(this);
    }

    static TModulePathHooks *find(const QObject *control)
    {
        return control ? control->findChild<TModulePathHooks *>(QStringLiteral("tesmoraModulePathHooks"),
                                                                Qt::FindDirectChildrenOnly)
                       : nullptr;
    }
    static TModulePathHooks *of(QObject *control)
    {
        TModulePathHooks *h = find(control);
        // A control gets at most one hooks child, so both handlers of a control live in the same
        // object and share one event filter.
        return h ? h : new TModulePathHooks(control);
    }

    TNotifyEvent onMouseEnter;
    TNotifyEvent onDeactivate;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            // A copy: the handler may replace itself while it runs.
            TNotifyEvent handler;
            if (event->type() == QEvent::Enter)
                handler = onMouseEnter;
            else if (event->type() == QEvent::WindowDeactivate)
                handler = onDeactivate;
            if (handler)
                runGuarded([&] { handler(watched); });
        }
        // The event is never swallowed: the control still receives its enter and deactivation
        // events after the handler ran.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TModulePathEvents::SetOnMouseEnter(QObject *control, TNotifyEvent handler)
{
    // Clearing a handler on a control that has no hooks does nothing, so detaching never creates a
    // child and a filter.
    if (!control || (!handler && !TModulePathHooks::find(control)))
        return;
    TModulePathHooks::of(control)->onMouseEnter = std::move(handler);
}

TNotifyEvent TModulePathEvents::OnMouseEnter(const QObject *control)
{
    const TModulePathHooks *h = TModulePathHooks::find(control);
    return h ? h->onMouseEnter : TNotifyEvent();
}

void TModulePathEvents::SetOnDeactivate(QWidget *window, TNotifyEvent handler)
{
    if (!window || (!handler && !TModulePathHooks::find(window)))
        return;
    TModulePathHooks::of(window)->onDeactivate = std::move(handler);
}

TNotifyEvent TModulePathEvents::OnDeactivate(const QWidget *window)
{
    const TModulePathHooks *h = TModulePathHooks::find(window);
    return h ? h->onDeactivate : TNotifyEvent();
}

THeldDeactivate::THeldDeactivate(QWidget *window) : m_window(window)
{
    if (!window)
        return;
    m_saved = TModulePathEvents::OnDeactivate(window);
    TModulePathEvents::SetOnDeactivate(window, {});
}

THeldDeactivate::~THeldDeactivate()
{
    // m_window is a QPointer: if the window was destroyed inside the scope, nothing is put back.
    if (m_window)
        TModulePathEvents::SetOnDeactivate(m_window, std::move(m_saved));
}
