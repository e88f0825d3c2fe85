/*
 * Queries and changes widgets through their Qt types. It tests visibility up the parent chain,
 * locates controls and the pointer on screen, highlights inputs, and copies check states through a
 * tag. Writes into input controls run under a THeldEvent that lives for the write, so change or
 * click handlers stay quiet unless asked. It also places forms inside a screen's work area, waits
 * without blocking the event loop, and watches widget resizes with a filter object parented to the
 * watched widget.
 */
#include "foundation/widgets/controlhelpers.h"

#include "foundation/datefunctions.h"
#include "foundation/inifunctions.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/dbradiogroup.h"
#include "platform/widgets/label.h"
#include "platform/widgets/radiogroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

bool IsControlVisibleEnabled(const QObject *control)
{
    const auto *w = qobject_cast<const QWidget *>(control);
    // Only the widget's own flags count: isHidden and WA_ForceDisabled. Parents are checked by
    // IsControlShown.
    return w && !w->isHidden() && !w->testAttribute(Qt::WA_ForceDisabled);
}

bool IsControlShown(const QWidget *control)
{
    // Walks from the control up to and including its window. A hidden or disabled ancestor makes
    // the result false, and parents beyond the window are not checked.
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (!IsControlVisibleEnabled(w))
            return false;
        if (w->isWindow())
            break;
    }
    // A null control skips the loop and yields false.
    return control != nullptr;
}

void GetControlScreenPos(const QWidget *control, int &x, int &y)
{
    // A null control reports position 0,0.
    const QPoint p = control ? control->mapToGlobal(QPoint(0, 0)) : QPoint();
    x = p.x();
    y = p.y();
}

void GetMousePos(QPoint &point)
{
    point = QCursor::pos();
}

bool IsMouseOverControl(const QWidget *control)
{
    // The pointer counts only while the control's window is the application's active window.
    if (!control || !control->window() || QApplication::activeWindow() != control->window())
        return false;
    int x, y;
    GetControlScreenPos(control, x, y);
    const QPoint m = QCursor::pos();
    // The bounds are strict, so border pixels are outside. A control at x 100 and width 50 matches
    // pointer x from 101 to 149.
    return m.x() > x && m.x() < x + control->width() && m.y() > y && m.y() < y + control->height();
}

bool CanMoveMousePointer()
{
    const QString platform = QGuiApplication::platformName();
    // Only the X11 (xcb) and offscreen platforms are allowed to move the pointer.
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

void SetCursorToControl(const QWidget *control)
{
    if (!control || !CanMoveMousePointer())
        return;
    int x, y;
    GetControlScreenPos(control, x, y);
    QCursor::setPos(x + control->width() / 2, y + control->height() / 2);
}

void SetControlHighlight(QWidget *control, bool on)
{
    if (!control)
        return;
    // Labels and plain check boxes, but not data-bound check boxes, go back to the palette's
    // Button colour. Other inputs go back to Base.
    const bool faceColoured = qobject_cast<QLabel *>(control) || (qobject_cast<QCheckBox *>(control) &&
                                                                  !qobject_cast<TDBCheckBox *>(control));
    QPalette pal = control->palette();
    const QColor colour = on ? QColor(100, 200, 100)
                             : QApplication::palette().color(faceColoured ? QPalette::Button : QPalette::Base);
    if (qobject_cast<QLabel *>(control) || qobject_cast<QCheckBox *>(control)) {
        pal.setColor(QPalette::Window, colour);
        // Labels and check boxes paint the Window role only when background fill is on.
        control->setAutoFillBackground(true); // made opaque
    } else if (qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control)) {
        pal.setColor(QPalette::Base, colour);
        pal.setColor(QPalette::Button, colour);
    } else {
        // Other control kinds keep their palette unchanged.
        return;
    }
    control->setPalette(pal);
}

void GeneralDBCheckBoxOnClick(QObject *sender)
{
    auto *source = qobject_cast<QCheckBox *>(sender);
    // The target is read from the sender's tag, first as a check box, then as a widget that is a
    // check box.
    auto *target = TagObject<QCheckBox>(sender);
    if (!target) // tags holding a plain widget pointer
        target = qobject_cast<QCheckBox *>(TagObject<QWidget>(sender));
    if (!source || !target)
        return;
    {
        // The scope ends the hold before highlighting, so only setChecked runs with the target's
        // click handler held back.
        const THeldEvent held(target, THeldEvent::Click);
        target->setChecked(source->isChecked());
    }
    SetControlHighlight(target, source->isChecked());
}

bool ControlHasValue(const QObject *control, bool &isInput)
{
    isInput = true;
    // Date edits are tested before plain edits, so they count as filled only when their text reads
    // as a date.
    if (auto *d = qobject_cast<const TDateTimeEditEh *>(control)) {
        TDateTime value;
        return TryTextToDateTime(d->text(), value);
    }
    if (auto *e = qobject_cast<const QLineEdit *>(control))
        return !e->text().isEmpty();
    if (auto *c = qobject_cast<const TComboBoxEh *>(control))
        return !c->currentText().isEmpty();
    if (auto *b = qobject_cast<const TDBCheckBox *>(control))
        return b->isChecked();
    isInput = false;
    return false;
}

void SetPanelInputHandler(QWidget *panel, const TNotifyEvent &handler)
{
    if (!panel)
        return;
    // Only direct children are covered; inputs inside nested panels get no handler.
    for (QObject *child : panel->children()) {
        if (qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child))
            SetOnChange(child, handler);
        else if (qobject_cast<QCheckBox *>(child) || qobject_cast<TRadioGroup *>(child))
            SetOnClick(child, handler);
    }
}

bool GetCheckBoxChecked(const QObject *control, bool &checked)
{
    if (auto *c = qobject_cast<const QCheckBox *>(control)) {
        checked = c->isChecked();
        return true;
    }
    return false;
}

bool SetControlValue(QObject *control, const QString &text, bool fireEvents)
{
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        // The optional holds the event only when fireEvents is false. It is released at the end of
        // the block, after setText.
        std::optional<THeldEvent> held;
        if (!fireEvents)
            held.emplace(control, THeldEvent::Change);
        e->setText(text);
        return true;
    }
    if (auto *c = qobject_cast<QComboBox *>(control)) {
        std::optional<THeldEvent> held;
        if (!fireEvents)
            held.emplace(control, THeldEvent::Change);
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
        return true;
    }
    if (auto *b = qobject_cast<QCheckBox *>(control)) {
        std::optional<THeldEvent> held;
        if (!fireEvents)
            held.emplace(control, THeldEvent::Click);
        b->setChecked(TextToBool(text));
        return true;
    }
    if (auto *g = qobject_cast<TRadioGroup *>(control)) {
        std::optional<THeldEvent> held;
        if (!fireEvents)
            held.emplace(control, THeldEvent::Click);
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        // Text that is not a number becomes -1, and numbers below -1 are raised to -1. For
        // example, "3" gives 3, and "-5" or "x" gives -1.
        g->setItemIndex(ok ? std::max(n, -1) : -1);
        return true;
    }
    return false;
}

bool SetButtonEditValue(QObject *control, qint64 key, const QString &text, bool fireChange)
{
    auto *e = qobject_cast<TButtonEdit *>(control);
    if (!e)
        return false;
    // The key is stored as the tag before the text is written, so a change handler sees the new
    // key.
    SetTag(e, key);
    std::optional<THeldEvent> held;
    if (!fireChange)
        held.emplace(control, THeldEvent::Change);
    e->setText(text);
    return true;
}

QString GetComboKeyItem(const QObject *control)
{
    if (auto *c = qobject_cast<const TComboBoxEh *>(control))
        return c->selectedKey();
    if (auto *g = qobject_cast<const TDBRadioGroup *>(control))
        return g->value();
    return {};
}

void Delay(int n)
{
    QEventLoop loop;
    // Negative waits become 0. The loop still runs once, until the zero-time timer fires.
    QTimer::singleShot(std::max(n, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

void PlaceFormCentredAt(QWidget *form, int x, int y)
{
    // A fixed 1920 by 1080 area is used when neither the screen at the point nor a primary screen
    // exists.
    QRect area(0, 0, 1920, 1080);
    if (QScreen *s = QGuiApplication::screenAt(QPoint(x, y)))
        area = s->availableGeometry();
    else if (QScreen *p = QGuiApplication::primaryScreen())
        area = p->availableGeometry();
    // The form is centred on x, then clamped between the area's left edge and its right edge minus
    // the form width. For example, area 0 to 1919, width 400 and x 1900 give min(1700, 1520), so
    // left is 1520.
    const int left = std::max(area.left(), std::min(x - form->width() / 2, area.right() + 1 - form->width()));
    const int top = std::max(area.top(), std::min(y - form->height() / 2, area.bottom() + 1 - form->height()));
    form->move(left, top);
}

namespace {

// An event filter parented to the watched widget, so it is deleted along with that widget.
class TResizeWatcher final : public QObject {
public:
    TResizeWatcher(QWidget *watched, std::function<void()> onResize)
        : QObject(watched), m_onResize(std::move(onResize))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_onResize)
            m_onResize();
        // Returning false lets the resize event still reach the widget itself.
        return false;
    }

private:
    std::function<void()> m_onResize;
};

} // namespace

void WatchResize(QWidget *watched, std::function<void()> onResize)
{
    // A null widget is ignored. Each call adds another watcher, so registering twice runs onResize
    // twice.
    if (watched)
        new TResizeWatcher(watched, std::move(onResize));
}
