#include "platform/widgets/dbcheckbox.h"

#include "platform/dataset/field.h"
#include "platform/widgets/application.h"

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent), m_link(new TFieldDataLink(this))
{
    m_link->onDataChange = [this] { showValue(); };
}

void TDBCheckBox::showValue()
{
    const TField *f = m_link->field();
    const bool on = f && !f->IsNull() && f->AsBoolean();
    // A click handler (controlevents.h) follows the checked state, also when a new record
    // changes it: controls that mirror this box stay in step with the data.
    if (on != isChecked())
        setChecked(on);
}

// The user's click: only when the field can be written, and the field takes the value.
void TDBCheckBox::nextCheckState()
{
    runGuarded([&] {
        if (!m_link->canModify())
            return;
        const bool on = !isChecked();
        m_link->writeValue(on);
        setChecked(on);
    });
}
