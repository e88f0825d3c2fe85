/*
 * Wraps QComboBox with a key stored as each entry's item data, an optional tool button drawn just
 * left of the drop-down arrow, and a read-only mode. Keys are looked up by linear scans over
 * count(). The edit button is positioned from the style's arrow rectangle on every resize, and
 * painting narrows the label by its width so the text never runs under it. Read-only mode blocks
 * the popup, the wheel and every key except Tab and Backtab, but selection set by code still
 * works.
 */
#include "platform/widgets/comboboxeh.h"

#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

TComboBoxEh::TComboBoxEh(QWidget *parent) : QComboBox(parent)
{
    // Kept non-editable so that selection only goes through the entries and their keys.
    setEditable(false);
}

void TComboBoxEh::addKeyedItem(const QString &text, const QString &key)
{
    // The key goes in as the item's user data, which keyAt reads back as a string.
    addItem(text, key);
}

void TComboBoxEh::clearItems()
{
    clear();
}

QStringList TComboBoxEh::keyItems() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << keyAt(i);
    return out;
}

QString TComboBoxEh::keyAt(int index) const
{
    // An index out of range gives an invalid variant and so an empty key.
    return itemData(index).toString();
}

int TComboBoxEh::findKey(const QString &key) const
{
    // The first entry with the key wins when keys repeat.
    for (int i = 0; i < count(); ++i)
        if (keyAt(i) == key)
            return i;
    return -1;
}

QString TComboBoxEh::selectedKey() const
{
    return currentIndex() >= 0 ? keyAt(currentIndex()) : QString();
}

bool TComboBoxEh::selectKey(const QString &key)
{
    const int i = findKey(key);
    if (i < 0)
        return false;
    // setCurrentIndex emits currentIndexChanged only when the index actually changes, so selecting
    // the already-selected key raises no change.
    setCurrentIndex(i);
    return true;
}

QToolButton *TComboBoxEh::addEditButton(const QPixmap &glyph, const QString &hint)
{
    // The button is created once; later calls only replace its icon and hint.
    if (!m_editButton) {
        m_editButton = new QToolButton(this);
        m_editButton->setAutoRaise(true);
        // NoFocus keeps the keyboard focus in the combo box when the button is clicked.
        m_editButton->setFocusPolicy(Qt::NoFocus);
        m_editButton->setCursor(Qt::ArrowCursor);
        connect(m_editButton, &QToolButton::clicked, this, &TComboBoxEh::editButtonClicked);
    }
    m_editButton->setIcon(QIcon(glyph));
    m_editButton->setToolTip(hint);
    m_editButton->show();
    placeEditButton();
    return m_editButton;
}

void TComboBoxEh::setEditButtonVisible(bool on)
{
    if (m_editButton) {
        m_editButton->setVisible(on);
        // Repaint so that paintEvent widens or narrows the label for the new button state.
        update();
    }
}

void TComboBoxEh::setReadOnly(bool on)
{
    // Only a flag: showPopup, keyPressEvent and wheelEvent check it on each event.
    m_readOnly = on;
}

int TComboBoxEh::editButtonWidth() const
{
    // isHidden looks at the explicit hide flag only, so a shown button counts before the combo box
    // is itself on screen.
    return (m_editButton && !m_editButton->isHidden()) ? m_editButton->width() : 0;
}

void TComboBoxEh::placeEditButton()
{
    if (!m_editButton)
        return;
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    // The side is the height minus 4, clamped to 16..22: a height of 24 gives 20, 30 gives 22 and
    // 18 gives 16.
    const int side = std::max(16, std::min(height() - 4, 22));
    // The button sits flush against the left edge of the arrow and is centred vertically; for a
    // height of 24 and a side of 20, y is 2.
    m_editButton->setGeometry(arrow.left() - side, (height() - side) / 2, side, side);
}

void TComboBoxEh::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    // The arrow rectangle moves with the size, so the button must be placed again after the base
    // class has laid out.
    placeEditButton();
}

void TComboBoxEh::paintEvent(QPaintEvent *event)
{
    // A width of 0 means no button or a hidden one, and then the default painting applies.
    if (!editButtonWidth()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The frame and arrow over the whole box, the text short of the edit button.
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.rect.setRight(opt.rect.right() - editButtonWidth());
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void TComboBoxEh::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}

void TComboBoxEh::keyPressEvent(QKeyEvent *event)
{
    // An ignored key goes on to the parent; Tab and Backtab still pass so that focus can leave the
    // box.
    if (m_readOnly && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TComboBoxEh::wheelEvent(QWheelEvent *event)
{
    if (m_readOnly) {
        // Ignoring the wheel passes it to the parent, so a surrounding scroll area still scrolls.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
