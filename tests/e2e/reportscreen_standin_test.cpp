// The report screen against the real stand-in on the demo account set: the where and
// group-by texts the server receives, the rows it shows, the narrowing of the loaded rows
// across a search, the warehouse report in date order, and every report module of the demo
// opening and searching without an error.
#include "foundation/datefunctions.h"
#include "foundation/progresswindow.h"
#include "foundation/widgets/callwaitingbox.h"
#include "foundation/widgets/publicprogressbar.h"
#include "platform/longwork.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "basedata/basedatapicker.h"
#include "basedata/shelflife.h"
#include "reports/basereportform.h"
#include "reports/manufacturedayreport.h"
#include "reports/reportcharts.h"
#include "reports/reportservices.h"
#include "reports/crosstable.h"
#include "reports/showtableform.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordertesting.h"
#include "tests/reports/charttesting.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHash>
#include <QMap>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace {

// Calls back on every event of one type an object receives.
class TEventSpy final : public QObject {
public:
    TEventSpy(QObject *watched, QEvent::Type type, std::function<void()> seen)
        : m_watched(watched), m_type(type), m_seen(std::move(seen))
    {
        m_watched->installEventFilter(this);
    }
    ~TEventSpy() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_watched && event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QPointer<QObject> m_watched;
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

class ReportScreenE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        InstallReportServices(env->context);
        RegisterReportScreens(*env->context.FormFactory);
    }
    void TearDown() override
    {
        for (QPointer<TfrmBaseReport> &report : reports)
            delete report.data();
        reports.clear();
        TOrderScreenFixture::TearDown();
    }

    // Opens the report module as the shell does and waits for its first search to end.
    TfrmBaseReport *OpenReport(const TModuleClass &m)
    {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->OpenModule(m, QString(), &form)) << m.ModuleCode.toStdString();
        auto *report = qobject_cast<TfrmBaseReport *>(form);
        if (!report)
            return nullptr;
        reports << QPointer<TfrmBaseReport>(report);
        EXPECT_TRUE(RunUntil([report] {
            return report->FormIsInitialized &&
                   (!report->btnSearch || report->btnSearch->isHidden() ||
                    report->btnSearch->text().contains(QStringLiteral("\r\n")));
        })) << m.ModuleCode.toStdString();
        return report;
    }
    // The texts of the next report query of the module the stand-in received.
    struct TReceived {
        QString where;
        QString groupBy;
    };
    TReceived NextQuery(int moduleNo)
    {
        const QString line = server->WaitForLine(QStringLiteral("received 14 %1 ").arg(moduleNo));
        static const QRegularExpression form(QStringLiteral("where=\\[(.*)\\] groupby=\\[(.*)\\]$"));
        const QRegularExpressionMatch m = form.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        return {m.captured(1), m.captured(2)};
    }
    static QList<QDate> OrderDates(TClientDataSet &rows)
    {
        QList<QDate> dates;
        const TField *date = rows.FindField(QStringLiteral("OrderDate"));
        if (!date)
            return dates;
        const TBookmark place = rows.GetBookmark();
        for (rows.First(); !rows.Eof(); rows.Next())
            dates << DateOf(date->AsDateTime());
        rows.GotoBookmark(place);
        return dates;
    }
    // Empties the date boxes as the user would (the loaded rows follow at once).
    static void ClearDateBoxes(TfrmBaseReport &report)
    {
        for (TDateTimeEditEh *edit : report.pnlSearch->findChildren<TDateTimeEditEh *>())
            edit->setValue(std::nullopt);
    }

    QList<QPointer<TfrmBaseReport>> reports;
};

} // namespace

TEST_F(ReportScreenE2E, TheSaleReportSendsItsPanelAndGroupByTextsAndShowsTheRows)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    server->Command(QStringLiteral("log-queries on"));
    const TModuleClass &m = module(QStringLiteral("frmReportSaleOrder"));
    TfrmBaseReport *report = OpenReport(m);
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->btnSearch, nullptr);

    // The first show searches this month of the server's clock.
    TReceived first = NextQuery(m.ModuleNo);
    const QRegularExpression thisMonth(
        QStringLiteral("^ and a\\.OrderDate >='2024-06-01[^']*' and a\\.OrderDate <='2024-0(6-30|7-01)[^']*'$"));
    EXPECT_TRUE(thisMonth.match(first.where).hasMatch()) << first.where.toStdString();
    EXPECT_EQ(first.groupBy, QString());
    const int monthRows = report->dtsReport->RecordCount();
    EXPECT_GT(monthRows, 0);
    for (const QDate &d : OrderDates(*report->dtsReport))
        EXPECT_EQ(QDate(d.year(), d.month(), 1), QDate(2024, 6, 1)) << d.toString(Qt::ISODate).toStdString();

    // Without any condition the where text is empty and every month comes.
    ClearDateBoxes(*report);
    report->SearchReport();
    TReceived all = NextQuery(m.ModuleNo);
    EXPECT_EQ(all.where, QString());
    const int allRows = report->dtsReport->RecordCount();
    EXPECT_GE(allRows, monthRows);

    // A month without sales: the server narrows by the dates typed.
    QList<TDateTimeEditEh *> dateBoxes = report->pnlSearch->findChildren<TDateTimeEditEh *>();
    ASSERT_EQ(dateBoxes.size(), 2);
    std::sort(dateBoxes.begin(), dateBoxes.end(), [](const QWidget *a, const QWidget *b) {
        return a->objectName().size() < b->objectName().size();
    });
    dateBoxes[0]->setValue(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    dateBoxes[1]->setValue(QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59)));
    report->SearchReport();
    const TReceived may = NextQuery(m.ModuleNo);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ and a\\.OrderDate >='2024-05-01[^']*' and a\\.OrderDate <='2024-05-31[^']*'$"))
                    .match(may.where)
                    .hasMatch())
        << may.where.toStdString();
    EXPECT_EQ(report->dtsReport->RecordCount(), 0);
    ClearDateBoxes(*report);
    report->SearchReport();
    EXPECT_EQ(NextQuery(m.ModuleNo).where, QString());
    EXPECT_EQ(report->dtsReport->RecordCount(), allRows);

    // The second and fourth group-by boxes: their two field names, joined by ",".
    QList<QCheckBox *> boxes;
    for (QObject *child : report->pnlSummary->children())
        if (auto *box = qobject_cast<QCheckBox *>(child))
            boxes << box;
    ASSERT_GE(boxes.size(), 4);
    boxes[1]->click();
    EXPECT_EQ(NextQuery(m.ModuleNo).groupBy, HelpKeyword(boxes[1]));
    boxes[3]->click();
    const TReceived grouped = NextQuery(m.ModuleNo);
    EXPECT_EQ(grouped.groupBy, HelpKeyword(boxes[1]) + u',' + HelpKeyword(boxes[3]));
    EXPECT_EQ(grouped.where, QString());
    EXPECT_GT(report->dtsReport->RecordCount(), 0);
    EXPECT_LE(report->dtsReport->RecordCount(), allRows);
    boxes[1]->click();
    NextQuery(m.ModuleNo);
    boxes[3]->click();
    EXPECT_EQ(NextQuery(m.ModuleNo).groupBy, QString());
    EXPECT_EQ(report->dtsReport->RecordCount(), allRows);

    // Typing a value of the first row into a text search control narrows the loaded rows to
    // those holding it; a search keeps the narrowing on the rows it brings.
    const TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    QLineEdit *typed = nullptr;
    QString fieldName, value;
    report->dtsReport->First();
    for (TModuleFieldClass *f : fields.TableFields(m.ModuleNo, 1)) {
        if (!f->SearchFlag || f->ControlTypeCode != u"Text" || f->OperatorTypeCode != u"=")
            continue;
        const TField *column = report->dtsReport->FindField(f->FieldName);
        auto *control = qobject_cast<QLineEdit *>(FindModuleFieldControl(report, *f));
        if (column && control && !column->AsString().isEmpty()) {
            typed = control;
            fieldName = f->FieldName;
            value = column->AsString();
            break;
        }
    }
    ASSERT_NE(typed, nullptr) << "no text search field with a value in the rows";
    typed->setText(value);
    EXPECT_TRUE(report->dtsReport->Filtered());
    const int narrowed = report->dtsReport->RecordCount();
    EXPECT_GT(narrowed, 0);
    EXPECT_LT(narrowed, allRows);
    report->SearchReport();
    const TReceived searched = NextQuery(m.ModuleNo);
    EXPECT_TRUE(searched.where.startsWith(QStringLiteral(" and "))) << searched.where.toStdString();
    EXPECT_TRUE(searched.where.contains(value)) << searched.where.toStdString();
    EXPECT_TRUE(report->dtsReport->Filtered());
    EXPECT_EQ(report->dtsReport->RecordCount(), narrowed);
    const TField *column = report->dtsReport->FindField(fieldName);
    ASSERT_NE(column, nullptr);
    for (report->dtsReport->First(); !report->dtsReport->Eof(); report->dtsReport->Next())
        EXPECT_EQ(column->AsString(), value);
    server->Command(QStringLiteral("log-queries off"));

    // Showing again keeps the rows, empties the controls and puts this month back.
    const int kept = report->dtsReport->RecordCount();
    report->hide();
    ShowAndSettle(report);
    EXPECT_EQ(typed->text(), QString());
    EXPECT_EQ(report->dtsReport->RecordCount(), kept);
    QList<TDateTimeEditEh *> again = report->pnlSearch->findChildren<TDateTimeEditEh *>();
    ASSERT_EQ(again.size(), 2);
    for (TDateTimeEditEh *box : again) {
        ASSERT_TRUE(box->value().has_value());
        EXPECT_EQ(box->value()->date().month(), 6);
        EXPECT_EQ(box->value()->date().year(), 2024);
    }
    EXPECT_TRUE(driver.Messages.empty());
}

// The order screen's choice of a parent order goes through the unfinished-orders report in
// select mode: the chosen row's order number comes back, the partner key is copied into the
// new order's master, and the report's rows are closed afterwards.
TEST_F(ReportScreenE2E, AParentOrderIsChosenThroughTheUnfinishedOrdersReport)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &sale = module(QStringLiteral("frmSaleOrder"));
    const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(sale.ParentModuleNo);
    const TModuleClass *unfinished = ctx().Metadata.Modules.GetModuleByNo(sale.UnfinishedParentReportModuleNo);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(unfinished, nullptr);
    QPointer<TfrmBaseReport> shown;
    QString chosen;
    driver.On([&](QWidget *window) {
        auto *report = window->findChild<TfrmBaseReport *>();
        if (!report)
            return false;
        shown = report;
        // Wait for its first search, then take the first row.
        if (!report->dtsReport->Active() || report->btnSearch->text().indexOf(u'\r') < 0)
            return true;
        if (report->dtsReport->IsEmpty()) {
            window->close();
            return true;
        }
        report->dtsReport->First();
        chosen = report->dtsReport->FieldByName(QStringLiteral("OrderNo")).AsString();
        report->btnSelect->click();
        return true;
    });
    QString orderNo, keyText;
    const bool selected = SelectModuleFieldValue(ctx(), *parent, unfinished->ModuleCode, 0, 1, orderNo, QString(),
                                                 nullptr, keyText);
    ASSERT_NE(shown.data(), nullptr);
    reports << shown;
    ASSERT_FALSE(chosen.isEmpty()) << "the report listed no unfinished parent order";
    EXPECT_TRUE(selected);
    EXPECT_EQ(orderNo, chosen);
    EXPECT_TRUE(shown->CanSelect);
    EXPECT_FALSE(shown->dtsReport->Active());
}

// In the chooser's own window the report keeps its keys: F7 ("选择 (F7)") takes the current
// row as the parent order.
TEST_F(ReportScreenE2E, F7ChoosesTheParentOrderInTheChoosersWindow)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &sale = module(QStringLiteral("frmSaleOrder"));
    const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(sale.ParentModuleNo);
    const TModuleClass *unfinished = ctx().Metadata.Modules.GetModuleByNo(sale.UnfinishedParentReportModuleNo);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(unfinished, nullptr);
    QPointer<TfrmBaseReport> shown;
    QString chosen, caption;
    bool pressed = false;
    driver.On([&](QWidget *window) {
        auto *report = window->findChild<TfrmBaseReport *>();
        if (!report)
            return false;
        shown = report;
        if (!report->dtsReport->Active() || report->btnSearch->text().indexOf(u'\r') < 0)
            return true;
        if (pressed)
            return true;
        pressed = true;
        if (report->dtsReport->IsEmpty()) {
            window->close();
            return true;
        }
        report->dtsReport->Last();
        chosen = report->dtsReport->FieldByName(QStringLiteral("OrderNo")).AsString();
        caption = report->btnSelect->text();
        QApplication::setActiveWindow(window);
        PressKey(window, Qt::Key_F7);
        return true;
    });
    QString orderNo, keyText;
    const bool selected = SelectModuleFieldValue(ctx(), *parent, unfinished->ModuleCode, 0, 1, orderNo, QString(),
                                                 nullptr, keyText);
    ASSERT_NE(shown.data(), nullptr);
    reports << shown;
    ASSERT_FALSE(chosen.isEmpty()) << "the report listed no unfinished parent order";
    EXPECT_EQ(caption, QStringLiteral("选择 (F7)"));
    EXPECT_TRUE(selected);
    EXPECT_EQ(orderNo, chosen);
}

// At 1366 x 768 the sale report's chart strip under its rows leaves the line chart a plot
// area a reader can follow (its labels whole), and the pie beside it keeps its square.
TEST_F(ReportScreenE2E, TheChartStripHasAReadableHeightAt1366)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportSaleOrder")));
    ASSERT_NE(report, nullptr);
    report->resize(1366 - 16, 768 - 160); // the work area of the main window at 1366 x 768
    report->SearchReport();
    QCoreApplication::processEvents();
    ASSERT_FALSE(report->pnlChart->isHidden()) << "the search drew no chart";
    EXPECT_GE(report->pnlChart->height(), report->height() / 4);
    EXPECT_GE(report->ReportChartLine->chart()->plotArea().height(), 60);
    EXPECT_EQ(report->ReportChartPie->width(), report->ReportChartPie->height());
    EXPECT_EQ(report->ReportChartPie->height(), report->pnlChart->height());
}

// The chart strip under the sale report's rows is hidden until a search draws its chart,
// and the screen has taken the main window's width by then: from its first showing and
// across every resize, the line chart runs from the left edge to the pie and the pie ends
// at the screen's right edge.
TEST_F(ReportScreenE2E, TheChartStripSpansTheScreenAcrossResizes)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportSaleOrder")));
    ASSERT_NE(report, nullptr);
    ASSERT_FALSE(report->pnlChart->isHidden()) << "the first search drew no chart";
    const int built = 1004; // the width the screen is made at, before the main window holds it
    EXPECT_GT(report->width(), built);
    const auto expectSpans = [report](const char *when) {
        SCOPED_TRACE(when);
        const QWidget *pie = report->ReportChartPie;
        EXPECT_EQ(pie->mapTo(report, QPoint(pie->width() - 1, 0)).x(), report->contentsRect().right());
        EXPECT_EQ(pie->width(), pie->height());
        EXPECT_EQ(report->LineChartPanel->mapTo(report, QPoint(0, 0)).x(), report->contentsRect().left());
        EXPECT_EQ(report->LineChartPanel->geometry().right() + 1, pie->x());
    };
    expectSpans("as opened in the main window");
    for (const int width : {1600, 1100}) {
        report->resize(width, report->height());
        QCoreApplication::processEvents();
        expectSpans(width == 1600 ? "wider" : "narrower");
    }
}

// The demo's month with sale orders on every one of its days.
class ReportScreenDaysE2E : public ReportScreenE2E {
protected:
    QStringList ServerArguments() const override
    {
        return {QStringLiteral("--scale"), QStringLiteral("saleorders=60")};
    }
};

// The sale report over June by day at 1366 x 768: its chart names only as many days as fit
// the strip, evenly spaced from the first, each whole; the window made narrower, the days
// are named again, fewer of them.
TEST_F(ReportScreenDaysE2E, TheChartNamesOnlyTheDaysThatFitWholeAndNamesThemAgainWhenNarrower)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportSaleOrder")));
    ASSERT_NE(report, nullptr);
    report->resize(1366 - 16, 768 - 160);
    for (QCheckBox *box : report->pnlSummary->findChildren<QCheckBox *>())
        if (QStringList({"OrderYear", "OrderMonth", "OrderDay"}).contains(HelpKeyword(box)))
            box->click();
    EXPECT_EQ(report->LastGroupByText(), QStringLiteral("OrderYear,OrderMonth,OrderDay"));
    ASSERT_FALSE(report->pnlChart->isHidden()) << "the search drew no chart";
    const TChartModel *model = FindChartModel(report->ReportChartLine);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->Series.empty());
    QStringList days;
    for (const TChartPoint &point : model->Series[0].Points)
        days << point.Label;
    ASSERT_EQ(days.size(), 30) << days.join(u' ').toStdString();
    // As the grid writes the date of the first of June.
    EXPECT_EQ(days.first(), QStringLiteral("2024-06-01"));

    SettleChart();
    qsizetype wide = 0;
    {
        SCOPED_TRACE("1366");
        ExpectNamesFitThePlot(report->ReportChartLine, days, wide);
    }
    EXPECT_LT(wide, days.size());
    report->resize(800, 768 - 160);
    SettleChart();
    qsizetype narrow = 0;
    {
        SCOPED_TRACE("800");
        ExpectNamesFitThePlot(report->ReportChartLine, days, narrow);
    }
    EXPECT_LT(narrow, wide);
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(ReportScreenE2E, TheWarehouseReportListsItsMovementsInAscendingDate)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportWarehouse")));
    ASSERT_NE(report, nullptr);
    ClearDateBoxes(*report);
    report->SearchReport();
    const QList<QDate> dates = OrderDates(*report->dtsReport);
    ASSERT_GT(dates.size(), 1);
    EXPECT_TRUE(std::is_sorted(dates.cbegin(), dates.cend()));
    EXPECT_NE(dates.first(), dates.last());

    // The stock list opens the report preset to one goods item in one warehouse.
    TClientDataSet &rows = *report->dtsReport;
    rows.First();
    const QString warehouseName = rows.FieldByName(QStringLiteral("WarehouseName")).AsString();
    const int warehouseNo = rows.FieldByName(QStringLiteral("WarehouseNo")).AsInteger();
    const QString goodsName = rows.FieldByName(QStringLiteral("GoodsName")).AsString();
    const int goodsNo = rows.FieldByName(QStringLiteral("GoodsNo")).AsInteger();
    int expected = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("WarehouseNo")).AsInteger() == warehouseNo &&
            rows.FieldByName(QStringLiteral("GoodsNo")).AsInteger() == goodsNo)
            ++expected;
    ASSERT_GT(expected, 0);
    OpenWarehouseReportForGoods(ctx(), warehouseNo, warehouseName, goodsNo, goodsName);
    EXPECT_EQ(rows.RecordCount(), expected);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        EXPECT_EQ(rows.FieldByName(QStringLiteral("WarehouseNo")).AsInteger(), warehouseNo);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("GoodsNo")).AsInteger(), goodsNo);
    }
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(ReportScreenE2E, EveryReportModuleOfTheDemoOpensAndSearches)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QList<const TModuleClass *> modules;
    for (const std::unique_ptr<TModuleClass> &m : ctx().Metadata.Modules.Items())
        if (m && m->ModuleTypeCode == u"Report")
            modules << m.get();
    ASSERT_EQ(modules.size(), 37);
    // The reports that need an input before they ask the server say so instead: the
    // suggestions their day counts (none stored yet), the balance sheet its period once the
    // date boxes are emptied.
    const QHash<QString, QString> expectedHints = {
        {QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion"), QStringLiteral("请填写【最近销售天数】。")},
        {QStringLiteral("frmReportInventoryChangeAndAllocationSuggestion"), QStringLiteral("请填写【最近销售天数】。")},
        {QStringLiteral("frmReportStatementOfFinancialPosition"), QStringLiteral("请填写【单据日期】。")},
    };
    for (const TModuleClass *m : modules) {
        SCOPED_TRACE(m->ModuleCode.toStdString());
        const size_t messagesBefore = driver.Messages.size();
        TfrmBaseReport *report = OpenReport(*m);
        ASSERT_NE(report, nullptr) << "not a report screen";
        EXPECT_EQ(report->MP, m);
        if (report->btnSearch && !report->btnSearch->isHidden()) {
            ClearDateBoxes(*report);
            report->SearchReport();
            EXPECT_TRUE(report->btnSearch->text().endsWith(u's'));
        }
        for (size_t i = messagesBefore; i < driver.Messages.size(); ++i)
            if (driver.Messages[i].title != expectedHints.value(m->ModuleCode))
                ADD_FAILURE() << "message: " << driver.Messages[i].title.toStdString();
        report->close();
    }
}

// A double-click on a sale report's row opens the order behind it (a sale order or a return)
// in the order screen of the row's own module.
TEST_F(ReportScreenE2E, ADoubleClickOnAReportRowOpensItsOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportSaleOrder")));
    ASSERT_NE(report, nullptr);
    TClientDataSet &rows = *report->dtsReport;
    ASSERT_GT(rows.RecordCount(), 1);
    rows.Last();
    const QString orderNo = rows.FieldByName(QStringLiteral("OrderNo")).AsString();
    ASSERT_FALSE(orderNo.isEmpty());
    const int moduleNo = rows.FieldByName(QStringLiteral("ModuleNo")).AsInteger();
    const TField *orderNoField = rows.FindField(QStringLiteral("OrderNo"));
    report->dbgReport->setCurrentIndex(
        report->dbgReport->model()->index(rows.CurrentViewPos(), orderNoField->Index()));
    const TfrmBaseReport::TCellAction action = report->OpenFromGridCell();
    EXPECT_TRUE(action == TfrmBaseReport::TCellAction::OpenOrder || action == TfrmBaseReport::TCellAction::Detail);
    // The report lists sale orders and their returns: the row names its own module.
    const TModuleClass *orderModule = ctx().Metadata.Modules.GetModuleByNo(moduleNo);
    ASSERT_NE(orderModule, nullptr);
    auto *order = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(orderModule->ModuleCode));
    ASSERT_NE(order, nullptr) << "no order screen opened";
    screens << QPointer<TfrmBaseOrder>(order);
    ASSERT_TRUE(RunUntil([&] {
        return order->dtsMain && order->dtsMain->Active() && !order->dtsMain->IsEmpty() &&
               order->dtsMain->FieldByName(QStringLiteral("OrderNo")).AsString() == orderNo;
    }));
    EXPECT_FALSE(order->IsShowingOrderList);
    EXPECT_TRUE(driver.Messages.empty());
}

// A suggestion report is worked in its grid: rows are ticked and the supplier may be changed
// before orders are made, and its select button generates the orders. Any other report only
// lets rows be ticked.
TEST_F(ReportScreenE2E, TheSuggestionReportsGridTakesTicksAndItsButtonGenerates)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *suggestion = OpenReport(module(QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion")));
    ASSERT_NE(suggestion, nullptr);
    ASSERT_NE(suggestion->btnSelect, nullptr);
    EXPECT_FALSE(suggestion->btnSelect->isHidden());
    EXPECT_TRUE(suggestion->btnSelect->text().startsWith(QStringLiteral("生成【"))) << suggestion->btnSelect->text().toStdString();
    TDBGridEh *grid = suggestion->dbgReport;
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isReadOnly());
    const int checked = grid->findColumn(QStringLiteral("CheckedFlag"));
    ASSERT_GE(checked, 0);
    EXPECT_FALSE(grid->columns().at(checked).readOnly);
    const int supplier = grid->findColumn(QStringLiteral("SupplierName"));
    ASSERT_GE(supplier, 0);
    EXPECT_TRUE(grid->columns().at(supplier).editButton);

    TfrmBaseReport *sales = OpenReport(module(QStringLiteral("frmReportSaleOrder")));
    ASSERT_NE(sales, nullptr);
    for (const TColumnEh &c : sales->dbgReport->columns())
        EXPECT_TRUE(c.readOnly || c.fieldName == QStringLiteral("CheckedFlag")) << c.fieldName.toStdString();
}

// The unpaid purchase receipts: supplier S005's purchase order 2406140001 was paid 600.00
// ahead; its receipts 2406150001 (1,000.00, 15 June) and 2406170001 (500.00, 17 June) share
// that payment in order, so the first takes the 600 and stays 400 open, the second takes
// nothing and stays 500 open. Receipt 2406060001 (11,000.00, less its audited return of
// 110.00: 10,890.00) has 5,000.00 paid on its order 2406030001 and is paid S003's 4,000.00
// that name no order (2401150001): 1,890.00 open. Each receipt shows the same share and open
// amount whatever period is searched, also a period that holds only some of its order's
// receipts.
TEST_F(ReportScreenE2E, AnUnpaidRowsShareDoesNotDependOnThePeriodSearched)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportPurchaseOrderPaymentUnfinished")));
    ASSERT_NE(report, nullptr);
    QList<TDateTimeEditEh *> dateBoxes = report->pnlSearch->findChildren<TDateTimeEditEh *>();
    ASSERT_EQ(dateBoxes.size(), 2);
    std::sort(dateBoxes.begin(), dateBoxes.end(), [](const QWidget *a, const QWidget *b) {
        return a->objectName().size() < b->objectName().size();
    });
    // Each receipt as "share / open" ("-" for a covered row), in the rows' order.
    const auto rows = [report] {
        QStringList out;
        TClientDataSet &ds = *report->dtsReport;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const TField &open = ds.FieldByName(QStringLiteral("UnFinishAmount"));
            out << ds.FieldByName(QStringLiteral("OrderNo")).AsString() + QStringLiteral(": ") +
                       ds.FieldByName(QStringLiteral("ParentOrderFinishAmount")).AsCurrency().toString() +
                       QStringLiteral(" / ") + (open.IsNull() ? QStringLiteral("-") : open.AsCurrency().toString());
        }
        return out;
    };
    // The open amount's column is shown: the server sends the column empty, the screen fills it.
    const auto openColumnShown = [report] {
        for (const TColumnEh &column : report->dbgReport->columns())
            if (column.fieldName == QStringLiteral("UnFinishAmount"))
                return column.visible;
        return false;
    };
    const struct {
        QDate from, to;
        QStringList expected;
    } periods[] = {
        // This month, as the screen opens.
        {QDate(2024, 6, 1), QDate(2024, 6, 30),
         {QStringLiteral("2406060001: 5000 / 1890"), QStringLiteral("2406150001: 600 / 400"),
          QStringLiteral("2406170001: 0 / 500")}},
        // The second half of June holds the second receipt of 2406140001 only.
        {QDate(2024, 6, 16), QDate(2024, 6, 30), {QStringLiteral("2406170001: 0 / 500")}},
        // The first half holds its first receipt only.
        {QDate(2024, 6, 1), QDate(2024, 6, 15),
         {QStringLiteral("2406060001: 5000 / 1890"), QStringLiteral("2406150001: 600 / 400")}},
    };
    EXPECT_EQ(rows(), periods[0].expected);
    EXPECT_TRUE(openColumnShown());
    for (const auto &period : periods) {
        SCOPED_TRACE(period.from.toString(Qt::ISODate).toStdString() + " .. " +
                     period.to.toString(Qt::ISODate).toStdString());
        dateBoxes[0]->setValue(QDateTime(period.from, QTime(0, 0)));
        dateBoxes[1]->setValue(QDateTime(period.to, QTime(23, 59, 59)));
        report->SearchReport();
        EXPECT_EQ(rows(), period.expected);
        EXPECT_TRUE(openColumnShown());
    }
    EXPECT_TRUE(driver.Messages.empty());
}
// 销售出库报表 of June, by hand from the seed: six sales deliveries (one of them, 2406160001,
// not yet audited: 3 rows of G003 x 10 at 88.00) and one return, 18 rows, 133 pieces and
// 8,661.00 in all. Grouped by 客户 and 商品编号 they make 7 groups:
//   上海衣尚贸易有限公司  G001 60 + 1 returned = 61, G003 8 + 30 = 38
//   苏州美衣服饰商行      G002 2, G005 7, G001 8 + 2 = 10, G003 12
//   宁波海曙华联商场      G002 3
// The group of G001 for 上海衣尚 has rows of two dates (12 and 19 June): with a start date
// typed in the panel it stays all the same, and the grouped grid's two key columns offer the
// cross table of the groups.
TEST_F(ReportScreenE2E, AGroupedSearchKeepsEveryGroupAndOffersTheCrossTable)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportSaleOrder")));
    ASSERT_NE(report, nullptr);
    TClientDataSet &rows = *report->dtsReport;
    TDBGridEh &grid = *report->dbgReport;
    QList<TDateTimeEditEh *> dateBoxes = report->pnlSearch->findChildren<TDateTimeEditEh *>();
    ASSERT_EQ(dateBoxes.size(), 2);
    std::sort(dateBoxes.begin(), dateBoxes.end(), [](const QWidget *a, const QWidget *b) {
        return a->objectName().size() < b->objectName().size();
    });
    // A start date typed (every sale of June is later): the loaded rows are narrowed by it at
    // once.
    dateBoxes[0]->setValue(QDateTime(QDate(2024, 6, 5), QTime(0, 0)));
    EXPECT_TRUE(rows.Filtered());
    const auto footer = [&grid](const char *field) -> std::optional<TCurrency> {
        const int column = grid.findColumn(QLatin1String(field));
        if (column < 0)
            return std::nullopt;
        return TCurrency::fromString(grid.footerText(column).remove(u',').trimmed());
    };
    EXPECT_EQ(rows.RecordCount(), 18);
    EXPECT_EQ(footer("Quantity"), TCurrency::fromString(QStringLiteral("133")));
    EXPECT_EQ(footer("Amount"), TCurrency::fromString(QStringLiteral("8661")));

    QCheckBox *customer = nullptr;
    QCheckBox *goodsCode = nullptr;
    for (QCheckBox *box : report->pnlSummary->findChildren<QCheckBox *>()) {
        if (box->text() == QStringLiteral("客户"))
            customer = box;
        else if (box->text() == QStringLiteral("商品编号"))
            goodsCode = box;
    }
    ASSERT_NE(customer, nullptr);
    ASSERT_NE(goodsCode, nullptr);
    customer->click();
    goodsCode->click();
    EXPECT_EQ(report->LastGroupByText(), QStringLiteral("CustomerName,GoodsCode"));
    // The server narrowed the rows by the typed date already; the groups are not narrowed again.
    EXPECT_TRUE(report->LastWhereText().contains(QStringLiteral("2024-06-05")));
    EXPECT_FALSE(rows.Filtered());
    QStringList groups;
    for (rows.First(); !rows.Eof(); rows.Next())
        groups << rows.FieldByName(QStringLiteral("CustomerName")).AsString() + u'|' +
                      rows.FieldByName(QStringLiteral("GoodsCode")).AsString() + u'|' +
                      rows.FieldByName(QStringLiteral("Quantity")).AsCurrency().toString();
    groups.sort();
    QStringList expectedGroups{
        QStringLiteral("上海衣尚贸易有限公司|G001|61"), QStringLiteral("上海衣尚贸易有限公司|G003|38"),
        QStringLiteral("苏州美衣服饰商行|G002|2"),     QStringLiteral("苏州美衣服饰商行|G005|7"),
        QStringLiteral("苏州美衣服饰商行|G001|10"),    QStringLiteral("苏州美衣服饰商行|G003|12"),
        QStringLiteral("宁波海曙华联商场|G002|3"),
    };
    expectedGroups.sort();
    EXPECT_EQ(groups, expectedGroups) << groups.join(u' ').toStdString();
    // The grouped totals are the ungrouped footer's.
    EXPECT_EQ(footer("Quantity"), TCurrency::fromString(QStringLiteral("133")));
    EXPECT_EQ(footer("Amount"), TCurrency::fromString(QStringLiteral("8661")));

    // Exactly the two grouped columns are the keys: the table button is offered, and the
    // table of the quantities has the grid's totals.
    QStringList keyColumns;
    for (const TColumnEh &c : grid.columns()) {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(report->MP->ModuleNo, 1, c.fieldName);
        if (c.visible && f && !f->SumFlag)
            keyColumns << c.fieldName;
    }
    EXPECT_EQ(keyColumns, (QStringList{QStringLiteral("CustomerName"), QStringLiteral("GoodsCode")}))
        << keyColumns.join(u' ').toStdString();
    rows.First();
    grid.setCurrentIndex(grid.model()->index(rows.CurrentViewPos(), rows.FieldByName(QStringLiteral("Quantity")).Index()));
    ASSERT_NE(report->btnViewAsTable, nullptr);
    EXPECT_FALSE(report->btnViewAsTable->isHidden());
    std::vector<QStringList> table;
    QString title;
    driver.On([&](QWidget *window) {
        auto *form = qobject_cast<TfrmShowTable *>(window);
        if (!form)
            return false;
        title = form->windowTitle();
        for (int r = 0; r < form->GridCells->RowCount(); ++r) {
            QStringList line;
            for (int c = 0; c < form->GridCells->ColCount(); ++c)
                line << form->GridCells->Cells(c, r);
            table.push_back(line);
        }
        form->reject();
        return true;
    });
    report->btnViewAsTable->click();
    EXPECT_EQ(title, QStringLiteral("数量"));
    ASSERT_EQ(table.size(), 5u); // titles, three customers, totals
    QMap<QString, QString> rowTotals, columnTotals;
    for (size_t r = 1; r < table.size(); ++r)
        rowTotals[table[r].first()] = table[r].last();
    for (int c = 1; c < table.front().size(); ++c)
        columnTotals[table.front().at(c)] = table.back().at(c);
    EXPECT_EQ(rowTotals, (QMap<QString, QString>{{QStringLiteral("上海衣尚贸易有限公司"), QStringLiteral("99")},
                                                 {QStringLiteral("苏州美衣服饰商行"), QStringLiteral("31")},
                                                 {QStringLiteral("宁波海曙华联商场"), QStringLiteral("3")},
                                                 {QStringLiteral("合计"), QStringLiteral("133")}}));
    EXPECT_EQ(columnTotals, (QMap<QString, QString>{{QStringLiteral("G001"), QStringLiteral("71")},
                                                    {QStringLiteral("G002"), QStringLiteral("5")},
                                                    {QStringLiteral("G003"), QStringLiteral("50")},
                                                    {QStringLiteral("G005"), QStringLiteral("7")},
                                                    {QStringLiteral("合计"), QStringLiteral("133")}}));
    EXPECT_EQ(TCurrency::fromString(table.back().last()), footer("Quantity"));
    EXPECT_TRUE(driver.Messages.empty());
}

// The progress windows as main() installs them before the start-up takes its first window;
// they go while the application still stands, whatever way the test ends.
struct TPublicProgressWindows {
    TPublicProgressWindows()
    {
        FreeProgressBarPool();
        InstallPublicProgressBar();
    }
    ~TPublicProgressWindows()
    {
        SetProgressWindowFactory({});
        FreeProgressBarPool();
    }
};

// What the user sees of a long search: a window (the call's waiting box or the progress
// window) from before the rows arrive until they are painted, also through the work on the
// reply after the call's box has gone. The wiring is the program's (the main window installs
// the indicator, main() the progress window); the threshold is set to nothing so that the
// window shows at the first point it could, without a second of waiting.
TEST_F(ReportScreenE2E, ALongSearchShowsAWindowBeforeItsRowsAndKeepsItUntilTheyArePainted)
{
    const TPublicProgressWindows progressWindows;
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &m = module(QStringLiteral("frmReportSaleOrder"));
    TfrmBaseReport *report = OpenReport(m);
    ASSERT_NE(report, nullptr);
    TCallWaitingIndicator *indicator = CallWaitingIndicator();
    ASSERT_NE(indicator, nullptr) << "the main window installs the indicator";
    // A month without sales shows no rows; the search below, over every date, brings rows
    // the grid has not shown yet.
    QList<TDateTimeEditEh *> dateBoxes = report->pnlSearch->findChildren<TDateTimeEditEh *>();
    ASSERT_EQ(dateBoxes.size(), 2);
    for (TDateTimeEditEh *edit : dateBoxes)
        edit->setValue(QDateTime(QDate(2024, 5, edit == dateBoxes.front() ? 1 : 31), QTime(12, 0)));
    report->SearchReport();
    const int monthRows = report->dtsReport->RecordCount();
    ASSERT_EQ(monthRows, 0);
    QCoreApplication::processEvents();
    ClearDateBoxes(*report);

    const auto windowShows = [indicator] {
        auto *window = dynamic_cast<QWidget *>(indicator->WorkWindow());
        return window && window->isVisible();
    };
    const auto boxShows = [indicator] { return indicator->Box() && indicator->Box()->isVisible(); };
    struct TPaint {
        int rows;
        bool window, box;
    };
    std::vector<TPaint> paints;
    TEventSpy spy(report->dbgReport->viewport(), QEvent::Paint, [&] {
        paints.push_back({report->dbgReport->model() ? report->dbgReport->model()->rowCount() : 0, windowShows(),
                          boxShows()});
    });
    struct TFirstShown {
        bool seen = false;
        size_t paintsBefore = 0;
        bool rowsLoaded = false;
        QString caption;
    } first;
    const auto shown = [&](const QString &caption) {
        if (first.seen)
            return;
        // The earlier search's rows (none) stay until the new ones replace them.
        first = {true, paints.size(), report->dtsReport->Active() && report->dtsReport->RecordCount() > monthRows,
                 caption};
    };
    indicator->OnBoxShown = [&](TfrmCallWaiting &box) { shown(box.windowTitle()); };
    indicator->OnWorkWindowShown = [&](TProgressWindow &window) { shown(window.Caption()); };
    LongWorkShowAfterMs() = 0;
    report->SearchReport();
    LongWorkShowAfterMs() = LongWorkDefaultShowAfterMs;
    indicator->OnBoxShown = nullptr;
    indicator->OnWorkWindowShown = nullptr;

    const int allRows = report->dtsReport->RecordCount();
    ASSERT_GT(allRows, monthRows) << "the demo's sales lie in more than this month";
    ASSERT_TRUE(first.seen) << "nothing showed during the search";
    EXPECT_FALSE(first.rowsLoaded) << "the window showed only once the rows were loaded";
    for (size_t i = 0; i < first.paintsBefore; ++i)
        EXPECT_NE(paints[i].rows, allRows) << "the new rows were painted before anything showed";
    EXPECT_FALSE(first.caption.isEmpty());
    // The rows were painted while the progress window still showed, the call's box gone.
    const auto painted = std::find_if(paints.begin(), paints.end(), [&](const TPaint &p) { return p.rows == allRows; });
    ASSERT_NE(painted, paints.end()) << "the search did not paint its rows";
    EXPECT_TRUE(painted->window) << "the window went before the rows were painted";
    EXPECT_FALSE(painted->box);
    // And it is gone once they are.
    EXPECT_EQ(indicator->WorkWindow(), nullptr);
    EXPECT_FALSE(windowShows());
    EXPECT_FALSE(boxShows());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(driver.Messages.empty());
}

// Opening a screen is one action from the click: whichever step takes the time (building the
// screen, loading the base data its references read), a window names the screen being loaded.
// The threshold is set to nothing so that the window shows at the first point it could.
TEST_F(ReportScreenE2E, OpeningAScreenIsOneLongActionNamedAfterIt)
{
    const TPublicProgressWindows progressWindows;
    ASSERT_NO_FATAL_FAILURE(Start());
    TCallWaitingIndicator *indicator = CallWaitingIndicator();
    ASSERT_NE(indicator, nullptr) << "the main window installs the indicator";
    QStringList windows;
    indicator->OnWorkWindowShown = [&](TProgressWindow &window) { windows << window.Caption(); };
    LongWorkShowAfterMs() = 0;
    const TModuleClass &m = module(QStringLiteral("frmReportWarehouse"));
    TModuleForm *form = nullptr;
    const bool opened = ctx().Forms->OpenModule(m, QString(), &form);
    LongWorkShowAfterMs() = LongWorkDefaultShowAfterMs;
    indicator->OnWorkWindowShown = nullptr;
    ASSERT_TRUE(opened);
    if (auto *report = qobject_cast<TfrmBaseReport *>(form))
        reports << QPointer<TfrmBaseReport>(report);
    ASSERT_FALSE(windows.isEmpty()) << "nothing showed while the screen was built";
    EXPECT_EQ(windows.front(), QStringLiteral("加载【出入库报表】..."));
    // Gone once the screen stands.
    EXPECT_EQ(indicator->WorkWindow(), nullptr);
    EXPECT_EQ(LongWorkElapsedMs(), -1);
}

// The day report's panel shows the goods' yes/no keys as words, as the grids show such a
// flag, never as "True"/"False": the demo's manufactured T-shirt G001 keeps neither unique
// codes nor a shelf life.
TEST_F(ReportScreenE2E, TheDayReportsPanelShowsYesNoKeysAsWords)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportGoodsManufactureOrderDay")));
    ASSERT_NE(report, nullptr);
    const auto keyText = [report](const char *field) {
        auto *edit = FindOwnedComponentAs<QLineEdit>(
            report, DayReportEditName(DayReportPanelName(1), QString::fromLatin1(field)));
        return edit ? edit->text() : QStringLiteral("<no box>");
    };
    ASSERT_EQ(keyText("GoodsCode"), QStringLiteral("G001"));
    EXPECT_EQ(keyText("UniqueCodeEnabled"), QStringLiteral("否"));
    EXPECT_EQ(keyText("ShelfLifeEnabled"), QStringLiteral("否"));
    EXPECT_TRUE(driver.Messages.empty());
}

// The stand-in stopping a statement at its time limit of 300 ms.
class ReportScreenTimeLimitE2E : public ReportScreenE2E {
protected:
    QStringList ServerArguments() const override
    {
        return {QStringLiteral("--query-time-limit"), QStringLiteral("300")};
    }
};

// A search whose statement the stand-in stops shows the server's error and leaves the screen
// as it was: the earlier search's rows and its charts.
TEST_F(ReportScreenTimeLimitE2E, ASearchTheServerStoppedKeepsTheRowsAndChartsShown)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseReport *report = OpenReport(module(QStringLiteral("frmReportSaleOrder")));
    ASSERT_NE(report, nullptr);
    for (QCheckBox *box : report->pnlSummary->findChildren<QCheckBox *>())
        if (HelpKeyword(box) == u"OrderDay")
            box->click();
    ASSERT_TRUE(report->dtsReport->Active());
    const int rows = report->dtsReport->RecordCount();
    ASSERT_GT(rows, 0);
    ASSERT_FALSE(report->pnlChart->isHidden()) << "the search drew no chart";
    const TChartModel *model = FindChartModel(report->ReportChartLine);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->Series.empty());
    const size_t points = model->Series[0].Points.size();
    ASSERT_GT(points, 0u);
    ASSERT_TRUE(driver.Messages.empty());

    // A condition of the screen that holds the server past its limit: ten copies of the goods
    // table read in full.
    QStringList tables, codes;
    for (int i = 1; i <= 10; ++i) {
        tables << QStringLiteral("Goods g%1").arg(i);
        codes << QStringLiteral("g%1.GoodsCode").arg(i);
    }
    report->strPrivateFixedSQLCondition =
        QStringLiteral("exists (select 1 from %1 where %2 = 'no such code')")
            .arg(tables.join(QStringLiteral(", ")), codes.join(QStringLiteral(" + ")));
    report->btnSearch->click();
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_TRUE(driver.Messages[0].title.contains(QStringLiteral("time limit")) ||
                driver.Messages[0].detail.contains(QStringLiteral("time limit")))
        << driver.Messages[0].title.toStdString();
    driver.Messages.clear();

    EXPECT_TRUE(report->dtsReport->Active());
    EXPECT_EQ(report->dtsReport->RecordCount(), rows);
    EXPECT_EQ(report->dbgReport->model()->rowCount(), rows);
    EXPECT_FALSE(report->pnlChart->isHidden());
    model = FindChartModel(report->ReportChartLine);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->Series.empty());
    EXPECT_EQ(model->Series[0].Points.size(), points);
    EXPECT_EQ(report->LastGroupByText(), QStringLiteral("OrderDay"));
}
