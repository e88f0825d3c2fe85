/*
 * Chart colours: a fixed table picked by index, and channel arithmetic that lightens or darkens a
 * colour, tells dark from light and picks white or black text for it. Each routine first turns the
 * colour into plain RGB through ColorToRGB.
 */
#include "foundation/widgets/colorpalette.h"

namespace {

constexpr TColor Palette[PaletteColorCount] = {
    RGBColor(119, 23, 24), RGBColor(21, 157, 44), RGBColor(68, 9, 104),  RGBColor(156, 73, 0),
    RGBColor(59, 110, 8),  RGBColor(31, 173, 82), RGBColor(19, 81, 120), RGBColor(73, 83, 137),
    RGBColor(13, 59, 90),  RGBColor(61, 170, 3),  RGBColor(96, 70, 10),  RGBColor(154, 0, 43),
    RGBColor(49, 149, 64), RGBColor(92, 75, 29),  RGBColor(8, 107, 78),  RGBColor(31, 137, 50),
    RGBColor(43, 80, 99),  RGBColor(158, 62, 7),  RGBColor(6, 90, 42),   RGBColor(78, 18, 106),
    RGBColor(44, 125, 60),
};

template <class F> TColor mapChannels(TColor color, F f)
{
    const TColor c = ColorToRGB(color);
    return RGBColor(f(RedOf(c)), f(GreenOf(c)), f(BlueOf(c)));
}

} // namespace

TColor GetPaletteColor(int n)
{
    // % keeps the sign of n, so a negative remainder is moved back into range: n = -1 picks the
    // last entry.
    const int i = n % PaletteColorCount;
    return Palette[i < 0 ? i + PaletteColorCount : i];
}

void SplitColorRGB(TColor color, int &red, int &green, int &blue)
{
    const TColor c = ColorToRGB(color);
    red = RedOf(c);
    green = GreenOf(c);
    blue = BlueOf(c);
}

TColor LightenColor(TColor color)
{
    // Moves each channel a third of the way to 255 in integer steps: 120 becomes 120 + 135/3 =
    // 165, and 255 stays 255.
    return mapChannels(color, [](int c) { return c + (255 - c) / 3; });
}

TColor LightenColorTimes(TColor color, int n)
{
    // An n of zero or less returns the colour unchanged.
    for (int i = 0; i < n; ++i)
        color = LightenColor(color);
    return color;
}

TColor DarkenColor(TColor color)
{
    // Two thirds of each channel, rounded down: 120 becomes 80, and repeated calls head towards 0.
    return mapChannels(color, [](int c) { return c * 2 / 3; });
}

TColor DarkenColorTimes(TColor color, int n)
{
    for (int i = 0; i < n; ++i)
        color = DarkenColor(color);
    return color;
}

bool IsDarkColor(TColor color)
{
    int r, g, b;
    SplitColorRGB(color, r, g, b);
    // This is the plain average of the channels, not a weighted brightness: (119 + 23 + 24)/3 = 55
    // counts as dark, so its text is white.
    return (r + g + b) / 3 < 127;
}

TColor GetContrastTextColor(TColor color)
{
    return IsDarkColor(color) ? RGBColor(255, 255, 255) : RGBColor(0, 0, 0);
}
