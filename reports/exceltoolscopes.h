#pragma once
// Guards the spreadsheet tools hold while a command runs: the pooled progress window, the
// grid dataset's disabled controls and the connected spreadsheet are given back on every
// way out, errors included.
#include "foundation/progresswindow.h"
#include "platform/dataset/clientdataset.h"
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

class TToolControlsScope {
public:
    explicit TToolControlsScope(TClientDataSet &ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~TToolControlsScope() { m_ds.EnableControls(); }
    TToolControlsScope(const TToolControlsScope &) = delete;
    TToolControlsScope &operator=(const TToolControlsScope &) = delete;

private:
    TClientDataSet &m_ds;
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
