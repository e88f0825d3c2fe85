#pragma once
// The end of a "click to rows painted" measure: the first paint of the grid's rows, whoever
// paints them (the screen itself at the end of its search, or the event loop's paint of a
// screen just shown). A measure that forced a paint of its own after the screen had already
// painted would time the grid's rows twice.
#include "platform/widgets/dbgrideh.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QSet>

// Watches, from its making to its end, which grids' row areas were painted.
class TGridPaintWatch final : public QObject {
public:
    TGridPaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~TGridPaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    TGridPaintWatch(const TGridPaintWatch &) = delete;
    TGridPaintWatch &operator=(const TGridPaintWatch &) = delete;

    bool Painted(const TDBGridEh *grid) const { return grid && m_painted.contains(grid->viewport()); }

    // Lets the event loop run until the grid's rows have been painted once (at most
    // timeoutMs); nothing when they have been already. False when they were not painted.
    bool UntilPainted(const TDBGridEh *grid, int timeoutMs = 10000) const
    {
        if (!grid)
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!Painted(grid) && grid->isVisible() && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return Painted(grid);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<TDBGridEh *>(watched->parent()))
            m_painted.insert(watched);
        return false;
    }

private:
    QSet<const QObject *> m_painted;
};
