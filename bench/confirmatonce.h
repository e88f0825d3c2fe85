#pragma once
// Confirms the start-up's dialogs at once: a window that shows an automatic log-in
// countdown has it run out at its next tick, straight away, through the dialog's own path.
// Installed on the application, so that the benches time the start-up, not the countdowns.
#include "shell/dialogs/autologincountdown.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class TConfirmAtOnce : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            Hurry(QPointer<QWidget>(static_cast<QWidget *>(watched)), 50);
        return false;
    }

private:
    static void Hurry(QPointer<QWidget> window, int triesLeft)
    {
        QTimer::singleShot(0, [window, triesLeft] {
            if (!window || !window->isVisible())
                return;
            bool hurried = false;
            for (TAutoLoginCountdown *countdown : window->findChildren<TAutoLoginCountdown *>()) {
                if (!countdown->Running())
                    continue;
                for (QTimer *tick : countdown->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
                    tick->setInterval(0);
                hurried = true;
            }
            // The countdown may start a turn of the loop after the window shows.
            if (!hurried && triesLeft > 0)
                QTimer::singleShot(1, [window, triesLeft] { Hurry(window, triesLeft - 1); });
        });
    }
};
