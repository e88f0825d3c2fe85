/*
 * Holds sheet contents as typed cell values and prints them as text. A worksheet is sparse: rows
 * are kept sorted by row number, and each row's cells are sorted by column. Lookups therefore use
 * binary searches, while writers either insert in order (cellAt) or append at the end
 * (AppendCell). Cells refer by index to a per-sheet style table, which starts with one default
 * style at index 0 and reuses equal entries. Merged ranges are kept in a list with a bound on
 * their lowest row, so unmerging below it skips the search. The workbook owns its sheets through
 * unique_ptr and checks each new name.
 */
#include "platform/spreadsheet/workbook.h"

#include "platform/errors.h"
#include "platform/spreadsheet/xlsxlimits.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- TCellValue

TCellValue TCellValue::FromText(const QString &text)
{
    return {TCellKind::Text, 0, text};
}

TCellValue TCellValue::FromNumber(double number)
{
    return {TCellKind::Number, number, {}};
}

TCellValue TCellValue::FromDate(double serial)
{
    return {TCellKind::Date, serial, {}};
}

TCellValue TCellValue::FromBoolean(bool value)
{
    // A boolean keeps its value in Number as 1.0 or 0.0, which ToText and operator== read.
    return {TCellKind::Boolean, value ? 1.0 : 0.0, {}};
}

TCellValue TCellValue::FromError(const QString &code)
{
    // The error code is kept in Text, so it prints and compares like text.
    return {TCellKind::Error, 0, code};
}

namespace {
// Non-finite values print "#NUM!", and zero (also -0) prints "0". Whole numbers below 1e15 in
// magnitude print as plain integers, so 1234567.0 gives "1234567". Anything else prints with 15
// significant digits in 'g' form, so 0.1+0.2 gives "0.3" and 1e20 gives "1e+20".
QString numberText(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("#NUM!");
    if (v == 0)
        return QStringLiteral("0");
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QString dateText(double serial)
{
    // A serial outside the range QDate is asked for here prints as a plain number instead of a
    // date.
    if (!std::isfinite(serial) || serial < -693593 || serial > 2958466) // 0001-01-01 .. 9999-12-31
        return numberText(serial);
    // Whole seconds, rounded, so 0.999999 of a second does not print as the second before.
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    // C++ division truncates toward zero, so a negative remainder is moved into the previous day
    // to keep rest in 0..86399. Serial 45000.5 gives days 45000 and rest 43200 ("12:00:00").
    // Serial -0.25 gives seconds -21600, which becomes days -1 and rest 64800, that is 1899-12-29
    // 18:00:00.
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(rest / 3600, 2, 10, QChar(u'0'))
                             .arg(rest / 60 % 60, 2, 10, QChar(u'0'))
                             .arg(rest % 60, 2, 10, QChar(u'0'));
    // A value without a day part is a time of day (a cell formatted "h:mm:ss"), not a
    // moment of 1899-12-30.
    if (days == 0)
        return time;
    // Day 0 is 1899-12-30, so serial 1 is 1899-12-31.
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    // An exact midnight prints as the date alone.
    if (rest == 0)
        return day;
    return day + u' ' + time;
}
} // namespace

QString TCellValue::ToText() const
{
    switch (Kind) {
    case TCellKind::Empty:
        return {};
    case TCellKind::Text:
    case TCellKind::Error:
        return Text;
    case TCellKind::Number:
        return numberText(Number);
    case TCellKind::Date:
        return dateText(Number);
    case TCellKind::Boolean:
        return Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    // Reached only for a Kind outside the enumerators.
    return {};
}

// Number, Date and Boolean compare by Number, so a NaN number never equals itself. Two empty
// values are always equal, whatever their other fields hold.
bool operator==(const TCellValue &a, const TCellValue &b)
{
    if (a.Kind != b.Kind)
        return false;
    switch (a.Kind) {
    case TCellKind::Empty:
        return true;
    case TCellKind::Text:
    case TCellKind::Error:
        return a.Text == b.Text;
    default:
        return a.Number == b.Number;
    }
}

// ---------------------------------------------------------------- TWorksheet

namespace {
// A single static empty value lets Value return a reference for cells that are not stored.
const TCellValue &emptyValue()
{
    static const TCellValue empty;
    return empty;
}

void checkPosition(int row, int column)
{
    // Rows and columns are 1-based and capped by the xlsx limits. Callers that write through
    // cellAt or check ranges throw EAppError before changing anything.
    if (row < 1 || row > XlsxMaxRows || column < 1 || column > XlsxMaxColumns)
        throw EAppError(QStringLiteral("Cell (%1, %2) lies outside the sheet").arg(row).arg(column));
}
} // namespace

// The style table starts with one default style at index 0, the style of every new or missing
// cell.
TWorksheet::TWorksheet(const QString &name) : Name(name), m_styles(1) {}

// Two binary searches, so this relies on rows sorted by Row and cells sorted by Column. The
// pointer points into a vector, and any later insertion into that row or the row list can
// invalidate it.
const TCell *TWorksheet::FindCell(int row, int column) const
{
    const auto r = std::lower_bound(m_rows.begin(), m_rows.end(), row,
                                    [](const TSheetRow &x, int n) { return x.Row < n; });
    if (r == m_rows.end() || r->Row != row)
        return nullptr;
    const auto c = std::lower_bound(r->Cells.begin(), r->Cells.end(), column,
                                    [](const TCell &x, int n) { return x.Column < n; });
    if (c == r->Cells.end() || c->Column != column)
        return nullptr;
    return &*c;
}

const TCellValue &TWorksheet::Value(int row, int column) const
{
    const TCell *cell = FindCell(row, column);
    return cell ? cell->Value : emptyValue();
}

// This finds or creates the cell and returns it. Appending past the last row or column avoids a
// search. Otherwise lower_bound finds the slot, and an insertion there keeps the order. New cells
// have style 0 and an empty value and are counted in m_cellCount. The reference is valid only
// until the next insertion.
TCell &TWorksheet::cellAt(int row, int column)
{
    checkPosition(row, column);
    auto r = m_rows.end();
    if (m_rows.empty() || m_rows.back().Row < row) {
        m_rows.push_back({row, {}});
        r = m_rows.end() - 1;
    } else {
        r = std::lower_bound(m_rows.begin(), m_rows.end(), row, [](const TSheetRow &x, int n) { return x.Row < n; });
        if (r == m_rows.end() || r->Row != row)
            r = m_rows.insert(r, TSheetRow{row, {}});
    }
    auto &cells = r->Cells;
    if (cells.empty() || cells.back().Column < column) {
        ++m_cellCount;
        cells.push_back({column, 0, {}});
        return cells.back();
    }
    auto c = std::lower_bound(cells.begin(), cells.end(), column, [](const TCell &x, int n) { return x.Column < n; });
    if (c == cells.end() || c->Column != column) {
        ++m_cellCount;
        c = cells.insert(c, TCell{column, 0, {}});
    }
    return *c;
}

void TWorksheet::SetValue(int row, int column, const TCellValue &value)
{
    cellAt(row, column).Value = value;
}

bool TWorksheet::AppendCell(int row, int column, TCellValue value, int style)
{
    // This is a no-throw path for filling a sheet in reading order: it returns false instead of
    // throwing. The style must already exist in the table, so SetStyleTable has to come first.
    if (row < 1 || row > XlsxMaxRows || column < 1 || column > XlsxMaxColumns || style < 0 ||
        style >= int(m_styles.size()))
        return false;
    // Order must be strictly increasing. A row below the last one is refused, and so is a column
    // not greater than the last in the current row. For example, (3,2) followed by (3,2) or by
    // (2,5) fails.
    if (!m_rows.empty() && m_rows.back().Row > row)
        return false;
    if (m_rows.empty() || m_rows.back().Row < row) {
        // Rows of a sheet tend to be alike: room for as many cells as the row before.
        const size_t expected = m_rows.empty() ? 0 : m_rows.back().Cells.size();
        m_rows.push_back({row, {}});
        m_rows.back().Cells.reserve(expected);
    }
    auto &cells = m_rows.back().Cells;
    if (!cells.empty() && cells.back().Column >= column)
        return false;
    cells.push_back({column, style, std::move(value)});
    ++m_cellCount;
    return true;
}

// Cells that hold only a style do not count as used. The result is 0 when no cell has a value.
int TWorksheet::LastUsedRow() const
{
    for (auto r = m_rows.rbegin(); r != m_rows.rend(); ++r)
        for (const TCell &c : r->Cells)
            if (!c.Value.IsEmpty())
                return r->Row;
    return 0;
}

// Each row is scanned from the right and stops at its first non-empty cell, so the result is the
// widest used column over all rows.
int TWorksheet::LastUsedColumn() const
{
    int last = 0;
    for (const TSheetRow &r : m_rows)
        for (auto c = r.Cells.rbegin(); c != r.Cells.rend(); ++c)
            if (!c->Value.IsEmpty()) {
                last = std::max(last, c->Column);
                break;
            }
    return last;
}

void TWorksheet::DeleteRows(int first, int last)
{
    // Nothing happens when first > last or last < 1. A first row below 1 is clamped to 1, so count
    // covers only real rows.
    if (first > last || last < 1)
        return;
    first = std::max(first, 1);
    const int count = last - first + 1;
    std::vector<TSheetRow> kept;
    kept.reserve(m_rows.size());
    for (TSheetRow &r : m_rows) {
        if (r.Row >= first && r.Row <= last) {
            m_cellCount -= qint64(r.Cells.size());
            continue;
        }
        if (r.Row > last)
            r.Row -= count;
        kept.push_back(std::move(r));
    }
    m_rows = std::move(kept);
    // Row heights follow the rows: those in the band are dropped, and those below move up by
    // count.
    std::map<int, double> heights;
    for (const auto &[row, h] : RowHeights)
        if (row < first)
            heights[row] = h;
        else if (row > last)
            heights[row - count] = h;
    RowHeights = std::move(heights);
    std::vector<TCellRange> merges;
    // A merged range loses the deleted rows it spans; rows below move up.
    const auto moved = [&](int row, int inside) { return row < first ? row : row > last ? row - count : inside; };
    for (TCellRange m : m_merges) {
        m.Row1 = moved(m.Row1, first);
        m.Row2 = moved(m.Row2, first - 1);
        if (m.Row2 >= m.Row1 && !m.IsSingleCell())
            merges.push_back(m);
    }
    m_merges = std::move(merges);
}

// Values and styles in the range are removed together, and rows left with no cells are erased.
// Merges are not touched.
void TWorksheet::ClearRange(const TCellRange &range)
{
    for (TSheetRow &r : m_rows) {
        if (r.Row < range.Row1 || r.Row > range.Row2)
            continue;
        const auto before = r.Cells.size();
        r.Cells.erase(std::remove_if(r.Cells.begin(), r.Cells.end(),
                                     [&](const TCell &c) { return c.Column >= range.Column1 && c.Column <= range.Column2; }),
                      r.Cells.end());
        m_cellCount -= qint64(before - r.Cells.size());
    }
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [](const TSheetRow &r) { return r.Cells.empty(); }),
                 m_rows.end());
}

void TWorksheet::CopyRange(const TCellRange &source, int destRow, int destColumn)
{
    // Copying rows 2..4 to destRow 3 gives rowShift 1 and a destination of rows 3..5. Both
    // destination corners are checked first, so a bad target throws before anything changes.
    const int rowShift = destRow - source.Row1;
    const int columnShift = destColumn - source.Column1;
    const TCellRange dest{destRow, destColumn, source.Row2 + rowShift, source.Column2 + columnShift};
    checkPosition(dest.Row1, dest.Column1);
    checkPosition(dest.Row2, dest.Column2);
    // Snapshot first: the destination may overlap the source.
    std::vector<std::pair<int, TCell>> cells;
    for (const TSheetRow &r : m_rows)
        if (r.Row >= source.Row1 && r.Row <= source.Row2)
            for (const TCell &c : r.Cells)
                if (c.Column >= source.Column1 && c.Column <= source.Column2)
                    cells.emplace_back(r.Row, c);
    std::vector<TCellRange> merges;
    // Only merges lying wholly inside the source are copied. One that sticks out is not.
    for (const TCellRange &m : m_merges)
        if (m.Row1 >= source.Row1 && m.Row2 <= source.Row2 && m.Column1 >= source.Column1 &&
            m.Column2 <= source.Column2)
            merges.push_back({m.Row1 + rowShift, m.Column1 + columnShift, m.Row2 + rowShift, m.Column2 + columnShift});
    std::vector<std::pair<int, double>> heights;
    for (const auto &[row, h] : RowHeights)
        if (row >= source.Row1 && row <= source.Row2)
            heights.emplace_back(row + rowShift, h);
    // Pictures lying wholly inside the block go with it, as with a copy in Excel; a picture
    // placed on the sheet itself belongs to no cell.
    std::vector<TSheetPicture> pictures;
    for (const TSheetPicture &p : Pictures)
        if (p.Anchor != TPictureAnchor::Absolute && p.Cells.Row1 >= source.Row1 && p.Cells.Row2 <= source.Row2 && p.Cells.Column1 >= source.Column1 &&
            p.Cells.Column2 <= source.Column2) {
            TSheetPicture copy = p;
            copy.Cells = {p.Cells.Row1 + rowShift, p.Cells.Column1 + columnShift, p.Cells.Row2 + rowShift,
                          p.Cells.Column2 + columnShift};
            pictures.push_back(std::move(copy));
        }

    // Destination cells missing from the source end up empty because the destination is cleared
    // first. Any merge touching the destination is removed. Copied row heights overwrite those of
    // the destination rows, and copied pictures are added beside the ones already there.
    ClearRange(dest);
    UnmergeCells(dest);
    for (auto &[row, c] : cells) {
        TCell &target = cellAt(row + rowShift, c.Column + columnShift);
        target.Value = std::move(c.Value);
        target.Style = c.Style;
    }
    for (const TCellRange &m : merges)
        addMerge(m);
    for (const auto &[row, h] : heights)
        RowHeights[row] = h;
    for (TSheetPicture &p : pictures)
        Pictures.push_back(std::move(p));
}

const TCellStyle &TWorksheet::Style(int row, int column) const
{
    const TCell *cell = FindCell(row, column);
    // A cell that is not stored reads as the default style at index 0.
    return m_styles[cell ? size_t(cell->Style) : 0];
}

int TWorksheet::AddStyle(const TCellStyle &style)
{
    // A linear search with operator== reuses an equal entry. The table only grows, so indexes held
    // by cells stay valid.
    const auto it = std::find(m_styles.begin(), m_styles.end(), style);
    if (it != m_styles.end())
        return int(it - m_styles.begin());
    m_styles.push_back(style);
    return int(m_styles.size()) - 1;
}

void TWorksheet::SetStyle(int row, int column, const TCellStyle &style)
{
    const int index = AddStyle(style);
    cellAt(row, column).Style = index;
}

// Every cell in the range is created, even if empty. A copy of its current style is changed and
// then interned, so a cell shares an entry with any cell whose changed style is equal. Replaced
// entries stay in the table.
void TWorksheet::UpdateStyle(const TCellRange &range, const std::function<void(TCellStyle &)> &change)
{
    checkPosition(range.Row1, range.Column1);
    checkPosition(range.Row2, range.Column2);
    for (int r = range.Row1; r <= range.Row2; ++r)
        for (int c = range.Column1; c <= range.Column2; ++c) {
            TCell &cell = cellAt(r, c);
            TCellStyle style = m_styles[size_t(cell.Style)];
            change(style);
            cell.Style = AddStyle(style);
        }
}

// m_mergeRowBound tracks the largest Row2 added, and m_mergeBoundColumn the largest Column2 among
// merges ending on that row. Overlaps are not checked here.
void TWorksheet::addMerge(const TCellRange &range)
{
    m_merges.push_back(range);
    if (range.Row2 > m_mergeRowBound) {
        m_mergeRowBound = range.Row2;
        m_mergeBoundColumn = range.Column2;
    } else if (range.Row2 == m_mergeRowBound) {
        m_mergeBoundColumn = std::max(m_mergeBoundColumn, range.Column2);
    }
}

void TWorksheet::UnmergeCells(const TCellRange &range)
{
    // Sheets are mostly built top-down, left to right: a range below (or right of, in the
    // lowest row) every merged one overlaps none, and building a long sheet of merged rows
    // does not search the whole list each time.
    if (range.Row1 > m_mergeRowBound || (range.Row1 == m_mergeRowBound && range.Column1 > m_mergeBoundColumn))
        return;
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [&](const TCellRange &m) { return m.Intersects(range); }),
                   m_merges.end());
}

void TWorksheet::MergeCells(const TCellRange &range)
{
    // Merges overlapping the range are removed before it is added, so merges added this way never
    // overlap. A single-cell range only unmerges.
    checkPosition(range.Row1, range.Column1);
    checkPosition(range.Row2, range.Column2);
    UnmergeCells(range);
    if (!range.IsSingleCell())
        addMerge(range);
}

// Unlike MergeCells, this neither checks the position nor removes overlapping merges.
void TWorksheet::AddMergedRange(const TCellRange &range)
{
    if (!range.IsSingleCell())
        addMerge(range);
}

void TWorksheet::SetStyleTable(std::vector<TCellStyle> styles)
{
    // An empty table is ignored so index 0 always exists. Indexes that cells already hold are not
    // checked against the new table.
    if (!styles.empty())
        m_styles = std::move(styles);
}

// This returns the first merge that contains the cell, or the cell itself as a one-cell range.
TCellRange TWorksheet::MergeArea(int row, int column) const
{
    for (const TCellRange &m : m_merges)
        if (m.Contains(row, column))
            return m;
    return {row, column, row, column};
}

// ---------------------------------------------------------------- pictures

const char *ImageFormat(const QByteArray &image)
{
    // The format is recognised only by the leading signature bytes. Anything else gives an empty
    // string.
    if (image.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (image.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (image.startsWith("GIF87a") || image.startsWith("GIF89a"))
        return "gif";
    return "";
}

// ---------------------------------------------------------------- TWorkbook

int TWorkbook::IndexOfSheet(const QString &name) const
{
    // The match is exact and case-sensitive. The result is -1 when no sheet has the name.
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->Name == name)
            return int(i);
    return -1;
}

TWorksheet *TWorkbook::FindSheet(const QString &name)
{
    const int i = IndexOfSheet(name);
    return i < 0 ? nullptr : m_sheets[size_t(i)].get();
}

// An empty result means the name is acceptable. The uniqueness test ignores case, so "sheet1" is
// refused when "Sheet1" exists.
QString TWorkbook::SheetNameProblem(const QString &name) const
{
    if (name.isEmpty())
        return QStringLiteral("A sheet name cannot be empty");
    if (name.size() > XlsxMaxSheetNameChars)
        return QStringLiteral("A sheet name has at most %1 characters").arg(XlsxMaxSheetNameChars);
    for (QChar c : name)
        if (QStringView(u"\\/?*:[]").contains(c) || c.unicode() < 0x20)
            return QStringLiteral("A sheet name cannot hold \\ / ? * : [ ] or control characters");
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("A sheet name cannot begin or end with an apostrophe");
    for (const auto &s : m_sheets)
        if (s->Name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("The sheet name %1 is taken").arg(name);
    return {};
}

TWorksheet &TWorkbook::AddSheet(const QString &name)
{
    QString chosen = name;
    // With no name given, the search starts at Sheet<count+1> and skips taken names. With sheets
    // Sheet1 and Sheet3, it tries Sheet3 (taken) and then picks Sheet4.
    if (chosen.isEmpty())
        for (int n = SheetCount() + 1; chosen.isEmpty() || IndexOfSheet(chosen) >= 0; ++n)
            chosen = QStringLiteral("Sheet%1").arg(n);
    // An unacceptable name throws EAppError, and no sheet is added.
    const QString problem = SheetNameProblem(chosen);
    if (!problem.isEmpty())
        throw EAppError(problem);
    m_sheets.push_back(std::make_unique<TWorksheet>(chosen));
    // The sheet lives behind a unique_ptr, so the reference survives later additions but not
    // removal of the sheet.
    return *m_sheets.back();
}

void TWorkbook::RemoveSheet(int index)
{
    // An index out of range is ignored.
    if (index < 0 || index >= SheetCount())
        return;
    m_sheets.erase(m_sheets.begin() + index);
    // ActiveSheet is clamped to the new last index, and becomes 0 when no sheets remain.
    if (ActiveSheet >= SheetCount())
        ActiveSheet = std::max(0, SheetCount() - 1);
}

// Names come in sheet order, matching the indexes of IndexOfSheet.
QStringList TWorkbook::SheetNames() const
{
    QStringList names;
    for (const auto &s : m_sheets)
        names << s->Name;
    return names;
}
