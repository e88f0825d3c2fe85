#include "basedata/basedataservices.h"

#include "basedata/datarecyclebinform.h"
#include "shell/appcontext.h"

void InstallBaseDataServices(TAppContext &context)
{
    context.CreateDataRecycleBinForm = [](TAppContext &c) { CreateDataRecycleBinForm(c); };
}
