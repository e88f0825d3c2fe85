/*
 * Declares the cache-server implementation that reaches the real server through a call context,
 * along with a function that wires the cache's display-value look-up into that context. It answers
 * true to AsksTablesTogether and implements the list sync. It can also tell which kept reply
 * number a single or list sync would get, without sending the request.
 */
#pragma once
// The cache's server calls through the real wrappers of the call layer, and the shipped
// system tables through the system-data cache.
#include "metadata/cache/cacheserver.h"

#include <functional>

struct TServerCallContext;
class TSystemDataCache;
class TBaseDataCache;

class TServerCacheServer final : public TCacheServer {
public:
    // systemData may be null: system modules then cannot be loaded.
    TServerCacheServer(TServerCallContext &context, TSystemDataCache *systemData);

    bool GetModuleTableData(int moduleNo, const QString &where, TClientDataSet &target) override;
    bool GetModuleTableReply(int moduleNo, const QString &where, TPacketVariant &packed) override;
    bool GetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where, const QString &groupBy,
                               const QString &fieldList, const QString &orderBy, TPacketVariant &packet) override;
    void GetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &stampList, const QString &where,
                                 const QString &groupBy, const QString &fieldList, const QString &orderBy,
                                 TPacketVariant &packet) override;
    void GetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64 orderNo, const QString &stampList,
                                      const QString &where, const QString &groupBy, const QString &fieldList,
                                      const QString &orderBy, TPacketVariant &packet) override;
    bool SyncModuleTable(int moduleNo, const QString &stamp, qint32 &index, TPacketVariant &packet) override;
    bool SyncModuleRefTableList(int moduleNo, int tableNo, const QString &stampList, qint32 &index,
                                TPacketVariant &packet) override;
    // True here, because SyncModuleTableList forwards a whole list of tables in one wrapper call.
    bool AsksTablesTogether() const override { return true; }
    bool SyncModuleTableList(const std::vector<TCachedTableAsk> &tables, std::vector<TPacketVariant> &packets) override;
    TPacketVariant GetSystemData(const QString &moduleCode) override;
    quint64 LastAnswerNumber() const override;
    std::optional<quint64> KeptSyncNumber(int moduleNo, const QString &stamp) override;
    std::optional<quint64> KeptSyncListNumber(const std::vector<TCachedTableAsk> &tables) override;

private:
    // Runs call with the connection recording instead of sending, then maps the recorded request
    // to a kept reply's number. It is empty when nothing is kept, when recording is already on, or
    // when nothing was noted.
    std::optional<quint64> keptNumberOf(const std::function<void()> &call);

    // Held by reference, so the context must outlive this object.
    TServerCallContext &m_context;
    TSystemDataCache *m_systemData;
};

// The cached display values the call layer's composed hint messages read.
void WireCacheLookups(TBaseDataCache &cache, TServerCallContext &context);
