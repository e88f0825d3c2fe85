/*
 * Implements the cache slot's record set over a TDataSetStorage whose natural vector is the table
 * order that CommitRows and SortNaturalOrder keep by key. Loads replace the storage and reset the
 * discarded counter. Batch edits write cells by physical row, append blank rows or mark rows
 * Discarded, and then one CommitRows merges the new rows into the order and calls refreshOrder
 * once. m_discarded counts the rows discarded since the last load, and CompactIfSparse weighs it
 * against the order's length to decide when to renumber.
 */
#include "metadata/cache/basedatarecordset.h"

#include "foundation/datefunctions.h"
#include "platform/dataset/cellvalue.h"
#include "platform/dataset/keysort.h"

#include <algorithm>

namespace {
// Below this many discarded rows a table is never renumbered: the saving would not pay
// for the copy.
constexpr uint32_t MinDiscardedForCompaction = 4096;
} // namespace

void TBaseDataRecordSet::LoadFromStorage(TDataSetStorage &&storage)
{
    LoadStorage(std::move(storage));
    // Every load starts the count again, so CompactIfSparse only weighs rows discarded through
    // DiscardRow since then.
    m_discarded = 0;
}

void TBaseDataRecordSet::TakeDataFrom(TBaseDataRecordSet &other)
{
    // Moving its own storage out would leave nothing to load.
    if (&other == this)
        return;
    other.CheckBrowseMode();
    TDataSetStorage storage = std::move(other.m_storage);
    // The other set is given an empty storage rather than left moved-from before it closes.
    other.m_storage = TDataSetStorage();
    other.Close();
    LoadFromStorage(std::move(storage));
}

int TBaseDataRecordSet::compareKeys(uint32_t a, uint32_t b, const std::vector<int> &columns) const
{
    for (int c : columns) {
        // The first column that differs decides: keys (1,"A") and (1,"B") compare by the second
        // column, and 0 means every key column is equal.
        const int r = m_storage.columns[size_t(c)].compareRows(a, b);
        if (r != 0)
            return r;
    }
    return 0;
}

std::vector<TKeySortField> TBaseDataRecordSet::keyFields(const std::vector<int> &columns) const
{
    std::vector<TKeySortField> fields;
    fields.reserve(columns.size());
    for (int c : columns)
        fields.push_back(TKeySortField{&m_storage.columns[size_t(c)], false, false});
    return fields;
}

void TBaseDataRecordSet::refreshOrder()
{
    // The empty sort text rebuilds the order from the natural order, which is kept in key
    // order: one linear pass, no sorting.
    SetSortText(QString());
}

void TBaseDataRecordSet::SortNaturalOrder(const std::vector<int> &columns)
{
    if (!Active())
        return;
    CheckBrowseMode();
    auto &nat = m_storage.natural;
    const std::vector<TKeySortField> fields = keyFields(columns);
    SortRowsByFields(nat, fields);
    refreshOrder();
}

bool TBaseDataRecordSet::RowIsLive(uint32_t row) const
{
    if (row >= m_storage.rowCount())
        return false;
    const TRowStatus s = m_storage.rowStatus(row);
    // Rows past the end, and rows that are Pending or Deleted as well as Discarded, are not live.
    return s != TRowStatus::Discarded && s != TRowStatus::Pending && s != TRowStatus::Deleted;
}

bool TBaseDataRecordSet::CellIsNull(uint32_t row, int field) const
{
    return m_storage.columns[size_t(field)].isNull(row);
}

QString TBaseDataRecordSet::CellText(uint32_t row, int field) const
{
    return TCellValue::text(m_storage.columns[size_t(field)], row, m_storage.defs[field].DataType);
}

QVariant TBaseDataRecordSet::CellValue(uint32_t row, int field) const
{
    return TCellValue::variant(m_storage.columns[size_t(field)], row, m_storage.defs[field].DataType);
}

std::optional<double> TBaseDataRecordSet::CellDateTime(uint32_t row, int field) const
{
    const TColumn &c = m_storage.columns[size_t(field)];
    if (c.isNull(row))
        return std::nullopt;
    // A Double column holds the date-time number itself; any other storage goes through its value
    // and TryTextToDateTime.
    if (c.storage() == TStorageClass::Double)
        return c.doubleAt(row);
    TDateTime value = 0;
    if (TryTextToDateTime(CellValue(row, field), value))
        return value;
    return std::nullopt;
}

bool TBaseDataRecordSet::CopyCellFrom(uint32_t row, int field, const TDataSetStorage &source, int sourceField,
                                      uint32_t sourceRow)
{
    const TFieldDef &def = m_storage.defs[field];
    if (def.ReadOnly)
        return false;
    TColumn &target = m_storage.columns[size_t(field)];
    const TColumn &from = source.columns[size_t(sourceField)];
    if (from.storage() == target.storage() && from.scale() == target.scale()) {
        // Same storage and scale copy the raw cell; an equal value returns false so the caller can
        // tell that nothing changed.
        if (target.sameValue(row, from, sourceRow))
            return false;
        target.copyValue(row, from, sourceRow);
        return true;
    }
    // Another storage class: converted as a field write would convert the value.
    const QVariant value = TCellValue::variant(from, sourceRow, source.defs[sourceField].DataType);
    if (value.isNull()) {
        // A null source clears the target only when it is not already null, so true still means a
        // change.
        if (target.isNull(row))
            return false;
        target.setNull(row);
        return true;
    }
    TCellValue::setVariant(target, row, def, value);
    return true;
}

void TBaseDataRecordSet::SetCellText(uint32_t row, int field, const QString &text)
{
    TCellValue::setText(m_storage.columns[size_t(field)], row, m_storage.defs[field], text);
}

uint32_t TBaseDataRecordSet::AppendBlankRow()
{
    CheckBrowseMode();
    return m_storage.appendRow(TRowStatus::Unmodified);
}

void TBaseDataRecordSet::DiscardRow(uint32_t row)
{
    // Discarding a row twice is a no-op, so m_discarded counts each row once.
    if (!RowIsLive(row))
        return;
    m_storage.status[row] = uint8_t(TRowStatus::Discarded);
    for (TColumn &c : m_storage.columns)
        c.setNull(row); // frees its text for the arenas' compaction
    ++m_discarded;
}

void TBaseDataRecordSet::CommitRows(std::vector<uint32_t> appended, const std::vector<int> &keyColumns,
                                    bool anyDiscarded)
{
    if (!Active())
        return;
    CheckBrowseMode();
    auto &nat = m_storage.natural;
    if (anyDiscarded) {
        // Discarded rows stay in the order, with null cells, until this commit removes them.
        nat.erase(std::remove_if(nat.begin(), nat.end(),
                                 [this](uint32_t r) { return m_storage.rowStatus(r) == TRowStatus::Discarded; }),
                  nat.end());
    }
    // Rows discarded after they were appended, or out of range, are dropped before placing.
    appended.erase(std::remove_if(appended.begin(), appended.end(), [this](uint32_t r) { return !RowIsLive(r); }),
                   appended.end());
    if (!appended.empty()) {
        if (keyColumns.empty()) {
            // Without key columns the new rows go to the end in the order given.
            nat.insert(nat.end(), appended.begin(), appended.end());
        } else {
            const auto less = [&](uint32_t a, uint32_t b) { return compareKeys(a, b, keyColumns) < 0; };
            SortRowsByFields(appended, keyFields(keyColumns));
            // One pass over the old order: each new row goes after the rows of an equal key,
            // found by binary search from where the previous one went.
            std::vector<uint32_t> merged;
            merged.reserve(nat.size() + appended.size());
            auto from = nat.begin();
            // Because the appended rows are sorted, each search starts where the last ended. For
            // order keys [1,3,3,5] and new keys [3,4], the 3 lands after both 3s and the 4 before
            // 5, giving [1,3,3,3,4,5].
            for (uint32_t r : appended) {
                auto at = std::upper_bound(from, nat.end(), r, less);
                merged.insert(merged.end(), from, at);
                merged.push_back(r);
                from = at;
            }
            merged.insert(merged.end(), from, nat.end());
            nat.swap(merged);
        }
    }
    // Replaced cells leave the key order as it was; only a filter can depend on them.
    if (!appended.empty() || anyDiscarded || Filtered())
        refreshOrder();
}

bool TBaseDataRecordSet::CompactIfSparse()
{
    // Compaction needs at least 4096 discarded rows and more discarded than ordered rows: 5000
    // against 4000 compacts, 5000 against 6000 does not. The copy is compacted and reloaded, which
    // resets the count.
    if (!Active() || m_discarded < MinDiscardedForCompaction || m_discarded <= m_storage.natural.size())
        return false;
    CheckBrowseMode();
    TDataSetStorage storage = m_storage;
    storage.compact(false);
    LoadFromStorage(std::move(storage));
    return true;
}

bool TBaseDataRecordSet::GotoRow(uint32_t row)
{
    if (!Active() || !RowIsLive(row))
        return false;
    CheckBrowseMode();
    TBookmark mark = GetBookmark();
    // With no current record there is no bookmark to reuse, so the cursor first moves to First to
    // get one.
    if (mark.isNull()) {
        First();
        mark = GetBookmark();
        if (mark.isNull())
            return false;
    }
    mark.row = row;
    // The rewritten bookmark fails when the row is not in the current view, for example when a
    // filter excludes it.
    if (!BookmarkValid(mark))
        return false;
    if (CurrentRow() != row)
        GotoBookmark(mark);
    return true;
}
