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
    // Per physical row the row of `originals` holding its values as loaded, or
    // NoOriginal. Empty while no row has originals (the common loaded state).
    std::vector<uint32_t> originalIndex;
    std::vector<TColumn> originals; // same shape as columns, rows added on first edit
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

    // Empty columns for the definitions (drops all rows and the log).
    void createColumns();
    // Appends a null row with the given status; returns its physical number.
    uint32_t appendRow(TRowStatus st);
    // Copies the current values of `row` into the originals store unless it has them.
    void keepOriginal(uint32_t row);
    // The same for many rows at once, column by column (rows with originals are skipped).
    void keepOriginals(const std::vector<uint32_t> &rows);
    // Writes the original values back into the row (when it has any).
    void restoreOriginal(uint32_t row);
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
