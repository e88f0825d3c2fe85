/*
 * Stores help context, help keyword, tag, hint and show-hint as dynamic Qt properties on the
 * control under the ControlProps names, so any code holding the control can read them back. The
 * numeric getters check the stored type and return 0 for object references or missing values. The
 * hint setters keep the widget's tool tip in step, and the placeholder and caption helpers
 * dispatch on the control's Qt class.
 */
#include "platform/widgets/controlprops.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

void SetHelpContext(QObject *control, int value)
{
    // A plain int is stored, which HelpContext recognises by its Int type id.
    if (control)
        control->setProperty(ControlProps::HelpContext, value);
}

int HelpContext(const QObject *control)
{
    if (!control)
        return 0;
    const QVariant v = control->property(ControlProps::HelpContext);
    // An object reference stored by SetHelpContextObject has another type id, so it reads as 0
    // here.
    return v.typeId() == QMetaType::Int ? v.toInt() : 0;
}

void ClearHelpContext(QObject *control)
{
    // Setting an invalid QVariant removes the dynamic property, so HelpContext returns 0 and
    // HelpContextObject returns nullptr afterwards.
    if (control)
        control->setProperty(ControlProps::HelpContext, QVariant());
}

void SetHelpKeyword(QObject *control, const QString &keyword)
{
    if (control)
        control->setProperty(ControlProps::HelpKeyword, keyword);
}

QString HelpKeyword(const QObject *control)
{
    return control ? control->property(ControlProps::HelpKeyword).toString() : QString();
}

void SetTag(QObject *control, qint64 value)
{
    // The value is stored as qint64, which gives the LongLong type id that Tag checks for.
    if (control)
        control->setProperty(ControlProps::Tag, value);
}

qint64 Tag(const QObject *control)
{
    if (!control)
        return 0;
    const QVariant v = control->property(ControlProps::Tag);
    // An Int is also accepted, for a tag set through setProperty with a plain int; for example
    // SetTag(c, 5) reads back 5, while a tag set by SetTagObject reads back 0.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    return 0;
}

static void applyToolTip(QObject *control)
{
    // Non-widgets only keep the property; the tool tip is the hint while ShowHint is on and empty
    // otherwise.
    if (auto *w = qobject_cast<QWidget *>(control))
        w->setToolTip(ShowHint(control) ? Hint(control) : QString());
}

void SetHint(QObject *control, const QString &hint)
{
    if (!control)
        return;
    control->setProperty(ControlProps::Hint, hint);
    // Both setters reapply the tool tip, so the order in which hint and show flag are set does not
    // matter.
    applyToolTip(control);
}

QString Hint(const QObject *control)
{
    return control ? control->property(ControlProps::Hint).toString() : QString();
}

void SetShowHint(QObject *control, bool on)
{
    if (!control)
        return;
    control->setProperty(ControlProps::ShowHint, on);
    applyToolTip(control);
}

bool ShowHint(const QObject *control)
{
    if (!control)
        return false;
    const QVariant v = control->property(ControlProps::ShowHint);
    // An unset flag counts as on, so SetHint alone is enough to show a tool tip.
    return v.isValid() ? v.toBool() : true;
}

void SetTextHint(QObject *control, const QString &text)
{
    // Button edits are QLineEdits and so take the first branch; any other type is silently
    // ignored.
    if (auto *e = qobject_cast<QLineEdit *>(control))
        e->setPlaceholderText(text);
    else if (auto *c = qobject_cast<QComboBox *>(control))
        c->setPlaceholderText(text);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(control))
        m->setPlaceholderText(text);
}

QString TextHint(const QObject *control)
{
    if (auto *e = qobject_cast<const QLineEdit *>(control))
        return e->placeholderText();
    if (auto *c = qobject_cast<const QComboBox *>(control))
        return c->placeholderText();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(control))
        return m->placeholderText();
    return {};
}

QString ControlCaption(const QObject *control)
{
    if (!control)
        return {};
    // Check boxes and radio buttons are QAbstractButtons, so they return their text here.
    if (auto *b = qobject_cast<const QAbstractButton *>(control))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(control))
        return l->text();
    if (auto *g = qobject_cast<const QGroupBox *>(control))
        return g->title();
    // For a line edit the caption is its current text, not its placeholder.
    if (auto *e = qobject_cast<const QLineEdit *>(control))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(control))
        return c->currentText();
    // indexOfProperty finds only properties declared in the class, not dynamic ones, so a caption
    // set with setProperty on another widget is not found.
    if (auto *w = qobject_cast<const QWidget *>(control))
        if (w->metaObject()->indexOfProperty("caption") >= 0)
            return w->property("caption").toString();
    return {};
}

bool SetControlCaption(QObject *control, const QString &text)
{
    if (!control)
        return false;
    if (auto *b = qobject_cast<QAbstractButton *>(control))
        b->setText(text);
    else if (auto *l = qobject_cast<QLabel *>(control))
        l->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(control))
        g->setTitle(text);
    else if (auto *e = qobject_cast<QLineEdit *>(control))
        e->setText(text);
    else if (control->metaObject()->indexOfProperty("caption") >= 0)
        control->setProperty("caption", text);
    else
        return false;
    return true;
}
