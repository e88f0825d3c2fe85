#pragma once
// The shared cell-colouring rules of the data grids, as pure answers for one cell: a bar
// for a ratio, a grey by the age of a date, a colour field in its own colour. Each fills the
// grid's paint request and answers whether it asked for anything; drawing the cell's text
// over it is the caller's business.
#include "foundation/datefunctions.h"
#include "platform/widgets/dbgrideh.h"

struct TModuleFieldClass;

// A bar of ratio x column width (rounded, at most the width) from the left edge: light green
// below 1, green at exactly 1, dark green above. Nothing for a ratio or width of 0 or below.
bool DrawCellRatioBar(double ratio, int columnWidth, TGridCellPaint &paint);
// The font turns grey by the whole days between the date and now: black up to 7 days,
// then 32 (up to 30), 64 (up to 91), 96 (up to 365), 128. Nothing for Null.
bool DrawDateCellByAge(const QVariant &date, TDateTime now, TGridCellPaint &paint);
// A field shown as a colour box: the cell takes the value as its colour and a text colour
// that stands out on it, and shows a swatch of the colour in place of the number. Nothing
// for another field or a Null value.
bool DrawColorBoxCell(const TModuleFieldClass *field, const QVariant &value, TGridCellPaint &paint);
