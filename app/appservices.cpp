#include "app/appservices.h"

#include "shell/appcontext.h"
#include "shell/startup/cachedataservices.h"

void InstallAppServices(TAppContext &context)
{
    context.DataServices = std::make_unique<TCacheDataServices>(context);
}
