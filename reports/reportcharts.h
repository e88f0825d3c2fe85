#pragma once
// The charts of a report's result rows: a line chart with one series per statistics field
// over the rows' labels (year, month, day or the first grouping field), a pie chart of one
// statistics field, and the enlarged copy of either in a shared pop-up window opened by a
// double-click. The charts keep their series between searches: filling only adds,
// activates, deactivates, retitles and clears series.
//
// Each chart view carries a chart model (TChartModel): its series with kind, title, colour,
// active flag and labelled points. The filling works on the model; DrawChart then makes the
// view's Qt Charts series follow it (one Qt series per model series, same order and kind;
// a line or bar chart gets a category axis of the labels and a value axis). Qt Charts draws
// what a desktop charting component would; the x axis names only as many evenly spaced
// points as fit its width (chartpointnames.h), and a pie draws at most 100 slices (the rest
// in the last), as thousands of them would be slow and unreadable. The model always keeps
// every point.
#include "platform/widgets/color.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class QChart;
class QChartView;
class QObject;
class TAppContext;
class TButton;
class TClientDataSet;
class TPanel;

enum class TChartKind { Line = 1, Bar = 2, Pie = 3 };

struct TChartPoint {
    QString Label;
    double Value = 0;
};

struct TChartSeries {
    TChartKind Kind = TChartKind::Line;
    QString Title;
    TColor Colour = TColors::Red;
    bool Active = true;
    // In the order their labels first appeared; over a time axis in time order.
    std::vector<TChartPoint> Points;
};

struct TChartModel {
    std::vector<TChartSeries> Series;
};

// Title hidden, hint shown, double-click opens the enlarged copy.
void InitChart(QChartView *chart, const QString &hint);
// "FieldName=caption" items of the table's statistics fields (SumFlag, less
// "StatisticsQuantity" and "StatisticsAmount"); finance fields only for an employee who may
// see them. True when any.
bool GetStatisticsFields(TAppContext &context, int moduleNo, int tableNo, QStringList &list);
// True when the chart drew something.
bool FillChartFromDataSet(TAppContext &context, QChartView *chart, TChartKind kind, int moduleNo,
                          const QString &onlyField, TClientDataSet &dataSet, int tableNo);
bool FillLineChart(TAppContext &context, QChartView *chart, int moduleNo, int tableNo,
                   TClientDataSet &dataSet);
bool FillPieChart(TAppContext &context, QChartView *chart, int moduleNo, int tableNo,
                  const QString &fieldName, TClientDataSet &dataSet);

// ---- the steps of the filling, on the model
// The colour of the series at an index: red, green, blue, purple, maroon, yellow, teal,
// black, then round again.
TColor ChartSeriesColor(int index);
// The view's model, made empty on first use; it lives as long as the view.
TChartModel &ChartModelOf(QChartView *chart);
// Null when the view has none yet.
const TChartModel *FindChartModel(const QChartView *chart);
// Line and bar: series of the kind added until there are as many as fields, the first as
// many active and the rest inactive (they keep their points). Pie: one series when there is
// none. Then series i takes field i's caption as title and loses its points. fieldList holds
// "FieldName=caption" items.
void PrepareChartSeries(TChartModel &model, TChartKind kind, const QStringList &fieldList);
// Walks the rows from the first (views quiet) and adds each row's field values to the
// points of its label (the label fields' texts joined with ","); a new label appends a zero
// point to every listed field's series. The current record is kept.
void AccumulateChartPoints(TChartModel &model, TClientDataSet &dataSet, const QStringList &labelFields,
                           const QStringList &fieldList);
// "OrderYear", "OrderMonth", "OrderDay" as far as the rows have them; with none, the first
// grouping field (GroupByFlag) of the table that the rows have; empty when none.
QStringList GetChartLabelFields(TAppContext &context, int moduleNo, int tableNo,
                                const TClientDataSet &dataSet);
// True when the labels name days, months or years: the label fields are "OrderYear",
// "OrderMonth" and "OrderDay" (those of them the rows have), or one date, time or
// date-time field.
bool IsChartTimeAxis(const TClientDataSet &dataSet, const QStringList &labelFields);
// The points of the first seriesCount series put in time order of their labels, the same
// order in each: the comma-separated parts of a label compared in turn, numbers by value
// ("2024,6,9" before "2024,06,10"), dates written out as text, empty parts last; points of
// equal labels keep their order. A line or bar chart over a time axis is drawn so.
void SortChartPointsInTime(TChartModel &model, size_t seriesCount);
// A label of year, month and day parts ("2024,6,5") as the grid writes the date: "2024-06-05"
// (months and days of one digit get their zero; "2024,6" reads "2024-06").
QString ChartDateLabel(const QString &parts);
// The view's Qt series follow its model.
void DrawChart(QChartView *chart);

// The chart's title text and whether it shows (a hidden title keeps its text).
void SetChartTitle(QChartView *chart, const QString &text, bool visible);
QString ChartTitleText(const QChartView *chart);
bool ChartTitleVisible(const QChartView *chart);
// The look every chart of the program shares: flat, a background from light grey at the
// bottom to white at the top, Verdana.
void ApplyCommonChartLook(QChart *chart);

struct TGeneralChartObject {
    // Double-click of a report chart (sender: its chart view or the view's viewport).
    static void ShowChartInForm(QObject *sender);
};

// The shared pop-up of a line chart: a title bar with the exit button over the enlarged
// chart, title hidden.
class TfrmLineChartForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLineChartForm(QWidget *parent = nullptr);
    TPanel *pnlTitle = nullptr;
    TButton *btnExit = nullptr;
    QChartView *Chart1 = nullptr;
    void FormCreate();
    void FormShow();
    void btnExitClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// The shared pop-up of a pie chart: only the enlarged chart, its title shown.
class TfrmPieChartForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPieChartForm(QWidget *parent = nullptr);
    QChartView *Chart1 = nullptr;
    void FormCreate();
    void FormShow();
    void btnExitClick();
    void FormDeactivate() {}

protected:
    void showEvent(QShowEvent *event) override;
};

// The shared pop-ups; null before their first use.
TfrmLineChartForm *frmLineChartForm();
TfrmPieChartForm *frmPieChartForm();
void FreeChartForms();
