#pragma once
// The one screen of every report module. Everything below the caption is built on the first
// show from the module's fields: the button bar, the search panel, the group-by boxes, the
// result grid and the chart strip (a line chart and a square pie chart) under it. A search
// sends the panel's condition and the ticked group-by fields to the server in one query;
// typing in the panel afterwards narrows the loaded rows without asking again.
//
// Some reports take their own road (suggestion reports, the balance sheet, the manufacture
// day report, the MRP result); the screen only calls them at the named places. The screen
// also serves as a picker of an order number (select mode), used by the order screen to
// choose a parent order.
//
// basereportform.cpp holds construction, search and display; reportgrid.cpp the grid's
// clicks, pop-up and painting and the buttons that act on the current row.
#include "shell/baseform/baseform.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QChartView;
class QPoint;
class TButton;
class TDataSource;
class TDBGridEh;
class TModuleFormFactory;
class TPanel;
class TRecordSet;
struct TGridCellPaint;
struct TGridCellPaintArgs;

class TfrmBaseReport : public TfrmBase {
    Q_OBJECT
public:
    TfrmBaseReport(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmBaseReport() override;

    TPanel *pnlBottom = nullptr;
    TPanel *pnlChart = nullptr;
    QChartView *ReportChartPie = nullptr;
    TDataSource *dsDetail = nullptr;
    TRecordSet *dtsReport = nullptr;
    bool CanSelect = false;
    bool IsSelected = false;
    bool CloseDatasetAfterCloseForm = true;
    QString SelectedOrderNo;
    TButton *btnExport = nullptr;
    TButton *btnPrint = nullptr;
    TButton *btnSearch = nullptr;
    TButton *btnDetail = nullptr;
    TButton *btnColorSizeGroup = nullptr;
    TButton *btnViewAsTable = nullptr;
    TButton *btnSelect = nullptr;
    TButton *btnExit = nullptr;
    TPanel *pnlTop = nullptr;
    TPanel *pnlSearch = nullptr;
    TPanel *pnlSummary = nullptr;
    TPanel *pnlDetail = nullptr;
    TDBGridEh *dbgReport = nullptr;
    TPanel *LineChartPanel = nullptr;
    QChartView *ReportChartLine = nullptr;
    bool MrpOperationResult_CommitTrans = false;
    QString MrpOperationResult_OrderNoList;

    // ---- TfrmBase steps
    void ResizeForm() override;
    void InitForm() override;
    void AfterFormShow(QObject *sender) override;
    TModuleScreenKind ScreenKind() const override { return TModuleScreenKind::Base; }

    // ---- the screen's own steps
    // Ends select mode with the current row's order number (see the implementation).
    virtual void SelectOrderNo();
    // A condition appended to every search's where text; none here.
    virtual QString GetExtraSearchCondition();
    // Runs a search: the query (or the report's own road) and the display of its rows.
    virtual void SearchReport();

    // The ticked group-by boxes' field names in panel order, joined with ",".
    QString GetGroupByField() const;
    // The where text of a panel search (see ComposeReportWhereText).
    QString BuildReportWhereText();
    bool SetDefaultDatetime();
    void CalculatePercentage();
    // The pie chart follows the grid's selected statistics column; forced after a search.
    void RefreshPieChart(bool forced);
    void ShowReportResult();
    void FilterReportBySearchPanel();
    void RecordUserParameters() {}
    void LoadUserParameters() {}

    // ---- buttons
    void btnSearchClick();
    void btnExportClick();
    void btnPrintClick();
    void btnSelectClick();
    void CheckGroupSummaryClick(QObject *sender);
    void dtsDetailAfterScroll();
    void pnlChartResize();
    void Report_DrawLineChart() {}

    // ---- grid commands (reportgrid.cpp)
    enum class TCellAction { None, Select, OpenOrder, ColorSize, Detail };
    // The double-click; tells which command ran.
    TCellAction OpenFromGridCell();
    void btnDetailClick();
    // What the detail button did: opened an order, opened the source report, or nothing.
    enum class TDetailAction { None, OpenOrder, OpenSourceReport };
    TDetailAction ShowReportDetail();
    void btnColorSizeGroupClick();
    void btnReport_ShowTableClick();
    // globalPosition: the mouse on the screen; handled is always set.
    void ReportGridContextPopup(const QPoint &globalPosition, bool &handled);
    // Paints one cell; answers whether the grid's own drawing runs once more at the end.
    bool ReportGridCellPainter(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);
    void dbgDetailCellClick();
    // The field name of the grid's selected column; empty without one.
    QString GridSelectedFieldName() const;

    // Whether a close of the form was queued by select mode (it runs after the handler).
    bool CloseQueued() const { return m_closeQueued; }
    // Whether the last search asked the server (the report's own road counts too).
    bool LastSearchQueried() const { return m_lastSearchQueried; }
    // The texts of the last panel search.
    const QString &LastWhereText() const { return m_lastWhere; }
    const QString &LastGroupByText() const { return m_lastGroupBy; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FormDestroy();
    void BuildReportLayout();
    void CreateReportGrid();
    void InstallGridHandlers();
    void UpdateColorSizeButton();
    void QueueClose();

    bool m_firstAfterShowDone = false;
    bool m_searchOnOpening = false;
    bool m_destroyed = false;
    bool m_closeQueued = false;
    bool m_lastSearchQueried = false;
    bool m_resizing = false;
    // Whether the module is a suggestion report, looked up on the first search.
    bool m_suggestionKnown = false;
    bool m_hasSuggestion = false;
    QString m_lastWhere;
    QString m_lastGroupBy;
};

// The where text of a report search: the fixed condition, " and " + the panel's condition
// when there is one, then the extra condition, joined with nothing in between.
QString ComposeReportWhereText(const QString &fixedCondition, const QString &panelCondition,
                               const QString &extraCondition);

// The bar of a planned finish date still ahead: the share of the planned span (order date to
// planned date) already passed on `today`. False (no bar) when the date is due or past, or
// when the span is empty (planned on the order's own day).
bool PlannedFinishRatio(const QDate &planned, const QDate &orderDate, const QDate &today, double &ratio);

// Opens the module's screen; with a list (even an empty one), puts its "FieldName=value"
// items into the search controls of its fields (fields without a control are skipped) and
// runs its search. False when the module is unknown or does not open.
bool OpenModuleWithSearchValues(TAppContext &context, int moduleNo, const QStringList *searchValues = nullptr);

// Registers "TfrmBaseReport" over its placeholder.
void RegisterReportScreens(TModuleFormFactory &factory);
// Fills the seams through which the pickers and the stock list reach the report screen.
void InstallReportScreenSeams();
