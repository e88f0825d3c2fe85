// The arithmetic of the pop-up windows: display time, fitting, the flight, and the cells
// and placement of the pop-up button list.
#include "shell/popups/popupgeometry.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QFont>
#include <gtest/gtest.h>

#include <cmath>

TEST(FloatMessageSeconds, GrowWithTheTextUnlessGiven)
{
    const struct {
        int length;
        int keep;
        int seconds;
    } cases[] = {
        {52, 0, 10}, {10, 0, 6}, {0, 0, 5}, {2, 0, 5}, {3, 0, 6}, {32, 0, 8}, {41, 0, 8}, {42, 0, 9},
        {500, 0, 54}, {52, 3, 3}, {10, -1, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        // Each character is one string element, so the length counts characters. A positive keep
        // is returned as given (52 with keep 3 gives 3). A zero or negative keep derives the time
        // from the length, never below five seconds in this table.
        EXPECT_EQ(FloatMessageSeconds(QString(c.length, QChar(u'好')), c.keep), c.seconds);
    }
}

TEST(NarrowestWidth, KeepsTheLineCountAtTheSmallestWidth)
{
    // A text of 1000 pixels in one run: lines = ceiling(1000 / width).
    const auto lines = [](int w) { return w <= 0 ? 1000000 : (1000 + w - 1) / w; };
    const struct {
        int width;
        int narrowest;
    } cases[] = {{1200, 1000}, {1000, 1000}, {760, 500}, {400, 334}, {999, 500}, {1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // NarrowestWidth is given the line count at the starting width and finds the smallest
        // width with the same count. At 760 the text takes 2 lines; 500 still gives 2 while 499
        // gives 3, so the result is 500. At 400 it takes 3 lines, and the narrowest is 334 because
        // 333 needs 4.
        const int n = NarrowestWidth(c.width, lines(c.width), lines);
        EXPECT_EQ(n, c.narrowest);
        EXPECT_EQ(lines(n), lines(c.width));
        EXPECT_GT(lines(n - 1), lines(c.width));
    }
    // A zero width with zero lines yields zero.
    EXPECT_EQ(NarrowestWidth(0, 0, lines), 0);
}

TEST(WrappedLineCount, CountsParagraphsAndWraps)
{
    // Font measurement needs a Qt application object, so one exists before any QFont is measured.
    TestApp();
    QFont font;
    font.setPointSize(18);
    EXPECT_EQ(WrappedLineCount(QString(), font, 500), 0);
    EXPECT_EQ(WrappedLineCount(QStringLiteral("保存成功"), font, 2000), 1);
    // The empty middle paragraph counts as its own line, giving 3, while the trailing line break
    // in the next case adds none.
    EXPECT_EQ(WrappedLineCount(QStringLiteral("第一行\r\n\r\n第三行"), font, 2000), 3);
    EXPECT_EQ(WrappedLineCount(QStringLiteral("一行\r\n"), font, 2000), 1);
    const QString longText(60, QChar(u'字'));
    const int wide = WrappedLineCount(longText, font, 2000);
    const int narrow = WrappedLineCount(longText, font, 200);
    EXPECT_EQ(wide, 1);
    EXPECT_GT(narrow, 3);
    // Even a width below one character breaks the text rather than losing it.
    EXPECT_EQ(WrappedLineCount(QStringLiteral("abc"), font, 0), 3);
}

TEST(FlightStep, FliesOnePixelPerTickAlongTheLongerWayAndShrinks)
{
    const struct {
        QRect orig, dest;
    } cases[] = {
        {QRect(100, 100, 400, 80), QRect(300, 150, 100, 20)}, // mostly right
        {QRect(100, 500, 400, 80), QRect(140, 100, 100, 20)}, // mostly up
        {QRect(500, 100, 200, 40), QRect(100, 100, 400, 80)}, // left, growing
        {QRect(100, 100, 200, 40), QRect(100, 300, 100, 20)}, // straight down
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orig.x() * 1000 + c.orig.y());
        // There is one tick per pixel along the longer axis: the first case moves 200 across and
        // 50 down, so it takes 200 ticks.
        const int ticks = std::max(std::abs(c.dest.x() - c.orig.x()), std::abs(c.dest.y() - c.orig.y()));
        QPoint at = c.orig.topLeft();
        TFlightStep s;
        int n = 0;
        do {
            s = FlightStep(c.orig, c.dest, at);
            // Never beyond the destination on either axis.
            EXPECT_LE(std::abs(s.topLeft.x() - c.orig.x()), std::abs(c.dest.x() - c.orig.x()));
            EXPECT_LE(std::abs(s.topLeft.y() - c.orig.y()), std::abs(c.dest.y() - c.orig.y()));
            // Only flights longer than 10 ticks check the size, and only at tick ticks / 2.
            if (++n == ticks / 2 && ticks > 10) {
                // Halfway the size is halfway too.
                EXPECT_NEAR(s.clientSize.width(), (c.orig.width() + c.dest.width()) / 2.0, 2);
                EXPECT_NEAR(s.clientSize.height(), (c.orig.height() + c.dest.height()) / 2.0, 2);
            }
            // Each step starts from the position the previous step returned.
            at = s.topLeft;
        } while (!s.done && n < 10000);
        EXPECT_EQ(n, ticks);
        EXPECT_EQ(s.topLeft, c.dest.topLeft());
        EXPECT_EQ(s.clientSize, c.dest.size());
    }
}

TEST(FlightStep, ADestinationAtTheStartEndsAtOnce)
{
    // The start already equals the destination's top left, so the first call reports done even
    // though the sizes differ.
    const TFlightStep s = FlightStep(QRect(50, 60, 300, 40), QRect(50, 60, 100, 20), QPoint(50, 60));
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.topLeft, QPoint(50, 60));
}

TEST(PopupCells, FillGrowingSquares)
{
    // Indexes 0 to 3 fill a 2 by 2 square. Indexes 4 to 8 widen it to 3 by 3, going down column 2
    // and then across row 2. Index 9 opens column 3.
    const QPoint expected[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 0}};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PopupCellColumnRow(i), expected[i]);
    }
    // Cells are 88 by 36 with a 2 pixel margin: index 4 sits in column 2, so x = 2 + 2 × 88 = 178.
    // The text variant shifts by 8 on both axes.
    EXPECT_EQ(PopupCellRect(4, false), QRect(178, 2, 88, 36));
    EXPECT_EQ(PopupCellRect(4, true), QRect(186, 10, 88, 36));
}

TEST(PopupCells, ShownCellsAndClientSize)
{
    const struct {
        int entries, made;
        std::vector<int> shown;
        QSize size;
    } cases[] = {
        {5, 5, {0, 1, 2, 3, 4}, QSize(268, 76)},
        {2, 5, {0, 2}, QSize(92, 76)}, // one above the other once a third cell exists
        {2, 2, {0, 1}, QSize(180, 40)},
        {1, 5, {0}, QSize(92, 40)},
        {9, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, QSize(268, 112)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entries * 100 + c.made);
        // Five cells span 3 columns and 2 rows: 2 + 3 × 88 + 2 = 268 wide and 2 + 2 × 36 + 2 = 76
        // high. With 2 entries of 5 made, the second shown cell is index 2, directly under index
        // 0, giving 92 by 76.
        EXPECT_EQ(ShownPopupCells(c.entries, c.made), c.shown);
        EXPECT_EQ(PopupClientSize(c.shown, false), c.size);
    }
    // Text cells sit 8 pixels further in, and the window grows with them.
    EXPECT_EQ(PopupClientSize({0, 1}, true), QSize(188, 48));
}

TEST(PopupPlacement, BesideTheControlOrUnderTheCursor)
{
    const QRect screen(0, 0, 1280, 800);
    const QRect work(0, 0, 1280, 760);
    const QSize win(268, 76);
    // The cursor cases centre these cells under the cursor: cell 0's centre is at (2 + 44, 2 + 18)
    // = (46, 20) and cell 3's at (134, 56).
    const QRect cell0 = PopupCellRect(0, false);
    const QRect cell3 = PopupCellRect(3, false);
    const struct {
        const char *name;
        bool centred;
        QRect control;
        QPoint cursor;
        QRect reference;
        QPoint expected;
    } cases[] = {
        {"right of the control", false, QRect(100, 200, 80, 30), {}, {}, QPoint(178, 200)},
        {"near the right edge: below, flush right", false, QRect(1150, 200, 80, 30), {}, {}, QPoint(1012, 228)},
        {"at the right edge and the bottom: above", false, QRect(1150, 700, 80, 30), {}, {}, QPoint(1012, 626)},
        {"cursor on cell 0", true, {}, QPoint(400, 300), cell0, QPoint(400 - 46, 300 - 20)},
        {"cursor on cell 3", true, {}, QPoint(400, 300), cell3, QPoint(400 - 134, 300 - 56)},
        {"centred near the right edge: kept on screen", true, {}, QPoint(1270, 300), cell0, QPoint(1012, 280)},
    };
    // Beside a control, the window's left edge sits 2 pixels left of the control's right edge, so
    // 180 gives 178. If 268 pixels do not fit on the 1280 screen, the window goes below, flush
    // right at 1280 − 268 = 1012, with y at 230 − 2. If that passes the work area's bottom at 760,
    // it goes above, at 700 − 76 + 2 = 626. A centred window at 1270 − 46 would pass the right
    // edge, so x is clamped to 1012.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPopupPlacementInput in;
        in.windowSize = win;
        in.alignCenter = c.centred;
        in.cursor = c.cursor;
        in.referenceCell = c.reference;
        in.control = c.control;
        in.screen = screen;
        in.workArea = work;
        EXPECT_EQ(PopupListPosition(in), c.expected);
    }
    // Centring uses cell 0 as the reference with 3 cells, and cell 3 with 4.
    EXPECT_EQ(PopupReferenceCell(3), 0);
    EXPECT_EQ(PopupReferenceCell(4), 3);
}
