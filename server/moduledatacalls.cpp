/*
 * Wraps the module-data server methods in the shared call helpers. Table loads build their own
 * steps: beforeAttempt clears the reply, the call step fetches it, and accept loads it or hands it
 * over. Packet fetches go through CallForPacket, with an optional second step that copies var
 * outputs back. Saves post pending edits, return 0 without calling the server when nothing
 * changed, and send the packed change log through RunResultCall. The batch sync encodes all its
 * tables into one list string and checks the reply's packet count inside the attempt.
 */
#include "server/moduledatacalls.h"

#include "server/wrapperhelpers.h"

#include "platform/errors.h"
#include "platform/packet/packetreader.h"

#include <QUrl>

using namespace ServerWrappers;

void CallInterfaceGetModuleTableData(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo,
                                     const QString &where)
{
    TPacketVariant reply;
    TServerCallSteps steps;
    // The reply is cleared before each attempt, so no earlier attempt's reply carries over to a
    // later accept.
    steps.beforeAttempt = [&] { reply.reset(); };
    steps.call = [&](qint32 &versionNo) {
        // The dataset is closed inside the call, before the server answers, so it stays closed if
        // the call fails and LoadReply is never reached.
        dataSet.Close();
        reply = GetServerMethods(context).InterfaceGetModuleTableData(versionNo, context.UserDatabaseCode, moduleNo,
                                                                       where);
    };
    steps.accept = [&] { LoadReply(dataSet, reply); };
    RunServerCall(context, steps);
}

bool CallInterfaceGetModuleTableReply(TServerCallContext &context, int moduleNo, const QString &where,
                                      TPacketVariant &packed)
{
    TPacketVariant reply;
    // accepted becomes true only in the accept step. An accepted Null reply still counts, so
    // callers check the packet as well.
    bool accepted = false;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] { reply.reset(); };
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceGetModuleTableData(versionNo, context.UserDatabaseCode, moduleNo,
                                                                       where);
    };
    steps.accept = [&] {
        packed = std::move(reply);
        accepted = true;
    };
    RunServerCall(context, steps);
    return accepted;
}

bool CallInterfaceGetModuleSqlFieldData(TServerCallContext &context, int moduleNo, int tableNo,
                                        const QString &where, const QString &groupByField,
                                        const QString &fieldList, const QString &orderByField,
                                        TPacketVariant &packet)
{
    // Either a field list or an order-by text selects the fuller method. For example, fieldList
    // empty and orderByField "Code" still goes to InterfaceGetModuleSqlFieldData. With both empty,
    // only where and groupByField are sent.
    const bool withFields = !fieldList.isEmpty() || !orderByField.isEmpty();
    // Set only by the second step, so it stays false when CallForPacket does not run that step.
    bool unpacked = false;
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return withFields ? proxy.InterfaceGetModuleSqlFieldData(versionNo, context.UserDatabaseCode, moduleNo,
                                                                 tableNo, where, groupByField, fieldList,
                                                                 orderByField)
                          : proxy.InterfaceGetModuleSqlData(versionNo, context.UserDatabaseCode, moduleNo, tableNo,
                                                            where, groupByField);
    }, [&] { unpacked = true; });
    return unpacked;
}

void CallInterfaceGetModuleDataAndRefData(TServerCallContext &context, int moduleNo, bool syncSelf,
                                          const QString &refModuleEditDate, const QString &where,
                                          const QString &groupByField, const QString &fieldList,
                                          const QString &orderByField, TPacketVariant &packet)
{
    // Reset up front, unlike the sync calls below, so the caller's old packet is not kept.
    packet.reset();
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceGetModuleDataAndRefData(versionNo, context.UserDatabaseCode, moduleNo, syncSelf,
                                                      refModuleEditDate, where, groupByField, fieldList,
                                                      orderByField);
    });
}

void CallInterfaceGetOrderModuleDataAndRefData(TServerCallContext &context, int moduleNo, bool syncSelf,
                                               qint64 orderNo, const QString &refModuleEditDate,
                                               const QString &where, const QString &groupByField,
                                               const QString &fieldList, const QString &orderByField,
                                               TPacketVariant &packet)
{
    packet.reset();
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceGetOrderModuleDataAndRefData(versionNo, context.UserDatabaseCode, moduleNo, syncSelf,
                                                           orderNo, refModuleEditDate, where, groupByField,
                                                           fieldList, orderByField);
    });
}

void CallInterfaceSyncModuleTable(TServerCallContext &context, int moduleNo, const QString &editDate,
                                  qint32 &syncedTableIndex, TPacketVariant &packet)
{
    // A local copy that each attempt reseeds from the caller's value. syncedTableIndex is written
    // back only in the second step.
    qint32 index = syncedTableIndex;
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        index = syncedTableIndex;
        return proxy.InterfaceSyncModuleTable(versionNo, context.UserDatabaseCode, moduleNo, editDate, index);
    }, [&] { syncedTableIndex = index; });
}

void CallInterfaceSyncModuleRefTableList(TServerCallContext &context, int moduleNo, int tableNo,
                                         const QString &editDateList, qint32 &syncedTableIndex,
                                         TPacketVariant &packet)
{
    qint32 index = syncedTableIndex;
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        index = syncedTableIndex;
        return proxy.InterfaceSyncModuleRefTableList(versionNo, context.UserDatabaseCode, moduleNo, tableNo,
                                                     editDateList, index);
    }, [&] { syncedTableIndex = index; });
}

bool CallInterfaceSyncModuleTableList(TServerCallContext &context, const std::vector<TCachedTableAsk> &tables,
                                      std::vector<TPacketVariant> &packets)
{
    QStringList list;
    // Each table becomes "moduleNo;editDate;where" with the where text percent-encoded, and the
    // entries are joined by commas. Module 12 with no stamp and where "a=1" gives "12;;a%3D1"; the
    // encoding keeps a ';' or ',' inside a condition from splitting an entry.
    for (const TCachedTableAsk &t : tables)
        list << QString::number(t.moduleNo) + u';' + t.editDate + u';' +
                    QString::fromLatin1(QUrl::toPercentEncoding(t.where));
    TPacketVariant reply;
    std::vector<TPacketVariant> answers;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] { reply.reset(); };
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceSyncModuleTableList(versionNo, context.UserDatabaseCode,
                                                                        list.join(u','));
        // Read within the attempt: a reply that does not decode fails it.
        answers.clear();
        const TPacketVariant unpacked = DecompressVariantData(reply);
        const auto rows = unpacked ? ViewBlobRows(*unpacked) : std::nullopt;
        // Two packets are expected per table; three tables need six rows. An undecodable reply,
        // missing rows or a different count throws, so the attempt fails and accept does not run.
        if (!rows || rows->size() != 2 * tables.size())
            throw EAppError(QStringLiteral("The server sent %1 table packets for %2 asked.")
                                .arg(rows ? rows->size() : 0)
                                .arg(2 * tables.size()));
        for (const std::optional<QByteArrayView> &packet : *rows)
            answers.push_back(packet ? TPacketVariant(packet->toByteArray()) : TPacketVariant());
    };
    bool answered = false;
    steps.accept = [&] {
        packets = std::move(answers);
        answered = true;
    };
    RunServerCall(context, steps);
    return answered;
}

bool CallServerModuleTableAddField(TServerCallContext &context, int moduleNo, int tableNo, const QString &fieldName)
{
    // false is the value given to CallForValue for a call whose answer is not accepted.
    return CallForValue<bool>(context, false, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.ServerModuleTableAddField(versionNo, context.UserDatabaseCode, moduleNo, tableNo, fieldName);
    });
}

qint32 CallInterfaceApplyUpdates(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo, int tableNo)
{
    PostPending(dataSet);
    // With no changes the result is 0 without contacting the server. The check comes after the
    // post, so a just-posted edit counts.
    if (dataSet.ChangeCount() == 0)
        return 0;
    return RunResultCall(context, THintBox::Shown, [&](qint32 &versionNo) {
        // The delta is only read here; nothing in this function clears the change log, so merging
        // is left to the caller.
        const TPacketVariant delta = Packed(TPacketVariant(dataSet.Delta()));
        return GetServerMethods(context).InterfaceApplyUpdates(versionNo, context.UserDatabaseCode, moduleNo,
                                                               tableNo, delta);
    });
}

QString ApplyUpdatesWithHint(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo, int tableNo)
{
    // Both the early 0 and a successful save give empty text through GetInterfaceHintText.
    return GetInterfaceHintText(context, CallInterfaceApplyUpdates(context, dataSet, moduleNo, tableNo));
}

qint32 CallInterfaceApplyUpdatesPair(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo, int tableNo,
                                     TClientDataSet &dataSet2, int moduleNo2, int tableNo2)
{
    PostPending(dataSet);
    PostPending(dataSet2);
    // The call is skipped only when both datasets are unchanged. One changed dataset is enough to
    // send the call.
    if (dataSet.ChangeCount() == 0 && dataSet2.ChangeCount() == 0)
        return 0;
    // A dataset without changes travels as Null: the server skips it.
    auto deltaOf = [](TClientDataSet &ds) {
        return ds.ChangeCount() == 0 ? TPacketVariant() : Packed(TPacketVariant(ds.Delta()));
    };
    return RunResultCall(context, THintBox::Shown, [&](qint32 &versionNo) {
        const TPacketVariant delta = deltaOf(dataSet);
        const TPacketVariant delta2 = deltaOf(dataSet2);
        return GetServerMethods(context).InterfaceApplyUpdatesPair(versionNo, context.UserDatabaseCode, moduleNo,
                                                                   tableNo, delta, moduleNo2, tableNo2, delta2);
    });
}
