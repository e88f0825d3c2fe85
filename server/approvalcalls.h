#pragma once
// Wrappers of the order approval procedure: the approval steps of an order, the orders
// waiting for an employee, saving a procedure, and approving, rejecting or cancelling an
// approval. Result numbers never read 0 when the server could not be reached.
#include "foundation/packing.h"
#include "server/servercallcontext.h"

class TClientDataSet;

// The order's approval steps; the dataset is closed first and stays closed after a failure.
void CallInterfaceGetOrderAuditProcedureRecordData(TServerCallContext &context, TClientDataSet &dataSet,
                                                   int moduleNo, qint64 orderNo);
// The orders waiting for the employee's approval; the dataset's index is removed and it is closed first.
void CallInterfaceGetPendingOrderAuditProcedureData(TServerCallContext &context, TClientDataSet &dataSet,
                                                    int employeeNo);
// Posts the dataset once, then sends the as-loaded packet and the edited data, packed. Hint box.
qint32 CallInterfaceSaveOrderAuditProcedure(TServerCallContext &context, const TPacketVariant &originalData,
                                            TClientDataSet &dataSet, int moduleNo);
// No hint box; the network-error number when the server could not be reached.
qint32 CallInterfaceOrderAuditProcedure_Approve(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                int operatorNo, const QString &remark);
qint32 CallInterfaceOrderAuditProcedure_Reject(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                               int operatorNo, const QString &remark);
qint32 CallInterfaceOrderAuditProcedure_CancelApprove(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                      int operatorNo);
