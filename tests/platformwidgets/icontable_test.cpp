/*
 * Checks the shared icon table from BaseIcons() against what the screens ask of it: each number
 * from 0 to count() - 1 gives a 32-pixel square picture and numbers outside that range give null
 * pictures. Consecutive numbers from a base give normal, hot, disabled and repeated forms, which
 * are told apart by their mean saturation. Small pictures come back from a cache, and the logo is
 * checked only for its size and for having enough painted pixels.
 */
#include "platform/widgets/icontable.h"
#include "tests/platformwidgets/widgettesting.h"

#include <gtest/gtest.h>

class IconTableTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

TEST_F(IconTableTest, EveryNumberShowsA32PixelPicture)
{
    const TIconTable &icons = BaseIcons();
    // The table must hold at least 1116 pictures, and ASSERT stops the loop at the first bad
    // number, which the streamed n reports.
    EXPECT_GE(icons.count(), 1116);
    for (int n = 0; n < icons.count(); ++n) {
        const QPixmap pm = icons.pixmap(n);
        ASSERT_FALSE(pm.isNull()) << n;
        ASSERT_EQ(pm.size(), QSize(32, 32)) << n;
    }
    // The three numbers are -1, count() (one past the last), and 5000; each must give a null
    // picture at both sizes.
    for (int n : {-1, icons.count(), 5000}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(icons.pixmap(n).isNull());
        EXPECT_TRUE(icons.smallPixmap(n).isNull());
    }
}

// The numbers the screens name show their symbol, not a drawn tile.
TEST_F(IconTableTest, NamedNumbersShowTheirSymbols)
{
    for (int n : {4, 5, 8, 12, 16, 17, 24, 28, 44, 48, 49, 50, 52, 72, 88, 92, 104, 108, 152, 156, 224, 600, 1056, 1092}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(BaseIcons().hasSymbol(n));
    }
    // Number 1000 has no symbol, so it stands for a drawn tile in the group test below.
    EXPECT_FALSE(BaseIcons().hasSymbol(1000));
    // Different symbols look different.
    EXPECT_NE(BaseIcons().pixmap(16).toImage(), BaseIcons().pixmap(48).toImage());
    EXPECT_NE(BaseIcons().pixmap(152).toImage(), BaseIcons().pixmap(224).toImage());
}

// Averages the HSV saturation (0 to 255) over pixels with nonzero alpha only, so a transparent
// background does not pull the mean down. For example, two opaque pixels with saturations 0 and
// 100 give 50, and a fully transparent image gives 0 rather than a division by zero.
static double meanSaturation(const QImage &img)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 0) {
                sum += c.hsvSaturation();
                ++n;
            }
        }
    return n ? sum / n : 0;
}

// n + 1 is the hot form (lighter), n + 2 the disabled form (grey), n + 3 the symbol again.
TEST_F(IconTableTest, GroupsOfFourGiveHotAndDisabledForms)
{
    for (int base : {16, 48, 1000}) {
        SCOPED_TRACE(base);
        const QImage normal = BaseIcons().pixmap(base).toImage();
        const QImage hot = BaseIcons().pixmap(base + 1).toImage();
        const QImage disabled = BaseIcons().pixmap(base + 2).toImage();
        EXPECT_NE(normal, hot);
        // A normal form must be clearly coloured (mean above 20) for its disabled form's near-zero
        // mean to show real greying.
        EXPECT_GT(meanSaturation(normal), 20.0);
        EXPECT_LT(meanSaturation(disabled), 1.0);
        // The fourth number of a group repeats the first picture exactly.
        EXPECT_EQ(BaseIcons().pixmap(base + 3).toImage(), normal);
    }
}

TEST_F(IconTableTest, SmallPicturesAreMadeOnceAndLogoIsDrawn)
{
    const QPixmap a = BaseIcons().smallPixmap(156);
    const QPixmap b = BaseIcons().smallPixmap(156);
    EXPECT_EQ(a.size(), QSize(16, 16));
    // An equal cacheKey means the second call returned the stored picture instead of drawing a new
    // one.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    const QImage logo = DrawTesmoraLogo().toImage();
    EXPECT_EQ(logo.size(), QSize(64, 32));
    int painted = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            painted += logo.pixelColor(x, y).alpha() > 0;
    // More than 300 of the logo's 2048 pixels must be painted, so a blank logo fails.
    EXPECT_GT(painted, 300);
}
