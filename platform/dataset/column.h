#pragma once
// One column of a dataset in memory: a dense vector of one storage class plus a
// null bitmap (bit set = null). Physical rows never move; a view over them is a
// list of row numbers kept by the dataset.
//
// Text and bytes live in one arena per column with an (offset, length) per row.
// An edit appends the new bytes and leaves the old ones as garbage; the arena is
// compacted when garbage passes half of it, so editing the same cell in a loop
// stays bounded. Rows may share one text's bytes (shareText): such a row is marked,
// its bytes are not counted as garbage when it changes (other rows may still read
// them), and compaction keeps the rows that shared bytes sharing them.
//
// A copy of a column shares its buffers with the column it was copied from until
// either of them changes: every write (a value set, a row added or dropped, a whole
// refill, the codec's raw fill) first takes buffers of its own when others still
// read them. Keeping a set's rows as loaded beside the rows being edited, or a
// mirror of them, costs a pointer per column instead of a copy of every value.
#include "platform/dataset/fieldtype.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Appends the first n bits of `from` (a bit per row, 64 to a word) to the first `at` bits of
// `to`, which then holds at + n bits.
void AppendBits(std::vector<uint64_t> &to, uint32_t at, const std::vector<uint64_t> &from, uint32_t n);

// Each column starts on a cache line of its own: the fills that write the columns of one
// table on several threads side by side would otherwise stall on a neighbour's writes to
// the line they share (the row count, the pointer to the buffers).
class alignas(64) TColumn {
public:
    struct TSpan {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    explicit TColumn(TStorageClass storage = TStorageClass::Int32, uint8_t scale = 0);
    // A copy reads the same buffers until one side writes (see above).
    TColumn(const TColumn &other) noexcept;
    TColumn &operator=(const TColumn &other) noexcept;
    // The column moved from is left empty, with no rows.
    TColumn(TColumn &&other) noexcept;
    TColumn &operator=(TColumn &&other) noexcept;
    ~TColumn();

    TStorageClass storage() const { return m_storage; }
    // Digits after the point of every value of a Decimal column.
    uint8_t scale() const { return m_scale; }
    uint32_t size() const { return m_size; }

    // New rows are null (and zero).
    void resize(uint32_t rows);
    // Room for this many rows, and in a text column for this many bytes of text, so that
    // rows appended up to there are not moved again.
    void reserve(uint32_t rows, size_t textBytes = 0);
    // The bytes of text the column holds (its arena, with any garbage).
    size_t textBytes() const { return m_b->arena.size(); }
    void clear();

    bool isNull(uint32_t row) const { return (m_b->nulls[row >> 6] >> (row & 63)) & 1u; }
    void setNull(uint32_t row);

    // Typed reads; the caller checks the storage class and the null bit.
    int32_t int32At(uint32_t row) const { return m_b->i32[row]; }
    int64_t int64At(uint32_t row) const { return m_b->i64[row]; } // Int64, and Currency raw ×10^4
    bool boolAt(uint32_t row) const { return m_b->u8[row] != 0; }
    double doubleAt(uint32_t row) const { return m_b->f64[row]; }
    __int128 decimalAt(uint32_t row) const { return m_b->dec[row]; } // unscaled, at scale()
    std::string_view textAt(uint32_t row) const                      // Text (UTF-8) and Bytes
    {
        const TBuffers &b = *m_b;
        const TSpan s = b.spans[row];
        return std::string_view(b.arena.data() + s.offset, s.length);
    }

    // Typed writes clear the null bit.
    void setInt32(uint32_t row, int32_t v);
    void setInt64(uint32_t row, int64_t v);
    void setBool(uint32_t row, bool v);
    void setDouble(uint32_t row, double v);
    void setDecimal(uint32_t row, __int128 unscaled);
    void setText(uint32_t row, std::string_view bytes);
    // The row takes the text of another row of this Text or Bytes column, pointing at the
    // same bytes instead of copying them: a fill that writes a name per row (a million SKUs
    // naming a hundred thousand goods) keeps one copy of each name. A null row makes it null.
    // Inline for the fill's usual case, a row without text of its own taking a text already
    // shared: it leaves no garbage, so there is nothing to drop and nothing to compact.
    void shareText(uint32_t row, uint32_t sameAs)
    {
        if (row != sameAs && !m_b->shared.empty() && m_b->spans[row].length == 0 && !isShared(row) &&
            !isNull(sameAs)) {
            TBuffers &b = own();
            b.spans[row] = b.spans[sameAs];
            b.shared[row >> 6] |= uint64_t(1) << (row & 63);
            b.shared[sameAs >> 6] |= uint64_t(1) << (sameAs & 63);
            b.nulls[row >> 6] &= ~(uint64_t(1) << (row & 63));
            return;
        }
        shareTextAnyRow(row, sameAs);
    }

    // Copies one cell from a column of the same storage class (and scale).
    void copyValue(uint32_t dstRow, const TColumn &src, uint32_t srcRow);
    // The column becomes the given rows of `src` (same storage class and scale), in that
    // order. With `everyRowOnce` (the rows are every row of `src`, each once, as when a whole
    // table is copied in another order) texts keep their bytes where they are: the arena is
    // copied whole and only the (offset, length) pairs move.
    void assignRows(const TColumn &src, const std::vector<uint32_t> &rows, bool everyRowOnce);
    // Every row of `src` (same storage class and scale) goes after this column's rows, in
    // order: the pieces of one table read side by side become one column.
    void appendRows(const TColumn &src);
    // Three-way comparison of two cells of this column; nulls first.
    int compareRows(uint32_t a, uint32_t b, bool caseInsensitive = false) const;
    bool sameValue(uint32_t a, const TColumn &other, uint32_t b) const;

    // Bytes held (capacity of every vector), for the memory figure of the benchmark; buffers
    // shared with copies are counted in each of them.
    size_t memoryBytes() const;
    // Bytes of the arena no row refers to any more.
    size_t garbageBytes() const { return m_b->garbage; }
    void compactArena();
    // Whether this column and `other` still read the same buffers: one was copied from the
    // other and neither has been written since.
    bool sharesBuffersWith(const TColumn &other) const { return m_b == other.m_b; }

    // Raw access for the packet codec, which fills whole columns at once. The writable
    // forms take buffers of the column's own first, so they are asked for only to write,
    // and a reference they gave is not written through after the column was copied.
    // Makes the column's values its own now, on this thread: threads that then write rows of
    // one column side by side must not each find the values still shared and copy them.
    void ownValues() { own(); }
    std::vector<uint64_t> &nullWords() { return own().nulls; }
    std::vector<int32_t> &int32Data() { return own().i32; }
    std::vector<int64_t> &int64Data() { return own().i64; }
    std::vector<uint8_t> &boolData() { return own().u8; }
    std::vector<double> &doubleData() { return own().f64; }
    std::vector<__int128> &decimalData() { return own().dec; }
    std::vector<char> &arena() { return own().arena; }
    std::vector<TSpan> &spans() { return own().spans; }
    const std::vector<uint64_t> &nullWords() const { return m_b->nulls; }
    const std::vector<int32_t> &int32Data() const { return m_b->i32; }
    const std::vector<int64_t> &int64Data() const { return m_b->i64; }
    const std::vector<uint8_t> &boolData() const { return m_b->u8; }
    const std::vector<double> &doubleData() const { return m_b->f64; }
    const std::vector<__int128> &decimalData() const { return m_b->dec; }
    const std::vector<char> &arena() const { return m_b->arena; }
    const std::vector<TSpan> &spans() const { return m_b->spans; }
    // After the codec filled the vectors directly: the row count they hold.
    void setSizeAfterBulkLoad(uint32_t rows) { m_size = rows; }

    // Width in bytes of one value in memory and in a packet (0 for Text/Bytes).
    static size_t fixedWidth(TStorageClass storage);

private:
    // The number of columns reading one set of buffers; a copy of the buffers starts alone.
    struct TReaders {
        std::atomic<uint32_t> count{1};
        TReaders() = default;
        TReaders(const TReaders &) noexcept {}
        TReaders &operator=(const TReaders &) = delete;
    };
    // The values of a column; several columns may point at one until one of them writes.
    // What a write changes (the vectors' ends, the garbage count) is kept a cache line away
    // from the neighbouring allocations, for the same reason as the column's alignment; padded
    // rather than aligned, since an aligned allocation costs several times a plain one.
    struct TBuffers {
        char padBefore[64];
        TReaders readers;
        std::vector<uint64_t> nulls;
        std::vector<int32_t> i32;
        std::vector<int64_t> i64;
        std::vector<uint8_t> u8;
        std::vector<double> f64;
        std::vector<__int128> dec;
        std::vector<char> arena;
        std::vector<TSpan> spans;
        std::vector<uint64_t> shared; // a bit per row whose bytes may be shared; empty while none is
        size_t garbage = 0;
        char padAfter[64];
    };

    // Buffers no other column reads, copied from the shared ones when others do: every
    // write goes through here first, so the common case (nobody else reads them) is one
    // count compared in line. The load acquires: when the last other reader let go on
    // another thread just now, its reads come before the writes that follow here.
    TBuffers &own()
    {
        if (m_b->readers.count.load(std::memory_order_acquire) != 1)
            detach();
        return *m_b;
    }
    void detach();
    // Empty buffers of the column's own (the old ones kept when no other column reads them,
    // so that their room is reused), for a write that replaces every value.
    TBuffers &ownEmptied();
    // The buffers of a column without values, read by every such column and never written;
    // noValues() counts the caller as one more reader of them.
    static TBuffers &none();
    static TBuffers *noValues();
    static void letGo(TBuffers *b);

    void shareTextAnyRow(uint32_t row, uint32_t sameAs);
    // These work on buffers the column already owns.
    void maybeCompact();
    bool isShared(uint32_t row) const
    {
        const std::vector<uint64_t> &shared = m_b->shared;
        return !shared.empty() && ((shared[row >> 6] >> (row & 63)) & 1u);
    }
    // The bytes the row's text leaves behind when it changes, unless other rows share them.
    void dropText(uint32_t row);

    TStorageClass m_storage;
    uint8_t m_scale;
    uint32_t m_size = 0;
    TBuffers *m_b; // never null
};
