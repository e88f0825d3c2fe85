/*
 * Shows a field's display text, or, in colour mode, the field's integer as the box's background,
 * refreshed through the link's onDataChange hook; the text is set read-only and no edit hook is
 * installed.
 */
#include "platform/widgets/dbbuttonedit.h"

#include "platform/dataset/field.h"
#include "platform/widgets/color.h"

#include <QApplication>

TDBButtonEdit::TDBButtonEdit(QWidget *parent) : TButtonEdit(parent), m_link(new TFieldDataLink(this))
{
    setReadOnly(true);
    m_link->onDataChange = [this] { showValue(); };
}

void TDBButtonEdit::setShowsColour(bool on)
{
    m_showsColour = on;
    showValue();
}

void TDBButtonEdit::showValue()
{
    const TField *f = m_link->field();
    // Blocks the edit's own signals while the text is replaced, so showing a record is not seen as
    // a change.
    const QSignalBlocker block(this);
    if (m_showsColour) {
        setText(QString());
        bool ok = false;
        // A missing field or a Null value gives 0 with ok false, so the application's default Base
        // colour is restored rather than painting colour 0.
        const qlonglong value = f && !f->IsNull() ? f->AsVariant().toLongLong(&ok) : 0;
        QPalette p = palette();
        p.setColor(QPalette::Base, ok ? ToQColor(TColor(value)) : QApplication::palette().color(QPalette::Base));
        setPalette(p);
        return;
    }
    // With no field the box is emptied.
    setText(f ? f->DisplayText() : QString());
    // A name longer than the box shows its start, as the box's own text would be read.
    setCursorPosition(0);
}
