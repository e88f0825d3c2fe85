#pragma once
// Captions placed for their Chinese text (labels, buttons, check and radio boxes at fixed
// places) are cut in a longer language: "Export (F6)" in a button sized for "导出 (F6)". The
// routines here tell the width a caption needs to show its text whole on one line, and grow
// the captions of a window that lack it.
class QWidget;

// The width the caption needs to show its whole text on one line; 0 for a widget that is no
// caption, wraps its text, shows a picture or lies in a layout (the layout sizes it).
int CaptionWidthNeeded(const QWidget *caption);

// Grows every visible caption under the root narrower than its text needs, into the room
// beside it on its line (never over a sibling, never past its parent's edges): first away
// from the side its text keeps to (a right-aligned label grows to the left, a centred one
// both ways). Returns how many grew; a caption without room stays as it was.
int FitCaptionsToText(QWidget *root);
