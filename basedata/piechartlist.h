#pragma once
// The pie charts of a base-data list: one pie per grouping field (GroupByFlag) of the
// module's table, a slice per distinct value with the number of listed rows that carry it.
// They appear in one modal window, made on first use and kept for the rest of the run; its
// charts, 400 px square, are reused from one list to the next and the surplus is hidden.
#include <QDialog>
#include <vector>

class QChartView;
class QPieSeries;
class QScrollArea;
class TAppContext;
class TClientDataSet;
class TStringList;

class TfrmPieChartList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPieChartList(QWidget *parent = nullptr);

    int PieWidth = 400;
    // Charts made so far.
    int PieCount = 0;
    // The pie series of the made charts, in the order they were made.
    std::vector<QPieSeries *> SeriesList;
    // The series to show: a field name per line with its pie series as the object; the
    // caller's.
    TStringList *DataList = nullptr;
    QScrollArea *MainBox = nullptr;

    void FormCreate();
    void FormShow();
    // Makes the charts still missing, hides the surplus and copies every line's series into
    // its chart.
    void LayoutPieCharts();
    // The chart of a line; null when none was made.
    QChartView *PieChart(int index) const;
    // Charts per row: the form's width by the chart's side, at least one.
    int ChartsPerRow() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_content = nullptr;
};

inline const QString PieChartNamePrefix = QStringLiteral("PieChart_");

// One series per grouping field of the table, counted over the data set, shown in the
// window; nothing when the table has no grouping field.
void ShowPieChartList(TAppContext &context, int moduleNo, int tableNo, TClientDataSet &dataSet);
// Adds a slice per distinct value of each line's field (an empty value included) and counts
// the rows; the record number is kept.
void FillPieSeries(TStringList &seriesList, TClientDataSet &dataSet);
// The shared window (made on first use), given the list and shown modally.
void ShowPieChartForm(TStringList &seriesList);
// The shared window; null before its first use.
TfrmPieChartList *PieChartListForm();
void FreePieChartListForm();
