/*
 * Checks the fixed color palette, which repeats every 21 entries so 44 maps to 44 - 42 = 2, and
 * the lighten, darken and contrast arithmetic.
 */
#include "foundation/widgets/colorpalette.h"

#include <gtest/gtest.h>

TEST(ColorPaletteTest, PaletteWrapsAroundTwentyOne)
{
    EXPECT_EQ(GetPaletteColor(0), RGBColor(119, 23, 24));
    EXPECT_EQ(GetPaletteColor(20), RGBColor(44, 125, 60));
    EXPECT_EQ(GetPaletteColor(21), GetPaletteColor(0));
    EXPECT_EQ(GetPaletteColor(44), GetPaletteColor(2));
    EXPECT_EQ(GetPaletteColor(44), RGBColor(68, 9, 104));
}

TEST(ColorPaletteTest, LightenDarkenContrast)
{
    // Lightening moves each channel a third of the way to 255, truncated: 30 + 225 / 3 = 105 and
    // 254 + 1 / 3 stays 254. Darkening keeps two thirds, truncated: 31 × 2 / 3 = 20.67 becomes 20.
    struct Case {
        const char *what;
        TColor in, out;
    } lighten[] = {{"black", RGBColor(0, 0, 0), RGBColor(85, 85, 85)},
                   {"white", RGBColor(255, 255, 255), RGBColor(255, 255, 255)},
                   {"mixed", RGBColor(30, 120, 254), RGBColor(105, 165, 254)}},
      darken[] = {{"white", RGBColor(255, 255, 255), RGBColor(170, 170, 170)},
                  {"black", RGBColor(0, 0, 0), RGBColor(0, 0, 0)},
                  {"mixed", RGBColor(31, 173, 82), RGBColor(20, 115, 54)}};
    for (const Case &c : lighten) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LightenColor(c.in), c.out);
    }
    for (const Case &c : darken) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DarkenColor(c.in), c.out);
    }
    // Repeated steps compound: 255 becomes 170 then 113, and 0 becomes 85 then 85 + 170 / 3 = 141;
    // zero steps leave the color unchanged.
    EXPECT_EQ(DarkenColorTimes(RGBColor(255, 255, 255), 2), RGBColor(113, 113, 113));
    EXPECT_EQ(LightenColorTimes(RGBColor(0, 0, 0), 2), RGBColor(141, 141, 141));
    EXPECT_EQ(DarkenColorTimes(RGBColor(9, 9, 9), 0), RGBColor(9, 9, 9));

    // Mean below 127 is dark: (31 + 173 + 82) / 3 = 95.
    EXPECT_EQ(GetContrastTextColor(GetPaletteColor(5)), RGBColor(255, 255, 255));
    // The mean is truncated: 380 / 3 = 126.67 becomes 126, which counts as dark.
    EXPECT_TRUE(IsDarkColor(RGBColor(126, 126, 128)));  // mean 126
    EXPECT_FALSE(IsDarkColor(RGBColor(127, 127, 127))); // mean 127
    EXPECT_EQ(GetContrastTextColor(RGBColor(200, 200, 200)), RGBColor(0, 0, 0));
    int r, g, b;
    SplitColorRGB(RGBColor(1, 2, 3), r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
}
