/*
 * Sets window flags for fixed-size dialogs before their first show. SetFixedDialogSize combines
 * the framed flags with a fixed size.
 */
#include "platform/widgets/fixeddialog.h"

#include <QWidget>

void SetFixedDialogFlags(QWidget *dialog, bool withFrame)
{
    if (!dialog)
        return;
    const Qt::WindowFlags now = dialog->windowFlags();
    if (!(now & Qt::Window) || dialog->isVisible())
        return;
    constexpr Qt::WindowFlags buttons = Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowFullscreenButtonHint | Qt::WindowContextHelpButtonHint;
    // Qt drops "frameless" from flags that ask for title buttons: the two are never mixed.
    const Qt::WindowFlags wanted =
        withFrame ? (now & ~(buttons | Qt::FramelessWindowHint)) | Qt::CustomizeWindowHint |
                        Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  : (now & ~(buttons | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)) |
                        Qt::FramelessWindowHint;
    // Comparing first skips the setWindowFlags call when the flags already match.
    if (wanted != now)
        dialog->setWindowFlags(wanted);
}

void SetFixedDialogSize(QWidget *dialog, int width, int height)
{
    if (!dialog)
        return;
    // Flags go on before the size, because SetFixedDialogFlags does nothing once the dialog is
    // visible.
    SetFixedDialogFlags(dialog);
    dialog->setFixedSize(width, height);
}
