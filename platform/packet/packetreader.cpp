/*
 * Decodes the packet layout of packetformat.h into a TDataSetStorage and refuses bad input with
 * EDecodeError, which carries a byte offset. Every read goes through TByteSource, a cursor that
 * checks bounds. TPacketReader::read checks the header and the field definitions, verifies that
 * the rows can fit before any column is sized, then fills each column through readColumn. A large
 * table is decoded on several threads when the column boundaries can be found beforehand. The row
 * status and the original values are read last. The free functions wrap read for whole datasets
 * and nested blobs. ViewBlobRows gives uncopied views into a packet that has one blob column.
 */
#include "platform/packet/packetreader.h"

#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/limits.h"
#include "platform/longwork.h"
#include "platform/packet/packetformat.h"
#include "platform/sidebyside.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <iterator>
#include <vector>

namespace {

// Reads little-endian values, checking every length against the bytes left
// before touching them; a failed check names the offset where it happened.
class TByteSource {
public:
    // A start past the end is clamped to the size, so left() is 0 and the next take fails instead
    // of reading outside the bytes.
    explicit TByteSource(QByteArrayView bytes, size_t from = 0)
        : m_p(bytes.data()), m_size(size_t(bytes.size())), m_pos(std::min(from, m_size))
    {
    }
    size_t offset() const { return m_pos; }
    size_t left() const { return m_size - m_pos; }
    [[noreturn]] void fail(const QString &what) const { throw EDecodeError(what, qint64(m_pos)); }
    [[noreturn]] void failAt(const QString &what, size_t at) const { throw EDecodeError(what, qint64(at)); }
    // The count is 64-bit, so a caller's product such as a field count times 11 is compared whole
    // and cannot wrap.
    void need(uint64_t n) const
    {
        if (n > left())
            fail(QStringLiteral("Data packet truncated"));
    }
    // The cursor moves only after need succeeds, so a failed take reports the offset where the
    // missing data was to start. The pointer returned points into the caller's bytes.
    const char *take(size_t n)
    {
        need(n);
        const char *p = m_p + m_pos;
        m_pos += n;
        return p;
    }
    template <typename T>
    T get()
    {
        // memcpy reads the value at any alignment, which a cast pointer could not do.
        T v;
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }

private:
    const char *m_p;
    size_t m_size;
    size_t m_pos;
};

// Reads the values of a fixed-width column where they lie in the packet (not necessarily
// aligned), so that a column's vector is made straight from them: a resize first would
// write every value twice, zeros then the values, over memory touched for the first time.
template <typename T>
class TPacketValues {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T *;
    using reference = T;

    // Only wraps a raw pointer. The traits make it a random-access iterator, so vector::assign can
    // take the distance first and allocate once before copying.
    explicit TPacketValues(const char *p) : m_p(p) {}
    // The value is copied out, so the reference type is T rather than T&.
    T operator*() const
    {
        T v;
        std::memcpy(&v, m_p, sizeof v);
        return v;
    }
    TPacketValues &operator++()
    {
        m_p += sizeof(T);
        return *this;
    }
    TPacketValues operator++(int)
    {
        TPacketValues was = *this;
        m_p += sizeof(T);
        return was;
    }
    TPacketValues &operator--()
    {
        m_p -= sizeof(T);
        return *this;
    }
    TPacketValues &operator+=(difference_type n)
    {
        m_p += n * difference_type(sizeof(T));
        return *this;
    }
    TPacketValues &operator-=(difference_type n) { return *this += -n; }
    TPacketValues operator+(difference_type n) const { return TPacketValues(*this) += n; }
    TPacketValues operator-(difference_type n) const { return TPacketValues(*this) -= n; }
    T operator[](difference_type n) const { return *(*this + n); }
    bool operator<(const TPacketValues &o) const { return m_p < o.m_p; }
    // The difference is in elements: two iterators 8 bytes apart over int32 give 2.
    difference_type operator-(const TPacketValues &o) const { return (m_p - o.m_p) / difference_type(sizeof(T)); }
    bool operator==(const TPacketValues &o) const { return m_p == o.m_p; }
    bool operator!=(const TPacketValues &o) const { return m_p != o.m_p; }

private:
    const char *m_p;
};

// The caller has already taken n * sizeof(T) bytes at p, so the end iterator lies within the
// packet.
template <typename T>
void assignValues(std::vector<T> &to, const char *p, uint32_t n)
{
    to.assign(TPacketValues<T>(p), TPacketValues<T>(p + size_t(n) * sizeof(T)));
}

// Fewest bytes one row of a column takes in a packet (a text row: its length word).
size_t minRowBytes(TStorageClass sc)
{
    // Example: an Int64 column gives 8, and a text column gives 4 because its own bytes may be
    // empty. The bitmap is not counted here.
    const size_t w = TColumn::fixedWidth(sc);
    return w ? w : 4;
}

void readColumn(TByteSource &in, TColumn &col, uint32_t n)
{
    // Example: n = 10 gives 2 bitmap bytes, and bits 2 to 7 of the second byte must be zero, as
    // shown by shifting it right by n % 8 = 2.
    const size_t bitmapBytes = (size_t(n) + 7) / 8;
    const size_t bitmapAt = in.offset();
    const char *bitmap = in.take(bitmapBytes);
    if (n % 8 && (uint8_t(bitmap[bitmapBytes - 1]) >> (n % 8)) != 0)
        in.failAt(QStringLiteral("Data packet null bitmap has bits past the last row"), bitmapAt + bitmapBytes - 1);
    auto &words = col.nullWords();
    // The words are zeroed first, so the bytes beyond the copied bitmap stay 0. For n = 10 there
    // is one word with 2 bytes copied in, and for n = 0 there are no words and no copy.
    words.assign((size_t(n) + 63) / 64, 0);
    if (bitmapBytes)
        std::memcpy(words.data(), bitmap, bitmapBytes);
    // Text columns test nulls against the packet's bitmap directly.
    auto isNull = [&](uint32_t r) { return (uint8_t(bitmap[r / 8]) >> (r % 8)) & 1u; };

    const TStorageClass sc = col.storage();
    const size_t w = TColumn::fixedWidth(sc);
    if (w) {
        const size_t at = in.offset();
        const char *p = in.take(size_t(n) * w);
        // A null row holds zero, so every dataset has one spelling as a packet.
        for (size_t wi = 0; wi < words.size(); ++wi) {
            // Visits only the null rows: bits &= bits - 1 clears the lowest set bit, and ctz gives
            // its index. For example, a word of 0b1010 yields rows 1 and 3.
            for (uint64_t bits = words[wi]; bits; bits &= bits - 1) {
                const size_t r = wi * 64 + size_t(__builtin_ctzll(bits));
                for (size_t k = 0; k < w; ++k)
                    if (p[r * w + k])
                        in.failAt(QStringLiteral("Data packet null value that is not zero"), at + r * w + k);
            }
        }
        // An empty column is only sized to zero; no value vector is filled.
        if (n == 0) {
            col.setSizeAfterBulkLoad(0);
            return;
        }
        switch (sc) {
        case TStorageClass::Int32:
            assignValues(col.int32Data(), p, n);
            break;
        case TStorageClass::Int64:
        case TStorageClass::Currency:
            assignValues(col.int64Data(), p, n);
            break;
        case TStorageClass::Bool:
            // Every byte is checked before any is copied, so a value of 2 fails at its own offset.
            for (uint32_t r = 0; r < n; ++r)
                if (uint8_t(p[r]) > 1)
                    in.failAt(QStringLiteral("Data packet Boolean value other than 0 or 1"), at + r);
            col.boolData().assign(reinterpret_cast<const uint8_t *>(p), reinterpret_cast<const uint8_t *>(p) + n);
            break;
        case TStorageClass::Double:
            assignValues(col.doubleData(), p, n);
            break;
        case TStorageClass::Decimal: {
            std::vector<__int128> &values = col.decimalData();
            assignValues(values, p, n);
            // 38 digits at most, so every later rescale and text conversion holds.
            __int128 limit = 1;
            // The limit is 10^38, which still fits in a signed 128-bit integer. A value whose
            // magnitude reaches it is refused at its row's 16-byte slot.
            for (int i = 0; i < 38; ++i)
                limit *= 10;
            for (uint32_t r = 0; r < n; ++r) {
                const __int128 v = values[r];
                if (v >= limit || v <= -limit)
                    in.failAt(QStringLiteral("Data packet decimal value wider than 38 digits"), at + size_t(r) * 16);
            }
            break;
        }
        case TStorageClass::Text:
        case TStorageClass::Bytes:
            break;
        }
        col.setSizeAfterBulkLoad(n);
        return;
    }
    // Text and bytes: the lengths, then all bytes back to back.
    const size_t lengthsAt = in.offset();
    const char *lengths = in.take(size_t(n) * 4);
    // Checked first, then the spans made in one pass, each written once (an empty text
    // points at offset 0).
    uint64_t total = 0;
    // The total is 64-bit, and under 2^32 lengths below 2^32 each cannot wrap it. The comparison
    // after each row makes the error point at the first length that overruns the packet.
    for (uint32_t r = 0; r < n; ++r) {
        uint32_t len;
        std::memcpy(&len, lengths + size_t(r) * 4, 4);
        // A null row must have length 0, the same rule as the zero fill of fixed-width nulls.
        if (len && isNull(r))
            in.failAt(QStringLiteral("Data packet null value with a length"), lengthsAt + size_t(r) * 4);
        total += len;
        if (total > in.left())
            in.failAt(QStringLiteral("Data packet text longer than the packet"), lengthsAt + size_t(r) * 4);
    }
    auto &spans = col.spans();
    spans.clear();
    spans.reserve(n);
    uint32_t offset = 0;
    // Example: lengths 3, 0, 2 give the spans {0,3}, {0,0}, {3,2}.
    for (uint32_t r = 0; r < n; ++r) {
        uint32_t len;
        std::memcpy(&len, lengths + size_t(r) * 4, 4);
        spans.push_back(TColumn::TSpan{len ? offset : 0u, len});
        offset += len;
    }
    // Cannot fail, since the first pass bounded total by the bytes left. An empty arena is not
    // assigned.
    const char *bytes = in.take(size_t(total));
    if (total)
        col.arena().assign(bytes, bytes + total);
    col.setSizeAfterBulkLoad(n);
}

// From this many rows the columns of a packet are decoded side by side: each is its own
// memory, and on a large table the time goes into touching that memory for the first time
// (on this virtual machine a page fault costs more than filling the page), which several
// threads do at once.
constexpr uint32_t SideBySideDecodeMinRows = 50000;

// Where each column of the rows begins and where the last one ends, found from the null
// bitmaps' and lengths' sizes alone; nothing when the bytes do not hold them (the column by
// column decoding then reports the fault where it lies).
std::optional<std::vector<size_t>> columnStarts(QByteArrayView bytes, size_t at, const std::vector<TColumn> &columns,
                                                uint32_t n)
{
    std::vector<size_t> starts;
    starts.reserve(columns.size() + 1);
    const size_t size = size_t(bytes.size());
    const size_t bitmapBytes = (size_t(n) + 7) / 8;
    // Each column takes its bitmap plus n fixed slots, which are w bytes per row, or a 4-byte
    // length for text. For example, n = 10 in an Int32 column gives 2 + 40 = 42 bytes.
    for (const TColumn &c : columns) {
        starts.push_back(at);
        const size_t w = TColumn::fixedWidth(c.storage());
        const size_t fixed = bitmapBytes + size_t(n) * (w ? w : 4);
        // Written as fixed > size - at so that nothing wraps; at never exceeds size when this is
        // reached.
        if (fixed > size - at)
            return std::nullopt;
        const size_t lengthsAt = at + bitmapBytes;
        at += fixed;
        if (w)
            continue;
        // Only the lengths are summed here. The null and bitmap checks are left to readColumn on
        // each thread.
        uint64_t total = 0;
        for (uint32_t r = 0; r < n; ++r) {
            uint32_t len;
            std::memcpy(&len, bytes.data() + lengthsAt + size_t(r) * 4, 4);
            total += len;
        }
        if (total > size - at)
            return std::nullopt;
        at += size_t(total);
    }
    // The extra last entry is the end of the last column, where the main cursor continues.
    starts.push_back(at);
    return starts;
}

} // namespace

// The reader keeps only a view, so the bytes must live as long as read runs.
TPacketReader::TPacketReader(QByteArrayView bytes, int nestingLevel) : m_bytes(bytes), m_nesting(nestingLevel) {}

TDataSetStorage TPacketReader::read()
{
    // Both limits are checked before the header is read, so an oversized packet is refused at
    // offset 0.
    if (m_nesting > TesmoraLimits::MaxPacketNesting)
        throw EDecodeError(QStringLiteral("Data packets nested deeper than %1 levels").arg(TesmoraLimits::MaxPacketNesting), 0);
    if (uint64_t(m_bytes.size()) > TesmoraLimits::MaxPacketBytes)
        throw EDecodeError(QStringLiteral("Data packet larger than %1 bytes").arg(TesmoraLimits::MaxPacketBytes), 0);
    TByteSource in(m_bytes);
    if (in.left() < 4 || std::memcmp(in.take(4), TPacketFormat::Magic, 4) != 0)
        throw EDecodeError(QStringLiteral("Not a data packet"), 0);
    const uint16_t version = in.get<uint16_t>();
    if (version != TPacketFormat::Version)
        in.failAt(QStringLiteral("Unsupported data packet version %1").arg(version), 4);
    const uint16_t flags = in.get<uint16_t>();
    // Unknown bits are refused, and so are originals without a status block: flags 2 fails, flags
    // 3 passes.
    if (flags & ~(TPacketFormat::FlagRowStatus | TPacketFormat::FlagOriginals) ||
        ((flags & TPacketFormat::FlagOriginals) && !(flags & TPacketFormat::FlagRowStatus)))
        in.failAt(QStringLiteral("Data packet flags %1 not understood").arg(flags), 6);
    const uint32_t fieldCount = in.get<uint32_t>();
    const uint32_t rowCount = in.get<uint32_t>();
    const uint32_t origCount = in.get<uint32_t>();
    if (fieldCount > TesmoraLimits::MaxPacketFields)
        in.failAt(QStringLiteral("Data packet has %1 fields, more than %2").arg(fieldCount).arg(TesmoraLimits::MaxPacketFields), 8);
    if (rowCount > TesmoraLimits::MaxPacketRows)
        in.failAt(QStringLiteral("Data packet has %1 rows, more than %2").arg(rowCount).arg(TesmoraLimits::MaxPacketRows), 12);
    if (fieldCount == 0 && rowCount != 0)
        in.failAt(QStringLiteral("Data packet has rows but no fields"), 12);
    // The original-row count must be at most the row count, and nonzero exactly when the originals
    // flag is set.
    if (origCount > rowCount || (origCount != 0) != bool(flags & TPacketFormat::FlagOriginals))
        in.failAt(QStringLiteral("Data packet original-row count %1 inconsistent").arg(origCount), 16);
    // The smallest definition is 11 bytes: refuse a count the bytes cannot hold.
    in.need(uint64_t(fieldCount) * 11);

    TDataSetStorage st;
    st.nestingLevel = m_nesting;
    uint64_t minRow = 0;
    // Offsets in errors are relative to the definition's start: type +0, flags +1, size +2,
    // precision +6, name length +7, name +9.
    for (uint32_t f = 0; f < fieldCount; ++f) {
        const size_t at = in.offset();
        const uint8_t code = in.get<uint8_t>();
        const auto type = FieldTypeFromCode(code);
        if (!type)
            in.failAt(QStringLiteral("Data packet field of unknown type %1").arg(code), at);
        const uint8_t fflags = in.get<uint8_t>();
        if (fflags & ~(TPacketFormat::FieldReadOnly | TPacketFormat::FieldRequired | TPacketFormat::FieldHidden))
            in.failAt(QStringLiteral("Data packet field flags %1 not understood").arg(fflags), at + 1);
        const uint32_t size = in.get<uint32_t>();
        const uint8_t precision = in.get<uint8_t>();
        const bool decimal = StorageClassOf(*type) == TStorageClass::Decimal;
        // A size above INT32_MAX would not fit the int Size, and a decimal's scale may not exceed
        // 38.
        if (size > uint32_t(INT32_MAX) || (decimal && size > uint32_t(TPacketFormat::MaxDecimalScale)))
            in.failAt(QStringLiteral("Data packet field size %1 out of range").arg(size), at + 2);
        if (precision > TPacketFormat::MaxDecimalScale || (!decimal && precision != 0))
            in.failAt(QStringLiteral("Data packet field precision %1 out of range").arg(precision), at + 6);
        const uint16_t nameLen = in.get<uint16_t>();
        if (nameLen == 0 || nameLen > TesmoraLimits::MaxFieldNameBytes)
            in.failAt(QStringLiteral("Data packet field name length %1 out of range").arg(nameLen), at + 7);
        const char *name = in.take(nameLen);
        const size_t labelAt = in.offset();
        const uint16_t labelLen = in.get<uint16_t>();
        if (labelLen > TesmoraLimits::MaxFieldNameBytes)
            in.failAt(QStringLiteral("Data packet display label length %1 out of range").arg(labelLen), labelAt);
        const char *label = in.take(labelLen);
        // Names and labels must be valid UTF-8: a name read with replacement
        // characters would no longer match the bytes that carried it.
        auto utf8 = [&](const char *p, uint16_t len, size_t where) {
            // The decoded text is encoded again and compared byte for byte, so any replacement
            // character shows up as a mismatch.
            const QString text = QString::fromUtf8(p, len);
            if (text.toUtf8() != QByteArrayView(p, len))
                in.failAt(QStringLiteral("Data packet field name or label is not UTF-8"), where);
            return text;
        };
        TFieldDef d;
        d.Name = utf8(name, nameLen, at + 9);
        d.DataType = *type;
        d.Size = int(size);
        d.Precision = precision;
        d.ReadOnly = fflags & TPacketFormat::FieldReadOnly;
        d.Required = fflags & TPacketFormat::FieldRequired;
        d.Hidden = fflags & TPacketFormat::FieldHidden;
        d.DisplayLabel = utf8(label, labelLen, labelAt + 2);
        // A refusal from Add becomes a decode error at the name's length, so callers see one kind
        // of exception.
        try {
            st.defs.Add(d);
        } catch (const EDatabaseError &e) {
            in.failAt(QStringLiteral("Data packet field definition refused: %1").arg(e.message()), at + 7);
        }
        minRow += minRowBytes(d.storage());
    }
    // Before any column is sized: the rows must fit in the bytes that are left.
    const uint64_t rowsNeeded = (uint64_t(rowCount) + origCount) * minRow +
                                (flags & TPacketFormat::FlagRowStatus ? rowCount : 0);
    // Example: an Int32 and a text field over 1000 rows with a status block give minRow = 8 and
    // need 8000 + 1000 = 9000 bytes. Bitmaps are not counted, so this is a lower bound.
    if (rowsNeeded > in.left())
        in.fail(QStringLiteral("Data packet of %1 rows truncated").arg(rowCount));

    // One empty column is created for each definition, in field order, which the loops below rely
    // on.
    st.createColumns();
    bool decoded = false;
    // Threads are used only from 50000 rows, with more than one column and more than one thread.
    if (rowCount >= SideBySideDecodeMinRows && st.columns.size() > 1 && SideBySideThreads() > 1) {
        if (const auto starts = columnStarts(m_bytes, in.offset(), st.columns, rowCount)) {
            try {
                // Each task has its own cursor at its column's start and writes only its own
                // column. rowCount and starts are only read.
                RunSideBySide(st.columns.size(), SideBySideThreads(), [&](size_t c) {
                    TByteSource part(m_bytes, (*starts)[c]);
                    readColumn(part, st.columns[c], rowCount);
                    // The long-work state is per thread, so on any other thread the checkpoint
                    // finds no scope and returns at once.
                    LongWorkCheckpoint(); // the calling thread's columns tell a long action's window
                });
                // Moves the main cursor to the end of the last column, so the status block is read
                // from there.
                in.take(starts->back() - in.offset());
                decoded = true;
            } catch (const EDecodeError &) {
                // Decoded once more one column after another, so that the fault reported is
                // the first in the packet, whichever thread met one first.
            }
        }
    }
    // This path also runs after a failed parallel attempt. in has not moved in that case, so
    // decoding starts again at the first column.
    if (!decoded)
        for (TColumn &c : st.columns) {
            readColumn(in, c, rowCount);
            // A million rows take their while: a long action's window is told between columns.
            LongWorkCheckpoint();
        }
    // Without a status block, every row is Unmodified.
    st.status.assign(rowCount, uint8_t(TRowStatus::Unmodified));
    uint32_t modified = 0;
    if (flags & TPacketFormat::FlagRowStatus) {
        const size_t at = in.offset();
        const char *p = in.take(rowCount);
        for (uint32_t r = 0; r < rowCount; ++r) {
            const uint8_t s = uint8_t(p[r]);
            // Statuses run from 0 to 3, and anything above Deleted is refused at its own byte.
            if (s > uint8_t(TRowStatus::Deleted))
                in.failAt(QStringLiteral("Data packet row status %1 not understood").arg(s), at + r);
            st.status[r] = s;
            if (s == uint8_t(TRowStatus::Modified))
                ++modified;
        }
        // The count is reported against the header's original-row count at offset 16.
        if (modified != origCount)
            in.failAt(QStringLiteral("Data packet has %1 modified rows but %2 original rows").arg(modified).arg(origCount), 16);
    }
    // The original columns share the storage and scale of the live columns. originalIndex maps
    // each Modified row to its original in order: statuses [0,1,2,1] give [none,0,none,1].
    if (origCount) {
        for (const TColumn &c : st.columns)
            st.originals.emplace_back(c.storage(), c.scale());
        for (TColumn &c : st.originals)
            readColumn(in, c, origCount);
        st.markOriginalsWhole(origCount);
        st.originalIndex.assign(rowCount, TDataSetStorage::NoOriginal);
        uint32_t o = 0;
        for (uint32_t r = 0; r < rowCount; ++r)
            if (st.status[r] == uint8_t(TRowStatus::Modified))
                st.originalIndex[r] = o++;
    }
    if (in.left() != 0)
        in.fail(QStringLiteral("Data packet followed by %1 stray bytes").arg(in.left()));
    // The natural order starts as the identity, 0 to rowCount - 1.
    st.natural.resize(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r)
        st.natural[r] = r;
    return st;
}

bool IsDataPacket(QByteArrayView bytes)
{
    // Only the four magic bytes are compared. The version and the rest are not checked.
    return bytes.size() >= 4 && std::memcmp(bytes.data(), TPacketFormat::Magic, 4) == 0;
}

std::optional<uint32_t> PacketRowCount(QByteArrayView bytes)
{
    if (bytes.size() < qsizetype(TPacketFormat::HeaderBytes) || !IsDataPacket(bytes))
        return std::nullopt;
    // Reads R at offset 12 without decoding anything else, so it needs only the 20 header bytes.
    return qFromLittleEndian<uint32_t>(bytes.data() + 12);
}

TDataSetStorage DecodePacketStorage(QByteArrayView bytes, int nestingLevel)
{
    return TPacketReader(bytes, nestingLevel).read();
}

void DecodePacket(QByteArrayView bytes, TClientDataSet &target, int nestingLevel)
{
    target.LoadStorage(DecodePacketStorage(bytes, nestingLevel));
}

bool LoadNestedPacket(const TField &blobField, TClientDataSet &target)
{
    // A null or empty blob closes the target and returns false. Otherwise the packet is decoded
    // one level deeper, so a chain of nested blobs stops at MaxPacketNesting, and decode errors
    // reach the caller.
    if (blobField.IsNull()) {
        target.Close();
        return false;
    }
    const QByteArray bytes = blobField.AsBytes();
    if (bytes.isEmpty()) {
        target.Close();
        return false;
    }
    DecodePacket(bytes, target, blobField.DataSet().NestingLevel() + 1);
    return true;
}

// Accepts only a version 1 packet with flags 0, exactly one field of Bytes storage and no
// originals. Each row gives a view into bytes, or nullopt for a null row, and the views are valid
// only while bytes lives. Any bad input gives nullopt instead of an exception.
std::optional<std::vector<std::optional<QByteArrayView>>> ViewBlobRows(QByteArrayView bytes)
{
    using TViews = std::vector<std::optional<QByteArrayView>>;
    if (uint64_t(bytes.size()) > TesmoraLimits::MaxPacketBytes || bytes.size() < qsizetype(TPacketFormat::HeaderBytes))
        return std::nullopt;
    TByteSource in(bytes);
    try {
        // The 20 header bytes were checked above, so these reads cannot fail. Later takes can
        // fail, and the catch below turns that into nullopt.
        if (std::memcmp(in.take(4), TPacketFormat::Magic, 4) != 0 || in.get<uint16_t>() != TPacketFormat::Version ||
            in.get<uint16_t>() != 0)
            return std::nullopt;
        const uint32_t fieldCount = in.get<uint32_t>();
        const uint32_t rowCount = in.get<uint32_t>();
        const uint32_t origCount = in.get<uint32_t>();
        if (fieldCount != 1 || origCount != 0 || rowCount > TesmoraLimits::MaxPacketRows)
            return std::nullopt;
        const std::optional<TFieldType> type = FieldTypeFromCode(in.get<uint8_t>());
        const uint8_t fieldFlags = in.get<uint8_t>();
        in.take(4 + 1); // size, precision: nothing a blob uses
        if (!type || StorageClassOf(*type) != TStorageClass::Bytes ||
            (fieldFlags & ~(TPacketFormat::FieldReadOnly | TPacketFormat::FieldRequired | TPacketFormat::FieldHidden)))
            return std::nullopt;
        const uint16_t nameLength = in.get<uint16_t>();
        if (nameLength == 0 || nameLength > TesmoraLimits::MaxFieldNameBytes)
            return std::nullopt;
        in.take(nameLength);
        const uint16_t labelLength = in.get<uint16_t>();
        if (labelLength > TesmoraLimits::MaxFieldNameBytes)
            return std::nullopt;
        in.take(labelLength);
        const size_t n = rowCount;
        const size_t bitmapBytes = (n + 7) / 8;
        // The bitmap and the lengths are checked together before either is read.
        in.need(uint64_t(bitmapBytes) + uint64_t(n) * 4);
        const char *bitmap = in.take(bitmapBytes);
        if (n % 8 && (uint8_t(bitmap[bitmapBytes - 1]) >> (n % 8)) != 0)
            return std::nullopt;
        const char *lengths = in.take(n * 4);
        TViews views(n);
        for (size_t i = 0; i < n; ++i) {
            uint32_t length = 0;
            std::memcpy(&length, lengths + i * 4, 4);
            const bool null = (uint8_t(bitmap[i / 8]) >> (i % 8)) & 1u;
            if (null) {
                if (length != 0)
                    return std::nullopt;
                continue;
            }
            // A non-null empty row gives an empty view, which is distinct from the nullopt of a
            // null row.
            views[i] = QByteArrayView(in.take(length), qsizetype(length));
        }
        // Trailing bytes give nullopt, as read refuses them too.
        if (in.left() != 0)
            return std::nullopt;
        return views;
    } catch (const EDecodeError &) {
        return std::nullopt;
    }
}
