/*
 * Each audit-procedure interface call here (reading a record's data, approving, rejecting or
 * cancelling an approval) ignores all its arguments, passes its own name to Refuse and returns an
 * empty packet or 0; none of them reads or writes any data itself.
 */
#include "appserver/appservermethods.h"

TRpcPacket TAppServerMethods::InterfaceGetOrderAuditProcedureRecordData(qint32 &, qint64, qint32, qint64)
{
    Refuse("InterfaceGetOrderAuditProcedureRecordData");
    return {};
}

qint32 TAppServerMethods::InterfaceOrderAuditProcedure_Approve(qint32 &, qint64, qint32, qint64, qint32,
                                                               const QString &)
{
    Refuse("InterfaceOrderAuditProcedure_Approve");
    return 0;
}

qint32 TAppServerMethods::InterfaceOrderAuditProcedure_Reject(qint32 &, qint64, qint32, qint64, qint32,
                                                              const QString &)
{
    Refuse("InterfaceOrderAuditProcedure_Reject");
    return 0;
}

qint32 TAppServerMethods::InterfaceOrderAuditProcedure_CancelApprove(qint32 &, qint64, qint32, qint64, qint32)
{
    Refuse("InterfaceOrderAuditProcedure_CancelApprove");
    return 0;
}
