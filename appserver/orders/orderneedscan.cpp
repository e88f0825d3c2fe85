// Whether a new order of a module needs its detail scanned: the module's own setting (the
// modules whose detail can be scanned start with scanning asked for).
#include "appserver/appservermethods.h"
#include "metadata/core/moduletypes.h"
#include "platform/rpc/rpcerrors.h"

bool TAppServerMethods::ServerOrderModuleDefaultNeedScanFlag(qint32 &, qint64 intCode, qint32 intModuleNo)
{
    m_store->Database(intCode);
    const TModuleClass &module = m_model->Module(intModuleNo);
    if (!IsOrderModule(module))
        throw EServerError(QStringLiteral("Module %1 is no order module.").arg(intModuleNo));
    return module.ScanDetailEnabled;
}
