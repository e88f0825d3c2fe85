#include "foundation/progresswindow.h"

#include <QCoreApplication>
#include <QStringBuilder>

#include <algorithm>

void TProgressWindow::ResetProgressBar(int maximum)
{
    m_position = 0;
    m_step = 1;
    m_minimum = 0;
    m_maximum = maximum;
    m_captionWaits = false;
    m_waitingTitle.clear();
    m_shownTitle.clear();
    m_nextCaptionAt = 0; // the first step always shows
    SetBar(m_minimum, m_maximum, m_position);
    SetBarVisible(true);
}

void TProgressWindow::StepForward(const QString &stepTitle)
{
    StepForward(1, stepTitle);
}

void TProgressWindow::StepForward(int count, const QString &stepTitle)
{
    if (count <= 0)
        return;
    // The bar stops at its maximum rather than starting over: a caller that steps once
    // too often still shows a full bar and a true count.
    m_position = int(std::clamp<qint64>(qint64(m_position) + qint64(m_step) * count, m_minimum,
                                        std::max(m_minimum, m_maximum)));
    SetBar(m_minimum, m_maximum, m_position);
    // Most steps repeat the title of the step before, the very same string: neither copied
    // nor compared then.
    const bool sameTitle =
        stepTitle.constData() == m_waitingTitle.constData() && stepTitle.size() == m_waitingTitle.size();
    if (!sameTitle)
        m_waitingTitle = stepTitle;
    m_captionWaits = true;
    if (m_position >= m_nextCaptionAt || m_position >= m_maximum || (!sameTitle && m_waitingTitle != m_shownTitle))
        showStepCaption();
}

void TProgressWindow::showStepCaption()
{
    // Built in one allocation.
    SetCaption(BaseCaption % QLatin1Char(' ') % QString::number(m_position) % QLatin1String(" / ") %
               QString::number(m_maximum) % QLatin1Char(' ') % m_waitingTitle);
    m_shownTitle = m_waitingTitle;
    m_captionWaits = false;
    const int thousandth = std::max(1, (m_maximum - m_minimum) / 1000);
    m_nextCaptionAt = m_position > m_maximum - thousandth ? m_maximum : m_position + thousandth;
}

void TProgressWindow::FinishAndClose()
{
    if (m_captionWaits)
        showStepCaption();
    m_position = m_maximum;
    SetBar(m_minimum, m_maximum, m_position);
    CloseWindow();
}

QString DefaultProgressWindowCaption()
{
    return QStringLiteral("进度条");
}

namespace {

std::unique_ptr<TProgressWindow> makeWindow();

void resetWindow(TProgressWindow &window)
{
    window.FinishAndClose();
}

struct TProgressPoolState {
    TProgressWindowFactory factory;
    TObjectPool<TProgressWindow> windows{TPoolKind::ProgressBar, makeWindow, resetWindow};

    ~TProgressPoolState()
    {
        // Windows must not be destroyed after the application object that runs them.
        if (!QCoreApplication::instance())
            windows.Abandon();
    }
};

TProgressPoolState &state()
{
    static TProgressPoolState s;
    return s;
}

std::unique_ptr<TProgressWindow> makeWindow()
{
    std::unique_ptr<TProgressWindow> window;
    if (state().factory)
        window = state().factory();
    if (!window)
        window = std::make_unique<TNullProgressWindow>();
    return window;
}

void giveBackWindow(TProgressWindow *window, int index, uint32_t generation)
{
    if (ProgressBarPool().ObjectAt(index) == window)
        ProgressBarPool().ReleaseIndex(index, generation);
}

} // namespace

void SetProgressWindowFactory(TProgressWindowFactory factory)
{
    state().factory = std::move(factory);
}

TObjectPool<TProgressWindow> &ProgressBarPool()
{
    return state().windows;
}

TProgressWindow *GetPooledProgressBar(const QString &title, int maximum)
{
    int index = -1;
    TProgressWindow *window = ProgressBarPool().Acquire(index);
    try {
        window->ResetProgressBar(maximum);
        // A reused window still bears the caption of its last use (the log-in's count of
        // system tables, say): it shows the title of this use from the start.
        window->SetCaption(title);
        window->ShowWindow();
    } catch (...) {
        ProgressBarPool().ReleaseIndex(index);
        throw;
    }
    window->BaseCaption = title;
    return window;
}

void StepPooledProgressBar(TProgressWindow *window, const QString &stepTitle)
{
    if (window)
        window->StepForward(stepTitle);
}

void StepPooledProgressBar(TProgressWindow *window, int count, const QString &stepTitle)
{
    if (window)
        window->StepForward(count, stepTitle);
}

void ReleasePooledProgressBar(TProgressWindow *window)
{
    ProgressBarPool().Release(window);
}

TPooled<TProgressWindow> GetPooledProgressBarHandle(const QString &title, int maximum)
{
    TProgressWindow *window = GetPooledProgressBar(title, maximum);
    return {window, ProgressBarPool().IndexOf(window), ProgressBarPool().Generation(), giveBackWindow};
}

void FreeProgressBarPool()
{
    ProgressBarPool().Clear();
}
