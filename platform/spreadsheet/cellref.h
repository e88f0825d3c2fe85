#pragma once
// Cell addresses in the A1 form of spreadsheet files: "B7" is row 7, column 2; ranges
// "A1:C3". Rows and columns are 1-based and always within Excel's grid.
#include <QString>
#include <string_view>

struct TCellRange {
    int Row1 = 1, Column1 = 1, Row2 = 1, Column2 = 1; // corners, Row1 <= Row2 and Column1 <= Column2

    bool Contains(int row, int column) const
    {
        return row >= Row1 && row <= Row2 && column >= Column1 && column <= Column2;
    }
    bool Intersects(const TCellRange &o) const
    {
        return Row1 <= o.Row2 && o.Row1 <= Row2 && Column1 <= o.Column2 && o.Column1 <= Column2;
    }
    bool IsSingleCell() const { return Row1 == Row2 && Column1 == Column2; }
    friend bool operator==(const TCellRange &, const TCellRange &) = default;
};

// A range from two corners in any order.
TCellRange MakeCellRange(int row1, int column1, int row2, int column2);

// "A" for 1, "Z" for 26, "AA" for 27, "XFD" for 16384; empty outside the grid.
QString ColumnLetters(int column);
QString CellReference(int row, int column);  // "B7"
QString RangeReference(const TCellRange &r); // "A1:C3", or "A1" for one cell

// Parses "B7" (letters in either case, no "$", nothing after the digits); false for anything
// else, including positions outside the grid.
bool ParseCellReference(std::string_view text, int &row, int &column);
// "A1:C3" or a single cell; the corners may come in any order.
bool ParseRangeReference(std::string_view text, TCellRange &range);
