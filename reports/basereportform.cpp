/*
 * Builds the general report screen of a module: a top button bar, a search panel, a group-by
 * panel, the result grid and a chart strip with a line chart and a pie chart. SearchReport picks
 * the order-suggestion, financial-position or general loader, or leaves the rows to the MRP run,
 * and then calls ShowReportResult, which fills payments and references, chooses the shown columns,
 * masks finance fields and draws the charts. The form keeps the last condition and group-by
 * between searches, and records user parameters and column widths on close and on destruction.
 * Free functions open a module with preset search values, register the class with the form factory
 * and fill the hooks through which select, warehouse and MRP callers drive a report.
 */
#include "reports/basereportform.h"

#include "basedata/basedatalistform.h"
#include "basedata/basedatamodulekinds.h"
#include "basedata/basedatapicker.h"
#include "basedata/shelflife.h"
#include "foundation/columnwidthstore.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "foundation/recentlog.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/core/ordersuggestiontable.h"
#include "orders/mrp/mrpoperation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/longwork.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/color.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "reports/crosstable.h"
#include "reports/financialposition.h"
#include "reports/manufacturedayreport.h"
#include "reports/ordersuggestion.h"
#include "reports/paymentallocation.h"
#include "reports/reportcharts.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/excel/excelgridexport.h"
#include "shell/fieldcontrols/fieldcontrolevents.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/grids/modulegrid.h"
#include "shell/layout/layouthelpers.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/modulepath/modulepathbar.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/searchcondition.h"
#include "shell/shelltext.h"

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLegend>
#include <QPieSeries>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QXYSeries>
#include <algorithm>

namespace {

// These module codes pick special handling; each is compared with MP->ModuleCode.
const QString MrpOperationResultCode = QStringLiteral("frmMrpOperationResult");
const QString FinancialPositionCode = QStringLiteral("frmReportStatementOfFinancialPosition");
const QString ManufactureDayReportCode = QStringLiteral("frmReportGoodsManufactureOrderDay");
const QString WarehouseReportCode = QStringLiteral("frmReportWarehouse");
const QString OrderNoField = QStringLiteral("OrderNo");
const QString OrderDateField = QStringLiteral("OrderDate");
const QString CheckedFlagField = QStringLiteral("CheckedFlag");

constexpr int TopBarHeight = 38;
constexpr int TopButtonHeight = 36;
constexpr int TopButtonMaxWidth = 120;
// Panel tops come from these sizes: search at 38 + 8 = 46, summary at 38 + 40 + 16 = 94, detail at
// 38 + 80 + 24 = 142.
constexpr int PanelGap = 8;
// ResizeForm keeps the chart strip height within this range.
constexpr int ChartStripHeight = 104;
constexpr int ChartStripMaxHeight = 320;
// The named date range "本月" (this month) of the date-range list.
constexpr int ThisMonthRangeIndex = 4;

// Red goes in the low byte, green in the next and blue in the third: Rgb(240, 240, 255) is
// 0xFFF0F0.
constexpr TColor Rgb(int r, int g, int b)
{
    return TColor(r | (g << 8) | (b << 16));
}

int PrimaryScreenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the width is 0.
    return screen ? screen->geometry().width() : 0;
}

bool HasOrderSuggestion(const TAppContext &context, int moduleNo)
{
    TOrderSuggestionTable table;
    OrderSuggestion_Property row;
    // Only whether the module has a suggestion row counts; the row read is thrown away.
    return table.FindOrderSuggestion(context.Metadata, moduleNo, row);
}

} // namespace

QString ComposeReportWhereText(const QString &fixedCondition, const QString &panelCondition,
                               const QString &extraCondition)
{
    // Only the panel condition gets " and " put in front; the extra condition is appended exactly
    // as given. Example: fixed "a=1", panel "b=2", extra empty give "a=1 and b=2".
    const QString panel = panelCondition.isEmpty() ? QString() : QStringLiteral(" and ") + panelCondition;
    return fixedCondition + panel + extraCondition;
}

TfrmBaseReport::TfrmBaseReport(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
    setWindowTitle(QStringLiteral("报表基类"));
    resize(1004, height());
    // The report data set and its data source are made first; the scroll hook keeps the button
    // states in step with the current row.
    CreateADODataSetWithSource(this, dsDetail, dtsReport);
    dtsReport->AfterScroll = [this](TClientDataSet &) { dtsDetailAfterScroll(); };
    CanSelect = false;
    SelectedOrderNo.clear();
    // The bottom panel starts with zero height and hidden.
    pnlBottom = CreateSizePanel(this, this, 0, 0, width(), 0, TAlign::Bottom);
    pnlBottom->hide();
    // The chart strip starts at its template height and hidden; ShowReportResult shows it only
    // when the line chart is filled.
    pnlChart = CreateSizePanel(this, this, 0, 0, width(), ChartStripHeight, TAlign::Bottom);
    pnlChart->hide();
    // Each resize of the strip places the pie chart and the line panel again.
    WatchResize(pnlChart, [this] { pnlChartResize(); });
    // The pie chart exists before InitForm, so pnlChartResize can already size it while the layout
    // is built.
    ReportChartPie = CreateChart(this, pnlChart, 0, 0, 400, 99, QString());
    CloseDatasetAfterCloseForm = true;
}

TfrmBaseReport::~TfrmBaseReport()
{
    // FormDestroy guards itself with m_destroyed, so it does nothing here when it ran before.
    FormDestroy();
}

// ---- building ------------------------------------------------------------------------------

void TfrmBaseReport::InitForm()
{
    TfrmBase::InitForm();
    // Without module metadata the form stays bare: none of the layout below is built.
    if (!MP)
        return;
    TAppContext &context = Context();
    BuildReportLayout();
    LoadUserParameters();

    // Return or Enter in a search field runs the search, and the key is cleared after it.
    const TKeyEvent enterSearches = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            SearchReport();
        }
    };
    btnSearch = CreateModuleSearchPanel(context, this, pnlSearch, MP->ModuleNo,
                                        [this](QObject *) { btnSearchClick(); }, true, true, 1, enterSearches);
    // Typing in the search panel narrows the rows already loaded, with no new query.
    SetPanelInputHandler(pnlSearch, [this](QObject *) { FilterReportBySearchPanel(); });
    // The hide-empty control goes one gap to the right of the search button, with its width and
    // height; without a search button it is not made.
    if (btnSearch)
        CreateHideEmptyInputControl(pnlSearch, btnSearch->x() + btnSearch->width() + PanelGap, btnSearch->height(),
                                    btnSearch->width(), btnSearch->y());
    CreateReportGroupByCheckBoxes(context, this, pnlSummary, MP->ModuleNo,
                                  [this](QObject *sender) { CheckGroupSummaryClick(sender); }, 1);
    // The summary panel shows only when a field of table 1 is marked for grouping.
    bool grouped = false;
    for (const TModuleFieldClass *field : context.Metadata.Fields.TableFields(MP->ModuleNo, 1))
        grouped = grouped || field->GroupByFlag;
    pnlSummary->setVisible(grouped);

    CreateReportGrid();
    const QString hint = Tx(u"双击即可将其放大");
    InitChart(ReportChartLine, hint);
    InitChart(ReportChartPie, hint);
    // The MRP result screen has no search of its own, as its rows come from the MRP run, so search
    // panel and charts are hidden.
    if (MP->ModuleCode == MrpOperationResultCode) {
        if (btnSearch)
            btnSearch->hide();
        pnlSearch->hide();
        pnlChart->hide();
        // Only an executed run has stored rows to look into; the MRP screen shows the button then.
        if (btnDetail)
            btnDetail->hide();
    }
    InitOrderSuggestionButton(context, *MP, btnSelect, dbgReport, dtsReport);
    ResizeForm();
}

void TfrmBaseReport::BuildReportLayout()
{
    pnlTop = CreatePanel(this, this, 0, 0, width(), TopBarHeight, TAlign::Top);
    // Top buttons are a tenth of the primary screen width, at most 120: a 1920 px screen gives
    // 120, a 1024 px screen 102.
    const int w = std::min(PrimaryScreenWidth() / 10, TopButtonMaxWidth);
    int counter = 1;
    int left = 0;
    int top = 0;
    const auto key = [&counter] { return QStringLiteral(" ") + MakeFunctionKeyCaption(counter); };
    // Each call places a button at the running left position and moves it on by w, so the buttons
    // line up in call order.
    const auto button = [&](const QString &caption, int image, const TNotifyEvent &onClick) {
        TButton *b = CreateButton(this, pnlTop, left, top, w, TopButtonHeight, caption, QString(), onClick, image, false);
        SetHint(b, caption);
        left += w;
        return b;
    };
    btnExport = button(Tx(u"导出") + key(), 36, [this](QObject *) { btnExportClick(); });
    btnPrint = button(Tx(u"打印") + key(), 40, [this](QObject *) { btnPrintClick(); });
    btnDetail = button(Tx(u"详细") + key(), 220, [this](QObject *) { btnDetailClick(); });
    // A 40 px gap comes before the module path buttons, which take left and top from here; top is
    // set back to 0 for the buttons after them.
    left += 40;
    CreateModulePathButtons(Context(), *MP, this, pnlTop, TopButtonHeight, top, left);
    top = 0;
    btnExit = button(Tx(u"退出") + QStringLiteral(" (Esc)"), 48,
                     [](QObject *sender) { TGeneralFormObject::ClickToCloseForm(sender); });
    btnColorSizeGroup = button(Tx(u"颜色尺码表") + key(), 320, [this](QObject *) { btnColorSizeGroupClick(); });
    // These three buttons start hidden: the colour/size button is shown after a search, the table
    // button on scrolling and the select button in FormShow when selecting is allowed.
    btnColorSizeGroup->hide();
    btnViewAsTable = button(Tx(u"表格") + key(), 220, [this](QObject *) { btnReport_ShowTableClick(); });
    btnViewAsTable->hide();
    btnSelect = button(Tx(u"选择") + key(), 44, [this](QObject *) { btnSelectClick(); });
    btnSelect->hide();
    // The font size goes to every TButton placed directly on the bar.
    for (TButton *b : pnlTop->findChildren<TButton *>(Qt::FindDirectChildrenOnly))
        SetFontSize(b, 10);

    pnlSearch = CreatePanel(this, this, 0, TopBarHeight + PanelGap, width(), 40, TAlign::Top);
    BindSearchPanelMouseHandlers(pnlSearch);
    pnlSummary = CreatePanel(this, this, 0, TopBarHeight + 40 + 2 * PanelGap, width(), 32, TAlign::Top);

    // The line chart sits on a gradient panel in the strip, left of the pie; pnlChartResize gives
    // both their final places.
    LineChartPanel = CreateColouredGradientPanel(this, pnlChart, 0, 0, pnlChart->width(), pnlChart->height(),
                                                 TAlign::None, Rgb(240, 240, 255), Rgb(200, 200, 255));
    ReportChartLine = CreateChart(this, LineChartPanel, 0, 0, LineChartPanel->width(), LineChartPanel->height(),
                                  QString());
    SetControlAlign(ReportChartLine, TAlign::Client);
    pnlDetail = CreatePanel(this, this, 0, TopBarHeight + 80 + 3 * PanelGap, width(), 200, TAlign::Client);
    // Called now that the line panel exists, so it gets its place beside the pie at once.
    pnlChartResize();
}

void TfrmBaseReport::CreateReportGrid()
{
    dbgReport = CreateDBGridEh(this, pnlDetail, 0, 0, pnlDetail->width(), pnlDetail->height(), dsDetail);
    dbgReport->setTitleHeight(32);
    // A suggestion report is worked in its grid (rows ticked, supplier or warehouse changed
    // before orders are made); any other report only lets rows be ticked for a choice.
    const bool suggestion = HasOrderSuggestion(Context(), MP->ModuleNo);
    SetupModuleGrid(Context(), dbgReport, MP->ModuleNo, 1, suggestion);
    if (!suggestion) {
        // Without a suggestion the grid is editable only in the tick column: every other column is
        // set read-only. A grid without that column stays as set up.
        if (const int checked = dbgReport->findColumn(CheckedFlagField); checked >= 0) {
            dbgReport->setReadOnly(false);
            for (int i = 0; i < dbgReport->columns().size(); ++i)
                dbgReport->column(i).readOnly = i != checked;
            dbgReport->applyColumns();
        }
    }
    SetControlAlign(dbgReport, TAlign::Client);
    if (MP->ModuleCode == FinancialPositionCode) {
        // A fixed layout: no sorting, resizing or moving of its columns.
        dbgReport->setSearchPanelEnabled(false);
        dbgReport->setSortMarking(false, false);
        if (QHeaderView *header = dbgReport->horizontalHeader()) {
            header->setSectionResizeMode(QHeaderView::Fixed);
            header->setSectionsMovable(false);
        }
    }
    InstallGridHandlers();
    // The font-size callback holds a guarded pointer and does nothing once the grid is deleted.
    QPointer<TDBGridEh> grid(dbgReport);
    ApplyModuleGridFontSize(
        [grid](int pointSize) {
            if (grid)
                SetFontSize(grid, pointSize);
        },
        MP->ModuleNo);
}

void TfrmBaseReport::ResizeForm()
{
    // m_resizing stops a second run from starting while one is going on, as resizing the strip and
    // laying out panels can lead back here.
    if (m_resizing || !pnlSearch || !pnlSummary)
        return;
    m_resizing = true;
    // The chart strip grows with the screen: at its template height the line chart keeps
    // only a sliver between its legend and its axis, and its labels shrink to "…".
    if (pnlChart) {
        // A third of the form height, kept within 104 and 320: a 600 px form gives 200, a 240 px
        // form 104, a 1200 px form 320.
        const int strip = std::clamp(height() / 3, ChartStripHeight, ChartStripMaxHeight);
        if (pnlChart->height() != strip)
            pnlChart->resize(pnlChart->width(), strip);
    }
    // isHidden looks only at an explicit hide, so the panels are laid out even before the form is
    // shown.
    if (!pnlSearch->isHidden())
        FlowLayoutControls(pnlSearch);
    // The group-by boxes are laid out only while the panel shows them.
    if (!pnlSummary->isHidden())
        LayoutCheckBoxes(pnlSummary);
    m_resizing = false;
}

void TfrmBaseReport::pnlChartResize()
{
    if (!pnlChart || !ReportChartPie)
        return;
    // The pie is a square as tall as the strip at its right end; the line panel fills the rest to
    // its left, 2 px lower. Example: a 1000 x 200 strip gives a pie at x 800, 200 x 200, and a
    // line panel of 800 x 198.
    const int side = pnlChart->height();
    ReportChartPie->setGeometry(pnlChart->width() - side, 0, side, side);
    if (LineChartPanel) {
        LineChartPanel->setGeometry(0, 0, std::max(pnlChart->width() - side, 0), std::max(side - 2, 0));
        // raise keeps the line panel above the pie wherever the two overlap.
        LineChartPanel->raise();
    }
}

// ---- showing and closing -------------------------------------------------------------------

void TfrmBaseReport::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Only shows the program asks for run FormShow; spontaneous ones, sent by the window system,
    // keep the form's state.
    if (!event->spontaneous())
        FormShow();
}

void TfrmBaseReport::FormShow()
{
    // Each show starts with no selection and no pending close, so a reused form never reports an
    // earlier choice.
    IsSelected = false;
    m_closeQueued = false;
    if (!MP || !pnlSearch)
        return;
    // In select mode the select button is shown and takes the focus, and the tick column is made
    // visible so rows can be ticked.
    if (CanSelect && btnSelect && btnExit) {
        btnExit->hide();
        btnSelect->show();
        btnSelect->setFocus();
        btnExit->show();
        if (dbgReport) {
            if (const int checked = dbgReport->findColumn(CheckedFlagField); checked >= 0) {
                dbgReport->column(checked).visible = true;
                dbgReport->applyColumns();
            }
        }
    }
    // Field controls are emptied and preset without their change handlers running, so the
    // rows on show stay as the last search left them.
    for (QObject *child : pnlSearch->children())
        if (HelpContextObject<TModuleFieldClass>(child))
            SetControlValue(child, QString(), false);
    // The date range is set first, then the module's search defaults, both on controls that were
    // just emptied.
    SetDefaultDatetime();
    SetReportSearchDefaults(Context().Metadata.Fields, this, MP->ModuleNo, 1, false);
}

bool TfrmBaseReport::SetDefaultDatetime()
{
    if (!MP || !pnlSearch)
        return false;
    // The module's order-date range is set to this month when it has one; otherwise every date
    // editor on the panel gets the current time. The result is false when neither applied.
    if (SetOrderDateSearchRange(Context().Metadata.Fields, this, MP->ModuleNo, 1, ThisMonthRangeIndex))
        return true;
    bool any = false;
    const QDateTime now = QDateTime::currentDateTime();
    for (TDateTimeEditEh *edit : pnlSearch->findChildren<TDateTimeEditEh *>()) {
        // The blocker keeps the editor from emitting its change signals while the date is set.
        const QSignalBlocker quiet(edit);
        edit->setValue(now);
        any = true;
    }
    return any;
}

void TfrmBaseReport::AfterFormShow(QObject *)
{
    // Only the first show searches; later ones keep the last result.
    if (m_firstAfterShowDone || !MP)
        return;
    m_firstAfterShowDone = true;
    // The search as the screen opens is the screen's, not the user's: a suggestion report
    // whose day counts are not filled in yet waits for them without a refusal.
    m_searchOnOpening = true;
    SearchReport();
    m_searchOnOpening = false;
    // Finance fields are masked by the user's right here; ShowReportResult masks them again after
    // each later search.
    if (!MP->MasterFinanceFieldList.isEmpty()) {
        MaskDatasetFields(dtsReport, MP->MasterFinanceFieldList, Context().State.CanViewFinanceFields);
        MaskGridColumns(dbgReport, MP->MasterFinanceFieldList, Context().State.CanViewFinanceFields);
    }
    // Export and print follow the user's operation rights.
    if (btnExport)
        btnExport->setEnabled(GetOperationRight(QStringLiteral("export")));
    if (btnPrint)
        btnPrint->setEnabled(GetOperationRight(QStringLiteral("print")));
}

void TfrmBaseReport::closeEvent(QCloseEvent *event)
{
    // User parameters are recorded on each close and again by FormDestroy.
    RecordUserParameters();
    TfrmBase::closeEvent(event);
    // The rows stay open when a select caller is to read them after the close;
    // PrepareReportSelectForm switches this flag off.
    if (CloseDatasetAfterCloseForm && dtsReport)
        dtsReport->Close();
}

void TfrmBaseReport::FormDestroy()
{
    // Runs only once, whichever call comes first.
    if (m_destroyed)
        return;
    m_destroyed = true;
    try {
        RecordUserParameters();
        if (MP && dbgReport) {
            std::vector<TGridColumnInfo> columns;
            // A column's width is read from the view when the column maps to a field index, and
            // otherwise taken from its stored description.
            for (int i = 0; i < dbgReport->gridColumnCount(); ++i) {
                const TColumnEh &c = dbgReport->columns()[i];
                const int field = dbgReport->fieldIndexOfColumn(i);
                columns.push_back({c.fieldName, c.visible, field >= 0 ? dbgReport->columnWidth(field) : c.width});
            }
            SaveGridColumnWidths(MP->ModuleNo, 1, &columns);
        }
    } catch (...) {
        // Settings are a convenience: a screen always goes.
    }
}

// ---- searching -----------------------------------------------------------------------------

QString TfrmBaseReport::GetExtraSearchCondition()
{
    // Empty here; ComposeReportWhereText appends the result unchanged after the panel condition.
    return QString();
}

QString TfrmBaseReport::GetGroupByField() const
{
    // Each ticked group-by box adds its help keyword as a field name; the names are joined with
    // commas in the panel's child order, such as "GoodsName,WarehouseName". With no box ticked the
    // result is empty and no grouping is asked for.
    QStringList names;
    if (!pnlSummary)
        return QString();
    for (QObject *child : pnlSummary->children()) {
        bool checked = false;
        // Unticked boxes and any child for which no checked state is read are skipped.
        if (!GetCheckBoxChecked(child, checked) || !checked)
            continue;
        const QString name = HelpKeyword(child);
        if (!name.isEmpty())
            names << name;
    }
    return names.join(u',');
}

QString TfrmBaseReport::BuildReportWhereText()
{
    QString condition;
    QString description;
    // Without metadata or a search panel only the fixed and extra conditions remain.
    if (MP && pnlSearch)
        BuildSearchCondition(Context().Metadata.Fields, *MP, pnlSearch, condition, nullptr, description);
    return ComposeReportWhereText(strPrivateFixedSQLCondition, condition, GetExtraSearchCondition());
}

void TfrmBaseReport::btnSearchClick()
{
    SearchReport();
}

void TfrmBaseReport::SearchReport()
{
    QElapsedTimer clock;
    clock.start();
    // Cleared first, so an early return reports no query.
    m_lastSearchQueried = false;
    // A search runs only while the search button is visible and enabled, also when it comes from
    // Enter or from a hook.
    if (!MP || !dtsReport || !IsControlVisibleEnabled(btnSearch))
        return;
    TAppContext &context = Context();
    // From the click to the painted rows: a long search shows a window within a second,
    // through the call, the work on its reply and the paint.
    TLongWorkScope longWork(Tx(u"加载") + QStringLiteral("【") + TranslateText(MP->ModuleName) +
                            QStringLiteral("】..."));
    // Whether the module has a suggestion is asked on the first search and then kept for the life
    // of the form.
    if (!m_suggestionKnown) {
        m_hasSuggestion = HasOrderSuggestion(context, MP->ModuleNo);
        m_suggestionKnown = true;
    }
    if (m_hasSuggestion) {
        // The last argument is false only for the search as the screen opens.
        m_lastSearchQueried = SearchOrderSuggestion(context, *MP, pnlSearch, *dtsReport, !m_searchOnOpening);
    } else if (MP->ModuleCode == FinancialPositionCode) {
        m_lastSearchQueried = SearchFinancialPosition(context, *MP, pnlSearch, *dtsReport);
    } else if (MP->ModuleCode == MrpOperationResultCode) {
        // The MRP run fills the rows itself.
    } else {
        const QString where = BuildReportWhereText();
        const QString groupBy = GetGroupByField();
        // The narrowing typed since the last search stays on the new rows; not on grouped
        // rows, which stand for the rows the server already narrowed by the same panel (a
        // group of several dates has no date to compare).
        const QString filter =
            dtsReport->Filtered() && groupBy.isEmpty() ? dtsReport->Filter() : QString();
        // Without a cache no query runs and m_lastSearchQueried stays false.
        if (TBaseDataCache *cache = BaseFormCacheOf(context))
            m_lastSearchQueried = TModuleDataLoader(*cache).FetchModuleDataAndRefData(
                *dtsReport, MP->ModuleNo, where, groupBy, QString(), QString());
        // A search the server refused (its error has been shown) leaves the rows as they
        // were, shown again below as they were, with the condition they were read with.
        if (m_lastSearchQueried || !dtsReport->Active()) {
            m_lastWhere = where;
            m_lastGroupBy = groupBy;
        }
        // The old filter is applied again only when loading cleared it and there are rows to
        // filter.
        if (dtsReport->Active() && !filter.isEmpty() && !dtsReport->Filtered()) {
            try {
                SetDataSetFilter(*dtsReport, filter);
            } catch (const std::exception &) {
                // The new rows lack a field of the old filter: they show unfiltered.
            }
        }
    }
    LongWorkCheckpoint();
    ShowReportResult();
    // The caption is rebuilt from the button's hint and the milliseconds since the search began.
    btnSearch->setText(SearchTimeCaption(Hint(btnSearch), clock.elapsed()));
    FoldSearchPanelAfterSearch(pnlSearch);
    // The window of a long search goes only once the rows show.
    if (LongWorkTold() && isVisible())
        repaint();
}

void TfrmBaseReport::FilterReportBySearchPanel()
{
    // Only the rows already loaded are narrowed; no query is sent.
    if (!dtsReport || !dtsReport->Active() || !pnlSearch)
        return;
    QString condition;
    GetSearchCondition(dtsReport, pnlSearch, condition);
    try {
        SetDataSetFilter(*dtsReport, condition);
    } catch (const std::exception &) {
        // A half-typed value that is no value of its field narrows nothing yet.
        SetDataSetFilter(*dtsReport, QString());
    }
}

void TfrmBaseReport::CheckGroupSummaryClick(QObject *sender)
{
    bool checked = false;
    // The ticked box is highlighted, then a new search runs, because the grouping goes into the
    // query.
    if (auto *box = qobject_cast<QWidget *>(sender); box && GetCheckBoxChecked(box, checked))
        SetControlHighlight(box, checked);
    SearchReport();
}

// ---- display ---------------------------------------------------------------------------------

void TfrmBaseReport::ShowReportResult()
{
    if (!MP || !dtsReport || !dbgReport)
        return;
    TAppContext &context = Context();
    // Percentages are set before anything else reads the rows.
    CalculatePercentage();
    LongWorkCheckpoint();
    if (dtsReport->Active()) {
        // A parent's payment is shared over all of its documents, not only those of this
        // search, so a row's share does not change with the period searched. The shares and
        // open amounts come before the columns are chosen and the chart is drawn: the server
        // sends the open amount empty, and an empty read-only column would be hidden.
        TReportRowsQuery wholeParents;
        // Without a cache wholeParents stays empty, and AllocateParentPayments gets no way to read
        // the other documents of a parent.
        if (TBaseDataCache *cache = BaseFormCacheOf(context))
            wholeParents = [cache, moduleNo = MP->ModuleNo](const QString &where, TClientDataSet &rows) {
                return TModuleDataLoader(*cache).FetchModuleDataAndRefData(rows, moduleNo, where, QString(), QString(),
                                                                           QString());
            };
        AllocateParentPayments(*MP, context.Metadata.Fields, *dtsReport, wholeParents);
        LongWorkCheckpoint();
    }
    QString emptyFields;
    if (TBaseDataCache *cache = BaseFormCacheOf(context); cache && dtsReport->Active())
        TReferenceFiller(*cache).FillDataSetReferenceFieldsAndList(*MP, 1, *dtsReport, emptyFields);
    LongWorkCheckpoint();
    // The open amount of an unpaid report is its point: shown even when every row is covered.
    if (IsUnfinishedPaymentReport(MP->ModuleCode) && !MP->UnFinishAmountField.isEmpty()) {
        // Example: "A,Open,B" with UnFinishAmountField "Open" becomes "A,B".
        QStringList empty = emptyFields.split(u',', Qt::SkipEmptyParts);
        empty.removeAll(MP->UnFinishAmountField);
        emptyFields = empty.join(u',');
    }
    // Without rows (no answer) no column is bound: the grid keeps its columns as they were.
    if (dtsReport->Active())
        SetGridColumnsVisibility(context, *MP, 1, dbgReport, emptyFields, false);
    // New rows bring their fields anew: finance amounts stay masked after every search, not
    // only after the first.
    if (!context.State.CanViewFinanceFields && !MP->MasterFinanceFieldList.isEmpty()) {
        MaskDatasetFields(dtsReport, MP->MasterFinanceFieldList, false);
        MaskGridColumns(dbgReport, MP->MasterFinanceFieldList, false);
    }

    // The manufacture day report puts its own view into the detail panel in place of bars, grid
    // and charts, and the steps below are skipped.
    if (MP->ModuleCode == ManufactureDayReportCode) {
        pnlTop->hide();
        pnlSummary->hide();
        dbgReport->hide();
        pnlChart->hide();
        BuildGoodsManufactureOrderDayReport(context, this, *MP, pnlDetail, *dtsReport);
        return;
    }
    // The strip shows only when the line chart was filled; the pie refresh below does nothing
    // while the strip is hidden, because it checks that the pie is visible.
    const bool charted =
        dtsReport->Active() && FillLineChart(context, ReportChartLine, MP->ModuleNo, 1, *dtsReport);
    pnlChart->setVisible(charted);
    LongWorkCheckpoint();
    // Forced, so the pie is drawn again for new rows even when its field stays the same.
    RefreshPieChart(true);
    LongWorkCheckpoint();
    // Warehouse report rows are sorted by order date, oldest first, when that field is present.
    if (MP->ModuleCode == WarehouseReportCode && dtsReport->Active() && dtsReport->FindField(OrderDateField))
        dtsReport->SetSortText(OrderDateField + QStringLiteral(" ASC"));
    UpdateColorSizeButton();
    // Called directly, so the button states follow the new rows even when no scroll took place.
    dtsDetailAfterScroll();
}

void TfrmBaseReport::UpdateColorSizeButton()
{
    if (!btnColorSizeGroup || !MP)
        return;
    QString quantityField;
    // The button shows only when the colour/size switch is on, rows are loaded and a colour/size
    // quantity field is found for them.
    const bool show = Context().Metadata.Switches.GoodsColorOrSizeEnabled && dtsReport && dtsReport->Active() &&
                      GetColorSizeQuantityField(Context().Metadata, *MP, 1, *dtsReport, QString(), quantityField);
    btnColorSizeGroup->setVisible(show);
}

void TfrmBaseReport::CalculatePercentage()
{
    if (!dtsReport || !dtsReport->Active() || !dbgReport)
        return;
    bool changed = false;
    for (int i = 0; i < dbgReport->gridColumnCount(); ++i) {
        // This is a copy; changes go through column(i).
        const TColumnEh column = dbgReport->columns().at(i);
        // Only visible columns with a sum footer get a share.
        if (column.footer != TFooterValueType::Sum || !column.visible)
            continue;
        const QString part = column.fieldName;
        // The share column is found by name, so field "Amount" pairs with "AmountPercentage"; both
        // must be in the rows and the share must also be a grid column.
        const QString percentage = part + QStringLiteral("Percentage");
        const int percentageColumn = dbgReport->findColumn(percentage);
        if (!dtsReport->FindField(part) || !dtsReport->FindField(percentage) || percentageColumn < 0)
            continue;
        // Each row's value is set as a share of the column total.
        SetPercentageOfTotal(*dtsReport, part, percentage, SumField(*dtsReport, part));
        dbgReport->column(percentageColumn).visible = true;
        changed = true;
    }
    // The columns are applied once for all the changes.
    if (changed)
        dbgReport->applyColumns();
}

void TfrmBaseReport::RefreshPieChart(bool forced)
{
    if (!ReportChartPie || !MP || !dtsReport || !ReportChartPie->isVisibleTo(this) || !dtsReport->Active())
        return;
    QStringList fields;
    if (!GetStatisticsFields(Context(), MP->ModuleNo, 1, fields) || fields.isEmpty())
        return;
    // Statistics entries take the form "Field=…", and the part before '=' is the field; the first
    // entry is the default, and an entry matching the grid's selected field, letter case ignored,
    // takes its place.
    QString fieldName = fields.first().section(u'=', 0, 0);
    const QString selected = GridSelectedFieldName();
    for (const QString &item : fields)
        if (!selected.isEmpty() && item.section(u'=', 0, 0).compare(selected, Qt::CaseInsensitive) == 0)
            fieldName = item.section(u'=', 0, 0);
    // A refresh that is not forced stops when the pie already shows that field, which is kept as
    // the chart's help keyword.
    if (!forced && HelpKeyword(ReportChartPie) == fieldName)
        return;
    if (QChart *chart = ReportChartPie->chart()) {
        chart->setTitle(GetModuleFieldCaption(Context().Metadata, MP->ModuleNo, 1, fieldName));
    }
    // The keyword is set before the fill, so a fill that fails still counts as showing that field.
    SetHelpKeyword(ReportChartPie, fieldName);
    if (!FillPieChart(Context(), ReportChartPie, MP->ModuleNo, 1, fieldName, *dtsReport))
        return;
    if (QChart *chart = ReportChartPie->chart()) {
        // The pie shows neither legend nor labels.
        if (chart->legend())
            chart->legend()->hide();
        for (QAbstractSeries *series : chart->series()) {
            if (auto *pie = qobject_cast<QPieSeries *>(series))
                pie->setLabelsVisible(false);
            else if (auto *xy = qobject_cast<QXYSeries *>(series))
                xy->setPointLabelsVisible(false);
        }
    }
}

void TfrmBaseReport::dtsDetailAfterScroll()
{
    if (!MP || !dtsReport)
        return;
    // Only a shown colour/size button is switched, enabled when the current rows use a colour/size
    // table.
    if (btnColorSizeGroup && !btnColorSizeGroup->isHidden()) {
        TBaseDataCache *cache = BaseFormCacheOf(Context());
        btnColorSizeGroup->setEnabled(cache && dtsReport->Active() &&
                                      UseColorSizeTable(*cache, Context().Metadata, *dtsReport));
    }
    if (btnViewAsTable && dbgReport) {
        QString rowKey, columnKey, valueField, valueCaption;
        // The table button shows whenever the grid gives row key, column key and value fields for
        // a cross table.
        btnViewAsTable->setVisible(GetCrossTableFields(Context(), *MP, 1, *dbgReport, rowKey, columnKey,
                                                       valueField, valueCaption));
    }
}

// ---- commands ------------------------------------------------------------------------------

void TfrmBaseReport::btnExportClick()
{
    if (!IsControlVisibleEnabled(btnExport) || !dbgReport)
        return;
    ExportGridToExcel(*dbgReport, windowTitle());
}

void TfrmBaseReport::btnPrintClick()
{
    // Printing has no output of its own; the user is told to export and print from the
    // spreadsheet.
    ShowAutoCloseMessage(Tx(u"请先导出到Excel，然后在Excel中打印。"));
}

void TfrmBaseReport::btnSelectClick()
{
    SelectOrderNo();
}

void TfrmBaseReport::SelectOrderNo()
{
    if (!IsControlVisibleEnabled(btnSelect) || !dtsReport)
        return;
    // Without loaded rows the order number field counts as missing, and the user is asked to tick
    // it in the summary options.
    const TField *orderNo = dtsReport->Active() ? dtsReport->FindField(OrderNoField) : nullptr;
    if (!orderNo) {
        ShowHintMessage(Tx(u"未找到字段【单据编号】。请在汇总选项中勾选【单据编号】。"));
        return;
    }
    // An empty result or an empty number closes without a selection, as IsSelected stays false.
    if (!dtsReport->IsEmpty() && !orderNo->AsString().isEmpty()) {
        IsSelected = true;
        SelectedOrderNo = orderNo->AsString();
    }
    QueueClose();
}

void TfrmBaseReport::QueueClose()
{
    // The flag is set at once; FormShow clears it again.
    m_closeQueued = true;
    // The close runs after the handler that asked for it has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // When the report sits in a dialog, the dialog is closed; otherwise the form itself.
            QWidget *host = qobject_cast<QDialog *>(window()) ? window() : static_cast<QWidget *>(this);
            CloseForm(host);
        },
        Qt::QueuedConnection);
}

// ---- opening a report from outside -----------------------------------------------------------

bool OpenModuleWithSearchValues(TAppContext &context, int moduleNo, const QStringList *searchValues)
{
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    TModuleForm *form = nullptr;
    // The result is false when the module is unknown, there is no form manager or opening fails.
    if (!module || !context.Forms || !context.Forms->OpenModule(*module, QString(), &form) || !form)
        return false;
    // A form that is not a report still opens and gets its values, but no search runs.
    auto *report = qobject_cast<TfrmBaseReport *>(form);
    if (!searchValues)
        return true;
    for (const QString &item : *searchValues) {
        // Each entry reads "FieldName=value"; an entry without '=' or beginning with it is
        // skipped, and the value is everything after the first '=', so it may hold '=' itself.
        const int eq = item.indexOf(u'=');
        if (eq <= 0)
            continue;
        TModuleFieldClass *field = nullptr;
        if (!context.Metadata.Fields.FindModuleField(module->ModuleNo, 1, item.left(eq), field) || !field)
            continue;
        // Values are set without change handlers; the one search below uses them all.
        if (QWidget *control = FindModuleFieldControl(form, *field))
            SetControlValue(control, item.mid(eq + 1), false);
    }
    if (report)
        report->SearchReport();
    return true;
}

// ---- registration and seams -----------------------------------------------------------------

void RegisterReportScreens(TModuleFormFactory &factory)
{
    factory.RegisterClass(
        QStringLiteral("TfrmBaseReport"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmBaseReport(context, className);
        },
        {QStringLiteral("TfrmBase")});
}

void InstallReportScreenSeams()
{
    TReportSelectSeams &select = ReportSelectSeams();
    select.PrepareReportSelectForm = [](TModuleForm &form, const QString &fixedCondition) {
        auto *report = qobject_cast<TfrmBaseReport *>(&form);
        if (!report)
            return;
        // Select mode: the form is hidden until the caller shows it, the chart strip is off,
        // searches are limited by the fixed condition, and the rows stay open after the close so
        // the caller can read them.
        report->CanSelect = true;
        report->hide();
        if (report->pnlChart)
            report->pnlChart->hide();
        report->strPrivateFixedSQLCondition = fixedCondition;
        report->CloseDatasetAfterCloseForm = false;
    };
    select.SelectedOrder = [](TModuleForm &form, QString &selectedOrderNo) {
        auto *report = qobject_cast<TfrmBaseReport *>(&form);
        // A choice is reported only after SelectOrderNo found an order number.
        if (!report || !report->IsSelected)
            return false;
        selectedOrderNo = report->SelectedOrderNo;
        return true;
    };
    select.ReportRows = [](TModuleForm &form) -> TClientDataSet * {
        auto *report = qobject_cast<TfrmBaseReport *>(&form);
        return report ? report->dtsReport : nullptr;
    };

    TWarehouseReportSeams &warehouse = WarehouseReportSeams();
    warehouse.PresetSearchControls = [](TModuleForm &form, int warehouseNo, const QString &warehouseName,
                                        int goodsNo, const QString &goodsName) {
        auto *report = qobject_cast<TfrmBaseReport *>(&form);
        if (!report || !report->MP)
            return;
        const TModuleMetadata &md = report->Context().Metadata;
        for (TModuleFieldClass *field : md.Fields.TableFields(report->MP->ModuleNo, 1)) {
            // Warehouse and goods controls get the given number and name, an audit combo goes to
            // its third entry and every other search control is emptied, none of them running
            // change handlers.
            QWidget *control = FindModuleFieldControlEx(report, *field, QString());
            if (!control)
                continue;
            if (field->FieldName == u"WarehouseName")
                SetButtonEditValue(control, warehouseNo, warehouseName, false);
            else if (field->FieldName == u"GoodsName")
                SetButtonEditValue(control, goodsNo, goodsName, false);
            else if (auto *combo = qobject_cast<QComboBox *>(control);
                     combo && !report->MP->AuditFlagField.isEmpty() && field->FieldName == report->MP->AuditFlagField) {
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(2);
            } else {
                SetControlValue(control, QString(), false);
            }
        }
    };
    warehouse.SearchReport = [](TModuleForm &form) {
        if (auto *report = qobject_cast<TfrmBaseReport *>(&form))
            report->SearchReport();
    };

    TMrpResultSeams &mrp = MrpResultSeams();
    mrp.PrepareRun = [](TModuleForm &form, const QString &orderNoList, bool commitTrans) {
        auto *report = qobject_cast<TfrmBaseReport *>(&form);
        if (!report)
            return;
        // Both values are stored on the form before SearchReport is called.
        report->MrpOperationResult_CommitTrans = commitTrans;
        report->MrpOperationResult_OrderNoList = orderNoList;
        report->SearchReport();
    };
    mrp.ResultRows = [](TModuleForm &form) -> TRecordSet * {
        auto *report = qobject_cast<TfrmBaseReport *>(&form);
        return report ? report->dtsReport : nullptr;
    };
    mrp.SetDetailButtonShown = [](TModuleForm &form, bool shown) {
        auto *report = qobject_cast<TfrmBaseReport *>(&form);
        if (report && report->btnDetail)
            report->btnDetail->setVisible(shown);
    };
}
