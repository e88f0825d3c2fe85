/*
 * A line edit bound to a field through the link's two hooks. Every keystroke writes at once
 * without reporting, and leaving with a pending value writes again and reports. Focus changes
 * redisplay the value in plain or display form unless an unwritten text would be lost.
 */
#include "platform/widgets/dbedit.h"

#include "platform/dataset/field.h"
#include "platform/widgets/application.h"

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent), m_link(new TFieldDataLink(this))
{
    m_link->onDataChange = [this] { showValue(); };
    m_link->onEditingChange = [this] { QLineEdit::setReadOnly(!m_link->canModify()); };
    QLineEdit::setReadOnly(true);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Report false: text that does not convert yet only marks the value pending.
        runGuarded([&] { m_link->writeText(text, false); });
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // Leaving the edit with a pending value writes the whole text again, now letting a
        // conversion error reach runGuarded.
        if (m_link->hasPendingValue())
            runGuarded([&] { m_link->writeText(text(), true); });
    });
}

void TDBEdit::showValue()
{
    const TField *f = m_link->field();
    const QSignalBlocker block(this);
    // With no field found (closed dataset, no name) the edit is emptied.
    if (!f)
        setText(QString());
    else
        setText(hasFocus() ? f->AsString() : f->DisplayText());
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // On entering, the text switches to the plain value, unless an unconverted typed text is
    // pending, which would be lost.
    if (!m_link->hasPendingValue())
        showValue();
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // On leaving, the display form returns, except while a pending text is still shown.
    if (!m_link->hasPendingValue())
        showValue();
}
