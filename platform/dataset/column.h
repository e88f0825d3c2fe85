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
#include "platform/dataset/fieldtype.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Appends the first n bits of `from` (a bit per row, 64 to a word) to the first `at` bits of
// `to`, which then holds at + n bits.
void AppendBits(std::vector<uint64_t> &to, uint32_t at, const std::vector<uint64_t> &from, uint32_t n);

// Each column starts on a cache line of its own: the fills that write the columns of one
// table on several threads side by side would otherwise stall on a neighbour's writes to
// the line they share (the arena's end, the garbage count).
class alignas(64) TColumn {
public:
    struct TSpan {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    explicit TColumn(TStorageClass storage = TStorageClass::Int32, uint8_t scale = 0);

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
    size_t textBytes() const { return m_arena.size(); }
    void clear();

    bool isNull(uint32_t row) const { return (m_nulls[row >> 6] >> (row & 63)) & 1u; }
    void setNull(uint32_t row);

    // Typed reads; the caller checks the storage class and the null bit.
    int32_t int32At(uint32_t row) const { return m_i32[row]; }
    int64_t int64At(uint32_t row) const { return m_i64[row]; } // Int64, and Currency raw ×10^4
    bool boolAt(uint32_t row) const { return m_u8[row] != 0; }
    double doubleAt(uint32_t row) const { return m_f64[row]; }
    __int128 decimalAt(uint32_t row) const { return m_dec[row]; } // unscaled, at scale()
    std::string_view textAt(uint32_t row) const                   // Text (UTF-8) and Bytes
    {
        const TSpan s = m_spans[row];
        return std::string_view(m_arena.data() + s.offset, s.length);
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
        if (row != sameAs && !m_shared.empty() && m_spans[row].length == 0 && !isShared(row) && !isNull(sameAs)) {
            m_spans[row] = m_spans[sameAs];
            m_shared[row >> 6] |= uint64_t(1) << (row & 63);
            m_shared[sameAs >> 6] |= uint64_t(1) << (sameAs & 63);
            m_nulls[row >> 6] &= ~(uint64_t(1) << (row & 63));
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

    // Bytes held (capacity of every vector), for the memory figure of the benchmark.
    size_t memoryBytes() const;
    // Bytes of the arena no row refers to any more.
    size_t garbageBytes() const { return m_garbage; }
    void compactArena();

    // Raw access for the packet codec, which fills whole columns at once.
    std::vector<uint64_t> &nullWords() { return m_nulls; }
    const std::vector<uint64_t> &nullWords() const { return m_nulls; }
    std::vector<int32_t> &int32Data() { return m_i32; }
    std::vector<int64_t> &int64Data() { return m_i64; }
    std::vector<uint8_t> &boolData() { return m_u8; }
    std::vector<double> &doubleData() { return m_f64; }
    std::vector<__int128> &decimalData() { return m_dec; }
    std::vector<char> &arena() { return m_arena; }
    std::vector<TSpan> &spans() { return m_spans; }
    const std::vector<int32_t> &int32Data() const { return m_i32; }
    const std::vector<int64_t> &int64Data() const { return m_i64; }
    const std::vector<uint8_t> &boolData() const { return m_u8; }
    const std::vector<double> &doubleData() const { return m_f64; }
    const std::vector<__int128> &decimalData() const { return m_dec; }
    const std::vector<char> &arena() const { return m_arena; }
    const std::vector<TSpan> &spans() const { return m_spans; }
    // After the codec filled the vectors directly: the row count they hold.
    void setSizeAfterBulkLoad(uint32_t rows) { m_size = rows; }

    // Width in bytes of one value in memory and in a packet (0 for Text/Bytes).
    static size_t fixedWidth(TStorageClass storage);

private:
    void shareTextAnyRow(uint32_t row, uint32_t sameAs);
    void maybeCompact();
    bool isShared(uint32_t row) const { return !m_shared.empty() && ((m_shared[row >> 6] >> (row & 63)) & 1u); }
    // The bytes the row's text leaves behind when it changes, unless other rows share them.
    void dropText(uint32_t row);

    TStorageClass m_storage;
    uint8_t m_scale;
    uint32_t m_size = 0;
    size_t m_garbage = 0;
    std::vector<uint64_t> m_nulls;
    std::vector<int32_t> m_i32;
    std::vector<int64_t> m_i64;
    std::vector<uint8_t> m_u8;
    std::vector<double> m_f64;
    std::vector<__int128> m_dec;
    std::vector<char> m_arena;
    std::vector<TSpan> m_spans;
    std::vector<uint64_t> m_shared; // a bit per row whose bytes may be shared; empty while none is
};
