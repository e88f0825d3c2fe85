#pragma once
// The record set of one base-data cache slot: a local record set (no change log) whose
// natural order is kept sorted by the module's key fields, so the view the screens walk is
// in key order without a sort index to maintain.
//
// Besides the ordinary dataset interface it offers what the cache needs to stay fast at a
// million rows:
//  - reads of any cell by physical row, which never move the cursor other code may be
//    standing on;
//  - batch changes written straight into the rows: cells replaced in place (only those that
//    differ), rows appended or discarded, and one CommitRows at the end that merges the
//    appended rows into the key order and rebuilds the views once. Going through Append/Post
//    and Delete instead costs a pass over the whole table per row.
// Physical row numbers stay valid until a load or a compaction, which the caller is told of.
#include "platform/dataset/keysort.h"
#include "platform/dataset/recordset.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <vector>

class TBaseDataRecordSet final : public TRecordSet {
public:
    // ---- whole-table loads
    // Replaces structure and rows and opens (AfterOpen fires); the rows keep their order.
    void LoadFromStorage(TDataSetStorage &&storage);
    // Moves the data of another record set in (that one is left closed).
    void TakeDataFrom(TBaseDataRecordSet &other);
    // Sorts the natural order by the columns (stable, nulls first, exact comparison) and
    // rebuilds the views; a table already in order costs one pass.
    void SortNaturalOrder(const std::vector<int> &columns);

    // ---- reads by physical row (the cursor does not move)
    uint32_t PhysicalRowCount() const { return m_storage.rowCount(); }
    bool RowIsLive(uint32_t row) const;
    // The live rows in table order.
    const std::vector<uint32_t> &NaturalRows() const { return m_storage.natural; }
    int FieldIndex(QStringView name) const { return m_storage.defs.IndexOf(name); }
    bool CellIsNull(uint32_t row, int field) const;
    QString CellText(uint32_t row, int field) const;
    QVariant CellValue(uint32_t row, int field) const;
    // The cell as a date-time (numbers, date-times and date texts); nullopt when null or not one.
    std::optional<double> CellDateTime(uint32_t row, int field) const;

    // ---- batch changes
    // Writes one cell from a cell of another storage when the values differ; a read-only
    // column is left alone. True when written. A value that does not convert to the
    // column's type raises EDatabaseError and leaves the cell.
    bool CopyCellFrom(uint32_t row, int field, const TDataSetStorage &source, int sourceField, uint32_t sourceRow);
    // Writes a cell from text as a field write would (the empty text sets Null except on
    // wide texts and memos); bad text for the type raises EDatabaseError.
    void SetCellText(uint32_t row, int field, const QString &text);
    // A live row with every cell null, not yet in the table order (CommitRows places it).
    uint32_t AppendBlankRow();
    // Drops a row: its cells are cleared and CommitRows takes it out of the order.
    void DiscardRow(uint32_t row);
    // Places the appended rows in the key order (after equal keys), takes discarded rows out
    // of it and rebuilds the views once. The cursor stays on its record when that still exists.
    void CommitRows(std::vector<uint32_t> appended, const std::vector<int> &keyColumns, bool anyDiscarded);
    // Renumbers the rows without the discarded ones when those outnumber the live rows
    // (so removals cannot grow memory without bound). True when it did: every physical
    // row number held outside is then stale.
    bool CompactIfSparse();

    // ---- cursor
    // Makes the row the current record; false when it is not in the view.
    bool GotoRow(uint32_t row);
    // The physical row of the current record (UINT32_MAX when none).
    uint32_t CurrentPhysicalRow() const { return CurrentRow(); }

private:
    int compareKeys(uint32_t a, uint32_t b, const std::vector<int> &columns) const;
    // The key columns as ascending fields of the key sort (letter case counts).
    std::vector<TKeySortField> keyFields(const std::vector<int> &columns) const;
    void refreshOrder();
    uint32_t m_discarded = 0;
};
