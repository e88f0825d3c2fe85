/*
 * Checks the mapping between stored colour integers and QColor, and that theme colours resolve
 * through the application's palette rather than to fixed values.
 */
#include "platform/widgets/color.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QPalette>
#include <gtest/gtest.h>

TEST(ColorTest, StoredIntegersHoldRedInTheLowestByte)
{
    struct Case {
        TColor stored;
        int r, g, b;
    } cases[] = {
        {0x000000, 0, 0, 0},       {0x0000FF, 255, 0, 0},     {0x00FF00, 0, 255, 0},
        {0xFF0000, 0, 0, 255},     {0x182477, 0x77, 0x24, 0x18}, {0xFFFFFF, 255, 255, 255},
    };
    // The byte order runs from red up: 0x182477 holds red 0x77, green 0x24 and blue 0x18, and it
    // must survive a round trip through QColor unchanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(RGBColor(c.r, c.g, c.b), c.stored);
        const QColor q = ToQColor(c.stored);
        EXPECT_EQ(q, QColor(c.r, c.g, c.b));
        EXPECT_EQ(FromQColor(q), c.stored);
    }
    EXPECT_EQ(TColors::Red, RGBColor(255, 0, 0));
    EXPECT_EQ(TColors::Blue, RGBColor(0, 0, 255));
}

TEST(ColorTest, ThemeColoursComeFromThePalette)
{
    TestApp();
    EXPECT_TRUE(IsThemeColor(TColors::BtnFace));
    EXPECT_FALSE(IsThemeColor(TColors::White));
    const QPalette pal = QApplication::palette();
    EXPECT_EQ(ToQColor(TColors::BtnFace), pal.color(QPalette::Button));
    EXPECT_EQ(ToQColor(TColors::WindowText), pal.color(QPalette::Text));
    // ColorToRGB turns a theme colour into the plain stored value of its palette colour, here the
    // Base role.
    EXPECT_EQ(ColorToRGB(TColors::Window), FromQColor(pal.color(QPalette::Base)));
    // None maps to an invalid QColor, and an invalid QColor maps back to None.
    EXPECT_FALSE(ToQColor(TColors::None).isValid());
    EXPECT_EQ(FromQColor(QColor()), TColors::None);
}
