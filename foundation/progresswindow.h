#pragma once
// Pooled progress windows. The window itself belongs to the window layer: it derives from
// TProgressWindow, implements the few primitives below (caption, bar, show, close) and
// installs a factory with SetProgressWindowFactory. The rules every progress window shares
// (the reset, the caption of a step, the finish) live here, so that all windows follow them
// and code without windows (tools, tests) runs with a window that shows nothing.
//
// GetPooledProgressBar(title, maximum) takes a window, resets the bar to 0 of maximum,
// captions it with the title, shows it and remembers title as BaseCaption. Each StepPooledProgressBar advances the bar by one and sets the caption
// to BaseCaption + " " + position + " / " + maximum + " " + step title. A load of a million
// rows steps a million times, faster than anyone reads a caption: between the step that
// reaches the next thousandth of the bar, its end or a new step title, the caption of the
// last step waits and is set before the window closes.
// ReleasePooledProgressBar sets the bar to its maximum, closes (hides) the window and
// gives it back.
#include "foundation/objectpool.h"

#include <QString>

#include <functional>
#include <memory>

class TProgressWindow {
public:
    virtual ~TProgressWindow() = default;

    // ---- what the window layer implements
    virtual void SetCaption(const QString &caption) = 0;
    virtual QString Caption() const = 0;
    // The bar: range, position and whether it shows.
    virtual void SetBar(int minimum, int maximum, int position) = 0;
    virtual void SetBarVisible(bool visible) = 0;
    virtual void ShowWindow() = 0;  // not modal
    virtual void CloseWindow() = 0; // hides it

    // ---- shared behaviour
    // Position 0, step 1, minimum 0, the given maximum, the bar visible.
    void ResetProgressBar(int maximum);
    // One step, then the caption of that step (when due, see above).
    void StepForward(const QString &stepTitle);
    // `count` steps at once: the bar where that many steps leave it, the caption (when due)
    // telling the position reached.
    void StepForward(int count, const QString &stepTitle);
    // The caption of the last step, when it still waits, then the position at the
    // maximum and the window closed.
    void FinishAndClose();

    QString BaseCaption; // the title given when the window was taken
    int Position() const { return m_position; }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    int Step() const { return m_step; }

private:
    void showStepCaption();

    int m_position = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_step = 1;
    // The step title waiting to be shown, the one last shown, and the position from which
    // a step shows its caption again.
    QString m_waitingTitle;
    QString m_shownTitle;
    bool m_captionWaits = false;
    int m_nextCaptionAt = 0;
};

// The caption a new window starts with.
QString DefaultProgressWindowCaption(); // "进度条"

// A window that keeps its state and shows nothing: what the pool makes while no factory
// is installed.
class TNullProgressWindow : public TProgressWindow {
public:
    void SetCaption(const QString &caption) override { m_caption = caption; }
    QString Caption() const override { return m_caption; }
    void SetBar(int, int, int) override {}
    void SetBarVisible(bool) override {}
    void ShowWindow() override { m_visible = true; }
    void CloseWindow() override { m_visible = false; }
    bool Visible() const { return m_visible; }

private:
    QString m_caption = DefaultProgressWindowCaption();
    bool m_visible = false;
};

// Makes the pool's new windows from now on; an empty factory goes back to TNullProgressWindow.
// Install it before the first window is taken: windows made earlier stay what they are.
using TProgressWindowFactory = std::function<std::unique_ptr<TProgressWindow>()>;
void SetProgressWindowFactory(TProgressWindowFactory factory);

TProgressWindow *GetPooledProgressBar(const QString &title, int maximum);
void StepPooledProgressBar(TProgressWindow *window, const QString &stepTitle);
void StepPooledProgressBar(TProgressWindow *window, int count, const QString &stepTitle);
void ReleasePooledProgressBar(TProgressWindow *window);
TPooled<TProgressWindow> GetPooledProgressBarHandle(const QString &title, int maximum);

TObjectPool<TProgressWindow> &ProgressBarPool();
// Destroys every pooled window (part of FreeObjectPools).
void FreeProgressBarPool();
