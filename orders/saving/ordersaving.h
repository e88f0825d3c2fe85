#pragma once
// The request that saves an order on the server, kept as it was sent, and its sending.
//
// A save that got no answer from either attempt may still have been applied (the reply
// was lost after the server committed). The screen then keeps the very request and sends
// it again, byte for byte, before anything else: the server either applies it now or
// recognises it as one it already applied and answers as it did then. Only after that are
// later edits saved, as a change of the order that request made.
#include "foundation/packing.h"

#include <QByteArray>
#include <QString>

class TServerCallContext;
class TClientDataSet;

struct TOrderSaveRequest {
    int ModuleNo = 0;
    // The four packets as sent (packed).
    TPacketVariant MainOriginalData;
    TPacketVariant MainData;
    TPacketVariant DetailOriginalData;
    TPacketVariant DetailData;
    // The edited master and detail as they stood when sent (unpacked), to tell whether the
    // user changed anything since.
    QByteArray MainSnapshot;
    QByteArray DetailSnapshot;
    // The request saved an order that had no number yet.
    bool IsNewOrder = false;
    // Resent and accepted: the order's number (the loaded state of later edits still to be read).
    bool Applied = false;
    qint64 OrderNo = 0;
    // The identity its call carried: sent again, it carries the same, so that the server
    // answers it from what the first sending did rather than storing it twice.
    QByteArray RequestIdentity;
    // The operation-log line the server writes with the order, only when it stores it: the
    // head, the stored order's number, the tail; none when both are empty.
    int LogEmployeeNo = 0;
    QString LogHead;
    QString LogTail;
};

// Posts pending edits of both sets and builds the request from the loaded packets and the
// sets' data now.
TOrderSaveRequest MakeOrderSaveRequest(int moduleNo, const TPacketVariant &mainOriginalData, TClientDataSet &master,
                                       const TPacketVariant &detailOriginalData, TClientDataSet &detail);

enum class TOrderSaveAnswer {
    Accepted, // result 0: the order is stored
    Refused,  // the server answered with a refusal (its hint number)
    NoAnswer, // neither attempt got an answer: the server may or may not have applied it
};

// Sends the request as it stands (two attempts, connection box; a refusal's text is left to
// the caller, which shows it once in its own box). resultNo: the server's number, or the network-error
// number when no answer came; newOrderNo: the server's number of the saved order.
TOrderSaveAnswer SendOrderSaveRequest(TServerCallContext &context, TOrderSaveRequest &request,
                                      qint32 &resultNo, qint64 &newOrderNo);

class TServerCallBatch;
class TfrmBaseOrder;
// What reading an order back asks of the cache next, and what the checks around a save or an
// audit refresh, sent ahead with `batch`: the tables filling its master and detail draws from
// and the order's partner. The replies wait for the equal calls while the batch lives.
void PrefetchOrderRefreshes(TServerCallBatch &batch, TfrmBaseOrder &screen);
