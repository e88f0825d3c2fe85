#include "basedata/basedatagroupnumbers.h"

#include "platform/dataset/clientdataset.h"

TGroupIndexList::TGroupIndexList(std::initializer_list<std::pair<QString, int>> entries)
{
    for (const auto &[key, group] : entries)
        m_set.insert(key, group);
}

void TGroupIndexList::clear()
{
    m_set.clear();
    m_storage = nullptr;
    m_storageRows = 0;
    m_index.Clear();
    m_indexPending = false;
    m_groupOfRow.clear();
    m_groupOfRow.shrink_to_fit();
    m_numbered = 0;
}

void TGroupIndexList::Build(const TClientDataSet &dataSet, const QString &firstKeyField, const QString &keyFields)
{
    clear();
    const TDataSetStorage &storage = dataSet.Storage();
    const int firstColumn = storage.defs.IndexOf(firstKeyField);
    const std::vector<int> firstColumns = firstColumn >= 0 ? std::vector<int>{firstColumn} : std::vector<int>();
    const uint32_t rowCount = storage.columns.empty() ? 0 : storage.columns.front().size();
    m_groupOfRow.assign(rowCount, NoGroup);

    int group = 0;
    const int rows = dataSet.ViewCount();
    // Whole numbers print apart exactly when they differ, and a null as the empty text: their
    // groups are counted from the cells alone, compared in place (a million SKUs numbered by
    // their goods).
    const TColumn *whole = nullptr;
    if (firstColumn >= 0) {
        const TColumn &c = storage.columns[size_t(firstColumn)];
        if (c.storage() == TStorageClass::Int32 || c.storage() == TStorageClass::Int64)
            whole = &c;
    }
    if (whole) {
        const bool wide = whole->storage() == TStorageClass::Int64;
        bool previousNull = true;
        int64_t previous = 0;
        for (int pos = 0; pos < rows; ++pos) {
            const uint32_t row = dataSet.PhysicalRowAt(pos);
            const bool null = whole->isNull(row);
            const int64_t value = null ? 0 : wide ? whole->int64At(row) : whole->int32At(row);
            // The first row's text against the empty one; every later row against the row
            // before it.
            if (pos == 0 ? !null : null != previousNull || value != previous)
                ++group;
            previousNull = null;
            previous = value;
            m_groupOfRow[row] = group;
        }
    } else {
        QString previous, value;
        for (int pos = 0; pos < rows; ++pos) {
            const uint32_t row = dataSet.PhysicalRowAt(pos);
            // Equal cells give equal texts; only a change of cell needs the texts (a null and
            // an empty text, say, read the same).
            const bool sameCell = pos > 0 && firstColumn >= 0 &&
                                  storage.columns[size_t(firstColumn)].sameValue(
                                      row, storage.columns[size_t(firstColumn)], dataSet.PhysicalRowAt(pos - 1));
            if (!sameCell) {
                if (pos > 0)
                    TCachedKeyIndex::JoinedKeyText(storage, dataSet.PhysicalRowAt(pos - 1), firstColumns, previous);
                TCachedKeyIndex::JoinedKeyText(storage, row, firstColumns, value);
                if (value != previous)
                    ++group;
            }
            m_groupOfRow[row] = group;
        }
    }
    m_index.SetKeyColumns(TCachedKeyIndex::KeyColumnsOf(storage.defs, keyFields));
    m_indexPending = true;
    m_storage = &storage;
    m_storageRows = rowCount;
    m_numbered = rows;
}

int TGroupIndexList::value(const QString &keyText, int fallback) const
{
    if (const auto found = m_set.constFind(keyText); found != m_set.cend())
        return found.value();
    // Rows only ever join a storage while it is open: a smaller one was reloaded since, and
    // its rows are not the numbered ones.
    if (!m_storage || m_storage->columns.empty() || m_storage->columns.front().size() < m_storageRows)
        return fallback;
    if (m_indexPending) {
        m_index.Rebuild(*m_storage);
        m_indexPending = false;
    }
    const std::optional<uint32_t> row = m_index.Find(*m_storage, keyText);
    if (!row || *row >= m_groupOfRow.size() || m_groupOfRow[*row] == NoGroup)
        return fallback;
    return m_groupOfRow[*row];
}

std::optional<int> TGroupIndexList::valueAt(const TClientDataSet &dataSet, int viewPos) const
{
    const TDataSetStorage &storage = dataSet.Storage();
    if (!m_set.isEmpty() || &storage != m_storage || storage.columns.empty() ||
        storage.columns.front().size() < m_storageRows || viewPos < 0 || viewPos >= dataSet.ViewCount())
        return std::nullopt;
    const uint32_t row = dataSet.PhysicalRowAt(viewPos);
    if (row >= m_groupOfRow.size() || m_groupOfRow[row] == NoGroup)
        return std::nullopt;
    return m_groupOfRow[row];
}
