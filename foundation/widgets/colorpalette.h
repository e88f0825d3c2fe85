#pragma once
// The fixed palette of 21 dark colours of tiles and grid rows, and the lighten, darken and
// contrast rules applied to them.
#include "platform/widgets/color.h"

inline constexpr int PaletteColorCount = 21;

// Entry n mod 21 (n >= 0; a negative n counts from the start as well).
TColor GetPaletteColor(int n);
void SplitColorRGB(TColor color, int &red, int &green, int &blue);
// Each channel c becomes c + (255 - c) div 3.
TColor LightenColor(TColor color);
TColor LightenColorTimes(TColor color, int n);
// Each channel c becomes c * 2 div 3.
TColor DarkenColor(TColor color);
TColor DarkenColorTimes(TColor color, int n);
// Mean of the channels below 127.
bool IsDarkColor(TColor color);
// White on a dark colour, black otherwise.
TColor GetContrastTextColor(TColor color);
