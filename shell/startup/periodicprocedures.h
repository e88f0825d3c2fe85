#pragma once
// Procedures the main window's one-second clock runs on every tick: base-data screens add
// theirs when they initialise and remove them when they are destroyed. They run from the
// last added to the first; an exception in one is swallowed and the others still run.
// A procedure may add and remove entries while they run: one removed meanwhile is not
// called any more, one added meanwhile runs from the next tick on.
#include <QObject>
#include <functional>
#include <vector>

using TPeriodicProcedure = std::function<void(QObject *sender)>;

class TPeriodicProcedureList {
public:
    struct TEntry {
        const void *ObjectAddress = nullptr;
        TPeriodicProcedure ProcedureEvent;
        quint64 Serial = 0; // tells an entry apart from a later one of the same object
    };

    void Add(const void *objectAddress, TPeriodicProcedure procedure);
    // Removes the first entry of that object; the others keep their order.
    void Remove(const void *objectAddress);
    // Every entry, last added first, each with no sender.
    void RunAll() const;
    int Count() const { return int(m_entries.size()); }
    const TEntry &At(int i) const { return m_entries[size_t(i)]; }
    void Clear() { m_entries.clear(); }

private:
    std::vector<TEntry> m_entries;
    quint64 m_lastSerial = 0;
};
