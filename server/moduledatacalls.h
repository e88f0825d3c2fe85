#pragma once
// Wrappers of the module-data methods: loading a module table, running the module
// SQL, fetching a module with its referenced modules, synchronising cached tables by
// edit stamp, adding a field, and saving a dataset's pending changes.
#include "foundation/packing.h"
#include "server/servercallcontext.h"

#include <vector>

class TClientDataSet;

// Closes the dataset, then loads the module's rows; closed after a failure.
void CallInterfaceGetModuleTableData(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo,
                                     const QString &where);
// The same reply as it came, still packed, for the caller to unpack and load (on another
// thread, say); true only when a reply with our version arrived (it may be Null).
bool CallInterfaceGetModuleTableReply(TServerCallContext &context, int moduleNo, const QString &where,
                                      TPacketVariant &packed);
// Runs InterfaceGetModuleSqlFieldData when a field list or an order-by text is given, else
// InterfaceGetModuleSqlData. True only when the reply was unpacked into `packet`; otherwise
// `packet` is as before.
bool CallInterfaceGetModuleSqlFieldData(TServerCallContext &context, int moduleNo, int tableNo,
                                        const QString &where, const QString &groupByField,
                                        const QString &fieldList, const QString &orderByField,
                                        TPacketVariant &packet);
// One packet whose rows carry the packets of the module's table and its referenced modules;
// Null before the first attempt and after a failure.
void CallInterfaceGetModuleDataAndRefData(TServerCallContext &context, int moduleNo, bool syncSelf,
                                          const QString &refModuleEditDate, const QString &where,
                                          const QString &groupByField, const QString &fieldList,
                                          const QString &orderByField, TPacketVariant &packet);
void CallInterfaceGetOrderModuleDataAndRefData(TServerCallContext &context, int moduleNo, bool syncSelf,
                                               qint64 orderNo, const QString &refModuleEditDate,
                                               const QString &where, const QString &groupByField,
                                               const QString &fieldList, const QString &orderByField,
                                               TPacketVariant &packet);
// The changed and removed rows since the edit stamp, unpacked into `packet`, and the synced-table
// index as the server set it; both unchanged when no answer with our version arrived.
void CallInterfaceSyncModuleTable(TServerCallContext &context, int moduleNo, const QString &editDate,
                                  qint32 &syncedTableIndex, TPacketVariant &packet);
void CallInterfaceSyncModuleRefTableList(TServerCallContext &context, int moduleNo, int tableNo,
                                         const QString &editDateList, qint32 &syncedTableIndex,
                                         TPacketVariant &packet);
// One table of a batch: with an edit stamp ("YYYYMMDD HH:NN:SS") its rows removed and changed
// since then; without one the whole table for the condition.
struct TCachedTableAsk {
    int moduleNo = 0;
    QString editDate;
    QString where;
};
// Several tables in one exchange (InterfaceSyncModuleTableList): two packets per table, in the
// order asked, each still packed as the one-table method replies (Null for none): the removed
// and the changed rows, or Null and the whole table. True only when a reply with our version
// arrived and held every table asked; `packets` is unchanged otherwise.
bool CallInterfaceSyncModuleTableList(TServerCallContext &context, const std::vector<TCachedTableAsk> &tables,
                                      std::vector<TPacketVariant> &packets);
bool CallServerModuleTableAddField(TServerCallContext &context, int moduleNo, int tableNo, const QString &fieldName);

// Posts a pending edit, then sends the dataset's changes (0 at once when there are none).
// A result number: 0 saved, a hint number refused (shown in a hint box), the network-error
// number when the server could not be reached. The change log is left as it was.
qint32 CallInterfaceApplyUpdates(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo, int tableNo);
// The hint text of CallInterfaceApplyUpdates' result; empty on success.
QString ApplyUpdatesWithHint(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo, int tableNo);
// Sends the changes of two datasets in one call that the server applies in one transaction:
// both are stored, or neither. A result number as CallInterfaceApplyUpdates answers it (0 at
// once when neither has changes); the change logs are left as they were.
qint32 CallInterfaceApplyUpdatesPair(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo, int tableNo,
                                     TClientDataSet &dataSet2, int moduleNo2, int tableNo2);
