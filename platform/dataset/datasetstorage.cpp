/*
 * Keeps a dataset's rows in per-field columns and maintains the change log alongside them. A row's
 * first edit gives it an entry number through keepOriginal. Before each cell write,
 * keepOriginalField copies that field's loaded value into originals at the entry number and sets
 * its bit in originalKept. keepOriginals does the same for many rows, copying whole columns when
 * the full loaded set is kept. mergeChangeLog and cancelUpdates settle the log, then compact
 * rebuilds the rows in natural order and renumbers the surviving entries. keepOriginal must
 * precede keepOriginalField, which reads originalIndex[row] unchecked.
 */
#include "platform/dataset/datasetstorage.h"

namespace {

// Empty original columns shaped as the data's, and an entry slot for every row.
void prepareOriginals(TDataSetStorage &storage)
{
    // The original columns are rebuilt only when their count differs from the data columns'; each
    // starts empty with that column's storage class and scale. originalIndex is grown with
    // NoOriginal to cover every row, so it stays empty until a row first needs an entry.
    if (storage.originals.size() != storage.columns.size()) {
        storage.originals.clear();
        storage.originals.reserve(storage.columns.size());
        for (const TColumn &c : storage.columns)
            storage.originals.emplace_back(c.storage(), c.scale());
    }
    storage.originalKept.resize(storage.columns.size());
    if (storage.originalIndex.size() < storage.status.size())
        storage.originalIndex.resize(storage.status.size(), TDataSetStorage::NoOriginal);
}

// Sets the bits from `from` up to `to` (not included), the vector growing to hold them.
void setBits(std::vector<uint64_t> &bits, uint32_t from, uint32_t to)
{
    // Example from 60 to 200: the vector grows to (200+63)/64 = 4 words. Bits 60 to 63 are set
    // singly, 64 to 191 as two whole words, then 192 to 199 singly. An empty range returns without
    // growing the vector.
    if (from >= to)
        return;
    if (bits.size() < (size_t(to) + 63) / 64)
        bits.resize((size_t(to) + 63) / 64, 0);
    uint32_t i = from;
    for (; i < to && (i & 63); ++i)
        bits[i >> 6] |= uint64_t(1) << (i & 63);
    for (; i + 64 <= to; i += 64)
        bits[i >> 6] = ~uint64_t(0);
    for (; i < to; ++i)
        bits[i >> 6] |= uint64_t(1) << (i & 63);
}

} // namespace

void TDataSetStorage::createColumns()
{
    // Rows, the natural order and the log all go, so rowCount becomes 0.
    columns.clear();
    dropOriginals();
    columns.reserve(size_t(defs.Count()));
    for (const TFieldDef &d : defs)
        columns.emplace_back(d.storage(), d.decimalScale());
    status.clear();
    natural.clear();
}

uint32_t TDataSetStorage::appendRow(TRowStatus st)
{
    const uint32_t row = rowCount();
    for (TColumn &c : columns)
        c.resize(row + 1);
    status.push_back(uint8_t(st));
    // originalIndex is extended only once it is in use; hasOriginal treats rows beyond its size as
    // having no entry.
    if (!originalIndex.empty())
        originalIndex.push_back(NoOriginal);
    return row;
}

void TDataSetStorage::keepOriginal(uint32_t row)
{
    if (hasOriginal(row))
        return;
    prepareOriginals(*this);
    // Entries are numbered in order of first edit, not row order, and keep no field until
    // keepOriginalField copies one.
    originalIndex[row] = originalCount++;
}

void TDataSetStorage::keepOriginalField(uint32_t row, size_t f)
{
    const uint32_t entry = originalIndex[row];
    // Only the first write since the load is kept; later writes leave the kept value alone.
    if (keptOriginal(entry, f))
        return;
    TColumn &to = originals[f];
    if (to.size() <= entry)
        to.resize(entry + 1);
    to.copyValue(entry, columns[f], row);
    setBits(originalKept[f], entry, entry + 1);
}

void TDataSetStorage::markOriginalsWhole(uint32_t entries)
{
    // Replaces every field's bits: 130 entries gives each field three words with bits 0 to 129
    // set.
    originalKept.assign(columns.size(), {});
    for (std::vector<uint64_t> &bits : originalKept)
        setBits(bits, 0, entries);
    originalCount = entries;
}

void TDataSetStorage::restoreOriginal(uint32_t row)
{
    if (!hasOriginal(row))
        return;
    const uint32_t entry = originalIndex[row];
    // Fields not kept were never written, so the row already holds their loaded values; only kept
    // fields are copied back.
    for (size_t f = 0; f < columns.size(); ++f)
        if (keptOriginal(entry, f))
            columns[f].copyValue(row, originals[f], entry);
}

void TDataSetStorage::dropOriginals()
{
    originals.clear();
    originalKept.clear();
    originalIndex.clear();
    originalCount = 0;
}

int TDataSetStorage::changeCount() const
{
    int n = 0;
    // Counts every physical row; Pending and Discarded rows are not counted.
    for (uint8_t s : status)
        if (s == uint8_t(TRowStatus::Modified) || s == uint8_t(TRowStatus::Inserted) ||
            s == uint8_t(TRowStatus::Deleted))
            ++n;
    return n;
}

void TDataSetStorage::mergeChangeLog()
{
    // Only rows in natural are touched; pending and discarded ones keep their status and compact
    // drops them together with deleted rows.
    for (uint32_t r : natural)
        if (status[r] != uint8_t(TRowStatus::Deleted))
            status[r] = uint8_t(TRowStatus::Unmodified);
    dropOriginals();
    compact(false);
}

void TDataSetStorage::cancelUpdates()
{
    for (uint32_t r : natural) {
        const TRowStatus s = rowStatus(r);
        // Inserted rows become Discarded. Every other row, deleted ones included, gets its kept
        // values back and becomes Unmodified, so deletions are undone.
        if (s == TRowStatus::Inserted) {
            status[r] = uint8_t(TRowStatus::Discarded);
            continue;
        }
        restoreOriginal(r);
        status[r] = uint8_t(TRowStatus::Unmodified);
    }
    dropOriginals();
    compact(false);
}

void TDataSetStorage::compact(bool keepDeleted)
{
    // Physical row i of the rebuilt columns is keep[i]. Example: natural [2,0,1] with row 0
    // Deleted and keepDeleted false gives keep [2,1].
    std::vector<uint32_t> keep;
    keep.reserve(natural.size());
    for (uint32_t r : natural) {
        const TRowStatus s = rowStatus(r);
        if (s == TRowStatus::Discarded || s == TRowStatus::Pending)
            continue;
        if (s == TRowStatus::Deleted && !keepDeleted)
            continue;
        keep.push_back(r);
    }
    const uint32_t n = uint32_t(keep.size());
    std::vector<TColumn> fresh;
    fresh.reserve(columns.size());
    for (const TColumn &c : columns) {
        TColumn nc(c.storage(), c.scale());
        nc.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            nc.copyValue(i, c, keep[i]);
        fresh.push_back(std::move(nc));
    }
    std::vector<uint8_t> freshStatus(n);
    // Entries are renumbered from 0 in the new row order, and those of dropped rows are left
    // behind.
    TDataSetStorage log; // the entries of the rows kept, renumbered in the new row order
    bool anyOrig = false;
    for (uint32_t i = 0; i < n; ++i) {
        freshStatus[i] = status[keep[i]];
        anyOrig = anyOrig || hasOriginal(keep[i]);
    }
    // When no kept row has an entry, the log stays as empty vectors, the usual loaded state.
    if (anyOrig) {
        log.originalIndex.assign(n, NoOriginal);
        log.originalKept.resize(columns.size());
        for (const TColumn &c : columns)
            log.originals.emplace_back(c.storage(), c.scale());
        for (uint32_t i = 0; i < n; ++i) {
            if (!hasOriginal(keep[i]))
                continue;
            const uint32_t from = originalIndex[keep[i]], to = log.originalCount++;
            for (size_t f = 0; f < columns.size(); ++f) {
                if (!keptOriginal(from, f))
                    continue;
                TColumn &c = log.originals[f];
                if (c.size() <= to)
                    c.resize(to + 1);
                c.copyValue(to, originals[f], from);
                setBits(log.originalKept[f], to, to + 1);
            }
            log.originalIndex[i] = to;
        }
    }
    columns = std::move(fresh);
    status = std::move(freshStatus);
    originals = std::move(log.originals);
    originalKept = std::move(log.originalKept);
    originalIndex = std::move(log.originalIndex);
    originalCount = log.originalCount;
    // Physical order now equals natural order, so natural becomes 0..n-1.
    natural.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        natural[i] = i;
}

size_t TDataSetStorage::memoryBytes() const
{
    // Counts capacities, not sizes: one byte per status, four per index, eight per bit word.
    size_t n = status.capacity() + originalIndex.capacity() * 4 + natural.capacity() * 4;
    for (const TColumn &c : columns)
        n += c.memoryBytes();
    for (const TColumn &c : originals)
        n += c.memoryBytes();
    for (const std::vector<uint64_t> &bits : originalKept)
        n += bits.capacity() * 8;
    return n;
}

void TDataSetStorage::keepOriginals(const std::vector<uint32_t> &rows)
{
    std::vector<uint32_t> fresh, partial;
    fresh.reserve(rows.size());
    for (uint32_t row : rows)
        (hasOriginal(row) ? partial : fresh).push_back(row);
    // Every row in its physical order and none kept yet (a set as loaded): the originals are
    // the columns as they stand, row for row.
    bool whole = originalCount == 0 && partial.empty() && fresh.size() == rowCount();
    for (uint32_t i = 0; whole && i < fresh.size(); ++i)
        whole = fresh[i] == i;
    if (whole && !columns.empty()) {
        originals = columns;
        markOriginalsWhole(uint32_t(fresh.size()));
        originalIndex.assign(status.size(), NoOriginal);
        for (uint32_t i = 0; i < fresh.size(); ++i)
            originalIndex[i] = i;
        return;
    }
    if (!fresh.empty()) {
        prepareOriginals(*this);
        // The entries are given in the order of `rows`, as one keepOriginal per row would.
        const uint32_t o = originalCount;
        const uint32_t n = uint32_t(fresh.size());
        for (size_t f = 0; f < columns.size(); ++f) {
            TColumn &to = originals[f];
            to.resize(o + n);
            for (uint32_t i = 0; i < n; ++i)
                to.copyValue(o + i, columns[f], fresh[i]);
            setBits(originalKept[f], o, o + n);
        }
        for (uint32_t i = 0; i < n; ++i)
            originalIndex[fresh[i]] = o + i;
        originalCount = o + n;
    }
    // Rows that already have an entry add only the fields their entry does not keep yet.
    for (uint32_t row : partial)
        for (size_t f = 0; f < columns.size(); ++f)
            keepOriginalField(row, f);
}
