#pragma once
// Helpers on controls used by every screen: visibility and enabled tests up the parent
// chain, the mouse pointer, reading and writing the value of any input control with its
// change handler held back, one handler for all inputs of a panel, highlighting.
#include "platform/widgets/controlevents.h"

#include <QPoint>
#include <QString>
#include <functional>

class QObject;
class QWidget;
class TButtonEdit;

// A control that is visible and enabled by its own flags (not its parents').
// Centres a form at a point of the screen, kept inside that screen's work area, so that no
// window is ever placed where the user cannot reach it.
void PlaceFormCentredAt(QWidget *form, int x, int y);
bool IsControlVisibleEnabled(const QObject *control);
// The control and every parent up to its window are visible and enabled.
bool IsControlShown(const QWidget *control);
void GetControlScreenPos(const QWidget *control, int &x, int &y);
void GetMousePos(QPoint &point);
// The control's window is the active one and the pointer lies strictly inside the control.
bool IsMouseOverControl(const QWidget *control);
// Whether the program may move the pointer on this display (X11 and the offscreen test
// display; not Wayland, which refuses it).
bool CanMoveMousePointer();
// Moves the pointer to the control's centre where the display allows it; elsewhere nothing.
void SetCursorToControl(const QWidget *control);

// When the sender's tag holds a check box: that box takes the sender's checked state,
// without running its own click handler, and is highlighted when checked.
void GeneralDBCheckBoxOnClick(QObject *sender);

// Edits, button edits and combo boxes: text not empty; date edits: the text reads as a
// date; data-bound check boxes: checked. isInput tells whether the control is one of
// these kinds.
bool ControlHasValue(const QObject *control, bool &isInput);
// Every direct child input of the panel gets the handler: edits, button edits, date edits
// and combo boxes as change handler, check boxes and radio groups as click handler.
void SetPanelInputHandler(QWidget *panel, const TNotifyEvent &handler);
// Check boxes: true and their state; other controls false.
bool GetCheckBoxChecked(const QObject *control, bool &checked);
// Writes a value as text into any input control: edits and combo boxes take the text,
// check boxes the text read as a Boolean ("false", "0", "否", empty: false), radio groups
// the text as an item number (-1 for none or no number). Unless fireEvents is set, the
// control's change or click handler is held back meanwhile. False for other controls.
bool SetControlValue(QObject *control, const QString &text, bool fireEvents);
// A button edit's key (tag) and text, its change handler held back unless fireChange.
bool SetButtonEditValue(QObject *control, qint64 key, const QString &text, bool fireChange);
// The key of the chosen entry of a keyed combo box, or the value of the chosen item of a
// data-bound radio group; empty otherwise.
QString GetComboKeyItem(const QObject *control);
// Highlights an input (green) or gives it its normal background back.
void SetControlHighlight(QWidget *control, bool on);
// Waits n milliseconds while window messages are handled: a local event loop ended by a
// timer (the screen stays responsive and no time is spent in a busy loop).
void Delay(int n);

// A node of a singly linked list of values.
template <class Node, class Value> bool FindListNode(Node *first, const Value &value, Node *&found)
{
    for (Node *n = first; n; n = n->next)
        if (n->value == value) {
            found = n;
            return true;
        }
    return false;
}

// Runs onResize after every size change of the watched widget (for as long as it lives).
void WatchResize(QWidget *watched, std::function<void()> onResize);
