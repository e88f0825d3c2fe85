#pragma once
// Export of a data grid into a new workbook: the visible columns with their multi-level
// titles (levels separated by "|", merged where adjacent columns share a level) and every
// record of the grid's dataset.
#include "shell/excel/excelfiles.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

class TDBGridEh;
class TWorksheet;
class TClientDataSet;

// One level of one column title while the titles are written.
struct TRExportGridToExcel_Title_Cell {
    QString Caption;
    bool IsDone = false; // written already as part of an earlier column's merged run
};
using TRExportGridToExcel_Title_Cell_Array = std::vector<TRExportGridToExcel_Title_Cell>;

// What the export needs of one visible grid column.
struct TExportGridColumn {
    QString FieldName;
    QString Title;      // levels separated by "|"
    int PixelWidth = 0; // the column's width on screen
    std::optional<QColor> TitleColor; // the grid column's title font colour
    bool Masked = false; // shown as "******" (a finance field): its cells stay empty
};

// 255 (red) → 3 and 8421504 (grey) → 16 (colours as 0xBBGGRR); false for any other.
bool ExcelColorIndexOfColor(int colour, int &index);

// The visible columns of the grid in column order.
std::vector<TExportGridColumn> VisibleGridColumns(const TDBGridEh &grid);
// Writes the title rows of the columns (sheet column = position + 1) with their merges,
// bold centred titles, column widths (pixels ÷ 6.23) and known title colours (on the first
// cell of the last level's merged area, the one showing the caption); returns the number of
// title rows.
int WriteGridTitlesToExcel(TWorksheet &sheet, const std::vector<TExportGridColumn> &columns);
int WriteGridTitlesToExcel(const TDBGridEh &grid, TWorksheet &sheet);
// Writes every record of the dataset below the title rows; the dataset's position is kept.
// Booleans are written as Boolean cells (not the words "True"/"False"); fields other than
// 16/32-bit integers, floating or decimal numbers and Booleans are written as text cells
// ("@"), so codes keep their leading zeros. A column without a field stays empty, and
// so does a masked one (the column or its field shows "******"). A text longer than a cell
// holds is cut to 32,767 characters; the cells cut are answered.
TCutTextCells WriteGridRowsToExcel(TWorksheet &sheet, const std::vector<TExportGridColumn> &columns,
                                   TClientDataSet &ds, int titleRows);

// Asks for the file (extension "xls", served as .xlsx), writes the grid into a new
// workbook, saves it and hands it to the desktop's spreadsheet program. False when
// cancelled or the file could not be written (with a plain message then). Texts cut to
// what a cell holds are named in a plain message (ShowCutTextsMessage) before the file is
// handed over.
bool ExportGridToExcel(TDBGridEh &grid, const QString &defaultFileName);
