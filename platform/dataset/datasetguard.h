#pragma once
// Scope guards for the dataset discipline: an edit that is cancelled unless it
// was posted, and disabled controls that are re-enabled on every path.
#include "platform/dataset/clientdataset.h"

// Cancels a pending Edit/Insert when the scope ends without post(), so an
// exception never leaves a half-written record behind.
class TDataSetEditGuard {
public:
    explicit TDataSetEditGuard(TClientDataSet &ds) : m_ds(ds) {}
    ~TDataSetEditGuard()
    {
        if (!m_done && (m_ds.State() == TDataSetState::Edit || m_ds.State() == TDataSetState::Insert)) {
            try {
                m_ds.Cancel();
            } catch (...) {
                // Cancelling restores values held in memory and cannot fail in
                // practice; an event handler throwing here must not terminate.
            }
        }
    }
    void post()
    {
        m_ds.CheckBrowseMode();
        m_done = true;
    }
    void dismiss() { m_done = true; }
    TDataSetEditGuard(const TDataSetEditGuard &) = delete;
    TDataSetEditGuard &operator=(const TDataSetEditGuard &) = delete;

private:
    TClientDataSet &m_ds;
    bool m_done = false;
};

// DisableControls for the life of the scope.
class TControlsDisabledScope {
public:
    explicit TControlsDisabledScope(TClientDataSet &ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~TControlsDisabledScope() { m_ds.EnableControls(); }
    TControlsDisabledScope(const TControlsDisabledScope &) = delete;
    TControlsDisabledScope &operator=(const TControlsDisabledScope &) = delete;

private:
    TClientDataSet &m_ds;
};

// Detaches a dataset event for the life of the scope and puts it back after.
class TEventDetachScope {
public:
    TEventDetachScope(TDataSetNotifyEvent &event) : m_event(event), m_saved(std::move(event)) { m_event = {}; }
    ~TEventDetachScope() { m_event = std::move(m_saved); }
    TEventDetachScope(const TEventDetachScope &) = delete;
    TEventDetachScope &operator=(const TEventDetachScope &) = delete;

private:
    TDataSetNotifyEvent &m_event;
    TDataSetNotifyEvent m_saved;
};
