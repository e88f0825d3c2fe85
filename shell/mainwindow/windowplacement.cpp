#include "shell/mainwindow/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// The size bounded by the work area and the room in height; a cut height makes room for
// the vertical scroll bar.
QSize boundedSize(QSize size, int roomHeight, const QRect &workArea, int scrollBarExtent)
{
    if (size.height() > roomHeight) {
        size.setHeight(roomHeight);
        size.setWidth(size.width() + scrollBarExtent);
    }
    size.setWidth(std::min(size.width(), workArea.width()));
    return size;
}

int clampedLeft(int left, int width, const QRect &workArea)
{
    return std::max(workArea.left(), std::min(left, workArea.right() + 1 - width));
}

} // namespace

QRect FloatingWindowRect(QPoint controlPos, int controlHeight, QSize windowSize, const QRect &workArea,
                         int scrollBarExtent)
{
    const int bottom = workArea.bottom() + 1;
    int top = std::max(workArea.top(), std::min(controlPos.y() + controlHeight, bottom));
    QSize size = windowSize;
    if (top + size.height() > bottom) {
        if (bottom - top >= workArea.height() / 2) {
            size = boundedSize(size, bottom - top, workArea, scrollBarExtent);
        } else {
            size = boundedSize(size, workArea.height(), workArea, scrollBarExtent);
            top = bottom - size.height();
        }
    } else {
        size = boundedSize(size, size.height(), workArea, scrollBarExtent);
    }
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
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect area = WorkAreaAt(clientRect.center());
    QRect r = clientRect;
    r.setWidth(std::min(r.width(), area.width() - margins.left() - margins.right()));
    r.setHeight(std::min(r.height(), area.height() - margins.top() - margins.bottom()));
    r.moveLeft(std::max(area.left() + margins.left(), std::min(r.left(), area.right() - margins.right() - r.width() + 1)));
    r.moveTop(std::max(area.top() + margins.top(), std::min(r.top(), area.bottom() - margins.bottom() - r.height() + 1)));
    window->setGeometry(r);
}
