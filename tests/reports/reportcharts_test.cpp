// The charts of the report rows: the chart model (series kept between searches, colours by
// index, labels adding up in order of first appearance), the statistics and label fields
// read from the module's fields, the finance fields kept from employees who may not see
// them, the Qt series drawn from the model, and the enlarged copy a double-click opens.
#include "reports/reportcharts.h"

#include "foundation/widgets/controlfactory.h"
#include "metadata/core/modulefieldclass.h"
#include "reports/reportservices.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/reports/charttesting.h"
#include "tests/shell/shelltesting.h"

#include <QBarSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDateTime>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QScreen>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

using namespace CacheFixture;

// Module number of the sales report that most tests use. SetUp registers its fields in the order
// OrderMonth, Quantity, StatisticsQuantity, GoodsName, Amount, CostAmount, with CostAmount as the
// only finance field, so its statistics fields come out as Quantity, Amount, CostAmount.
constexpr int SaleReportNo = 7101;    // OrderMonth rows, three statistics fields
// Its five sum fields A1 to A5 give a chart five series, so a later search with fewer statistics
// fields shows which series are kept.
constexpr int WideReportNo = 7102;    // five statistics fields
// Only StatisticsQuantity and StatisticsAmount carry SumFlag, and GetStatisticsFields leaves both
// out, so this report has no statistics field and every chart fill on it fails.
constexpr int CountersOnlyNo = 7103;  // only the two counters carry SumFlag
// Region and Customer are its grouping fields. Rows that lack Region fall back to Customer for
// their labels.
constexpr int GroupedReportNo = 7104; // no date fields: grouping fields label the points
// Nine sum fields S1 to S9, one more than the colour table holds, so the ninth series wraps back
// to the first colour.
constexpr int NineFieldsNo = 7105;

// One registry field as addFields writes it: the caption goes to FieldCaption and the three flags
// to SumFlag, GroupByFlag and FinanceFieldFlag. The defaults make a plain field with no flag set.
struct TFieldRow {
    const char *name;
    const char *caption;
    bool sum = false;
    bool groupBy = false;
    bool finance = false;
};

// "label=value" of every point of a model series.
QStringList pointsOf(const TChartSeries &series)
{
    // QString::number prints 7.0 as "7" and 5.75 as "5.75", so the expected lists can write whole
    // sums without decimals.
    QStringList out;
    for (const TChartPoint &p : series.Points)
        out << p.Label + u'=' + QString::number(p.Value);
    return out;
}

// Series titles in model order. Tests use them to check which statistics fields became series, and
// in which order.
QStringList titlesOf(const TChartModel &model)
{
    QStringList out;
    for (const TChartSeries &s : model.Series)
        out << s.Title;
    return out;
}

// Active flags in model order. A false flag marks a series kept from an earlier fill that the
// latest fill did not use.
QList<bool> activeOf(const TChartModel &model)
{
    QList<bool> out;
    for (const TChartSeries &s : model.Series)
        out << s.Active;
    return out;
}

// The y values of a drawn line series.
QList<double> valuesOf(const QAbstractSeries *series)
{
    // Bar and pie series make the cast return null, so they give an empty list rather than values.
    QList<double> out;
    if (auto *line = qobject_cast<const QLineSeries *>(series))
        for (const QPointF &p : line->points())
            out << p.y();
    return out;
}

// A double-click on the chart as the mouse gives it: to the view's viewport.
void doubleClick(QChartView *view)
{
    // A fixed spot inside the viewport. Its global position is computed so that each event carries
    // both coordinates, as real mouse input does.
    const QPointF at(20, 20);
    const QPointF global = view->viewport()->mapToGlobal(at);
    // Press, release, double-click, release is the sequence a real double-click produces. The
    // events go to the viewport because a QChartView, like any QGraphicsView, takes its mouse
    // input there.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The releases report no button held; the press and the double-click report the left
        // button held.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        // sendEvent delivers at once, so any handler, including a modal window it opens, runs
        // before this call returns.
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
}

// Each test gets a fresh shell context whose metadata holds the five report modules, plus a
// four-row sales data set. Tests may replace both through define.
class ReportChartsTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new context per test keeps metadata edits, such as finance flags or a module's finance
        // list, from reaching the next test.
        env = std::make_unique<TShellTestContext>();
        // Finance fields start visible. The finance test turns the permission off to see them
        // leave the statistics list.
        env->context.State.CanViewFinanceFields = true;
        TModuleMetadata &md = env->context.Metadata;
        // Each module is registered under the code "frmReport" followed by its number.
        for (int no : {SaleReportNo, WideReportNo, CountersOnlyNo, GroupedReportNo, NineFieldsNo})
            MetadataFixture::addModule(md, no, QStringLiteral("frmReport%1").arg(no),
                                       QStringLiteral("Report"));
        // OrderMonth and GoodsName group; Quantity, StatisticsQuantity, Amount and CostAmount sum;
        // CostAmount is also a finance field.
        addFields(SaleReportNo, {{"OrderMonth", "月份", false, true},
                                 {"Quantity", "数量", true},
                                 {"StatisticsQuantity", "统计数量", true},
                                 {"GoodsName", "商品", false, true},
                                 {"Amount", "金额", true},
                                 {"CostAmount", "成本", true, false, true}});
        // Registered with no flags at all; the sum flags are set just below by looking each field
        // up again.
        addFields(
            WideReportNo,
            {{"OrderMonth", "月份"}, {"A1", "甲"}, {"A2", "乙"}, {"A3", "丙"}, {"A4", "丁"}, {"A5", "戊"}});
        // The lookup is by module, form 1 and name, the same keys addFields registered them under.
        for (const char *name : {"A1", "A2", "A3", "A4", "A5"})
            md.Fields.GetModuleField(WideReportNo, 1, QString::fromLatin1(name))->SumFlag = true;
        // Quantity is registered without SumFlag here, so the two counters are the only sum
        // fields.
        addFields(CountersOnlyNo, {{"OrderMonth", "月份"},
                                   {"StatisticsQuantity", "统计数量", true},
                                   {"StatisticsAmount", "统计金额", true},
                                   {"Quantity", "数量"}});
        // Registry order Region, Customer; the rows below lack Region.
        addFields(
            GroupedReportNo,
            {{"Region", "地区", false, true}, {"Customer", "客户", false, true}, {"Quantity", "数量", true}});
        // S1 to S9 all sum, with captions numbered like their names, giving nine statistics fields
        // in registry order.
        for (int i = 1; i <= 9; ++i)
            MetadataFixture::addFields(md, NineFieldsNo, 1, {QStringLiteral("S%1").arg(i)},
                                       [&](TModuleFieldClass &f) {
                                           f.FieldCaption = QStringLiteral("统计%1").arg(i);
                                           f.SumFlag = true;
                                       });

        // OrderMonth is the label column. StatisticsQuantity is present in the rows but is never
        // charted, because it is one of the two counters.
        define(sales, {{"OrderMonth", TFieldType::WideString, 10},
                       {"GoodsName", TFieldType::WideString, 20},
                       {"Quantity", TFieldType::Float},
                       {"StatisticsQuantity", TFieldType::Float},
                       {"Amount", TFieldType::Float},
                       {"CostAmount", TFieldType::Float}});
        // January comes twice, in rows one and three, so its point sums Quantity 2 + 5 = 7 and
        // Amount 100 + 400 = 500. The months first appear in the order 01, 02, 03.
        addRow(sales, {"2024-01", "衬衫", 2, 1, 100, 60});
        addRow(sales, {"2024-02", "长裤", 3, 1, 150, 90});
        addRow(sales, {"2024-01", "外套", 5, 1, 400, 250});
        addRow(sales, {"2024-03", "衬衫", 1, 1, 50, 30});
    }
    // Frees the enlarged-chart forms a test opened, so the next test starts with none; the pie and
    // bar tests rely on that when they expect frmLineChartForm() to be null. The context is
    // dropped after the forms.
    void TearDown() override
    {
        FreeChartForms();
        env.reset();
    }

    // Each row becomes a field of form 1 of the module, registered in list order. That registry
    // order is the order the statistics list follows.
    void addFields(int moduleNo, std::initializer_list<TFieldRow> rows)
    {
        for (const TFieldRow &s : rows)
            MetadataFixture::addFields(env->context.Metadata, moduleNo, 1, {QString::fromLatin1(s.name)},
                                       [&](TModuleFieldClass &f) {
                                           f.FieldCaption = QString::fromUtf8(s.caption);
                                           f.SumFlag = s.sum;
                                           f.GroupByFlag = s.groupBy;
                                           f.FinanceFieldFlag = s.finance;
                                       });
    }

    // A report chart as the report screen makes it.
    std::unique_ptr<QChartView> makeChart()
    {
        auto view = std::make_unique<QChartView>();
        view->resize(400, 200);
        // Prepared as the report screen does it: InitChart sets the hint as the tooltip and leaves
        // the title hidden.
        InitChart(view.get(), QStringLiteral("双击即可将其放大"));
        return view;
    }

    TAppContext &context() { return env->context; }

    std::unique_ptr<TShellTestContext> env;
    // Filled in SetUp. Tests that need other columns call define on it again before adding their
    // own rows.
    TClientDataSet sales;
};

// Statistics fields are the sum fields less the two counters, appended as "name=caption" after
// whatever the list already holds. The return value tells whether any were found.
TEST_F(ReportChartsTest, StatisticsFieldsAreTheSumFieldsLessTheTwoCountersInRegistryOrder)
{
    // The list starts with an entry of its own, to show that new fields are appended and existing
    // entries kept.
    QStringList list{QStringLiteral("Kept=已有")};
    EXPECT_TRUE(GetStatisticsFields(context(), SaleReportNo, 1, list));
    EXPECT_EQ(list, QStringList({"Kept=已有", "Quantity=数量", "Amount=金额", "CostAmount=成本"}));

    QStringList none;
    // No statistics field gives false and leaves the list untouched.
    EXPECT_FALSE(GetStatisticsFields(context(), CountersOnlyNo, 1, none));
    EXPECT_TRUE(none.isEmpty());
}

// With no statistics field, both the line and the pie fill return false and add no Qt series to
// the view.
TEST_F(ReportChartsTest, OnlyTheTwoCountersGiveNoChart)
{
    define(sales, {{"OrderMonth", TFieldType::WideString, 10},
                   {"StatisticsQuantity", TFieldType::Float},
                   {"StatisticsAmount", TFieldType::Float},
                   {"Quantity", TFieldType::Float}});
    addRow(sales, {"2024-01", 1, 10, 3});
    auto chart = makeChart();
    EXPECT_FALSE(FillLineChart(context(), chart.get(), CountersOnlyNo, 1, sales));
    EXPECT_FALSE(
        FillPieChart(context(), chart.get(), CountersOnlyNo, 1, QStringLiteral("StatisticsQuantity"), sales));
    EXPECT_TRUE(chart->chart()->series().isEmpty());
}

// The cursor is set to the third row beforehand; filling walks every row but must leave the cursor
// where it found it.
TEST_F(ReportChartsTest, RowsOfOneMonthAddUpInOrderOfFirstAppearanceAndTheCursorStays)
{
    auto chart = makeChart();
    sales.SetRecNo(3);
    ASSERT_TRUE(FillLineChart(context(), chart.get(), SaleReportNo, 1, sales));
    EXPECT_EQ(sales.RecNo(), 3);

    const TChartModel *model = FindChartModel(chart.get());
    ASSERT_NE(model, nullptr);
    // Three series: Quantity, Amount and CostAmount. StatisticsQuantity is left out although the
    // rows carry it.
    ASSERT_EQ(model->Series.size(), 3u);
    EXPECT_EQ(titlesOf(*model), QStringList({"数量", "金额", "成本"}));
    // Points keep the order of first appearance: 2024-01 from row one, 2024-02 from row two,
    // 2024-03 from row four. January adds rows one and three, 2 + 5 = 7.
    EXPECT_EQ(pointsOf(model->Series[0]), QStringList({"2024-01=7", "2024-02=3", "2024-03=1"}));
    EXPECT_EQ(pointsOf(model->Series[1]), QStringList({"2024-01=500", "2024-02=150", "2024-03=50"}));

    // Drawn: a line per series in the table's colours over the months.
    const QList<QAbstractSeries *> drawn = chart->chart()->series();
    ASSERT_EQ(drawn.size(), 3);
    auto *first = qobject_cast<QLineSeries *>(drawn[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), QStringLiteral("数量"));
    // Colours come from a table by series index: red for the first series, and green (0, 128, 0)
    // for the second on the next check.
    EXPECT_EQ(first->color(), QColor(255, 0, 0));
    EXPECT_EQ(qobject_cast<QLineSeries *>(drawn[1])->color(), QColor(0, 128, 0));
    EXPECT_EQ(valuesOf(drawn[1]), QList<double>({500, 150, 50}));
    // Before the view is laid out, the x axis names all three points.
    EXPECT_EQ(ChartPointNamesOf(chart->chart()), QStringList({"2024-01", "2024-02", "2024-03"}));
}

// The columns come in the order day, year, month, yet the label is built year first.
TEST_F(ReportChartsTest, YearMonthAndDayTogetherMakeTheLabel)
{
    define(sales, {{"OrderDay", TFieldType::Integer},
                   {"OrderYear", TFieldType::Integer},
                   {"OrderMonth", TFieldType::Integer},
                   {"Quantity", TFieldType::Float}});
    // Rows one and three share 2024-01-05, so that point sums 2 + 6 = 8.
    addRow(sales, {5, 2024, 1, 2});
    addRow(sales, {5, 2024, 2, 4});
    addRow(sales, {5, 2024, 1, 6});
    // The label fields are ordered year, month, day, whatever order the columns have in the data
    // set.
    EXPECT_EQ(GetChartLabelFields(context(), SaleReportNo, 1, sales),
              QStringList({"OrderYear", "OrderMonth", "OrderDay"}));
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), SaleReportNo, 1, sales));
    // Integer parts are written two digits wide and joined with '-': month 1 and day 5 become
    // "2024-01-05".
    EXPECT_EQ(pointsOf(FindChartModel(chart.get())->Series[0]), QStringList({"2024-01-05=8", "2024-02-05=4"}));
}

// The rows come in the grid's order (sorted by amount, by customer): over days, months or a
// date the line and the bars still run forward in time, rows of one day adding up in one
// point; over anything else the points keep the order the rows first named them in.
TEST_F(ReportChartsTest, ATimeAxisRunsInTimeOrderWhateverTheOrderOfTheRows)
{
    // Registered only for this test. Its one grouping field is a date, to cover date and date-time
    // columns.
    constexpr int DatedReportNo = 7106; // grouped by a delivery date
    MetadataFixture::addModule(context().Metadata, DatedReportNo, QStringLiteral("frmReport7106"),
                               QStringLiteral("Report"));
    addFields(DatedReportNo, {{"DeliveryDate", "交货日期", false, true}, {"Quantity", "数量", true}});

    const struct {
        const char *name;
        int moduleNo;
        TChartKind kind;
        std::vector<TCol> columns;
        std::vector<QVariantList> rows; // label parts..., quantity
        // For example, the first case has two rows of 2024-12-12 that add up to 5 + 3 = 8, and its
        // five days sort by date, though 2025-01-02 arrived in the middle of the rows.
        QStringList points;
    } cases[] = {
        // The sale report by day, as the server sends the days: "2024", "12", "18".
        {"year, month and day texts",
         SaleReportNo,
         TChartKind::Line,
         {{"OrderYear", TFieldType::WideString, 4},
          {"OrderMonth", TFieldType::WideString, 2},
          {"OrderDay", TFieldType::WideString, 2},
          {"Quantity", TFieldType::Float}},
         {{"2024", "12", "12", 5},
          {"2024", "12", "18", 1},
          {"2024", "12", "11", 2},
          {"2025", "01", "02", 7},
          {"2024", "12", "12", 3},
          {"2024", "12", "09", 4}},
         {"2024-12-09=4", "2024-12-11=2", "2024-12-12=8", "2024-12-18=1", "2025-01-02=7"}},
        // Numbers written without leading zeros order by value: the 9th before the 10th.
        {"year, month and day numbers",
         SaleReportNo,
         TChartKind::Bar,
         {{"OrderYear", TFieldType::Integer},
          {"OrderMonth", TFieldType::Integer},
          {"OrderDay", TFieldType::Integer},
          {"Quantity", TFieldType::Float}},
         {{2024, 10, 1, 1}, {2024, 9, 30, 2}, {2024, 9, 5, 3}, {2023, 12, 31, 4}},
         {"2023-12-31=4", "2024-09-05=3", "2024-09-30=2", "2024-10-01=1"}},
        {"months only",
         SaleReportNo,
         TChartKind::Line,
         {{"OrderMonth", TFieldType::WideString, 10}, {"Quantity", TFieldType::Float}},
         {{"2024-03", 1}, {"2023-12", 2}, {"2024-01", 3}, {"2024-03", 4}},
         {"2023-12=2", "2024-01=3", "2024-03=5"}},
        {"a date field",
         DatedReportNo,
         TChartKind::Line,
         {{"DeliveryDate", TFieldType::Date}, {"Quantity", TFieldType::Float}},
         {{QDate(2024, 12, 18), 1}, {QDate(2024, 12, 2), 2}, {QDate(2023, 12, 31), 3}, {QDate(2024, 12, 18), 4}},
         {"2023-12-31=3", "2024-12-02=2", "2024-12-18=5"}},
        {"a date-time field",
         DatedReportNo,
         TChartKind::Line,
         {{"DeliveryDate", TFieldType::DateTime}, {"Quantity", TFieldType::Float}},
         {{QDateTime(QDate(2024, 6, 1), QTime(9, 30), Qt::UTC), 1},
          {QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC), 2},
          {QDateTime(QDate(2024, 5, 31), QTime(23, 59), Qt::UTC), 3}},
         {"2024-05-31 23:59:00=3", "2024-06-01=2", "2024-06-01 09:30:00=1"}},
        // Customers are no time: the order the rows named them in.
        {"customer numbers",
         GroupedReportNo,
         TChartKind::Line,
         {{"Customer", TFieldType::Integer}, {"Quantity", TFieldType::Float}},
         {{30, 1}, {4, 2}, {100, 3}, {4, 4}},
         {"30=1", "4=6", "100=3"}},
        // A pie has no axis: its slices keep the order of the rows.
        {"a pie over days",
         SaleReportNo,
         TChartKind::Pie,
         {{"OrderMonth", TFieldType::WideString, 10}, {"Quantity", TFieldType::Float}},
         {{"2024-03", 1}, {"2023-12", 2}},
         {"2024-03=1", "2023-12=2"}},
    };
    // Each case gets a fresh data set and chart, so no series is kept over from the case before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet rows;
        define(rows, c.columns);
        for (const QVariantList &row : c.rows)
            addRow(rows, row);
        auto chart = makeChart();
        // Only a pie takes a statistics field by name; lines and bars pass an empty name and chart
        // every statistics field.
        ASSERT_TRUE(FillChartFromDataSet(context(), chart.get(), c.kind, c.moduleNo,
                                         c.kind == TChartKind::Pie ? QStringLiteral("Quantity") : QString(), rows, 1));
        const TChartModel *model = FindChartModel(chart.get());
        ASSERT_NE(model, nullptr);
        // In the date-time case a midnight value prints as the bare date "2024-06-01", yet it
        // still sorts between 23:59 of the day before and 09:30 of the same day.
        EXPECT_EQ(pointsOf(model->Series[0]), c.points);
        // Only line cases check the drawn axis. A pie has none, and valuesOf reads no bar series.
        if (c.kind == TChartKind::Line) {
            // Drawn so: the x axis names the points in that order, the line goes through
            // their values.
            QStringList names;
            QList<double> values;
            // Each expected "label=value" is split at its first '='. Date-time labels contain ':'
            // but never '=', so the split stays sound.
            for (const QString &point : c.points) {
                names << point.section(u'=', 0, 0);
                values << point.section(u'=', 1).toDouble();
            }
            EXPECT_EQ(ChartPointNamesOf(chart->chart()), names);
            EXPECT_EQ(valuesOf(chart->chart()->series().value(0)), values);
        }
    }
}

// Region comes first in the registry, but these rows lack it, so Customer labels the points.
TEST_F(ReportChartsTest, WithoutDateFieldsTheFirstGroupingFieldTheRowsHaveLabelsThePoints)
{
    define(sales, {{"Customer", TFieldType::WideString, 20}, {"Quantity", TFieldType::Float}});
    // The two rows of the first customer add 2 + 4 = 6 in its first point; the second customer
    // follows with 3.
    addRow(sales, {"甲公司", 2});
    addRow(sales, {"乙公司", 3});
    addRow(sales, {"甲公司", 4});
    EXPECT_EQ(GetChartLabelFields(context(), GroupedReportNo, 1, sales), QStringList({"Customer"}));
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), GroupedReportNo, 1, sales));
    EXPECT_EQ(pointsOf(FindChartModel(chart.get())->Series[0]), QStringList({"甲公司=6", "乙公司=3"}));

    // Rows with no label field at all draw nothing.
    TClientDataSet bare;
    // With no label column at all, the label field list is empty and the fill returns false.
    define(bare, {{"Quantity", TFieldType::Float}});
    addRow(bare, {1});
    EXPECT_TRUE(GetChartLabelFields(context(), GroupedReportNo, 1, bare).isEmpty());
    auto other = makeChart();
    EXPECT_FALSE(FillLineChart(context(), other.get(), GroupedReportNo, 1, bare));
}

// Labels of numbers and decimal values add up as the rows show them: only the rows the filter
// keeps, rows with the same number in one point, the cursor left where it was.
TEST_F(ReportChartsTest, OnlyTheFilteredRowsAddUpUnderLabelsOfNumbers)
{
    // A float column serves as the label. Quantity is BCD with two decimals and is written as
    // text.
    define(sales, {{"Customer", TFieldType::Float}, {"Quantity", TFieldType::BCD, 2}});
    addRow(sales, {1.5, "2.5"});
    addRow(sales, {2.25, "4"});
    addRow(sales, {1.5, "0.5"});
    addRow(sales, {1.5, "3.25"});
    // The filter drops the third row (0.5). Label 1.5 then gets 2.5 + 3.25 = 5.75, and label 2.25
    // gets 4.
    sales.SetFilter(QStringLiteral("Quantity > 1"));
    sales.SetFiltered(true);
    // The record number is set while the filter is on, and it must be the same after filling.
    sales.SetRecNo(2);
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), GroupedReportNo, 1, sales));
    EXPECT_EQ(pointsOf(FindChartModel(chart.get())->Series[0]), QStringList({"1.5=5.75", "2.25=4"}));
    EXPECT_EQ(sales.RecNo(), 2);
}

// Many labels, each coming back after many others and after runs of itself: every row adds
// to the point of its label's first appearance, whatever came between.
TEST_F(ReportChartsTest, LabelsComingBackAfterManyOthersAddUpInTheirFirstPoints)
{
    // Customer 0 ends with 1 + 5 + 5 = 11, customer 199 with 1 + 2 = 3, and customer 100 with 1 +
    // 0.5 = 1.5.
    define(sales, {{"Customer", TFieldType::Integer}, {"Quantity", TFieldType::Float}});
    // Customers 0 to 199 with 1 each, then 0 with 5 twice in a run, 199 with 2, 100 with 0.5.
    for (int i = 0; i < 200; ++i)
        addRow(sales, {i, 1});
    addRow(sales, {0, 5});
    addRow(sales, {0, 5});
    addRow(sales, {199, 2});
    addRow(sales, {100, 0.5});
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), GroupedReportNo, 1, sales));
    const QStringList points = pointsOf(FindChartModel(chart.get())->Series[0]);
    // Labels that come back add to their existing points, so 204 rows give 200 points.
    ASSERT_EQ(points.size(), 200);
    EXPECT_EQ(points[0], "0=11");
    EXPECT_EQ(points[1], "1=1");
    EXPECT_EQ(points[100], "100=1.5");
    EXPECT_EQ(points[199], "199=3");
}

TEST_F(ReportChartsTest, SeriesAreKeptBetweenSearchesFiveThenThree)
{
    auto chart = makeChart();
    TClientDataSet wide;
    define(wide, {{"OrderMonth", TFieldType::WideString, 10},
                  {"A1", TFieldType::Float},
                  {"A2", TFieldType::Float},
                  {"A3", TFieldType::Float},
                  {"A4", TFieldType::Float},
                  {"A5", TFieldType::Float}});
    addRow(wide, {"2023-12", 1, 2, 3, 4, 5});
    // The first fill, on the wide report, makes five series.
    ASSERT_TRUE(FillLineChart(context(), chart.get(), WideReportNo, 1, wide));
    QList<QAbstractSeries *> before = chart->chart()->series();
    ASSERT_EQ(before.size(), 5);

    // The next search of the same chart lists three statistics fields.
    ASSERT_TRUE(FillLineChart(context(), chart.get(), SaleReportNo, 1, sales));
    const TChartModel &model = *FindChartModel(chart.get());
    // The model keeps all five. The first three are retitled and refilled; the last two keep their
    // old titles and points but are marked inactive.
    ASSERT_EQ(model.Series.size(), 5u);
    EXPECT_EQ(titlesOf(model), QStringList({"数量", "金额", "成本", "丁", "戊"}));
    EXPECT_EQ(activeOf(model), QList<bool>({true, true, true, false, false}));
    EXPECT_EQ(pointsOf(model.Series[0]), QStringList({"2024-01=7", "2024-02=3", "2024-03=1"}));
    // The kept series hold the wide rows' values, A4 = 4 and A5 = 5 for 2023-12.
    EXPECT_EQ(pointsOf(model.Series[3]), QStringList({"2023-12=4"}));
    EXPECT_EQ(pointsOf(model.Series[4]), QStringList({"2023-12=5"}));

    // The same Qt series, the last two hidden with their old values.
    const QList<QAbstractSeries *> after = chart->chart()->series();
    // The Qt series are the same objects as before: they are reused, not rebuilt.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(after[2]->isVisible());
    // An inactive series is hidden, not removed, and keeps its old values.
    EXPECT_FALSE(after[3]->isVisible());
    EXPECT_FALSE(after[4]->isVisible());
    EXPECT_EQ(valuesOf(after[4]), QList<double>({5}));
    EXPECT_EQ(valuesOf(after[0]), QList<double>({7, 3, 1}));

    // Back to five: the kept series come back into use, none is added.
    ASSERT_TRUE(FillLineChart(context(), chart.get(), WideReportNo, 1, wide));
    EXPECT_EQ(activeOf(*FindChartModel(chart.get())), QList<bool>({true, true, true, true, true}));
    EXPECT_EQ(chart->chart()->series(), before);
}

// The colour table holds eight colours, so index 8 wraps to index 0 and the ninth series is red
// again.
TEST_F(ReportChartsTest, ColoursGoByTheSeriesIndexSoTheNinthIsRedAgain)
{
    TChartModel model;
    QStringList fields;
    for (int i = 1; i <= 9; ++i)
        fields << QStringLiteral("S%1=统计%1").arg(i);
    // The list entries are "name=caption". Each entry becomes a series of the given kind.
    PrepareChartSeries(model, TChartKind::Bar, fields);
    ASSERT_EQ(model.Series.size(), 9u);
    const std::vector<TColor> expected = {TColors::Red,    TColors::Green,  TColors::Blue,
                                          TColors::Purple, TColors::Maroon, TColors::Yellow,
                                          TColors::Teal,   TColors::Black,  TColors::Red};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(model.Series[i].Colour, expected[i]) << i;
        EXPECT_EQ(model.Series[i].Kind, TChartKind::Bar);
    }

    // Drawn on a chart of the nine fields.
    TClientDataSet nine;
    // One row: OrderMonth, then S1 to S9 with the values 1 to 9.
    std::vector<TCol> cols{{"OrderMonth", TFieldType::WideString, 10}};
    QVariantList row{"2024-01"};
    for (int i = 1; i <= 9; ++i) {
        cols.push_back({QStringLiteral("S%1").arg(i), TFieldType::Float});
        row << i;
    }
    define(nine, cols);
    addRow(nine, row);
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), NineFieldsNo, 1, nine));
    const QList<QAbstractSeries *> drawn = chart->chart()->series();
    ASSERT_EQ(drawn.size(), 9);
    // The drawn colours follow the model: the ninth line is red, the eighth black.
    EXPECT_EQ(qobject_cast<QLineSeries *>(drawn[8])->color(), QColor(255, 0, 0));
    EXPECT_EQ(qobject_cast<QLineSeries *>(drawn[7])->color(), QColor(0, 0, 0));
}

TEST_F(ReportChartsTest, APieDrawsOnlyItsStatisticsField)
{
    auto chart = makeChart();
    struct {
        const char *field;
        bool drawn;
    } cases[] = {
        {"GoodsName", false},          // a grouping field, no statistics field
        {"StatisticsQuantity", false}, // a counter
        {"NoSuchField", false},        {"", false}, {"Amount", true},
    };
    // Only Amount draws. The four failing calls return false, and the single-series check below
    // shows they added nothing.
    for (const auto &c : cases)
        EXPECT_EQ(FillPieChart(context(), chart.get(), SaleReportNo, 1, QString::fromLatin1(c.field), sales),
                  c.drawn)
            << c.field;
    const QList<QAbstractSeries *> drawn = chart->chart()->series();
    // Five calls, one series: only the Amount call drew.
    ASSERT_EQ(drawn.size(), 1);
    auto *pie = qobject_cast<QPieSeries *>(drawn[0]);
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->name(), QStringLiteral("金额"));
    QStringList slices;
    for (const QPieSlice *s : pie->slices())
        slices << s->label() + u'=' + QString::number(s->value());
    // January's slice adds 100 + 400 = 500; the slices keep the order the rows first named the
    // months in.
    EXPECT_EQ(slices, QStringList({"2024-01=500", "2024-02=150", "2024-03=50"}));
    // A pie chart leaves the chart without axes.
    EXPECT_TRUE(chart->chart()->axes().isEmpty());

    // Another field later reuses the one pie series.
    ASSERT_TRUE(FillPieChart(context(), chart.get(), SaleReportNo, 1, QStringLiteral("Quantity"), sales));
    ASSERT_EQ(chart->chart()->series().size(), 1);
    EXPECT_EQ(FindChartModel(chart.get())->Series[0].Title, QStringLiteral("数量"));
    EXPECT_EQ(pointsOf(FindChartModel(chart.get())->Series[0]),
              QStringList({"2024-01=7", "2024-02=3", "2024-03=1"}));
}

TEST_F(ReportChartsTest, APieOfManyLabelsDrawsItsFirstSlicesAndOneForTheRest)
{
    define(sales, {{"Customer", TFieldType::WideString, 20}, {"Quantity", TFieldType::Float}});
    // 600 customers: the first 99 with 1 each, the other 501 with 2 each.
    for (int i = 0; i < 600; ++i)
        addRow(sales, {QStringLiteral("C%1").arg(i, 4, 10, QChar(u'0')), i < 99 ? 1 : 2});
    auto chart = makeChart();
    ASSERT_TRUE(FillPieChart(context(), chart.get(), GroupedReportNo, 1, QStringLiteral("Quantity"), sales));
    // The model keeps all 600 points; only the drawn pie is cut short.
    EXPECT_EQ(FindChartModel(chart.get())->Series[0].Points.size(), 600u);
    auto *pie = qobject_cast<QPieSeries *>(chart->chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    // A hundred slices: 99 customers, then the other 501 together (501 x 2).
    ASSERT_EQ(pie->count(), 100);
    EXPECT_EQ(pie->slices()[98]->label(), QStringLiteral("C0098"));
    EXPECT_EQ(pie->slices()[98]->value(), 1);
    EXPECT_EQ(pie->slices()[99]->label(), QStringLiteral("…"));
    // The last slice gathers the other 501 customers, 501 × 2 = 1002, so the pie sums 99 + 1002 =
    // 1101.
    EXPECT_EQ(pie->slices()[99]->value(), 1002);
    EXPECT_EQ(pie->sum(), 99 + 1002);
}

TEST_F(ReportChartsTest, FinanceFieldsAreNoStatisticsFieldsForAnEmployeeWhoMayNotSeeThem)
{
    // The employee may not see finance fields, so CostAmount, flagged as finance, leaves the list.
    context().State.CanViewFinanceFields = false;
    QStringList list;
    ASSERT_TRUE(GetStatisticsFields(context(), SaleReportNo, 1, list));
    EXPECT_EQ(list, QStringList({"Quantity=数量", "Amount=金额"}));

    auto line = makeChart();
    ASSERT_TRUE(FillLineChart(context(), line.get(), SaleReportNo, 1, sales));
    EXPECT_EQ(titlesOf(*FindChartModel(line.get())), QStringList({"数量", "金额"}));
    auto pie = makeChart();
    // A pie on a finance field fails like a pie on any non-statistics field, and draws nothing.
    EXPECT_FALSE(FillPieChart(context(), pie.get(), SaleReportNo, 1, QStringLiteral("CostAmount"), sales));
    EXPECT_TRUE(pie->chart()->series().isEmpty());

    // The module's finance list counts as well as the field's own flag.
    context()
        .Metadata.Fields.GetModuleField(SaleReportNo, 1, QStringLiteral("CostAmount"))
        ->FinanceFieldFlag = false;
    // The module record is looked up to set its comma-separated finance list.
    TModuleClass *module = nullptr;
    ASSERT_TRUE(context().Metadata.Modules.FindModuleByNo(SaleReportNo, module));
    // With Amount and CostAmount on the module's list, Amount drops out although its own flag is
    // false, and CostAmount stays out although its flag was just cleared.
    module->MasterFinanceFieldList = QStringLiteral("Amount,CostAmount");
    list.clear();
    GetStatisticsFields(context(), SaleReportNo, 1, list);
    EXPECT_EQ(list, QStringList({"Quantity=数量"}));

    // With the permission back, all three fields return in registry order.
    context().State.CanViewFinanceFields = true;
    list.clear();
    GetStatisticsFields(context(), SaleReportNo, 1, list);
    EXPECT_EQ(list, QStringList({"Quantity=数量", "Amount=金额", "CostAmount=成本"}));
}

TEST_F(ReportChartsTest, AStatisticsFieldTheRowsLackIsLeftOutAndTheOthersDraw)
{
    // These rows carry Amount alone, so Amount is the only series and January sums 10 + 5 = 15.
    define(sales, {{"OrderMonth", TFieldType::WideString, 10}, {"Amount", TFieldType::Float}});
    addRow(sales, {"2024-01", 10});
    addRow(sales, {"2024-01", 5});
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), SaleReportNo, 1, sales));
    const TChartModel &model = *FindChartModel(chart.get());
    ASSERT_EQ(model.Series.size(), 1u);
    EXPECT_EQ(model.Series[0].Title, QStringLiteral("金额"));
    EXPECT_EQ(pointsOf(model.Series[0]), QStringList({"2024-01=15"}));
    // The rows lack the Quantity column, so a pie on Quantity fails.
    EXPECT_FALSE(FillPieChart(context(), chart.get(), SaleReportNo, 1, QStringLiteral("Quantity"), sales));
}

TEST_F(ReportChartsTest, NoRowsDrawNothingAndLeaveTheChartAsItWas)
{
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), SaleReportNo, 1, sales));
    TClientDataSet empty;
    define(empty, {{"OrderMonth", TFieldType::WideString, 10}, {"Quantity", TFieldType::Float}});
    // An empty data set returns false and leaves the earlier model points in place.
    EXPECT_FALSE(FillLineChart(context(), chart.get(), SaleReportNo, 1, empty));
    EXPECT_EQ(pointsOf(FindChartModel(chart.get())->Series[0]),
              QStringList({"2024-01=7", "2024-02=3", "2024-03=1"}));
}

TEST_F(ReportChartsTest, InitChartHidesTheTitleAndShowsTheHint)
{
    auto chart = makeChart();
    EXPECT_EQ(chart->toolTip(), QStringLiteral("双击即可将其放大"));
    EXPECT_TRUE(chart->chart()->title().isEmpty());
    // With the flag true, the title is shown on the chart itself.
    SetChartTitle(chart.get(), QStringLiteral("金额"), true);
    EXPECT_EQ(chart->chart()->title(), QStringLiteral("金额"));
    // Initialising again with another hint hides the title on the chart, while ChartTitleText
    // still returns the title set before.
    InitChart(chart.get(), QStringLiteral("提示"));
    EXPECT_TRUE(chart->chart()->title().isEmpty());
    EXPECT_EQ(ChartTitleText(chart.get()), QStringLiteral("金额"));
}

// ---- the names on the x axis

// A month of days in a chart strip: before the chart is laid out every day is named; shown
// narrow, only as many evenly spaced days as fit, each whole, from the first; wider, more;
// narrow again, as few as before.
TEST_F(ReportChartsTest, AShownChartNamesAsManyPointsAsFitItsWidthAndMoreWhenWider)
{
    // Thirty-one day labels, 2024-01-01 to 2024-01-31, with quantities day % 5.
    define(sales, {{"OrderDay", TFieldType::WideString, 10}, {"Quantity", TFieldType::Float}});
    QStringList days;
    for (int day = 1; day <= 31; ++day) {
        days << QStringLiteral("2024-01-%1").arg(day, 2, 10, QChar(u'0'));
        addRow(sales, {days.last(), day % 5});
    }
    auto view = makeChart();
    ASSERT_TRUE(FillLineChart(context(), view.get(), SaleReportNo, 1, sales));
    // Before layout, every one of the 31 days is named.
    EXPECT_EQ(ChartPointNamesOf(view->chart()), days);

    // Shown, the view gets laid out. namedAt resizes it, lets the chart settle, checks that the
    // names fit the plot, and returns how many are named.
    view->show();
    const auto namedAt = [&](int width, const char *trace) {
        view->resize(width, 160);
        SettleChart();
        SCOPED_TRACE(trace);
        qsizetype shown = 0;
        ExpectNamesFitThePlot(view.get(), days, shown);
        return shown;
    };
    // At 420 pixels wide, fewer than 31 days are named.
    const qsizetype narrow = namedAt(420, "narrow");
    EXPECT_LT(narrow, days.size());
    SaveScreenshot(view.get(), QStringLiteral("reports_chart_axis_narrow"));
    EXPECT_GT(namedAt(1400, "wide"), narrow);
    SaveScreenshot(view.get(), QStringLiteral("reports_chart_axis_wide"));
    // Shrinking back gives the same count as before: it follows the width, not the earlier sizes.
    EXPECT_EQ(namedAt(420, "narrow again"), narrow);

    // A new search on the shown chart names its labels to fit at once.
    TClientDataSet months;
    define(months, {{"OrderMonth", TFieldType::WideString, 10}, {"Quantity", TFieldType::Float}});
    for (const char *month : {"2024-01", "2024-02", "2024-03"})
        addRow(months, {month, 1});
    // A new search on the shown chart with only three months names all three.
    ASSERT_TRUE(FillLineChart(context(), view.get(), SaleReportNo, 1, months));
    EXPECT_EQ(ChartPointNamesOf(view->chart()), QStringList({"2024-01", "2024-02", "2024-03"}));
    ASSERT_TRUE(FillLineChart(context(), view.get(), SaleReportNo, 1, sales));
    // Back to the days at the same width, the count matches the earlier narrow one at once, with
    // no resize needed.
    EXPECT_EQ(ChartPointNamesOf(view->chart()).size(), narrow);
}

// ---- the enlarged copy

class ReportChartPopupTest : public ReportChartsTest {
protected:
    // Double-clicks the chart; the handler looks at the modal window that comes up and
    // closes it. The windows seen are returned.
    QStringList doubleClickAndLook(QChartView *chart, const std::function<void(QWidget *)> &look = {})
    {
        // The handler sees each modal window as it comes up. Windows then lists what was opened.
        TModalDriver driver;
        driver.On([&](QWidget *w) {
            if (look)
                look(w);
            // The line form closes through its own exit button.
            if (auto *line = qobject_cast<TfrmLineChartForm *>(w))
                line->btnExit->click();
            else
                static_cast<QDialog *>(w)->reject();
            return true;
        });
        // The view is shown so its viewport takes the clicks, then hidden again once the window
        // has been handled.
        chart->show();
        doubleClick(chart);
        // Lets queued events run before the view is hidden.
        QCoreApplication::processEvents();
        chart->hide();
        return driver.Windows;
    }
};

TEST_F(ReportChartPopupTest, ALineChartOpensTheLineFormWithCopiesOfItsSeries)
{
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), SaleReportNo, 1, sales));
    // Set with the flag false: the form is expected to carry the title in ChartTitleText and not
    // show it on the chart.
    SetChartTitle(chart.get(), QStringLiteral("销售"), false);
    bool looked = false;
    const QStringList windows = doubleClickAndLook(chart.get(), [&](QWidget *w) {
        auto *form = qobject_cast<TfrmLineChartForm *>(w);
        ASSERT_NE(form, nullptr);
        looked = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("折线图"));
        EXPECT_EQ(form->btnExit->text(), QStringLiteral("退出 (Esc)"));
        EXPECT_EQ(ChartTitleText(form->Chart1), QStringLiteral("销售"));
        EXPECT_TRUE(form->Chart1->chart()->title().isEmpty());
        const QList<QAbstractSeries *> from = chart->chart()->series();
        const QList<QAbstractSeries *> to = form->Chart1->chart()->series();
        ASSERT_EQ(to.size(), from.size());
        for (qsizetype i = 0; i < to.size(); ++i) {
            auto *line = qobject_cast<QLineSeries *>(to[i]);
            ASSERT_NE(line, nullptr);
            // Each series on the form is a distinct copy, with the same name, colour and values as
            // the one it was copied from.
            EXPECT_NE(to[i], from[i]);
            EXPECT_EQ(line->name(), from[i]->name());
            EXPECT_EQ(line->color(), qobject_cast<QLineSeries *>(from[i])->color());
            EXPECT_EQ(valuesOf(line), valuesOf(from[i]));
            EXPECT_TRUE(line->isVisible());
        }
        EXPECT_EQ(valuesOf(to[1]), QList<double>({500, 150, 50}));
        EXPECT_EQ(ChartPointNamesOf(form->Chart1->chart()), QStringList({"2024-01", "2024-02", "2024-03"}));
        // The enlarged chart, frame and all, fits the screen's work area, nearly filling it.
        const QRect work = form->screen()->availableGeometry();
        EXPECT_TRUE(work.contains(form->frameGeometry())) << form->frameGeometry().bottom() << " " << work.bottom();
        // At least three quarters of the work area's height, so the copy nearly fills the screen.
        EXPECT_GE(form->height(), work.height() * 3 / 4);
        SaveScreenshot(form, QStringLiteral("reports_chart_popup_line"));
    });
    EXPECT_TRUE(looked);
    // Exactly one modal window opened, named frmLineChartForm.
    EXPECT_EQ(windows, QStringList({"frmLineChartForm"}));
    // The form outlives its closing; the next double-click reuses it.
    TfrmLineChartForm *made = frmLineChartForm();
    ASSERT_NE(made, nullptr);

    // A smaller chart later reuses the form; the series it does not fill are not shown.
    TClientDataSet one;
    // A chart with one series: Amount for 2024-05 worth 9.
    define(one, {{"OrderMonth", TFieldType::WideString, 10}, {"Amount", TFieldType::Float}});
    addRow(one, {"2024-05", 9});
    auto small = makeChart();
    ASSERT_TRUE(FillLineChart(context(), small.get(), SaleReportNo, 1, one));
    doubleClickAndLook(small.get(), [&](QWidget *w) {
        // The same form object comes up again.
        EXPECT_EQ(w, made);
        const QList<QAbstractSeries *> to = made->Chart1->chart()->series();
        // The form still holds three series from the first popup. The first is refilled with
        // Amount, and the two left unfilled are hidden.
        ASSERT_EQ(to.size(), 3);
        EXPECT_EQ(to[0]->name(), QStringLiteral("金额"));
        EXPECT_EQ(valuesOf(to[0]), QList<double>({9}));
        EXPECT_TRUE(to[0]->isVisible());
        EXPECT_FALSE(to[1]->isVisible());
        EXPECT_FALSE(to[2]->isVisible());
    });
}

TEST_F(ReportChartPopupTest, APieChartOpensThePieFormWithItsTitle)
{
    auto chart = makeChart();
    ASSERT_TRUE(FillPieChart(context(), chart.get(), SaleReportNo, 1, QStringLiteral("Amount"), sales));
    SetChartTitle(chart.get(), QStringLiteral("金额"), true);
    bool looked = false;
    doubleClickAndLook(chart.get(), [&](QWidget *w) {
        auto *form = qobject_cast<TfrmPieChartForm *>(w);
        ASSERT_NE(form, nullptr);
        looked = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("饼状图"));
        // The pie form shows the chart's title on its own chart.
        EXPECT_EQ(form->Chart1->chart()->title(), QStringLiteral("金额"));
        const QList<QAbstractSeries *> to = form->Chart1->chart()->series();
        ASSERT_EQ(to.size(), 1);
        auto *pie = qobject_cast<QPieSeries *>(to[0]);
        ASSERT_NE(pie, nullptr);
        ASSERT_EQ(pie->count(), 3);
        EXPECT_EQ(pie->slices()[0]->label(), QStringLiteral("2024-01"));
        EXPECT_EQ(pie->slices()[0]->value(), 500);
        SaveScreenshot(form, QStringLiteral("reports_chart_popup_pie"));
    });
    EXPECT_TRUE(looked);
    // Opening the pie form creates no line form.
    EXPECT_EQ(frmLineChartForm(), nullptr);
}

TEST_F(ReportChartPopupTest, ChartsOfTheControlFactoryAreReportChartsOnceTheServicesAreInstalled)
{
    // After InstallReportServices, the control factory's CreateChart makes report charts that
    // carry the hint and open the enlarged copy on a double-click.
    InstallReportServices(context());
    QWidget parent;
    std::unique_ptr<QChartView> chart(
        CreateChart(nullptr, &parent, 0, 0, 400, 200, QStringLiteral("双击即可将其放大")));
    // Clearing the initializer after the chart is made leaves that chart as it is: the hint stays
    // and the double-click still opens the line form.
    SetChartInitializer({});
    EXPECT_EQ(chart->toolTip(), QStringLiteral("双击即可将其放大"));
    ASSERT_TRUE(FillLineChart(context(), chart.get(), SaleReportNo, 1, sales));
    parent.show();
    EXPECT_EQ(doubleClickAndLook(chart.get()), QStringList({"frmLineChartForm"}));
    // The form is hidden again once the handler has closed it.
    EXPECT_FALSE(frmLineChartForm()->isVisible());
}

// Thousands of labels: before the chart is laid out about 40 evenly spaced points are named;
// the enlarged copy, laid out on the screen, names as many as fit its own width.
TEST_F(ReportChartPopupTest, ManyLabelsNameEvenlySpacedPointsAndThePopUpAsManyAsFitItsWidth)
{
    // Three thousand customers, C0000 to C2999, with quantities i % 7.
    define(sales, {{"Customer", TFieldType::WideString, 20}, {"Quantity", TFieldType::Float}});
    QStringList customers;
    for (int i = 0; i < 3000; ++i) {
        customers << QStringLiteral("C%1").arg(i, 4, 10, QChar(u'0'));
        addRow(sales, {customers.last(), i % 7});
    }
    auto chart = makeChart();
    ASSERT_TRUE(FillLineChart(context(), chart.get(), GroupedReportNo, 1, sales));
    ASSERT_EQ(FindChartModel(chart.get())->Series[0].Points.size(), 3000u);
    const QStringList names = ChartPointNamesOf(chart->chart());
    // Before layout, 3000 / 40 = 75: every 75th point is named, starting C0000, then C0075.
    ASSERT_EQ(names.size(), 40); // every 75th of 3000
    EXPECT_EQ(names.first(), QStringLiteral("C0000"));
    EXPECT_EQ(names[1], QStringLiteral("C0075"));
    // The line still carries all 3000 values; only the axis names are thinned.
    EXPECT_EQ(valuesOf(chart->chart()->series()[0]).size(), 3000);
    bool looked = false;
    doubleClickAndLook(chart.get(), [&](QWidget *w) {
        auto *form = qobject_cast<TfrmLineChartForm *>(w);
        ASSERT_NE(form, nullptr);
        looked = true;
        // The popup is laid out on the screen, and its names must then fit its own width.
        SettleChart();
        qsizetype shown = 0;
        ExpectNamesFitThePlot(form->Chart1, customers, shown);
        EXPECT_EQ(valuesOf(form->Chart1->chart()->series()[0]).size(), 3000);
    });
    EXPECT_TRUE(looked);
}

TEST_F(ReportChartPopupTest, ABarChartOrAnEmptyChartOpensNone)
{
    auto empty = makeChart();
    // A chart with no series opens no window.
    EXPECT_TRUE(doubleClickAndLook(empty.get()).isEmpty());

    auto bars = makeChart();
    // The bar chart is built by hand: series prepared from one statistics field, then points
    // summed from the rows labelled by OrderMonth, then drawn.
    TChartModel &model = ChartModelOf(bars.get());
    PrepareChartSeries(model, TChartKind::Bar, {QStringLiteral("Quantity=数量")});
    AccumulateChartPoints(model, sales, {QStringLiteral("OrderMonth")}, {QStringLiteral("Quantity=数量")});
    DrawChart(bars.get());
    ASSERT_EQ(bars->chart()->series().size(), 1);
    ASSERT_NE(qobject_cast<QBarSeries *>(bars->chart()->series()[0]), nullptr);
    EXPECT_TRUE(doubleClickAndLook(bars.get()).isEmpty());
    // Neither form was created by these double-clicks.
    EXPECT_EQ(frmLineChartForm(), nullptr);
    EXPECT_EQ(frmPieChartForm(), nullptr);
}

} // namespace
