/*
 * Points the context's module-path form hook at CreateModulePathForm.
 */
#include "orders/modulepathservices.h"

#include "orders/modulepathbar.h"
#include "shell/appcontext.h"

void InstallModulePathServices(TAppContext &context)
{
    context.CreateModulePathForm = [](TAppContext &c) { CreateModulePathForm(c); };
}
