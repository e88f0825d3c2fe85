/*
 * Indexes a field table once, in the constructor, by each row's ModuleNo and TableNo; Rows then
 * answers with one hash lookup. Only row positions are stored, so the table must outlive the set
 * and must not change.
 */
#include "metadata/core/fieldrowset.h"

namespace {
qint64 groupKey(int32_t moduleNo, int32_t tableNo)
{
    // The module number goes in the high 32 bits. The quint32 cast keeps a negative table number
    // from sign-filling those bits.
    return (qint64(moduleNo) << 32) | quint32(tableNo);
}
} // namespace

TFieldRowSet::TFieldRowSet(const TMetaTable &rows) : m_table(&rows)
{
    for (int r = 0; r < rows.rowCount(); ++r) {
        const TMetaTable::TRecord rec = rows.record(r);
        m_groups[groupKey(rec.intValue(u"ModuleNo"), rec.intValue(u"TableNo"))].push_back(r);
    }
}

const std::vector<int> &TFieldRowSet::Rows(int32_t moduleNo, int32_t tableNo) const
{
    const auto it = m_groups.constFind(groupKey(moduleNo, tableNo));
    // A missing group returns the member m_none, valid as long as the set.
    return it == m_groups.cend() ? m_none : *it;
}
