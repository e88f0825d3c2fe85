#pragma once
// Click recognition for the clickable picture, label and panel: a click is a left-button
// press and a release that both happen inside the control, as on a button.
#include <QRect>

class QMouseEvent;

class TClickTracker {
public:
    // True when the event was taken (a left-button press).
    bool Press(QMouseEvent *event);
    // True when the event was taken (the release of a tracked press); clicked tells
    // whether the release, inside bounds, completes a click.
    bool Release(QMouseEvent *event, const QRect &bounds, bool &clicked);

private:
    bool m_pressed = false;
};
