#pragma once
// The statement of financial position: a fixed two-sided layout built in the client (assets
// left, liabilities and owners' equity right, 44 rows), amounts of the coded lines from
// the server, period amounts, section sums, totals and the undistributed profit computed
// here, every cell painted in its section's colour.
//
// A row of the report's data set holds asset line k in "AssetCode", "AssetName",
// "AssetRowNo", "AssetBeginningAmount", "AssetAmount", "AssetEndingAmount" and liability
// line k in the same six "Debt…" columns. Codes: a server code (its amounts come from the
// server), "Sum" (a section's sum), "TotalSum" (a total), "TotalSum2" (the liability side's
// grand total), "FixedAssetsNetAmount" (the fixed assets' net value, worked out here from
// the two lines above it and left out of every sum), empty (headings, blank rows, lines
// without amounts). Numbered lines carry
// their number (1-25 assets, 26-50 liabilities and equity) and a name indented by four
// spaces; the other rows carry no number.
#include "foundation/packing.h"
#include "platform/dataset/fieldtype.h"
#include "platform/widgets/color.h"
#include "platform/widgets/dbgrideh.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

class QWidget;
class TAppContext;
class TClientDataSet;
struct TModuleClass;
struct TServerCallContext;

// The report's search: builds the layout on first use (or after the rows were closed),
// reads the period from the "OrderDate" search controls and fills the amounts. False when
// nothing was asked (no period, or no structure).
bool SearchFinancialPosition(TAppContext &context, const TModuleClass &module, QWidget *searchPanel,
                             TClientDataSet &rows);
// Font and background of a cell of the report's grid; always true.
bool DrawFinancialPositionCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);

// The cell colours of one row: entries 0-4 the asset side's section colour, entry 5 the
// window colour (the gap between the sides), entries 6-10 the liability side's.
using TFinancialPositionRowColors = std::array<TColor, 11>;
// The one table of the report's cell colours, one entry per row of the layout (record
// number − 1); shared by every screen of the report, rewritten by each layout build.
std::vector<TFinancialPositionRowColors> &FinancialPositionCellColors();

// Writes the 44 layout rows into the open, empty data set and rewrites the colour table.
void BuildFinancialPositionLayout(TClientDataSet &rows);
// The row whose side's code is `code` (letter case ignored) gets the beginning, the change
// (ending − beginning) and the ending amount; an unknown code changes nothing.
void SetFinancialPositionAmounts(TClientDataSet &rows, const QString &code, bool assetSide, TCurrency beginning,
                                 TCurrency ending);
// Writes the sum rows of one side from its numbered lines: a section sum covers the
// numbered lines since the last unnumbered row and stays empty when it is 0, a total covers
// the lines since the last total and shows 0, the grand total covers every numbered line.
// The cursor stays where it was.
void SumFinancialPositionSections(TClientDataSet &rows, bool assetSide);
// The net value of the fixed assets: their original amount plus the accumulated depreciation
// (which the server gives negative), at the beginning, in the period and at the end; empty
// when the server gave neither. The line is shown only, never summed. The cursor stays.
void CalcFixedAssetsNetValue(TClientDataSet &rows);
// The undistributed profit: the asset total less the liability total, at the beginning, in
// the period and at the end; then the liability side is summed again to take it in.
void CalcUndistributedProfit(TClientDataSet &rows);

// The server call of the search, replaceable by tests; empty: the real call.
struct TFinancialPositionSeams {
    std::function<void(TServerCallContext &context, double beginDate, double endDate, TPacketVariant &packet)>
        GetStatement;
};
TFinancialPositionSeams &FinancialPositionSeams();
