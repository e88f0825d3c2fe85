#pragma once
// Guards the spreadsheet tools hold while a command runs: the pooled progress window and
// the connected spreadsheet are given back on every way out, errors included (the grid
// dataset's controls are disabled through TControlsDisabledScope).
#include "foundation/progresswindow.h"
#include "platform/dataset/datasetguard.h"
#include "reports/exceltoolhost.h"

class TToolProgressScope {
public:
    TToolProgressScope(const QString &title, int maximum) : m_window(GetPooledProgressBar(title, maximum)) {}
    ~TToolProgressScope() { ReleasePooledProgressBar(m_window); }
    TToolProgressScope(const TToolProgressScope &) = delete;
    TToolProgressScope &operator=(const TToolProgressScope &) = delete;
    void Step() { StepPooledProgressBar(m_window, {}); }

private:
    TProgressWindow *m_window;
};

// Lets the spreadsheet go when a command ends, however it ends; its errors travel on to
// whoever shows them (the tool button shows them in an error box).
class TToolDisconnectScope {
public:
    TToolDisconnectScope() = default;
    ~TToolDisconnectScope() { DisconnectExcelTool(); }
    TToolDisconnectScope(const TToolDisconnectScope &) = delete;
    TToolDisconnectScope &operator=(const TToolDisconnectScope &) = delete;
};
