#pragma once
// The shell's part of the shared form key handler. On top of the basic handler (Escape
// closes, a key presses the control whose caption ends in that key):
//  - on a window that is not modal, Ctrl+Tab lists the recent modules and Ctrl with a
//    Windows key brings the home map to the front. Many Linux desktops take the Windows
//    key (Super) for themselves, so that shortcut often never reaches the program; the
//    home map's tab stays one click away;
//  - Ctrl+Shift+Alt+T in the main window, or in any other window of the program that is
//    not modal (a map's window, the pending approvals), opens the developer test bench
//    ("frmTest") in the main window, only in development mode or for a system employee;
//  - keys in the main window belong to the module screen that holds the focus: Escape
//    closes that screen, never the main window.
class TAppContext;
class QWidget;

void InstallShellHotKeys(TAppContext &context);
void UninstallShellHotKeys();
// The handler itself (tests call it directly).
bool HandleShellHotKey(TAppContext &context, QWidget *form, int key, int modifiers);
