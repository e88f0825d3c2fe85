#pragma once
// Colours as data and ini files store them: one 32-bit integer with red in the lowest
// byte, green in the next and blue in the third (BGR order when written in hex). Values
// with the high byte 0xFF name a colour of the desktop theme (button face, window text...)
// instead of a fixed one. Every conversion between these integers and QColor goes through
// this file.
#include <QColor>
#include <cstdint>

using TColor = int32_t;

namespace TColors {
inline constexpr TColor Black = 0x000000;
inline constexpr TColor Maroon = 0x000080;
inline constexpr TColor Green = 0x008000;
inline constexpr TColor Olive = 0x008080;
inline constexpr TColor Navy = 0x800000;
inline constexpr TColor Purple = 0x800080;
inline constexpr TColor Teal = 0x808000;
inline constexpr TColor Gray = 0x808080;
inline constexpr TColor Silver = 0xC0C0C0;
inline constexpr TColor Red = 0x0000FF;
inline constexpr TColor Lime = 0x00FF00;
inline constexpr TColor Yellow = 0x00FFFF;
inline constexpr TColor Blue = 0xFF0000;
inline constexpr TColor Fuchsia = 0xFF00FF;
inline constexpr TColor Aqua = 0xFFFF00;
inline constexpr TColor White = 0xFFFFFF;
// Theme colours: 0xFF000000 plus the theme's colour number.
inline constexpr TColor ScrollBar = int32_t(0xFF000000u);
inline constexpr TColor Window = int32_t(0xFF000005u);
inline constexpr TColor WindowText = int32_t(0xFF000008u);
inline constexpr TColor BtnFace = int32_t(0xFF00000Fu);
inline constexpr TColor Highlight = int32_t(0xFF00000Du);
inline constexpr TColor HighlightText = int32_t(0xFF00000Eu);
inline constexpr TColor BtnShadow = int32_t(0xFF000010u);
inline constexpr TColor GrayText = int32_t(0xFF000011u);
inline constexpr TColor BtnText = int32_t(0xFF000012u);
inline constexpr TColor InfoBk = int32_t(0xFF000018u);
inline constexpr TColor None = 0x1FFFFFFF;
inline constexpr TColor Default = 0x20000000;
} // namespace TColors

// Fixed colour from its red, green and blue bytes.
constexpr TColor RGBColor(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }

bool IsThemeColor(TColor c);
// A fixed colour as it stands; a theme colour through the application palette.
// None and Default give an invalid QColor.
QColor ToQColor(TColor c);
// The fixed value of a QColor (alpha dropped).
TColor FromQColor(const QColor &c);
// A theme colour resolved to its fixed value; a fixed one unchanged.
TColor ColorToRGB(TColor c);
