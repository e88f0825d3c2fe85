#pragma once
// Wrappers of the order methods: saving, deleting and auditing an order, order numbers
// for navigation, printing count, the quantity-finish flag, detail prices, the scanning
// default, the difference between two orders' details and the unaudited-order count.
// Result numbers: 0 success, a hint number the server's refusal, the network-error number
// when the server could not be reached (never 0).
#include "foundation/packing.h"
#include "platform/dataset/fieldtype.h"
#include "server/servercallcontext.h"

#include <QList>

class TClientDataSet;

// Posts the master and then the detail dataset, then sends the as-loaded and the edited
// data of both, packed. The new order number comes back as the server set it. Hint box.
qint32 CallInterfaceApplyUpdateOrder(TServerCallContext &context, const TPacketVariant &masterOriginalData,
                                     TClientDataSet &master, const TPacketVariant &detailOriginalData,
                                     TClientDataSet &detail, int moduleNo, qint64 &newOrderNo);
// The hint text of CallInterfaceApplyUpdateOrder's result; empty on success.
QString ApplyUpdateOrderWithHint(TServerCallContext &context, const TPacketVariant &masterOriginalData,
                                 TClientDataSet &master, const TPacketVariant &detailOriginalData,
                                 TClientDataSet &detail, int moduleNo, qint64 &newOrderNo);
// No hint box: the caller composes the message with the using module and key.
qint32 CallServerDeleteOrder(TServerCallContext &context, int moduleNo, int operatorNo, const QString &orderNo,
                             qint32 &useModuleNo, QString &keyFieldValue);
// Audits (true) or cancels the audit (false). No hint box; the changed-field packet comes back unpacked.
qint32 CallInterfaceAuditOrder(TServerCallContext &context, int moduleNo, qint64 orderNo, int auditorNo,
                               bool isAudit, qint32 &useModuleNo, QString &keyFieldValue, QString &field,
                               TPacketVariant &changedField);
qint64 CallServerGetMaxOrderNo(TServerCallContext &context, int moduleNo);
qint64 CallServerGetNavigateOrderNo(TServerCallContext &context, int moduleNo, int auditFlag, int navigateFlag,
                                    qint64 orderNo, int creatorNo, const QString &otherWhere);
// A result number (hint box) and the other order of the same business month.
qint64 CallServerGetAnotherOrderOfThisYearMonth(TServerCallContext &context, int moduleNo, int businessYear,
                                                int businessMonth, qint64 orderNo, qint64 &anotherOrderNo);
void CallServerIncPrintedCount(TServerCallContext &context, int moduleNo, qint64 orderNo);
// No hint box. The server answers how many orders it changed; without an answer the result
// is the network-error number, which the hint table may also use as a count: callers that
// must tell "no answer" from a count use the Try form below.
qint32 CallInterfaceUpdateQuantityAbandonFinishFlag(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                    bool quantityAbandonFinishFlag);
// The same call telling a failure apart: true with the server's count of changed orders in
// `changedCount`; false, `changedCount` untouched, when no attempt got an answer of our
// version (the connection box or the version box has been shown).
bool TryCallInterfaceUpdateQuantityAbandonFinishFlag(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                     bool quantityAbandonFinishFlag, qint32 &changedCount);
// The server's price for a detail row's item; 0 when the server could not be reached
// (after the connection box), which reads like a real price of 0.
TCurrency CallInterfaceOrderDetailSetPrice(TServerCallContext &context, int moduleNo, qint64 parentOrderNo,
                                           int supplierOrCustomerNo, const QString &detailUseKeyFieldValue);
// The same call telling a failure apart: true with the server's price in `price`; false,
// `price` untouched, when no attempt got an answer of our version (the connection box or
// the version box has been shown).
bool TryCallInterfaceOrderDetailSetPrice(TServerCallContext &context, int moduleNo, qint64 parentOrderNo,
                                         int supplierOrCustomerNo, const QString &detailUseKeyFieldValue,
                                         TCurrency &price);
// True also when the server cannot be reached.
bool CallServerOrderModuleDefaultNeedScanFlag(TServerCallContext &context, int moduleNo);
void CallGetDifferenceQuantityBetweenTwoOrderDetail(TServerCallContext &context, int moduleNo, int moduleNo2,
                                                    qint64 orderNo, qint64 orderNo2, int operatorTypeNo,
                                                    TPacketVariant &packet);
qint32 CallGetUnAuditOrderCount(TServerCallContext &context, int moduleNo);
// The unaudited-order counts of several modules in one call, in the order of `moduleNos`.
// False, `counts` untouched, when no attempt got an answer of our version or the answer
// did not hold one count per module.
bool CallGetUnAuditOrderCountList(TServerCallContext &context, const QList<int> &moduleNos,
                                  QList<qint32> &counts);
