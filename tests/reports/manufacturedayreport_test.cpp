// The manufacture-order day report over the demo account set on the real stand-in: the
// report module's fields as the client composes them, rows written by the tests in the
// shape the stand-in sends, and the demo's own rows fetched as the report screen fetches
// them.
#include "reports/manufacturedayreport.h"

#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/moduledataloader.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/ownerlist.h"
#include "shell/baseform/baseformservices.h"
#include "tests/basedata/basedatalisttesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QLineEdit>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

const QString ReportCode = QStringLiteral("frmReportGoodsManufactureOrderDay");

// Fixture for the day report: each test gets a fresh 1200 by 700 report widget with a detail child
// of the same size, builds the report into it and finds panels, grids and edits by name through
// the report widget as owner.
class DayReportTest : public TBaseDataListFixture<1366> {
protected:
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        // Stops here if the base fixture failed, so Start and the widgets are never set up on a
        // broken base.
        if (HasFatalFailure())
            return;
        Start();
        if (HasFatalFailure())
            return;
        // The report widget owns everything the builder creates, so the lookups by name below go
        // through it and resetting it destroys all of it.
        report = std::make_unique<QWidget>();
        report->resize(1200, 700);
        // The detail area covers the whole report, and its 1200 width is the width the first test
        // expects of the panel and its grid.
        detail = new QWidget(report.get());
        detail->setGeometry(0, 0, 1200, 700);
    }
    void TearDown() override
    {
        // The report's widgets are destroyed before the base fixture tears down, while the context
        // they were built with still exists.
        report.reset();
        TBaseDataListFixture<1366>::TearDown();
    }

    // Looked up by code on each call; the last test uses the returned module as the template for a
    // stripped copy.
    const TModuleClass &Report() { return module(ReportCode); }
    // Dereferenced without a check, so the base form cache must exist once SetUp has run.
    TBaseDataCache &Cache() { return *BaseFormCacheOf(ctx()); }

    // The report's rows as the report screen fetches them (no condition).
    void FetchDemoRows(TClientDataSet &rows)
    {
        TModuleDataLoader loader(Cache());
        ASSERT_TRUE(loader.FetchModuleDataAndRefData(rows, Report().ModuleNo, QString(), QString(), QString(),
                                                     QString()));
        // The set must be open, because MakeRows copies its structure and the last test builds
        // straight from it.
        ASSERT_TRUE(rows.Active());
    }

    void Build(TClientDataSet &rows)
    {
        // Can be called more than once on the same report widget; the two-goods test relies on the
        // second build reusing the first build's panel and grid.
        BuildGoodsManufactureOrderDayReport(ctx(), report.get(), Report(), detail, rows);
    }

    // One row of the report as the stand-in sends it.
    struct TRow {
        // Given as text so a time of day can be included; the report must fold rows of one day
        // together whatever their times.
        const char *date; // the receipt's date, with its time
        const char *goodsCode;
        int colorNo;
        // A size of 0 leaves SizeNo and SizeName unset, because the setter in MakeRows skips empty
        // values.
        int sizeNo; // 0: no size
        const char *quantity;
        // Written to ManuQuantity, the planned quantity for that goods, colour and size.
        const char *planned;
        // Empty by default, so DetailRemark stays unset unless a test gives a remark.
        const char *remark = "";
    };
    // Rows of the report's own shape (taken from the demo's rows) with the values given;
    // names come from the cached base data, the plan and customer are the demo's.
    void MakeRows(TClientDataSet &rows, std::initializer_list<TRow> list)
    {
        TClientDataSet demo;
        FetchDemoRows(demo);
        // An ASSERT inside FetchDemoRows only returns from that helper, so the failure has to be
        // checked again here.
        ASSERT_FALSE(HasFatalFailure());
        // Calling MakeRows again on the same set leaves only the new rows; the second search in
        // the two-goods test expects exactly that.
        rows.CopyStructure(demo);
        const TModuleMetadata &md = ctx().Metadata;
        const int32_t goods = md.Modules.GetModuleNoByCode(QStringLiteral("frmGoods"));
        const int32_t colors = md.Modules.GetModuleNoByCode(QStringLiteral("frmColor"));
        const int32_t sizes = md.Modules.GetModuleNoByCode(QStringLiteral("frmSize"));
        for (const TRow &r : list) {
            QString goodsNo;
            // The goods code must be in the cached base data; the code is streamed into the
            // failure message so a bad code is easy to find.
            ASSERT_TRUE(Cache().GetCachedKeyByCode(goods, QString::fromUtf8(r.goodsCode), false, goodsNo))
                << r.goodsCode;
            QString goodsName, colorName, sizeName;
            // Name lookups are not checked: a missing name stays empty and that field is then left
            // unset.
            Cache().GetCachedNameByKeyText(goods, goodsNo, false, goodsName);
            Cache().GetCachedNameByKeyText(colors, QString::number(r.colorNo), false, colorName);
            if (r.sizeNo > 0)
                Cache().GetCachedNameByKeyText(sizes, QString::number(r.sizeNo), false, sizeName);
            rows.Append();
            // Skipping empty values is how a row without a size, or without a remark, reaches the
            // report with those fields unset rather than empty.
            auto set = [&rows](const char *name, const QString &value) {
                if (!value.isEmpty())
                    rows.FieldByName(QString::fromLatin1(name)).SetAsString(value);
            };
            set("OrderDate", QString::fromLatin1(r.date));
            set("OrderNo", QStringLiteral("2406100001"));
            set("PlanFinishDate", QStringLiteral("2024-06-30"));
            set("CustomerNo", QStringLiteral("1"));
            set("CustomerName", QStringLiteral("上海衣尚贸易有限公司"));
            set("GoodsNo", goodsNo);
            set("GoodsCode", QString::fromUtf8(r.goodsCode));
            set("GoodsName", goodsName);
            set("ColorNo", QString::number(r.colorNo));
            set("ColorName", colorName);
            set("SizeNo", r.sizeNo > 0 ? QString::number(r.sizeNo) : QString());
            set("SizeName", sizeName);
            set("Quantity", QString::fromLatin1(r.quantity));
            set("DetailRemark", QString::fromUtf8(r.remark));
            set("ManuQuantity", QString::fromLatin1(r.planned));
            // Each row is posted before the next Append, so every entry in the list becomes one
            // record.
            rows.Post();
        }
    }

    // Returns null when the builder made no panel n; a hidden panel from an earlier, larger build
    // is still returned.
    TPanel *Panel(int n) { return FindOwnedComponentAs<TPanel>(report.get(), DayReportPanelName(n)); }
    TDBGridEh *Grid(int n)
    {
        TPanel *panel = Panel(n);
        // The grid's name comes from the panel's object name, so no grid is found without its
        // panel.
        return panel ? FindOwnedComponentAs<TDBGridEh>(report.get(), DayReportGridName(panel->objectName()))
                     : nullptr;
    }
    // The visible panels, counted from 1 until one is missing or hidden.
    int VisiblePanels()
    {
        int n = 0;
        // Counting stops at the first panel that is missing or hidden, so a panel hidden by a
        // later build counts as gone. For example, after the second build in the two-goods test
        // this gives 1 even though panel 2 still exists.
        while (Panel(n + 1) && !Panel(n + 1)->isHidden())
            ++n;
        return n;
    }
    // The grid's rows of panel n as "kind;colour column;day;size cells...;total" for the
    // given size numbers.
    QStringList Lines(int n, std::initializer_list<int> sizeNos)
    {
        QStringList lines;
        TDBGridEh *grid = Grid(n);
        // A missing grid gives a one-line result instead of a crash, so the comparison fails and
        // shows why.
        if (!grid || !grid->dataSet())
            return {QStringLiteral("no grid")};
        TClientDataSet &rows = *grid->dataSet();
        auto text = [&rows](int pos, const QString &name) {
            const int column = rows.FieldDefs().IndexOf(name);
            // A missing column gives a marked placeholder, which makes the failed comparison name
            // the column.
            return column < 0 ? QStringLiteral("<no ") + name + u'>' : rows.TextAt(pos, column);
        };
        // Walks the rows in the order the grid shows them (ViewCount and TextAt), not in the order
        // of the underlying records.
        for (int pos = 0; pos < rows.ViewCount(); ++pos) {
            QStringList cells{text(pos, QStringLiteral("ColorNo")), text(pos, QStringLiteral("ColorName")),
                              text(pos, QStringLiteral("OrderDate"))};
            for (int size : sizeNos)
                cells << text(pos, QStringLiteral("SizeNo") + QString::number(size));
            cells << text(pos, QStringLiteral("SumAmount"));
            lines << cells.join(u';');
        }
        return lines;
    }
    QString EditText(int n, const char *field)
    {
        auto *edit = FindOwnedComponentAs<QLineEdit>(report.get(),
                                                     DayReportEditName(DayReportPanelName(n), QString::fromLatin1(field)));
        // "<no edit>" lets a test assert that a field is shown in the grid rather than as a panel
        // edit.
        return edit ? edit->text() : QStringLiteral("<no edit>");
    }
    // The captions of the planned and day rows: the translated names of the manufacture
    // order and of the quality-checked receipt.
    QString Planned() { return TranslateText(module(QStringLiteral("frmGoodsManufactureOrder")).ModuleName); }
    QString Daily() { return TranslateText(module(QStringLiteral("frmGoodsManufactureOrderQCQualified")).ModuleName); }
    // The unfinished caption is a fixed string, not taken from any module's name.
    static QString Unfinished() { return QStringLiteral("未完成【数量】"); }

    std::unique_ptr<QWidget> report;
    // Owned by report through its parent, so it is never deleted on its own.
    QWidget *detail = nullptr;
};

// Trace of white (colour 1): planned S 10 and M 10 give 20; 06-17 has S 4 and M 3, giving 7; 06-18
// has S 5; the totals are 9 and 3, giving 12; unfinished is 10-9=1 and 10-3=7, giving 8. Black
// follows in the same way. Sizes L to XXL stay empty because no row has them, and the colours come
// out in colour-number order.
TEST_F(DayReportTest, OneGoodsInTwoColoursOverTwoDaysMakesOnePanelOfTwoFiveRowBlocks)
{
    TClientDataSet rows;
    // Out of order on purpose, with times of day: the days and colours sort themselves.
    MakeRows(rows, {{"2024-06-18 15:20:00", "G001", 2, 2, "6", "10"},
                    {"2024-06-18 10:00:00", "G001", 1, 1, "5", "10"},
                    {"2024-06-17 11:00:00", "G001", 2, 1, "2", "10"},
                    {"2024-06-17 09:00:00", "G001", 1, 1, "4", "10"},
                    {"2024-06-17 09:30:00", "G001", 1, 2, "3", "10"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    EXPECT_EQ(VisiblePanels(), 1);
    EXPECT_EQ(Panel(2), nullptr);
    // Captions are read from the translated module names, so the expected lines hold in any
    // display language.
    const QString p = Planned(), d = Daily(), u = Unfinished();
    // Sizes S, M, L, XL, XXL of the T-shirt's size type.
    EXPECT_EQ(Lines(1, {1, 2, 3, 4, 5}), (QStringList{
        u"-1;白色;;;;;;;"_s,
        u"-2;"_s + p + u";;10;10;;;;20"_s,
        u"1;"_s + d + u";2024-06-17;4;3;;;;7"_s,
        u"1;"_s + d + u";2024-06-18;5;;;;;5"_s,
        u"-4;合计;;9;3;;;;12"_s,
        u"-8;"_s + u + u";;1;7;;;;8"_s,
        u"-1;黑色;;;;;;;"_s,
        u"-2;"_s + p + u";;10;10;;;;20"_s,
        u"2;"_s + d + u";2024-06-17;2;;;;;2"_s,
        u"2;"_s + d + u";2024-06-18;;6;;;;6"_s,
        u"-4;合计;;2;6;;;;8"_s,
        u"-8;"_s + u + u";;8;4;;;;12"_s}));
    // The panel's key values, the grid below them.
    EXPECT_EQ(EditText(1, "GoodsCode"), u"G001"_s);
    // The order number, taken from the panel's key values, is shown as an edit above the grid.
    EXPECT_EQ(EditText(1, "OrderNo"), u"2406100001"_s);
    // Colour and day are grid columns, so the panel has no edit for them.
    EXPECT_EQ(EditText(1, "ColorName"), u"<no edit>"_s);
    EXPECT_EQ(EditText(1, "OrderDate"), u"<no edit>"_s);
    // Labelled edits of 128 + 192 side by side, 8 apart, a new line 32 lower when the next
    // would not fit the panel's width; the grid 8 under the last.
    ASSERT_EQ(Panel(1)->width(), 1200);
    // Each entry is "label x, label y, edit x minus label x". Trace: each step is 128 + 4 + 192 +
    // 8 = 332, so the edits sit at 0, 332 and 664. A fourth edit would end at 996 + 320 = 1316,
    // past 1200, so it wraps to y 36, and the next wrap goes to y 68.
    QStringList placed;
    for (const char *field : {"OrderNo", "PlanFinishDate", "CustomerName", "GoodsCode", "GoodsName",
                              "UniqueCodeEnabled", "ShelfLifeEnabled", "ShelfLifeDays"}) {
        const QString editName = DayReportEditName(DayReportPanelName(1), QString::fromLatin1(field));
        auto *edit = FindOwnedComponentAs<QLineEdit>(report.get(), editName);
        auto *label = FindOwnedComponentAs<QWidget>(report.get(), MakeLabelName(editName));
        ASSERT_TRUE(edit && label) << field;
        EXPECT_EQ(edit->parentWidget(), Panel(1));
        EXPECT_TRUE(edit->isReadOnly());
        placed << u"%1,%2,%3"_s.arg(label->x()).arg(label->y()).arg(edit->x() - label->x());
    }
    EXPECT_EQ(placed, (QStringList{u"0,4,132"_s, u"332,4,132"_s, u"664,4,132"_s, u"0,36,132"_s, u"332,36,132"_s,
                                   u"664,36,132"_s, u"0,68,132"_s, u"332,68,132"_s}));
    // The last line of edits starts at y 68; adding 24 for that line and the 8 gap puts the grid
    // at y 100.
    EXPECT_EQ(Grid(1)->y(), 68 + 24 + 8);
    EXPECT_EQ(Grid(1)->width(), 1200);
    // The grid shows the matrix: no colour code, the colour column untitled and wide, no footer.
    TDBGridEh *grid = Grid(1);
    // The colour code column must exist yet be hidden; ColorName, titled with a blank, is the only
    // colour column shown.
    const int code = grid->findColumn(u"ColorCode"_s);
    ASSERT_GE(code, 0);
    EXPECT_FALSE(grid->columns().at(code).visible);
    const int name = grid->findColumn(u"ColorName"_s);
    ASSERT_GE(name, 0);
    EXPECT_EQ(grid->columns().at(name).title, u" "_s);
    EXPECT_EQ(grid->columns().at(name).width, 144);
    EXPECT_EQ(grid->footerRowCount(), 0);
}

// White S has 11 finished against 10 planned: its unfinished cell stays empty, yet the -1 still
// counts, so the unfinished sum is 7 - 1 = 6. Black has only one day, so its block has no totals
// row: planned L 8, finished 5, unfinished 3.
TEST_F(DayReportTest, TotalsOnlyWithTwoDaysAndOverFinishedSizesCountAgainstTheUnfinishedSum)
{
    TClientDataSet rows;
    // White: S planned 10, finished 4 + 7; M planned 10, finished 3. Black: one day only.
    MakeRows(rows, {{"2024-06-17", "G001", 1, 1, "4", "10"},
                    {"2024-06-18", "G001", 1, 1, "7", "10"},
                    {"2024-06-17", "G001", 1, 2, "3", "10"},
                    {"2024-06-18", "G001", 2, 3, "5", "8"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    const QString p = Planned(), d = Daily(), u = Unfinished();
    EXPECT_EQ(Lines(1, {1, 2, 3}), (QStringList{
        u"-1;白色;;;;;"_s,
        u"-2;"_s + p + u";;10;10;;20"_s,
        u"1;"_s + d + u";2024-06-17;4;3;;7"_s,
        u"1;"_s + d + u";2024-06-18;7;;;7"_s,
        // 11 of 10 finished: nothing shown as unfinished, yet -1 in the sum (7 - 1).
        u"-4;合计;;11;3;;14"_s,
        u"-8;"_s + u + u";;;7;;6"_s,
        // A single day: heading, planned, the day, unfinished.
        u"-1;黑色;;;;;"_s,
        u"-2;"_s + p + u";;;;8;8"_s,
        u"2;"_s + d + u";2024-06-18;;;5;5"_s,
        u"-8;"_s + u + u";;;;3;3"_s}));
}

// The size-0 rows (99 and 77) and the size-6 row (50 against 60) are all dropped. Only S remains:
// planned 10, finished 4, unfinished 6.
TEST_F(DayReportTest, RowsWithoutASizeOrOutsideTheSizeTypeAreLeftOut)
{
    TClientDataSet rows;
    // Size 6 (28) belongs to the trousers' size type, not to the T-shirt's.
    MakeRows(rows, {{"2024-06-17", "G001", 1, 0, "99", "10"},
                    {"2024-06-17", "G001", 1, 1, "4", "10"},
                    {"2024-06-17", "G001", 1, 6, "50", "60"},
                    {"2024-06-18", "G001", 1, 0, "77", "10"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    EXPECT_EQ(Lines(1, {1}), (QStringList{u"-1;白色;;;"_s, u"-2;"_s + Planned() + u";;10;10"_s,
                                         u"1;"_s + Daily() + u";2024-06-17;4;4"_s,
                                         u"-8;"_s + Unfinished() + u";;6;6"_s}));
}

// The G007 row without a size sorts first by date yet is dropped. G007's panel still opens with
// its own white heading instead of continuing the block where G001 ended. Its only row gives 12 -
// 5 = 7 unfinished.
TEST_F(DayReportTest, APanelWhoseFirstRowHasNoSizeStillStartsItsOwnBlock)
{
    TClientDataSet rows;
    // The trousers' first row (the earlier day) has no size and shares the colour the
    // T-shirt's panel ended with.
    MakeRows(rows, {{"2024-06-17", "G001", 1, 1, "4", "10"},
                    {"2024-06-16", "G007", 1, 0, "9", "12"},
                    {"2024-06-18", "G007", 1, 6, "5", "12"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    ASSERT_EQ(VisiblePanels(), 2);
    EXPECT_EQ(Lines(1, {1}), (QStringList{u"-1;白色;;;"_s, u"-2;"_s + Planned() + u";;10;10"_s,
                                         u"1;"_s + Daily() + u";2024-06-17;4;4"_s,
                                         u"-8;"_s + Unfinished() + u";;6;6"_s}));
    EXPECT_EQ(Lines(2, {6}), (QStringList{u"-1;白色;;;"_s, u"-2;"_s + Planned() + u";;12;12"_s,
                                         u"1;"_s + Daily() + u";2024-06-18;5;5"_s,
                                         u"-8;"_s + Unfinished() + u";;7;7"_s}));
}

// Two S receipts on 06-17 add up to 4 + 3 = 7, and their remarks are joined after " | ". The
// totals column sums only the quantities: 7 on 06-17, 2 + 5 on 06-18. Unfinished is 10-9=1 and
// 10-5=5, giving 6.
TEST_F(DayReportTest, ADayCellShowsTheQuantityAndTheRemarkOfItsRowsAddedUp)
{
    TClientDataSet rows;
    // Two receipts of the same day and size count as one row; their remarks are joined.
    MakeRows(rows, {{"2024-06-17 09:00:00", "G001", 1, 1, "4", "10", "返修后合格"},
                    {"2024-06-17 16:00:00", "G001", 1, 1, "3", "10", "补验"},
                    {"2024-06-18", "G001", 1, 2, "5", "10", "线头"},
                    {"2024-06-18", "G001", 1, 1, "2", "10"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    EXPECT_EQ(Lines(1, {1, 2}), (QStringList{u"-1;白色;;;;"_s, u"-2;"_s + Planned() + u";;10;10;20"_s,
                                            u"1;"_s + Daily() + u";2024-06-17;7 | 返修后合格 补验;;7"_s,
                                            u"1;"_s + Daily() + u";2024-06-18;2;5 | 线头;7"_s,
                                            u"-4;合计;;9;5;14"_s, u"-8;"_s + Unfinished() + u";;1;5;6"_s}));
}

// Planned quantities are per size, so white plans 10 + 20 = 30 and black 15 + 5 = 20. Each colour
// still forms one block. White has a single day and so no totals row: unfinished 6 and 17, giving
// 23.
TEST_F(DayReportTest, PlannedQuantitiesThatDifferBySizeKeepEachColourInOneBlock)
{
    TClientDataSet rows;
    MakeRows(rows, {{"2024-06-17", "G001", 1, 1, "4", "10"},
                    {"2024-06-17", "G001", 2, 1, "2", "15"},
                    {"2024-06-17", "G001", 1, 2, "3", "20"},
                    {"2024-06-18", "G001", 2, 2, "1", "5"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    const QString p = Planned(), d = Daily(), u = Unfinished();
    EXPECT_EQ(Lines(1, {1, 2}), (QStringList{
        u"-1;白色;;;;"_s, u"-2;"_s + p + u";;10;20;30"_s, u"1;"_s + d + u";2024-06-17;4;3;7"_s,
        u"-8;"_s + u + u";;6;17;23"_s,
        u"-1;黑色;;;;"_s, u"-2;"_s + p + u";;15;5;20"_s, u"2;"_s + d + u";2024-06-17;2;;2"_s,
        u"2;"_s + d + u";2024-06-18;;1;1"_s, u"-4;合计;;2;1;3"_s, u"-8;"_s + u + u";;13;4;17"_s}));
}

TEST_F(DayReportTest, TwoGoodsMakeTwoPanelsAndALaterSearchWithOneShowsOnlyTheFirstAgain)
{
    TClientDataSet rows;
    // G007 is given first, yet the panels come out by goods code, so G001 takes panel 1.
    MakeRows(rows, {{"2024-06-17", "G007", 7, 6, "5", "12"}, {"2024-06-17", "G001", 1, 1, "4", "10"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    ASSERT_EQ(VisiblePanels(), 2);
    EXPECT_EQ(EditText(1, "GoodsCode"), u"G001"_s);
    EXPECT_EQ(EditText(2, "GoodsCode"), u"G007"_s);
    TPanel *first = Panel(1);
    TPanel *second = Panel(2);
    TDBGridEh *firstGrid = Grid(1);
    // One below the other in one scroll box inside the detail panel.
    auto *box = FindOwnedComponentAs<QScrollArea>(report.get(), DayReportScrollBoxName);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), detail);
    EXPECT_EQ(first->parentWidget(), box->widget());
    EXPECT_EQ(second->parentWidget(), box->widget());
    // Panels are stacked: the second begins at or below the pixel after the first one's bottom.
    EXPECT_GE(second->y(), first->geometry().bottom() + 1);
    // The trousers' grid has the trouser sizes.
    EXPECT_EQ(Lines(2, {6}), (QStringList{u"-1;浅蓝;;;"_s,
                                          u"-2;"_s + Planned() + u";;12;12"_s,
                                          u"7;"_s + Daily() + u";2024-06-17;5;5"_s,
                                          u"-8;"_s + Unfinished() + u";;7;7"_s}));

    // A second search reuses the same rows set; MakeRows replaces its contents with the one new
    // row.
    MakeRows(rows, {{"2024-06-18", "G007", 3, 7, "2", "12"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    EXPECT_EQ(VisiblePanels(), 1);
    // The surplus panel from the first build is hidden, not deleted, so Panel(2) is still found.
    EXPECT_TRUE(Panel(2)->isHidden());
    // The same panel, edits and grid, showing the new result.
    EXPECT_EQ(Panel(1), first);
    EXPECT_EQ(Grid(1), firstGrid);
    EXPECT_EQ(EditText(1, "GoodsCode"), u"G007"_s);
    // The size columns are rebuilt for the new goods: T-shirt size 1 is gone and only size 7
    // remains.
    EXPECT_EQ(Grid(1)->dataSet()->FindField(u"SizeNo1"_s), nullptr);
    EXPECT_EQ(Lines(1, {7}), (QStringList{u"-1;藏青;;;"_s, u"-2;"_s + Planned() + u";;12;12"_s,
                                         u"3;"_s + Daily() + u";2024-06-18;2;2"_s,
                                         u"-8;"_s + Unfinished() + u";;10;10"_s}));
}

TEST_F(DayReportTest, AModuleWithoutPanelKeysShowsOnePanel)
{
    // A copy of the report with only the day, colour, size, planned, quantity and remark.
    TModuleMetadata &md = ctx().Metadata;
    // The copy keeps the report's other settings and takes a new module number, so its fields can
    // be registered apart from the report's.
    TModuleClass bare = Report();
    bare.ModuleNo = 99057;
    int serial = 0;
    for (const TModuleFieldClass *f : md.Fields.TableFields(Report().ModuleNo, 1)) {
        static const QStringList kept{u"OrderDate"_s, u"ColorName"_s, u"SizeName"_s, u"ManuQuantity"_s,
                                      u"Quantity"_s, u"DetailRemark"_s};
        if (!kept.contains(f->FieldName))
            continue;
        const TModuleFieldClass copy = *f;
        // AppendModuleField hands out the new field's serial. The serial is saved, the whole field
        // is copied over it, and then the module number and serial are restored. Without the
        // restore, the copy would carry the report's module number and serial.
        TModuleFieldClass *added = md.Fields.AppendModuleField(bare.ModuleNo, 1, f->FieldName, serial);
        const int32_t serialNo = added->SerialNo;
        *added = copy;
        added->ModuleNo = bare.ModuleNo;
        added->SerialNo = serialNo;
    }
    TClientDataSet rows;
    MakeRows(rows, {{"2024-06-17", "G001", 1, 1, "4", "10"}, {"2024-06-17", "G007", 7, 6, "5", "12"}});
    ASSERT_FALSE(HasFatalFailure());
    // Built from the stripped module, which has none of the fields the report groups panels by.
    BuildGoodsManufactureOrderDayReport(ctx(), report.get(), bare, detail, rows);
    EXPECT_EQ(VisiblePanels(), 1);
    EXPECT_EQ(Panel(2), nullptr);
    EXPECT_EQ(EditText(1, "GoodsCode"), u"<no edit>"_s);
    // Without a goods there is no size type, so no size column to place a row in.
    ASSERT_NE(Grid(1), nullptr);
    // No goods means no size type and so no size column, so no row can be placed and the grid
    // stays empty.
    EXPECT_EQ(Grid(1)->dataSet()->RecordCount(), 0);
}

TEST_F(DayReportTest, RowsArePaintedByKindWithTheTotalColumnOneStepDarker)
{
    TClientDataSet rows;
    // White S has two days: the grid's rows are 0 heading, 1 planned, 2 and 3 the days, 4 totals
    // and 5 unfinished.
    MakeRows(rows, {{"2024-06-17", "G001", 1, 1, "4", "10"}, {"2024-06-18", "G001", 1, 1, "7", "10"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    TDBGridEh *grid = Grid(1);
    ASSERT_NE(grid, nullptr);
    const int size = grid->findColumn(u"SizeNo1"_s);
    const int total = grid->findColumn(u"SumAmount"_s);
    ASSERT_GE(size, 0);
    ASSERT_GE(total, 0);
    struct Case {
        int row; // heading, planned, day, day, total, unfinished
        TColor font;
        int steps;
    } cases[] = {{1, RGBColor(110, 100, 30), 2}, {2, RGBColor(60, 140, 40), 3}, {3, RGBColor(60, 140, 40), 3},
                 {4, RGBColor(60, 140, 40), 2}, {5, RGBColor(124, 50, 70), 2}};
    // The background is the font colour lightened the given number of steps; the SumAmount column
    // uses one step fewer, so it comes out darker. Row 4 shares the day rows' green but with 2
    // steps instead of 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // Each case checks a size cell and the total cell of the same row.
        for (const auto &[column, steps] : {std::pair{size, c.steps}, std::pair{total, c.steps - 1}}) {
            TGridCellPaint paint;
            TReportGoodsManufactureOrderDayClass::DbGridDrawColumnCell(grid, {column, c.row, QRect(), false, nullptr},
                                                                       paint);
            EXPECT_EQ(paint.fontColor, ToQColor(c.font));
            EXPECT_EQ(paint.background, ToQColor(LightenColorTimes(c.font, steps)));
        }
    }
    // The heading keeps the grid's own look.
    TGridCellPaint heading;
    // Row 0 is the colour heading: the handler leaves its paint untouched.
    TReportGoodsManufactureOrderDayClass::DbGridDrawColumnCell(grid, {size, 0, QRect(), false, nullptr}, heading);
    EXPECT_TRUE(heading.isPlain());
    // The handler has to be installed on the grid as well, or the paint checked above would never
    // be used.
    EXPECT_TRUE(grid->cellPaintHandler() != nullptr);
}

// Panel 1 has 6 rows (heading, planned, two days, totals, unfinished) and panel 2 has 4. Each
// grid's height is 4 title point sizes plus (rows + 2) lines of 2 × font size + 2 points. For
// example, with a 9-point font and title, panel 1 is 36 + 8 × 20 = 196.
TEST_F(DayReportTest, PanelsTakeTheHeightOfTheirGridsRows)
{
    TClientDataSet rows;
    MakeRows(rows, {{"2024-06-17", "G001", 1, 1, "4", "10"},
                    {"2024-06-18", "G001", 1, 1, "7", "10"},
                    {"2024-06-17", "G007", 7, 6, "5", "12"}});
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    ASSERT_EQ(VisiblePanels(), 2);
    int sum = 0;
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        TDBGridEh *grid = Grid(n);
        const int titleSize = grid->titleHeader()->font().pointSize();
        const int fontSize = grid->font().pointSize();
        const int rowCount = grid->dataSet()->RecordCount();
        EXPECT_EQ(rowCount, n == 1 ? 6 : 4);
        EXPECT_EQ(grid->height(), 4 * titleSize + (rowCount + 2) * (2 * fontSize + 2));
        // Each panel ends exactly at its grid's bottom, with no margin below.
        EXPECT_EQ(Panel(n)->height(), grid->y() + grid->height());
        sum += Panel(n)->height();
    }
    auto *box = FindOwnedComponentAs<QScrollArea>(report.get(), DayReportScrollBoxName);
    // The scroll content's minimum height is the plain sum of the panel heights, so no spacing
    // between panels is counted.
    EXPECT_EQ(box->widget()->minimumHeight(), sum);
}

// The demo's quality-checked receipts as the stand-in sends them for the report.
TEST_F(DayReportTest, TheDemosReceiptsFromTheStandInMakeAPanelPerGoods)
{
    TClientDataSet rows;
    FetchDemoRows(rows);
    ASSERT_FALSE(HasFatalFailure());
    Build(rows);
    ASSERT_EQ(VisiblePanels(), 2);
    const QString p = Planned(), d = Daily(), u = Unfinished();
    EXPECT_EQ(EditText(1, "GoodsCode"), u"G001"_s);
    // Zero unfinished also leaves a cell empty: black sizes 6 and 7 are finished 30 of 30, so only
    // size 8's 12 shows. Grey's unfinished cells are 30-16=14, 30-22=8 and 30-24=6, giving 28.
    EXPECT_EQ(Lines(1, {1, 2, 3, 4}), (QStringList{u"-1;白色;;;;;;"_s, u"-2;"_s + p + u";;50;50;50;50;200"_s,
                                                  u"1;"_s + d + u";2024-06-20;48;48;48;48;192"_s,
                                                  u"-8;"_s + u + u";;2;2;2;2;8"_s}));
    EXPECT_EQ(EditText(2, "GoodsCode"), u"G010"_s);
    EXPECT_EQ(EditText(2, "CustomerName"), u"上海衣尚贸易有限公司"_s);
    // Sizes 28, 29, 30.
    EXPECT_EQ(Lines(2, {6, 7, 8}), (QStringList{
        u"-1;黑色;;;;;"_s,
        u"-2;"_s + p + u";;30;30;30;90"_s,
        u"2;"_s + d + u";2024-06-17;10;12;8;30"_s,
        u"2;"_s + d + u";2024-06-18;12;12;10 | 返修后合格;34"_s,
        u"2;"_s + d + u";2024-06-19;8;6;;14"_s,
        u"-4;合计;;30;30;18;78"_s,
        u"-8;"_s + u + u";;;;12;12"_s,
        u"-1;灰色;;;;;"_s,
        u"-2;"_s + p + u";;30;30;30;90"_s,
        u"4;"_s + d + u";2024-06-17;6;10;;16"_s,
        u"4;"_s + d + u";2024-06-18;10;12;9;31"_s,
        u"4;"_s + d + u";2024-06-19;;;15;15"_s,
        u"-4;合计;;16;22;24;62"_s,
        u"-8;"_s + u + u";;14;8;6;28"_s}));
    // Every grid starts at its first row.
    EXPECT_EQ(Grid(1)->dataSet()->RecNo(), 1);
    EXPECT_EQ(Grid(2)->dataSet()->RecNo(), 1);
    // Shown only for the screenshot; none of the checks above need the widget on screen.
    report->show();
    SaveScreenshot(report.get(), u"report_manufacture_day"_s);
}

} // namespace
