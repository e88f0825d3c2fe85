#pragma once
// How the main window's module menu spreads its groups over the title panel's width.
#include <QList>
#include <QRect>

struct TMenuLayout {
    int margin = 32;
    int itemWidth = 1;
};

// Item width := (width − margin) div groups, at most 256, trying margins 32, 16, 8, 4, 2
// until item width div margin reaches 8; the item width of margin 2 is kept even when the
// margin ends at 1. False (layout untouched but reset to 1 and 32) when there is not one
// whole group.
bool CalcMenuWidth(int controlCount, int controlsPerGroup, int panelWidth, TMenuLayout &layout);

// How far a badge reaches beyond its image's right and top edges.
inline constexpr int BadgeOverhang = 4;

// The place of every menu control: for control i of group g = i div perGroup and place
// k = i mod perGroup: the image at g × item width + margin; the spacer and the caption
// follow it, the caption reaching to the group's end; the badge parts sit on the image's
// top-right corner (reaching BadgeOverhang beyond its right and top edges, never past the
// caption's left edge), where they cover no caption. `current` gives each control's present geometry (its width, top and
// height are kept where the rule does not set them).
QList<QRect> MenuControlPlaces(const QList<QRect> &current, int perGroup, const TMenuLayout &layout);
