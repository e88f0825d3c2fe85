/*
 * Holds a pixmap, with the file bytes it came from when loaded from bytes, and paints it in one of
 * four ways: fitted with its ratio kept, stretched over the whole widget, centred, or at the top
 * left. Each setter stores its value and asks for a repaint. A press and a release go through the
 * click tracker, and clicked() is emitted only when the tracker reports the click as completed.
 */
#include "platform/widgets/image.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget *parent) : QWidget(parent) {}

void TImage::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // A picture set directly has no file bytes, so the old bytes go and pictureData() never
    // returns bytes of another picture.
    m_data.clear();
    update();
}

bool TImage::setPictureData(const QByteArray &bytes)
{
    QPixmap pm;
    // When the bytes do not decode, the old picture and bytes stay and no repaint is asked for.
    if (!pm.loadFromData(bytes))
        return false;
    m_picture = pm;
    m_data = bytes;
    update();
    return true;
}

void TImage::setCentered(bool on)
{
    m_centered = on;
    update();
}

void TImage::setStretched(bool on)
{
    m_stretched = on;
    update();
}

void TImage::setProportional(bool on)
{
    m_proportional = on;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.5);
    // Proportional has effect only together with stretched; on its own it falls through to the
    // centred or top-left branches.
    if (m_stretched && m_proportional) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Example: a 200 x 100 picture in a 300 x 300 widget becomes 300 x 150, drawn at y = (300
        // - 150) / 2 = 75.
        const QSize fitted = m_picture.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                     m_picture);
    } else if (m_stretched) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_picture);
    } else if (m_centered) {
        const QSize s = m_picture.deviceIndependentSize().toSize();
        // A picture larger than the widget gets negative offsets and is cut equally on both sides.
        p.drawPixmap((width() - s.width()) / 2, (height() - s.height()) / 2, m_picture);
    } else {
        p.drawPixmap(0, 0, m_picture);
    }
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    if (!m_click.Press(event))
        QWidget::mousePressEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    bool completed = false;
    if (!m_click.Release(event, rect(), completed))
        QWidget::mouseReleaseEvent(event);
    else if (completed)
        emit clicked();
}
