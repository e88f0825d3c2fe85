#pragma once
// Dialogs whose size is fixed: a window manager offers no maximise (nor minimise) button on
// them, only the title and the close button.
class QWidget;

// The window flags of a fixed-size dialog, its window type kept: with a frame, the title and
// the close button and no maximise or minimise button (under X11 Qt passes this on as the
// Motif hints that window managers read); without one, no frame at all. A dialog placed
// inside another window is left alone, and so is one on screen (new flags would hide it):
// the flags are set before the first show.
void SetFixedDialogFlags(QWidget *dialog, bool withFrame = true);
// Fixes the dialog's size and gives it the framed flags above.
void SetFixedDialogSize(QWidget *dialog, int width, int height);
