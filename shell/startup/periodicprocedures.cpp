#include "shell/startup/periodicprocedures.h"

#include <exception>

void TPeriodicProcedureList::Add(const void *objectAddress, TPeriodicProcedure procedure)
{
    m_entries.push_back({objectAddress, std::move(procedure)});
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
    // A procedure may remove entries (its screen closing): walk a copy.
    const std::vector<TEntry> entries = m_entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->ProcedureEvent)
            continue;
        try {
            it->ProcedureEvent(nullptr);
        } catch (const std::exception &) {
            // One failing timed procedure must not stop the clock or the others.
        } catch (...) {
        }
    }
}
