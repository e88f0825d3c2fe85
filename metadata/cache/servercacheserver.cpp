/*
 * Implements the cache's server interface by forwarding each call through one call context to the
 * call-layer wrappers, and system tables to an optional system-data cache. The two single-table
 * syncs seed their reply with a marker packet, so a call that got no answer can be told apart from
 * one answering a null packet. Only when an answer came do they pass the index and packet out.
 * keptNumberOf runs a call with the connection recording instead of sending, then looks up by
 * fingerprint the number of a reply the connection already keeps.
 */
#include "metadata/cache/servercacheserver.h"

#include "metadata/cache/basedatacache.h"
#include "metadata/systemdatacache.h"
#include "platform/dataset/clientdataset.h"
#include "server/moduledatacalls.h"
#include "server/servercallcontext.h"

namespace {

// The sync wrappers leave their outputs untouched when no answer arrives, and an answer may
// legitimately carry a Null packet and the same index: a marker packet tells the two apart
// (the wrapper replaces it with whatever the server sent).
const QByteArray &NoAnswerMarker()
{
    static const QByteArray marker = QByteArrayLiteral("\x01no-answer-from-server");
    return marker;
}

bool answered(const TPacketVariant &packet)
{
    // A null packet counts as answered. Otherwise the data pointer is compared, not the bytes, so
    // only the marker's own buffer means no answer.
    return !packet || packet->constData() != NoAnswerMarker().constData();
}

} // namespace

TServerCacheServer::TServerCacheServer(TServerCallContext &context, TSystemDataCache *systemData)
    : m_context(context), m_systemData(systemData)
{
}

bool TServerCacheServer::GetModuleTableData(int moduleNo, const QString &where, TClientDataSet &target)
{
    // Success is judged by whether the target ended up active, since the wrapper's own result is
    // not used.
    CallInterfaceGetModuleTableData(m_context, target, moduleNo, where);
    return target.Active();
}

bool TServerCacheServer::GetModuleTableReply(int moduleNo, const QString &where, TPacketVariant &packed)
{
    return CallInterfaceGetModuleTableReply(m_context, moduleNo, where, packed);
}

bool TServerCacheServer::GetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where,
                                               const QString &groupBy, const QString &fieldList,
                                               const QString &orderBy, TPacketVariant &packet)
{
    return CallInterfaceGetModuleSqlFieldData(m_context, moduleNo, tableNo, where, groupBy, fieldList, orderBy,
                                              packet);
}

void TServerCacheServer::GetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &stampList,
                                                 const QString &where, const QString &groupBy,
                                                 const QString &fieldList, const QString &orderBy,
                                                 TPacketVariant &packet)
{
    CallInterfaceGetModuleDataAndRefData(m_context, moduleNo, syncSelf, stampList, where, groupBy, fieldList, orderBy,
                                         packet);
}

void TServerCacheServer::GetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64 orderNo,
                                                      const QString &stampList, const QString &where,
                                                      const QString &groupBy, const QString &fieldList,
                                                      const QString &orderBy, TPacketVariant &packet)
{
    CallInterfaceGetOrderModuleDataAndRefData(m_context, moduleNo, syncSelf, orderNo, stampList, where, groupBy,
                                              fieldList, orderBy, packet);
}

bool TServerCacheServer::SyncModuleTable(int moduleNo, const QString &stamp, qint32 &index, TPacketVariant &packet)
{
    TPacketVariant reply = NoAnswerMarker();
    // The wrapper works on a copy of index, so on no answer the caller's index and packet stay as
    // they were.
    qint32 returned = index;
    CallInterfaceSyncModuleTable(m_context, moduleNo, stamp, returned, reply);
    if (!answered(reply))
        return false;
    index = returned;
    packet = std::move(reply);
    return true;
}

quint64 TServerCacheServer::LastAnswerNumber() const { return m_context.ServerConnection.LastAnswerNumber(); }

std::optional<quint64> TServerCacheServer::keptNumberOf(const std::function<void()> &call)
{
    TRpcConnection &connection = m_context.ServerConnection;
    // Nothing kept, or calls being noted to be sent together: the ask is not looked at.
    if (!connection.HasKeptReplies() || connection.Recorder())
        return std::nullopt;
    // The request is noted, not sent: its fingerprint finds the kept reply. (A kept read is
    // answered from it even while noting; that changes nothing but the outputs thrown away.)
    std::vector<TRpcRecordedCall> noted;
    // Requests are noted into a local vector and the recorder is taken off the connection
    // afterwards. Recording can end the call by throwing TRpcCallRecorded, and an application
    // error is swallowed as well, because only the noted request matters.
    connection.SetRecorder(&noted);
    try {
        call();
    } catch (const TRpcCallRecorded &) {
    } catch (const EAppError &) {
    }
    connection.SetRecorder(nullptr);
    // Nothing noted means there is nothing to look up. Otherwise only the first noted request is
    // fingerprinted.
    if (noted.empty())
        return std::nullopt;
    return connection.KeptReadNumber(TRpcRequestIdentities::Fingerprint(*noted.front().method, noted.front().params));
}

std::optional<quint64> TServerCacheServer::KeptSyncNumber(int moduleNo, const QString &stamp)
{
    // The outputs are thrown away; the wrapper is run only so that it notes the request it would
    // send.
    return keptNumberOf([&] {
        TPacketVariant packet;
        qint32 index = 0;
        CallInterfaceSyncModuleTable(m_context, moduleNo, stamp, index, packet);
    });
}

std::optional<quint64> TServerCacheServer::KeptSyncListNumber(const std::vector<TCachedTableAsk> &tables)
{
    return keptNumberOf([&] {
        std::vector<TPacketVariant> packets;
        CallInterfaceSyncModuleTableList(m_context, tables, packets);
    });
}

bool TServerCacheServer::SyncModuleTableList(const std::vector<TCachedTableAsk> &tables,
                                             std::vector<TPacketVariant> &packets)
{
    return CallInterfaceSyncModuleTableList(m_context, tables, packets);
}

bool TServerCacheServer::SyncModuleRefTableList(int moduleNo, int tableNo, const QString &stampList, qint32 &index,
                                                TPacketVariant &packet)
{
    TPacketVariant reply = NoAnswerMarker();
    qint32 returned = index;
    CallInterfaceSyncModuleRefTableList(m_context, moduleNo, tableNo, stampList, returned, reply);
    if (!answered(reply))
        return false;
    index = returned;
    packet = std::move(reply);
    return true;
}

TPacketVariant TServerCacheServer::GetSystemData(const QString &moduleCode)
{
    // Without a system-data cache an empty packet is returned.
    return m_systemData ? m_systemData->GetSystemData(moduleCode) : TPacketVariant();
}

void WireCacheLookups(TBaseDataCache &cache, TServerCallContext &context)
{
    // The lambda holds a reference to cache, so cache must outlive any use of this hook. The
    // arguments are reordered: CachedFieldValue takes the key before the field name.
    context.HintLookups.cachedFieldValue = [&cache](int moduleNo, const QString &fieldName, const QString &keyValue) {
        return cache.CachedFieldValue(moduleNo, keyValue, fieldName);
    };
}
