// The supply-chain exchange on the stand-in: the own side's order identity and partner order
// number, and the partner side's identity check and received orders.
#include "appserver/appservermethods.h"

QString TAppServerMethods::InterfaceModuleRecordSaveGUID(qint32 &, qint64, qint32, qint32, const QString &)
{
    Refuse("InterfaceModuleRecordSaveGUID");
}

bool TAppServerMethods::InterfaceModuleOrder_GetForeignOrderInfo(qint32 &, qint64, qint32, qint64, qint64 &,
                                                                 qint32 &)
{
    Refuse("InterfaceModuleOrder_GetForeignOrderInfo");
}

bool TAppServerMethods::InterfaceCheck_MyCodeInForeignSystem(qint32 &, const QString &, const QString &, qint32)
{
    Refuse("InterfaceCheck_MyCodeInForeignSystem");
}

bool TAppServerMethods::InterfaceSupplyChain_SaveToForeignOrder(qint32 &, const QString &, const QString &, qint32,
                                                                const TRpcPacket &, const TRpcPacket &, qint64 &,
                                                                const QString &, qint32)
{
    Refuse("InterfaceSupplyChain_SaveToForeignOrder");
}

bool TAppServerMethods::InterfaceSupplyChain_SaveToForeignOrder_Confirm(qint32 &, const QString &, qint32, qint64)
{
    Refuse("InterfaceSupplyChain_SaveToForeignOrder_Confirm");
}
