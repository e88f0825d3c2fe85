#include "platform/widgets/dbbuttonedit.h"

#include "platform/dataset/field.h"

TDBButtonEdit::TDBButtonEdit(QWidget *parent) : TButtonEdit(parent), m_link(new TFieldDataLink(this))
{
    setReadOnly(true);
    m_link->onDataChange = [this] { showValue(); };
}

void TDBButtonEdit::showValue()
{
    const TField *f = m_link->field();
    const QSignalBlocker block(this);
    setText(f ? f->DisplayText() : QString());
    // A name longer than the box shows its start, as the box's own text would be read.
    setCursorPosition(0);
}
