/*
 * Wraps the server's order-audit-procedure methods: reading one order's audit records or an
 * employee's pending audits into a dataset, saving a procedure, and approving, rejecting or
 * cancelling an approval. The two reads go through CallIntoDataSet, which builds the steps that
 * RunServerCall runs for each attempt: reset and prepare, call the proxy with the version number,
 * then load the reply. The save and the three decisions go through RunResultCall and hand back its
 * result. Every call sends the context's UserDatabaseCode.
 */
#include "server/approvalcalls.h"

#include "server/wrapperhelpers.h"

using namespace ServerWrappers;

namespace {

// Loads a reply into a dataset that `prepare` closed at the start of each attempt.
void CallIntoDataSet(TServerCallContext &context, TClientDataSet &dataSet, const std::function<void()> &prepare,
                     const std::function<TPacketVariant(TServerMethodsBaseClient &, qint32 &)> &call)
{
    TPacketVariant reply;
    TServerCallSteps steps;
    // Runs at the start of each attempt, so each attempt begins from an empty reply and a freshly
    // prepared dataset.
    steps.beforeAttempt = [&] {
        reply.reset();
        prepare();
    };
    steps.call = [&](qint32 &versionNo) { reply = call(GetServerMethods(context), versionNo); };
    // The dataset is filled only in this step, not inside call, which leaves RunServerCall to
    // decide whether the reply is taken.
    steps.accept = [&] { LoadReply(dataSet, reply); };
    RunServerCall(context, steps);
}

} // namespace

void CallInterfaceGetOrderAuditProcedureRecordData(TServerCallContext &context, TClientDataSet &dataSet,
                                                   int moduleNo, qint64 orderNo)
{
    CallIntoDataSet(
        context, dataSet, [&] { dataSet.Close(); },
        [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
            return proxy.InterfaceGetOrderAuditProcedureRecordData(versionNo, context.UserDatabaseCode, moduleNo,
                                                                   orderNo);
        });
}

void CallInterfaceGetPendingOrderAuditProcedureData(TServerCallContext &context, TClientDataSet &dataSet,
                                                    int employeeNo)
{
    CallIntoDataSet(
        context, dataSet,
        [&] {
            // Index and sort fields are cleared before closing, so the reloaded rows carry none
            // set by earlier use of the dataset.
            dataSet.SetIndexName(QString());
            dataSet.SetIndexFieldNames(QString());
            dataSet.Close();
        },
        [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
            return proxy.InterfaceGetPendingOrderAuditProcedureData(versionNo, context.UserDatabaseCode, employeeNo);
        });
}

qint32 CallInterfaceSaveOrderAuditProcedure(TServerCallContext &context, const TPacketVariant &originalData,
                                            TClientDataSet &dataSet, int moduleNo)
{
    // Posts edits still pending in the dataset first, so that PackedData below includes them.
    PostPending(dataSet);
    return RunResultCall(context, THintBox::Shown, [&](qint32 &versionNo) {
        // Both packets are built inside the call, so they are packed afresh on each attempt.
        const TPacketVariant original = Packed(originalData);
        const TPacketVariant data = PackedData(dataSet);
        return GetServerMethods(context).InterfaceSaveOrderAuditProcedure(versionNo, context.UserDatabaseCode,
                                                                          moduleNo, original, data);
    });
}

qint32 CallInterfaceOrderAuditProcedure_Approve(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                int operatorNo, const QString &remark)
{
    // Approve, reject and cancel pass THintBox::NotShown, while the save above passes
    // THintBox::Shown.
    return RunResultCall(context, THintBox::NotShown, [&](qint32 &versionNo) {
        return GetServerMethods(context).InterfaceOrderAuditProcedure_Approve(versionNo, context.UserDatabaseCode,
                                                                              moduleNo, orderNo, operatorNo, remark);
    });
}

qint32 CallInterfaceOrderAuditProcedure_Reject(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                               int operatorNo, const QString &remark)
{
    return RunResultCall(context, THintBox::NotShown, [&](qint32 &versionNo) {
        return GetServerMethods(context).InterfaceOrderAuditProcedure_Reject(versionNo, context.UserDatabaseCode,
                                                                             moduleNo, orderNo, operatorNo, remark);
    });
}

qint32 CallInterfaceOrderAuditProcedure_CancelApprove(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                      int operatorNo)
{
    return RunResultCall(context, THintBox::NotShown, [&](qint32 &versionNo) {
        return GetServerMethods(context).InterfaceOrderAuditProcedure_CancelApprove(
            versionNo, context.UserDatabaseCode, moduleNo, orderNo, operatorNo);
    });
}
