#include "foundation/widgets/formhotkeys.h"

#include "foundation/widgets/controlhelpers.h"
#include "platform/widgets/application.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>

QString GetKeyName(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) // the keypad digits arrive as these too
        return QString(QChar(key));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("Enter");
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Down: return QStringLiteral("↓");
    case Qt::Key_Delete: return QStringLiteral("Del");
    default: break;
    }
    Q_UNUSED(modifiers);
    return {};
}

QString GetShortcutText(int key, Qt::KeyboardModifiers modifiers)
{
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    const QString name = GetKeyName(key, modifiers);
    if (!name.isEmpty())
        parts << name;
    return parts.join(QLatin1Char('+'));
}

void CloseForm(QWidget *form)
{
    if (!form)
        return;
    if (auto *d = qobject_cast<QDialog *>(form))
        d->reject();
    else
        form->close();
}

static bool endsWithPattern(const QString &text, const QString &pattern)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    return !t.isEmpty() && t.endsWith(pattern, Qt::CaseSensitive);
}

bool HandleFormHotKeyBasic(QWidget *form, int key, Qt::KeyboardModifiers modifiers)
{
    if (!form)
        return false;
    if (key == Qt::Key_Escape) {
        CloseForm(form);
        return true;
    }
    const QString text = GetShortcutText(key, modifiers);
    if (text.isEmpty())
        return false;
    const QString pattern = QLatin1Char('(') + text + QLatin1Char(')');
    for (QObject *c : OwnedComponents(form)) {
        auto *w = qobject_cast<QWidget *>(c);
        if (!w || w->isHidden())
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(c);
            b && !qobject_cast<QCheckBox *>(c) && !qobject_cast<QRadioButton *>(c)) {
            if ((endsWithPattern(b->text(), pattern) || endsWithPattern(Hint(b), pattern)) && IsControlShown(b)) {
                b->click();
                return true;
            }
        } else if (auto *l = qobject_cast<TLabel *>(c)) {
            if ((endsWithPattern(l->text(), pattern) || endsWithPattern(Hint(l), pattern)) &&
                !l->testAttribute(Qt::WA_ForceDisabled)) {
                CallOnClick(l);
                return true;
            }
        }
    }
    return false;
}

namespace {

TFormHotKeyHandler &handlerSlot()
{
    static TFormHotKeyHandler handler;
    return handler;
}

constexpr const char *PreviewProperty = "tesmoraKeyPreview";

// One filter for the whole application: key presses aimed at a window with key preview go
// to the shared handler first.
class TFormKeyPreview final : public QObject {
public:
    explicit TFormKeyPreview(QObject *app) : QObject(app) { app->installEventFilter(this); }

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(obj);
        QWidget *form = w ? w->window() : nullptr;
        if (!form || !form->property(PreviewProperty).toBool())
            return false;
        // A key is delivered first to the focused control (or to the window when none has
        // focus) and travels on to the parents while ignored: it is handled where it arrives
        // and, when sent to the window itself, there. A key that the handler did not use may
        // pass it twice, which does nothing the first pass did not.
        QWidget *first = QApplication::focusWidget();
        if (!first || first->window() != form)
            first = form;
        if (w != first && w != form)
            return false;
        auto *ke = static_cast<QKeyEvent *>(ev);
        bool used = false;
        QPointer<QWidget> guard(form);
        runGuarded([&] { used = HandleFormHotKey(guard, ke->key(), ke->modifiers()); });
        return used;
    }
};

} // namespace

TFormHotKeyHandler SetFormHotKeyHandler(TFormHotKeyHandler handler)
{
    TFormHotKeyHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

bool HandleFormHotKey(QWidget *form, int key, Qt::KeyboardModifiers modifiers)
{
    if (const TFormHotKeyHandler &h = handlerSlot())
        return h(form, key, modifiers);
    return HandleFormHotKeyBasic(form, key, modifiers);
}

void InstallFormKeyPreview(QWidget *form)
{
    if (!form || !qApp)
        return;
    static QPointer<TFormKeyPreview> filter;
    if (!filter)
        filter = new TFormKeyPreview(qApp);
    form->setProperty(PreviewProperty, true);
}
