// Keeping the cache slots in step with the server: full loads, the incremental
// synchronisation by edit stamp (removed rows, then changed rows), the application of
// removed/changed packets, and the refreshes of the caches a module table depends on.
#include "metadata/cache/basedatacache.h"

#include "foundation/stringfunctions.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/editstamp.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/cellvalue.h"
#include "platform/errors.h"
#include "platform/longwork.h"
#include "platform/packet/packetreader.h"
#include "platform/sidebyside.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <optional>

// The rows one packet appends and discards, merged into the table's key order once at the
// end, also when an error ends the packet early (the rows applied before stay applied).
class TSyncBatch {
public:
    TSyncBatch(TBaseDataCache &cache, TBaseDataCacheSlot &slot) : m_cache(cache), m_slot(slot) {}
    ~TSyncBatch()
    {
        try {
            Commit();
        } catch (...) {
            // Committing only reorders rows already written; an error here has no better
            // place to go than the error that is unwinding.
        }
    }
    TSyncBatch(const TSyncBatch &) = delete;
    TSyncBatch &operator=(const TSyncBatch &) = delete;

    void Commit()
    {
        if (m_done)
            return;
        m_done = true;
        TBaseDataRecordSet &rs = m_slot.DataSet;
        if (!rs.Active() || (appended.empty() && !anyDiscarded && !anyWritten))
            return;
        rs.CommitRows(std::move(appended), m_slot.DataSetHash.KeyColumns(), anyDiscarded);
        if (rs.CompactIfSparse()) {
            m_slot.DataSetHash.Rebuild(rs.Storage());
            m_cache.markSecrets(*m_slot.Module, m_slot);
            ++m_slot.Generation; // the rows moved: what was derived from them is made again
        } else {
            m_slot.RowsChangedInPlace(touched);
        }
    }

    std::vector<uint32_t> appended;
    // Every row appended or written, for the text lookups.
    std::vector<uint32_t> touched;
    bool anyDiscarded = false;
    bool anyWritten = false;

private:
    TBaseDataCache &m_cache;
    TBaseDataCacheSlot &m_slot;
    bool m_done = false;
};

namespace {

// The cached row of a packet row's key. While the table's key index waits for its first use
// and the table stands in the order of a key of whole numbers (a table just loaded whole),
// the few rows a synchronisation brings are found by binary search of that order instead of
// indexing a million rows for them: the first live row of the key in the table's order, as
// the index answers.
std::optional<uint32_t> CachedRowOfPacketRow(const TBaseDataCacheSlot &slot, const TDataSetStorage &from, uint32_t source,
                                      const std::vector<int> &fromKeys, const QString &keyText)
{
    const TCachedKeyIndex &index = slot.DataSetHash;
    const TBaseDataRecordSet &rs = slot.DataSet;
    const TDataSetStorage &st = rs.Storage();
    const std::vector<int> &own = index.KeyColumns();
    const auto whole = [](const TColumn &c) {
        return c.storage() == TStorageClass::Int32 || c.storage() == TStorageClass::Int64;
    };
    bool searchable = index.Pending() && slot.KeyOrdered && !own.empty() && own.size() == fromKeys.size();
    for (size_t k = 0; searchable && k < own.size(); ++k) {
        const TColumn &mine = st.columns[size_t(own[k])];
        const TColumn &theirs = from.columns[size_t(fromKeys[k])];
        searchable = whole(mine) && whole(theirs) && !theirs.isNull(source);
    }
    if (!searchable)
        return index.Find(st, keyText);
    const auto value = [](const TColumn &c, uint32_t row) -> __int128 {
        if (c.isNull(row))
            return std::numeric_limits<__int128>::min(); // nulls first, as the table is sorted
        return c.storage() == TStorageClass::Int32 ? __int128(c.int32At(row)) : __int128(c.int64At(row));
    };
    // Negative: the cached row's key comes before the packet row's.
    const auto compare = [&](uint32_t row) {
        for (size_t k = 0; k < own.size(); ++k) {
            const __int128 a = value(st.columns[size_t(own[k])], row), b = value(from.columns[size_t(fromKeys[k])], source);
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    };
    const std::vector<uint32_t> &rows = rs.NaturalRows();
    auto it = std::partition_point(rows.begin(), rows.end(), [&](uint32_t row) { return compare(row) < 0; });
    for (; it != rows.end() && compare(*it) == 0; ++it)
        if (rs.RowIsLive(*it))
            return *it;
    return std::nullopt;
}

// The packet row's key as whole numbers, when every key column holds one: the row is then
// found by its numbers, with no key text made for it.
bool PacketKeyNumbers(const TDataSetStorage &from, uint32_t source, const std::vector<int> &keyColumns,
                      std::vector<int64_t> &values)
{
    values.clear();
    for (const int k : keyColumns) {
        const TColumn &c = from.columns[size_t(k)];
        if (c.isNull(source))
            return false;
        if (c.storage() == TStorageClass::Int32)
            values.push_back(c.int32At(source));
        else if (c.storage() == TStorageClass::Int64)
            values.push_back(c.int64At(source));
        else
            return false;
    }
    return !values.empty();
}

// A packet's rows in the order to apply: the given view positions, or the whole view.
std::vector<int> positionsOf(const TClientDataSet &packet, const std::vector<int> *positions)
{
    if (positions)
        return *positions;
    std::vector<int> all(size_t(packet.ViewCount()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return all;
}

// The packet column of the edit stamp and of every key field: a packet without them is a
// server error, raised as reading a missing column raises.
int requireColumn(const TFieldDefs &defs, const QString &name)
{
    const int c = defs.IndexOf(name);
    if (c < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return c;
}

std::vector<int> requireKeyColumns(const TFieldDefs &defs, const QString &keyList)
{
    std::vector<int> columns;
    for (const QString &name : keyList.split(u',')) {
        if (name.isEmpty())
            break;
        columns.push_back(requireColumn(defs, name));
    }
    return columns;
}

std::optional<double> dateOf(const TDataSetStorage &s, int column, uint32_t row)
{
    const TColumn &c = s.columns[size_t(column)];
    if (c.isNull(row))
        return std::nullopt;
    if (c.storage() == TStorageClass::Double)
        return c.doubleAt(row);
    TDateTime value = 0;
    if (TryTextToDateTime(TCellValue::variant(c, row, s.defs[column].DataType), value))
        return value;
    return std::nullopt;
}

void raiseStamp(TBaseDataCacheSlot &slot, const TDataSetStorage &s, int column, uint32_t row)
{
    if (const std::optional<double> d = dateOf(s, column, row); d && *d > slot.MaxEditDate)
        slot.MaxEditDate = *d;
}

} // namespace

void TBaseDataCache::NoteRowsBrought(TBaseDataCacheSlot &slot, TDateTime before, quint64 answer)
{
    if (slot.MaxEditDate <= before)
        return;
    slot.StampBeforeBroughtRows = before;
    slot.StampAfterBroughtRows = slot.MaxEditDate;
    slot.BroughtRowsAnswer = answer;
}

// A refresh sent ahead together with a read that brings the table's changes along (an order
// read back after its audit) carries the stamp from before that read; once the read's rows
// have raised the stamp, the same refresh asked with the raised stamp is another request and
// would travel again. The reply kept for the older stamp answers it as well when the server
// gave it after the read: it holds every row changed since the older stamp, those the read
// brought included, each as it stands at least as late as the read saw it.
QString TBaseDataCache::syncStamp(const TModuleClass &module, const TBaseDataCacheSlot &slot)
{
    if (slot.MaxEditDate == slot.StampAfterBroughtRows && slot.StampBeforeBroughtRows < slot.MaxEditDate) {
        const QString before = FormatEditStamp(slot.StampBeforeBroughtRows);
        if (const std::optional<quint64> kept = m_server.KeptSyncNumber(module.ModuleNo, before);
            kept && *kept > slot.BroughtRowsAnswer)
            return before;
    }
    return FormatEditStamp(slot.MaxEditDate);
}

bool TBaseDataCache::RefreshCachedModuleTable(const TModuleClass &module)
{
    return RefreshCachedModuleTableEx(module, QString());
}

bool TBaseDataCache::RefreshCachedModuleTableEx(const TModuleClass &module, const QString &extraCondition)
{
    TBaseDataCacheSlot *slot = Slot(module.ModuleNo);
    if (!slot)
        return false;
    QString condition = m_md.SQLs.GetModuleSQLCondition(module.ModuleNo, 1);
    if (!extraCondition.isEmpty())
        AppendWithDelimiter(condition, QStringLiteral(" and "), extraCondition);
    TBaseDataRecordSet &rs = slot->DataSet;
    // Both passes send the stamp held now, even when the first pass raises it: rows changed
    // between the passes are then sent again rather than missed.
    if (!rs.Active())
        return LoadCachedModuleTable(module, *slot, condition);
    if (module.EditDateField.isEmpty() || rs.FieldIndex(module.EditDateField) < 0)
        return false;
    if (IsSystemModuleNo(module.ModuleNo))
        return false; // system tables change only through the system-data counter
    const QString stamp = extraCondition.isEmpty() ? syncStamp(module, *slot) : FormatEditStamp(slot->MaxEditDate);
    bool result = false;
    qint32 index = 0;
    while (index <= 1) {
        TPacketVariant packet;
        qint32 returned = index;
        // A call that got no answer ends the exchange: nothing unapplied may touch the slot.
        if (!m_server.SyncModuleTable(module.ModuleNo, stamp, returned, packet))
            break;
        // An index outside the passes ends it too (a server going backwards would loop).
        if (returned > 1 || returned < index)
            break;
        applySyncPass(module, *slot, returned, packet ? QByteArrayView(*packet) : QByteArrayView());
        index = returned + 1;
        result = true;
    }
    if (module.ModuleCode == u"frmUserLanguage" && OnUserLanguageRefreshed)
        OnUserLanguageRefreshed(rs);
    return result;
}

void TBaseDataCache::applySyncPass(const TModuleClass &module, TBaseDataCacheSlot &slot, qint32 pass,
                                   QByteArrayView bytes)
{
    const QByteArrayView removed = pass == 0 ? bytes : QByteArrayView();
    const QByteArrayView changed = pass == 1 ? bytes : QByteArrayView();
    TAppliedSyncPackets &applied = slot.SyncedPass[pass];
    if (slot.SyncIsRepeatable() && applied.Repeat(removed, changed, slot.Generation))
        return;
    applied.Forget();
    const uint64_t before = slot.Generation;
    TClientDataSet rows;
    rows.SetData(bytes);
    if (pass == 0)
        DeleteSyncedRowsFromCache(module, rows);
    else
        MergeSyncedRowsIntoCache(module, rows);
    if (slot.Generation == before)
        applied.Remember(removed, changed, before);
}

bool TBaseDataCache::RefreshCachedModuleTables(const QList<const TModuleClass *> &modules)
{
    struct TAsked {
        const TModuleClass *module = nullptr;
        TBaseDataCacheSlot *slot = nullptr;
        bool whole = false;
    };
    std::vector<TAsked> asked;
    std::vector<TCachedTableAsk> asks;
    bool result = false;
    QSet<int32_t> seen;
    for (const TModuleClass *m : modules) {
        TBaseDataCacheSlot *slot = m ? Slot(m->ModuleNo) : nullptr;
        if (!slot || seen.contains(m->ModuleNo))
            continue;
        seen.insert(m->ModuleNo);
        // System tables come from the shipped data and are never synced: no exchange.
        if (IsSystemModuleNo(m->ModuleNo)) {
            result = RefreshCachedModuleTable(*m) || result;
            continue;
        }
        if (!slot->DataSet.Active()) {
            asks.push_back({m->ModuleNo, QString(), m_md.SQLs.GetModuleSQLCondition(m->ModuleNo, 1)});
            asked.push_back({m, slot, true});
        } else if (!m->EditDateField.isEmpty() && slot->DataSet.FieldIndex(m->EditDateField) >= 0) {
            asks.push_back({m->ModuleNo, FormatEditStamp(slot->MaxEditDate), QString()});
            asked.push_back({m, slot, false});
        }
    }
    if (asks.size() >= 2 && m_server.AsksTablesTogether()) {
        // As syncStamp does for one table: the list sent ahead with the stamps from before rows
        // a read brought raised them, when the server gave its reply after every such read.
        std::vector<TCachedTableAsk> before = asks;
        bool older = false;
        quint64 latestRead = 0;
        for (size_t i = 0; i < asked.size(); ++i) {
            const TBaseDataCacheSlot &slot = *asked[i].slot;
            if (asked[i].whole || slot.MaxEditDate != slot.StampAfterBroughtRows ||
                !(slot.StampBeforeBroughtRows < slot.MaxEditDate))
                continue;
            before[i].editDate = FormatEditStamp(slot.StampBeforeBroughtRows);
            latestRead = std::max(latestRead, slot.BroughtRowsAnswer);
            older = true;
        }
        if (older)
            if (const std::optional<quint64> kept = m_server.KeptSyncListNumber(before); kept && *kept > latestRead)
                asks = std::move(before);
    }
    if (asks.size() < 2 || !m_server.AsksTablesTogether()) {
        for (const TAsked &a : asked)
            result = RefreshCachedModuleTable(*a.module) || result;
        return result;
    }
    std::vector<TPacketVariant> packets;
    if (!m_server.SyncModuleTableList(asks, packets) || packets.size() != 2 * asks.size())
        return result; // a failed call has been shown and changes nothing
    for (size_t i = 0; i < asked.size(); ++i) {
        const TAsked &a = asked[i];
        try {
            const TPacketVariant removed = DecompressVariantData(packets[2 * i]);
            const TPacketVariant changed = DecompressVariantData(packets[2 * i + 1]);
            if (a.whole) {
                if (!changed || changed->isEmpty())
                    continue;
                TBaseDataRecordSet loaded;
                loaded.LoadFromStorage(DecodePacketStorage(*changed));
                a.slot->DataSet.TakeDataFrom(loaded);
                afterFullLoad(*a.module, *a.slot);
                result = true;
                continue;
            }
            for (qint32 pass = 0; pass <= 1; ++pass) {
                const TPacketVariant &packet = pass == 0 ? removed : changed;
                if (!packet)
                    continue;
                applySyncPass(*a.module, *a.slot, pass, QByteArrayView(*packet));
                result = true;
            }
        } catch (const EAppError &e) {
            m_ui->ShowErrorMessage(e.message()); // a reply that cannot be read changes nothing more
        }
        if (!a.whole && a.module->ModuleCode == u"frmUserLanguage" && OnUserLanguageRefreshed)
            OnUserLanguageRefreshed(a.slot->DataSet);
    }
    return result;
}

bool TCacheServer::GetModuleTableReply(int moduleNo, const QString &where, TPacketVariant &packed)
{
    TClientDataSet target;
    if (!GetModuleTableData(moduleNo, where, target))
        return false;
    packed = target.Active() ? CompressVariantData(TPacketVariant(target.Data()), PackLevelFast) : TPacketVariant();
    return true;
}

namespace {

// A table's reply unpacked, and decoded too when it is small (see below).
struct TUnpackedTable {
    TPacketVariant bytes;
    std::optional<TDataSetStorage> rows;
};

// Unpacked bytes up to this size are decoded on the unpacking thread as well, while this
// thread waits for the next table's reply or decodes another table: the ten thousand SKUs of
// a list are decoded while the stand-in still reads the goods (3.4 MB), the goods while the
// colours and sizes come, and the hundred thousand goods (34 MB) of a million SKUs while the
// SKUs are decoded and put in key order here (before, one after the other on this thread).
// Every thread allocates from the one heap (KeepFreedMemoryForReuse), so a table decoded
// there reuses the memory the tables before it freed as it would here. Larger tables (a
// million SKUs, 93 MB) are still decoded here, the list's own table as a rule.
constexpr qsizetype DecodeBesideFetchBytes = 64 * 1024 * 1024;

} // namespace

void TBaseDataCache::LoadClosedCachedModuleTables(const QList<int32_t> &moduleNos, bool allTogether)
{
    struct TPending {
        TBaseDataCacheSlot *slot = nullptr;
        std::future<TUnpackedTable> bytes;
    };
    std::vector<TPending> pending;
    // The tables decoded into their slots. A very large one is decoded here, on this thread
    // (see DecodeBesideFetchBytes); the others are decoded beside, on their unpacking thread.
    // A table whose bytes are ready goes first: the goods of a million SKUs are taken while
    // the SKUs, fetched before them, still unpack.
    const auto nextReady = [&](std::vector<bool> &taken) {
        for (;;) {
            size_t first = pending.size();
            for (size_t i = 0; i < pending.size(); ++i) {
                if (taken[i])
                    continue;
                if (first == pending.size())
                    first = i;
                if (pending[i].bytes.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                    return i;
            }
            if (first == pending.size())
                return first;
            // None is ready: the first still unpacking is waited for a moment, then all are
            // looked at again (a long action's window is told meanwhile).
            LongWorkCheckpoint();
            if (pending[first].bytes.wait_for(std::chrono::microseconds(200)) == std::future_status::ready)
                return first;
        }
    };
    const auto takePending = [&] {
        std::exception_ptr failure;
        std::vector<bool> taken(pending.size());
        for (size_t i = nextReady(taken); i < pending.size(); i = nextReady(taken)) {
            taken[i] = true;
            TPending &p = pending[i];
            try {
                TUnpackedTable table = p.bytes.get();
                if (!table.rows && (!table.bytes || table.bytes->isEmpty()))
                    continue;
                TBaseDataRecordSet loaded;
                loaded.LoadFromStorage(table.rows ? *std::move(table.rows) : DecodePacketStorage(*table.bytes));
                LongWorkCheckpoint();
                p.slot->DataSet.TakeDataFrom(loaded);
                afterFullLoad(*p.slot->Module, *p.slot);
                LongWorkCheckpoint();
            } catch (const EAppError &e) {
                m_ui->ShowErrorMessage(e.message()); // a reply that cannot be read loads nothing
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        pending.clear();
        if (failure)
            std::rethrow_exception(failure);
    };
    try {
        std::vector<TBaseDataCacheSlot *> closed;
        for (int32_t no : moduleNos) {
            TBaseDataCacheSlot *slot = Slot(no);
            if (!slot || slot->DataSet.Active() || std::find(closed.begin(), closed.end(), slot) != closed.end())
                continue;
            if (IsSystemModuleNo(no)) {
                RefreshCachedModuleTable(*slot->Module);
                continue;
            }
            closed.push_back(slot);
        }
        // The first table is asked alone and the others after it in one exchange, when the
        // server takes tables together: the first one (a list's own module, the largest as a
        // rule) is unpacked and decoded while the rest are fetched, as one table after another
        // would have it, and a slow link pays two round trips rather than one per table. A
        // caller that asks them all together (a screen's opening) pays one.
        std::vector<TPacketVariant> together;
        const size_t alone = allTogether ? 0 : 1; // the tables asked before the exchange
        const bool asTogether = closed.size() >= alone + 2 && m_server.AsksTablesTogether();
        bool togetherAsked = false;
        for (size_t i = 0; i < closed.size(); ++i) {
            TBaseDataCacheSlot *slot = closed[i];
            const int32_t no = slot->Module->ModuleNo;
            TPacketVariant packed;
            if (asTogether && i >= alone) {
                if (!togetherAsked) {
                    togetherAsked = true;
                    std::vector<TCachedTableAsk> asks;
                    for (size_t j = alone; j < closed.size(); ++j) {
                        const int32_t other = closed[j]->Module->ModuleNo;
                        asks.push_back({other, QString(), m_md.SQLs.GetModuleSQLCondition(other, 1)});
                    }
                    if (!m_server.SyncModuleTableList(asks, together) || together.size() != 2 * asks.size())
                        break; // a failed call has been shown and changes nothing
                }
                packed = std::move(together[2 * (i - alone) + 1]);
            } else if (!m_server.GetModuleTableReply(no, m_md.SQLs.GetModuleSQLCondition(no, 1), packed)) {
                continue; // a failed call has been shown and changes nothing
            }
            // Unpacked on another thread while the next table is fetched (here when no thread
            // can be had).
            QByteArray room(packed ? qsizetype(UnpackedLength(*packed)) : 0, Qt::Uninitialized);
            auto unpack = std::make_shared<std::packaged_task<TUnpackedTable()>>(
                [packed = std::move(packed), room = std::move(room)]() mutable {
                    TUnpackedTable table;
                    if (!packed || packed->isEmpty()) {
                        table.bytes = std::move(packed);
                        return table;
                    }
                    table.bytes = UnpackBytesInto(*packed, std::move(room));
                    if (!table.bytes->isEmpty() && table.bytes->size() <= DecodeBesideFetchBytes) {
                        table.rows = DecodePacketStorage(*table.bytes);
                        table.bytes.reset();
                    }
                    return table;
                });
            pending.push_back({slot, unpack->get_future()});
            if (!RunInBackground([unpack] { (*unpack)(); }))
                (*unpack)();
        }
    } catch (...) {
        // What arrived before the failure is kept, as one table after another would.
        try {
            takePending();
        } catch (...) {
        }
        throw;
    }
    takePending();
}

bool TBaseDataCache::LoadCachedModuleTable(const TModuleClass &module, TBaseDataCacheSlot &slot,
                                           const QString &condition)
{
    TBaseDataRecordSet loaded;
    if (IsSystemModuleNo(module.ModuleNo)) {
        const TPacketVariant packet = m_server.GetSystemData(module.ModuleCode);
        if (!packet || packet->isEmpty())
            return false;
        loaded.LoadFromStorage(DecodePacketStorage(*packet));
    } else if (!m_server.GetModuleTableData(module.ModuleNo, condition, loaded) || !loaded.Active()) {
        return false;
    }
    slot.DataSet.TakeDataFrom(loaded);
    afterFullLoad(module, slot);
    return true;
}

void TBaseDataCache::afterFullLoad(const TModuleClass &module, TBaseDataCacheSlot &slot)
{
    RebuildCachedModuleIndex(module);
    markSecrets(module, slot);
    TBaseDataRecordSet &rs = slot.DataSet;
    const int c = module.EditDateField.isEmpty() ? -1 : rs.FieldIndex(module.EditDateField);
    if (c >= 0) {
        // The rows of the natural order, read front to back: the highest stamp does not
        // depend on the order, and a table loaded out of key order would otherwise be read
        // at random.
        const TDataSetStorage &s = rs.Storage();
        const TColumn &stamps = s.columns[size_t(c)];
        if (stamps.storage() == TStorageClass::Double) {
            // Stamps stored as numbers: compared in place, a million rows in one tight loop.
            double newest = slot.MaxEditDate;
            for (uint32_t row = 0; row < s.rowCount(); ++row) {
                const TRowStatus st = s.rowStatus(row);
                if (st == TRowStatus::Discarded || st == TRowStatus::Pending || stamps.isNull(row))
                    continue;
                if (const double d = stamps.doubleAt(row); d > newest)
                    newest = d;
            }
            slot.MaxEditDate = newest;
        } else {
            for (uint32_t row = 0; row < s.rowCount(); ++row) {
                const TRowStatus st = s.rowStatus(row);
                if (st != TRowStatus::Discarded && st != TRowStatus::Pending)
                    raiseStamp(slot, s, c, row);
            }
        }
    }
    ++slot.Generation;
}

void TBaseDataCache::DeleteSyncedRowsFromCache(const TModuleClass &module, const TClientDataSet &packet,
                                               const std::vector<int> *positions)
{
    if (!packet.Active() || packet.IsEmpty() || (positions && positions->empty()))
        return;
    TBaseDataCacheSlot *slot = Slot(module.ModuleNo);
    if (!slot)
        return;
    ensureOpen(module, *slot);
    const TDataSetStorage &from = packet.Storage();
    const int stampColumn = requireColumn(from.defs, module.EditDateField);
    const std::vector<int> keyColumns = requireKeyColumns(from.defs, module.PrimaryKeyField);
    TBaseDataRecordSet &rs = slot->DataSet;
    TSyncBatch batch(*this, *slot);
    QString key;
    for (int p : positionsOf(packet, positions)) {
        const uint32_t source = packet.PhysicalRowAt(p);
        raiseStamp(*slot, from, stampColumn, source);
        if (!rs.Active())
            continue;
        TCachedKeyIndex::JoinedKeyText(from, source, keyColumns, key);
        const std::optional<uint32_t> row = slot->DataSetHash.Find(rs.Storage(), key);
        if (!row)
            continue; // not cached: only the stamp moves
        slot->DataSetHash.Remove(rs.Storage(), *row);
        rs.DiscardRow(*row);
        batch.anyDiscarded = true;
    }
    batch.Commit();
}

void TBaseDataCache::MergeSyncedRowsIntoCache(const TModuleClass &module, const TClientDataSet &packet,
                                              const std::vector<int> *positions)
{
    if (!packet.Active() || packet.IsEmpty() || (positions && positions->empty()))
        return;
    TBaseDataCacheSlot *slot = Slot(module.ModuleNo);
    if (!slot)
        return;
    ensureOpen(module, *slot);
    const TDataSetStorage &from = packet.Storage();
    const int stampColumn = requireColumn(from.defs, module.EditDateField);
    const std::vector<int> keyColumns = requireKeyColumns(from.defs, module.PrimaryKeyField);
    const std::vector<int> order = positionsOf(packet, positions);
    TBaseDataRecordSet &rs = slot->DataSet;

    if (!rs.Active()) {
        // Nothing could be loaded: the packet itself becomes the cached table.
        TBaseDataRecordSet whole;
        CopyRowsInto(packet, whole, order);
        slot->DataSet.TakeDataFrom(whole);
        RebuildCachedModuleIndex(module);
        markSecrets(module, *slot);
        for (int p : order)
            raiseStamp(*slot, from, stampColumn, packet.PhysicalRowAt(p));
        ++slot->Generation;
        return;
    }

    // Packet column → cache column, by name. The packets of a module come with the columns of
    // its full load, in that order, so a column is first looked for at its own position.
    const TFieldDefs &cached = rs.Storage().defs;
    std::vector<int> target(size_t(from.defs.Count()), -1);
    for (int i = 0; i < from.defs.Count(); ++i)
        target[size_t(i)] =
            i < cached.Count() && cached[i].Name == from.defs[i].Name ? i : rs.FieldIndex(from.defs[i].Name);

    TSyncBatch batch(*this, *slot);
    QString key;
    std::vector<int64_t> numbers;
    for (int p : order) {
        const uint32_t source = packet.PhysicalRowAt(p);
        raiseStamp(*slot, from, stampColumn, source);
        std::optional<uint32_t> row;
        if (!slot->DataSetHash.Pending() && PacketKeyNumbers(from, source, keyColumns, numbers)) {
            row = slot->DataSetHash.FindWholeTuple(rs.Storage(), numbers.data(), numbers.size());
        } else {
            TCachedKeyIndex::JoinedKeyText(from, source, keyColumns, key);
            row = CachedRowOfPacketRow(*slot, from, source, keyColumns, key);
        }
        const bool appended = !row;
        if (appended)
            row = rs.AppendBlankRow();
        try {
            for (size_t i = 0; i < target.size(); ++i)
                if (target[i] >= 0 && rs.CopyCellFrom(*row, target[i], from, int(i), source))
                    batch.anyWritten = true;
        } catch (...) {
            // A value that does not fit its column: a new row leaves no half-written trace.
            if (appended) {
                rs.DiscardRow(*row);
                batch.anyDiscarded = true;
            }
            throw;
        }
        if (appended) {
            // Indexed at once, so a later row of the same key in this packet replaces it.
            slot->DataSetHash.Insert(rs.Storage(), *row);
            batch.appended.push_back(*row);
        }
        batch.touched.push_back(*row);
    }
    batch.Commit();
}

bool TBaseDataCache::RefreshCachedRefTables(int32_t moduleNo, int32_t tableNo)
{
    QStringList list;
    GetRefModuleChain(m_md, moduleNo, tableNo, list);
    QString stamps;
    bool result = false;
    // Backwards, prepending: the stamps end up in the order of the modules kept.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const TModuleClass *m = m_md.Modules.GetModuleByNo(list[i].toInt());
        TBaseDataCacheSlot *slot = m ? Slot(m->ModuleNo) : nullptr;
        if (!slot) {
            list.removeAt(i);
            continue;
        }
        if (!slot->DataSet.Active())
            result = RefreshCachedModuleTable(*m) || result;
        if (!m->EditDateField.isEmpty() && slot->DataSet.FieldIndex(m->EditDateField) >= 0)
            PrependWithDelimiter(stamps, QStringLiteral(","), FormatEditStamp(slot->MaxEditDate));
        else
            list.removeAt(i);
    }
    const qint32 last = qint32(2 * list.size() - 1);
    qint32 index = 0;
    while (index <= last) {
        TPacketVariant packet;
        qint32 returned = index;
        if (!m_server.SyncModuleRefTableList(moduleNo, tableNo, stamps, returned, packet))
            break;
        if (returned > last || returned < index)
            break;
        const TModuleClass *m = m_md.Modules.GetModuleByNo(list[returned / 2].toInt());
        TClientDataSet rows;
        rows.SetData(packet ? QByteArrayView(*packet) : QByteArrayView());
        if (returned % 2 == 0)
            DeleteSyncedRowsFromCache(*m, rows);
        else
            MergeSyncedRowsIntoCache(*m, rows);
        index = returned + 1;
        result = true;
    }
    return result;
}

QList<const TModuleClass *> TBaseDataCache::SumFromModuleSources(int32_t moduleNo, int32_t tableNo, bool &any) const
{
    QList<const TModuleClass *> sources;
    any = false;
    for (const TModuleFieldClass *f : m_md.Fields.TableFields(moduleNo, tableNo)) {
        const TModuleClass *source = m_md.Modules.GetModuleByNo(f->SumFromModuleNo);
        if (f->SumFromModuleNo <= 0 || !source)
            continue;
        any = true;
        sources << source;
        // Follow the chain of the summed field: every module it crosses.
        const TModuleFieldClass *current = f;
        for (int depth = 0; depth < 16; ++depth) {
            const TModuleFieldClass *next =
                m_md.Fields.GetModuleField(source->ModuleNo, 1, GetModuleFieldOriName(*current));
            const TModuleClass *ref = next ? m_md.Modules.GetModuleByNo(next->RefModuleNo) : nullptr;
            if (!next || next->RefModuleNo <= 0 || !ref)
                break;
            sources << ref;
            source = ref;
            current = next;
        }
    }
    return sources;
}

bool TBaseDataCache::RefreshSumFromModuleCaches(int32_t moduleNo, int32_t tableNo)
{
    bool any = false;
    const QList<const TModuleClass *> sources = SumFromModuleSources(moduleNo, tableNo, any);
    for (const TModuleClass *m : sources)
        RefreshCachedModuleTable(*m);
    return any;
}

const TModuleClass *TBaseDataCache::InventoryModuleOf(const TModuleClass &module, int32_t tableNo) const
{
    TModuleClass *inventory = nullptr;
    if (!GetInventoryModule(m_md, module, inventory) ||
        !m_md.Fields.ModuleFieldExists(module.ModuleNo, tableNo, QStringLiteral("CurrentInventoryQuantity")))
        return nullptr;
    return inventory;
}

bool TBaseDataCache::RefreshInventoryCacheOfModule(const TModuleClass &module, int32_t tableNo)
{
    const TModuleClass *inventory = InventoryModuleOf(module, tableNo);
    return inventory && RefreshCachedModuleTable(*inventory);
}

bool TBaseDataCache::RefreshFillSourceCaches(const TModuleClass &module, int32_t tableNo)
{
    bool any = false;
    QList<const TModuleClass *> sources = SumFromModuleSources(module.ModuleNo, tableNo, any);
    if (const TModuleClass *inventory = InventoryModuleOf(module, tableNo))
        sources << inventory;
    return RefreshCachedModuleTables(sources);
}
