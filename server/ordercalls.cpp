/*
 * Wraps the server's order methods so each call runs through the shared retry helpers, up to two
 * attempts with the connection and version boxes. Results stay in local working copies during the
 * call steps and are copied into the caller's references only in the closing step. Wrappers that
 * return a result number use RunResultCall or RunUsageResultCall. Value and packet reads use
 * CallForValue and CallForPacket. The Try forms and the multi-module count build TServerCallSteps
 * themselves, so they can report whether an answer of the client's version arrived.
 */
#include "server/ordercalls.h"

#include "platform/errors.h"
#include "server/wrapperhelpers.h"

using namespace ServerWrappers;

qint32 CallInterfaceApplyUpdateOrder(TServerCallContext &context, const TPacketVariant &masterOriginalData,
                                     TClientDataSet &master, const TPacketVariant &detailOriginalData,
                                     TClientDataSet &detail, int moduleNo, qint64 &newOrderNo)
{
    // Pending edits are posted, master first, so that PackedData below packs the posted rows and
    // not the rows as they were before editing.
    PostPending(master);
    PostPending(detail);
    qint64 orderNo = 0;
    return RunResultCall(
        context, THintBox::Shown,
        [&](qint32 &versionNo) {
            // The server's new order number comes back in orderNo, so each run starts again from
            // the caller's value and not from what an earlier attempt left there.
            orderNo = newOrderNo;
            // Packing happens inside the step, so every attempt packs and sends fresh copies of
            // the data.
            const TPacketVariant masterOriginal = Packed(masterOriginalData);
            const TPacketVariant masterData = PackedData(master);
            const TPacketVariant detailOriginal = Packed(detailOriginalData);
            const TPacketVariant detailData = PackedData(detail);
            return GetServerMethods(context).InterfaceApplyUpdateOrder(versionNo, context.UserDatabaseCode, moduleNo,
                                                                       masterOriginal, masterData, detailOriginal,
                                                                       detailData, orderNo);
        },
        [&] { newOrderNo = orderNo; });
}

QString ApplyUpdateOrderWithHint(TServerCallContext &context, const TPacketVariant &masterOriginalData,
                                 TClientDataSet &master, const TPacketVariant &detailOriginalData,
                                 TClientDataSet &detail, int moduleNo, qint64 &newOrderNo)
{
    // A result number of 0 gives an empty text, so callers can test the returned string for
    // emptiness to detect success.
    return GetInterfaceHintText(context, CallInterfaceApplyUpdateOrder(context, masterOriginalData, master,
                                                                       detailOriginalData, detail, moduleNo,
                                                                       newOrderNo));
}

qint32 CallServerDeleteOrder(TServerCallContext &context, int moduleNo, int operatorNo, const QString &orderNo,
                             qint32 &useModuleNo, QString &keyFieldValue)
{
    // The helper holds the server's using module and key, which the lambda fills through its own
    // references, and passes them back through useModuleNo and keyFieldValue.
    return RunUsageResultCall(context, THintBox::NotShown, useModuleNo, keyFieldValue,
                              [&](qint32 &versionNo, qint32 &module, QString &key) {
                                  return GetServerMethods(context).ServerDeleteOrder(
                                      versionNo, context.UserDatabaseCode, moduleNo, operatorNo, orderNo, module, key);
                              });
}

qint32 CallInterfaceAuditOrder(TServerCallContext &context, int moduleNo, qint64 orderNo, int auditorNo,
                               bool isAudit, qint32 &useModuleNo, QString &keyFieldValue, QString &field,
                               TPacketVariant &changedField)
{
    // Working copies of the four in/out values, so the caller's variables change only in the
    // closing step.
    qint32 module = 0;
    QString key;
    QString fieldOut;
    TPacketVariant changed;
    return RunResultCall(
        context, THintBox::NotShown,
        [&](qint32 &versionNo) {
            // The copies are reseeded from the caller's values on each run, so a retried attempt
            // sends what the caller passed.
            module = useModuleNo;
            key = keyFieldValue;
            fieldOut = field;
            changed = changedField;
            return GetServerMethods(context).InterfaceAuditOrder(versionNo, context.UserDatabaseCode, moduleNo,
                                                                 orderNo, auditorNo, isAudit, module, key, fieldOut,
                                                                 changed);
        },
        [&] {
            // Unpacking may fail: it does so before anything reaches the caller.
            TPacketVariant unpacked = DecompressVariantData(changed);
            useModuleNo = module;
            keyFieldValue = key;
            field = fieldOut;
            changedField = std::move(unpacked);
        });
}

qint64 CallServerGetMaxOrderNo(TServerCallContext &context, int moduleNo)
{
    // The 0 is the fallback value when no answer arrives, so 0 is also what a failed call returns.
    return CallForValue<qint64>(context, 0, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.ServerGetMaxOrderNo(versionNo, context.UserDatabaseCode, moduleNo);
    });
}

qint64 CallServerGetNavigateOrderNo(TServerCallContext &context, int moduleNo, int auditFlag, int navigateFlag,
                                    qint64 orderNo, int creatorNo, const QString &otherWhere)
{
    return CallForValue<qint64>(context, 0, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.ServerGetNavigateOrderNo(versionNo, context.UserDatabaseCode, moduleNo, auditFlag, navigateFlag,
                                              orderNo, creatorNo, otherWhere);
    });
}

qint64 CallServerGetAnotherOrderOfThisYearMonth(TServerCallContext &context, int moduleNo, int businessYear,
                                                int businessMonth, qint64 orderNo, qint64 &anotherOrderNo)
{
    qint64 another = 0;
    return RunResultCall(
        context, THintBox::Shown,
        [&](qint32 &versionNo) {
            // The other order number is sent in and comes back, so each attempt starts from the
            // caller's value.
            another = anotherOrderNo;
            return GetServerMethods(context).ServerGetAnotherOrderOfThisYearMonth(
                versionNo, context.UserDatabaseCode, moduleNo, businessYear, businessMonth, orderNo, another);
        },
        [&] { anotherOrderNo = another; });
}

void CallServerIncPrintedCount(TServerCallContext &context, int moduleNo, qint64 orderNo)
{
    // This call has only a call step: nothing is read back, and any failure is shown by
    // RunServerCall inside the call, so its outcome is not returned.
    TServerCallSteps steps;
    steps.call = [&](qint32 &versionNo) {
        GetServerMethods(context).ServerIncPrintedCount(versionNo, context.UserDatabaseCode, moduleNo, orderNo);
    };
    RunServerCall(context, steps);
}

qint32 CallInterfaceUpdateQuantityAbandonFinishFlag(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                    bool quantityAbandonFinishFlag)
{
    // The returned number is the server's count of changed orders, so a count and the
    // network-error number cannot be told apart here.
    return RunResultCall(context, THintBox::NotShown, [&](qint32 &versionNo) {
        return GetServerMethods(context).InterfaceUpdateQuantityAbandonFinishFlag(
            versionNo, context.UserDatabaseCode, moduleNo, orderNo, quantityAbandonFinishFlag);
    });
}

bool TryCallInterfaceUpdateQuantityAbandonFinishFlag(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                     bool quantityAbandonFinishFlag, qint32 &changedCount)
{
    qint32 pending = 0;
    TServerCallSteps steps;
    // Clears pending before each of the two attempts, so no value from an attempt that failed can
    // reach changedCount.
    steps.beforeAttempt = [&] { pending = 0; };
    steps.call = [&](qint32 &versionNo) {
        pending = GetServerMethods(context).InterfaceUpdateQuantityAbandonFinishFlag(
            versionNo, context.UserDatabaseCode, moduleNo, orderNo, quantityAbandonFinishFlag);
    };
    // RunServerCall runs accept only after the version check passes, so changedCount is written
    // only when the result is Succeeded.
    steps.accept = [&] { changedCount = pending; };
    // VersionMismatch, Failed and a failed retry all give false here.
    return RunServerCall(context, steps) == TAttemptEnd::Succeeded;
}

TCurrency CallInterfaceOrderDetailSetPrice(TServerCallContext &context, int moduleNo, qint64 parentOrderNo,
                                           int supplierOrCustomerNo, const QString &detailUseKeyFieldValue)
{
    TCurrency price;
    // The Try form's outcome is ignored. When the call fails, price keeps the value it was
    // constructed with.
    TryCallInterfaceOrderDetailSetPrice(context, moduleNo, parentOrderNo, supplierOrCustomerNo,
                                        detailUseKeyFieldValue, price);
    return price;
}

bool TryCallInterfaceOrderDetailSetPrice(TServerCallContext &context, int moduleNo, qint64 parentOrderNo,
                                         int supplierOrCustomerNo, const QString &detailUseKeyFieldValue,
                                         TCurrency &price)
{
    TCurrency pending;
    TServerCallSteps steps;
    steps.call = [&](qint32 &versionNo) {
        pending = GetServerMethods(context).InterfaceOrderDetailSetPrice(
            versionNo, context.UserDatabaseCode, moduleNo, parentOrderNo, supplierOrCustomerNo,
            detailUseKeyFieldValue);
    };
    // As in the Try form above, the caller's price is set only after an answer with a matching
    // version.
    steps.accept = [&] { price = pending; };
    return RunServerCall(context, steps) == TAttemptEnd::Succeeded;
}

bool CallServerOrderModuleDefaultNeedScanFlag(TServerCallContext &context, int moduleNo)
{
    // The fallback is true, so a call that cannot reach the server reads as "scanning needed".
    return CallForValue<bool>(context, true, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.ServerOrderModuleDefaultNeedScanFlag(versionNo, context.UserDatabaseCode, moduleNo);
    });
}

void CallGetDifferenceQuantityBetweenTwoOrderDetail(TServerCallContext &context, int moduleNo, int moduleNo2,
                                                    qint64 orderNo, qint64 orderNo2, int operatorTypeNo,
                                                    TPacketVariant &packet)
{
    // The difference rows are written into packet through CallForPacket.
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.GetDifferenceQuantityBetweenTwoOrderDetail(versionNo, context.UserDatabaseCode, moduleNo,
                                                                moduleNo2, orderNo, orderNo2, operatorTypeNo);
    });
}

qint32 CallGetUnAuditOrderCount(TServerCallContext &context, int moduleNo)
{
    return CallForValue<qint32>(context, 0, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.GetUnAuditOrderCount(versionNo, context.UserDatabaseCode, moduleNo);
    });
}

bool CallGetUnAuditOrderCountList(TServerCallContext &context, const QList<int> &moduleNos,
                                  QList<qint32> &counts)
{
    // With no modules there is nothing to ask: counts is cleared and the call counts as answered,
    // and no request is sent.
    if (moduleNos.isEmpty()) {
        counts.clear();
        return true;
    }
    // The module numbers are joined with commas, for example modules 3 and 7 become "3,7".
    QStringList list;
    for (const int moduleNo : moduleNos)
        list << QString::number(moduleNo);
    QList<qint32> read;
    TServerCallSteps steps;
    // The call step appends to read, so read is emptied before each attempt to keep a failed first
    // attempt's numbers out of the second.
    steps.beforeAttempt = [&] { read.clear(); };
    steps.call = [&](qint32 &versionNo) {
        const QString reply = GetServerMethods(context).GetUnAuditOrderCountList(
            versionNo, context.UserDatabaseCode, list.join(u','));
        // Read within the attempt: a reply that does not hold one count per module fails it.
        const QStringList parts = reply.split(u',', Qt::SkipEmptyParts);
        // For example, with 3 modules asked, the reply "5,,2" splits into 2 parts because empty
        // parts are skipped, so ok is false. A part such as "x" also fails because toInt reports
        // it as not a number.
        bool ok = parts.size() == moduleNos.size();
        for (const QString &part : parts) {
            bool number = false;
            read << part.trimmed().toInt(&number);
            ok = ok && number;
        }
        // This throws a plain EAppError, not a server refusal, so RunServerCall closes the
        // connection and tries once more. After a second bad reply it shows the connection box.
        if (!ok)
            throw EAppError(QStringLiteral("The server sent %1 counts for %2 modules asked.")
                                .arg(parts.size())
                                .arg(moduleNos.size()));
    };
    // answered stays false unless accept runs, so RunServerCall's result is not needed.
    bool answered = false;
    steps.accept = [&] {
        counts = std::move(read);
        answered = true;
    };
    RunServerCall(context, steps);
    return answered;
}
