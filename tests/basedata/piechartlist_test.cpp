// The pie charts of a base-data list: a pie per grouping field with a slice per value,
// charts reused and the surplus hidden, one chart per row on a narrow window, no chart of a
// finance field for an employee who may not see it, and the copying of chart series.
#include "basedata/piechartlist.h"

#include "foundation/widgets/chartseries.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/stringlist.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/shell/shelltesting.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

using namespace CacheFixture;

// Module numbers registered in SetUp and passed to ShowPieChartList and addField.
constexpr int GoodsModuleNo = 6001;
constexpr int CustomerModuleNo = 6002;

// "label=value" of every slice, in order.
QStringList slicesOf(const QPieSeries *series)
{
    // An empty label gives entries such as "=1", which is how a Null value's slice appears in the
    // expectations.
    QStringList out;
    for (const QPieSlice *s : series->slices())
        out << s->label() + u'=' + QString::number(s->value());
    return out;
}

// A fresh shell context is created for each test, so changes to metadata or rights in one test do
// not reach the next. The goods and customers data sets act as the lists being charted.
class PieChartListTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built anew for every test, so changes made here, such as making Price a finance field,
        // apply to one test only.
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = env->context.Metadata;
        MetadataFixture::addModule(md, GoodsModuleNo, QStringLiteral("frmGoods"), QStringLiteral("BaseData"));
        MetadataFixture::addModule(md, CustomerModuleNo, QStringLiteral("frmCustomer"), QStringLiteral("BaseData"));
        // Goods: three grouping fields among others, in registry order Brand, Colour, Season.
        addField(GoodsModuleNo, "GoodsName", "名称", false);
        addField(GoodsModuleNo, "Brand", "品牌", true);
        addField(GoodsModuleNo, "Price", "价格", false);
        addField(GoodsModuleNo, "Colour", "颜色", true);
        addField(GoodsModuleNo, "Season", "季节", true);
        addField(CustomerModuleNo, "Area", "地区", true);

        // The rows give Brand 甲 three times and 乙 once, Colour 红 twice, 蓝 once and one Null, and
        // Season 夏 three times and 冬 once. These are the counts the slice expectations use.
        define(goods, {{"GoodsName", TFieldType::WideString, 20},
                       {"Brand", TFieldType::WideString, 20},
                       {"Price", TFieldType::Integer},
                       {"Colour", TFieldType::WideString, 20},
                       {"Season", TFieldType::WideString, 20}});
        addRow(goods, {"衬衫", "甲", 10, "红", "夏"});
        addRow(goods, {"长裤", "乙", 20, "蓝", "夏"});
        // The Null colour becomes a slice of its own with an empty label, counting one row.
        addRow(goods, {"外套", "甲", 30, QVariant(), "冬"});
        addRow(goods, {"帽子", "甲", 40, "红", "夏"});
        define(customers, {{"Area", TFieldType::WideString, 20}});
        addRow(customers, {"华东"});
        addRow(customers, {"华北"});
    }
    void TearDown() override
    {
        // The chart form outlives a single show (ASecondModuleReusesTheChartsAndHidesTheSurplus
        // gets the same window back), so it is freed here before the context it was built for.
        FreePieChartListForm();
        env.reset();
    }
    void addField(int moduleNo, const char *name, const char *caption, bool groupBy)
    {
        // Appends one field to table 1 of the module, using the callback to set its caption and
        // its grouping flag.
        MetadataFixture::addFields(env->context.Metadata, moduleNo, 1, {QString::fromLatin1(name)},
                                   [&](TModuleFieldClass &f) {
                                       f.FieldCaption = QString::fromUtf8(caption);
                                       f.GroupByFlag = groupBy;
                                   });
    }

    // Shows the charts of the list, runs the check while the window is up, then closes it.
    void showAndLook(int moduleNo, TClientDataSet &list, const std::function<void(TfrmPieChartList *)> &look)
    {
        // The handler returns false for every widget other than the chart form. It runs the check
        // and then rejects the form, so ShowPieChartList returns. seen proves the form actually
        // appeared.
        TModalDriver driver;
        bool seen = false;
        driver.On([&](QWidget *w) {
            auto *form = qobject_cast<TfrmPieChartList *>(w);
            if (!form)
                return false;
            look(form);
            seen = true;
            form->reject();
            return true;
        });
        ShowPieChartList(env->context, moduleNo, 1, list);
        EXPECT_TRUE(seen);
    }

    // Returns null when there is no chart at index i. value(0) also gives null, not an
    // out-of-range access, for a chart with no series.
    static QPieSeries *chartSeries(TfrmPieChartList *form, int i)
    {
        QChartView *chart = form->PieChart(i);
        return chart ? qobject_cast<QPieSeries *>(chart->chart()->series().value(0)) : nullptr;
    }

    std::unique_ptr<TShellTestContext> env;
    TClientDataSet goods, customers;
};

// Names are paired with series objects through the list. A name the data set lacks leaves its
// series empty, and the other series are still filled. The data set is positioned on record 3
// beforehand to show that filling restores the cursor.
TEST_F(PieChartListTest, EachValueIsASliceCountingItsRowsAndAnEmptyValueHasItsOwn)
{
    TStringList list;
    QPieSeries colour, season, missing;
    list.AddObject(QStringLiteral("Colour"), static_cast<QObject *>(&colour));
    list.AddObject(QStringLiteral("Season"), static_cast<QObject *>(&season));
    list.AddObject(QStringLiteral("NoSuchField"), static_cast<QObject *>(&missing));
    goods.SetRecNo(3);
    FillPieSeries(list, goods);
    EXPECT_EQ(slicesOf(&colour), QStringList({"红=2", "蓝=1", "=1"}));
    EXPECT_EQ(slicesOf(&season), QStringList({"夏=3", "冬=1"}));
    EXPECT_TRUE(missing.slices().isEmpty());
    EXPECT_EQ(goods.RecNo(), 3); // the list keeps its row
}

TEST_F(PieChartListTest, ThreeGroupingFieldsGiveThreeChartsInFieldOrder)
{
    // Each chart is a 400 by 400 square placed by ChartsPerRow k: chart i sits at column i % k and
    // row i / k. For example, with k = 2, chart 2 lands at (0, 400).
    showAndLook(GoodsModuleNo, goods, [&](TfrmPieChartList *form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("饼状图"));
        EXPECT_EQ(form->PieWidth, 400);
        EXPECT_EQ(form->PieCount, 3);
        EXPECT_EQ(form->SeriesList.size(), 3u);
        const QStringList titles{"品牌", "颜色", "季节"};
        const std::vector<QStringList> slices{{"甲=3", "乙=1"}, {"红=2", "蓝=1", "=1"}, {"夏=3", "冬=1"}};
        const int k = form->ChartsPerRow();
        for (int i = 0; i < 3; ++i) {
            QChartView *chart = form->PieChart(i);
            ASSERT_NE(chart, nullptr) << i;
            EXPECT_FALSE(chart->isHidden()) << i;
            EXPECT_EQ(chart->objectName(), QStringLiteral("PieChart_") + QString::number(i));
            EXPECT_EQ(chart->geometry(), QRect((i % k) * 400, (i / k) * 400, 400, 400)) << i;
            EXPECT_EQ(chart->chart()->title(), titles[i]);
            EXPECT_EQ(chartSeries(form, i)->name(), titles[i]);
            EXPECT_EQ(slicesOf(chartSeries(form, i)), slices[size_t(i)]) << i;
        }
        // Wide enough for the three side by side.
        form->resize(3 * 400 + 40, 480);
        // The layout is only redone by calling LayoutPieCharts. At 1240 pixels wide three charts
        // fit in one row, so chart 2 moves to x = 2 × 400 = 800.
        form->LayoutPieCharts();
        EXPECT_EQ(form->PieChart(2)->geometry().topLeft(), QPoint(800, 0));
        SaveScreenshot(form, QStringLiteral("basedata_piechartlist_goods"));
    });
}

// A grouping field that is a finance field would show its figures as slice labels: for an
// employee who may not see finance fields it gets no chart; with the right it does.
TEST_F(PieChartListTest, AFinanceGroupingFieldIsChartedOnlyForAnEmployeeWhoMaySeeIt)
{
    // Price was registered with no grouping flag. Here it becomes both a grouping field and a
    // finance field, for this test's context only.
    TModuleFieldClass *price = env->context.Metadata.Fields.GetModuleField(GoodsModuleNo, 1, QStringLiteral("Price"));
    ASSERT_NE(price, nullptr);
    price->GroupByFlag = true;
    price->FinanceFieldFlag = true;
    // Both rights are tried in turn on the same kept form. The trace marks which pass failed.
    for (const bool mayView : {false, true}) {
        SCOPED_TRACE(mayView);
        env->context.State.CanViewFinanceFields = mayView;
        showAndLook(GoodsModuleNo, goods, [&](TfrmPieChartList *form) {
            QStringList titles;
            for (int i = 0; i < form->PieCount; ++i)
                if (form->PieChart(i) && !form->PieChart(i)->isHidden())
                    titles << form->PieChart(i)->chart()->title();
            EXPECT_EQ(titles.contains(QStringLiteral("价格")), mayView) << titles.join(u',').toStdString();
            // 品牌 appears in both passes, so a missing 价格 means only that field's chart was left
            // out, not that no charts were shown.
            EXPECT_TRUE(titles.contains(QStringLiteral("品牌")));
        });
    }
}

// The goods list builds three charts. Customers has one grouping field, yet PieCount and
// SeriesList stay at 3: the charts are kept, the first is refilled, and the other two are only
// hidden.
TEST_F(PieChartListTest, ASecondModuleReusesTheChartsAndHidesTheSurplus)
{
    showAndLook(GoodsModuleNo, goods, [](TfrmPieChartList *) {});
    TfrmPieChartList *first = PieChartListForm();
    showAndLook(CustomerModuleNo, customers, [&](TfrmPieChartList *form) {
        EXPECT_EQ(form, first); // the same window
        EXPECT_EQ(form->PieCount, 3);
        EXPECT_EQ(form->SeriesList.size(), 3u);
        EXPECT_FALSE(form->PieChart(0)->isHidden());
        EXPECT_TRUE(form->PieChart(1)->isHidden());
        EXPECT_TRUE(form->PieChart(2)->isHidden());
        EXPECT_EQ(form->PieChart(0)->chart()->title(), QStringLiteral("地区"));
        EXPECT_EQ(slicesOf(chartSeries(form, 0)), QStringList({"华东=1", "华北=1"}));
        // The scroll range: one row of charts and one more.
        EXPECT_EQ(form->MainBox->widget()->height(), (1 / form->ChartsPerRow() + 1) * 400);
    });
}

// Three series all over Brand stand in for three charts. Widths below one chart (300, 399) still
// give one per row; 800 gives 2, and 1888 gives 4, since 1888 / 400 is 4.72.
TEST_F(PieChartListTest, ANarrowWindowStillShowsOneChartPerRow)
{
    TStringList list;
    QPieSeries a, b, c;
    for (QPieSeries *s : {&a, &b, &c})
        list.AddObject(QStringLiteral("Brand"), static_cast<QObject *>(s));
    FillPieSeries(list, goods);
    struct TCase {
        int width;
        int perRow;
    };
    for (const TCase &t : std::vector<TCase>{{300, 1}, {399, 1}, {800, 2}, {1888, 4}}) {
        // Built directly with DataList set, so only the layout is exercised, without
        // ShowPieChartList.
        TfrmPieChartList form;
        form.DataList = &list;
        form.resize(t.width, 600);
        form.LayoutPieCharts();
        EXPECT_EQ(form.ChartsPerRow(), t.perRow) << t.width;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(form.PieChart(i)->geometry().topLeft(), QPoint((i % t.perRow) * 400, (i / t.perRow) * 400))
                << t.width << ' ' << i;
        // The scroll height covers the full rows plus one more. For example, with perRow 2 it is
        // (3 / 2 + 1) × 400 = 800.
        EXPECT_EQ(form.MainBox->widget()->height(), (3 / t.perRow + 1) * 400) << t.width;
    }
}

// A module with no grouping field creates no form and opens no window.
TEST_F(PieChartListTest, ModulesWithoutGroupingFieldsShowNothing)
{
    MetadataFixture::addModule(env->context.Metadata, 6003, QStringLiteral("frmWarehouse"), QStringLiteral("BaseData"));
    addField(6003, "WarehouseName", "仓库", false);
    // Given no handler, the driver only records windows. An empty list means nothing was shown.
    TModalDriver driver;
    ShowPieChartList(env->context, 6003, 1, customers);
    EXPECT_EQ(PieChartListForm(), nullptr);
    EXPECT_TRUE(driver.Windows.isEmpty());
}

// For pie, line and bar series, the name, the visibility and every point are copied, and the
// target's old points (旧 = 9, the (9, 9) point) are dropped. A mismatched kind or a null source
// returns false and leaves the target's name as it was.
TEST(ChartSeriesCopy, TitleColourShownStateAndEveryPoint)
{
    QPieSeries pie, pieCopy;
    pie.setName(QStringLiteral("品牌"));
    pie.append(QStringLiteral("甲"), 3);
    pie.append(QString(), 1);
    pie.setVisible(false);
    pieCopy.append(QStringLiteral("旧"), 9);
    ASSERT_TRUE(CopyChartSeries(&pie, &pieCopy));
    EXPECT_EQ(pieCopy.name(), QStringLiteral("品牌"));
    EXPECT_FALSE(pieCopy.isVisible());
    EXPECT_EQ(slicesOf(&pieCopy), QStringList({"甲=3", "=1"}));

    QLineSeries line, lineCopy;
    line.setName(QStringLiteral("数量"));
    line.setColor(QColor(1, 2, 3));
    line.append(0, 5);
    line.append(1, 7);
    lineCopy.append(9, 9);
    ASSERT_TRUE(CopyChartSeries(&line, &lineCopy));
    EXPECT_EQ(lineCopy.name(), QStringLiteral("数量"));
    EXPECT_EQ(lineCopy.color(), QColor(1, 2, 3));
    EXPECT_EQ(lineCopy.points(), QList<QPointF>({QPointF(0, 5), QPointF(1, 7)}));

    QBarSeries bars, barsCopy;
    // QBarSeries::append takes ownership of the set, so it is created with new and not deleted
    // here.
    auto *set = new QBarSet(QStringLiteral("金额"));
    set->append({1.5, 2.5});
    bars.append(set);
    ASSERT_TRUE(CopyChartSeries(&bars, &barsCopy));
    ASSERT_EQ(barsCopy.count(), 1);
    EXPECT_EQ(barsCopy.barSets()[0]->label(), QStringLiteral("金额"));
    EXPECT_EQ(barsCopy.barSets()[0]->at(1), 2.5);

    // Different kinds: nothing copied.
    EXPECT_FALSE(CopyChartSeries(&pie, &lineCopy));
    EXPECT_EQ(lineCopy.name(), QStringLiteral("数量"));
    EXPECT_FALSE(CopyChartSeries(nullptr, &pieCopy));
}

} // namespace
