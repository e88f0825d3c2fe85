#include "reports/reportservices.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "reports/basereportform.h"
#include "reports/crosstable.h"
#include "reports/exceltoolfinance.h"
#include "reports/exceltoolhost.h"
#include "reports/exceltoolpicking.h"
#include "reports/reportcharts.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"

namespace {

// A tool program: the running spreadsheet with the files it was started with, the window
// captioned with the type's name, then the tool's own set-up (which refreshes the workbook
// list once).
void InitExcelTool(TAppContext &context, QWidget *mainWindow, QWidget *panel)
{
    OpenExcelToolWorkbooks(ExcelToolStartFiles());
    mainWindow->setWindowTitle(TranslateText(context.ApplicationType.ApplicationTypeName));
    const QString &code = context.ApplicationType.ApplicationTypeCode;
    if (code == QLatin1String("FinanceTool"))
        InitExcelFinanceTool(mainWindow, panel);
    else if (code == QLatin1String("WarehousePickingTool"))
        InitWarehousePickingTool(mainWindow, panel);
}

} // namespace

void InstallReportServices(TAppContext &context)
{
    context.CreateExcelObjects = [](TAppContext &, QWidget *mainWindow) { CreateExcelObjects(mainWindow); };
    context.FreeExcelToolObjects = [](TAppContext &) { FreeExcelToolObjects(); };
    context.InitExcelTool = [](TAppContext &c, QWidget *mainWindow, QWidget *panel) { InitExcelTool(c, mainWindow, panel); };
    context.CreateShowTableForm = [](TAppContext &c) { CreateShowTableForm(c.MainWindow); };
    InstallReportScreenSeams();
    // Every chart the factory makes hides its title, shows its hint and enlarges on a
    // double-click.
    SetChartInitializer([](QChartView *chart, const QString &hint) { InitChart(chart, hint); });
}
