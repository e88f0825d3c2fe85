/*
 * Binds a plain-text editor to a field: each data change replaces the text, typing writes it back,
 * and the editor stays read-only except while the link can modify.
 */
#include "platform/widgets/dbmemo.h"

#include "platform/dataset/field.h"
#include "platform/widgets/application.h"

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(new TFieldDataLink(this))
{
    m_link->onDataChange = [this] { showValue(); };
    m_link->onEditingChange = [this] { QPlainTextEdit::setReadOnly(!m_link->canModify()); };
    QPlainTextEdit::setReadOnly(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            runGuarded([&] { m_link->writeText(toPlainText(), true); });
    });
}

void TDBMemo::showValue()
{
    const TField *f = m_link->field();
    const QString text = f ? f->AsString() : QString();
    if (text == toPlainText())
        return;
    // The flag keeps the textChanged handler from writing the shown value back as if the user had
    // typed it.
    m_showing = true;
    setPlainText(text);
    m_showing = false;
}
