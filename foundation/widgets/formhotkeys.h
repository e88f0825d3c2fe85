#pragma once
// Keys of a form go to one shared handler before the focused control sees them (key
// preview). The shell installs the full handler of the screens; until then, and for the
// shared dialogs of this layer, the basic handler below serves: Escape closes the form,
// and any other key goes to the first visible control, in the form's creation order,
// whose text ends with the key's text in parentheses (blanks removed): " (Enter)",
// " (Esc)", " (N)", "(F5)", "(Ctrl+F)". A key typed into an input is left to the input
// (KeyTypesIntoFocusedInput): there only function keys, Enter, Escape and keys held with
// Ctrl or Alt reach the controls. What counts as the text, and what the control then does
// (a control in a hidden panel is never reached):
//  - button: caption or hint; pressed when it and its parents are shown and enabled;
//  - label: caption or hint; its click handler runs when it and its parents are shown and
//    enabled; a label without a click handler passes the key on;
//  - edit (plain or data-aware): placeholder text; focused when it and its parents are
//    shown;
//  - button edit: placeholder text; the key is used even when nothing happens, and unless
//    it is read-only it is focused and its button pressed;
//  - radio button: caption; the key is used, and an enabled one becomes the selected one;
//  - data grid (shown and enabled): a column title; the grid takes the focus on that
//    column, and the key is used when the grid and the column's field can be edited (then
//    a column with an ellipsis button has it pressed); over a read-only grid the walk goes
//    on.
// Shortcuts are never declared elsewhere: the caption makers below give the texts.
#include <QList>
#include <QString>
#include <Qt>
#include <functional>

class QWidget;
class TDBGridEh;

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
// A grid (an item view) with this property set true keeps Enter for itself, in its cells and
// their editors (it moves on to its next cell): the form's "(Enter)" control is not pressed.
inline constexpr const char *EnterMovesToNextCellProperty = "tesmoraEnterMovesToNextCell";
// True when the key, held with no modifier but Shift, types into the control of the form's
// window that has the focus: a character or an editing key (Delete, Backspace, Home, End,
// arrows, pages) into a writable line edit, spin or date box, combo box, text edit or open
// grid cell editor, and a character into an editable grid whose current cell it would start
// editing. Such a key is the input's, never a caption's. Enter, Escape and the function
// keys type nothing: they stay commands everywhere.
bool KeyTypesIntoFocusedInput(QWidget *form, int key, Qt::KeyboardModifiers modifiers);

// Caption makers. Each takes a counter the caller keeps (starting at 0) and advances it.
// "(F1)" ... "(F12)", then "(Shift+F2)", "(Shift+F3)", ...
QString MakeFunctionKeyCaption(int &counter);
// "(" + modifier + "+" + key + ")", the keys running 1 ... 9, 0, F2, F3, ...
QString MakeShortcutCaption(const QString &modifier, int &counter);
QString MakeCtrlKeyCaption(int &counter);
QString MakeAltKeyCaption(int &counter);
// A field of the master table (TableNo 1) gets the next Ctrl caption, one of the detail
// table (2) the next Alt caption, in text; any other table leaves text and counter alone.
void MakeTableModifierKeyCaption(int tableNo, int &counter, QString &text);
template <class F> void MakeModifierKeyCaption(const F &field, int &counter, QString &text)
{
    MakeTableModifierKeyCaption(field.TableNo, counter, text);
}

// The grid takes the focus on the column, keeping the current row; false when the column
// shows no field.
bool FocusGridColumn(TDBGridEh *grid, int column);
// The grid takes the focus on the first visible column whose title, blanks removed, ends
// with the pattern ("(F2)"); that column, or -1 when none does.
int FocusGridColumnByCaptionEnd(TDBGridEh *grid, const QString &pattern);

// One control's claim on a key, as the handler above sees it: the key's text ("F5",
// "Ctrl+F"), the control and, for a grid, the column whose title carries it (else -1).
struct TFormShortcut {
    QString key;
    QObject *control = nullptr;
    int column = -1;
};
// The key a text claims: what stands in its last parentheses, blanks removed ("保存 (F2)"
// gives "F2"); empty when the text does not end so.
QString ShortcutKeyOfText(const QString &text);
// Every claim of the form's controls in the order the handler walks them (hidden controls
// too, so that a key stays free for a control shown later).
QList<TFormShortcut> FormShortcuts(QWidget *form);

// Routes the key presses of every control of the form through HandleFormHotKey first.
// A key the handler used does not reach the control.
void InstallFormKeyPreview(QWidget *form);
// Closes a form as Escape does: a dialog is rejected, another window closed.
void CloseForm(QWidget *form);
