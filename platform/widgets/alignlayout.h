#pragma once
// Edge alignment of child controls: a control aligned to the top takes the full width at
// the top of its parent's client area, bottom likewise at the bottom, left and right take
// the height left between them, and the client-aligned one fills what remains. Controls
// of one edge stack in the order of their position (then creation order); hidden ones
// take no room. The parent re-aligns on every resize and whenever an aligned child is
// shown, hidden or resized, so a form that changes a panel's height needs no other call.
#include <QWidget>

enum class TAlign { None, Top, Bottom, Left, Right, Client };

void SetControlAlign(QWidget *control, TAlign align);
TAlign ControlAlign(const QWidget *control);
// Lays out the aligned children of the parent now.
void RealignControls(QWidget *parent);
