/*
 * setItems rebuilds one QRadioButton per item text and puts each into an exclusive QButtonGroup
 * with its item index as id, so the group's checked id is the item index, or -1 when nothing is
 * checked. arrange() places the buttons by hand and runs again after the items, the column count
 * or the size change. The group's idClicked is passed on as clicked().
 */
#include "platform/widgets/radiogroup.h"

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent)
{
    m_group.setExclusive(true);
    // idClicked comes from clicks, not from setChecked, so setItemIndex never emits clicked().
    connect(&m_group, &QButtonGroup::idClicked, this, [this](int) { emit clicked(); });
}

void TRadioGroup::setItems(const QStringList &items)
{
    // Deleting the old buttons also takes them out of the group, so after new items nothing is
    // checked.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        b->setFont(font());
        // New buttons take the current read-only state.
        b->setEnabled(!m_readOnly);
        m_group.addButton(b, i);
        m_buttons.append(b);
        // show() is needed because children added to a widget that is already visible stay hidden
        // otherwise.
        b->show();
    }
    arrange();
}

void TRadioGroup::setColumns(int columns)
{
    m_columns = std::max(1, columns);
    arrange();
}

int TRadioGroup::itemIndex() const
{
    return m_group.checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    if (QAbstractButton *b = m_group.checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step.
        m_group.setExclusive(false);
        b->setChecked(false);
        m_group.setExclusive(true);
    }
}

QRadioButton *TRadioGroup::buttonAt(int index) const
{
    return m_buttons.value(index);
}

void TRadioGroup::setReadOnly(bool on)
{
    m_readOnly = on;
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setEnabled(!on);
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrange();
}

// Items fill the columns top to bottom, as evenly as the count allows.
void TRadioGroup::arrange()
{
    if (m_buttons.isEmpty())
        return;
    // The inset leaves room at the top for the group title, about half a text line.
    const QRect area = contentsRect().adjusted(8, fontMetrics().height() / 2 + 2, -8, -4);
    const int n = int(m_buttons.size());
    // The row count is items divided by columns, rounded up: 5 items in 2 columns give 3 rows,
    // items 0 to 2 in the first column and 3 to 4 in the second.
    const int rows = (n + m_columns - 1) / m_columns;
    // Sizes are at least 1, so a very small box never gives buttons zero or negative sizes.
    const int colWidth = std::max(1, area.width() / m_columns);
    const int rowHeight = std::max(1, area.height() / std::max(1, rows));
    for (int i = 0; i < n; ++i) {
        const int col = i / rows;
        const int row = i % rows;
        m_buttons[i]->setGeometry(area.left() + col * colWidth, area.top() + row * rowHeight, colWidth, rowHeight);
    }
}
