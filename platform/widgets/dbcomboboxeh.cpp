/*
 * Binds the pick list to a field: the link's onDataChange selects the entry whose key or text
 * equals the field's string, and its onEditingChange makes the box read-only whenever the field
 * cannot be written.
 */
#include "platform/widgets/dbcomboboxeh.h"

#include "platform/dataset/field.h"
#include "platform/widgets/application.h"

TDBComboBoxEh::TDBComboBoxEh(QWidget *parent) : TComboBoxEh(parent), m_link(new TFieldDataLink(this))
{
    m_link->onDataChange = [this] { showValue(); };
    // Starts read-only and becomes writable only once a link reports canModify().
    m_link->onEditingChange = [this] { TComboBoxEh::setReadOnly(!m_link->canModify()); };
    TComboBoxEh::setReadOnly(true);
    connect(this, &QComboBox::activated, this, [this](int index) {
        runGuarded([&] {
            const QString key = keyAt(index);
            // An entry with an empty key and no item data writes its shown text instead. Report is
            // true, so a value the field refuses raises its error inside runGuarded.
            m_link->writeText(key.isEmpty() && !itemData(index).isValid() ? itemText(index) : key, true);
        });
    });
}

void TDBComboBoxEh::showValue()
{
    const TField *f = m_link->field();
    int index = -1;
    if (f && !f->IsNull()) {
        const QString value = f->AsString();
        // The key is matched first, so an entry whose text happens to equal the value does not win
        // over the entry keyed by it; when neither matches, index stays -1 and nothing is
        // selected.
        index = findKey(value);
        if (index < 0)
            index = findText(value);
    }
    // Set only when different, so the box does not announce a change that did not happen.
    if (index != currentIndex())
        setCurrentIndex(index);
}
