/*
 * Converts between A1-style cell addresses and 1-based row and column numbers. Columns use
 * bijective base 26 (A=1, Z=26, AA=27), and ColumnLetters and ParseCellReference are exact
 * inverses within the grid. ParseRangeReference builds on ParseCellReference and puts the corners
 * in order through MakeCellRange.
 */
#include "platform/spreadsheet/cellref.h"

#include "platform/spreadsheet/xlsxlimits.h"

#include <algorithm>

TCellRange MakeCellRange(int row1, int column1, int row2, int column2)
{
    return {std::min(row1, row2), std::min(column1, column2), std::max(row1, row2), std::max(column1, column2)};
}

QString ColumnLetters(int column)
{
    if (column < 1 || column > XlsxMaxColumns)
        return {};
    QString letters;
    while (column > 0) {
        // Subtracting 1 before both the remainder and the division makes the digits bijective. For
        // 27, the digit is 0 ("A") and the rest is 26/26 = 1, which gives another "A", so "AA".
        // For 26, the digit is 25 ("Z") and the rest is 0, which ends the loop.
        const int digit = (column - 1) % 26;
        letters.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

QString CellReference(int row, int column)
{
    return ColumnLetters(column) + QString::number(row);
}

QString RangeReference(const TCellRange &r)
{
    if (r.IsSingleCell())
        return CellReference(r.Row1, r.Column1);
    return CellReference(r.Row1, r.Column1) + u':' + CellReference(r.Row2, r.Column2);
}

bool ParseCellReference(std::string_view text, int &row, int &column)
{
    size_t i = 0;
    int col = 0;
    // Three letters reach "XFD"; a longer run is out of the grid anyway.
    while (i < text.size() && i < 4) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c - 'A' + 1);
        ++i;
    }
    // Letters past the fourth stop the loop, then fail the digit scan below because they are
    // neither digits nor the end.
    if (i == 0 || col > XlsxMaxColumns)
        return false;
    const size_t digitsStart = i;
    int r = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        r = r * 10 + (text[i] - '0');
        // The limit is checked after every digit, so a long run of digits cannot overflow r.
        if (r > XlsxMaxRows)
            return false;
        ++i;
    }
    // This rejects a missing row, trailing characters, and a leading zero such as "A07".
    if (i == digitsStart || i != text.size() || text[digitsStart] == '0' || r < 1)
        return false;
    row = r;
    column = col;
    return true;
}

bool ParseRangeReference(std::string_view text, TCellRange &range)
{
    const size_t colon = text.find(':');
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (colon == std::string_view::npos) {
        if (!ParseCellReference(text, r1, c1))
            return false;
        range = {r1, c1, r1, c1};
        return true;
    }
    if (!ParseCellReference(text.substr(0, colon), r1, c1) || !ParseCellReference(text.substr(colon + 1), r2, c2))
        return false;
    // The corners may come in either order: "C3:A1" becomes rows 1–3 and columns 1–3.
    range = MakeCellRange(r1, c1, r2, c2);
    return true;
}
