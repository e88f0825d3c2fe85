/*
 * Wraps the server's planning methods. Most of them unpack a reply into a packet through
 * CallForPacket. The suggestion call loads its reply into a dataset and prepares that dataset
 * before each attempt. The last-manufacture-order call fills three in/out values plus a flag,
 * copying them to the caller only after a matching answer.
 */
#include "server/planningcalls.h"

#include "platform/dataset/recordset.h"
#include "server/wrapperhelpers.h"

using namespace ServerWrappers;

void CallInterfaceGetSuggestionQuantity(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo,
                                        const QString &where, int lastSaleDays, int transportationDays)
{
    TPacketVariant reply;
    TServerCallSteps steps;
    // The dataset is closed before each attempt and stays closed if no attempt succeeds, since the
    // load happens only in accept.
    steps.beforeAttempt = [&] {
        reply.reset();
        // Only a dataset that is not a TRecordSet has its index name and index field names
        // cleared. Both kinds are unfiltered and closed.
        if (!dynamic_cast<TRecordSet *>(&dataSet)) {
            dataSet.SetIndexName(QString());
            dataSet.SetIndexFieldNames(QString());
        }
        dataSet.SetFiltered(false);
        dataSet.Close();
    };
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceGetSuggestionQuantity(versionNo, context.UserDatabaseCode, moduleNo,
                                                                         where, lastSaleDays, transportationDays);
    };
    // LoadReply runs only after the version check passes, so a mismatched reply is never loaded.
    steps.accept = [&] { LoadReply(dataSet, reply); };
    RunServerCall(context, steps);
}

void CallInterfaceGetStatementOfFinancialPosition(TServerCallContext &context, double beginDate, double endDate,
                                                  TPacketVariant &packet)
{
    // The begin and end dates are passed to the server unchanged.
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceGetStatementOfFinancialPosition(versionNo, context.UserDatabaseCode, beginDate, endDate);
    });
}

void CallGetUnMrpGoodsManufactureOrder(TServerCallContext &context, TPacketVariant &packet)
{
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.GetUnMrpGoodsManufactureOrder(versionNo, context.UserDatabaseCode);
    });
}

void CallInterfaceMrpCalculate(TServerCallContext &context, const QString &orderNoList, bool commitTrans,
                               TPacketVariant &packet)
{
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceMrpCalculate(versionNo, context.UserDatabaseCode, orderNoList, commitTrans);
    });
}

void CallGetEmployeeSalaryAmount(TServerCallContext &context, int businessYear, int businessMonth,
                                 TPacketVariant &packet)
{
    CallForPacket(context, packet, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.GetEmployeeSalaryAmount(versionNo, context.UserDatabaseCode, businessYear, businessMonth);
    });
}

bool CallInterfaceGetLastManufactureOrder_PlanFinishDays(TServerCallContext &context, int moduleNo,
                                                         int manufactureProductNo, qint64 &orderNo,
                                                         TCurrency &quantity, qint32 &days)
{
    // Working copies, so that on failure the caller's order number, quantity and days stay as
    // passed and the result is false.
    qint64 orderOut = 0;
    TCurrency quantityOut;
    qint32 daysOut = 0;
    bool answer = false;
    bool pending = false;
    TServerCallSteps steps;
    steps.call = [&](qint32 &versionNo) {
        // The copies are reseeded from the caller's values on each run, because the server fills
        // them in place.
        orderOut = orderNo;
        quantityOut = quantity;
        daysOut = days;
        pending = GetServerMethods(context).InterfaceGetLastManufactureOrder_PlanFinishDays(
            versionNo, context.UserDatabaseCode, moduleNo, manufactureProductNo, orderOut, quantityOut, daysOut);
    };
    // The server's flag and all three values are copied together, only after an answer whose
    // version matches.
    steps.accept = [&] {
        answer = pending;
        orderNo = orderOut;
        quantity = quantityOut;
        days = daysOut;
    };
    RunServerCall(context, steps);
    // The result is false when no attempt succeeded, or when the server itself answered false.
    return answer;
}
