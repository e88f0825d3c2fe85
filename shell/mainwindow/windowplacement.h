#pragma once
// Where the windows of their own go (maps and other screens that do not live in a tab): a
// window opened from a control floats under that control, any other one is centred over
// the main window, and each stays inside the work area of its screen. A window taller than
// the room it gets keeps its place and scrolls its content.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// A window of that size opened from a control whose top-left corner is at controlPos
// (screen coordinates): centred on the control's left edge, its top under the control,
// inside the work area. When less room than the window needs remains below the control,
// the window keeps its place as long as at least half the work area remains (its height
// then shrinks to that room and its width grows by scrollBarExtent for the scroll bar);
// otherwise it moves up until its bottom meets the work area's bottom. Never larger than
// the work area.
QRect FloatingWindowRect(QPoint controlPos, int controlHeight, QSize windowSize, const QRect &workArea,
                         int scrollBarExtent);

// A window of that size centred at a point, inside the work area and no larger than it (a
// height cut to the work area adds scrollBarExtent to the width, as above).
QRect CentredWindowRect(QPoint centre, QSize windowSize, const QRect &workArea, int scrollBarExtent);

// The work area of the screen a point lies on (the primary screen's when it lies on none).
QRect WorkAreaAt(QPoint point);

// Gives a window of its own the rectangle computed for its client area; a window with a
// frame keeps its frame inside the work area too.
void PlaceWindow(QWidget *window, const QRect &clientRect);

// Whether a window manager places, sizes and stacks the program's windows. On an X display
// without one (a bare virtual display) nothing acts on a request to maximise a window or to
// bring it to the front: the program does it itself. Other platforms always answer true.
bool WindowManagerRunning();

// Lays a window asked to fill the screen over the work area of its screen where no window
// manager will (on a display with one, the manager's maximising keeps the frame on screen).
void FillWorkAreaWithoutWindowManager(QWidget *window);

// Without a window manager, a press on a window of the program brings that window to the
// front, as a manager would (otherwise a window opened earlier stays over it for good).
// Does nothing where a window manager runs. Installed once for the application.
void RaiseWindowsOnPressWithoutWindowManager();
