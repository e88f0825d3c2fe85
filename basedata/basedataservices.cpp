#include "basedata/basedataservices.h"

#include "basedata/basedatalauncher.h"
#include "basedata/datarecyclebinform.h"
#include "shell/appcontext.h"

void InstallBaseDataServices(TAppContext &context)
{
    context.CreateDataRecycleBinForm = [](TAppContext &c) { CreateDataRecycleBinForm(c); };
    InstallBaseDataLauncher(context);
}
