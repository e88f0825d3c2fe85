// The grid's cell-paint hook, painted for real offscreen: what the owner asks for a cell
// (background, font colour, a bar, an image at the right end) shows in the cell's pixels,
// and a hook that asks for nothing paints exactly as the grid without one.
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/griddelegates.h"
#include "platform/widgets/icontable.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

class GridCellPaintTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        defineFields(ds, {{"Name", TFieldType::WideString}, {"Qty", TFieldType::Integer}, {"Note", TFieldType::WideString}});
        appendRows(ds, {{QStringLiteral("甲"), 1, QString()}, {QStringLiteral("乙"), 2, QString()},
                        {QString(), 3, QString()}, {QString(), 4, QString()}});
        ds.First(); // row 0 is current; the others paint unselected
        source.setDataSet(&ds);
        grid.resize(400, 200);
        grid.setDataSource(&source);
        grid.setColumns({MakeGridColumn(QStringLiteral("Name"), QStringLiteral("名称"), 100),
                         MakeGridColumn(QStringLiteral("Qty"), QStringLiteral("数量"), 100),
                         MakeGridColumn(QStringLiteral("Note"), QStringLiteral("备注"), 100)});
        grid.show();
    }
    QImage shot()
    {
        QCoreApplication::processEvents();
        return grid.viewport()->grab().toImage();
    }
    QRect cellRect(int row, int column)
    {
        return grid.visualRect(grid.model()->index(row, grid.fieldIndexOfColumn(column)));
    }
    // Pixels of the colour inside the rectangle.
    static int count(const QImage &img, const QRect &r, const QColor &c)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixelColor(x, y).rgb() == c.rgb();
        return n;
    }
    TClientDataSet ds;
    TDataSource source;
    TDBGridEh grid;
};

} // namespace

TEST_F(GridCellPaintTest, AHookThatAsksNothingPaintsAsTheGridAlone)
{
    const QImage before = shot();
    int asked = 0;
    grid.setCellPaintHandler([&](TDBGridEh *, const TGridCellPaintArgs &, TGridCellPaint &) { ++asked; });
    grid.viewport()->repaint();
    const QImage hooked = shot();
    EXPECT_GT(asked, 0);
    EXPECT_EQ(hooked, before);
    grid.setCellPaintHandler({});
    asked = 0;
    grid.viewport()->repaint();
    EXPECT_EQ(shot(), before);
    EXPECT_EQ(asked, 0); // removed: no longer asked
}

TEST_F(GridCellPaintTest, BackgroundBarImageAndFontShowInTheCells)
{
    const QColor band(0xF0, 0xF0, 0xF0), bar(48, 200, 48), red(255, 0, 0), fill(255, 200, 200);
    QList<TGridCellPaintArgs> seen;
    grid.setCellPaintHandler([&](TDBGridEh *g, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
        EXPECT_EQ(g, &grid);
        seen << cell;
        if (cell.row == 1 && cell.column == 0)
            paint.background = band;
        if (cell.row == 1 && cell.column == 1) {
            paint.barWidth = 30;
            paint.barColor = bar;
        }
        if (cell.row == 2 && cell.column == 2)
            paint.rightImage = 412;
        if (cell.row == 3 && cell.column == 1) {
            paint.background = fill;
            paint.fontColor = red;
        }
        if (cell.row == 0 && cell.column == 0)
            paint.background = band; // the current row keeps its highlight
    });
    grid.viewport()->repaint();
    const QImage img = shot();

    const QRect banded = cellRect(1, 0);
    EXPECT_GT(count(img, banded, band), banded.width() * banded.height() / 2);
    const QRect plain = cellRect(2, 0); // a cell the hook left alone
    EXPECT_EQ(count(img, plain, band), 0);

    // The bar covers 30 pixels from the left edge over the cell's height; the rest is not bar.
    const QRect barred = cellRect(1, 1);
    EXPECT_EQ(img.pixelColor(barred.left() + 2, barred.center().y()).rgb(), bar.rgb());
    EXPECT_EQ(img.pixelColor(barred.left() + 29, barred.top() + 1).rgb(), bar.rgb());
    EXPECT_NE(img.pixelColor(barred.left() + 31, barred.top() + 1).rgb(), bar.rgb());
    EXPECT_EQ(count(img, QRect(barred.left() + 31, barred.top(), barred.width() - 31, barred.height()), bar), 0);

    // The image sits at the cell's top right, 16 pixels wide; the left part stays empty.
    const QRect pictured = cellRect(2, 2);
    const QImage icon = BaseIcons().smallPixmap(412).toImage();
    ASSERT_FALSE(icon.isNull());
    const QRect iconArea(pictured.left() + pictured.width() - icon.width(), pictured.top(), icon.width(),
                         std::min(icon.height(), pictured.height()));
    const QColor empty = img.pixelColor(pictured.left() + 1, pictured.top() + 1);
    const int drawnPixels = iconArea.width() * iconArea.height() - count(img, iconArea, empty);
    EXPECT_GT(drawnPixels, 20);
    const QImage left = img.copy(QRect(pictured.left() + 1, pictured.top() + 1, 40, pictured.height() - 2));
    int uniform = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            uniform += left.pixelColor(x, y) == left.pixelColor(0, 0);
    EXPECT_EQ(uniform, left.width() * left.height());

    // Red text on light red: both colours show, the red ones inside the text.
    const QRect alert = cellRect(3, 1);
    EXPECT_GT(count(img, alert, fill), alert.width() * alert.height() / 2);
    int reddish = 0;
    for (int y = alert.top(); y <= alert.bottom(); ++y)
        for (int x = alert.left(); x <= alert.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            reddish += c.red() > 200 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_GT(reddish, 0);

    // The current row's cell keeps the selection colour instead of the asked background.
    const QRect current = cellRect(0, 0);
    EXPECT_EQ(count(img, current, band), 0);

    // Each cell is asked with its grid column, its row and its rectangle.
    bool found = false;
    for (const TGridCellPaintArgs &a : seen)
        if (a.row == 1 && a.column == 1) {
            found = true;
            EXPECT_EQ(a.rect, barred);
            EXPECT_FALSE(a.selected);
            EXPECT_NE(a.painter, nullptr);
        } else if (a.row == 0) {
            EXPECT_TRUE(a.selected);
        }
    EXPECT_TRUE(found);
}

TEST_F(GridCellPaintTest, AnOwnerDrawnCellIsLeftToTheHandler)
{
    const QColor mine(10, 20, 200);
    grid.setCellPaintHandler([&](TDBGridEh *, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
        if (cell.row == 2 && cell.column == 0) {
            cell.painter->fillRect(cell.rect, mine);
            paint.ownerDrawn = true;
        }
    });
    grid.viewport()->repaint();
    const QImage img = shot();
    const QRect r = cellRect(2, 0);
    EXPECT_EQ(count(img, r, mine), r.width() * r.height());
}

TEST_F(GridCellPaintTest, ASwatchShowsTheColourInPlaceOfTheNumberOnEveryRow)
{
    const QColor white(255, 255, 255), teal(0, 128, 128);
    grid.setCellPaintHandler([&](TDBGridEh *, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
        if (cell.column == 1 && (cell.row == 0 || cell.row == 2)) {
            paint.background = teal;
            paint.fontColor = white;
            paint.swatch = teal;
        }
    });
    grid.viewport()->repaint();
    const QImage img = shot();
    for (int row : {0, 2}) { // the current row too, whose highlight hides a background
        SCOPED_TRACE(row);
        const QRect r = cellRect(row, 1);
        EXPECT_EQ(img.pixelColor(r.center()).rgb(), teal.rgb());
        EXPECT_GT(count(img, r, teal), r.width() * r.height() / 3);
        EXPECT_EQ(count(img, r, white), 0); // no number written over it
    }
}

// A Boolean column is drawn as check boxes; the owner's painter still reaches its cells, and a
// cell it draws itself (an audited flag as its icon) carries no box.
TEST_F(GridCellPaintTest, ABooleanColumnAsksTheOwnerAndAnOwnerDrawnCellHasNoBox)
{
    TClientDataSet flags;
    defineFields(flags, {{"Name", TFieldType::WideString}, {"AuditFlag", TFieldType::Boolean}});
    appendRows(flags, {{QStringLiteral("甲"), true}, {QStringLiteral("乙"), false}});
    flags.First();
    source.setDataSet(&flags);
    grid.setColumns({MakeGridColumn(QStringLiteral("Name"), QStringLiteral("名称"), 100),
                     MakeGridColumn(QStringLiteral("AuditFlag"), QStringLiteral("审核"), 100)});
    const QColor mine(10, 20, 200);
    QList<int> askedRows;
    grid.setCellPaintHandler([&](TDBGridEh *, const TGridCellPaintArgs &cell, TGridCellPaint &paint) {
        if (cell.column != 1)
            return;
        askedRows << cell.row;
        if (cell.row == 0) {
            cell.painter->fillRect(cell.rect, mine);
            paint.ownerDrawn = true;
        }
    });
    grid.viewport()->repaint();
    const QImage img = shot();
    EXPECT_TRUE(askedRows.contains(0));
    EXPECT_TRUE(askedRows.contains(1));
    const QRect drawn = cellRect(0, 1);
    EXPECT_EQ(count(img, drawn, mine), drawn.width() * drawn.height()); // no box over it
    const QRect boxed = cellRect(1, 1);
    const QColor background = img.pixelColor(boxed.left() + 1, boxed.top() + 1);
    const QRect box = TCheckBoxCellDelegate::boxRect(boxed);
    EXPECT_LT(count(img, box, background), box.width() * box.height()); // the other row keeps its box
}
