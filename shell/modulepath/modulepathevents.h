#pragma once
// Two handlers the module-path bar needs that the shared control events do not carry: the
// pointer entering a control, and a window losing activation. Like the shared ones they
// are properties of the control that can be read, detached and put back, and they run
// guarded (an exception is reported, never passed into Qt).
#include "platform/widgets/controlevents.h"

class QWidget;

class TModulePathEvents {
public:
    // Run when the pointer enters the control; an empty handler detaches it.
    static void SetOnMouseEnter(QObject *control, TNotifyEvent handler);
    static TNotifyEvent OnMouseEnter(const QObject *control);
    // Run when the window (a top-level widget) stops being the active one.
    static void SetOnDeactivate(QWidget *window, TNotifyEvent handler);
    static TNotifyEvent OnDeactivate(const QWidget *window);
};

// Detaches a window's deactivation handler for the life of the scope and puts it back
// afterwards, also when an exception leaves the scope.
class THeldDeactivate {
public:
    explicit THeldDeactivate(QWidget *window);
    ~THeldDeactivate();
    THeldDeactivate(const THeldDeactivate &) = delete;
    THeldDeactivate &operator=(const THeldDeactivate &) = delete;

private:
    QPointer<QWidget> m_window;
    TNotifyEvent m_saved;
};
