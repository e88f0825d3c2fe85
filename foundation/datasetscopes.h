#pragma once
// Scopes for routines that walk or change many records: while one lives, the dataset's
// AfterScroll handler is detached and its linked views are disabled, so neither reacts to
// each record passed; on every way out (normal end, early return, exception) the views
// are re-enabled, the cursor goes back where it was when asked to, and only then is the
// handler restored, so the return itself fires no AfterScroll.
#include "platform/dataset/clientdataset.h"

class TQuietScope {
public:
    enum TReturn {
        StayWhereLeft,  // the cursor stays where the work left it
        ReturnToRecord, // back to the record that was current (a bookmark)
        ReturnToRecNo,  // back to the record number that was current
    };
    explicit TQuietScope(TClientDataSet &ds, TReturn back = StayWhereLeft, bool disableControls = true)
        : m_ds(ds), m_back(back), m_disable(disableControls), m_afterScroll(std::move(ds.AfterScroll))
    {
        m_ds.AfterScroll = {};
        if (m_disable)
            m_ds.DisableControls();
        if (m_ds.Active()) {
            m_bookmark = m_ds.GetBookmark();
            m_recNo = m_ds.RecNo();
        }
    }
    ~TQuietScope()
    {
        if (m_disable)
            m_ds.EnableControls();
        try {
            if (m_back == ReturnToRecord && !m_bookmark.isNull() && m_ds.Active() &&
                m_ds.BookmarkValid(m_bookmark))
                m_ds.GotoBookmark(m_bookmark);
            else if (m_back == ReturnToRecNo && m_recNo > 0 && m_ds.Active())
                m_ds.SetRecNo(m_recNo);
        } catch (...) {
            // Going back posts a pending edit; when that fails the error that got us here
            // (or the caller's next post) reports it. Leaving a destructor must not throw.
        }
        m_ds.AfterScroll = std::move(m_afterScroll);
    }
    TQuietScope(const TQuietScope &) = delete;
    TQuietScope &operator=(const TQuietScope &) = delete;

    // The handler that was detached (for routines that call it once at the end).
    const TDataSetNotifyEvent &SavedAfterScroll() const { return m_afterScroll; }

private:
    TClientDataSet &m_ds;
    TReturn m_back;
    bool m_disable;
    TDataSetNotifyEvent m_afterScroll;
    TBookmark m_bookmark;
    int m_recNo = 0;
};

// Puts the record number back when the scope ends, without touching handlers or views.
class TRecNoRestoreScope {
public:
    explicit TRecNoRestoreScope(TClientDataSet &ds) : m_ds(ds), m_recNo(ds.Active() ? ds.RecNo() : 0) {}
    ~TRecNoRestoreScope()
    {
        try {
            if (m_recNo > 0 && m_ds.Active())
                m_ds.SetRecNo(m_recNo);
        } catch (...) {
            // See TQuietScope: a failing post while going back must not escape a destructor.
        }
    }
    TRecNoRestoreScope(const TRecNoRestoreScope &) = delete;
    TRecNoRestoreScope &operator=(const TRecNoRestoreScope &) = delete;

private:
    TClientDataSet &m_ds;
    int m_recNo;
};
