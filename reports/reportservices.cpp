#include "reports/reportservices.h"

#include "reports/crosstable.h"
#include "reports/exceltoolhost.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"

void InstallReportServices(TAppContext &context)
{
    context.CreateExcelObjects = [](TAppContext &, QWidget *mainWindow) { CreateExcelObjects(mainWindow); };
    context.FreeExcelToolObjects = [](TAppContext &) { FreeExcelToolObjects(); };
    context.CreateShowTableForm = [](TAppContext &c) { CreateShowTableForm(c.MainWindow); };
}
