/*
 * Test switches are queued in arming order, and each is consumed by one call after its first
 * write: a hold blocks until released, a crash ends the process, and any other kind raises a
 * server error.
 */
#include "appserver/net/writefault.h"

#include "platform/rpc/rpcerrors.h"

#include <unistd.h>

void TWriteFault::Arm(TKind kind)
{
    const std::lock_guard lock(m_lock);
    m_armed.push_back(kind);
}

bool TWriteFault::Armed() const
{
    const std::lock_guard lock(m_lock);
    return !m_armed.empty();
}

void TWriteFault::Release()
{
    {
        const std::lock_guard lock(m_lock);
        ++m_releases;
    }
    m_released.notify_all();
}

void TWriteFault::AfterFirstWrite(const char *method)
{
    std::unique_lock lock(m_lock);
    if (m_armed.empty())
        return;
    const TKind kind = m_armed.front();
    m_armed.pop_front();
    const QString name = QLatin1StringView(method);
    if (kind == TKind::Hold) {
        if (m_sink)
            m_sink(QStringLiteral("holding inside ") + name);
        // Waiting gives up the lock, so Arm and Release can go on; a Release made before the hold
        // arrives is counted and lets it pass at once.
        m_released.wait(lock, [this] { return m_releases > 0; });
        --m_releases;
        return;
    }
    lock.unlock();
    if (kind == TKind::Crash) {
        if (m_sink)
            m_sink(QStringLiteral("crashing inside ") + name);
        // No destructor, no rollback, no flush of anything but what was said: as abrupt as
        // a server that is killed.
        ::_exit(CrashExitCode);
    }
    if (m_sink)
        m_sink(QStringLiteral("failed inside ") + name);
    throw EServerError(QStringLiteral("%1 failed inside its transaction (test switch).").arg(name));
}
