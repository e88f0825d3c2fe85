#include "shell/modulepath/modulepathservices.h"

#include "shell/modulepath/modulepathbar.h"
#include "shell/appcontext.h"
#include "shell/search/moduleformseams.h"

void InstallModulePathServices(TAppContext &context)
{
    context.CreateModulePathForm = [](TAppContext &c) { CreateModulePathForm(c); };
    // The module-path command of the screens' field routines shows the same bar.
    ModuleFormSeams().ShowModulePathBar = [](TAppContext &c, const TModuleClass &module, QWidget *control) {
        ShowModulePathBar(c, module, control);
    };
}
