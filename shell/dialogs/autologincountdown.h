#pragma once
// The auto-login countdown the server, account-set and login dialogs share: a small edit
// with the seconds left, a check box that runs the countdown while ticked, and a one-second
// timer that presses the dialog's OK when the count reaches 0. The seconds are remembered
// in the dialog's Config.ini section at every click on the box.
#include <QObject>
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QTimer;

class TAutoLoginCountdown : public QObject {
    Q_OBJECT
public:
    // onZero runs when the count reaches 0 (the timer is stopped first).
    TAutoLoginCountdown(QObject *parent, const QString &configSection, std::function<void()> onZero);

    void Bind(QLineEdit *edit, QCheckBox *box);
    QTimer *Timer() const { return m_timer; }
    bool Running() const;

    // The box was clicked (or set by code): a count below 1 becomes "3", the count is
    // remembered, and the timer runs exactly while the box is ticked.
    void BoxClicked();
    // One second: the count goes down by one and is shown; at 0 or below the timer stops
    // and onZero runs. A count emptied by hand counts from the default 3.
    void Tick();
    void Stop();

private:
    QString m_section;
    std::function<void()> m_onZero;
    QLineEdit *m_edit = nullptr;
    QCheckBox *m_box = nullptr;
    QTimer *m_timer = nullptr;
};
