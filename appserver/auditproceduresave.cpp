/*
 * The save-audit-procedure interface call ignores its arguments, passes its own name to Refuse and
 * returns 0.
 */
#include "appserver/appservermethods.h"

qint32 TAppServerMethods::InterfaceSaveOrderAuditProcedure(qint32 &, qint64, qint32, const TRpcPacket &,
                                                           const TRpcPacket &)
{
    Refuse("InterfaceSaveOrderAuditProcedure");
    return 0;
}
