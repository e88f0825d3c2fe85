#include "platform/dataset/column.h"

#include "platform/errors.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {
int compareText(std::string_view a, std::string_view b, bool caseInsensitive)
{
    if (!caseInsensitive) {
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

template <typename T>
int cmp3(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

TColumn::TColumn(TStorageClass storage, uint8_t scale) : m_storage(storage), m_scale(scale) {}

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

void TColumn::resize(uint32_t rows)
{
    const uint32_t old = m_size;
    m_nulls.resize((size_t(rows) + 63) / 64, 0);
    if (rows > old) {
        // Mark the new rows null (the words may hold stale zero bits only): bit by bit up to
        // a word's start, whole words, then the bits of the last word.
        uint32_t r = old;
        for (; r < rows && (r & 63); ++r)
            m_nulls[r >> 6] |= uint64_t(1) << (r & 63);
        const uint32_t wholeWordsEnd = rows & ~uint32_t(63);
        if (r < wholeWordsEnd) {
            std::fill(m_nulls.begin() + (r >> 6), m_nulls.begin() + (wholeWordsEnd >> 6), ~uint64_t(0));
            r = wholeWordsEnd;
        }
        for (; r < rows; ++r)
            m_nulls[r >> 6] |= uint64_t(1) << (r & 63);
    } else if (rows < old && (rows & 63)) {
        m_nulls[rows >> 6] &= (uint64_t(1) << (rows & 63)) - 1;
    }
    switch (m_storage) {
    case TStorageClass::Int32:
        m_i32.resize(rows);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        m_i64.resize(rows);
        break;
    case TStorageClass::Bool:
        m_u8.resize(rows);
        break;
    case TStorageClass::Double:
        m_f64.resize(rows);
        break;
    case TStorageClass::Decimal:
        m_dec.resize(rows);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        if (rows < old)
            for (uint32_t r = rows; r < old; ++r)
                dropText(r);
        m_spans.resize(rows);
        if (!m_shared.empty()) {
            m_shared.resize((size_t(rows) + 63) / 64, 0);
            if (rows < old && (rows & 63))
                m_shared[rows >> 6] &= (uint64_t(1) << (rows & 63)) - 1;
        }
        break;
    }
    m_size = rows;
    if (rows == 0) {
        m_arena.clear();
        m_shared.clear();
        m_garbage = 0;
    }
}

void TColumn::reserve(uint32_t rows, size_t textBytes)
{
    m_nulls.reserve((size_t(rows) + 63) / 64);
    switch (m_storage) {
    case TStorageClass::Int32:
        m_i32.reserve(rows);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        m_i64.reserve(rows);
        break;
    case TStorageClass::Bool:
        m_u8.reserve(rows);
        break;
    case TStorageClass::Double:
        m_f64.reserve(rows);
        break;
    case TStorageClass::Decimal:
        m_dec.reserve(rows);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        m_spans.reserve(rows);
        m_arena.reserve(textBytes);
        break;
    }
}

void TColumn::clear()
{
    resize(0);
}

void TColumn::setNull(uint32_t row)
{
    m_nulls[row >> 6] |= uint64_t(1) << (row & 63);
    switch (m_storage) {
    case TStorageClass::Int32:
        m_i32[row] = 0;
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        m_i64[row] = 0;
        break;
    case TStorageClass::Bool:
        m_u8[row] = 0;
        break;
    case TStorageClass::Double:
        m_f64[row] = 0;
        break;
    case TStorageClass::Decimal:
        m_dec[row] = 0;
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        dropText(row);
        m_spans[row] = {};
        maybeCompact();
        break;
    }
}

static inline void clearBit(std::vector<uint64_t> &w, uint32_t row)
{
    w[row >> 6] &= ~(uint64_t(1) << (row & 63));
}

void TColumn::dropText(uint32_t row)
{
    if (isShared(row))
        clearBit(m_shared, row); // the bytes may be another row's still: not garbage
    else if (const uint32_t length = m_spans[row].length)
        m_garbage += length; // written only when it changes: see the class's alignment
}

void TColumn::setInt32(uint32_t row, int32_t v)
{
    m_i32[row] = v;
    clearBit(m_nulls, row);
}

void TColumn::setInt64(uint32_t row, int64_t v)
{
    m_i64[row] = v;
    clearBit(m_nulls, row);
}

void TColumn::setBool(uint32_t row, bool v)
{
    m_u8[row] = v ? 1 : 0;
    clearBit(m_nulls, row);
}

void TColumn::setDouble(uint32_t row, double v)
{
    m_f64[row] = v;
    clearBit(m_nulls, row);
}

void TColumn::setDecimal(uint32_t row, __int128 unscaled)
{
    m_dec[row] = unscaled;
    clearBit(m_nulls, row);
}

void TColumn::setText(uint32_t row, std::string_view bytes)
{
    if (bytes.size() > UINT32_MAX || m_arena.size() + bytes.size() > UINT32_MAX)
        throw EDatabaseError(QStringLiteral("Text value too large"));
    dropText(row);
    TSpan s;
    s.offset = uint32_t(m_arena.size());
    s.length = uint32_t(bytes.size());
    m_arena.insert(m_arena.end(), bytes.begin(), bytes.end());
    m_spans[row] = s;
    clearBit(m_nulls, row);
    maybeCompact();
}

void TColumn::maybeCompact()
{
    if (m_garbage > 4096 && m_garbage * 2 > m_arena.size())
        compactArena();
}

void TColumn::shareTextAnyRow(uint32_t row, uint32_t sameAs)
{
    if (row == sameAs)
        return;
    if (isNull(sameAs)) {
        setNull(row);
        return;
    }
    dropText(row);
    if (m_shared.empty())
        m_shared.assign(m_nulls.size(), 0);
    m_spans[row] = m_spans[sameAs];
    m_shared[row >> 6] |= uint64_t(1) << (row & 63);
    m_shared[sameAs >> 6] |= uint64_t(1) << (sameAs & 63);
    clearBit(m_nulls, row);
    maybeCompact();
}

void TColumn::compactArena()
{
    std::vector<char> fresh;
    fresh.reserve(m_arena.size() - std::min(m_garbage, m_arena.size()));
    // Where each shared text went: its rows keep sharing one copy.
    std::unordered_map<uint64_t, uint32_t> sharedMoved;
    for (uint32_t r = 0; r < uint32_t(m_spans.size()); ++r) {
        TSpan &s = m_spans[r];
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
        fresh.insert(fresh.end(), m_arena.begin() + s.offset, m_arena.begin() + s.offset + s.length);
        s.offset = off;
    }
    m_arena = std::move(fresh);
    m_garbage = 0;
}

namespace {
template <typename T>
void gather(std::vector<T> &to, const std::vector<T> &from, const std::vector<uint32_t> &rows)
{
    to.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        to[i] = from[rows[i]];
}
} // namespace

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

void TColumn::appendRows(const TColumn &src)
{
    const uint32_t old = m_size;
    const uint32_t n = src.m_size;
    if (size_t(old) + n > UINT32_MAX)
        throw EDatabaseError(QStringLiteral("Too many rows"));
    switch (m_storage) {
    case TStorageClass::Int32:
        appendValues(m_i32, src.m_i32, n);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        appendValues(m_i64, src.m_i64, n);
        break;
    case TStorageClass::Bool:
        appendValues(m_u8, src.m_u8, n);
        break;
    case TStorageClass::Double:
        appendValues(m_f64, src.m_f64, n);
        break;
    case TStorageClass::Decimal:
        appendValues(m_dec, src.m_dec, n);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        if (m_arena.size() + src.m_arena.size() > UINT32_MAX)
            throw EDatabaseError(QStringLiteral("Text value too large"));
        const uint32_t base = uint32_t(m_arena.size());
        m_arena.insert(m_arena.end(), src.m_arena.begin(), src.m_arena.end());
        m_garbage += src.m_garbage;
        m_spans.resize(size_t(old) + n);
        TSpan *to = m_spans.data() + old;
        const TSpan *from = src.m_spans.data();
        for (uint32_t r = 0; r < n; ++r)
            to[r] = from[r].length ? TSpan{from[r].offset + base, from[r].length} : TSpan{};
        if (!m_shared.empty() || !src.m_shared.empty()) {
            if (m_shared.empty())
                m_shared.assign((size_t(old) + 63) / 64, 0);
            AppendBits(m_shared, old, src.m_shared, n);
        }
        break;
    }
    }
    AppendBits(m_nulls, old, src.m_nulls, n);
    m_size = old + n;
}

void TColumn::assignRows(const TColumn &src, const std::vector<uint32_t> &rows, bool everyRowOnce)
{
    const uint32_t n = uint32_t(rows.size());
    m_nulls.assign((size_t(n) + 63) / 64, 0);
    for (uint32_t i = 0; i < n; ++i)
        if (src.isNull(rows[i]))
            m_nulls[i >> 6] |= uint64_t(1) << (i & 63);
    m_garbage = 0;
    m_shared.clear();
    switch (m_storage) {
    case TStorageClass::Int32:
        gather(m_i32, src.m_i32, rows);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        gather(m_i64, src.m_i64, rows);
        break;
    case TStorageClass::Bool:
        gather(m_u8, src.m_u8, rows);
        break;
    case TStorageClass::Double:
        gather(m_f64, src.m_f64, rows);
        break;
    case TStorageClass::Decimal:
        gather(m_dec, src.m_dec, rows);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        if (everyRowOnce) {
            // The bytes no row refers to stay garbage here as they were there.
            m_arena = src.m_arena;
            m_garbage = src.m_garbage;
            gather(m_spans, src.m_spans, rows);
            if (!src.m_shared.empty()) {
                m_shared.assign(m_nulls.size(), 0);
                for (uint32_t i = 0; i < n; ++i)
                    if (src.isShared(rows[i]))
                        m_shared[i >> 6] |= uint64_t(1) << (i & 63);
            }
            break;
        }
        m_arena.clear();
        m_spans.assign(n, TSpan{});
        for (uint32_t i = 0; i < n; ++i) {
            const std::string_view bytes = src.textAt(rows[i]);
            if (bytes.empty())
                continue;
            if (m_arena.size() + bytes.size() > UINT32_MAX)
                throw EDatabaseError(QStringLiteral("Text value too large"));
            m_spans[i] = TSpan{uint32_t(m_arena.size()), uint32_t(bytes.size())};
            m_arena.insert(m_arena.end(), bytes.begin(), bytes.end());
        }
        break;
    }
    m_size = n;
}

void TColumn::copyValue(uint32_t dstRow, const TColumn &src, uint32_t srcRow)
{
    if (src.isNull(srcRow)) {
        setNull(dstRow);
        return;
    }
    switch (m_storage) {
    case TStorageClass::Int32:
        setInt32(dstRow, src.m_i32[srcRow]);
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        setInt64(dstRow, src.m_i64[srcRow]);
        break;
    case TStorageClass::Bool:
        setBool(dstRow, src.m_u8[srcRow] != 0);
        break;
    case TStorageClass::Double:
        setDouble(dstRow, src.m_f64[srcRow]);
        break;
    case TStorageClass::Decimal:
        setDecimal(dstRow, src.m_dec[srcRow]);
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        if (&src == this) {
            // The arena may move while appending: copy the bytes out first.
            const std::string copy(src.textAt(srcRow));
            setText(dstRow, copy);
        } else {
            setText(dstRow, src.textAt(srcRow));
        }
        break;
    }
}

int TColumn::compareRows(uint32_t a, uint32_t b, bool caseInsensitive) const
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (m_storage) {
    case TStorageClass::Int32:
        return cmp3(m_i32[a], m_i32[b]);
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        return cmp3(m_i64[a], m_i64[b]);
    case TStorageClass::Bool:
        return cmp3(m_u8[a], m_u8[b]);
    case TStorageClass::Double:
        return cmp3(m_f64[a], m_f64[b]);
    case TStorageClass::Decimal:
        return cmp3(m_dec[a], m_dec[b]);
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        return compareText(textAt(a), textAt(b), caseInsensitive);
    }
    return 0;
}

bool TColumn::sameValue(uint32_t a, const TColumn &other, uint32_t b) const
{
    const bool na = isNull(a), nb = other.isNull(b);
    if (na || nb)
        return na == nb;
    switch (m_storage) {
    case TStorageClass::Int32:
        return m_i32[a] == other.m_i32[b];
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        return m_i64[a] == other.m_i64[b];
    case TStorageClass::Bool:
        return m_u8[a] == other.m_u8[b];
    case TStorageClass::Double:
        return m_f64[a] == other.m_f64[b];
    case TStorageClass::Decimal:
        return m_dec[a] == other.m_dec[b];
    case TStorageClass::Text:
    case TStorageClass::Bytes:
        return textAt(a) == other.textAt(b);
    }
    return false;
}

size_t TColumn::memoryBytes() const
{
    return m_nulls.capacity() * 8 + m_i32.capacity() * 4 + m_i64.capacity() * 8 + m_u8.capacity() +
           m_f64.capacity() * 8 + m_dec.capacity() * 16 + m_arena.capacity() + m_spans.capacity() * sizeof(TSpan) +
           m_shared.capacity() * 8;
}
