#pragma once
// The in-memory workbook that the .xlsx reader fills and the writer saves: sheets of cells
// holding text, numbers, dates or Booleans, with the formatting the program's Excel output
// uses (bold, font size and colour, cell borders, alignment, wrap and shrink, number formats),
// merged ranges, column widths, row heights and page margins. Rows and columns are 1-based.
//
// A sheet keeps its rows sorted by number and each row's cells sorted by column, so reading
// a whole sheet row by row costs no hashing, and appending in sheet order (what the reader
// and every writer of the program do) is a push at the end.
#include "platform/spreadsheet/cellref.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

enum class TCellKind : uint8_t { Empty, Text, Number, Date, Boolean, Error };

// A date is held as days since 1899-12-30 with the time as the fraction, like the
// dataset's date-time values and like Excel's own serial numbers (1900 system).
struct TCellValue {
    TCellKind Kind = TCellKind::Empty;
    double Number = 0; // Number, Date; Boolean as 0 or 1
    QString Text;      // Text; Error holds its code ("#N/A")

    static TCellValue FromText(const QString &text);
    static TCellValue FromNumber(double number);
    static TCellValue FromDate(double serial);
    static TCellValue FromBoolean(bool value);
    static TCellValue FromError(const QString &code);
    bool IsEmpty() const { return Kind == TCellKind::Empty; }
    // The value as the import reads it: text as it stands; numbers without exponent up to
    // 15 significant digits ("12.5", "3", "0.3"); dates "yyyy-MM-dd", with " hh:mm:ss"
    // when they carry a time, and a value without a day part (0 up to 1) as the time alone
    // ("12:00:00"); Booleans "TRUE"/"FALSE"; errors their code.
    QString ToText() const;
    friend bool operator==(const TCellValue &a, const TCellValue &b);
};

enum class THorizontalAlignment : uint8_t { General, Left, Center, Right };
enum class TVerticalAlignment : uint8_t { Bottom, Center, Top };
// Excel's border weights: 1 hairline, 2 thin, 3 medium, 4 thick; Double is the two thin
// lines Excel draws for its double line style (as wide as a thick line).
enum class TBorderWeight : uint8_t { None, Hairline, Thin, Medium, Thick, Double };

struct TCellStyle {
    bool Bold = false;
    double FontSize = 0;     // points; 0 is the workbook's default (11)
    uint32_t FontColor = 0;  // 0xRRGGBB with the top byte 0xFF set; 0 is automatic
    TBorderWeight BorderLeft = TBorderWeight::None, BorderRight = TBorderWeight::None,
                  BorderTop = TBorderWeight::None, BorderBottom = TBorderWeight::None;
    THorizontalAlignment Horizontal = THorizontalAlignment::General;
    TVerticalAlignment Vertical = TVerticalAlignment::Bottom;
    bool WrapText = false;
    bool ShrinkToFit = false;
    // Empty is "General"; "@" keeps what is written as text. Date cells without a format of
    // their own are written with a date format.
    QString NumberFormat;
    friend bool operator==(const TCellStyle &, const TCellStyle &) = default;
};

struct TCell {
    int Column = 0;
    int Style = 0; // index into the sheet's style table; 0 is the plain style
    TCellValue Value;
};

struct TSheetRow {
    int Row = 0;
    std::vector<TCell> Cells; // sorted by column
};

// Page margins in points (as Excel's PageSetup reports them); written only when set.
struct TPageSetup {
    bool HasMargins = false;
    double Left = 0, Right = 0, Top = 0, Bottom = 0, Header = 0, Footer = 0;
    int PaperSize = 0; // Excel's paper size code; 0 leaves the printer's default
};

// How a picture is tied to the sheet.
enum class TPictureAnchor : uint8_t {
    TwoCell,  // stretched over Cells, corner to corner
    OneCell,  // its top-left corner in Cells' first cell (moved by Offset), its size Extent
    Absolute, // at Offset from the sheet's top-left corner, its size Extent; Cells is A1
};

// A picture laid over a block of cells: it stretches from the top-left corner of the
// block's first cell to the bottom-right corner of its last one. The image is PNG, JPEG or
// GIF data (ImageFormat tells which by its signature). Pictures with a one-cell or
// absolute anchor keep their own place and size instead (see TPictureAnchor).
struct TSheetPicture {
    TCellRange Cells;
    QByteArray Image;
    int PixelWidth = 0, PixelHeight = 0; // the image's own size, for the drawing's extent
    TPictureAnchor Anchor = TPictureAnchor::TwoCell;
    // In EMU (914,400 to the inch, 9,525 to a pixel), for one-cell and absolute anchors.
    qint64 OffsetX = 0, OffsetY = 0;
    qint64 ExtentX = 0, ExtentY = 0;
};

// What reading a sheet from a file met that its cells do not show; empty for a sheet built
// in memory. Cells are named as "C2", in sheet order; each list holds at most
// MaxCells of them (the counts tell how many there were).
struct TSheetReadNotes {
    static constexpr int MaxCells = 100;
    QStringList FormulasWithoutValue; // a formula whose last value the file does not carry
    qint64 FormulasWithoutValueCount = 0;
    QStringList CutTexts; // a text longer than a cell holds, cut to XlsxMaxCellTextChars
    qint64 CutTextsCount = 0;
    // Every formula without a stored value (not only the named ones), by (row, column): its
    // text as the file writes it, without "=" (empty where the file gives none, as for the
    // followers of a shared formula), and whether its cell is formatted as a date. What the
    // sheet import computes such cells from.
    struct TUnstoredFormula {
        QString Text;
        bool Date = false;
    };
    std::map<std::pair<int, int>, TUnstoredFormula> UnstoredFormulas;
};
// "png", "jpeg" or "gif" by the data's signature; empty for anything else.
const char *ImageFormat(const QByteArray &image);

class TWorksheet {
public:
    explicit TWorksheet(const QString &name = {});

    QString Name;
    TPageSetup PageSetup;
    std::map<int, double> ColumnWidths; // column → width in characters
    std::map<int, double> RowHeights;   // row → height in points
    std::vector<TSheetPicture> Pictures; // written as the sheet's drawing
    TSheetReadNotes ReadNotes;           // filled by the reader

    // ---- values
    const TCellValue &Value(int row, int column) const; // an empty value where no cell is
    QString Text(int row, int column) const { return Value(row, column).ToText(); }
    // Writes a value (an empty value keeps the cell and its style); throws EAppError for a
    // position outside the grid.
    void SetValue(int row, int column, const TCellValue &value);
    void SetText(int row, int column, const QString &text) { SetValue(row, column, TCellValue::FromText(text)); }
    void SetNumber(int row, int column, double n) { SetValue(row, column, TCellValue::FromNumber(n)); }
    // The cell, or nullptr.
    const TCell *FindCell(int row, int column) const;
    const std::vector<TSheetRow> &Rows() const { return m_rows; }
    // Appends a cell after every cell already held (the reader's fast path): false when
    // (row, column) does not come after the last cell in sheet order.
    bool AppendCell(int row, int column, TCellValue value, int style);
    // The used area: the last row and column holding a value (0 for an empty sheet).
    int LastUsedRow() const;
    int LastUsedColumn() const;
    qint64 CellCount() const { return m_cellCount; }
    // Deletes rows first..last and moves the rows below up (with their heights and merges).
    void DeleteRows(int first, int last);
    // Copies the block (values, cell formats, the merged ranges and pictures lying wholly
    // inside it (not those placed on the sheet itself) and the row heights of its rows) so that its top-left cell lands on (destRow, destColumn),
    // as a paste of everything over the destination does: the destination's cells and the
    // merged ranges it overlaps are replaced. Overlapping blocks copy the source as it was
    // before the copy. Throws EAppError when the destination leaves the grid.
    void CopyRange(const TCellRange &source, int destRow, int destColumn);
    // Removes every cell of the range (value and format).
    void ClearRange(const TCellRange &range);

    // ---- formatting
    const TCellStyle &Style(int row, int column) const;
    void SetStyle(int row, int column, const TCellStyle &style);
    // Changes the style of every cell of the range (creating empty cells where none are).
    void UpdateStyle(const TCellRange &range, const std::function<void(TCellStyle &)> &change);
    // The style table: index 0 is the plain style. AddStyle returns the index of an equal
    // style when one exists.
    int AddStyle(const TCellStyle &style);
    const std::vector<TCellStyle> &Styles() const { return m_styles; }
    // Replaces the table with the cell formats of a file, index for index (so a cell keeps
    // the number it had there); an empty table leaves the plain style alone.
    void SetStyleTable(std::vector<TCellStyle> styles);

    // ---- merged ranges
    // Merges the range; merged ranges it overlaps are dropped first, as Excel does. A single
    // cell merges nothing.
    void MergeCells(const TCellRange &range);
    void UnmergeCells(const TCellRange &range); // drops every merged range it overlaps
    const std::vector<TCellRange> &MergedRanges() const { return m_merges; }
    // The merged range holding the cell, or the cell alone.
    TCellRange MergeArea(int row, int column) const;
    // Adds a range as read from a file, as it stands (a single cell is ignored).
    void AddMergedRange(const TCellRange &range);

private:
    TCell &cellAt(int row, int column);
    std::vector<TSheetRow> m_rows; // sorted by row
    std::vector<TCellStyle> m_styles;
    std::vector<TCellRange> m_merges;
    // No merged range reaches below this row, nor, of those ending in it, right of this
    // column (rows only move up once a range is in).
    int m_mergeRowBound = 0, m_mergeBoundColumn = 0;
    void addMerge(const TCellRange &range);
    qint64 m_cellCount = 0;
};

class TWorkbook {
public:
    TWorkbook() = default;
    TWorkbook(TWorkbook &&) = default;
    TWorkbook &operator=(TWorkbook &&) = default;

    int SheetCount() const { return int(m_sheets.size()); }
    TWorksheet &Sheet(int index) { return *m_sheets.at(size_t(index)); }
    const TWorksheet &Sheet(int index) const { return *m_sheets.at(size_t(index)); }
    // Index of the sheet with exactly that name, -1 when none.
    int IndexOfSheet(const QString &name) const;
    TWorksheet *FindSheet(const QString &name);
    // Adds a sheet at the end; an empty name gives "Sheet" + the next free number. Throws
    // EAppError for a name Excel refuses (too long, one of \ / ? * : [ ], or taken).
    TWorksheet &AddSheet(const QString &name = {});
    void RemoveSheet(int index);
    QStringList SheetNames() const;
    // The sheet shown first when the file is opened.
    int ActiveSheet = 0;

    // Why Excel would refuse the name as a new sheet's name; empty when it is fine.
    QString SheetNameProblem(const QString &name) const;

private:
    std::vector<std::unique_ptr<TWorksheet>> m_sheets;
};
