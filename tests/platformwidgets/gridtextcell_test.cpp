// The grids' quick painter of plain text cells against the style's own item painter: for
// every cell it takes (alignments, selection, an inactive or disabled view, colours and fonts
// from the model, Chinese and Latin text, text that just fits) the pixels are the very pixels
// the style paints; the cells it leaves to the style (text too wide, several lines, a check
// box, the focus frame) are refused before anything is drawn. A table view wraps words by
// default, so every case is painted with and without word wrapping.
#include "platform/widgets/gridtextcell.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

struct TCellCase {
    const char *name = "";
    QString text = {};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool selected = false;
    bool active = true;
    bool enabled = true;
    QColor foreground = {};    // the model's text colour, none when invalid
    QColor background = {};    // the model's background, none when invalid
    bool bold = false;
    bool italic = false;
    int width = 120;
    bool wrap = true; // the view wraps words (a table view's default)
};

class GridTextCellTest : public TWithApp, public ::testing::Test {
protected:
    static constexpr int RowHeight = 17;

    // The cell's option as a table view hands it to its delegate, with the model's roles.
    QStyleOptionViewItem optionFor(const TCellCase &c, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.rect = QRect(0, 0, c.width, RowHeight);
        option.showDecorationSelected = true;
        option.state = QStyle::State_Enabled;
        if (!c.enabled)
            option.state &= ~QStyle::State_Enabled;
        if (c.active)
            option.state |= QStyle::State_Active;
        else
            option.state &= ~QStyle::State_Active;
        if (c.selected)
            option.state |= QStyle::State_Selected;
        if (c.wrap)
            option.features |= QStyleOptionViewItem::WrapText;
        reader.initStyleOption(&option, index);
        return option;
    }
    QModelIndex cell(const TCellCase &c)
    {
        auto *item = new QStandardItem(c.text);
        item->setData(int(c.alignment), Qt::TextAlignmentRole);
        if (c.foreground.isValid())
            item->setForeground(c.foreground);
        if (c.background.isValid())
            item->setBackground(c.background);
        if (c.bold || c.italic) {
            QFont font = view.font();
            font.setBold(c.bold);
            font.setItalic(c.italic);
            item->setFont(font);
        }
        model.setItem(0, 0, item);
        return model.index(0, 0);
    }
    // The cell painted by a delegate on a white ground.
    static QImage paint(const QStyledItemDelegate &delegate, const QStyleOptionViewItem &option,
                        const QModelIndex &index)
    {
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
        return image;
    }

    // The model's roles read into an option as the view's delegate reads them.
    struct TOptionReader : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };

    QTableView view;
    TOptionReader reader;
    QStandardItemModel model{1, 1};
    QStyledItemDelegate styled;
    TTextCellDelegate quick;
};

} // namespace

TEST_F(GridTextCellTest, FittingCellsPaintTheStylesPixels)
{
    const QString latin = QStringLiteral("Cotton shirt 42");
    const QString chinese = QStringLiteral("纯棉衬衫 红色 XL");
    const TCellCase cases[] = {
        {"left", latin},
        {"right", QStringLiteral("1,234.50"), Qt::AlignRight | Qt::AlignVCenter},
        {"centre", chinese, Qt::AlignHCenter | Qt::AlignVCenter},
        {"top", latin, Qt::AlignLeft | Qt::AlignTop},
        {"bottom right", chinese, Qt::AlignRight | Qt::AlignBottom},
        {"selected", chinese, Qt::AlignLeft | Qt::AlignVCenter, true},
        {"selected inactive", latin, Qt::AlignRight | Qt::AlignVCenter, true, false},
        {"disabled", latin, Qt::AlignLeft | Qt::AlignVCenter, false, true, false},
        {"model colours", chinese, Qt::AlignLeft | Qt::AlignVCenter, false, true, true, QColor(200, 0, 0),
         QColor(255, 255, 200)},
        {"selected over a background", latin, Qt::AlignLeft | Qt::AlignVCenter, true, true, true, QColor(0, 0, 200),
         QColor(200, 255, 200)},
        {"bold", chinese, Qt::AlignLeft | Qt::AlignVCenter, false, true, true, {}, {}, true},
        {"italic right", latin, Qt::AlignRight | Qt::AlignVCenter, false, true, true, {}, {}, false, true},
        {"empty", QString()},
        {"narrow column", QStringLiteral("7"), Qt::AlignRight | Qt::AlignVCenter, false, true, true, {}, {}, false,
         false, 14},
    };
    for (const bool wrap : {true, false})
    for (TCellCase c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(wrap ? "wrapping view" : "view without wrapping");
        c.wrap = wrap;
        const QModelIndex index = cell(c);
        const QStyleOptionViewItem option = optionFor(c, index);
        QImage scratch(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter probe(&scratch);
        EXPECT_TRUE(PaintFittingTextCell(&probe, option)) << "the cell was left to the style";
        probe.end();
        EXPECT_EQ(paint(quick, option, index), paint(styled, option, index));
    }
}

TEST_F(GridTextCellTest, TextJustFittingStaysWholeAndOnePixelLessIsLeftToTheStyle)
{
    const QString text = QStringLiteral("库存数量上限 120");
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    TCellCase c{"fits", text};
    QFont font = view.font();
    c.width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2 * margin;
    const QModelIndex index = cell(c);
    QStyleOptionViewItem option = optionFor(c, index);
    QImage scratch(QSize(400, RowHeight), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::white);
    QPainter probe(&scratch);
    EXPECT_TRUE(PaintFittingTextCell(&probe, option));
    EXPECT_EQ(paint(quick, option, index), paint(styled, option, index));

    option.rect.setWidth(option.rect.width() - 2);
    const QImage before = scratch.copy();
    EXPECT_FALSE(PaintFittingTextCell(&probe, option));
    probe.end();
    EXPECT_EQ(scratch, before) << "a refused cell is left unpainted";
    // Elided by the style, as before.
    EXPECT_EQ(paint(quick, option, index), paint(styled, option, index));
}

TEST_F(GridTextCellTest, CellsBeyondOneLineOfTextAreLeftToTheStyle)
{
    struct TRefused {
        const char *name;
        std::function<void(QStyleOptionViewItem &)> change;
    };
    const TRefused refused[] = {
        {"two lines", [](QStyleOptionViewItem &o) { o.text = QStringLiteral("a\nb"); }},
        {"wrapped onto a second line",
         [](QStyleOptionViewItem &o) {
             o.features |= QStyleOptionViewItem::WrapText;
             o.text = QStringLiteral("abc def ghi jkl mno pqr");
         }},
        {"line separator", [](QStyleOptionViewItem &o) { o.text = QStringLiteral("a") + QChar::LineSeparator + u'b'; }},
        {"check box", [](QStyleOptionViewItem &o) { o.features |= QStyleOptionViewItem::HasCheckIndicator; }},
        {"icon", [](QStyleOptionViewItem &o) { o.features |= QStyleOptionViewItem::HasDecoration; }},
        {"focus frame", [](QStyleOptionViewItem &o) { o.state |= QStyle::State_HasFocus; }},
        {"editing", [](QStyleOptionViewItem &o) { o.state |= QStyle::State_Editing; }},
        {"right to left", [](QStyleOptionViewItem &o) { o.direction = Qt::RightToLeft; }},
    };
    const TCellCase plain{"plain", QStringLiteral("abc")};
    const QModelIndex index = cell(plain);
    for (const TRefused &r : refused) {
        SCOPED_TRACE(r.name);
        QStyleOptionViewItem option = optionFor(plain, index);
        r.change(option);
        QImage scratch(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::white);
        const QImage before = scratch.copy();
        QPainter probe(&scratch);
        EXPECT_FALSE(PaintFittingTextCell(&probe, option));
        probe.end();
        EXPECT_EQ(scratch, before);
    }
}
