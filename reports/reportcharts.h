#pragma once
// The charts of a report's result rows: a line chart with one series per statistics field
// over the rows' labels (year, month, day or the first grouping field), a pie chart of one
// statistics field, and the enlarged copy of either in a shared pop-up window opened by a
// double-click. The charts keep their series between searches: filling only adds,
// activates, deactivates, retitles and clears series.
#include <QString>
#include <QStringList>

class QChartView;
class QObject;
class TAppContext;
class TClientDataSet;

enum class TChartKind { Line = 1, Bar = 2, Pie = 3 };

// Title hidden, hint shown, double-click opens the enlarged copy.
void InitChart(QChartView *chart, const QString &hint);
// "FieldName=caption" items of the table's statistics fields (SumFlag, less
// "StatisticsQuantity" and "StatisticsAmount"); finance fields only for an employee who may
// see them. True when any.
bool GetStatisticsFields(TAppContext &context, int moduleNo, int tableNo, QStringList &list);
// True when the chart drew something.
bool FillChartFromDataSet(TAppContext &context, QChartView *chart, TChartKind kind, int moduleNo,
                          const QString &onlyField, TClientDataSet &dataSet, int tableNo);
bool FillLineChart(TAppContext &context, QChartView *chart, int moduleNo, int tableNo, TClientDataSet &dataSet);
bool FillPieChart(TAppContext &context, QChartView *chart, int moduleNo, int tableNo, const QString &fieldName,
                  TClientDataSet &dataSet);

struct TGeneralChartObject {
    // Double-click of a report chart (sender: its chart view).
    static void ShowChartInForm(QObject *sender);
};
