/*
 * A left press sets m_pressed. Only a left release while m_pressed is set clears it and counts as
 * a click, and then only when the release point lies inside bounds, so a press dragged out and
 * released elsewhere is cancelled.
 */
#include "platform/widgets/clicktracker.h"

#include <QMouseEvent>

bool TClickTracker::Press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_pressed = true;
    event->accept();
    return true;
}

bool TClickTracker::Release(QMouseEvent *event, const QRect &bounds, bool &clicked)
{
    clicked = false;
    if (event->button() != Qt::LeftButton || !m_pressed)
        return false;
    m_pressed = false;
    event->accept();
    clicked = bounds.contains(event->position().toPoint());
    return true;
}
