#include "metadata/cache/cachedkeyindex.h"

#include "platform/dataset/cellvalue.h"
#include "platform/sidebyside.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <memory>

namespace {

// From this many rows a rebuild hashes the rows on several threads.
constexpr uint32_t ParallelHashMinRows = 100000;

bool isLive(const TDataSetStorage &s, uint32_t row)
{
    if (row >= s.rowCount())
        return false;
    const TRowStatus st = s.rowStatus(row);
    return st != TRowStatus::Discarded && st != TRowStatus::Pending && st != TRowStatus::Deleted;
}

bool isAscii(std::string_view v)
{
    return std::all_of(v.begin(), v.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// One cell's text as AsString gives it, appended without a temporary where the type allows.
void appendCellText(QString &out, const TColumn &c, uint32_t row, TFieldType type)
{
    if (c.isNull(row))
        return;
    char buf[24];
    switch (c.storage()) {
    case TStorageClass::Int32: {
        const auto r = std::to_chars(buf, buf + sizeof buf, c.int32At(row));
        out.append(QLatin1StringView(buf, r.ptr - buf));
        return;
    }
    case TStorageClass::Int64: {
        const auto r = std::to_chars(buf, buf + sizeof buf, c.int64At(row));
        out.append(QLatin1StringView(buf, r.ptr - buf));
        return;
    }
    case TStorageClass::Text: {
        const std::string_view v = c.textAt(row);
        if (isAscii(v))
            out.append(QLatin1StringView(v.data(), qsizetype(v.size())));
        else
            out.append(QString::fromUtf8(v.data(), qsizetype(v.size())));
        return;
    }
    default:
        out.append(TCellValue::text(c, row, type));
        return;
    }
}

} // namespace

std::vector<int> TCachedKeyIndex::KeyColumnsOf(const TFieldDefs &defs, const QString &keyFieldList)
{
    std::vector<int> columns;
    for (const QString &name : keyFieldList.split(u',')) {
        if (name.isEmpty())
            break;
        const int i = defs.IndexOf(name);
        if (i < 0)
            break;
        columns.push_back(i);
    }
    return columns;
}

void TCachedKeyIndex::JoinedKeyText(const TDataSetStorage &storage, uint32_t row, const std::vector<int> &columns,
                                    QString &out)
{
    out.resize(0);
    bool first = true;
    for (int c : columns) {
        // As AppendWithDelimiter joins: the comma only after a non-empty text.
        if (!first && !out.isEmpty())
            out.append(u',');
        first = false;
        appendCellText(out, storage.columns[size_t(c)], row, storage.defs[c].DataType);
    }
}

QString TCachedKeyIndex::KeyText(const TDataSetStorage &storage, uint32_t row) const
{
    QString text;
    KeyTextInto(storage, row, text);
    return text;
}

namespace {

// The hash of a text's UTF-16 code units, four at a time: each group of four is one 64-bit
// word folded in with a multiply, then a finishing mix spreads keys differing only in their
// last digits ("1000", "1001", ...) over the whole table, so linear probing does not run
// into clusters. Fixed constants: the same text hashes the same in every run, so tests and
// benchmarks repeat. (Qt's string hash is several times slower here, and building the
// index of a million rows is mostly hashing and one memory miss each.)
constexpr uint64_t HashSeed = 0xcbf29ce484222325ULL;

// The finishing mix: every input bit moves about half of the output's.
uint32_t mixedDown(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return uint32_t(h);
}

class THasher {
public:
    void add(char16_t unit)
    {
        m_chunk |= uint64_t(unit) << (16 * m_filled);
        ++m_length;
        if (++m_filled == 4)
            flush();
    }
    // The same as add() for each byte, taking whole groups of four at once.
    void addAscii(const char *p, size_t n)
    {
        for (; n > 0 && m_filled != 0; --n)
            add(char16_t(static_cast<unsigned char>(*p++)));
        for (; n >= 4; n -= 4, p += 4) {
            const auto *b = reinterpret_cast<const unsigned char *>(p);
            m_chunk = uint64_t(b[0]) | uint64_t(b[1]) << 16 | uint64_t(b[2]) << 32 | uint64_t(b[3]) << 48;
            m_length += 4;
            flush();
        }
        for (; n > 0; --n)
            add(char16_t(static_cast<unsigned char>(*p++)));
    }
    uint32_t finish()
    {
        if (m_filled)
            flush();
        return mixedDown(m_h ^ m_length);
    }

private:
    void flush()
    {
        m_h = (m_h ^ m_chunk) * 0x100000001b3ULL;
        m_h ^= m_h >> 29;
        m_chunk = 0;
        m_filled = 0;
    }
    uint64_t m_h = HashSeed;
    uint64_t m_chunk = 0;
    int m_filled = 0;
    uint64_t m_length = 0;
};

// The hash of a row's joined key text straight from its cells, without building the text,
// when every part is ASCII (whole numbers, ASCII texts): each byte is then the UTF-16 unit
// the text would hold, so the value equals the text's hash. False for other cells.
bool asciiKeyHash(const TDataSetStorage &storage, uint32_t row, const std::vector<int> &columns, uint32_t &hash)
{
    THasher h;
    size_t length = 0;
    bool first = true;
    auto feed = [&](const char *p, size_t n) {
        h.addAscii(p, n);
        length += n;
    };
    for (int c : columns) {
        if (!first && length > 0)
            feed(",", 1);
        first = false;
        const TColumn &col = storage.columns[size_t(c)];
        if (col.isNull(row))
            continue;
        char buf[24];
        switch (col.storage()) {
        case TStorageClass::Int32: {
            const auto r = std::to_chars(buf, buf + sizeof buf, col.int32At(row));
            feed(buf, size_t(r.ptr - buf));
            break;
        }
        case TStorageClass::Int64: {
            const auto r = std::to_chars(buf, buf + sizeof buf, col.int64At(row));
            feed(buf, size_t(r.ptr - buf));
            break;
        }
        case TStorageClass::Text: {
            const std::string_view v = col.textAt(row);
            if (!isAscii(v))
                return false;
            feed(v.data(), v.size());
            break;
        }
        default:
            return false;
        }
    }
    hash = h.finish();
    return true;
}

// A table keyed by one whole-number column hashes the key's value instead of its digits:
// no text is made for a row, and a looked-up text is read back into the number it spells.
// Only the text a number prints as ("-12", never "012" or "+12") can match a row; any
// other text gets the text hash, which finds nothing after the full compare.
uint32_t intKeyHash(int32_t value)
{
    return mixedDown(uint64_t(uint32_t(value)) ^ HashSeed);
}

// The key of a row whose whole-number key is null: its text is empty.
constexpr uint32_t IntNullKeyHash = 0x6a09e667u;

std::optional<int32_t> printedInt32(QStringView text)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (negative)
        i = 1;
    const qsizetype digits = text.size() - i;
    if (digits < 1 || digits > 10)
        return std::nullopt;
    if (text[i] == u'0' && (digits > 1 || negative))
        return std::nullopt; // a leading zero, or "-0"
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

} // namespace

bool TCachedKeyIndex::intKeyed(const TDataSetStorage &storage) const
{
    return m_columns.size() == 1 && storage.columns[size_t(m_columns.front())].storage() == TStorageClass::Int32;
}

uint32_t TCachedKeyIndex::hashOfKeyText(const TDataSetStorage &storage, QStringView text) const
{
    if (intKeyed(storage)) {
        if (text.isEmpty())
            return IntNullKeyHash;
        if (const std::optional<int32_t> value = printedInt32(text))
            return intKeyHash(*value);
    }
    return hashOf(text);
}

uint32_t TCachedKeyIndex::hashOf(QStringView text)
{
    THasher h;
    for (const QChar c : text)
        h.add(c.unicode());
    return h.finish();
}

void TCachedKeyIndex::Clear()
{
    m_pending = false;
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_used = 0;
    m_removed = 0;
    m_shadowed.clear();
}

void TCachedKeyIndex::reserveFor(size_t rows)
{
    size_t capacity = 16;
    while (capacity < rows * 2 + 2)
        capacity <<= 1;
    std::vector<TEntry> old = std::move(m_slots);
    m_slots.assign(capacity, TEntry{});
    m_removed = 0;
    for (const TEntry &e : old)
        if (e.row != Empty && e.row != Removed)
            place(e.hash, e.row);
}

void TCachedKeyIndex::grow()
{
    // Live plus removed slots above half the table: rehash into room for twice the rows.
    if (m_slots.empty() || (m_used + m_removed + 1) * 2 > m_slots.size())
        reserveFor(std::max<size_t>(m_used + 1, 8) * 2);
}

void TCachedKeyIndex::place(uint32_t hash, uint32_t row)
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        TEntry &e = m_slots[i];
        if (e.row == Empty) {
            e = TEntry{hash, row};
            return;
        }
    }
}

int64_t TCachedKeyIndex::findSlot(const TDataSetStorage &storage, uint32_t hash, QStringView text) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    // Lookups may run on several threads at once (a fill's columns side by side): the text
    // of a candidate row is read into a buffer of the thread's own.
    thread_local QString scratch;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TEntry &e = m_slots[i];
        if (e.row == Empty)
            return -1;
        if (e.row == Removed || e.hash != hash || !isLive(storage, e.row))
            continue;
        KeyTextInto(storage, e.row, scratch);
        if (scratch == text)
            return int64_t(i);
    }
}

void TCachedKeyIndex::Rebuild(const TDataSetStorage &storage)
{
    Clear();
    if (m_columns.empty())
        return;
    reserveFor(storage.natural.size());
    const TColumn &firstKey = storage.columns[size_t(m_columns.front())];
    const bool byValue = intKeyed(storage);
    const uint32_t rowCount = storage.rowCount();
    const std::vector<uint32_t> &natural = storage.natural;
    // A whole-number key is hashed by value; any other key from its cells, falling back to
    // its text when a part is not ASCII.
    QString text, other;
    const auto hashOfRow = [&](uint32_t row) {
        if (byValue)
            return firstKey.isNull(row) ? IntNullKeyHash : intKeyHash(firstKey.int32At(row));
        uint32_t hash = 0;
        if (!asciiKeyHash(storage, row, m_columns, hash)) {
            KeyTextInto(storage, row, text);
            hash = hashOf(text);
        }
        return hash;
    };
    // The index holds the live rows of the natural order. After a sort by key that order
    // visits the physical rows at random, and reading each row's cells in it costs a cache
    // miss per row. When the natural order holds every live row (the usual case: nothing
    // appended or discarded since the last commit), the rows are taken in physical order
    // instead, their cells read front to back; which row of a shared key comes first in
    // the natural order is settled afterwards. The natural order lists a row at most once,
    // so it holds every live row when it lists as many live rows as there are; when every
    // row is live, when it is as long as the table.
    size_t liveRows = 0;
    for (uint32_t row = 0; row < rowCount; ++row)
        liveRows += isLive(storage, row);
    bool physical = liveRows == rowCount && natural.size() == rowCount;
    if (!physical) {
        size_t liveInNatural = 0;
        for (uint32_t row : natural)
            liveInNatural += isLive(storage, row);
        physical = liveRows == liveInNatural;
    }

    // Inserting the rows in the order they come touches one random slot of a large table
    // each, a cache and TLB miss per row. A large table is therefore filled block by block:
    // the rows are split (stably) by the block of the table their slot lies in, each block
    // small enough to stay in the first-level cache while its rows go in. Linear probing
    // finds the same rows whatever the order of the inserts.
    const size_t mask = m_slots.size() - 1;
    const int slotBits = std::countr_zero(m_slots.size());
    constexpr int BlockBits = 10; // 1,024 slots, 8 KB
    const bool inBlocks = slotBits > BlockBits + 4;
    const int shift = inBlocks ? slotBits - std::min(slotBits - BlockBits, 12) : 0;
    const size_t buckets = inBlocks ? size_t(1) << (slotBits - shift) : 0;
    std::vector<uint32_t> start(buckets + 1, 0);
    // Plain pairs, so that the buffers below need no zeroing.
    struct TPair {
        uint32_t hash;
        uint32_t row;
    };
    const auto pending = std::make_unique_for_overwrite<TPair[]>(physical ? liveRows : natural.size());
    size_t taken = 0;
    const auto take = [&](uint32_t row, uint32_t hash) __attribute__((always_inline)) {
        pending[taken++] = TPair{hash, row};
        if (inBlocks)
            ++start[((hash & mask) >> shift) + 1];
    };
    if (physical && byValue) {
        for (uint32_t row = 0; row < rowCount; ++row)
            if (isLive(storage, row))
                take(row, firstKey.isNull(row) ? IntNullKeyHash : intKeyHash(firstKey.int32At(row)));
    } else if (physical && liveRows == rowCount && rowCount >= ParallelHashMinRows) {
        // Every row live: each row's hash goes to its own place, so a long table's rows are
        // hashed side by side, each thread with a text of its own for keys that need one.
        const size_t threads = std::min<size_t>(SideBySideThreads(), 8);
        const uint32_t chunk = uint32_t((rowCount + threads - 1) / threads);
        const auto hashRows = [&](uint32_t from, uint32_t to) {
            QString own;
            for (uint32_t row = from; row < to; ++row) {
                uint32_t hash = 0;
                if (!asciiKeyHash(storage, row, m_columns, hash)) {
                    KeyTextInto(storage, row, own);
                    hash = hashOf(own);
                }
                pending[row] = TPair{hash, row};
            }
        };
        RunSideBySide(threads, threads, [&](size_t t) {
            hashRows(std::min(rowCount, uint32_t(t * chunk)), std::min(rowCount, uint32_t((t + 1) * chunk)));
        });
        taken = rowCount;
        if (inBlocks)
            for (size_t k = 0; k < taken; ++k)
                ++start[((pending[k].hash & mask) >> shift) + 1];
    } else if (physical) {
        for (uint32_t row = 0; row < rowCount; ++row)
            if (isLive(storage, row))
                take(row, hashOfRow(row));
    } else {
        // The live rows in the natural order, so that the first row of a shared key is met
        // first; their cells fetched ahead.
        constexpr size_t Ahead = 16;
        for (size_t i = 0; i < natural.size(); ++i) {
            if (i + Ahead < natural.size()) {
                const uint32_t later = natural[i + Ahead];
                if (later < rowCount) {
                    __builtin_prefetch(&storage.status[later]);
                    if (byValue)
                        __builtin_prefetch(&firstKey.int32Data()[later]);
                }
            }
            const uint32_t row = natural[i];
            if (isLive(storage, row))
                take(row, hashOfRow(row));
        }
    }
    std::unique_ptr<TPair[]> split;
    const TPair *inOrder = pending.get();
    if (inBlocks) {
        for (size_t b = 1; b <= buckets; ++b)
            start[b] += start[b - 1];
        split = std::make_unique_for_overwrite<TPair[]>(taken);
        for (size_t k = 0; k < taken; ++k)
            split[start[(pending[k].hash & mask) >> shift]++] = pending[k];
        inOrder = split.get();
    }
    // Rows of a key an earlier row holds: the slot it lies in and its place in the shadowed
    // list, for the settling below.
    struct TShared {
        size_t slot;
        size_t shadowed;
    };
    std::vector<TShared> sharedKeys;
    for (size_t k = 0; k < taken; ++k) {
        if (k + 8 < taken)
            __builtin_prefetch(&m_slots[inOrder[k + 8].hash & mask]);
        const TPair &entry = inOrder[k];
        // The text only when a slot of the same hash is met (a shared key or a collision);
        // otherwise the probe ends at the first empty slot, which takes the row.
        size_t i = entry.hash & mask;
        bool shared = false;
        for (;; i = (i + 1) & mask) {
            const TEntry &e = m_slots[i];
            if (e.row == Empty)
                break;
            if (e.hash == entry.hash) {
                KeyTextInto(storage, entry.row, text);
                KeyTextInto(storage, e.row, other);
                if (text == other) {
                    shared = true;
                    break;
                }
            }
        }
        if (shared) {
            sharedKeys.push_back(TShared{i, m_shadowed.size()});
            m_shadowed.push_back(entry.row);
            continue;
        }
        m_slots[i] = TEntry{entry.hash, entry.row};
        ++m_used;
    }
    // Rows of the same hash went in in the order they were taken. In the natural order that
    // is the order of the table, so the first row of a shared key holds the slot. In physical
    // order the row placed first of a shared key may come later in the table: the row
    // earliest in the natural order takes the slot.
    if (physical && !sharedKeys.empty()) {
        std::vector<uint32_t> position(rowCount, UINT32_MAX);
        for (size_t i = natural.size(); i-- > 0;)
            if (natural[i] < rowCount)
                position[natural[i]] = uint32_t(i);
        for (const TShared &s : sharedKeys) {
            uint32_t &held = m_slots[s.slot].row;
            uint32_t &other = m_shadowed[s.shadowed];
            if (position[other] < position[held])
                std::swap(held, other);
        }
    }
}

std::optional<uint32_t> TCachedKeyIndex::Find(const TDataSetStorage &storage, QStringView keyText) const
{
    if (m_columns.empty())
        return std::nullopt;
    Settle(storage);
    if (intKeyed(storage) && !m_slots.empty())
        if (const std::optional<int32_t> value = printedInt32(keyText))
            return findInt32(storage, *value);
    const int64_t slot = findSlot(storage, hashOfKeyText(storage, keyText), keyText);
    if (slot < 0)
        return std::nullopt;
    return m_slots[size_t(slot)].row;
}

std::optional<uint32_t> TCachedKeyIndex::FindWhole(const TDataSetStorage &storage, int64_t value) const
{
    if (m_columns.empty())
        return std::nullopt;
    Settle(storage);
    if (intKeyed(storage)) {
        // No row of a 32-bit key column prints as a number out of its range.
        if (m_slots.empty() || value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        return findInt32(storage, int32_t(value));
    }
    char digits[24];
    const auto printed = std::to_chars(digits, digits + sizeof digits, value);
    return Find(storage, QString::fromLatin1(digits, printed.ptr - digits));
}

std::optional<uint32_t> TCachedKeyIndex::FindWholeTuple(const TDataSetStorage &storage, const int64_t *values,
                                                        size_t count) const
{
    if (m_columns.empty() || count == 0)
        return std::nullopt;
    if (count == 1)
        return FindWhole(storage, values[0]);
    Settle(storage);
    // The joined text's hash straight from the digits: every part is ASCII, so each byte is
    // the UTF-16 unit the text would hold. The parts are printed side by side and hashed in
    // one go (a key of a few parts is some fifteen characters, hashed four at a time).
    THasher hasher;
    char joined[256];
    char *end = joined;
    for (size_t i = 0; i < count; ++i) {
        // Room for a comma and the longest number; a longer key is hashed as it is printed.
        if (joined + sizeof joined - end < 21) {
            hasher.addAscii(joined, size_t(end - joined));
            end = joined;
        }
        if (i > 0)
            *end++ = ',';
        end = std::to_chars(end, joined + sizeof joined, values[i]).ptr;
    }
    hasher.addAscii(joined, size_t(end - joined));
    bool byValue = m_columns.size() == count;
    for (size_t i = 0; byValue && i < count; ++i) {
        const TStorageClass kind = storage.columns[size_t(m_columns[i])].storage();
        byValue = kind == TStorageClass::Int32 || kind == TStorageClass::Int64;
    }
    if (!byValue) {
        QString text;
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                text.append(u',');
            text.append(QString::number(values[i]));
        }
        return Find(storage, text);
    }
    if (m_slots.empty())
        return std::nullopt;
    // A row matches the text exactly when each of its key cells holds the same number: a
    // null cell would leave an empty part or a part less (no comma before or after it),
    // which the key's text, of `count` numbers, never has.
    const uint32_t hash = hasher.finish();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TEntry &e = m_slots[i];
        if (e.row == Empty)
            return std::nullopt;
        if (e.row == Removed || e.hash != hash || !isLive(storage, e.row))
            continue;
        bool same = true;
        for (size_t k = 0; same && k < count; ++k) {
            const TColumn &c = storage.columns[size_t(m_columns[k])];
            same = !c.isNull(e.row) &&
                   (c.storage() == TStorageClass::Int32 ? int64_t(c.int32At(e.row)) : c.int64At(e.row)) == values[k];
        }
        if (same)
            return e.row;
    }
}

std::optional<uint32_t> TCachedKeyIndex::findInt32(const TDataSetStorage &storage, int32_t value) const
{
    // Only the text the number prints as matches: the candidates are compared by value,
    // without printing each.
    const TColumn &key = storage.columns[size_t(m_columns.front())];
    const uint32_t hash = intKeyHash(value);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TEntry &e = m_slots[i];
        if (e.row == Empty)
            return std::nullopt;
        if (e.row != Removed && e.hash == hash && isLive(storage, e.row) && !key.isNull(e.row) &&
            key.int32At(e.row) == value)
            return e.row;
    }
}

void TCachedKeyIndex::Insert(const TDataSetStorage &storage, uint32_t row)
{
    if (m_columns.empty())
        return;
    Settle(storage);
    const QString text = KeyText(storage, row);
    const uint32_t h = hashOfKeyText(storage, text);
    const int64_t slot = findSlot(storage, h, text);
    if (slot >= 0) {
        // Keep the row that comes first in the table's order indexed.
        TEntry &e = m_slots[size_t(slot)];
        if (row < e.row)
            std::swap(row, e.row);
        m_shadowed.push_back(row);
        return;
    }
    grow();
    place(h, row);
    ++m_used;
}

void TCachedKeyIndex::Remove(const TDataSetStorage &storage, uint32_t row)
{
    if (m_columns.empty())
        return;
    Settle(storage);
    auto shadowed = std::find(m_shadowed.begin(), m_shadowed.end(), row);
    if (shadowed != m_shadowed.end()) {
        m_shadowed.erase(shadowed);
        return;
    }
    const QString text = KeyText(storage, row);
    const uint32_t h = hashOfKeyText(storage, text);
    const int64_t slot = findSlot(storage, h, text);
    if (slot < 0 || m_slots[size_t(slot)].row != row)
        return;
    // The next row of the same key, in table order, takes the place.
    auto next = m_shadowed.end();
    QString other;
    for (auto it = m_shadowed.begin(); it != m_shadowed.end(); ++it) {
        if (*it == row || !isLive(storage, *it))
            continue;
        KeyTextInto(storage, *it, other);
        if (other == text && (next == m_shadowed.end() || *it < *next))
            next = it;
    }
    if (next != m_shadowed.end()) {
        m_slots[size_t(slot)].row = *next;
        m_shadowed.erase(next);
        return;
    }
    m_slots[size_t(slot)].row = Removed;
    --m_used;
    ++m_removed;
}
