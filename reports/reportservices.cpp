#include "reports/reportservices.h"

#include "foundation/widgets/controlfactory.h"
#include "reports/basereportform.h"
#include "reports/crosstable.h"
#include "reports/exceltoolhost.h"
#include "reports/reportcharts.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"

void InstallReportServices(TAppContext &context)
{
    context.CreateExcelObjects = [](TAppContext &, QWidget *mainWindow) { CreateExcelObjects(mainWindow); };
    context.FreeExcelToolObjects = [](TAppContext &) { FreeExcelToolObjects(); };
    context.CreateShowTableForm = [](TAppContext &c) { CreateShowTableForm(c.MainWindow); };
    InstallReportScreenSeams();
    // Every chart the factory makes hides its title, shows its hint and enlarges on a
    // double-click.
    SetChartInitializer([](QChartView *chart, const QString &hint) { InitChart(chart, hint); });
}
