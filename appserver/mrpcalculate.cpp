// Material requirements planning on the stand-in: the unplanned manufacture orders and the
// calculation of what to buy for a chosen list of them.
#include "appserver/appservermethods.h"

TRpcPacket TAppServerMethods::GetUnMrpGoodsManufactureOrder(qint32 &, qint64)
{
    Refuse("GetUnMrpGoodsManufactureOrder");
}

TRpcPacket TAppServerMethods::InterfaceMrpCalculate(qint32 &, qint64, const QString &, bool)
{
    Refuse("InterfaceMrpCalculate");
}
