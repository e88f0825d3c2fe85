#pragma once
// The server calls the cache and the module-data loading make, behind one interface: the
// program uses the real wrappers (TServerCacheServer), tests a scripted fake. Packets are
// handed over unpacked. Every method reports whether an answer arrived: a failed call has
// already been shown by the call layer and must change nothing.
#include "foundation/packing.h"
#include "server/moduledatacalls.h"

#include <optional>
#include <vector>

#include <QString>

class TClientDataSet;

class TCacheServer {
public:
    virtual ~TCacheServer() = default;

    // The rows of the module's main table for the condition, loaded into target; false
    // (target closed) when no answer arrived.
    virtual bool GetModuleTableData(int moduleNo, const QString &where, TClientDataSet &target) = 0;
    // The same rows as the reply came, still packed (DecompressVariantData reads it; Null for
    // no rows), for the caller to unpack and load, on another thread while it fetches the
    // next table, say. False when no answer arrived. By default through GetModuleTableData.
    virtual bool GetModuleTableReply(int moduleNo, const QString &where, TPacketVariant &packed);
    // The module SQL of one table: the simple method when field list and order-by are both
    // empty, else the one with fields. False (packet unchanged) when no answer arrived.
    virtual bool GetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where, const QString &groupBy,
                                       const QString &fieldList, const QString &orderBy, TPacketVariant &packet) = 0;
    // The combined replies; packet Null when no answer arrived.
    virtual void GetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &stampList, const QString &where,
                                         const QString &groupBy, const QString &fieldList, const QString &orderBy,
                                         TPacketVariant &packet) = 0;
    virtual void GetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64 orderNo, const QString &stampList,
                                              const QString &where, const QString &groupBy, const QString &fieldList,
                                              const QString &orderBy, TPacketVariant &packet) = 0;
    // One pass of a synchronisation by edit stamp: index in, the pass the packet holds out.
    // False (index and packet unchanged) when no answer arrived.
    virtual bool SyncModuleTable(int moduleNo, const QString &stamp, qint32 &index, TPacketVariant &packet) = 0;
    virtual bool SyncModuleRefTableList(int moduleNo, int tableNo, const QString &stampList, qint32 &index,
                                        TPacketVariant &packet) = 0;
    // Whether several tables can be asked in one exchange (SyncModuleTableList); when not, the
    // cache asks them one by one.
    virtual bool AsksTablesTogether() const { return false; }
    // Several tables in one exchange: two packets per table in the order asked, each still
    // packed (DecompressVariantData reads it; Null for none): the removed and the changed
    // rows since the table's stamp, or Null and the whole table. False when no answer arrived.
    virtual bool SyncModuleTableList(const std::vector<TCachedTableAsk> &tables, std::vector<TPacketVariant> &packets)
    {
        (void)tables;
        (void)packets;
        return false;
    }
    // Answers numbered as they arrive (TRpcConnection::LastAnswerNumber): the number of the
    // last one; 0 where answers are not numbered.
    virtual quint64 LastAnswerNumber() const { return 0; }
    // The number of the reply kept for a sync asked now (the first pass of one table, or a
    // list of tables), as calls sent together ahead keep it; nullopt when none is kept and
    // the ask would travel.
    virtual std::optional<quint64> KeptSyncNumber(int moduleNo, const QString &stamp)
    {
        (void)moduleNo;
        (void)stamp;
        return std::nullopt;
    }
    virtual std::optional<quint64> KeptSyncListNumber(const std::vector<TCachedTableAsk> &tables)
    {
        (void)tables;
        return std::nullopt;
    }
    // The shipped table of a system module, as a data packet; Null when it cannot be had.
    virtual TPacketVariant GetSystemData(const QString &moduleCode) = 0;
};
