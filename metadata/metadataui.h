#pragma once
// What the metadata layer needs from the windows: a plain message box and a progress bar.
// The window layer implements it; tests record what would have been shown.
#include <QString>

class TMetadataUi {
public:
    virtual ~TMetadataUi() = default;
    // A plain system message (not the message dialog): missing installation files and
    // errors of one module that the build skips.
    virtual void ShowSystemMessage(const QString &text) = 0;
    virtual void ProgressStart(const QString &title, int maximum) = 0;
    virtual void ProgressStep(const QString &text) = 0;
    virtual void ProgressEnd() = 0;
};

// Shows nothing.
class TSilentMetadataUi final : public TMetadataUi {
public:
    void ShowSystemMessage(const QString &) override {}
    void ProgressStart(const QString &, int) override {}
    void ProgressStep(const QString &) override {}
    void ProgressEnd() override {}
};
