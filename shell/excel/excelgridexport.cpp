/*
 * Exports a grid as an .xlsx file. VisibleGridColumns takes each visible column's field, title,
 * width, title colour and mask flag. WriteGridTitlesToExcel writes the titles, split at "|" into
 * levels, merging cells that share a caption. WriteGridRowsToExcel then walks the dataset from the
 * row after the titles, writing numbers, Booleans and text. ExportGridToExcel asks for the file,
 * runs both, writes it, reports cut texts and hands the file to the desktop. Sheet rows and
 * columns are 1-based.
 */
#include "shell/excel/excelgridexport.h"

#include "foundation/fieldfunctions.h"
#include "foundation/progresswindow.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/excel/excelfiles.h"
#include "shell/grids/modulegrid.h"
#include "shell/shelltext.h"

#include <cmath>

bool ExcelColorIndexOfColor(int colour, int &index)
{
    // Any colour not listed gives false, and the title keeps the default font colour.
    switch (colour) {
    case 255:
        index = 3;
        return true;
    case 8421504:
        index = 16;
        return true;
    default:
        return false;
    }
}

namespace {

// The RGB of the palette entries ExcelColorIndexOfColor knows.
uint32_t excelPaletteColor(int index)
{
    // Any index other than 3 gives grey; the only indexes that reach it are 3 and 16.
    return index == 3 ? 0xFFFF0000u : 0xFF808080u;
}

int toColorRef(const QColor &c)
{
    // Red goes in the low byte and blue in the high one, e.g. QColor(255, 0, 0) gives 255.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Level j of both columns and every level above it are the same.
bool sameUpTo(const TRExportGridToExcel_Title_Cell_Array &a, const TRExportGridToExcel_Title_Cell_Array &b, size_t j)
{
    // A column with fewer levels cannot share level j.
    if (a.size() <= j || b.size() <= j)
        return false;
    for (size_t k = 0; k <= j; ++k)
        if (a[k].Caption != b[k].Caption)
            return false;
    return true;
}

} // namespace

std::vector<TExportGridColumn> VisibleGridColumns(const TDBGridEh &grid)
{
    std::vector<TExportGridColumn> columns;
    for (int i = 0; i < grid.gridColumnCount(); ++i) {
        const TColumnEh &c = grid.columns()[i];
        if (!c.visible)
            continue;
        TExportGridColumn column;
        column.FieldName = c.fieldName;
        column.Title = grid.columnTitle(i);
        const int field = grid.fieldIndexOfColumn(i);
        // A column bound to a field takes the grid's width for that field; otherwise it takes its
        // own width.
        column.PixelWidth = field >= 0 ? grid.columnWidth(field) : c.width;
        // The title's font colour is the column's own (read-only grey, required red).
        if (c.titleColor.isValid())
            column.TitleColor = c.titleColor;
        column.Masked = c.displayFormat == ModuleGrid::MaskedDisplayFormat;
        columns.push_back(column);
    }
    return columns;
}

int WriteGridTitlesToExcel(TWorksheet &sheet, const std::vector<TExportGridColumn> &columns)
{
    // One list of levels per column; titleRows is the deepest, e.g. "Pay|Base" and "Tax" give 2.
    std::vector<TRExportGridToExcel_Title_Cell_Array> levels;
    int titleRows = 1;
    for (const TExportGridColumn &c : columns) {
        TRExportGridToExcel_Title_Cell_Array cells;
        for (const QString &part : c.Title.split(u'|'))
            cells.push_back({part, false});
        titleRows = std::max(titleRows, int(cells.size()));
        levels.push_back(std::move(cells));
    }

    const int count = int(columns.size());
    for (int i = 0; i < count; ++i) {
        auto &mine = levels[size_t(i)];
        const int n = int(mine.size());
        // Upper levels: a level an earlier run wrote is skipped; a level no following
        // column shares is written in its own cell, so no caption is lost.
        for (int j = 0; j + 1 < n; ++j) {
            if (mine[size_t(j)].IsDone)
                continue;
            int last = i;
            while (last + 1 < count) {
                auto &next = levels[size_t(last + 1)];
                // A one-level column has no upper level to share; sameUpTo also needs every level
                // above j to match, not just level j.
                if (next.size() < 2 || !sameUpTo(mine, next, size_t(j)))
                    break;
                next[size_t(j)].IsDone = true;
                ++last;
            }
            if (last > i)
                sheet.MergeCells({j + 1, i + 1, j + 1, last + 1});
            sheet.SetText(j + 1, i + 1, mine[size_t(j)].Caption);
        }
        // A shallower column's last level fills the rows down to the bottom title row.
        if (n < titleRows)
            sheet.MergeCells({n, i + 1, titleRows, i + 1});
        sheet.SetText(n, i + 1, mine.back().Caption);
    }

    for (int i = 0; i < count; ++i) {
        const TExportGridColumn &c = columns[size_t(i)];
        sheet.UpdateStyle({1, i + 1, titleRows, i + 1}, [](TCellStyle &s) {
            s.Horizontal = THorizontalAlignment::Center;
            s.Bold = true;
        });
        // About 6.23 pixels per character-width unit, rounded: 100 pixels give 16.
        sheet.ColumnWidths[i + 1] = double(std::lround(c.PixelWidth / 6.23));
        // The colour goes on the cell that shows the title: the first of its merged area.
        int index = 0;
        if (c.TitleColor && ExcelColorIndexOfColor(toColorRef(*c.TitleColor), index)) {
            // The bottom title row lies in the column's last-level area, so the area's first cell
            // is the one showing that caption.
            const TCellRange area = sheet.MergeArea(titleRows, i + 1);
            sheet.UpdateStyle({area.Row1, area.Column1, area.Row1, area.Column1},
                              [index](TCellStyle &s) { s.FontColor = excelPaletteColor(index); });
        }
    }
    return titleRows;
}

int WriteGridTitlesToExcel(const TDBGridEh &grid, TWorksheet &sheet)
{
    return WriteGridTitlesToExcel(sheet, VisibleGridColumns(grid));
}

TCutTextCells WriteGridRowsToExcel(TWorksheet &sheet, const std::vector<TExportGridColumn> &columns,
                                   TClientDataSet &ds, int titleRows)
{
    TCutTextCells cut;
    std::vector<TField *> fields;
    std::vector<bool> numeric, boolean;
    for (const TExportGridColumn &c : columns) {
        // A figure the employee may not see is not written, whatever shows the column.
        TField *f = ds.FindField(c.FieldName);
        // Both the export column's flag and the field's own display format hide the figure; the
        // column is left empty.
        if (f && (c.Masked || f->DisplayFormat() == ModuleGrid::MaskedDisplayFormat))
            f = nullptr;
        fields.push_back(f);
        // The kinds are worked out once per column, not per record.
        numeric.push_back(f && (IsInt32Field(*f) || IsNumericField(*f)));
        boolean.push_back(f && f->DataType() == TFieldType::Boolean);
    }
    // The position, the AfterScroll handler and the control updates are saved so the walk fires no
    // handlers and repaints nothing. Both are restored whether the walk ends normally or throws.
    const int recNo = ds.RecNo();
    TDataSetNotifyEvent afterScroll = std::move(ds.AfterScroll);
    ds.AfterScroll = nullptr;
    ds.DisableControls();
    int row = titleRows;
    const TPooled<TProgressWindow> progress = GetPooledProgressBarHandle(TranslateText(QStringLiteral("导出")), ds.RecordCount());
    try {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            StepPooledProgressBar(progress.get(), {});
            // row starts at titleRows, so the first record lands just below the titles.
            ++row;
            for (size_t p = 0; p < columns.size(); ++p) {
                TField *f = fields[p];
                if (!f)
                    continue;
                const int column = int(p) + 1;
                if (numeric[p]) {
                    // A null value leaves the cell empty.
                    if (!f->IsNull())
                        sheet.SetNumber(row, column, f->AsFloat());
                    continue;
                }
                if (boolean[p]) {
                    // The grid's tick box becomes a Boolean cell, which the spreadsheet program
                    // shows in its own language and the sheet import reads back, rather than
                    // the English words "True" and "False".
                    if (!f->IsNull())
                        sheet.SetValue(row, column, TCellValue::FromBoolean(f->AsBoolean()));
                    continue;
                }
                // Text cells get the "@" format, so the spreadsheet program does not read them as
                // numbers.
                sheet.UpdateStyle({row, column, row, column}, [](TCellStyle &s) { s.NumberFormat = QStringLiteral("@"); });
                // Spreadsheet programs refuse a file with a longer text in one cell.
                bool wasCut = false;
                sheet.SetText(row, column, CutToCellText(f->AsString(), wasCut));
                if (wasCut)
                    cut.Note(row, column);
            }
        }
    } catch (...) {
        ds.EnableControls();
        ds.AfterScroll = std::move(afterScroll);
        throw;
    }
    ds.EnableControls();
    ds.AfterScroll = std::move(afterScroll);
    // The position is restored only when the dataset had a current record, and not when the walk
    // threw.
    if (recNo > 0)
        ds.SetRecNo(recNo);
    return cut;
}

bool ExportGridToExcel(TDBGridEh &grid, const QString &defaultFileName)
{
    // Asked for as "xls", served as "xlsx" by SpreadsheetExtension.
    const QString fileName = SelectFileToSave(defaultFileName, QStringLiteral("xls"));
    if (fileName.isEmpty())
        return false;
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
    const std::vector<TExportGridColumn> columns = VisibleGridColumns(grid);
    const int titleRows = WriteGridTitlesToExcel(sheet, columns);
    TCutTextCells cut;
    // Without an active dataset only the titles are written.
    if (TClientDataSet *ds = grid.dataSet(); ds && ds->Active())
        cut = WriteGridRowsToExcel(sheet, columns, *ds, titleRows);
    try {
        WriteXlsxFile(book, fileName);
    } catch (const EAppError &e) {
        // On a write failure the cut-text message is not shown and no file is opened.
        ShowFileWriteFailure(fileName, e);
        return false;
    }
    ShowCutTextsMessage(cut.Cells, cut.Count);
    ShowWrittenFile(fileName);
    return true;
}
