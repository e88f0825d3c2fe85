/*
 * A push button that paints its own face. The style draws only the bevel; on top come an optional
 * arrow section on the right, an icon from BaseIcons chosen by state, and the caption beside it.
 * Each setter stores its value and calls update(), so the next paint uses it. With a drop-down
 * menu set, a left press in the arrow section, Alt+Down or a bare F4 opens the menu below the
 * button instead of clicking.
 */
#include "platform/widgets/button.h"

#include "platform/widgets/icontable.h"

#include <QKeyEvent>
#include <algorithm>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    // Hover makes the button repaint when the mouse enters or leaves, so the hot image follows
    // underMouse().
    setAttribute(Qt::WA_Hover);
}

TButton::TButton(const QString &caption, QWidget *parent) : TButton(parent)
{
    setText(caption);
}

void TButton::setImageIndex(int n)
{
    m_imageIndex = n;
    update();
}

void TButton::setHotImageIndex(int n)
{
    m_hotImageIndex = n;
    update();
}

void TButton::setDisabledImageIndex(int n)
{
    m_disabledImageIndex = n;
    update();
}

void TButton::setUsesBaseImages(bool on)
{
    m_images = on;
    update();
}

void TButton::setWordWrap(bool on)
{
    m_wordWrap = on;
    update();
}

// Gives -1 when base images are off or no normal index is set, so a hot or disabled index alone
// shows nothing. Disabled state wins over hover, and each falls back to the normal index when its
// own is negative.
int TButton::currentImageIndex() const
{
    if (!m_images || m_imageIndex < 0)
        return -1;
    if (!isEnabled())
        return m_disabledImageIndex >= 0 ? m_disabledImageIndex : m_imageIndex;
    if (underMouse() && m_hotImageIndex >= 0)
        return m_hotImageIndex;
    return m_imageIndex;
}

QSize TButton::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    // expandedTo never shrinks: a 75x23 hint becomes at least 75 + IconSize + 8 wide and IconSize
    // + 8 high.
    if (currentImageIndex() >= 0)
        s = s.expandedTo(QSize(s.width() + TIconTable::IconSize + 8, TIconTable::IconSize + 8));
    if (m_dropDownMenu)
        s.rwidth() += DropDownWidth;
    return s;
}

void TButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Text and icon are cleared so the style paints only the bevel; caption and image are drawn
    // below, inside the area the arrow section leaves.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);

    QRect area = rect().adjusted(4, 2, -4, -2);
    const QRect arrow = dropDownRect();
    if (!arrow.isEmpty()) {
        // The arrow section: a separator line and a down arrow; the caption keeps the rest.
        area.setRight(arrow.left() - 2);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(arrow.left(), arrow.top() + 4, arrow.left(), arrow.bottom() - 4);
        QStyleOption arrowOpt;
        arrowOpt.initFrom(this);
        arrowOpt.rect = QRect(arrow.left() + 3, arrow.center().y() - 4, arrow.width() - 6, 8);
        p.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrowOpt);
    }
    const int n = currentImageIndex();
    if (n >= 0) {
        const QPixmap pm = BaseIcons().pixmap(n);
        // The icon side never exceeds the area, so on a small button the pixmap is scaled down
        // rather than overflowing.
        const int side = std::min({TIconTable::IconSize, area.height(), area.width()});
        const QRect iconRect(area.left(), area.top() + (area.height() - side) / 2, side, side);
        p.drawPixmap(iconRect, pm);
        if (!text().isEmpty())
            area.setLeft(iconRect.right() + 3);
    }
    if (text().isEmpty())
        return;
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    flags |= m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(area, flags, text());
}

void TButton::setDropDownMenu(QMenu *menu)
{
    m_dropDownMenu = menu;
    update();
}

QRect TButton::dropDownRect() const
{
    if (!m_dropDownMenu)
        return {};
    // The arrow section takes at most half the button: a 30-pixel-wide button gets one at most 15
    // wide.
    const int w = std::min(DropDownWidth, width() / 2);
    return QRect(width() - w, 0, w, height());
}

void TButton::showDropDownMenu()
{
    if (!m_dropDownMenu || !isEnabled())
        return;
    // Below the button, its left edge under the button's, as a split button drops its menu.
    m_dropDownMenu->popup(mapToGlobal(QPoint(0, height())));
}

void TButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dropDownRect().contains(event->position().toPoint())) {
        // The arrow section opens the menu and never clicks.
        event->accept();
        showDropDownMenu();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    // Only Alt+Down or F4 with no modifier open the menu; every other key gets normal button
    // handling.
    if (m_dropDownMenu && ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) ||
                           (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier))) {
        event->accept();
        showDropDownMenu();
        return;
    }
    QPushButton::keyPressEvent(event);
}
