#pragma once
// Captions placed for their Chinese text (labels, buttons, check and radio boxes at fixed
// places) are cut in a longer language: "Export (F6)" in a button sized for "导出 (F6)". The
// routines here tell the width a caption needs to show its text whole on one line, and grow
// the captions of a window that lack it.
class QFont;
class QSize;
class QWidget;

// The width the caption needs to show its whole text on one line; 0 for a widget that is no
// caption, wraps its text, shows a picture or lies in a layout (the layout sizes it).
int CaptionWidthNeeded(const QWidget *caption);

// A caption that wraps its text (a field's caption, a button), measured at a size: whether it
// wraps at all, the height its lines need at that width and whether one word is wider than the
// room its text has there (a word is never broken, so it is cut at the sides).
struct TWrappedCaptionFit {
    bool wraps = false;
    int heightNeeded = 0;
    bool wordTooWide = false;
    // Its lines shown whole at that size.
    bool Whole(int height) const { return !wraps || (!wordTooWide && heightNeeded <= height); }
};
// Measured in `font` when given, else in the caption's own.
TWrappedCaptionFit WrappedCaptionFit(const QWidget *caption, const QSize &size, const QFont *font = nullptr);
// The narrowest width up to `widest` at which a caption that wraps its text shows its lines
// whole at its height; its own width when they fit already or no width up to `widest` does.
int WrappedCaptionWidthNeeded(const QWidget *caption, int widest);
// At the caption's own size: false for a caption that wraps and whose lines are cut.
bool WrappedCaptionWhole(const QWidget *caption);

// Grows every visible caption under the root narrower than its text needs, into the room
// beside it on its line (never over a sibling, never past its parent's edges): first away
// from the side its text keeps to (a right-aligned label grows to the left, a centred one
// both ways). A caption that wraps its text and whose lines do not fit grows the same way,
// first as wide as its lines need at its height, then, with no room beside it, as tall as they
// need at its width into the room above and below it; with no room at all, its font is made up
// to two points smaller until its lines fit (its whole text then also in its tooltip). Returns
// how many grew or shrank their font; a caption that fits in none of these ways stays as it was.
int FitCaptionsToText(QWidget *root);
// The same for one caption; true when it grew or took a smaller font.
bool FitCaptionToText(QWidget *caption);
