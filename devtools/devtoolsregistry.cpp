/*
 * Tells the module factory how to build the two developer screens by class name, so opening
 * "TfrmTest" or "TfrmSimpleFTP" makes that form with the caller's context.
 */
#include "devtools/devtoolsregistry.h"

#include "devtools/simpleftpform.h"
#include "devtools/testbench.h"
#include "shell/mainwindow/moduleformfactory.h"

void RegisterDeveloperScreens(TModuleFormFactory &factory)
{
    factory.RegisterClass(QStringLiteral("TfrmTest"), [](TAppContext &context, const QString &className) -> TModuleForm * {
        return new TfrmTest(context, className);
    });
    factory.RegisterClass(QStringLiteral("TfrmSimpleFTP"),
                          [](TAppContext &context, const QString &className) -> TModuleForm * {
                              return new TfrmSimpleFTP(context, className);
                          });
}
