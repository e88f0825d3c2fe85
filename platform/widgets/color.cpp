/*
 * Converts the stored colour integers to QColor and back, looking up theme colours in the
 * application palette each time one is resolved.
 */
#include "platform/widgets/color.h"

#include <QApplication>
#include <QPalette>

bool IsThemeColor(TColor c)
{
    return (uint32_t(c) & 0xFF000000u) == 0xFF000000u;
}

static QColor themeColor(TColor c)
{
    const QPalette pal = QApplication::palette();
    // Only the low byte picks the palette role; for example BtnFace 0xFF00000F gives 0x0F and so
    // the Button role.
    switch (uint32_t(c) & 0xFFu) {
    case 0x05: return pal.color(QPalette::Base);
    case 0x08: return pal.color(QPalette::Text);
    case 0x0D: return pal.color(QPalette::Highlight);
    case 0x0E: return pal.color(QPalette::HighlightedText);
    case 0x10: return pal.color(QPalette::Dark);
    case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return pal.color(QPalette::ButtonText);
    case 0x18: return pal.color(QPalette::ToolTipBase);
    // Any theme number not listed falls back to the button face, so ScrollBar (low byte 0) also
    // resolves to the Button role.
    case 0x0F:
    default: return pal.color(QPalette::Button);
    }
}

QColor ToQColor(TColor c)
{
    // Checked before the theme test: neither None nor Default has a high byte of 0xFF, so without
    // this check both would be read as fixed RGB values.
    if (c == TColors::None || c == TColors::Default)
        return {};
    if (IsThemeColor(c))
        return themeColor(c);
    // For example Red 0x0000FF gives RedOf 255, GreenOf 0 and BlueOf 0, which is QColor(255, 0,
    // 0).
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

TColor FromQColor(const QColor &c)
{
    if (!c.isValid())
        return TColors::None;
    // toRgb converts HSV or other specs first, so the red, green and blue bytes are valid for any
    // valid colour.
    const QColor rgb = c.toRgb();
    return RGBColor(rgb.red(), rgb.green(), rgb.blue());
}

TColor ColorToRGB(TColor c)
{
    // The result depends on the palette at the time of the call, so it can differ after a theme
    // change.
    return IsThemeColor(c) ? FromQColor(themeColor(c)) : c;
}
