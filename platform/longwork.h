#pragma once
// A user's action whose waits and work may together take long: a report's search is a
// server call, then the reply's decoding, the reference fill, the charts and the paint of
// its rows. Whichever part takes the time, the user sees within a second that the program
// works: once the action has run LongWorkShowAfterMs, the window layer (told through an
// observer) shows a window and keeps it until the action ends, after its rows are painted.
// A server call inside the action counts its waiting box from the action's start too.
//
// The work says that it still goes on at points it passes often (LongWorkCheckpoint: a
// clock read, and the observer told once due); the stretch between two points is the most
// the window can come late. The state is the calling thread's: work on other threads passes
// no checkpoint.
#include <QString>
#include <QtGlobal>

class TLongWorkObserver {
public:
    virtual ~TLongWorkObserver() = default;
    // The action has run elapsedMs (at least LongWorkShowAfterMs); told again at most every
    // LongWorkRefreshMs while it goes on.
    virtual void WorkTakesLong(const QString &title, qint64 elapsedMs) = 0;
    // The outermost action ended.
    virtual void WorkEnds() {}
};

// The observer of this thread's actions; null (the default) works silently.
void SetLongWorkObserver(TLongWorkObserver *observer);
TLongWorkObserver *LongWorkObserver();

// One action. Scopes opened inside it join it: its start and title hold for all of them.
class TLongWorkScope {
public:
    explicit TLongWorkScope(const QString &title);
    ~TLongWorkScope();
    TLongWorkScope(const TLongWorkScope &) = delete;
    TLongWorkScope &operator=(const TLongWorkScope &) = delete;

private:
    bool m_outermost = false;
};

// When the window shows: early enough that it is painted within the second.
inline constexpr int LongWorkDefaultShowAfterMs = 700;
// How often a window that shows is told again (its seconds, its paint).
inline constexpr int LongWorkRefreshMs = 250;
// The time from which the window shows; tests set 0 to see it at the first checkpoint.
int &LongWorkShowAfterMs();

// Milliseconds since the outermost action began; -1 outside one.
qint64 LongWorkElapsedMs();
// The title of the action going on; empty outside one.
QString LongWorkTitle();
// Whether the observer has been told that the action takes long (its window shows).
bool LongWorkTold();

// Tells the observer when due. Costs a clock read inside an action, nothing outside.
void LongWorkCheckpoint();
// Tells the observer now, inside an action, whatever its time (the call's box closes and
// hands the action over to the window).
void LongWorkShowNow();
