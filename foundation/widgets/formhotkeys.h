#pragma once
// Keys of a form go to one shared handler before the focused control sees them (key
// preview). The shell installs the full handler of the screens; until then, and for the
// shared dialogs of this layer, the basic handler below serves: Escape closes the form,
// and any other key presses the first shown button or enabled clickable label, in the
// form's creation order, whose caption or hint ends with the key's text in parentheses
// (blanks removed): " (Enter)", " (Esc)", " (N)", "(F5)", "(Ctrl+F)".
#include <QString>
#include <Qt>
#include <functional>

class QWidget;

// Key name: "Enter", "Space", "End", arrows, "Del", digits, letters, F1-F12; else empty.
QString GetKeyName(int key, Qt::KeyboardModifiers modifiers = {});
// Held modifiers "Ctrl", "Shift", "Alt", then the key name, joined by "+".
QString GetShortcutText(int key, Qt::KeyboardModifiers modifiers);

using TFormHotKeyHandler = std::function<bool(QWidget *form, int key, Qt::KeyboardModifiers modifiers)>;
// Replaces the handler every form with key preview uses; returns the previous one.
TFormHotKeyHandler SetFormHotKeyHandler(TFormHotKeyHandler handler);
// Runs the installed handler (the basic one unless replaced); true when the key was used.
bool HandleFormHotKey(QWidget *form, int key, Qt::KeyboardModifiers modifiers);
bool HandleFormHotKeyBasic(QWidget *form, int key, Qt::KeyboardModifiers modifiers);

// Routes the key presses of every control of the form through HandleFormHotKey first.
// A key the handler used does not reach the control.
void InstallFormKeyPreview(QWidget *form);
// Closes a form as Escape does: a dialog is rejected, another window closed.
void CloseForm(QWidget *form);
