#include "shell/startup/periodicprocedures.h"

#include <algorithm>
#include <exception>

void TPeriodicProcedureList::Add(const void *objectAddress, TPeriodicProcedure procedure)
{
    m_entries.push_back({objectAddress, std::move(procedure), ++m_lastSerial});
}

void TPeriodicProcedureList::Remove(const void *objectAddress)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->ObjectAddress == objectAddress) {
            m_entries.erase(it);
            return;
        }
}

void TPeriodicProcedureList::RunAll() const
{
    // The entries of this tick, by serial: a procedure may remove entries (its screen
    // closing) or add some, so each is looked up again before it runs.
    std::vector<quint64> serials;
    serials.reserve(m_entries.size());
    for (const TEntry &entry : m_entries)
        serials.push_back(entry.Serial);
    for (auto serial = serials.rbegin(); serial != serials.rend(); ++serial) {
        const auto entry = std::find_if(m_entries.begin(), m_entries.end(),
                                        [&](const TEntry &e) { return e.Serial == *serial; });
        if (entry == m_entries.end() || !entry->ProcedureEvent)
            continue;
        // A copy: the procedure may remove its own entry while it runs.
        const TPeriodicProcedure procedure = entry->ProcedureEvent;
        try {
            procedure(nullptr);
        } catch (const std::exception &) {
            // One failing timed procedure must not stop the clock or the others.
        } catch (...) {
        }
    }
}
