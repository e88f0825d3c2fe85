/*
 * Item delegates for grid cells. A shared base paints the styled cell without its text, and the
 * icon and check-box delegates draw their content centred over it. The edit-button delegate splits
 * the cell into text and an ellipsis button and reports clicks on the button. The pick-list
 * delegate edits through a combo box and paints through whatever delegate a callback returns.
 */
#include "platform/widgets/griddelegates.h"

#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/icontable.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

TImageCellDelegate::TImageCellDelegate(int trueIcon, QObject *parent)
    : TOwnDrawnCellDelegate(parent), m_trueIcon(trueIcon)
{
}

// Invalid and null values show nothing. A Boolean maps true to m_trueIcon and false to -1. Any
// other value is kept only if it converts to an int that BaseIcons accepts as an index: 3 shows
// icon 3 when that index is valid, and "abc" gives -1.
int TImageCellDelegate::iconFor(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return -1;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? m_trueIcon : -1;
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && BaseIcons().isValidIndex(n) ? n : -1;
}

QStyle *TOwnDrawnCellDelegate::drawCellWithoutText(QPainter *painter, const QStyleOptionViewItem &option,
                                                   const QModelIndex &index) const
{
    // The copy is filled from the model and its text cleared, so the style still draws the
    // background, selection and focus.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *w = opt.widget;
    // Falls back to the application style when the option carries no widget.
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    return style;
}

void TImageCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    drawCellWithoutText(painter, option, index);
    // The icon number is read from Qt::UserRole, not the display role.
    const int n = iconFor(index.data(Qt::UserRole));
    if (n < 0)
        return;
    const QPixmap pm = BaseIcons().smallPixmap(n);
    // The side is capped by the cell's width and height, so narrow cells scale the pixmap down.
    // The +1 shifts the square one pixel right and down from the centre.
    const int side = std::min({TIconTable::SmallIconSize, option.rect.width(), option.rect.height()});
    const QRect target(option.rect.center().x() - side / 2 + 1, option.rect.center().y() - side / 2 + 1, side, side);
    painter->drawPixmap(target, pm);
}

TCheckBoxCellDelegate::TCheckBoxCellDelegate(std::function<bool(const QModelIndex &)> canChange, QObject *parent,
                                             OwnerPaint ownerPaint)
    : TOwnDrawnCellDelegate(parent), m_canChange(std::move(canChange)), m_ownerPaint(std::move(ownerPaint))
{
}

QRect TCheckBoxCellDelegate::boxRect(const QRect &cell)
{
    // A 40 x 20 cell gives a 14-pixel square centred in it; a cell 10 pixels high shrinks the
    // square to 10.
    const int side = std::min({cell.width(), cell.height(), 14});
    return QRect(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
}

void TCheckBoxCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyle *style = drawCellWithoutText(painter, option, index);
    // Returning true from ownerPaint means it drew the whole cell, so no box is drawn.
    if (m_ownerPaint && m_ownerPaint(painter, option, index))
        return;
    const QWidget *w = option.widget;
    const QVariant value = index.data(Qt::EditRole);
    QStyleOptionButton box;
    box.rect = boxRect(option.rect);
    // An invalid value draws as unchecked.
    box.state = QStyle::State_Enabled | (value.isValid() && value.toBool() ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
}

bool TCheckBoxCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // Toggling needs a model, an editable index and the canChange callback's consent (when one is
    // given); otherwise the event passes on unhandled.
    if (!model || !(index.flags() & Qt::ItemIsEditable) || (m_canChange && !m_canChange(index)))
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the box counts as a click.
        if (mouse->button() != Qt::LeftButton || !boxRect(option.rect).contains(mouse->position().toPoint()))
            return false;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // The second click of a double-click is no second turn.
        return boxRect(option.rect).contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Space)
            return false;
    } else {
        return false;
    }
    const QVariant value = index.data(Qt::EditRole);
    // An invalid or false value becomes true, and a true one false. setData's result tells the
    // view whether the event was used.
    return model->setData(index, !(value.isValid() && value.toBool()), Qt::EditRole);
}

TEditButtonDelegate::TEditButtonDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect TEditButtonDelegate::buttonRect(const QRect &cell)
{
    // For a 100 x 24 cell at the origin, the side is 18, the left edge 82 and the top 3, so the
    // button sits flush right and vertically centred.
    const int side = std::min(cell.height(), 18);
    return QRect(cell.right() - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
}

namespace {
// The grid of the cell being drawn or clicked (the view is the grid's viewport's owner).
bool EditButtonsHiddenIn(const QWidget *widget)
{
    // Walks up the parents and asks the first TDBGridEh found. With no such ancestor the buttons
    // are shown.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const auto *grid = qobject_cast<const TDBGridEh *>(w))
            return grid->editButtonsHidden();
    return false;
}
} // namespace

void TEditButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    if (EditButtonsHiddenIn(option.widget)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem textOpt = option;
    // The text is clipped to the part left of the button so it never runs underneath it.
    textOpt.rect.setRight(buttonRect(option.rect).left() - 1);
    QStyledItemDelegate::paint(painter, textOpt, index);
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, w);
    const QPixmap glyph = EllipsisGlyph();
    const QRect g(button.rect.center().x() - 7, button.rect.center().y() - 9, 16, 16);
    painter->drawPixmap(g, glyph);
}

bool TEditButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // With buttons hidden, releases go straight to the default handling.
    if (event->type() == QEvent::MouseButtonRelease && !EditButtonsHiddenIn(option.widget)) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())) {
            emit buttonClicked(index);
            // Consuming the release keeps the base handling from also acting on it.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

TPickListCellDelegate::TPickListCellDelegate(const QStringList &pickList,
                                             std::function<QAbstractItemDelegate *()> painter, QObject *parent)
    : QStyledItemDelegate(parent), m_pickList(pickList), m_painter(std::move(painter))
{
}

void TPickListCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The callback may return this delegate itself, and painting through it would recurse. In that
    // case, or with no callback or delegate, the base painting is used.
    QAbstractItemDelegate *own = m_painter ? m_painter() : nullptr;
    if (own && own != this)
        own->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

QWidget *TPickListCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->addItems(m_pickList);
    combo->setMaxVisibleItems(20);
    return combo;
}

void TPickListCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly));
}

void TPickListCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // With nothing chosen, no write happens and the cell keeps its value.
    if (combo && combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), Qt::EditRole);
}
