/*
 * Fills the application context with the layers above the shell: the cached data services first,
 * then each layer's own services, then every layer's screens registered on the context's form
 * factory.
 */
#include "app/appservices.h"

#include "basedata/basedatalistform.h"
#include "basedata/basedataservices.h"
#include "checkinvoice/checkinvoiceform.h"
#include "devtools/devtoolsregistry.h"
#include "orders/screen/baseorderform.h"
#include "orders/mrp/mrpoperation.h"
#include "shell/modulepath/modulepathservices.h"
#include "orders/screen/orderservices.h"
#include "reports/basereportform.h"
#include "reports/ocrscreens.h"
#include "reports/reportservices.h"
#include "shell/appcontext.h"
#include "shell/rights/employeerightseditor.h"
#include "shell/startup/cachedataservices.h"

void InstallAppServices(TAppContext &context)
{
    // Set before any installer runs, so each one that is handed this context already finds the
    // data services in it.
    context.DataServices = std::make_unique<TCacheDataServices>(context);
    InstallBaseDataServices(context);
    InstallOrderServices(context);
    InstallModulePathServices(context);
    InstallReportServices(context);
    InstallCheckInvoiceScreen(context);
    // Screens of the shell that need the layers above it or must be known before the
    // main window registers its placeholders.
    RegisterRightsEditorScreens(*context.FormFactory);
    // Each register call adds its layer's screens to the same form factory in turn.
    RegisterBaseDataScreens(*context.FormFactory);
    RegisterOrderScreens(*context.FormFactory);
    RegisterReportScreens(*context.FormFactory);
    RegisterMrpScreens(*context.FormFactory);
    RegisterOcrScreens(*context.FormFactory);
    RegisterDeveloperScreens(*context.FormFactory);
}
