#pragma once
// The data of a dataset without its cursor: field definitions, one column per
// field, the change log (row status and the original values of changed rows)
// and the natural row order. The packet codec reads and writes this; the
// dataset adds the cursor, views, fields and events on top.
#include "platform/dataset/column.h"
#include "platform/dataset/fielddefs.h"

#include <cstdint>
#include <vector>

// Status of a physical row. The first four are the public update statuses and
// are the codes a delta packet carries; the last two never leave memory.
enum class TRowStatus : uint8_t {
    Unmodified = 0,
    Modified = 1,
    Inserted = 2,
    Deleted = 3,
    Discarded = 4, // inserted then deleted, or a cancelled insert: belongs nowhere
    Pending = 5,   // the new row of an Insert/Append not yet posted
};

// What a packet of a dataset holds.
enum class TPacketContent {
    Current,       // the data as now: every row not deleted, current values, no log
    Original,      // the data as loaded: rows not inserted, original values, no log
    Delta,         // the change log: changed rows with status, originals of modified rows
    WithChangeLog, // everything: rows, status and originals (files keep unapplied edits)
};

struct TDataSetStorage {
    static constexpr uint32_t NoOriginal = UINT32_MAX;

    TFieldDefs defs;
    std::vector<TColumn> columns;   // one per definition, every one rowCount() long
    std::vector<uint8_t> status;    // TRowStatus per physical row
    // The change log's values as loaded. A row edited since the load has an entry (its number
    // in originalIndex, NoOriginal for none; the vector is empty while no row has one, the
    // common loaded state). An entry keeps the value as loaded of each field written since,
    // taken just before the first write: originals[f] holds it at the entry's number where
    // originalKept[f] has the entry's bit. A field not kept was never written and the row
    // itself still holds its value as loaded, so a first edit reads and copies only the
    // fields it writes, not every cell of a row that may lie anywhere in long columns.
    // originals[f] and originalKept[f] are only as long as field f's last kept entry.
    std::vector<uint32_t> originalIndex;
    std::vector<TColumn> originals;
    std::vector<std::vector<uint64_t>> originalKept; // per field, a bit per entry
    uint32_t originalCount = 0;                     // entries given out
    // Every row that belongs to the data (deleted ones too, not discarded or
    // pending ones) in its natural order: load order, appended rows at the end,
    // inserted rows where they were inserted.
    std::vector<uint32_t> natural;
    // How deep this data sits inside blob-held packets (0 for a top-level packet).
    int nestingLevel = 0;

    uint32_t rowCount() const { return columns.empty() ? uint32_t(status.size()) : columns.front().size(); }
    TRowStatus rowStatus(uint32_t row) const { return TRowStatus(status[row]); }
    bool hasOriginal(uint32_t row) const { return row < originalIndex.size() && originalIndex[row] != NoOriginal; }
    uint32_t originalRow(uint32_t row) const { return originalIndex[row]; }
    // Whether entry `entry` keeps field f's value as loaded.
    bool keptOriginal(uint32_t entry, size_t f) const
    {
        if (f >= originalKept.size())
            return false;
        const std::vector<uint64_t> &bits = originalKept[f];
        return (entry >> 6) < bits.size() && ((bits[entry >> 6] >> (entry & 63)) & 1u);
    }
    // The column and row holding field f's value as loaded of a row with an entry (`row`'s
    // own cell where the entry does not keep the field).
    const TColumn &originalCell(uint32_t row, size_t f, uint32_t &at) const
    {
        const uint32_t entry = originalIndex[row];
        if (keptOriginal(entry, f)) {
            at = entry;
            return originals[f];
        }
        at = row;
        return columns[f];
    }

    // Empty columns for the definitions (drops all rows and the log).
    void createColumns();
    // Appends a null row with the given status; returns its physical number.
    uint32_t appendRow(TRowStatus st);
    // Gives `row` an entry keeping no field yet, unless it has one.
    void keepOriginal(uint32_t row);
    // Keeps field f's current value of a row with an entry as its value as loaded, unless the
    // entry keeps it already: called before every write of a cell of such a row.
    void keepOriginalField(uint32_t row, size_t f);
    // Keeps every field of the rows, column by column: rows without an entry get one (in the
    // order given), rows with one have the fields it does not keep yet added.
    void keepOriginals(const std::vector<uint32_t> &rows);
    // After `originals` were filled with `entries` whole rows (every field of every entry), as
    // a packet with a change log is read: marks every field of those entries kept.
    void markOriginalsWhole(uint32_t entries);
    // Writes the kept values as loaded back into the row (when it has an entry).
    void restoreOriginal(uint32_t row);
    // Drops every entry.
    void dropOriginals();
    // Rows with status other than Unmodified (Discarded and Pending excluded).
    int changeCount() const;
    // Makes current values the originals and drops deleted and discarded rows.
    void mergeChangeLog();
    // Puts back the data as loaded: originals restored, inserted rows dropped.
    void cancelUpdates();
    // Rebuilds the physical rows in natural order without deleted, discarded or
    // pending rows (keeping the log of the others); used after merge and cancel.
    void compact(bool keepDeleted);
    size_t memoryBytes() const;
};
