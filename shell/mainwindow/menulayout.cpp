/*
 * Computes the module menu's geometry in two steps that touch no widget. CalcMenuWidth picks an
 * item width and a margin for the panel width. MenuControlPlaces turns them into one rectangle per
 * control, group by group, in list order.
 */
#include "shell/mainwindow/menulayout.h"

#include <algorithm>

bool CalcMenuWidth(int controlCount, int controlsPerGroup, int panelWidth, TMenuLayout &layout)
{
    layout.itemWidth = 1;
    layout.margin = 32;
    if (controlsPerGroup <= 0 || controlCount < controlsPerGroup)
        return false;
    const int groups = controlCount / controlsPerGroup;
    do {
        // Example: panel 1000 wide, 5 groups. With margin 32: (1000 − 32) / 5 = 193, and 193 / 32
        // = 6, below 8, so the margin halves. With margin 16: 984 / 5 = 196, and 196 / 16 = 12, so
        // the loop stops there.
        layout.itemWidth = std::min((panelWidth - layout.margin) / groups, 256);
        if (layout.itemWidth / layout.margin >= 8)
            break;
        layout.margin /= 2;
    } while (layout.margin > 1);
    return true;
}

QList<QRect> MenuControlPlaces(const QList<QRect> &current, int perGroup, const TMenuLayout &layout)
{
    QList<QRect> out = current;
    if (perGroup <= 0)
        return out;
    // The spacer after each image is a quarter of the margin wide: margin 16 gives 4, margin 2
    // gives 0.
    const int quarter = layout.margin / 4;
    for (int i = 0; i < out.size(); ++i) {
        const int g = i / perGroup;
        const int k = i % perGroup;
        QRect &r = out[i];
        const int groupEnd = (g + 1) * layout.itemWidth;
        if (k == 0) {
            r.moveLeft(g * layout.itemWidth + layout.margin);
        } else if (k == 1) {
            r.moveLeft(out[i - 1].right() + 1);
            r.setWidth(quarter);
        } else if (k == 2) {
            r.moveLeft(out[i - 1].right() + 1);
            r.setWidth(groupEnd - r.left());
        } else {
            // The badge sits on the image's top-right corner, off the caption's text.
            const QRect &image = out[i - k];
            const int right = std::min(image.right() + 1 + BadgeOverhang, out[i - k + 2].left());
            r.moveTopLeft(QPoint(right - r.width(), image.top() - BadgeOverhang));
        }
    }
    return out;
}
