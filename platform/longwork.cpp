/*
 * Keeps one record per thread of the outermost long-work scope and reports on it to the thread's
 * observer. A scope's constructor counts depth, and only the outermost one starts the clock,
 * stores the title and sets the first due time to LongWorkShowAfterMs. A checkpoint compares the
 * elapsed time with the due time and calls tell, which moves the due time on by LongWorkRefreshMs
 * and calls the observer. The outermost destructor calls WorkEnds only when the observer was told
 * during that scope.
 */
#include "platform/longwork.h"

#include <QElapsedTimer>

namespace {

struct TLongWorkState {
    TLongWorkObserver *observer = nullptr;
    int depth = 0;
    QElapsedTimer started;
    QString title;
    qint64 nextDueMs = 0; // since started
    bool told = false;
    bool telling = false; // the observer is being told: a checkpoint inside it waits
};

thread_local TLongWorkState workState;

void tell(TLongWorkState &s, qint64 elapsed)
{
    s.nextDueMs = elapsed + LongWorkRefreshMs;
    if (!s.observer || s.telling)
        return;
    s.told = true;
    // The guard clears telling even if WorkTakesLong throws. While telling is set, a checkpoint
    // reached from inside the observer only moves the due time and does not call the observer
    // again.
    s.telling = true;
    struct TDone {
        bool &flag;
        ~TDone() { flag = false; }
    } done{s.telling};
    s.observer->WorkTakesLong(s.title, elapsed);
}

} // namespace

void SetLongWorkObserver(TLongWorkObserver *observer)
{
    workState.observer = observer;
}

TLongWorkObserver *LongWorkObserver()
{
    return workState.observer;
}

int &LongWorkShowAfterMs()
{
    static int showAfter = LongWorkDefaultShowAfterMs;
    return showAfter;
}

TLongWorkScope::TLongWorkScope(const QString &title)
{
    TLongWorkState &s = workState;
    if (s.depth++ > 0)
        return;
    m_outermost = true;
    s.started.start();
    s.title = title;
    s.nextDueMs = LongWorkShowAfterMs();
    s.told = false;
}

TLongWorkScope::~TLongWorkScope()
{
    TLongWorkState &s = workState;
    --s.depth;
    if (!m_outermost)
        return;
    const bool told = s.told;
    s.told = false;
    s.title.clear();
    if (told && s.observer)
        s.observer->WorkEnds();
}

qint64 LongWorkElapsedMs()
{
    const TLongWorkState &s = workState;
    return s.depth > 0 ? s.started.elapsed() : -1;
}

QString LongWorkTitle()
{
    return workState.depth > 0 ? workState.title : QString();
}

bool LongWorkTold()
{
    return workState.depth > 0 && workState.told;
}

void LongWorkCheckpoint()
{
    TLongWorkState &s = workState;
    if (s.depth == 0)
        return;
    const qint64 elapsed = s.started.elapsed();
    if (elapsed >= s.nextDueMs)
        tell(s, elapsed);
}

void LongWorkShowNow()
{
    TLongWorkState &s = workState;
    if (s.depth > 0)
        tell(s, s.started.elapsed());
}
