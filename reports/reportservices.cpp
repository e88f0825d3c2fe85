#include "reports/reportservices.h"

#include "reports/basereportform.h"
#include "reports/exceltoolhost.h"
#include "shell/appcontext.h"

void InstallReportServices(TAppContext &context)
{
    context.CreateExcelObjects = [](TAppContext &, QWidget *mainWindow) { CreateExcelObjects(mainWindow); };
    context.FreeExcelToolObjects = [](TAppContext &) { FreeExcelToolObjects(); };
    InstallReportScreenSeams();
}
