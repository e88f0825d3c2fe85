#pragma once
// Editing a workbook file in place, part by part. A template the user designed in a
// spreadsheet program holds far more than the program's own workbook model (fills, fonts,
// borders of every kind, page setup, headers and footers, print titles, conditional formats,
// drawings, macros...). Filling it therefore never rebuilds the file: the package is kept
// entry for entry, and only the cells and rows the program changes are edited in the sheet's
// own XML; every other part and element is carried through unchanged.
//
// Rows inserted into a sheet move everything below them as a spreadsheet program's row
// insertion does: cells, row heights, merged areas, conditional-format and validation ranges,
// formulas (in every sheet that refers to the edited one), defined names (print areas and
// titles among them) and the anchors of pictures. Copied rows bring their values, styles,
// formulas (relative rows adjusted), merged areas, heights and pictures. A row repeated into
// a block takes every reference to it along: ranges ending at it cover the whole block.
#include "platform/spreadsheet/cellref.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxlimits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TXlsxPackageEditor;

// One worksheet of the package being edited; obtained from TXlsxPackageEditor::Sheet and
// valid while the editor lives. Rows and columns are 1-based.
class TXlsxSheetEditor {
public:
    virtual ~TXlsxSheetEditor() = default;
    virtual QString Name() const = 0;

    // ---- cells
    // The cell's value as the reader would give it (a formula gives its cached value).
    virtual TCellValue Value(int row, int column) const = 0;
    // The cell's formula without "=", empty when it has none.
    virtual QString Formula(int row, int column) const = 0;
    // Every cell that holds a formula, in sheet order, whatever result it stores (a file
    // written by openpyxl stores none).
    virtual std::vector<TCellRange> FormulaCells() const = 0;
    // The number format code of the cell's style: "General", "@", "0.00", "yyyy-mm-dd"...
    virtual QString NumberFormat(int row, int column) const = 0;
    // Writes the value and drops a formula the cell had; the cell keeps its style. An empty
    // value leaves a cell without a value (still styled). Dates are written as their serial.
    virtual void SetValue(int row, int column, const TCellValue &value) = 0;
    // Gives the cell the formula (without "="); the cell keeps its style and loses its cached
    // value, so the formula is computed when the file is next opened.
    virtual void SetFormula(int row, int column, const QString &formula) = 0;
    // Gives the cell a style like its own with that number format.
    virtual void SetNumberFormat(int row, int column, const QString &format) = 0;
    // The merged area holding the cell, or the cell alone.
    virtual TCellRange MergeArea(int row, int column) const = 0;

    // ---- rows
    // Inserts count empty rows before row `at`: everything from `at` down moves count rows
    // lower, in this sheet and wherever the package refers to it.
    virtual void InsertRows(int at, int count) = 0;
    // Pastes rows firstRow..lastRow, columns 1..lastColumn, with destRow as the first row of
    // the destination: values, styles, formulas (relative row references moved by the
    // distance), the merged areas and pictures lying inside the block and the row heights.
    // What the destination held there is replaced. Source and destination must not overlap.
    virtual void CopyRows(int firstRow, int lastRow, int lastColumn, int destRow) = 0;
    // Makes row `row` (columns 1..lastColumn) the first of a block of `count` rows, as a filled
    // template's detail row becomes one row per record: count - 1 rows are inserted after it
    // (everything below moves as InsertRows moves it) and each gets a copy of the row
    // (CopyRows; eachCopy is called after each). Every range that ends at the row grows over
    // the whole block, wherever it is named: formulas above, beside and below it and on other
    // sheets, defined names (print areas among them), the formulas of conditional formats and
    // validations, charts, tables and filters; so does a single cell of the row that an
    // aggregate or a chart series reads as a range (GrowRangesEndingAtRow). Print titles stay
    // as they are: every page repeats them. A formula standing on the row itself grows only
    // ranges whose last row is absolute ("$E$5"): a relative one means its own line and its
    // copies move it line by line. A merged area reaching from the row down into the rows below
    // it becomes one from the block's last row down. A count below 2 changes nothing.
    virtual void RepeatRow(int row, int count, int lastColumn, const std::function<void()> &eachCopy = {}) = 0;

    // ---- pictures
    // The size of the block of cells as a picture laid over it gets it, in EMU (914,400 to the
    // inch): the widths of its columns and the heights of its rows (at most 1,000 columns and
    // 10,000 rows are counted).
    virtual std::pair<long long, long long> CellsExtentEmu(const TCellRange &cells) const = 0;
    // Lays the image (PNG bytes) over the block of cells, from the top-left corner of its
    // first cell to the bottom-right corner of its last one.
    virtual void AddPicture(const TCellRange &cells, const QByteArray &png) = 0;
    // The pictures of the sheet's drawing, with the cells they are anchored to (a picture
    // anchored by one cell or absolutely gives the cell its top-left corner lies in).
    virtual std::vector<TCellRange> PictureAnchors() const = 0;
};

class TXlsxPackageEditor {
public:
    // Throws EXlsxError for bytes that are no readable workbook package.
    explicit TXlsxPackageEditor(QByteArray bytes, const TXlsxReadLimits &limits = {});
    // Throws EXlsxError also when the file cannot be opened.
    static std::unique_ptr<TXlsxPackageEditor> OpenFile(const QString &fileName, const TXlsxReadLimits &limits = {});
    ~TXlsxPackageEditor();
    TXlsxPackageEditor(const TXlsxPackageEditor &) = delete;
    TXlsxPackageEditor &operator=(const TXlsxPackageEditor &) = delete;

    QStringList SheetNames() const;
    int ActiveSheet() const; // the sheet shown when the file is opened (0-based)
    TXlsxSheetEditor &Sheet(int index);
    // True for a macro-enabled workbook (.xlsm): its result must keep that type and extension.
    bool IsMacroEnabled() const;

    // Gives every formula cell of the workbook whose result EvaluateFormula computes (sums,
    // averages, counts, maxima and minima of cells, arithmetic of numbers and cells, single
    // references) that result as its stored value, for the programs that show stored results
    // instead of calculating; every other formula is left without one when the package is
    // saved. Call it after the last edit. A workbook of the 1904 date system is left alone.
    // Returns how many cells got a result.
    int StoreComputedResults();
    // The package with the edited parts written anew and every other entry as it was. After
    // an edit, formulas are marked for recalculation when the file is next opened and no
    // formula cell of the workbook keeps the result it had before the edit, but for those
    // StoreComputedResults gave one.
    QByteArray Save();
    // Written to a temporary file beside the target, then renamed over it; throws EAppError.
    void SaveFile(const QString &fileName);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m;
};
