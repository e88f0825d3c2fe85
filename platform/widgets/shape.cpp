/*
 * Paints one of five shapes with a pen and a brush colour, and lets mouse events pass through to
 * the widget underneath.
 */
#include "platform/widgets/shape.h"

#include <QPainter>

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::setShape(TShapeKind kind)
{
    m_shape = kind;
    update();
}

void TShape::setPenColor(const QColor &c)
{
    m_pen = c;
    update();
}

void TShape::setBrushColor(const QColor &c)
{
    m_brush = c;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_pen.isValid() ? QPen(m_pen) : QPen(Qt::NoPen));
    p.setBrush(m_brush.isValid() ? QBrush(m_brush) : QBrush(Qt::NoBrush));
    // The half-pixel inset keeps a one-pixel antialiased pen inside the widget instead of half cut
    // off at its edges.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_shape == TShapeKind::Square || m_shape == TShapeKind::Circle) {
        // Square and circle use the shorter side, centred: a 100 x 40 widget gives a 39 x 39
        // figure in its middle.
        const qreal side = std::min(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    switch (m_shape) {
    case TShapeKind::Rectangle:
    case TShapeKind::Square: p.drawRect(r); break;
    // The corner radii are a quarter of the width and a quarter of the height.
    case TShapeKind::RoundRect: p.drawRoundedRect(r, r.width() / 4, r.height() / 4); break;
    case TShapeKind::Ellipse:
    case TShapeKind::Circle: p.drawEllipse(r); break;
    }
}
