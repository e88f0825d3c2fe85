#pragma once
// Sizes of the code-built log-in dialogs that follow their texts: a caption that is short
// in Chinese can be three times as long in another language.
class QWidget;

// The width the control's text needs on one line, with the control's margins.
int TextWidthNeeded(const QWidget *control);
// Widens the control (a label, a check box, a button) to its text's width when it is
// narrower, never narrows it, and keeps a label's text on one line; answers its right edge
// (x + width) afterwards.
int FitToText(QWidget *control);
// The right edge (x + width) of the widest direct child control of the panel.
int RightmostChildEdge(const QWidget *panel);
