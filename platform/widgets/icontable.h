#pragma once
// The shared icons, addressed by number as buttons, menus and message icons refer to them.
// Numbers come in groups of four: n shows a symbol, n + 1 its hot (hovered) form, n + 2 its
// disabled form, n + 3 the symbol again. Symbols the program knows come from the pictures
// it carries; every other number gets a drawn tile, so each number shows something.
#include <QIcon>
#include <QPixmap>
#include <vector>

class TIconTable {
public:
    static constexpr int IconCount = 1116;
    static constexpr int IconSize = 32;
    static constexpr int SmallIconSize = 16;

    TIconTable();

    int count() const { return IconCount; }
    bool isValidIndex(int n) const { return n >= 0 && n < IconCount; }
    // True when n shows a known symbol rather than a drawn tile.
    bool hasSymbol(int n) const;
    // The 32 x 32 picture of icon n; null for a number outside the table.
    QPixmap pixmap(int n) const;
    // The 16 x 16 picture of icon n, made once and then reused.
    QPixmap smallPixmap(int n) const;
    // Icon n at both sizes.
    QIcon icon(int n) const;
    // Drops every picture made so far (they are made again on demand).
    void clearCache();

private:
    QPixmap make(int n) const;
    mutable std::vector<QPixmap> m_large;
    mutable std::vector<QPixmap> m_small;
};

// The one table of the process.
TIconTable &BaseIcons();

// The product logo of the title bar, 64 x 32, drawn by the program.
QPixmap DrawTesmoraLogo();
