#pragma once
// What the cache, the module-data loading, the reference filling and the rights show the
// user. The window layer implements it with the message dialog, self-closing hints and
// the shared progress bar; tests record what would have been shown.
#include <QString>

class TCacheUi {
public:
    virtual ~TCacheUi() = default;
    // The error box of the message routines.
    virtual void ShowErrorMessage(const QString &text) = 0;
    // The system error box (an error of the metadata or of the program itself).
    virtual void ShowSystemError(const QString &text) = 0;
    // A hint that closes itself after three seconds.
    virtual void ShowAutoCloseMessage(const QString &text) = 0;
    // A modal hint box.
    virtual void ShowHint(const QString &text) = 0;
    // A plain system message (not the message dialog): missing installation files.
    virtual void ShowPlainMessage(const QString &text) = 0;
    // The shared progress bar of long fills.
    virtual void ProgressStart(const QString &title, int maximum) = 0;
    virtual void ProgressStep(const QString &text) = 0;
    // `count` steps at once, the last one's text shown as each step's: what a fill of a
    // million rows tells the bar between its blocks of rows.
    virtual void ProgressSteps(int count, const QString &text)
    {
        for (int i = 0; i < count; ++i)
            ProgressStep(text);
    }
    virtual void ProgressEnd() = 0;
};

// Shows nothing.
class TSilentCacheUi final : public TCacheUi {
public:
    void ShowErrorMessage(const QString &) override {}
    void ShowSystemError(const QString &) override {}
    void ShowAutoCloseMessage(const QString &) override {}
    void ShowHint(const QString &) override {}
    void ShowPlainMessage(const QString &) override {}
    void ProgressStart(const QString &, int) override {}
    void ProgressStep(const QString &) override {}
    void ProgressSteps(int, const QString &) override {}
    void ProgressEnd() override {}
};
