#include "shell/mainwindow/menulayout.h"

#include <gtest/gtest.h>

TEST(MenuLayoutTest, ItemWidthAndMarginFollowTheWidth)
{
    struct Case {
        const char *what;
        int controls, perGroup, width;
        bool ok;
        int margin, itemWidth;
    } cases[] = {
        // 242 with margin 32 fails the ratio 8 (242 div 32 = 7); margin 16 gives 246.
        {"four groups on 1000 px", 20, 5, 1000, true, 16, 246},
        {"wide panel caps the item at 256", 10, 5, 3000, true, 32, 256},
        // 2 groups on 100 px: 34 (margin 32), 42 (16), 46 (8), then 48 with margin 4 passes.
        {"a smaller margin passes", 10, 5, 100, true, 4, 48},
        // 2 groups on 30 px: -1, 7, 11, 13, 14 (margin 2): never 8 times the margin, so the
        // width of margin 2 stays with margin 1.
        {"no margin reaches the ratio", 10, 5, 30, true, 1, 14},
        {"fewer controls than one group", 4, 5, 1000, false, 32, 1},
        {"no controls per group", 10, 0, 1000, false, 32, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMenuLayout layout;
        layout.margin = 99;
        layout.itemWidth = 99;
        EXPECT_EQ(CalcMenuWidth(c.controls, c.perGroup, c.width, layout), c.ok);
        EXPECT_EQ(layout.margin, c.margin);
        EXPECT_EQ(layout.itemWidth, c.itemWidth);
    }
}

TEST(MenuLayoutTest, ControlsOfEachGroupSitInTheirItem)
{
    // Two groups of five: image 32 wide, spacer, caption, badge shape, badge label.
    QList<QRect> current;
    for (int g = 0; g < 2; ++g)
        current << QRect(0, 14, 32, 32) << QRect(0, 10, 16, 40) << QRect(0, 10, 112, 40) << QRect(0, 10, 24, 24)
                << QRect(0, 10, 24, 24);
    TMenuLayout layout;
    layout.margin = 16;
    layout.itemWidth = 246;
    const QList<QRect> places = MenuControlPlaces(current, 5, layout);
    ASSERT_EQ(places.size(), 10);
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const QRect image = places[g * 5], spacer = places[g * 5 + 1], caption = places[g * 5 + 2];
        EXPECT_EQ(image.left(), g * 246 + 16);
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(spacer.left(), image.right() + 1);
        EXPECT_EQ(spacer.width(), 16 / 4);
        EXPECT_EQ(caption.left(), spacer.right() + 1);
        EXPECT_EQ(caption.right() + 1, (g + 1) * 246); // the caption reaches the item's end
        EXPECT_EQ(caption.top(), 10); // tops and heights stay
        // The badge (shape and count) sits on the image's top-right corner and leaves the
        // caption's text free: it ends before the caption's first character.
        for (int k : {3, 4}) {
            const QRect badge = places[g * 5 + k];
            EXPECT_EQ(badge.size(), QSize(24, 24));
            EXPECT_TRUE(badge.contains(QPoint(image.right(), image.top()))) << k;
            EXPECT_LT(badge.right(), caption.left()) << k;
            EXPECT_LT(badge.top(), image.top()) << k;
        }
    }
}
