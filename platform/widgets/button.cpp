#include "platform/widgets/button.h"

#include "platform/widgets/icontable.h"

#include <QStyleOptionButton>
#include <QStylePainter>

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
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
    if (currentImageIndex() >= 0)
        s = s.expandedTo(QSize(s.width() + TIconTable::IconSize + 8, TIconTable::IconSize + 8));
    return s;
}

void TButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);

    QRect area = rect().adjusted(4, 2, -4, -2);
    const int n = currentImageIndex();
    if (n >= 0) {
        const QPixmap pm = BaseIcons().pixmap(n);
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
}
