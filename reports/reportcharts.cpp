#include "reports/reportcharts.h"

// Not built yet: the charts stay empty.
void InitChart(QChartView *, const QString &) {}
bool GetStatisticsFields(TAppContext &, int, int, QStringList &) { return false; }
bool FillChartFromDataSet(TAppContext &, QChartView *, TChartKind, int, const QString &, TClientDataSet &, int)
{
    return false;
}
bool FillLineChart(TAppContext &, QChartView *, int, int, TClientDataSet &) { return false; }
bool FillPieChart(TAppContext &, QChartView *, int, int, const QString &, TClientDataSet &) { return false; }
void TGeneralChartObject::ShowChartInForm(QObject *) {}
