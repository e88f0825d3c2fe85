/*
 * Encodes dataset storage as a data packet. The packet holds a header, then the field definitions,
 * then each column as a null bitmap followed by its values. Texts and bytes go out as 4-byte
 * lengths and then their bytes. With status requested, a status byte per row follows, then every
 * column again for the Modified rows' original values. TPacketWriter::write builds a row plan,
 * sizes every column with columnBytes so that startPacket can check the limit and reserve once,
 * then writes the columns with writeColumn. Large packets are written side by side into
 * precomputed slices, which relies on columnBytes giving exactly the bytes writeColumn writes.
 */
#include "platform/packet/packetwriter.h"

#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/limits.h"
#include "platform/packet/packetformat.h"
#include "platform/sidebyside.h"

#include <cstring>
#include <numeric>

namespace {

// writeColumn puts double and __int128 values as their raw bytes, which must be the 8 and 16 bytes
// per row that the bulk copies of n * 8 and n * 16 assume.
static_assert(sizeof(double) == 8 && sizeof(__int128) == 16);

// Appends little-endian values to a byte array reserved in advance. The
// platforms we build for are little-endian, so fixed-width columns go out with
// one memcpy each.
class TByteSink {
public:
    explicit TByteSink(QByteArray &out) : m_out(out) {}
    // A zero-length call appends nothing, so callers may pass the data pointer of an empty vector.
    void bytes(const void *p, size_t n)
    {
        if (n)
            m_out.append(static_cast<const char *>(p), qsizetype(n));
    }
    template <typename T>
    void put(T v)
    {
        bytes(&v, sizeof v);
    }
    // Extends the array by n bytes for the caller to fill: one call for a column's texts
    // instead of one append per cell.
    char *extend(size_t n)
    {
        // The returned pointer is only good until the array grows again, since resize may
        // reallocate, so the caller fills the n bytes before any further bytes or put call.
        const qsizetype at = m_out.size();
        m_out.resize(at + qsizetype(n));
        return m_out.data() + at;
    }

private:
    QByteArray &m_out;
};

// The same over a slice of bytes already there, sized exactly for what goes in: the columns
// of a large packet are written side by side, each into its own slice.
class TSliceSink {
public:
    // Nothing bounds the slice: the caller must have sized it for everything written through it,
    // which for a column is what columnBytes reports.
    explicit TSliceSink(char *at) : m_at(at) {}
    void bytes(const void *p, size_t n)
    {
        if (n)
            std::memcpy(m_at, p, n);
        m_at += n;
    }
    template <typename T>
    void put(T v)
    {
        bytes(&v, sizeof v);
    }
    // Hands out the next n bytes and moves past them, as TByteSink::extend does, but here no
    // reallocation can move them later.
    char *extend(size_t n)
    {
        char *at = m_at;
        m_at += n;
        return at;
    }

private:
    char *m_at;
};

// A packet at least this large has its columns written side by side.
constexpr size_t SideBySideBytes = size_t(1) << 20;

// The rows a packet holds: for output row i the physical row, and the entry of
// the change log to take its values as loaded from (NoOriginal: the current values;
// a field the entry does not keep is read from the row, which still holds it).
struct TRowPlan {
    // The physical row for each output row, in output order; its size is this plan's row count.
    std::vector<uint32_t> rows;
    // When not empty it has one entry per element of rows, with NoOriginal wherever the current
    // values are used.
    std::vector<uint32_t> fromOriginal; // empty: every value current
    // Only when this is set may writeColumn copy the null bitmap, fixed-width values and the text
    // arena column-wide.
    bool identity = false;              // rows are 0..n-1 with current values
};

// Whether a column's texts, row after row, are its arena as it stands: loaded and never
// changed, so that they go out with one copy.
bool TextsInArenaOrder(const TColumn &c, size_t n, size_t total)
{
    // The total must be the whole arena, and the non-empty spans must follow each other from
    // offset 0 in row order. For example, lengths 3, 0, 2 at offsets 0, any, 3 end with next at 5
    // and pass when the arena holds 5 bytes. Empty spans are skipped because their offset carries
    // nothing.
    if (total != c.arena().size())
        return false;
    const std::vector<TColumn::TSpan> &spans = c.spans();
    uint32_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!spans[i].length)
            continue;
        if (spans[i].offset != next)
            return false;
        next += spans[i].length;
    }
    return next == total;
}

// The column and row output row i of field f takes its value from.
const TColumn &sourceCell(const TDataSetStorage &st, size_t f, const TRowPlan &plan, size_t i, uint32_t &row)
{
    // The change-log copy is used only when the plan names an entry for this row and that entry
    // kept field f. Otherwise the physical row's current cell is read. row is set on both paths.
    if (!plan.fromOriginal.empty() && plan.fromOriginal[i] != TDataSetStorage::NoOriginal &&
        st.keptOriginal(plan.fromOriginal[i], f)) {
        row = plan.fromOriginal[i];
        return st.originals[f];
    }
    row = plan.rows[i];
    return st.columns[f];
}

// Null bit i % 8 of byte i / 8 is set when output row i is null. Everything written here must add
// up to columnBytes for the same field and plan, because the side-by-side path gives each column a
// slice of exactly that size.
template <typename Sink>
void writeColumn(Sink &out, const TDataSetStorage &st, size_t f, const TRowPlan &plan)
{
    const size_t n = plan.rows.size();
    const TColumn &cur = st.columns[f];
    auto src = [&](size_t i, uint32_t &row) -> const TColumn & { return sourceCell(st, f, plan, i, row); };
    // Null bitmap.
    std::vector<uint8_t> bitmap((n + 7) / 8, 0);
    // The column's own null words serve as the bitmap, copied bytewise, with bits past row n
    // cleared. For example, with n = 10 the second byte is masked with 0x03.
    if (plan.identity) {
        if (!bitmap.empty()) {
            std::memcpy(bitmap.data(), cur.nullWords().data(), bitmap.size());
            if (n % 8)
                bitmap.back() &= uint8_t((1u << (n % 8)) - 1);
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            uint32_t r;
            if (src(i, r).isNull(r))
                bitmap[i / 8] |= uint8_t(1u << (i % 8));
        }
    }
    out.bytes(bitmap.data(), bitmap.size());

    const TStorageClass sc = cur.storage();
    // Fixed-width values of an identity plan go out in one copy. Texts and bytes fall through to
    // the general path, which has its own fast case.
    if (plan.identity) {
        switch (sc) {
        case TStorageClass::Int32:
            out.bytes(cur.int32Data().data(), n * 4);
            return;
        case TStorageClass::Int64:
        case TStorageClass::Currency:
            out.bytes(cur.int64Data().data(), n * 8);
            return;
        case TStorageClass::Bool:
            out.bytes(cur.boolData().data(), n);
            return;
        case TStorageClass::Double:
            out.bytes(cur.doubleData().data(), n * 8);
            return;
        case TStorageClass::Decimal:
            out.bytes(cur.decimalData().data(), n * 16);
            return;
        case TStorageClass::Text:
        case TStorageClass::Bytes:
            break;
        }
    }
    // The general path reads each output row through sourceCell, so rows may be skipped, reordered
    // or taken from the change log. A null cell still writes whatever value its storage holds,
    // which keeps the stride fixed.
    switch (sc) {
    case TStorageClass::Int32:
        for (size_t i = 0; i < n; ++i) {
            uint32_t r;
            out.template put<int32_t>(src(i, r).int32At(r));
        }
        return;
    case TStorageClass::Int64:
    case TStorageClass::Currency:
        for (size_t i = 0; i < n; ++i) {
            uint32_t r;
            out.template put<int64_t>(src(i, r).int64At(r));
        }
        return;
    case TStorageClass::Bool:
        for (size_t i = 0; i < n; ++i) {
            uint32_t r;
            out.template put<uint8_t>(src(i, r).boolAt(r) ? 1 : 0);
        }
        return;
    case TStorageClass::Double:
        for (size_t i = 0; i < n; ++i) {
            uint32_t r;
            out.template put<double>(src(i, r).doubleAt(r));
        }
        return;
    case TStorageClass::Decimal:
        for (size_t i = 0; i < n; ++i) {
            uint32_t r;
            out.template put<__int128>(src(i, r).decimalAt(r));
        }
        return;
    case TStorageClass::Text:
    case TStorageClass::Bytes: {
        // Lengths come first, with 0 for a null cell, so null and empty differ only in the bitmap.
        // The bytes follow back to back in row order.
        std::vector<uint32_t> lengths(n);
        size_t total = 0;
        for (size_t i = 0; i < n; ++i) {
            uint32_t r;
            const TColumn &c = src(i, r);
            lengths[i] = c.isNull(r) ? 0 : uint32_t(c.textAt(r).size());
            total += lengths[i];
        }
        out.bytes(lengths.data(), n * 4);
        // Room for every text is made at once; nothing else is appended before returning, so to
        // stays valid.
        char *to = out.extend(total);
        // When the plan is the storage itself and the arena is exactly its texts in row order, the
        // arena is copied whole.
        if (plan.identity && TextsInArenaOrder(cur, n, total)) {
            if (total)
                std::memcpy(to, cur.arena().data(), total);
            return;
        }
        // Rows of length 0, whether null or empty, add no bytes. The rest are read again through
        // sourceCell in the same order their lengths were taken.
        for (size_t i = 0; i < n; ++i) {
            if (lengths[i] == 0)
                continue;
            uint32_t r;
            const TColumn &c = src(i, r);
            std::memcpy(to, c.textAt(r).data(), lengths[i]);
            to += lengths[i];
        }
        return;
    }
    }
}

// Counts the bytes writeColumn would write: the bitmap, then n times the fixed width, or for texts
// 4 bytes per row plus each non-null cell's length. For example, three text rows of lengths 5,
// null and 2 take 1 + 12 + 7 = 20 bytes.
size_t columnBytes(const TDataSetStorage &st, size_t f, const TRowPlan &plan)
{
    const size_t n = plan.rows.size();
    size_t bytes = (n + 7) / 8;
    const size_t w = TColumn::fixedWidth(st.columns[f].storage());
    if (w)
        return bytes + n * w;
    bytes += n * 4;
    for (size_t i = 0; i < n; ++i) {
        uint32_t r;
        const TColumn &c = sourceCell(st, f, plan, i, r);
        bytes += c.isNull(r) ? 0 : c.textAt(r).size();
    }
    return bytes;
}

// Writes a type byte and a flags byte. Then comes a 4-byte size, which is the scale for Decimal
// and otherwise Size with a negative taken as 0. A precision byte follows, clamped to 0..38 for
// Decimal and 0 otherwise. Last come the UTF-8 name and label, each after a 2-byte length.
void writeDefinition(TByteSink &out, const TFieldDef &d)
{
    out.put<uint8_t>(uint8_t(d.DataType));
    uint8_t flags = 0;
    if (d.ReadOnly)
        flags |= TPacketFormat::FieldReadOnly;
    if (d.Required)
        flags |= TPacketFormat::FieldRequired;
    if (d.Hidden)
        flags |= TPacketFormat::FieldHidden;
    out.put<uint8_t>(flags);
    const bool decimal = d.storage() == TStorageClass::Decimal;
    out.put<uint32_t>(uint32_t(decimal ? d.decimalScale() : std::max(d.Size, 0)));
    out.put<uint8_t>(uint8_t(decimal ? std::clamp(d.Precision, 0, 38) : 0));
    QByteArray name = d.Name.toUtf8();
    QByteArray label = d.DisplayLabel.toUtf8();
    // An empty or overlong name fails the whole write with EAppError, while an overlong label is
    // only truncated.
    if (name.size() > qsizetype(TesmoraLimits::MaxFieldNameBytes) || name.isEmpty())
        throw EAppError(QStringLiteral("Field name '%1' cannot be stored in a data packet").arg(d.Name));
    if (label.size() > qsizetype(TesmoraLimits::MaxFieldNameBytes))
        label.truncate(qsizetype(TesmoraLimits::MaxFieldNameBytes)); // a label is only shown
    out.put<uint16_t>(uint16_t(name.size()));
    out.bytes(name.constData(), size_t(name.size()));
    out.put<uint16_t>(uint16_t(label.size()));
    out.bytes(label.constData(), size_t(label.size()));
}

// The bytes of the header and of the field definitions.
size_t headerBytes(const TFieldDefs &defs)
{
    // Each definition costs 11 fixed bytes (type, flags, 4-byte size, precision and two 2-byte
    // lengths) plus its name and label bytes.
    size_t total = TPacketFormat::HeaderBytes;
    for (const TFieldDef &d : defs)
        total += 11 + size_t(d.Name.toUtf8().size()) + size_t(d.DisplayLabel.toUtf8().size());
    return total;
}

// A packet of `total` bytes, checked against the limit, with room for them all and its header
// and field definitions written.
QByteArray startPacket(const TFieldDefs &defs, uint16_t flags, uint32_t rows, uint32_t originals, size_t total)
{
    // The limit is checked before reserving, so an oversize packet throws without allocating it.
    if (total > TesmoraLimits::MaxPacketBytes)
        throw EAppError(QStringLiteral("Data too large for one data packet (%1 bytes)").arg(total));
    QByteArray out;
    out.reserve(qsizetype(total));
    TByteSink sink(out);
    // Header order: 4-byte magic, version, flags, field count, row count and the count of original
    // rows.
    sink.bytes(TPacketFormat::Magic, 4);
    sink.put<uint16_t>(TPacketFormat::Version);
    sink.put<uint16_t>(flags);
    sink.put<uint32_t>(uint32_t(defs.Count()));
    sink.put<uint32_t>(rows);
    sink.put<uint32_t>(originals);
    for (const TFieldDef &d : defs)
        writeDefinition(sink, d);
    return out;
}

} // namespace

QByteArray TPacketWriter::write(const TDataSetStorage &st, TPacketContent content)
{
    const uint32_t physical = st.rowCount();
    const bool withStatus = content == TPacketContent::Delta || content == TPacketContent::WithChangeLog;

    TRowPlan main;
    TRowPlan originals; // the Modified rows, taken from their entries in the change log
    std::vector<uint8_t> status;
    main.rows.reserve(st.natural.size());
    // identity starts true only when the natural order covers every stored row and the change log
    // is empty. It stays true only while natural[i] == i and every row is taken.
    bool identity = st.natural.size() == physical && st.originalIndex.empty();
    for (size_t i = 0; i < st.natural.size(); ++i) {
        const uint32_t r = st.natural[i];
        identity = identity && r == i;
        const TRowStatus s = st.rowStatus(r);
        bool take = false;
        // Current drops deleted rows, Original drops inserted ones, Delta keeps only changed rows,
        // and WithChangeLog keeps all.
        switch (content) {
        case TPacketContent::Current:
            take = s != TRowStatus::Deleted;
            break;
        case TPacketContent::Original:
            take = s != TRowStatus::Inserted;
            break;
        case TPacketContent::Delta:
            take = s == TRowStatus::Modified || s == TRowStatus::Inserted || s == TRowStatus::Deleted;
            break;
        case TPacketContent::WithChangeLog:
            take = true;
            break;
        }
        if (!take) {
            identity = false;
            continue;
        }
        main.rows.push_back(r);
        // fromOriginal is created only at the first row with a change-log entry and back-filled
        // with NoOriginal. With rows 0, 1 and 2 taken and row 2 the first with an entry, it
        // becomes NoOriginal, NoOriginal, entry.
        if (content == TPacketContent::Original && st.hasOriginal(r)) {
            if (main.fromOriginal.empty())
                main.fromOriginal.assign(main.rows.size() - 1, TDataSetStorage::NoOriginal);
            main.fromOriginal.push_back(st.originalRow(r));
        } else if (!main.fromOriginal.empty()) {
            main.fromOriginal.push_back(TDataSetStorage::NoOriginal);
        }
        // Each taken row gets one status byte. A Modified row also joins the originals plan, which
        // reads its change-log entry or, lacking one, its current values.
        if (withStatus) {
            status.push_back(uint8_t(s));
            if (s == TRowStatus::Modified) {
                originals.rows.push_back(r);
                originals.fromOriginal.push_back(st.hasOriginal(r) ? st.originalRow(r) : TDataSetStorage::NoOriginal);
            }
        }
    }
    // A plan that reads from the change log is never copied column-wide.
    main.identity = identity && main.fromOriginal.empty();
    if (st.defs.Count() == 0) {
        // Rows without columns carry nothing; a packet of no fields has no rows.
        main = TRowPlan{};
        originals = TRowPlan{};
        status.clear();
    }

    const uint32_t fieldCount = uint32_t(st.defs.Count());
    const uint32_t rows = fieldCount == 0 ? 0 : uint32_t(main.rows.size());
    if (rows > TesmoraLimits::MaxPacketRows)
        throw EAppError(QStringLiteral("Too many rows for one data packet (%1)").arg(rows));
    uint16_t flags = 0;
    if (withStatus)
        flags |= TPacketFormat::FlagRowStatus;
    if (!originals.rows.empty())
        flags |= TPacketFormat::FlagOriginals;

    // total becomes the packet's exact size: header and definitions, one status byte per row when
    // wanted, then every column's size.
    size_t total = headerBytes(st.defs) + (withStatus ? rows : 0);
    const size_t fields = st.columns.size();
    // The bytes of every column, in packet order: the current values, then the originals.
    std::vector<size_t> sizes(fields * (originals.rows.empty() ? 1 : 2));
    // Sizing walks every text cell, so it uses several threads from 2^20 cells on; each thread
    // fills only its own entries of sizes.
    const bool large = size_t(rows) * fields >= (size_t(1) << 20);
    RunSideBySide(fields, large ? SideBySideThreads() : 1, [&](size_t f) {
        sizes[f] = columnBytes(st, f, main);
        if (!originals.rows.empty())
            sizes[fields + f] = columnBytes(st, f, originals);
    });
    for (size_t bytes : sizes)
        total += bytes;
    QByteArray out = startPacket(st.defs, flags, rows, uint32_t(originals.rows.size()), total);
    TByteSink sink(out);
    // This path is taken only when there are no original rows. The status bytes then append after
    // the slices, within the space reserved.
    if (total >= SideBySideBytes && originals.rows.empty()) {
        // Each column into its own slice of the packet, the slices made in one go.
        const qsizetype start = out.size();
        std::vector<size_t> at(fields);
        // at[f] is where column f starts: the end of the definitions plus the sizes of the columns
        // before it.
        for (size_t f = 0, offset = size_t(start); f < fields; offset += sizes[f], ++f)
            at[f] = offset;
        // One resize covers all the current columns, so no thread can move the buffer. Each thread
        // writes only its own slice.
        out.resize(start + qsizetype(std::accumulate(sizes.begin(), sizes.begin() + qsizetype(fields), size_t(0))));
        char *base = out.data();
        RunSideBySide(fields, SideBySideThreads(), [&](size_t f) {
            TSliceSink slice(base + at[f]);
            writeColumn(slice, st, f, main);
        });
    } else {
        for (size_t f = 0; f < fields; ++f)
            writeColumn(sink, st, f, main);
    }
    // After the current columns come the status bytes, then every column again for the Modified
    // rows' originals, matching the packet's order.
    if (withStatus)
        sink.bytes(status.data(), status.size());
    if (!originals.rows.empty())
        for (size_t f = 0; f < st.columns.size(); ++f)
            writeColumn(sink, st, f, originals);
    return out;
}

QByteArray EncodePacket(const TDataSetStorage &storage, TPacketContent content)
{
    return TPacketWriter::write(storage, content);
}

QByteArray EncodePacket(const TClientDataSet &dataSet, TPacketContent content)
{
    return dataSet.Packet(content);
}

QByteArray EncodeLoadedParts(const std::vector<TDataSetStorage> &parts)
{
    if (parts.empty())
        return EncodePacket(TDataSetStorage());
    const TFieldDefs &defs = parts.front().defs;
    const size_t fields = size_t(defs.Count());
    uint64_t rowCount = 0;
    // Every part must match the first in column count, definition count and each column's storage
    // class, and must have an empty change log. Only the first part's definitions are written. The
    // row sum is kept in 64 bits, so it cannot wrap before the limit check.
    for (const TDataSetStorage &part : parts) {
        if (part.columns.size() != fields || part.defs.Count() != defs.Count() || !part.originalIndex.empty())
            throw TESMORA_INTERNAL_ERROR(QStringLiteral("Packet parts of different structures"));
        for (size_t f = 0; f < fields; ++f)
            if (part.columns[f].storage() != parts.front().columns[f].storage())
                throw TESMORA_INTERNAL_ERROR(QStringLiteral("Packet parts of different structures"));
        rowCount += fields == 0 ? 0 : part.rowCount();
    }
    if (rowCount > TesmoraLimits::MaxPacketRows)
        throw EAppError(QStringLiteral("Too many rows for one data packet (%1)").arg(rowCount));
    const size_t rows = size_t(rowCount);

    // A column's bytes: the null bitmap, then the values (texts: lengths, then bytes).
    std::vector<size_t> sizes(fields);
    // texts[f][p] holds the text bytes of column f in part p, kept for each part's arena fast path
    // when writing.
    std::vector<std::vector<size_t>> texts(fields, std::vector<size_t>(parts.size(), 0));
    // Sizes are computed as columnBytes would over all rows of all parts. For example, 100 text
    // rows take 13 + 400 bytes plus their text.
    RunSideBySide(fields, rows * fields >= (size_t(1) << 20) ? SideBySideThreads() : 1, [&](size_t f) {
        const size_t w = TColumn::fixedWidth(parts.front().columns[f].storage());
        sizes[f] = (rows + 7) / 8 + (w ? rows * w : rows * 4);
        if (w)
            return;
        for (size_t p = 0; p < parts.size(); ++p) {
            const TColumn &c = parts[p].columns[f];
            for (uint32_t r = 0; r < c.size(); ++r)
                texts[f][p] += c.isNull(r) ? 0 : c.textAt(r).size();
            sizes[f] += texts[f][p];
        }
    });
    size_t total = headerBytes(defs);
    for (size_t bytes : sizes)
        total += bytes;
    QByteArray out = startPacket(defs, 0, uint32_t(rows), 0, total);
    const qsizetype start = out.size();
    std::vector<size_t> at(fields);
    for (size_t f = 0, offset = size_t(start); f < fields; offset += sizes[f], ++f)
        at[f] = offset;
    // The header is already written; this one resize covers all columns before any thread writes.
    out.resize(qsizetype(total));
    char *base = out.data();
    RunSideBySide(fields, total >= SideBySideBytes ? SideBySideThreads() : 1, [&](size_t f) {
        char *to = base + at[f];
        // The null bits of the parts one after another, as the words of one column.
        std::vector<uint64_t> nulls;
        nulls.reserve((rows + 63) / 64);
        // AppendBits is given each part's null words and row count, together with the bit offset
        // where that part's rows start.
        for (size_t p = 0, row = 0; p < parts.size(); row += parts[p].columns[f].size(), ++p)
            AppendBits(nulls, uint32_t(row), parts[p].columns[f].nullWords(), parts[p].columns[f].size());
        // Padding to whole words makes the (rows + 7) / 8 bytes copied exist: for 100 rows that is
        // 2 words, of which 13 bytes are copied.
        nulls.resize((rows + 63) / 64);
        if (rows)
            std::memcpy(to, nulls.data(), (rows + 7) / 8);
        to += (rows + 7) / 8;
        const size_t w = TColumn::fixedWidth(parts.front().columns[f].storage());
        // Fixed-width values are copied one block per part. For texts only the lengths are written
        // here, and values stays null so nothing more is copied.
        for (const TDataSetStorage &part : parts) {
            const TColumn &c = part.columns[f];
            const size_t n = c.size();
            const void *values = nullptr;
            switch (c.storage()) {
            case TStorageClass::Int32:
                values = c.int32Data().data();
                break;
            case TStorageClass::Int64:
            case TStorageClass::Currency:
                values = c.int64Data().data();
                break;
            case TStorageClass::Bool:
                values = c.boolData().data();
                break;
            case TStorageClass::Double:
                values = c.doubleData().data();
                break;
            case TStorageClass::Decimal:
                values = c.decimalData().data();
                break;
            case TStorageClass::Text:
            case TStorageClass::Bytes:
                for (uint32_t r = 0; r < n; ++r) {
                    const uint32_t length = c.isNull(r) ? 0 : uint32_t(c.textAt(r).size());
                    std::memcpy(to + size_t(r) * 4, &length, 4);
                }
                break;
            }
            if (values && n) // a part without rows may hold no values at all
                std::memcpy(to, values, n * w);
            // to advances past n values or n lengths, so for texts it ends at the first text byte.
            to += w ? n * w : n * 4;
        }
        if (w)
            return;
        // The text bytes then follow part after part, in one copy when a part's arena is exactly
        // its texts in row order, and otherwise cell by cell skipping nulls.
        for (size_t p = 0; p < parts.size(); ++p) {
            const TColumn &c = parts[p].columns[f];
            const size_t n = c.size();
            if (TextsInArenaOrder(c, n, texts[f][p])) {
                if (texts[f][p])
                    std::memcpy(to, c.arena().data(), texts[f][p]);
                to += texts[f][p];
                continue;
            }
            for (uint32_t r = 0; r < n; ++r) {
                if (c.isNull(r))
                    continue;
                const std::string_view bytes = c.textAt(r);
                if (!bytes.empty())
                    std::memcpy(to, bytes.data(), bytes.size());
                to += bytes.size();
            }
        }
    });
    return out;
}

QByteArray EncodeBlobRowsPacket(const QString &fieldName, const std::vector<std::optional<QByteArray>> &values)
{
    TFieldDefs defs;
    const TFieldDef &def = defs.Add(fieldName, TFieldType::Blob, 0);
    const size_t n = values.size();
    if (n > TesmoraLimits::MaxPacketRows)
        throw EAppError(QStringLiteral("Too many rows for one data packet (%1)").arg(n));
    size_t content = 0;
    for (const std::optional<QByteArray> &v : values) {
        // Each value, and then their sum, must fit in 32 bits, the width of a stored length;
        // either failing throws EDatabaseError.
        if (v && size_t(v->size()) > UINT32_MAX)
            throw EDatabaseError(QStringLiteral("Text value too large"));
        content += v ? size_t(v->size()) : 0;
    }
    if (content > UINT32_MAX) // a column's bytes, as a dataset's column holds them
        throw EDatabaseError(QStringLiteral("Text value too large"));
    // The size given is exact. For example, values of 3 bytes, nullopt and 5 bytes give 1 + 12 + 8
    // bytes after the definitions.
    QByteArray out = startPacket(defs, 0, uint32_t(n), 0, headerBytes(defs) + (n + 7) / 8 + n * 4 + content);
    TByteSink sink(out);
    std::vector<uint8_t> bitmap((n + 7) / 8, 0);
    std::vector<uint32_t> lengths(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (!values[i])
            bitmap[i / 8] |= uint8_t(1u << (i % 8));
        else
            lengths[i] = uint32_t(values[i]->size());
    }
    sink.bytes(bitmap.data(), bitmap.size());
    sink.bytes(lengths.data(), n * 4);
    for (const std::optional<QByteArray> &v : values)
        if (v)
            sink.bytes(v->constData(), size_t(v->size()));
    return out;
}
