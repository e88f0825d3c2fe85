#include "metadata/cache/moduledataloader.h"

#include "foundation/datasetfunctions.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/editstamp.h"
#include "metadata/core/moduleselectsql.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/cellvalue.h"
#include "platform/dataset/recordset.h"
#include "platform/errors.h"
#include "platform/longwork.h"
#include "platform/packet/packetreader.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace {

const QString &BlobFieldName()
{
    static const QString name = QStringLiteral("DataBlobFieldName");
    return name;
}

const QString &ReshapeAlias()
{
    static const QString alias = QStringLiteral("anyTableAlias");
    return alias;
}

// The columns the fields of (module, table) define that fetched rows with these columns
// may lack: reference and temporary columns, added empty.
std::vector<TFieldDef> ReshapeFieldDefs(TModuleMetadata &md, int moduleNo, int tableNo, const QStringList &columns)
{
    std::vector<TFieldDef> extra;
    const TModuleClass *module = md.Modules.GetModuleByNo(moduleNo);
    if (!module)
        return extra;
    const TTableColumns parts = CollectTableColumns(md, *module, tableNo, ReshapeAlias(), false, true, &columns);
    for (const TFieldDefSpec &spec : parts.FieldDefs) {
        TFieldDef def;
        def.Name = spec.Name;
        def.DataType = spec.Type;
        def.Size = spec.Size;
        extra.push_back(def);
    }
    return extra;
}

// A nested packet as it came: a server may pack the inner packets as it packs whole replies.
TPacketVariant nestedPacket(QByteArray bytes)
{
    if (!bytes.isEmpty() && !IsDataPacket(bytes))
        bytes = UnpackBytes(bytes);
    return bytes.isEmpty() ? TPacketVariant() : TPacketVariant(std::move(bytes));
}

// The packets the rows of a combined reply carry, in row order (Null for a null blob). A
// reply of the plain shape servers write is not decoded: its packets are read where they lie
// in its bytes (a list's rows can make a reply of hundreds of megabytes, which decoding and
// taking the cell's value copied twice), so `reply` must outlive them.
std::vector<TPacketVariant> nestedPackets(const TPacketVariant &reply)
{
    std::vector<TPacketVariant> packets;
    if (const auto views = ViewBlobRows(*reply)) {
        for (const std::optional<QByteArrayView> &view : *views) {
            if (!view || view->isEmpty())
                packets.emplace_back();
            else if (IsDataPacket(*view))
                packets.emplace_back(QByteArray::fromRawData(view->data(), view->size()));
            else
                packets.push_back(nestedPacket(view->toByteArray()));
        }
        return packets;
    }
    TClientDataSet rows;
    rows.SetData(*reply);
    if (!rows.Active())
        return packets;
    const int blob = rows.FieldDefs().IndexOf(BlobFieldName());
    if (blob < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(BlobFieldName()));
    for (int p = 0; p < rows.ViewCount(); ++p) {
        if (rows.IsNullAt(p, blob)) {
            packets.emplace_back();
            continue;
        }
        packets.push_back(nestedPacket(rows.ValueAt(p, blob).toByteArray()));
    }
    return packets;
}

TPacketVariant packetAt(const std::vector<TPacketVariant> &packets, size_t i)
{
    return i < packets.size() ? packets[i] : TPacketVariant();
}

// A nested packet into a dataset, one level below the reply; Null closes it.
void loadNested(const TPacketVariant &packet, TClientDataSet &target)
{
    if (!packet)
        target.Close();
    else
        DecodePacket(*packet, target, 1);
}

std::optional<double> stampOf(const TClientDataSet &ds, int column, int position)
{
    const TDataSetStorage &s = ds.Storage();
    const uint32_t row = ds.PhysicalRowAt(position);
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

int requireColumn(const TClientDataSet &ds, const QString &name)
{
    const int c = ds.FieldDefs().IndexOf(name);
    if (c < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return c;
}

// The joined key of a packet row, folded: removals and changes are matched without regard
// to letter case.
QString foldedKey(const TClientDataSet &ds, int position, const std::vector<int> &keyColumns)
{
    QString key;
    TCachedKeyIndex::JoinedKeyText(ds.Storage(), ds.PhysicalRowAt(position), keyColumns, key);
    return key.toCaseFolded();
}

std::vector<int> keyColumnsOf(const TClientDataSet &ds, const QString &keyList)
{
    std::vector<int> columns;
    for (const QString &name : keyList.split(u',')) {
        if (name.isEmpty())
            break;
        columns.push_back(requireColumn(ds, name));
    }
    return columns;
}

// View positions sorted by the stamp column, oldest first (a null stamp counts as oldest).
std::vector<int> byStamp(const TClientDataSet &ds, int column)
{
    std::vector<int> order(size_t(ds.ViewCount()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return stampOf(ds, column, a).value_or(0.0) < stampOf(ds, column, b).value_or(0.0);
    });
    return order;
}

std::vector<int> allPositions(const TClientDataSet &ds)
{
    std::vector<int> order(size_t(ds.Active() ? ds.ViewCount() : 0));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

void TModuleDataLoader::prepareTarget(TClientDataSet &target)
{
    DropClientDataSetIndex(target);
    if (auto *rs = dynamic_cast<TRecordSet *>(&target))
        rs->SetSort(QString());
    else if (!target.IndexFieldNames().isEmpty())
        target.SetIndexFieldNames(QString());
    target.SetFiltered(false);
    target.Close();
}

// ---- plain queries -------------------------------------------------------------------------

bool TModuleDataLoader::QueryModuleDataCore(TClientDataSet &target, int moduleNo, int tableNo, const QString &where,
                                            const QString &groupBy, const QString &fieldList,
                                            const QString &orderBy, TPacketVariant &packet)
{
    prepareTarget(target);
    if (!m_cache.Server().GetModuleSqlFieldData(moduleNo, tableNo, where, groupBy, fieldList, orderBy, packet))
        return false;
    TClientDataSet source;
    source.SetData(packet ? QByteArrayView(*packet) : QByteArrayView());
    ReshapeModuleData(moduleNo, tableNo, target, source, true);
    return true;
}

bool TModuleDataLoader::QueryModuleDataWithResult(TClientDataSet &target, int moduleNo, int tableNo,
                                                  const QString &where, const QString &groupBy,
                                                  const QString &fieldList, const QString &orderBy)
{
    TPacketVariant packet;
    return QueryModuleDataCore(target, moduleNo, tableNo, where, groupBy, fieldList, orderBy, packet);
}

void TModuleDataLoader::QueryModuleDataIntoDataSet(TClientDataSet &target, int moduleNo, int tableNo,
                                                   const QString &where, const QString &groupBy)
{
    QueryModuleDataWithResult(target, moduleNo, tableNo, where, groupBy, QString(), QString());
}

void TModuleDataLoader::QueryModuleDataSimple(TClientDataSet &target, int moduleNo, int tableNo,
                                              const QString &where, const QString &groupBy)
{
    QueryModuleDataWithResult(target, moduleNo, tableNo, where, groupBy, QString(), QString());
}

void TModuleDataLoader::QueryModuleDataByPacket(TClientDataSet &target, int moduleNo, int tableNo,
                                                const QString &where, const QString &groupBy, TPacketVariant &packet)
{
    QueryModuleDataCore(target, moduleNo, tableNo, where, groupBy, QString(), QString(), packet);
}

bool TModuleDataLoader::GetModuleTableData(TClientDataSet &target, int moduleNo, const QString &where)
{
    DropClientDataSetIndex(target);
    return m_cache.Server().GetModuleTableData(moduleNo, where, target) && target.Active();
}

// ---- combined queries ------------------------------------------------------------------------

bool TModuleDataLoader::FetchModuleDataAndRefData(TClientDataSet &target, int moduleNo, const QString &where,
                                                  const QString &groupBy, const QString &fieldList,
                                                  const QString &orderBy)
{
    return FetchModuleDataAndRefDataCore(target, nullptr, nullptr, moduleNo, false, 0, where, groupBy, fieldList,
                                         orderBy);
}

bool TModuleDataLoader::FetchOrderModuleDataAndRefData(TClientDataSet &main, TClientDataSet &detail,
                                                       TClientDataSet &third, int moduleNo, qint64 orderNo)
{
    return FetchModuleDataAndRefDataCore(main, &detail, &third, moduleNo, true, orderNo, QString(), QString(),
                                         QString(), QString());
}

bool TModuleDataLoader::FetchModuleDataAndRefDataCore(TClientDataSet &main, TClientDataSet *detail,
                                                      TClientDataSet *third, int moduleNo, bool isOrder,
                                                      qint64 orderNo, const QString &where, const QString &groupBy,
                                                      const QString &fieldList, const QString &orderBy)
{
    const TModuleClass *module = m_cache.Metadata().Modules.GetModuleByNo(moduleNo);
    if (!module) {
        main.Close();
        return false;
    }
    // An order's rows go before it is asked for (a failed load never shows the order before
    // it); other rows stay until an answer replaces them, so that a search the server
    // refused (a statement stopped at its time limit) leaves what the screen showed.
    if (isOrder)
        main.Close();
    const bool isBaseData = IsBaseDataModule(*module);
    const QList<int32_t> modules = GetSyncModuleList(*module, isBaseData);
    // A stamp is only meaningful for a loaded cache: load the missing ones first.
    m_cache.LoadClosedCachedModuleTables(modules);
    LongWorkCheckpoint();
    const QString stamps = BuildSyncStampList(modules);
    TPacketVariant reply;
    if (isOrder)
        m_cache.Server().GetOrderModuleDataAndRefData(moduleNo, isBaseData, orderNo, stamps, where, groupBy,
                                                      fieldList, orderBy, reply);
    else
        m_cache.Server().GetModuleDataAndRefData(moduleNo, isBaseData, stamps, where, groupBy, fieldList, orderBy,
                                                 reply);
    if (!reply)
        return false;
    const quint64 answer = m_cache.Server().LastAnswerNumber();
    main.Close();

    // Each step on a large reply takes its while: a long action's window is told between them.
    LongWorkCheckpoint();
    // The nested packets may be read inside the reply's bytes: it is let go once they are used.
    std::vector<TPacketVariant> packets = nestedPackets(reply);
    LongWorkCheckpoint();
    size_t next = 0;
    TPacketVariant mainPacket, detailPacket, thirdPacket;
    if (!isBaseData) {
        mainPacket = packetAt(packets, next++);
        if (isOrder) {
            detailPacket = packetAt(packets, next++);
            thirdPacket = packetAt(packets, next++);
        }
    }
    for (int32_t no : modules) {
        const TPacketVariant removed = packetAt(packets, next++);
        const TPacketVariant changed = packetAt(packets, next++);
        if (const TModuleClass *m = m_cache.Metadata().Modules.GetModuleByNo(no)) {
            TBaseDataCacheSlot *slot = m_cache.Slot(no);
            const TDateTime before = slot ? slot->MaxEditDate : 0;
            MergeSyncedChanges(*m, removed, changed);
            if (slot)
                m_cache.NoteRowsBrought(*slot, before, answer);
        }
    }

    if (isBaseData) {
        LongWorkCheckpoint();
        if (TBaseDataCacheSlot *slot = m_cache.Slot(moduleNo))
            ReshapeModuleData(moduleNo, 1, main, slot->DataSet);
        LongWorkCheckpoint();
        return true;
    }
    LongWorkCheckpoint();
    TClientDataSet source;
    loadNested(mainPacket, source);
    // The decoded rows alone stand for the reply from here: its bytes go before the rows
    // are shaped, and the decoded columns are taken, not copied. An order's detail rows
    // and steps are still to be read from it.
    mainPacket.reset();
    if (!isOrder) {
        packets.clear();
        reply.reset();
    }
    LongWorkCheckpoint();
    ReshapeModuleData(moduleNo, 1, main, source, true);
    LongWorkCheckpoint();
    if (isOrder && detail) {
        TClientDataSet detailSource;
        loadNested(detailPacket, detailSource);
        ReshapeModuleData(moduleNo, 2, *detail, detailSource, true);
        if (thirdPacket && third)
            loadNested(thirdPacket, *third);
    }
    return true;
}

// ---- supporting operations ----------------------------------------------------------------------

void TModuleDataLoader::LoadSyncModuleTablesTogether(const QList<const TModuleClass *> &modules)
{
    QList<int32_t> all;
    for (const TModuleClass *module : modules)
        if (module)
            for (int32_t no : GetSyncModuleList(*module, IsBaseDataModule(*module)))
                if (!all.contains(no))
                    all << no;
    m_cache.LoadClosedCachedModuleTables(all, true);
}

QList<int32_t> TModuleDataLoader::GetSyncModuleList(const TModuleClass &module, bool includeSelf) const
{
    QList<int32_t> list = module.SyncRefModuleNoList;
    if (includeSelf)
        list.prepend(module.ModuleNo);
    return list;
}

QString TModuleDataLoader::BuildSyncStampList(const QList<int32_t> &modules) const
{
    QStringList stamps;
    for (int32_t no : modules)
        stamps << FormatEditStamp(m_cache.GetCachedMaxEditDate(no));
    return stamps.join(u',');
}

void TModuleDataLoader::ReshapeModuleData(int moduleNo, int tableNo, TClientDataSet &target, TClientDataSet &source,
                                          bool takeSource)
{
    TModuleMetadata &md = m_cache.Metadata();
    const TModuleClass *module = md.Modules.GetModuleByNo(moduleNo);
    if (!module)
        return;
    target.Close();
    const QStringList columns = source.Active() ? source.FieldNames() : QStringList();
    const std::shared_ptr<const std::vector<TFieldDef>> extra =
        m_cache.ReshapeColumns().Get(md, moduleNo, tableNo, columns, &ReshapeFieldDefs);
    const QStringList secrets = tableNo == 1 ? m_cache.SecretColumns().ColumnsOf(moduleNo) : QStringList();
    if (takeSource)
        MoveRowsInto(source, target, *extra, secrets);
    else
        ShareRowsInto(source, target, *extra, secrets);
}

void TModuleDataLoader::MergeSyncedChanges(const TModuleClass &module, const TPacketVariant &removed,
                                           const TPacketVariant &changed)
{
    // Most syncs answer that nothing changed: a packet of no rows is not decoded, as merging
    // it would change nothing; a packet without a readable header is decoded and refused there.
    const auto holdsRows = [](const TPacketVariant &packet) {
        if (!packet)
            return false;
        const std::optional<uint32_t> rows = PacketRowCount(*packet);
        return !rows || *rows > 0;
    };
    const bool anyRemoved = holdsRows(removed);
    const bool anyChanged = holdsRows(changed);
    if (!anyRemoved && !anyChanged)
        return;
    const QByteArrayView removedBytes = anyRemoved ? QByteArrayView(*removed) : QByteArrayView();
    const QByteArrayView changedBytes = anyChanged ? QByteArrayView(*changed) : QByteArrayView();
    TBaseDataCacheSlot *slot = m_cache.Slot(module.ModuleNo);
    if (slot && slot->SyncIsRepeatable() && slot->SyncedPair.Repeat(removedBytes, changedBytes, slot->Generation))
        return;
    if (slot)
        slot->SyncedPair.Forget();
    const uint64_t before = slot ? slot->Generation : 0;
    applySyncedChanges(module, removed, changed, anyRemoved, anyChanged);
    if (slot && slot->Generation == before)
        slot->SyncedPair.Remember(removedBytes, changedBytes, before);
}

void TModuleDataLoader::applySyncedChanges(const TModuleClass &module, const TPacketVariant &removed,
                                           const TPacketVariant &changed, bool anyRemoved, bool anyChanged)
{
    TClientDataSet r, c;
    if (anyRemoved)
        r.SetData(*removed);
    if (anyChanged)
        c.SetData(*changed);
    std::vector<int> keptRemoved = allPositions(r);
    std::vector<int> keptChanged = allPositions(c);
    if (r.Active() && c.Active() && !r.IsEmpty() && !c.IsEmpty()) {
        const int rStamp = requireColumn(r, module.EditDateField);
        const int cStamp = requireColumn(c, module.EditDateField);
        const std::vector<int> rKeys = keyColumnsOf(r, module.PrimaryKeyField);
        const std::vector<int> cKeys = keyColumnsOf(c, module.PrimaryKeyField);
        // Removals: the newest of each key only.
        const std::vector<int> rOrder = byStamp(r, rStamp);
        QHash<QString, int> newest;
        for (int p : rOrder)
            newest.insert(foldedKey(r, p, rKeys), p);
        std::vector<int> rKept;
        QHash<QString, size_t> slotOfKey;
        for (int p : rOrder) {
            const QString key = foldedKey(r, p, rKeys);
            if (newest.value(key) != p)
                continue;
            slotOfKey.insert(key, rKept.size());
            rKept.push_back(p);
        }
        // Of a removal and a change of the same key only the newer stays (a tie keeps the change).
        std::vector<bool> removalAlive(rKept.size(), true);
        std::vector<int> cKept;
        for (int p : byStamp(c, cStamp)) {
            const auto hit = slotOfKey.constFind(foldedKey(c, p, cKeys));
            if (hit != slotOfKey.cend() && removalAlive[*hit]) {
                const double removedAt = stampOf(r, rStamp, rKept[*hit]).value_or(0.0);
                const double changedAt = stampOf(c, cStamp, p).value_or(0.0);
                if (removedAt > changedAt)
                    continue;
                removalAlive[*hit] = false;
            }
            cKept.push_back(p);
        }
        keptRemoved.clear();
        for (size_t i = 0; i < rKept.size(); ++i)
            if (removalAlive[i])
                keptRemoved.push_back(rKept[i]);
        keptChanged = std::move(cKept);
    }
    if (anyRemoved)
        m_cache.DeleteSyncedRowsFromCache(module, r, &keptRemoved);
    if (anyChanged)
        m_cache.MergeSyncedRowsIntoCache(module, c, &keptChanged);
}
