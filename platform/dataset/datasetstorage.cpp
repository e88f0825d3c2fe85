#include "platform/dataset/datasetstorage.h"

namespace {

// Empty original columns shaped as the data's, and an original slot for every row.
void prepareOriginals(TDataSetStorage &storage)
{
    if (storage.originals.empty()) {
        storage.originals.reserve(storage.columns.size());
        for (const TColumn &c : storage.columns)
            storage.originals.emplace_back(c.storage(), c.scale());
    }
    if (storage.originalIndex.size() < storage.status.size())
        storage.originalIndex.resize(storage.status.size(), TDataSetStorage::NoOriginal);
}

} // namespace

void TDataSetStorage::createColumns()
{
    columns.clear();
    originals.clear();
    columns.reserve(size_t(defs.Count()));
    for (const TFieldDef &d : defs)
        columns.emplace_back(d.storage(), d.decimalScale());
    status.clear();
    originalIndex.clear();
    natural.clear();
}

uint32_t TDataSetStorage::appendRow(TRowStatus st)
{
    const uint32_t row = rowCount();
    for (TColumn &c : columns)
        c.resize(row + 1);
    status.push_back(uint8_t(st));
    if (!originalIndex.empty())
        originalIndex.push_back(NoOriginal);
    return row;
}

void TDataSetStorage::keepOriginal(uint32_t row)
{
    if (hasOriginal(row))
        return;
    prepareOriginals(*this);
    const uint32_t o = originals.empty() ? 0 : originals.front().size();
    for (size_t f = 0; f < columns.size(); ++f) {
        originals[f].resize(o + 1);
        originals[f].copyValue(o, columns[f], row);
    }
    originalIndex[row] = o;
}

void TDataSetStorage::restoreOriginal(uint32_t row)
{
    if (!hasOriginal(row))
        return;
    const uint32_t o = originalIndex[row];
    for (size_t f = 0; f < columns.size(); ++f)
        columns[f].copyValue(row, originals[f], o);
}

int TDataSetStorage::changeCount() const
{
    int n = 0;
    for (uint8_t s : status)
        if (s == uint8_t(TRowStatus::Modified) || s == uint8_t(TRowStatus::Inserted) ||
            s == uint8_t(TRowStatus::Deleted))
            ++n;
    return n;
}

void TDataSetStorage::mergeChangeLog()
{
    for (uint32_t r : natural)
        if (status[r] != uint8_t(TRowStatus::Deleted))
            status[r] = uint8_t(TRowStatus::Unmodified);
    originals.clear();
    originalIndex.clear();
    compact(false);
}

void TDataSetStorage::cancelUpdates()
{
    for (uint32_t r : natural) {
        const TRowStatus s = rowStatus(r);
        if (s == TRowStatus::Inserted) {
            status[r] = uint8_t(TRowStatus::Discarded);
            continue;
        }
        restoreOriginal(r);
        status[r] = uint8_t(TRowStatus::Unmodified);
    }
    originals.clear();
    originalIndex.clear();
    compact(false);
}

void TDataSetStorage::compact(bool keepDeleted)
{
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
    std::vector<uint32_t> freshOrigIndex;
    std::vector<TColumn> freshOrig;
    bool anyOrig = false;
    for (uint32_t i = 0; i < n; ++i) {
        freshStatus[i] = status[keep[i]];
        anyOrig = anyOrig || hasOriginal(keep[i]);
    }
    if (anyOrig) {
        freshOrigIndex.assign(n, NoOriginal);
        for (const TColumn &c : originals)
            freshOrig.emplace_back(c.storage(), c.scale());
        uint32_t o = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (!hasOriginal(keep[i]))
                continue;
            for (size_t f = 0; f < originals.size(); ++f) {
                freshOrig[f].resize(o + 1);
                freshOrig[f].copyValue(o, originals[f], originalIndex[keep[i]]);
            }
            freshOrigIndex[i] = o++;
        }
    }
    columns = std::move(fresh);
    status = std::move(freshStatus);
    originals = std::move(freshOrig);
    originalIndex = std::move(freshOrigIndex);
    natural.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        natural[i] = i;
}

size_t TDataSetStorage::memoryBytes() const
{
    size_t n = status.capacity() + originalIndex.capacity() * 4 + natural.capacity() * 4;
    for (const TColumn &c : columns)
        n += c.memoryBytes();
    for (const TColumn &c : originals)
        n += c.memoryBytes();
    return n;
}

void TDataSetStorage::keepOriginals(const std::vector<uint32_t> &rows)
{
    std::vector<uint32_t> fresh;
    fresh.reserve(rows.size());
    for (uint32_t row : rows)
        if (!hasOriginal(row))
            fresh.push_back(row);
    if (fresh.empty())
        return;
    // Every row in its physical order and none kept yet (a set as loaded): the originals are
    // the columns as they stand, row for row.
    bool whole = originals.empty() && fresh.size() == rowCount();
    for (uint32_t i = 0; whole && i < fresh.size(); ++i)
        whole = fresh[i] == i;
    if (whole && !columns.empty()) {
        originals = columns;
        originalIndex.assign(status.size(), NoOriginal);
        for (uint32_t i = 0; i < fresh.size(); ++i)
            originalIndex[i] = i;
        return;
    }
    prepareOriginals(*this);
    // The originals rows are given in the order of `rows`, as one keepOriginal per row would.
    const uint32_t o = originals.empty() ? 0 : originals.front().size();
    const uint32_t n = uint32_t(fresh.size());
    for (size_t f = 0; f < columns.size(); ++f) {
        TColumn &to = originals[f];
        to.resize(o + n);
        for (uint32_t i = 0; i < n; ++i)
            to.copyValue(o + i, columns[f], fresh[i]);
    }
    for (uint32_t i = 0; i < n; ++i)
        originalIndex[fresh[i]] = o + i;
}
