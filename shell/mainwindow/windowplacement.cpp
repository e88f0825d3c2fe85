/*
 * Computes and applies the rectangles of windows that do not live in a tab, and stands in for a
 * missing X window manager. FloatingWindowRect and CentredWindowRect are pure functions that share
 * boundedSize and clampedLeft to fit a size into a work area. PlaceWindow then gives a real window
 * such a rectangle, keeping its frame on screen as well. WindowManagerRunning asks the X server
 * through xcb, and only when it finds no manager do FillWorkAreaWithoutWindowManager and
 * RaiseWindowsOnPressWithoutWindowManager do the maximising and raising themselves.
 */
#include "shell/mainwindow/windowplacement.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include <xcb/xcb.h>

namespace {

// The size bounded by the work area and the room in height; a cut height makes room for
// the vertical scroll bar.
QSize boundedSize(QSize size, int roomHeight, const QRect &workArea, int scrollBarExtent)
{
    // Only a cut height adds the scroll bar width. The width limit is applied afterwards, so it
    // can take that extra back.
    if (size.height() > roomHeight) {
        size.setHeight(roomHeight);
        size.setWidth(size.width() + scrollBarExtent);
    }
    size.setWidth(std::min(size.width(), workArea.width()));
    return size;
}

int clampedLeft(int left, int width, const QRect &workArea)
{
    // The right limit is applied first and the left limit wins, so a window wider than the area
    // starts at the area's left edge. With an area of 0..1919, a width of 400 and a left of 1700,
    // the result is min(1700, 1520) = 1520.
    return std::max(workArea.left(), std::min(left, workArea.right() + 1 - width));
}

} // namespace

QRect FloatingWindowRect(QPoint controlPos, int controlHeight, QSize windowSize, const QRect &workArea,
                         int scrollBarExtent)
{
    const int bottom = workArea.bottom() + 1;
    // The top sits just under the control, but never above the area or below its bottom edge.
    int top = std::max(workArea.top(), std::min(controlPos.y() + controlHeight, bottom));
    QSize size = windowSize;
    if (top + size.height() > bottom) {
        // With an area at 0 and 1000 high, a control ending at 300 and a window 800 high, the room
        // is 700 (at least 500), so the window stays at 300, cut to 700 high and widened for the
        // scroll bar. With a control ending at 600 and a window 500 high, the room is 400, so the
        // window keeps 500 and moves up to top 500.
        if (bottom - top >= workArea.height() / 2) {
            size = boundedSize(size, bottom - top, workArea, scrollBarExtent);
        } else {
            size = boundedSize(size, workArea.height(), workArea, scrollBarExtent);
            top = bottom - size.height();
        }
    } else {
        size = boundedSize(size, size.height(), workArea, scrollBarExtent);
    }
    // The window is centred on the control's left edge (controlPos.x), not on the control's
    // middle.
    const int left = clampedLeft(controlPos.x() - size.width() / 2, size.width(), workArea);
    return QRect(QPoint(left, top), size);
}

QRect CentredWindowRect(QPoint centre, QSize windowSize, const QRect &workArea, int scrollBarExtent)
{
    const QSize size = boundedSize(windowSize, workArea.height(), workArea, scrollBarExtent);
    const int left = clampedLeft(centre.x() - size.width() / 2, size.width(), workArea);
    const int top = std::max(workArea.top(), std::min(centre.y() - size.height() / 2,
                                                      workArea.bottom() + 1 - size.height()));
    return QRect(QPoint(left, top), size);
}

QRect WorkAreaAt(QPoint point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // This fixed size is used only when the application has no screen at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void PlaceWindow(QWidget *window, const QRect &clientRect)
{
    if (!window)
        return;
    // The frame the window manager adds (none for frameless windows, and none known before
    // the first showing) moves the client area inwards, so the whole window fits.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // Before the first showing, frameGeometry equals geometry, so all four margins are 0.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect area = WorkAreaAt(clientRect.center());
    QRect r = clientRect;
    r.setWidth(std::min(r.width(), area.width() - margins.left() - margins.right()));
    r.setHeight(std::min(r.height(), area.height() - margins.top() - margins.bottom()));
    // This is the same clamp as clampedLeft, but inset by the frame: the frame's left edge may
    // touch the area and its right edge must stay inside.
    r.moveLeft(std::max(area.left() + margins.left(), std::min(r.left(), area.right() - margins.right() - r.width() + 1)));
    r.moveTop(std::max(area.top() + margins.top(), std::min(r.top(), area.bottom() - margins.bottom() - r.height() + 1)));
    window->setGeometry(r);
}

namespace {

// The window a running window manager names on the root window under
// _NET_SUPPORTING_WM_CHECK (none on a bare X display).
bool rootNamesWindowManager(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return false;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t check = atom->atom;
    free(atom);
    if (check == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screens.data->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!property)
        return false;
    // A window id takes 4 bytes, so a shorter value names no window.
    const bool named = property->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(property) >= 4;
    free(property);
    return named;
}

} // namespace

bool WindowManagerRunning()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without an X11 connection (another platform, or no GUI application), the platform is left to
    // do its own placing.
    if (!x11 || !x11->connection())
        return true;
    return rootNamesWindowManager(x11->connection());
}

void FillWorkAreaWithoutWindowManager(QWidget *window)
{
    if (!window || WindowManagerRunning())
        return;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->setGeometry(screen->availableGeometry());
}

namespace {

class TRaiseOnPress final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees every mouse press in every widget of the
        // program.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            const Qt::WindowType type = window->windowType();
            // Pop-ups, tool windows and floating messages keep their own stacking.
            if ((type == Qt::Window || type == Qt::Dialog) && window->isVisible())
                window->raise();
        }
        // The event always goes on, so the press still reaches the widget.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void RaiseWindowsOnPressWithoutWindowManager()
{
    // The static guard makes a second call a no-op. The filter is parented to the application, so
    // it lives until the program ends.
    static QPointer<QObject> filter;
    if (filter || !qGuiApp || WindowManagerRunning())
        return;
    filter = new TRaiseOnPress(qGuiApp);
    qGuiApp->installEventFilter(filter);
}
