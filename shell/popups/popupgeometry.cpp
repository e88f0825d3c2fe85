/*
 * Pure arithmetic for the pop-up windows, with no widget state: how long a floating message stays
 * and how narrow it may get, one step of a message's flight, and the layout and placement of the
 * button list's cells. FlightStep is meant to be called once per tick, fed the corner it returned
 * last time. The cell functions all rest on PopupCellColumnRow, so ShownPopupCells,
 * PopupClientSize and PopupReferenceCell agree on one grid.
 */
#include "shell/popups/popupgeometry.h"

#include <QFont>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdlib>

int FloatMessageSeconds(const QString &text, int keepShowingSeconds)
{
    // With no fixed time, 52 characters give (52 - 32) / 10 + 8 = 10 s, and 5 characters give -27
    // / 10 + 8 = -2 + 8 = 6 s. An empty text gives -3 + 8 = 5 s.
    if (keepShowingSeconds > 0)
        return keepShowingSeconds;
    // C++ division truncates toward zero, so short texts get more than the plain 8 - 3.
    return (int(text.size()) - 32) / 10 + 8;
}

int WrappedLineCount(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty())
        return 0;
    QString t = text;
    t.remove(QLatin1Char('\r'));
    QStringList paragraphs = t.split(QLatin1Char('\n'));
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast(); // a closing line break starts no line of its own
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A zero or negative width is raised to 1 pixel, so the layout still finishes; it then breaks
    // wherever it has to.
    const qreal lineWidth = std::max(1, width);
    int lines = 0;
    for (const QString &p : paragraphs) {
        // An empty paragraph, from two line breaks in a row, still takes one line.
        if (p.isEmpty()) {
            ++lines;
            continue;
        }
        QTextLayout layout(p, font);
        layout.setTextOption(option);
        layout.beginLayout();
        // Each line is given the full width before the next one is asked for, and the answer is
        // the number of lines the layout makes.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

int NarrowestWidth(int width, int lineCount, const std::function<int(int)> &lineCountAt)
{
    int low = 0;
    int high = std::max(0, width);
    // The answer always lies in [low, high], and a trial width needing more than lineCount lines
    // is too narrow. Example: width 100, with the text keeping its count down to 60. The search
    // tries 50 (too narrow, low 51), then 75, 63, 57 (low 58), 60, 59 (low 60), and ends at 60.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (lineCountAt(middle) > lineCount)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

static int ceilingOf(double v)
{
    return int(std::ceil(v));
}

TFlightStep FlightStep(const QRect &orig, const QRect &dest, QPoint current)
{
    // The axis with the longer way leads, moving one pixel per call toward dest. The other axis
    // and the size follow in proportion p, counted in ten-thousandths of the way.
    const int dx = std::abs(dest.left() - orig.left());
    const int dy = std::abs(dest.top() - orig.top());
    TFlightStep s;
    s.topLeft = current;
    double p = 0;
    if (dx < dy) {
        s.topLeft.ry() += dest.top() > current.y() ? 1 : (dest.top() < current.y() ? -1 : 0);
        // Example: orig at (0, 0), dest at (50, 200). When y reaches 100, p = round(100 / 200 *
        // 10000) = 5000, and x = 0 + ceil(50 * 5000 / 10000) = 25.
        p = std::round(double(std::abs(s.topLeft.y() - orig.top())) / dy * 10000);
        s.done = s.topLeft.y() == dest.top();
        if (dx > 0)
            s.topLeft.rx() = orig.left() + ceilingOf(double(dest.left() - orig.left()) * p / 10000);
    } else if (dx == 0) {
        // Start and destination share their corner: the flight has nowhere to go.
        s.topLeft = dest.topLeft();
        s.done = true;
    } else {
        s.topLeft.rx() += dest.left() > current.x() ? 1 : (dest.left() < current.x() ? -1 : 0);
        p = std::round(double(std::abs(s.topLeft.x() - orig.left())) / dx * 10000);
        s.done = s.topLeft.x() == dest.left();
        if (dy > 0)
            s.topLeft.ry() = orig.top() + ceilingOf(double(dest.top() - orig.top()) * p / 10000);
    }
    // The size moves from orig's toward dest's as p grows; at p = 10000 the ceiling terms are 0
    // and the size is exactly dest's.
    s.clientSize = QSize(dest.width() + ceilingOf(double(orig.width() - dest.width()) * (10000 - p) / 10000),
                         dest.height() + ceilingOf(double(orig.height() - dest.height()) * (10000 - p) / 10000));
    return s;
}

QPoint PopupCellColumnRow(int index)
{
    // k is the side of the largest full square that lies before index. The first k cells past it
    // go down column k, and the rest go along row k. Example: index 5 gives k = 2 and c = 1, so
    // column 2, row 1. Index 7 gives c = 3, so column 1, row 2.
    const int k = int(std::sqrt(double(index)));
    const int c = index - k * k;
    return c < k ? QPoint(k, c) : QPoint(c - k, k);
}

QRect PopupCellRect(int index, bool textCell)
{
    const QPoint cr = PopupCellColumnRow(index);
    const int offset = textCell ? PopupTextCellOffset : 0;
    // Example: text cell 3 is at column 1, row 1, so its origin is (88 + 2 + 8, 36 + 2 + 8) = (98,
    // 46).
    return QRect(cr.x() * PopupCellWidth + 2 + offset, cr.y() * PopupCellHeight + 2 + offset, PopupCellWidth,
                 PopupCellHeight);
}

std::vector<int> ShownPopupCells(int entries, int made)
{
    std::vector<int> shown;
    // With three cells made, cells 0 and 2 are column 0, rows 0 and 1, which stacks the pair
    // vertically. Cell 1 would sit at column 1, row 0, beside cell 0.
    if (entries == 2 && made > 2)
        return {0, 2};
    for (int i = 0; i < entries; ++i)
        shown.push_back(i);
    return shown;
}

QSize PopupClientSize(const std::vector<int> &shownCells, bool textCells)
{
    int right = 0;
    int bottom = 0;
    for (int i : shownCells) {
        const QRect r = PopupCellRect(i, textCells);
        right = std::max(right, r.x() + r.width());
        bottom = std::max(bottom, r.y() + r.height());
    }
    // Example: button cells {0, 2} reach right 2 + 88 = 90 and bottom 38 + 36 = 74, so the client
    // size is 92 x 76.
    return QSize(right + 2, bottom + 2);
}

int PopupReferenceCell(int entries)
{
    // Cell 3 is column 1, row 1.
    return entries < 4 ? 0 : 3;
}

QPoint PopupListPosition(const TPopupPlacementInput &in)
{
    const int w = in.windowSize.width();
    const int h = in.windowSize.height();
    const int screenRight = in.screen.x() + in.screen.width();
    // Centred mode puts the reference cell's centre under the cursor. It is only pulled left, so
    // that the window ends at the screen's right edge.
    if (in.alignCenter) {
        const QPoint centre(in.referenceCell.x() + in.referenceCell.width() / 2,
                            in.referenceCell.y() + in.referenceCell.height() / 2);
        QPoint p = in.cursor - centre;
        p.setX(std::min(p.x(), screenRight - w));
        return p;
    }
    const int controlRight = in.control.x() + in.control.width();
    const int controlBottom = in.control.y() + in.control.height();
    // Beside the control, the window starts 2 px inside the control's right edge, level with its
    // top. Only when that runs past the screen's right edge does it move to that edge and drop
    // under the control, 2 px over its bottom. Where that in turn crosses the work area's bottom,
    // the test below may put it above the control instead, at the control's top - h + 2.
    QPoint p(controlRight - 2, in.control.y());
    if (p.x() + w > screenRight) {
        p.setX(screenRight - w);
        p.setY(controlBottom - 2);
        const int workBottom = in.workArea.y() + in.workArea.height();
        if (p.y() + h > workBottom) {
            const int above = in.control.y() - h + 2;
            if (above > workBottom - p.y() - h)
                p.setY(above);
        }
    }
    return p;
}
