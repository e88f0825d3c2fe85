#pragma once
// Reading module data from the server into the screens' datasets.
//
// A plain query returns the rows of one module table for a condition; they are reshaped
// into the caller's dataset with the columns the module's fields define. The combined query
// returns in one reply the module's own data and, for every base-data module it refers to,
// the rows removed and changed since the cached stamps; those are merged into the base-data
// cache first, so every reference column the screen then fills agrees with the cache. A
// base-data module's own list is read from its merged cache.
//
// Every copy made for a screen leaves out the module's secret columns.
#include "foundation/packing.h"
#include "metadata/cache/basedatacache.h"

#include <QList>
#include <QString>

class TModuleDataLoader {
public:
    explicit TModuleDataLoader(TBaseDataCache &cache) : m_cache(cache) {}

    // ---- plain queries: the target loses its sort index and filter and is closed first;
    // it stays closed when no answer arrives.
    bool QueryModuleDataCore(TClientDataSet &target, int moduleNo, int tableNo, const QString &where,
                             const QString &groupBy, const QString &fieldList, const QString &orderBy,
                             TPacketVariant &packet);
    bool QueryModuleDataWithResult(TClientDataSet &target, int moduleNo, int tableNo, const QString &where,
                                   const QString &groupBy, const QString &fieldList, const QString &orderBy);
    void QueryModuleDataIntoDataSet(TClientDataSet &target, int moduleNo, int tableNo, const QString &where,
                                    const QString &groupBy);
    void QueryModuleDataSimple(TClientDataSet &target, int moduleNo, int tableNo, const QString &where,
                               const QString &groupBy);
    void QueryModuleDataByPacket(TClientDataSet &target, int moduleNo, int tableNo, const QString &where,
                                 const QString &groupBy, TPacketVariant &packet);
    // The main table's rows as the server sends them (no reshaping); false when no answer.
    bool GetModuleTableData(TClientDataSet &target, int moduleNo, const QString &where);

    // ---- combined queries; false when no reply came (the main target then stays closed)
    bool FetchModuleDataAndRefData(TClientDataSet &target, int moduleNo, const QString &where,
                                   const QString &groupBy, const QString &fieldList, const QString &orderBy);
    bool FetchOrderModuleDataAndRefData(TClientDataSet &main, TClientDataSet &detail, TClientDataSet &third,
                                        int moduleNo, qint64 orderNo);
    bool FetchModuleDataAndRefDataCore(TClientDataSet &main, TClientDataSet *detail, TClientDataSet *third,
                                       int moduleNo, bool isOrder, qint64 orderNo, const QString &where,
                                       const QString &groupBy, const QString &fieldList, const QString &orderBy);

    // Loads, in one exchange, every closed cache table that the combined queries of these
    // modules would load before they ask: a screen that opens one module's order and lists
    // another module knows them all before it asks the first (a missing module is skipped).
    void LoadSyncModuleTablesTogether(const QList<const TModuleClass *> &modules);

    // ---- supporting operations
    // The module's SyncRefModuleNoList, with the module itself in front when asked.
    QList<int32_t> GetSyncModuleList(const TModuleClass &module, bool includeSelf) const;
    // Each module's cached stamp "YYYYMMDD HH:NN:SS" in list order, joined with ",".
    QString BuildSyncStampList(const QList<int32_t> &modules) const;
    // Copies fetched rows into the target with the columns the module table's fields define
    // (reference and temporary columns the rows lack are added empty). Nothing for an
    // unregistered module. With takeSource the source is done with: its columns are taken
    // where they fit (MoveRowsInto) and it is closed.
    void ReshapeModuleData(int moduleNo, int tableNo, TClientDataSet &target, TClientDataSet &source,
                           bool takeSource = false);
    // Merges one module's removed and changed rows into its cache: when both hold rows, the
    // newer of a removal and a change of the same key wins. The same packets as last time,
    // when they changed nothing then and the cache has not changed since, are not applied
    // again (they would change nothing again).
    void MergeSyncedChanges(const TModuleClass &module, const TPacketVariant &removed, const TPacketVariant &changed);

private:
    static void prepareTarget(TClientDataSet &target);
    void applySyncedChanges(const TModuleClass &module, const TPacketVariant &removed, const TPacketVariant &changed,
                            bool anyRemoved, bool anyChanged);
    TBaseDataCache &m_cache;
};
