#include "appserver/writefault.h"

#include "platform/rpc/rpcerrors.h"

#include <unistd.h>

void TWriteFault::AfterFirstWrite(const char *method)
{
    if (m_armed.empty())
        return;
    const TKind kind = m_armed.front();
    m_armed.pop_front();
    const QString name = QLatin1StringView(method);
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
