#pragma once
// Event handlers as properties of a control, the way the screens wire run-time controls:
// one click, change, key-down and button-click handler per control, which can be read,
// detached and put back (a value written by code must not look like a user's edit).
//
// Which Qt signal feeds which handler:
//   click:        push buttons, labels, panels, pictures (on click); check boxes (whenever
//                 the checked state changes, by the user or by code); radio groups (when the
//                 chosen item changes); radio buttons (when chosen)
//   change:       line edits, button edits, date edits (text changes, also by code); combo
//                 boxes (the selected entry changes); memos (text changes)
//   button click: button edits and date edits (main button), combo boxes (edit button)
//   key down:     any widget, before the widget handles the key; setting key to 0 eats it
// Handlers run guarded: an exception is reported, never passed into Qt.
#include <QObject>
#include <QPointer>
#include <functional>

using TNotifyEvent = std::function<void(QObject *sender)>;
using TKeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;

void SetOnClick(QObject *control, TNotifyEvent handler);
TNotifyEvent OnClick(const QObject *control);
void SetOnChange(QObject *control, TNotifyEvent handler);
TNotifyEvent OnChange(const QObject *control);
void SetOnButtonClick(QObject *control, TNotifyEvent handler);
TNotifyEvent OnButtonClick(const QObject *control);
void SetOnKeyDown(QObject *control, TKeyEvent handler);
TKeyEvent OnKeyDown(const QObject *control);

// Calls the control's click handler with the control as sender; false when it has none.
bool CallOnClick(QObject *control);

// Detaches one handler for the life of the scope and puts it back afterwards, also when
// an exception leaves the scope.
class THeldEvent {
public:
    enum Kind { Click, Change };
    THeldEvent(QObject *control, Kind kind);
    ~THeldEvent();
    THeldEvent(const THeldEvent &) = delete;
    THeldEvent &operator=(const THeldEvent &) = delete;

private:
    QPointer<QObject> m_control;
    Kind m_kind;
    TNotifyEvent m_saved;
};
