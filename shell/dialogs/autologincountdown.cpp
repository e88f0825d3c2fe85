/*
 * Drives the auto-login countdown. A click on the box starts or stops a one-second timer. Each
 * tick lowers the number in the bound edit, and at 0 the timer is stopped before the dialog's
 * callback runs. Until Bind is called, clicks and ticks do nothing.
 */
#include "shell/dialogs/autologincountdown.h"

#include "platform/widgets/application.h"
#include "shell/dialogs/dialogchecks.h"
#include "shell/startup/configini.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

TAutoLoginCountdown::TAutoLoginCountdown(QObject *parent, const QString &configSection, std::function<void()> onZero)
    : QObject(parent), m_section(configSection), m_onZero(std::move(onZero)), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { runGuarded([this] { Tick(); }); });
}

void TAutoLoginCountdown::Bind(QLineEdit *edit, QCheckBox *box)
{
    m_edit = edit;
    m_box = box;
}

bool TAutoLoginCountdown::Running() const
{
    return m_timer->isActive();
}

void TAutoLoginCountdown::BoxClicked()
{
    if (!m_edit || !m_box)
        return;
    // A count that is 0, negative or not a number (toInt gives 0) becomes "3" before it is saved;
    // for example, an empty edit is saved as 3.
    if (m_edit->text().toInt() < 1)
        m_edit->setText(QStringLiteral("3"));
    // The countdown runs for this dialog even when its length cannot be remembered.
    SaveDialogSettings([&] { ConfigIni::Write(m_section, QStringLiteral("AutoLoginAfterSeconds"), m_edit->text()); });
    if (m_box->isChecked())
        m_timer->start();
    else
        m_timer->stop();
}

void TAutoLoginCountdown::Tick()
{
    if (!m_edit)
        return;
    bool ok = false;
    int n = m_edit->text().trimmed().toInt(&ok);
    if (!ok)
        n = 3; // emptied or garbled by hand while running: the default count
    // From "1" this tick shows 0, stops the timer and calls onZero. A count typed as 0 or below
    // goes straight to that case, showing -1 or less.
    --n;
    m_edit->setText(QString::number(n));
    if (n <= 0) {
        m_timer->stop();
        if (m_onZero)
            m_onZero();
    }
}

void TAutoLoginCountdown::Stop()
{
    m_timer->stop();
}
