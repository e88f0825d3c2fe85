#include "platform/dataset/keysort.h"

#include "platform/sidebyside.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Words per record at most; fields past them are compared in full when the words tie.
constexpr int MaxWords = 4;
// A text's key: the first 15 bytes after the prefix every value shares, then one byte
// holding how many of them the text has, plus one (a null is 0).
constexpr size_t TextPrefixBytes = 15;
constexpr uint64_t TextFullMark = TextPrefixBytes + 1;
constexpr uint64_t SignBit = uint64_t(1) << 63;

enum class TWordMode : uint8_t {
    Exact,      // equal words mean equal values
    TextPrefix, // equal words mean equal texts unless both fill the whole prefix
    Clamped,    // equal words may hide different values (outside the 64-bit range)
};

struct TFieldPlan {
    TKeySortField field;
    int firstWord = 0;
    int words = 0; // 0: not in the record, compared in full
    TWordMode mode = TWordMode::Exact;
    size_t skip = 0; // bytes every text of the field shares
};

inline unsigned char foldByte(unsigned char c, bool caseInsensitive)
{
    return caseInsensitive && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

inline uint64_t int64Word(int64_t v)
{
    return uint64_t(v) ^ SignBit;
}

inline bool isNaN(double d)
{
    return std::isnan(d);
}

// The length of the prefix all non-null texts of the rows share (ASCII letters folded
// when the field ignores case).
size_t commonTextPrefix(const TColumn &c, const std::vector<uint32_t> &rows, bool caseInsensitive)
{
    std::string_view first;
    bool any = false;
    size_t common = 0;
    for (uint32_t r : rows) {
        if (c.isNull(r))
            continue;
        const std::string_view t = c.textAt(r);
        if (!any) {
            first = t;
            common = t.size();
            any = true;
            continue;
        }
        size_t n = std::min(common, t.size());
        size_t i = 0;
        while (i < n && foldByte(uint8_t(first[i]), caseInsensitive) == foldByte(uint8_t(t[i]), caseInsensitive))
            ++i;
        common = i;
        if (common == 0)
            break;
    }
    return common;
}

// Fills the field's words of every record; false when a value has no place in the order
// the words give (a NaN, which compares equal to everything).
template <typename Record>
bool fillWords(std::vector<Record> &records, const std::vector<uint32_t> &rows, TFieldPlan &plan)
{
    const TColumn &c = *plan.field.column;
    const int w = plan.firstWord;
    const size_t n = rows.size();
    switch (c.storage()) {
    case TStorageClass::Int32:
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = rows[i];
            records[i].w[w] = c.isNull(r) ? 0 : uint64_t(int64_t(c.int32At(r)) - int64_t(INT32_MIN) + 1);
        }
        break;
    case TStorageClass::Bool:
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = rows[i];
            records[i].w[w] = c.isNull(r) ? 0 : uint64_t(c.boolData()[r]) + 1;
        }
        break;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = rows[i];
            if (c.isNull(r)) {
                records[i].w[w] = 0;
                continue;
            }
            const int64_t v = c.int64At(r);
            if (v == std::numeric_limits<int64_t>::min())
                plan.mode = TWordMode::Clamped; // shares its word with the next value up
            records[i].w[w] = std::max<uint64_t>(int64Word(v), 1);
        }
        break;
    case TStorageClass::Decimal:
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = rows[i];
            if (c.isNull(r)) {
                records[i].w[w] = 0;
                continue;
            }
            const __int128 v = c.decimalAt(r);
            constexpr __int128 lo = __int128(std::numeric_limits<int64_t>::min()) + 1;
            constexpr __int128 hi = std::numeric_limits<int64_t>::max();
            if (v < lo || v > hi)
                plan.mode = TWordMode::Clamped;
            records[i].w[w] = int64Word(int64_t(std::clamp(v, lo, hi)));
        }
        break;
    case TStorageClass::Double:
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = rows[i];
            if (c.isNull(r)) {
                records[i].w[w] = 0;
                continue;
            }
            double d = c.doubleAt(r);
            if (isNaN(d))
                return false;
            if (d == 0)
                d = 0.0; // -0 equals 0
            const uint64_t bits = std::bit_cast<uint64_t>(d);
            // Negative numbers reversed below positive ones; -infinity stays above 0 (null).
            records[i].w[w] = (bits & SignBit) ? ~bits : bits | SignBit;
        }
        break;
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        const bool ci = plan.field.caseInsensitive;
        plan.skip = commonTextPrefix(c, rows, ci);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = rows[i];
            if (c.isNull(r)) {
                records[i].w[w] = records[i].w[w + 1] = 0;
                continue;
            }
            const std::string_view t = c.textAt(r);
            const size_t len = t.size() - plan.skip;
            const size_t take = std::min(len, TextPrefixBytes);
            unsigned char buf[16] = {};
            const auto *src = reinterpret_cast<const unsigned char *>(t.data()) + plan.skip;
            if (ci) {
                for (size_t k = 0; k < take; ++k)
                    buf[k] = foldByte(src[k], true);
            } else {
                std::memcpy(buf, src, take);
            }
            buf[15] = static_cast<unsigned char>(take + 1);
            uint64_t hi = 0, lo = 0;
            for (int k = 0; k < 8; ++k) {
                hi = hi << 8 | buf[k];
                lo = lo << 8 | buf[8 + k];
            }
            records[i].w[w] = hi;
            records[i].w[w + 1] = lo;
        }
        break;
    }
    }
    if (plan.field.descending)
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < plan.words; ++k)
                records[i].w[w + k] = ~records[i].w[w + k];
    return true;
}

int compareField(const TKeySortField &f, uint32_t a, uint32_t b)
{
    const int c = f.column->compareRows(a, b, f.caseInsensitive);
    return f.descending ? -c : c;
}

template <int Words>
struct TRecord {
    uint64_t w[Words];
    uint32_t pos; // place in the input: equal keys keep their order
    uint32_t row;
};

// Below this many rows a comparison sort is as fast and needs no counting pass.
constexpr size_t MinRadixRows = 2048;
// Passes (key bytes that differ between rows) a radix sort may take before a comparison
// sort is the cheaper one.
constexpr int MaxRadixPasses = 6;

// Least-significant-byte-first radix sort of the records by their words, skipping the bytes
// every record has alike; stable, so equal words keep the input's order. False (records
// untouched) when too many bytes differ.
template <typename Record, int Words>
bool radixSort(std::vector<Record> &records)
{
    const size_t n = records.size();
    if constexpr (Words == 1) {
        // One word whose differing bits span at most three 11-bit digits (a whole-number
        // key, the common case): sorted by those digits, fewer passes than by bytes.
        const uint64_t first = n ? records[0].w[0] : 0;
        uint64_t diff = 0;
        for (const Record &r : records)
            diff |= r.w[0] ^ first;
        if (diff == 0)
            return true;
        const int low = std::countr_zero(diff);
        const int bits = 64 - std::countl_zero(diff) - low;
        if (bits <= 33) {
            const int digits = (bits + 10) / 11;
            const int width = (bits + digits - 1) / digits;
            const size_t size = size_t(1) << width;
            const uint64_t digitMask = size - 1;
            std::vector<uint32_t> counts(size * size_t(digits), 0);
            for (const Record &r : records) {
                const uint64_t v = r.w[0] >> low;
                for (int d = 0; d < digits; ++d)
                    ++counts[size_t(d) * size + ((v >> (d * width)) & digitMask)];
            }
            std::vector<Record> scratch(n);
            std::vector<size_t> at(size);
            for (int d = 0; d < digits; ++d) {
                size_t sum = 0;
                for (size_t k = 0; k < size; ++k) {
                    at[k] = sum;
                    sum += counts[size_t(d) * size + k];
                }
                const int shift = low + d * width;
                for (const Record &r : records)
                    scratch[at[(r.w[0] >> shift) & digitMask]++] = r;
                records.swap(scratch);
            }
            return true;
        }
    }
    std::vector<std::array<uint32_t, 256>> counts(Words * 8);
    for (auto &c : counts)
        c.fill(0);
    for (const Record &r : records)
        for (int w = 0; w < Words; ++w) {
            const uint64_t v = r.w[w];
            for (int b = 0; b < 8; ++b)
                ++counts[size_t(w * 8 + b)][(v >> (8 * b)) & 0xFF];
        }
    std::vector<int> passes; // counting slots, least significant first
    for (int w = Words - 1; w >= 0; --w)
        for (int b = 0; b < 8; ++b) {
            const auto &c = counts[size_t(w * 8 + b)];
            if (std::none_of(c.begin(), c.end(), [n](uint32_t k) { return k == n; }))
                passes.push_back(w * 8 + b);
        }
    if (int(passes.size()) > MaxRadixPasses)
        return false;
    std::vector<Record> scratch(n);
    for (int slot : passes) {
        const int w = slot / 8, shift = 8 * (slot % 8);
        std::array<size_t, 256> at{};
        size_t sum = 0;
        for (int k = 0; k < 256; ++k) {
            at[size_t(k)] = sum;
            sum += counts[size_t(slot)][size_t(k)];
        }
        for (const Record &r : records)
            scratch[at[(r.w[w] >> shift) & 0xFF]++] = r;
        records.swap(scratch);
    }
    return true;
}

// Below this many records a range is put in order by comparisons rather than split further.
constexpr size_t MsdLeafRecords = 48;

// Most-significant-byte-first split of records by their key bytes, each range ending in a
// comparison sort by `less`. The comparison sort alone is slow on rows in no particular order
// (a list's rows come in the order they were stored, not by the clicked column), while the
// split costs about the same whatever order they come in. Every byte it splits by lies in a
// word up to `lastSlot` / 8, where the words alone decide between records that differ in
// them, so the result is the one `less` gives.
// The records are in `from`; `other` is a buffer as long; `fromIsOutput` tells which of the
// two the sorted records must end in (the split moves them back and forth between the two).
template <typename Record, typename Less>
void msdSplitSort(Record *from, Record *other, bool fromIsOutput, size_t n, int slot, int lastSlot, const Less &less)
{
    while (n > MsdLeafRecords && slot <= lastSlot) {
        const int w = slot / 8, shift = 8 * (7 - slot % 8);
        std::array<size_t, 256> counts{};
        for (size_t i = 0; i < n; ++i)
            ++counts[(from[i].w[w] >> shift) & 0xFF];
        if (std::find(counts.begin(), counts.end(), n) != counts.end()) {
            ++slot; // every record has this byte alike
            continue;
        }
        std::array<size_t, 256> at{};
        size_t sum = 0;
        for (int k = 0; k < 256; ++k) {
            at[size_t(k)] = sum;
            sum += counts[size_t(k)];
        }
        for (size_t i = 0; i < n; ++i)
            other[at[(from[i].w[w] >> shift) & 0xFF]++] = from[i];
        size_t begin = 0;
        for (int k = 0; k < 256; ++k) {
            const size_t size = counts[size_t(k)];
            if (size == 1) {
                if (fromIsOutput)
                    from[begin] = other[begin];
            } else if (size > 1) {
                msdSplitSort(other + begin, from + begin, !fromIsOutput, size, slot + 1, lastSlot, less);
            }
            begin += size;
        }
        return;
    }
    std::sort(from, from + n, less);
    if (!fromIsOutput)
        std::copy(from, from + n, other);
}

template <int Words>
void sortRecords(std::vector<uint32_t> &rows, std::vector<TFieldPlan> &plans, const std::vector<TKeySortField> &tail)
{
    using Record = TRecord<Words>;
    std::vector<Record> records(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        records[i].pos = uint32_t(i);
        records[i].row = rows[i];
    }
    for (TFieldPlan &p : plans) {
        if (!fillWords(records, rows, p)) {
            std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
                for (const TFieldPlan &q : plans)
                    if (const int c = compareField(q.field, a, b))
                        return c < 0;
                for (const TKeySortField &f : tail)
                    if (const int c = compareField(f, a, b))
                        return c < 0;
                return false;
            });
            return;
        }
    }
    // Fields whose equal words may still hide different values, by their last word.
    struct TCheck {
        int lastWord;
        TWordMode mode;
        uint64_t fullMark; // a text's last word ends with this byte when it fills the prefix
        TKeySortField field;
    };
    std::vector<TCheck> checks;
    for (const TFieldPlan &p : plans) {
        if (p.mode == TWordMode::Exact)
            continue;
        const uint64_t mark = p.field.descending ? (~TextFullMark & 0xFF) : TextFullMark;
        checks.push_back(TCheck{p.firstWord + p.words - 1, p.mode, mark, p.field});
    }
    auto less = [&](const Record &a, const Record &b) {
        int i = 0;
        while (i < Words && a.w[i] == b.w[i])
            ++i;
        // Every word before i ties: the fields that end there may still differ.
        for (const TCheck &c : checks) {
            if (c.lastWord >= i)
                break;
            if (c.mode == TWordMode::TextPrefix && (a.w[c.lastWord] & 0xFF) != c.fullMark)
                continue;
            if (const int r = compareField(c.field, a.row, b.row))
                return r < 0;
        }
        if (i < Words)
            return a.w[i] < b.w[i];
        for (const TKeySortField &f : tail)
            if (const int r = compareField(f, a.row, b.row))
                return r < 0;
        return a.pos < b.pos;
    };
    // Past this word the words no longer decide alone: a field whose equal words may hide
    // different values ends there, or the record has no room for every field.
    int decidedUpTo = tail.empty() ? Words : Words - 1;
    if (!checks.empty())
        decidedUpTo = std::min(decidedUpTo, checks.front().lastWord);
    if (records.size() >= MinRadixRows && radixSort<Record, Words>(records)) {
        if (decidedUpTo < Words) {
            // Runs equal in the words up to there are put in order by the full comparison.
            auto sameLead = [&](const Record &a, const Record &b) {
                for (int k = 0; k <= decidedUpTo; ++k)
                    if (a.w[k] != b.w[k])
                        return false;
                return true;
            };
            for (size_t begin = 0; begin < records.size();) {
                size_t end = begin + 1;
                while (end < records.size() && sameLead(records[begin], records[end]))
                    ++end;
                if (end - begin > 1)
                    std::sort(records.begin() + ptrdiff_t(begin), records.begin() + ptrdiff_t(end), less);
                begin = end;
            }
        }
    } else if (records.size() >= MinRadixRows) {
        // The bytes of the words up to the first field whose equal words may hide different
        // values (checked in full by `less`), most significant first.
        const int lastWord = checks.empty() ? Words - 1 : checks.front().lastWord;
        std::vector<Record> scratch(records.size());
        msdSplitSort(records.data(), scratch.data(), true, records.size(), 0, lastWord * 8 + 7, less);
    } else {
        std::sort(records.begin(), records.end(), less);
    }
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = records[i].row;
}

// One whole-number field whose values span not much more than there are rows (a table's
// own numbering, the key of most cached tables): each row goes straight to its place, one
// pass to count the rows of every value and one to place them, moving 4-byte row numbers
// where the records would move 16 bytes a row several times. Stable like the rest: rows of
// one value are placed in the order they come. False (rows untouched) when the values
// spread too widely for a count per value.
bool countingSortInt32(std::vector<uint32_t> &rows, const TKeySortField &field)
{
    const TColumn &c = *field.column;
    const int32_t *values = c.int32Data().data();
    const size_t n = rows.size();
    int64_t lo = std::numeric_limits<int64_t>::max();
    int64_t hi = std::numeric_limits<int64_t>::min();
    for (uint32_t r : rows)
        if (!c.isNull(r)) {
            lo = std::min<int64_t>(lo, values[r]);
            hi = std::max<int64_t>(hi, values[r]);
        }
    if (lo > hi)
        return true; // all null: every key alike, the order stays
    const uint64_t span = uint64_t(hi - lo) + 1;
    if (span > 2 * uint64_t(n))
        return false;
    // Nulls before every value, after them when descending; a descending field's values
    // from the highest down.
    const size_t nullBucket = field.descending ? size_t(span) : 0;
    const auto bucketOf = [&](uint32_t r) -> size_t {
        if (c.isNull(r))
            return nullBucket;
        const size_t v = size_t(int64_t(values[r]) - lo);
        return field.descending ? size_t(span) - 1 - v : v + 1;
    };
    std::vector<uint32_t> at(size_t(span) + 1, 0);
    for (uint32_t r : rows)
        ++at[bucketOf(r)];
    uint32_t sum = 0;
    for (uint32_t &k : at) {
        const uint32_t count = k;
        k = sum;
        sum += count;
    }
    std::vector<uint32_t> sorted(n);
    for (uint32_t r : rows)
        sorted[at[bucketOf(r)]++] = r;
    rows.swap(sorted);
    return true;
}

} // namespace

namespace {

// Keys of whole-number fields only (a two- or three-part key of integers, the common key of
// cached tables) compare inline, without the dispatch on the storage class per field.
bool WholeNumberFields(const std::vector<TKeySortField> &fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const TKeySortField &k) {
        const TStorageClass c = k.column->storage();
        return c == TStorageClass::Int32 || c == TStorageClass::Int64 || c == TStorageClass::Currency;
    });
}

inline __int128 WholeNumberWord(const TKeySortField &k, uint32_t row)
{
    const TColumn &c = *k.column;
    if (c.isNull(row))
        return std::numeric_limits<__int128>::min(); // nulls first
    return c.storage() == TStorageClass::Int32 ? __int128(c.int32At(row)) : __int128(c.int64At(row));
}

inline int CompareWholeNumberRows(const std::vector<TKeySortField> &fields, uint32_t a, uint32_t b)
{
    for (const TKeySortField &k : fields) {
        const __int128 x = WholeNumberWord(k, a), y = WholeNumberWord(k, b);
        if (x != y)
            return (x < y) != k.descending ? -1 : 1;
    }
    return 0;
}

} // namespace

int CompareRowsByFields(const std::vector<TKeySortField> &fields, uint32_t a, uint32_t b)
{
    for (const TKeySortField &f : fields)
        if (const int c = compareField(f, a, b))
            return c;
    return 0;
}

namespace {
// From this many rows an order check or a sort run by run goes over pieces of the rows side by
// side.
constexpr size_t SideBySideRows = 200000;

size_t PiecesFor(size_t rows)
{
    return rows >= SideBySideRows ? std::min(SideBySideThreads(), rows / (SideBySideRows / 2)) : 1;
}
} // namespace

bool RowsInOrderByFields(const std::vector<uint32_t> &rows, const std::vector<TKeySortField> &fields)
{
    if (rows.size() < 2 || fields.empty())
        return true;
    const bool whole = WholeNumberFields(fields);
    // The neighbours (i - 1, i) for i in [from, to); a piece stops early once any piece found
    // two out of order.
    const auto inOrder = [&](size_t from, size_t to, const std::atomic<bool> *stop) {
        for (size_t i = from; i < to; ++i) {
            if (stop && (i & 4095) == 0 && stop->load(std::memory_order_relaxed))
                return false;
            const int c = whole ? CompareWholeNumberRows(fields, rows[i - 1], rows[i])
                                : CompareRowsByFields(fields, rows[i - 1], rows[i]);
            if (c > 0)
                return false;
        }
        return true;
    };
    const size_t n = rows.size();
    const size_t pieces = PiecesFor(n);
    if (pieces < 2)
        return inOrder(1, n, nullptr);
    std::atomic<bool> outOfOrder{false};
    RunSideBySide(pieces, pieces, [&](size_t p) {
        if (!inOrder(std::max<size_t>(1, n * p / pieces), n * (p + 1) / pieces, &outOfOrder))
            outOfOrder = true;
    });
    return !outOfOrder;
}

void SortRowsByFields(std::vector<uint32_t> &rows, const std::vector<TKeySortField> &fields)
{
    if (rows.size() < 2 || fields.empty())
        return;
    // Rows often come in the order asked for already (a list copied from a cache kept in key
    // order, sorted again by the same key). One pass settles that, and it mostly stops early
    // on rows that are not.
    if (RowsInOrderByFields(rows, fields))
        return;
    // Rows in order by their first field already (the SKUs of each goods stored together,
    // their colours and sizes in any order) only need each run of one first value sorted by
    // the other fields: mostly a few rows, which insertion sorts at once. A stable sort
    // within runs that are in order between themselves is the stable sort of the whole.
    if (fields.size() > 1 && rows.size() >= MinRadixRows && RowsInOrderByFields(rows, {fields.front()})) {
        const std::vector<TKeySortField> rest(fields.begin() + 1, fields.end());
        const bool whole = WholeNumberFields(fields);
        const auto sameFirst = [&](uint32_t a, uint32_t b) {
            return whole ? WholeNumberWord(fields.front(), a) == WholeNumberWord(fields.front(), b)
                         : compareField(fields.front(), a, b) == 0;
        };
        const auto compareRest = [&](uint32_t a, uint32_t b) {
            return whole ? CompareWholeNumberRows(rest, a, b) : CompareRowsByFields(rest, a, b);
        };
        const size_t n = rows.size();
        const auto sortRuns = [&](size_t from, size_t to) {
            for (size_t begin = from; begin < to;) {
                size_t end = begin + 1;
                while (end < to && sameFirst(rows[begin], rows[end]))
                    ++end;
                if (end - begin > 32) {
                    std::vector<uint32_t> run(rows.begin() + ptrdiff_t(begin), rows.begin() + ptrdiff_t(end));
                    SortRowsByFields(run, rest);
                    std::copy(run.begin(), run.end(), rows.begin() + ptrdiff_t(begin));
                } else {
                    for (size_t i = begin + 1; i < end; ++i) {
                        const uint32_t row = rows[i];
                        size_t j = i;
                        for (; j > begin && compareRest(rows[j - 1], row) > 0; --j)
                            rows[j] = rows[j - 1];
                        rows[j] = row;
                    }
                }
                begin = end;
            }
        };
        // Pieces that start where a run starts, each sorting its own runs.
        const size_t pieces = PiecesFor(n);
        std::vector<size_t> border(pieces + 1, n);
        border[0] = 0;
        for (size_t p = 1; p < pieces; ++p) {
            size_t b = std::max(border[p - 1], n * p / pieces);
            while (b > 0 && b < n && sameFirst(rows[b - 1], rows[b]))
                ++b;
            border[p] = b;
        }
        RunSideBySide(pieces, pieces, [&](size_t p) { sortRuns(border[p], border[p + 1]); });
        return;
    }
    if (fields.size() == 1 && rows.size() >= MinRadixRows && fields.front().column->storage() == TStorageClass::Int32 &&
        countingSortInt32(rows, fields.front()))
        return;
    // Fields take words in order while they fit; the first that does not, and every later
    // one, is compared in full when all words tie.
    std::vector<TFieldPlan> plans;
    std::vector<TKeySortField> tail;
    int words = 0;
    for (const TKeySortField &f : fields) {
        const TStorageClass s = f.column->storage();
        const bool text = s == TStorageClass::Text || s == TStorageClass::Bytes;
        const int need = text ? 2 : 1;
        if (!tail.empty() || words + need > MaxWords) {
            tail.push_back(f);
            continue;
        }
        TFieldPlan p;
        p.field = f;
        p.firstWord = words;
        p.words = need;
        p.mode = text ? TWordMode::TextPrefix : TWordMode::Exact;
        plans.push_back(p);
        words += need;
    }
    switch (words) {
    case 1:
        sortRecords<1>(rows, plans, tail);
        break;
    case 2:
        sortRecords<2>(rows, plans, tail);
        break;
    case 3:
        sortRecords<3>(rows, plans, tail);
        break;
    default:
        sortRecords<4>(rows, plans, tail);
        break;
    }
}
