/*
 * Stores one field's values column-wise: a null bit per row, plus either one typed vector for
 * fixed-width values or, for text and bytes, a byte arena with an offset and length span per row.
 * A lazy bit set marks rows whose spans point at bytes shared with another row. A garbage count
 * tracks arena bytes no row uses any more. The buffers are reference-counted: copying a column
 * shares them, every column with no values points at one common empty set, and writes first call
 * own() or ownEmptied(). A text write appends to the arena rather than overwriting it, and
 * compactArena rebuilds the arena once garbage is large enough.
 */
#include "platform/dataset/column.h"

#include "platform/errors.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {
// Returns -1, 0 or 1. When folding case, only A–Z are lowered and bytes compare as unsigned; if
// one text is a prefix of the other, the shorter sorts first. Example: "ab" against "ABc" gives
// -1.
int compareText(std::string_view a, std::string_view b, bool caseInsensitive)
{
    if (!caseInsensitive) {
        // std::string_view::compare may return any negative or positive number, so the result is
        // reduced to -1 or 1.
        const int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // ASCII letters fold; other bytes compare as they are (the scripts our data
    // holds beyond ASCII have no case).
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Uses only operator<, so a pair where neither is less than the other (equal values, or a NaN with
// any double) gives 0.
template <typename T>
int cmp3(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

// A new column has size 0 and counts as one reader of the common empty buffers.
TColumn::TColumn(TStorageClass storage, uint8_t scale) : m_storage(storage), m_scale(scale), m_b(noValues()) {}

// Shares the other column's buffers and adds a reader; no values are copied.
TColumn::TColumn(const TColumn &other) noexcept
    : m_storage(other.m_storage), m_scale(other.m_scale), m_size(other.m_size), m_b(other.m_b)
{
    m_b->readers.count.fetch_add(1, std::memory_order_relaxed);
}

// The other's count goes up before this column lets go of its own buffers, so a self-assignment
// never drops the count to zero and frees the buffers it is about to keep.
TColumn &TColumn::operator=(const TColumn &other) noexcept
{
    other.m_b->readers.count.fetch_add(1, std::memory_order_relaxed);
    letGo(m_b);
    m_storage = other.m_storage;
    m_scale = other.m_scale;
    m_size = other.m_size;
    m_b = other.m_b;
    return *this;
}

// The moved-from column is left at size 0 on the common empty buffers, so its destructor and any
// later writes work as on a new column.
TColumn::TColumn(TColumn &&other) noexcept
    : m_storage(other.m_storage), m_scale(other.m_scale), m_size(std::exchange(other.m_size, 0)),
      m_b(std::exchange(other.m_b, noValues()))
{
}

TColumn &TColumn::operator=(TColumn &&other) noexcept
{
    if (this != &other) {
        letGo(m_b);
        m_storage = other.m_storage;
        m_scale = other.m_scale;
        m_size = std::exchange(other.m_size, 0);
        m_b = std::exchange(other.m_b, noValues());
    }
    return *this;
}

TColumn::~TColumn()
{
    letGo(m_b);
}

// Whichever column takes the count from 1 to 0 deletes the buffers.
void TColumn::letGo(TBuffers *b)
{
    // The last reader's earlier reads and writes come before the buffers go.
    if (b->readers.count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete b;
}

TColumn::TBuffers &TColumn::none()
{
    // Held by itself for good: never deleted, and never written, since every write to a column
    // reading it takes buffers of its own.
    static TBuffers *const buffers = new TBuffers();
    return *buffers;
}

// Each column that refers to the empty buffers adds a reader, so letGo and ownEmptied treat them
// like any other buffers.
TColumn::TBuffers *TColumn::noValues()
{
    TBuffers &b = none();
    b.readers.count.fetch_add(1, std::memory_order_relaxed);
    return &b;
}

// Replaces the buffers with a private copy of the current ones, or with fresh empty ones when they
// are the common empty set, then drops this column's reader on the old ones.
void TColumn::detach()
{
    // A new column's first write finds no values to copy.
    TBuffers *fresh = m_b == &none() ? new TBuffers() : new TBuffers(*m_b);
    letGo(m_b);
    m_b = fresh;
}

// A sole reader clears its buffers in place, keeping their capacity; otherwise the column takes
// new empty buffers and leaves the old values to the other readers. Neither path copies values.
TColumn::TBuffers &TColumn::ownEmptied()
{
    if (m_b->readers.count.load(std::memory_order_acquire) == 1) {
        TBuffers &b = *m_b;
        b.garbage = 0;
        b.nulls.clear();
        b.i32.clear();
        b.i64.clear();
        b.u8.clear();
        b.f64.clear();
        b.dec.clear();
        b.arena.clear();
        b.spans.clear();
        b.shared.clear();
        return b;
    }
    TBuffers *fresh = new TBuffers();
    letGo(m_b);
    m_b = fresh;
    return *m_b;
}

// Bytes per value for fixed-width storage; 0 for text and bytes, whose values vary in length and
// live in the arena.
size_t TColumn::fixedWidth(TStorageClass storage)
{
    switch (storage) {
    case TStorageClass::Int32:
        return 4;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
    case TStorageClass::Double:
        return 8;
    case TStorageClass::Bool:
        return 1;
    case TStorageClass::Decimal:
        return 16;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        return 0;
    }
    return 0;
}

// Example: growing from 60 to 130 rows sets bits 60–63 one by one, fills word 1 (rows 64–127)
// whole because wholeWordsEnd is 128, then sets bits 128 and 129 in word 2.
void TColumn::resize(uint32_t rows)
{
    const uint32_t old = m_size;
    if (rows == 0) {
        // Nothing of the old values is kept: no copy of them is taken either.
        ownEmptied();
        m_size = 0;
        return;
    }
    TBuffers &b = own();
    b.nulls.resize((size_t(rows) + 63) / 64, 0);
    if (rows > old) {
        // Mark the new rows null (the words may hold stale zero bits only): bit by bit up to
        // a word's start, whole words, then the bits of the last word.
        uint32_t r = old;
        for (; r < rows && (r & 63); ++r)
            b.nulls[r >> 6] |= uint64_t(1) << (r & 63);
        const uint32_t wholeWordsEnd = rows & ~uint32_t(63);
        if (r < wholeWordsEnd) {
            std::fill(b.nulls.begin() + (r >> 6), b.nulls.begin() + (wholeWordsEnd >> 6), ~uint64_t(0));
            r = wholeWordsEnd;
        }
        for (; r < rows; ++r)
            b.nulls[r >> 6] |= uint64_t(1) << (r & 63);
    } else if (rows < old && (rows & 63)) {
        // When shrinking to 130 rows, the mask (1<<2)-1 keeps only bits 128 and 129 of the last
        // word, so no bit past the end stays set.
        b.nulls[rows >> 6] &= (uint64_t(1) << (rows & 63)) - 1;
    }
    switch (m_storage) {
    case TStorageClass::Int32:
        b.i32.resize(rows);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        b.i64.resize(rows);
        break;
    case TStorageClass::Bool:
        b.u8.resize(rows);
        break;
    case TStorageClass::Double:
        b.f64.resize(rows);
        break;
    case TStorageClass::Decimal:
        b.dec.resize(rows);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        // Removed rows drop their text first, so their bytes are counted as garbage before their
        // spans go.
        if (rows < old)
            for (uint32_t r = rows; r < old; ++r)
                dropText(r);
        b.spans.resize(rows);
        // The shared set exists only after some row has shared text; when it does, it keeps the
        // same word count as the null bits.
        if (!b.shared.empty()) {
            b.shared.resize((size_t(rows) + 63) / 64, 0);
            if (rows < old && (rows & 63))
                b.shared[rows >> 6] &= (uint64_t(1) << (rows & 63)) - 1;
        }
        break;
    }
    m_size = rows;
}

// Changes only capacity; the size and the values stay the same.
void TColumn::reserve(uint32_t rows, size_t textBytes)
{
    TBuffers &b = own();
    b.nulls.reserve((size_t(rows) + 63) / 64);
    switch (m_storage) {
    case TStorageClass::Int32:
        b.i32.reserve(rows);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        b.i64.reserve(rows);
        break;
    case TStorageClass::Bool:
        b.u8.reserve(rows);
        break;
    case TStorageClass::Double:
        b.f64.reserve(rows);
        break;
    case TStorageClass::Decimal:
        b.dec.reserve(rows);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        b.spans.reserve(rows);
        b.arena.reserve(textBytes);
        break;
    }
}

void TColumn::clear()
{
    resize(0);
}

// Besides setting the null bit, this zeroes the typed slot; for text it releases the row's bytes
// and empties its span, which may trigger a compaction.
void TColumn::setNull(uint32_t row)
{
    TBuffers &b = own();
    b.nulls[row >> 6] |= uint64_t(1) << (row & 63);
    switch (m_storage) {
    case TStorageClass::Int32:
        b.i32[row] = 0;
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        b.i64[row] = 0;
        break;
    case TStorageClass::Bool:
        b.u8[row] = 0;
        break;
    case TStorageClass::Double:
        b.f64[row] = 0;
        break;
    case TStorageClass::Decimal:
        b.dec[row] = 0;
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        dropText(row);
        b.spans[row] = {};
        maybeCompact();
        break;
    }
}

static inline void clearBit(std::vector<uint64_t> &w, uint32_t row)
{
    w[row >> 6] &= ~(uint64_t(1) << (row & 63));
}

// This does not call own(); every caller takes its own buffers first.
void TColumn::dropText(uint32_t row)
{
    TBuffers &b = *m_b;
    if (isShared(row))
        clearBit(b.shared, row); // the bytes may be another row's still: not garbage
    else if (const uint32_t length = b.spans[row].length)
        b.garbage += length; // written only when it changes: see the class's alignment
}

// The value is written and then the null bit is cleared; the row must already be below the size,
// since the vectors are indexed without checks.
void TColumn::setInt32(uint32_t row, int32_t v)
{
    TBuffers &b = own();
    b.i32[row] = v;
    clearBit(b.nulls, row);
}

void TColumn::setInt64(uint32_t row, int64_t v)
{
    TBuffers &b = own();
    b.i64[row] = v;
    clearBit(b.nulls, row);
}

void TColumn::setBool(uint32_t row, bool v)
{
    TBuffers &b = own();
    b.u8[row] = v ? 1 : 0;
    clearBit(b.nulls, row);
}

void TColumn::setDouble(uint32_t row, double v)
{
    TBuffers &b = own();
    b.f64[row] = v;
    clearBit(b.nulls, row);
}

void TColumn::setDecimal(uint32_t row, __int128 unscaled)
{
    TBuffers &b = own();
    b.dec[row] = unscaled;
    clearBit(b.nulls, row);
}

// New bytes always go to the end of the arena, and the row's old bytes become garbage. Spans hold
// 32-bit offsets and lengths, so the arena may never exceed UINT32_MAX bytes. maybeCompact runs
// last, so the new span is already in place and is moved along with the rest.
void TColumn::setText(uint32_t row, std::string_view bytes)
{
    // The bytes may lie in these buffers while other columns read them too: taking buffers
    // of this column's own leaves the old ones, and so the bytes, with those columns.
    TBuffers &b = own();
    if (bytes.size() > UINT32_MAX || b.arena.size() + bytes.size() > UINT32_MAX)
        throw EDatabaseError(QStringLiteral("Text value too large"));
    dropText(row);
    TSpan s;
    s.offset = uint32_t(b.arena.size());
    s.length = uint32_t(bytes.size());
    b.arena.insert(b.arena.end(), bytes.begin(), bytes.end());
    b.spans[row] = s;
    clearBit(b.nulls, row);
    maybeCompact();
}

// Example: 5000 garbage bytes in a 9000-byte arena compacts, since 10000 > 9000; 3000 garbage
// bytes never compacts, whatever the arena's size.
void TColumn::maybeCompact()
{
    const TBuffers &b = *m_b;
    if (b.garbage > 4096 && b.garbage * 2 > b.arena.size())
        compactArena();
}

// Points row at sameAs's bytes without copying them, and marks both rows shared, so a later drop
// of either does not count the bytes as garbage. A null sameAs makes row null, and row == sameAs
// does nothing.
void TColumn::shareTextAnyRow(uint32_t row, uint32_t sameAs)
{
    if (row == sameAs)
        return;
    if (isNull(sameAs)) {
        setNull(row);
        return;
    }
    TBuffers &b = own();
    dropText(row);
    if (b.shared.empty())
        b.shared.assign(b.nulls.size(), 0);
    b.spans[row] = b.spans[sameAs];
    b.shared[row >> 6] |= uint64_t(1) << (row & 63);
    b.shared[sameAs >> 6] |= uint64_t(1) << (sameAs & 63);
    clearBit(b.nulls, row);
    maybeCompact();
}

// Copies each row's live bytes, in row order, into a new arena. Shared spans are keyed by old
// offset and length (offset << 32 | length), so rows that shared one copy still share one.
// Example: rows 0 and 3 both at offset 100 with length 5: row 0 copies its bytes to new offset k,
// and row 3 finds the key and takes k as well. Empty spans are reset to offset 0.
void TColumn::compactArena()
{
    TBuffers &b = own();
    std::vector<char> fresh;
    fresh.reserve(b.arena.size() - std::min(b.garbage, b.arena.size()));
    // Where each shared text went: its rows keep sharing one copy.
    std::unordered_map<uint64_t, uint32_t> sharedMoved;
    for (uint32_t r = 0; r < uint32_t(b.spans.size()); ++r) {
        TSpan &s = b.spans[r];
        if (!s.length) {
            s.offset = 0;
            continue;
        }
        if (isShared(r)) {
            const auto [at, first] =
                sharedMoved.try_emplace(uint64_t(s.offset) << 32 | s.length, uint32_t(fresh.size()));
            if (!first) {
                s.offset = at->second;
                continue;
            }
        }
        const uint32_t off = uint32_t(fresh.size());
        fresh.insert(fresh.end(), b.arena.begin() + s.offset, b.arena.begin() + s.offset + s.length);
        s.offset = off;
    }
    b.arena = std::move(fresh);
    b.garbage = 0;
}

namespace {
// Builds to with one value per entry of rows, taken from from in that order.
template <typename T>
void gather(std::vector<T> &to, const std::vector<T> &from, const std::vector<uint32_t> &rows)
{
    to.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        to[i] = from[rows[i]];
}
} // namespace

// Appends n bits of from at bit position at of to; source words past from's end read as zero.
// Example: at 70, n 10 gives shift 6, and the ten low bits of from land on bits 6–15 of word 1.
void AppendBits(std::vector<uint64_t> &to, uint32_t at, const std::vector<uint64_t> &from, uint32_t n)
{
    to.resize((size_t(at) + n + 63) / 64, 0);
    const unsigned shift = at & 63;
    if (shift)
        to[at >> 6] &= (uint64_t(1) << shift) - 1; // bits past the old end are not rows
    const size_t words = (size_t(n) + 63) / 64;
    for (size_t w = 0; w < words; ++w) {
        uint64_t bits = w < from.size() ? from[w] : 0;
        if (w + 1 == words && (n & 63))
            bits &= (uint64_t(1) << (n & 63)) - 1;
        const size_t d = (at >> 6) + w;
        to[d] |= bits << shift;
        // When the shifted bits cross a word boundary, the high ones spill into the next word, if
        // that word exists.
        if (shift && d + 1 < to.size())
            to[d + 1] |= bits >> (64 - shift);
    }
}

namespace {
template <typename T>
void appendValues(std::vector<T> &to, const std::vector<T> &from, uint32_t n)
{
    to.insert(to.end(), from.begin(), from.begin() + n);
}
} // namespace

// Appends every row of src after this column's rows; the row-count limit is checked before
// anything changes. For text, the whole source arena, garbage included, is appended, and each span
// is rebased. Example: base 1000 turns a source span {20,4} into {1020,4}. Null bits and shared
// bits go through AppendBits.
void TColumn::appendRows(const TColumn &src)
{
    const uint32_t old = m_size;
    const uint32_t n = src.m_size;
    if (size_t(old) + n > UINT32_MAX)
        throw EDatabaseError(QStringLiteral("Too many rows"));
    // Held for the length of the call: appending a column to itself, or to a column that
    // shares its buffers, reads from values this column's writes do not move.
    const TColumn from = src;
    const TBuffers &sb = *from.m_b;
    TBuffers &b = own();
    switch (m_storage) {
    case TStorageClass::Int32:
        appendValues(b.i32, sb.i32, n);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        appendValues(b.i64, sb.i64, n);
        break;
    case TStorageClass::Bool:
        appendValues(b.u8, sb.u8, n);
        break;
    case TStorageClass::Double:
        appendValues(b.f64, sb.f64, n);
        break;
    case TStorageClass::Decimal:
        appendValues(b.dec, sb.dec, n);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        if (b.arena.size() + sb.arena.size() > UINT32_MAX)
            throw EDatabaseError(QStringLiteral("Text value too large"));
        const uint32_t base = uint32_t(b.arena.size());
        b.arena.insert(b.arena.end(), sb.arena.begin(), sb.arena.end());
        b.garbage += sb.garbage;
        b.spans.resize(size_t(old) + n);
        TSpan *to = b.spans.data() + old;
        const TSpan *fromSpans = sb.spans.data();
        for (uint32_t r = 0; r < n; ++r)
            to[r] = fromSpans[r].length ? TSpan{fromSpans[r].offset + base, fromSpans[r].length} : TSpan{};
        if (!b.shared.empty() || !sb.shared.empty()) {
            // If only the source has shared bits, this column's rows first get an all-zero shared
            // set.
            if (b.shared.empty())
                b.shared.assign((size_t(old) + 63) / 64, 0);
            AppendBits(b.shared, old, sb.shared, n);
        }
        break;
    }
    }
    AppendBits(b.nulls, old, sb.nulls, n);
    m_size = old + n;
}

// Replaces this column's contents with src's values for rows, in that order. With everyRowOnce,
// the source arena is copied whole and the spans are copied as they are, since their offsets stay
// valid. Otherwise each non-empty text is copied into a fresh, packed arena, and no shared bits
// are set, because every row gets its own copy.
void TColumn::assignRows(const TColumn &src, const std::vector<uint32_t> &rows, bool everyRowOnce)
{
    const uint32_t n = uint32_t(rows.size());
    // Every value is replaced: buffers of this column's own, emptied, without a copy of the
    // old values. The source's are held, so that when they are this column's too they are
    // not the ones emptied.
    const TColumn from = src;
    const TBuffers &sb = *from.m_b;
    const auto srcShared = [&sb](uint32_t row) {
        return !sb.shared.empty() && ((sb.shared[row >> 6] >> (row & 63)) & 1u);
    };
    TBuffers &b = ownEmptied();
    // The null bits are rebuilt from scratch: position i takes the null bit of source row rows[i].
    b.nulls.assign((size_t(n) + 63) / 64, 0);
    for (uint32_t i = 0; i < n; ++i)
        if ((sb.nulls[rows[i] >> 6] >> (rows[i] & 63)) & 1u)
            b.nulls[i >> 6] |= uint64_t(1) << (i & 63);
    switch (m_storage) {
    case TStorageClass::Int32:
        gather(b.i32, sb.i32, rows);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        gather(b.i64, sb.i64, rows);
        break;
    case TStorageClass::Bool:
        gather(b.u8, sb.u8, rows);
        break;
    case TStorageClass::Double:
        gather(b.f64, sb.f64, rows);
        break;
    case TStorageClass::Decimal:
        gather(b.dec, sb.dec, rows);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        if (everyRowOnce) {
            // The bytes no row refers to stay garbage here as they were there.
            b.arena = sb.arena;
            b.garbage = sb.garbage;
            gather(b.spans, sb.spans, rows);
            if (!sb.shared.empty()) {
                b.shared.assign(b.nulls.size(), 0);
                for (uint32_t i = 0; i < n; ++i)
                    if (srcShared(rows[i]))
                        b.shared[i >> 6] |= uint64_t(1) << (i & 63);
            }
            break;
        }
        b.spans.assign(n, TSpan{});
        for (uint32_t i = 0; i < n; ++i) {
            const TSpan s = sb.spans[rows[i]];
            if (!s.length)
                continue;
            if (b.arena.size() + s.length > UINT32_MAX)
                throw EDatabaseError(QStringLiteral("Text value too large"));
            b.spans[i] = TSpan{uint32_t(b.arena.size()), s.length};
            b.arena.insert(b.arena.end(), sb.arena.begin() + s.offset, sb.arena.begin() + s.offset + s.length);
        }
        break;
    }
    m_size = n;
}

// Writes go through the normal setters, so the null bit, the garbage count and compaction follow
// the same rules as any other write. The source is read by this column's storage class.
void TColumn::copyValue(uint32_t dstRow, const TColumn &src, uint32_t srcRow)
{
    if (src.isNull(srcRow)) {
        setNull(dstRow);
        return;
    }
    const TBuffers &sb = *src.m_b;
    switch (m_storage) {
    case TStorageClass::Int32:
        setInt32(dstRow, sb.i32[srcRow]);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        setInt64(dstRow, sb.i64[srcRow]);
        break;
    case TStorageClass::Bool:
        setBool(dstRow, sb.u8[srcRow] != 0);
        break;
    case TStorageClass::Double:
        setDouble(dstRow, sb.f64[srcRow]);
        break;
    case TStorageClass::Decimal:
        setDecimal(dstRow, sb.dec[srcRow]);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        if (src.m_b == m_b) {
            // The arena may move while appending: copy the bytes out first.
            const std::string copy(src.textAt(srcRow));
            setText(dstRow, copy);
        } else {
            setText(dstRow, src.textAt(srcRow));
        }
        break;
    }
}

// Nulls sort before any value, and two nulls compare equal; example: a null and b holding 5 gives
// -1.
int TColumn::compareRows(uint32_t a, uint32_t b, bool caseInsensitive) const
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const TBuffers &v = *m_b;
    switch (m_storage) {
    case TStorageClass::Int32:
        return cmp3(v.i32[a], v.i32[b]);
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        return cmp3(v.i64[a], v.i64[b]);
    case TStorageClass::Bool:
        return cmp3(v.u8[a], v.u8[b]);
    case TStorageClass::Double:
        return cmp3(v.f64[a], v.f64[b]);
    case TStorageClass::Decimal:
        return cmp3(v.dec[a], v.dec[b]);
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        return compareText(textAt(a), textAt(b), caseInsensitive);
    }
    return 0;
}

// Like compareRows, but across two columns and as a plain equality; text compares byte for byte,
// and other's buffers are read by this column's storage class.
bool TColumn::sameValue(uint32_t a, const TColumn &other, uint32_t b) const
{
    const bool na = isNull(a), nb = other.isNull(b);
    if (na || nb)
        return na == nb;
    const TBuffers &x = *m_b;
    const TBuffers &y = *other.m_b;
    switch (m_storage) {
    case TStorageClass::Int32:
        return x.i32[a] == y.i32[b];
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        return x.i64[a] == y.i64[b];
    case TStorageClass::Bool:
        return x.u8[a] == y.u8[b];
    case TStorageClass::Double:
        return x.f64[a] == y.f64[b];
    case TStorageClass::Decimal:
        return x.dec[a] == y.dec[b];
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        return textAt(a) == other.textAt(b);
    }
    return false;
}

// Counts capacity, not size, of the buffers this column refers to, so each column that shares the
// same buffers reports the full amount.
size_t TColumn::memoryBytes() const
{
    const TBuffers &b = *m_b;
    return b.nulls.capacity() * 8 + b.i32.capacity() * 4 + b.i64.capacity() * 8 + b.u8.capacity() +
           b.f64.capacity() * 8 + b.dec.capacity() * 16 + b.arena.capacity() + b.spans.capacity() * sizeof(TSpan) +
           b.shared.capacity() * 8;
}
