#pragma once
// The arithmetic of the shared pop-up windows, kept apart from the widgets so that the
// rules can be checked without showing anything: how long a floating message stays, how
// narrow it may get, one step of its flight, and where the cells and the window of the
// pop-up button list go.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QFont;

// ---- floating message ----------------------------------------------------------------

// Seconds a floating message stays: the given time when above 0, else one that grows with
// the text (8 s at 32 characters, one more for every 10 beyond; never below 5 s for short ones).
int FloatMessageSeconds(const QString &text, int keepShowingSeconds);

// Lines the text takes when wrapped in that many pixels (words break where they must; a
// line break ends a line; an empty text has none).
int WrappedLineCount(const QString &text, const QFont &font, int width);

// The smallest width in [0, width] at which the text keeps the line count it has at width:
// binary search, lineCountAt telling the lines at a trial width.
int NarrowestWidth(int width, int lineCount, const std::function<int(int)> &lineCountAt);

// One 10-ms tick of a message flying from orig to dest (screen rectangles): the window's
// new top-left corner and client size, and whether it has arrived.
struct TFlightStep {
    QPoint topLeft;
    QSize clientSize;
    bool done = false;
};
TFlightStep FlightStep(const QRect &orig, const QRect &dest, QPoint current);

// ---- pop-up button list --------------------------------------------------------------

inline constexpr int PopupCellWidth = 88;
inline constexpr int PopupCellHeight = 36;
// Text cells sit this far right and down from their button cell's origin.
inline constexpr int PopupTextCellOffset = 8;

// Column and row of cell i: the cells fill growing squares (1 cell, then 2 x 2, 3 x 3, ...).
QPoint PopupCellColumnRow(int index);
// The cell's rectangle in the window's client area.
QRect PopupCellRect(int index, bool textCell);
// The cells shown for that many entries when `made` cells exist: 0 .. entries - 1, except
// that two entries go one above the other (cells 0 and 2) once a third cell exists.
std::vector<int> ShownPopupCells(int entries, int made);
// Client size around the shown cells: 2 pixels beyond the rightmost and lowest edges.
QSize PopupClientSize(const std::vector<int> &shownCells, bool textCells);

struct TPopupPlacementInput {
    QSize windowSize;
    bool alignCenter = true;
    QPoint cursor;
    // The cell whose centre goes under the cursor (client coordinates).
    QRect referenceCell;
    // The control beside which the list goes (screen coordinates); ignored when centred.
    QRect control;
    // The screen the list opens on and its work area (screen coordinates).
    QRect screen;
    QRect workArea;
};
// Index of the cell centred under the cursor: cell 0 for fewer than 4 entries, else cell 3.
int PopupReferenceCell(int entries);
// Top-left corner of the window.
QPoint PopupListPosition(const TPopupPlacementInput &in);
