#include "app/appservices.h"

#include "basedata/basedataservices.h"
#include "orders/modulepathservices.h"
#include "orders/orderservices.h"
#include "reports/reportservices.h"
#include "shell/appcontext.h"
#include "shell/startup/cachedataservices.h"

void InstallAppServices(TAppContext &context)
{
    context.DataServices = std::make_unique<TCacheDataServices>(context);
    InstallBaseDataServices(context);
    InstallOrderServices(context);
    InstallModulePathServices(context);
    InstallReportServices(context);
}
