/*
 * Binds a radio group to a field: showing a value picks the first item whose value matches, and a
 * click writes the chosen item's value back. Item values come from m_values by index, falling back
 * to the item text.
 */
#include "platform/widgets/dbradiogroup.h"

#include "platform/dataset/field.h"
#include "platform/widgets/application.h"

TDBRadioGroup::TDBRadioGroup(QWidget *parent) : TRadioGroup(parent), m_link(new TFieldDataLink(this))
{
    m_link->onDataChange = [this] { showValue(); };
    m_link->onEditingChange = [this] { TRadioGroup::setReadOnly(!m_link->canModify()); };
    connect(this, &TRadioGroup::clicked, this, [this] {
        if (m_showing || itemIndex() < 0)
            return;
        // When the guarded write reports failure, the selection is reset to match the field.
        if (!runGuarded([&] { m_link->writeText(valueAt(itemIndex()), true); }))
            showValue();
    });
}

void TDBRadioGroup::setValues(const QStringList &values)
{
    m_values = values;
    showValue();
}

QString TDBRadioGroup::valueAt(int index) const
{
    if (index < 0 || index >= items().size())
        return {};
    // For example, with values {"A","B"} and three items, index 1 gives "B" and index 2 gives the
    // third item's own text.
    return index < m_values.size() ? m_values[index] : items()[index];
}

QString TDBRadioGroup::value() const
{
    return valueAt(itemIndex());
}

void TDBRadioGroup::showValue()
{
    const TField *f = m_link->field();
    // Stays -1 for no field, a null value or an unmatched value, which clears the selection.
    int index = -1;
    if (f && !f->IsNull()) {
        const QString v = f->AsString();
        for (int i = 0; i < items().size(); ++i)
            if (valueAt(i) == v) {
                index = i;
                break;
            }
    }
    m_showing = true;
    setItemIndex(index);
    m_showing = false;
}
