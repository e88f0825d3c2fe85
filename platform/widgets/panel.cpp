/*
 * Stores caption, alignment, colours, gradient and bevel, each setter asking for a repaint, and
 * paints them in layers: background, then bevel lines, then the caption on top. Press and release
 * go through the click tracker, and clicked() is emitted on a completed click.
 */
#include "platform/widgets/panel.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

TPanel::TPanel(QWidget *parent) : QFrame(parent) {}

void TPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TPanel::setCaptionAlignment(Qt::Alignment alignment)
{
    // A vertical alignment given with the horizontal one (top or bottom) puts the caption on
    // that edge; without one it is centred vertically.
    m_alignment = alignment & (Qt::AlignHorizontal_Mask | Qt::AlignTop | Qt::AlignBottom);
    update();
}

void TPanel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TPanel::setFontColor(const QColor &color)
{
    m_fontColor = color;
    update();
}

void TPanel::setGradient(const QColor &start, const QColor &stop)
{
    m_gradientStart = start;
    m_gradientStop = stop;
    update();
}

void TPanel::setBevel(bool raised)
{
    m_bevel = raised;
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    // The gradient takes precedence over the fill colour; with neither set nothing is filled and
    // the parent shows through. An invalid start colour falls back to the palette's Button colour.
    if (m_gradientStop.isValid()) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, m_gradientStart.isValid() ? m_gradientStart : palette().color(QPalette::Button));
        g.setColorAt(1, m_gradientStop);
        p.fillRect(r, g);
    } else if (m_color.isValid()) {
        p.fillRect(r, m_color);
    }
    // A panel one pixel wide or high is left without a bevel.
    if (m_bevel && r.width() > 1 && r.height() > 1) {
        // Light top and left edges and dark bottom and right edges give the raised look; they are
        // based on the fill colour, not on the gradient.
        const QColor base = m_color.isValid() ? m_color : palette().color(QPalette::Button);
        p.setPen(base.lighter(150));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(base.darker(150));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    if (!m_caption.isEmpty()) {
        p.setPen(m_fontColor.isValid() ? m_fontColor : palette().color(QPalette::WindowText));
        p.setFont(font());
        // The masked alignment converts to bool here: with top or bottom given no vertical flag is
        // added, otherwise AlignVCenter is, so AlignLeft becomes AlignLeft | AlignVCenter and
        // AlignRight | AlignBottom stays as given.
        const Qt::Alignment vertical = m_alignment & (Qt::AlignTop | Qt::AlignBottom) ? Qt::Alignment() : Qt::AlignVCenter;
        // The text is inset by 2 px on the sides and 1 px at top and bottom, and drawn on a single
        // line.
        p.drawText(r.adjusted(2, 1, -2, -1), int(m_alignment | vertical) | Qt::TextSingleLine, m_caption);
    }
}

void TPanel::mousePressEvent(QMouseEvent *event)
{
    // A press the tracker takes stops here; only the others go to QFrame's handler, which leaves
    // them to the parent, so the enclosing panel never gets this click.
    if (!m_click.Press(event))
        QFrame::mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent *event)
{
    bool completed = false;
    if (!m_click.Release(event, rect(), completed))
        QFrame::mouseReleaseEvent(event);
    else if (completed)
        emit clicked();
}
