/*
 * A QLabel that starts left-aligned and vertically centred, sets its colours through its palette,
 * and emits clicked() when the click tracker reports a completed press and release.
 */
#include "platform/widgets/label.h"

#include <QMouseEvent>

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

TLabel::TLabel(const QString &text, QWidget *parent) : TLabel(parent)
{
    setText(text);
}

void TLabel::setOpaque(bool on)
{
    // Autofill paints the palette's Window colour, which setBackgroundColor sets; without it that
    // colour never shows.
    setAutoFillBackground(on);
}

void TLabel::setBackgroundColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TLabel::setFontColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void TLabel::mousePressEvent(QMouseEvent *event)
{
    if (!m_click.Press(event))
        QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent *event)
{
    bool completed = false;
    if (!m_click.Release(event, rect(), completed))
        QLabel::mouseReleaseEvent(event);
    else if (completed)
        emit clicked();
}
