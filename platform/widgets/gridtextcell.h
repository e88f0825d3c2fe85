#pragma once
// The grids' plain text cells drawn in one pass. The style's item painter measures a cell's
// text several times before it draws it (the check, icon and text rectangles are each laid
// out from the text, then the text again for its elision, then once more to draw it); a grid
// of thousands of rows paints a few hundred such cells on every scroll and on its first
// show. A cell of one line that fits in its column needs none of that: its background and
// selection come from the style as before, its text is shaped once and drawn where the style
// would draw it. Every other cell (a check box, an icon, a text of several lines or wrapped
// onto them, the focus frame, an editor open, right-to-left text, text that must be elided)
// goes the style's way.
#include <QStyledItemDelegate>

class QPainter;

// Draws the cell the option describes (background, selection, text) when it is a plain text
// cell that fits; false, with nothing drawn, when it needs the style's full painter.
bool PaintFittingTextCell(QPainter *painter, const QStyleOptionViewItem &option);

// The grids' default cell painter: the quick path where it applies, the style's otherwise.
class TTextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
