#include "reports/reportservices.h"

#include "foundation/widgets/controlfactory.h"
#include "reports/basereportform.h"
#include "reports/exceltoolhost.h"
#include "reports/reportcharts.h"
#include "shell/appcontext.h"

void InstallReportServices(TAppContext &context)
{
    context.CreateExcelObjects = [](TAppContext &, QWidget *mainWindow) { CreateExcelObjects(mainWindow); };
    context.FreeExcelToolObjects = [](TAppContext &) { FreeExcelToolObjects(); };
    InstallReportScreenSeams();
    // Every chart the factory makes hides its title, shows its hint and enlarges on a
    // double-click.
    SetChartInitializer([](QChartView *chart, const QString &hint) { InitChart(chart, hint); });
}
