#pragma once
// What every widget test needs: one application object for the process (made on first
// use and never destroyed, so that no widget outlives it), and a way to answer a modal
// window from inside its own event loop.
#include "platform/errors.h"
#include "platform/widgets/application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

inline QApplication *TestApp()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app;
    static int argc = 1;
    static char name[] = "tesmora-widget-test";
    static char *argv[] = {name, nullptr};
    return new TApplication(argc, argv);
}

// Geometries in a failed expectation read as x,y widthxheight rather than raw bytes.
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

// A fixture base that makes the application before any widget member is built.
struct TWithApp {
    TWithApp() { TestApp(); }
};

// Runs `answer` once the next modal loop has started (the window is up).
inline void WhenModalShown(std::function<void()> answer)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [answer = std::move(answer)] {
        // The modal window is shown by now; answering from its own loop.
        answer();
    });
}

// Key presses as the keyboard sends them: to the widget with the focus in the receiver's
// window, or to the receiver when none has it.
inline void PressKey(QWidget *receiver, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString &text = {})
{
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != receiver->window())
        target = receiver;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

// Types text into a widget, one key per character.
inline void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()),
                        Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}
