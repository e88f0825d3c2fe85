/*
 * Keeps built column definitions per (module, table, column list) for one metadata object and one
 * generation of it, handing out shared pointers so callers keep theirs after the list is cleared.
 */
#include "metadata/cache/reshapecolumns.h"

#include "metadata/core/modulemetadata.h"

std::shared_ptr<const TReshapeColumns::TDefs> TReshapeColumns::Get(TModuleMetadata &md, int moduleNo, int tableNo,
                                                                   const QStringList &columns, TBuild build)
{
    std::lock_guard guard(m_lock);
    if (m_md != &md || m_generation != md.Generation) {
        m_entries.clear();
        m_md = &md;
        m_generation = md.Generation;
    }
    for (const TEntry &e : m_entries)
        if (e.moduleNo == moduleNo && e.tableNo == tableNo && e.columns == columns)
            return e.defs;
    // The lock is held while build runs, so a second caller asking for the same key waits and then
    // finds the first caller's entry.
    auto defs = std::make_shared<const TDefs>(build(md, moduleNo, tableNo, columns));
    // A screen reads a handful of tables; a list that grows past that is started again.
    if (m_entries.size() >= 64)
        m_entries.clear();
    m_entries.push_back({moduleNo, tableNo, columns, defs});
    return defs;
}
