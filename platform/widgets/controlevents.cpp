/*
 * Keeps per-control handlers in a hidden child object that is created the first time a handler is
 * set. The child connects once to whichever Qt signals the control's type offers and calls the
 * stored handler through fire. The Set functions only replace the stored std::function, so a
 * handler can be swapped or cleared without reconnecting. Key-down handlers work through an event
 * filter that the child installs on first use. THeldEvent reads a handler, clears it and writes it
 * back in its destructor.
 */
#include "platform/widgets/controlevents.h"

#include "platform/widgets/application.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The handlers of one control, a hidden child connected once to the control's signals.
class TControlEvents final : public QObject {
public:
    // Parented to the control, so the handlers and connections are destroyed along with it.
    explicit TControlEvents(QObject *control) : QObject(control), m_control(control)
    {
        setObjectName(QStringLiteral("tesmoraControlEvents"));
        connectSignals();
    }

    // The lookup is by object name among direct children only, so helpers belonging to child
    // widgets are never picked up.
    static TControlEvents *find(const QObject *control)
    {
        return control ? control->findChild<TControlEvents *>(QStringLiteral("tesmoraControlEvents"),
                                                              Qt::FindDirectChildrenOnly)
                       : nullptr;
    }
    // Reusing an existing helper matters: a second one would connect the signals again and fire
    // each handler twice.
    static TControlEvents *of(QObject *control)
    {
        TControlEvents *e = find(control);
        return e ? e : new TControlEvents(control);
    }

    TNotifyEvent click, change, buttonClick;
    TKeyEvent keyDown;
    // Ensures the event filter is installed only once, however often the key handler is replaced.
    bool keyFilterInstalled = false;

    void fire(const TNotifyEvent &handler)
    {
        if (!handler)
            return;
        // The sender is read through a QPointer, so the handler gets null rather than a dangling
        // pointer if the control is gone by the time it is called.
        QPointer<QObject> guard(m_control);
        TNotifyEvent copy = handler; // the handler may replace itself
        runGuarded([&] { copy(guard.data()); });
    }

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        // A cleared keyDown leaves the filter installed but inert, and every key passes through.
        if (obj == m_control && ev->type() == QEvent::KeyPress && keyDown) {
            auto *ke = static_cast<QKeyEvent *>(ev);
            int key = ke->key();
            TKeyEvent copy = keyDown;
            runGuarded([&] { copy(m_control, key, ke->modifiers()); });
            // The handler gets key by reference; if it sets key to 0, returning true stops the
            // control from ever seeing the key.
            return key == 0;
        }
        return false;
    }

private:
    void connectSignals()
    {
        QObject *c = m_control;
        auto onClick = [this] { fire(click); };
        auto onChange = [this] { fire(change); };
        auto onButton = [this] { fire(buttonClick); };
        // Check boxes and radio buttons must be tested before QAbstractButton, which they also
        // are, or they would fall into the plain clicked branch.
        if (auto *cb = qobject_cast<QCheckBox *>(c)) {
            connect(cb, &QCheckBox::toggled, this, onClick);
        } else if (auto *rb = qobject_cast<QRadioButton *>(c)) {
            // A radio button fires click only when it becomes checked, not when it is unchecked by
            // another choice.
            connect(rb, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    fire(click);
            });
        } else if (auto *b = qobject_cast<QAbstractButton *>(c)) {
            connect(b, &QAbstractButton::clicked, this, onClick);
        } else if (auto *l = qobject_cast<TLabel *>(c)) {
            connect(l, &TLabel::clicked, this, onClick);
        } else if (auto *p = qobject_cast<TPanel *>(c)) {
            connect(p, &TPanel::clicked, this, onClick);
        } else if (auto *i = qobject_cast<TImage *>(c)) {
            connect(i, &TImage::clicked, this, onClick);
        } else if (auto *g = qobject_cast<TRadioGroup *>(c)) {
            connect(g, &TRadioGroup::clicked, this, onClick);
        }
        // Not an else branch: a button edit is also a QLineEdit and a TComboBoxEh is also a
        // QComboBox, so they get both a button-click and a change handler.
        if (auto *be = qobject_cast<TButtonEdit *>(c))
            connect(be, &TButtonEdit::buttonClicked, this, onButton);
        if (auto *ce = qobject_cast<TComboBoxEh *>(c))
            connect(ce, &TComboBoxEh::editButtonClicked, this, onButton);
        if (auto *e = qobject_cast<QLineEdit *>(c))
            connect(e, &QLineEdit::textChanged, this, onChange);
        else if (auto *cbx = qobject_cast<QComboBox *>(c))
            connect(cbx, &QComboBox::currentIndexChanged, this, onChange);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(c))
            connect(m, &QPlainTextEdit::textChanged, this, onChange);
    }

    QObject *m_control;
};

} // namespace

void SetOnClick(QObject *control, TNotifyEvent handler)
{
    // Setting any handler, even an empty one, creates the helper and its connections.
    if (control)
        TControlEvents::of(control)->click = std::move(handler);
}

TNotifyEvent OnClick(const QObject *control)
{
    // Returns a copy of the handler, or an empty one when the control never had a helper.
    TControlEvents *e = TControlEvents::find(control);
    return e ? e->click : TNotifyEvent();
}

void SetOnChange(QObject *control, TNotifyEvent handler)
{
    if (control)
        TControlEvents::of(control)->change = std::move(handler);
}

TNotifyEvent OnChange(const QObject *control)
{
    TControlEvents *e = TControlEvents::find(control);
    return e ? e->change : TNotifyEvent();
}

void SetOnButtonClick(QObject *control, TNotifyEvent handler)
{
    if (control)
        TControlEvents::of(control)->buttonClick = std::move(handler);
}

TNotifyEvent OnButtonClick(const QObject *control)
{
    TControlEvents *e = TControlEvents::find(control);
    return e ? e->buttonClick : TNotifyEvent();
}

void SetOnKeyDown(QObject *control, TKeyEvent handler)
{
    if (!control)
        return;
    TControlEvents *e = TControlEvents::of(control);
    e->keyDown = std::move(handler);
    // The filter is installed lazily, so controls without a key handler pay nothing per key press.
    if (!e->keyFilterInstalled) {
        control->installEventFilter(e);
        e->keyFilterInstalled = true;
    }
}

TKeyEvent OnKeyDown(const QObject *control)
{
    TControlEvents *e = TControlEvents::find(control);
    return e ? e->keyDown : TKeyEvent();
}

// Fires the stored handler directly, without going through any Qt signal, so no other listener of
// the control sees it.
bool CallOnClick(QObject *control)
{
    TControlEvents *e = TControlEvents::find(control);
    if (!e || !e->click)
        return false;
    e->fire(e->click);
    return true;
}

// With a null control nothing is saved, and the destructor also does nothing.
THeldEvent::THeldEvent(QObject *control, Kind kind) : m_control(control), m_kind(kind)
{
    if (!control)
        return;
    if (kind == Click) {
        m_saved = OnClick(control);
        // Clearing through SetOnClick creates the helper if none existed, which is harmless
        // because an empty handler is skipped by fire.
        SetOnClick(control, {});
    } else {
        m_saved = OnChange(control);
        SetOnChange(control, {});
    }
}

THeldEvent::~THeldEvent()
{
    // m_control is a QPointer, so a control destroyed inside the scope is not touched here.
    if (!m_control)
        return;
    if (m_kind == Click)
        SetOnClick(m_control, std::move(m_saved));
    else
        SetOnChange(m_control, std::move(m_saved));
}
