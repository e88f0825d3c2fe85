#pragma once
// The key index of one cached table: from a row's joined key text (the texts of its key
// fields joined with ",", an empty first value leaving no leading comma) to the row's
// physical number in the table's storage.
//
// Physical rows never move while a table is cached, so the index stays exact when rows are
// appended, replaced or removed one by one: appends and removals update it in constant
// time instead of rebuilding it from scratch, which keeps a large synchronisation linear.
//
// Several rows may share a key text (a table loaded with duplicates). The index answers
// the first of them in the table's order, which is the lowest physical row: rows are
// loaded in order and later rows only ever go after equal keys. The others wait in a
// short list and step up when the answered row is removed.
//
// The table stores only the row numbers and 32-bit hashes (8 bytes a slot, open
// addressing); key texts are rebuilt from the row's cells when a hash matches.
#include "platform/dataset/datasetstorage.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

class TCachedKeyIndex {
public:
    // The key columns, in key order (see KeyColumnsOf).
    void SetKeyColumns(std::vector<int> columns) { m_columns = std::move(columns); }
    const std::vector<int> &KeyColumns() const { return m_columns; }

    void Clear();
    // Indexes every live row of the natural order, the first row of a shared key winning.
    void Rebuild(const TDataSetStorage &storage);
    // The same, left until the index is first used: a table loaded whole may be shown and
    // never looked up by key. Any later use (a find, an insert, a removal) indexes the rows
    // as they then stand. Look-ups from several threads at once must Settle it first.
    void RebuildOnFirstUse() { Clear(); m_pending = !m_columns.empty(); }
    // The index waits for its first use.
    bool Pending() const { return m_pending; }
    // Makes an index left for its first use now.
    void Settle(const TDataSetStorage &storage) const
    {
        if (m_pending)
            const_cast<TCachedKeyIndex *>(this)->Rebuild(storage); // the rows it was to index all along
    }
    // The row of the key text; nullopt when absent (or when the key list is empty).
    std::optional<uint32_t> Find(const TDataSetStorage &storage, QStringView keyText) const;
    // The same for the key text a whole number prints as, without printing it where the
    // table is keyed by one whole-number column.
    std::optional<uint32_t> FindWhole(const TDataSetStorage &storage, int64_t value) const;
    // The same for the key text whole numbers joined with "," print as (an SKU by its goods,
    // colour and size numbers). Where the table is keyed by as many whole-number columns, the
    // candidates are compared by value: no text is made for the key or for any row.
    std::optional<uint32_t> FindWholeTuple(const TDataSetStorage &storage, const int64_t *values, size_t count) const;
    // Adds a row (a new row whose cells are written).
    void Insert(const TDataSetStorage &storage, uint32_t row);
    // Removes a row; call it while the row still holds its key values.
    void Remove(const TDataSetStorage &storage, uint32_t row);
    // The keys indexed (none while the index waits for its first use).
    int Count() const { return int(m_used); }

    // The joined key text of a row.
    QString KeyText(const TDataSetStorage &storage, uint32_t row) const;
    // The same into a buffer that keeps its capacity between calls.
    void KeyTextInto(const TDataSetStorage &storage, uint32_t row, QString &out) const
    {
        JoinedKeyText(storage, row, m_columns, out);
    }
    // The joined text of any columns of a row (a packet's key columns, say).
    static void JoinedKeyText(const TDataSetStorage &storage, uint32_t row, const std::vector<int> &columns,
                              QString &out);

    // Resolves a comma list of key field names against the storage's fields the way joined
    // keys read them: the walk stops at the first empty item and at the first name that is
    // not a field.
    static std::vector<int> KeyColumnsOf(const TFieldDefs &defs, const QString &keyFieldList);

private:
    struct TEntry {
        uint32_t hash = 0;
        uint32_t row = Empty;
    };
    static constexpr uint32_t Empty = UINT32_MAX;
    static constexpr uint32_t Removed = UINT32_MAX - 1;

    static uint32_t hashOf(QStringView text);
    // One whole-number key column: rows hash by the key's value.
    bool intKeyed(const TDataSetStorage &storage) const;
    uint32_t hashOfKeyText(const TDataSetStorage &storage, QStringView text) const;
    void reserveFor(size_t rows);
    void grow();
    // Slot of the key (matching hash and text), or -1.
    int64_t findSlot(const TDataSetStorage &storage, uint32_t hash, QStringView text) const;
    // The row keyed by the value in a table keyed by one whole-number column.
    std::optional<uint32_t> findInt32(const TDataSetStorage &storage, int32_t value) const;
    void place(uint32_t hash, uint32_t row);

    std::vector<int> m_columns;
    std::vector<TEntry> m_slots; // a power of two long, or empty
    size_t m_used = 0;
    size_t m_removed = 0;
    // Rows whose key text an earlier row holds in the table.
    std::vector<uint32_t> m_shadowed;
    bool m_pending = false; // to be rebuilt on first use
};
