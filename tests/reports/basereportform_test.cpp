// The report screen over a small report module in memory, without a server: the where and
// group-by texts a search sends, the search caption, percentages, the narrowing of the loaded
// rows, showing again, select mode, what a double-click runs, and the painting of cells.
#include "reports/basereportform.h"

#include "foundation/datefunctions.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/rolefields.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "shell/grids/modulegrid.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/mainwindowfixture.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <functional>

namespace {

// Module number under which every field in SetUp is appended, which edit() looks up, and which
// OpenModuleWithSearchValues is asked to open.
constexpr int SaleReport = 30001;
// Source module of the OrderNo field, so a double-click or detail on that column is expected to
// open the row's order rather than the report's detail.
constexpr int SaleOrder = 20001;
// The computer's clock during these tests.
const QDate Today(2024, 6, 20);

// Reads a UTF-8 literal, so the non-ASCII captions, button texts and hint compare equal to the
// QStrings the screen holds.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A report that narrows every search by one more term of its own.
class TExtraConditionReport : public TfrmBaseReport {
public:
    using TfrmBaseReport::TfrmBaseReport;
    // The text starts with its own " and " because ComposeReportWhereText appends the extra
    // condition exactly as given. With Remark typed as x, the search sends " and a.Remark ='x' and
    // a.Kind=2".
    QString GetExtraSearchCondition() override { return QStringLiteral(" and a.Kind=2"); }
};

// Each test gets a main window context whose sale report module has thirteen fields and a fixed
// clock. Every screen made by Show is tracked so TearDown can delete those still alive.
class BaseReportFormTest : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        // The date service's clock is kept here and restored in TearDown, so later tests see the
        // real one again.
        savedNow = DateServices().computerNow;
        // Pins the clock to Today at 10:00 (10/24 of a day). Planned-finish bars and red overdue
        // dates are then computed against a known day.
        DateServices().computerNow = [] { return DateTimeFromQDate(Today) + 10.0 / 24; };
        // Without these registrations, CreateModuleForm has no screen to build for frmSaleReport.
        RegisterReportScreens(*ctx().FormFactory);
        TModuleMetadata &md = ctx().Metadata;
        TModuleClass &report = *md.Modules.GetModuleByCode(QStringLiteral("frmSaleReport"));
        // These four names must match fields appended below. The cell painter reads the audit,
        // plan, abandon and finish values through them.
        report.AuditFlagField = QStringLiteral("AuditFlag");
        report.PlanFinishDateField = QStringLiteral("PlanFinishDate");
        report.QuantityAbandonFinishFlagField = QStringLiteral("AbandonFlag");
        report.DetailQuantityFinishFlagField = QStringLiteral("FinishFlag");
        BuildAuditFlagFieldHash(md);
        md.Fields.CreateHash();
        // Shared by every add call and handed to AppendModuleField for each field in turn.
        int serial = 0;
        // Appends a visible field to detail 1 of the report under alias "a". That alias is the
        // prefix the where text uses, as in a.CustomerName. `more` may add flags afterwards.
        const auto add = [&](const char *name, const char *caption,
                             const std::function<void(TModuleFieldClass &)> &more = {}) {
            TModuleFieldClass *f = md.Fields.AppendModuleField(SaleReport, 1, QLatin1String(name), serial);
            f->FieldCaption = u(caption);
            f->VisibleFlag = true;
            f->KeyFieldNameTableAlias = QStringLiteral("a");
            if (more)
                more(*f);
        };
        // Gives a field a text search control with the = operator. Typing ACME into CustomerName
        // then yields " and a.CustomerName ='ACME'".
        const auto search = [](TModuleFieldClass &f) {
            f.SearchFlag = true;
            f.ControlTypeCode = QStringLiteral("Text");
            f.OperatorTypeCode = QStringLiteral("=");
        };
        // Gives a field a group-by check box in the summary panel. The four grouped fields make
        // the four boxes the tests count.
        const auto grouped = [](TModuleFieldClass &f) { f.GroupByFlag = true; };
        // Because OrderNo points to the sale order module, its column opens the order. Its caption
        // also appears inside the select-mode hint.
        add("OrderNo", "单据编号", [](TModuleFieldClass &f) {
            f.SourceModuleNo = SaleOrder;
            f.KeyFieldToSourceModule = QStringLiteral("OrderNo");
        });
        // Added before GoodsName, WarehouseName and ColorName, so its box comes first. The tests
        // expect GoodsName as the second box and ColorName as the fourth.
        add("CustomerName", "客户", [&](TModuleFieldClass &f) {
            search(f);
            grouped(f);
        });
        add("GoodsName", "商品", grouped);
        add("Remark", "备注", search);
        add("WarehouseName", "仓库", grouped);
        add("ColorName", "颜色", grouped);
        // Gives Amount a Sum footer in the grid, which makes it the total that percentages are
        // shares of.
        add("Amount", "金额", [](TModuleFieldClass &f) { f.SumFlag = true; });
        // Starts hidden; the percentage test expects CalculatePercentage to make its column
        // visible.
        add("AmountPercentage", "金额占比", [](TModuleFieldClass &f) {
            f.IsPercentageField = true;
            f.VisibleFlag = false;
        });
        // The flag and date fields are visible so the grid has columns for the cell painter cases.
        add("AuditFlag", "审核");
        add("PlanFinishDate", "计划完成日期");
        add("OrderDate", "日期");
        add("AbandonFlag", "放弃");
        add("FinishFlag", "完成");
    }
    // A QPointer reads null once its screen is gone, and deleting null does nothing. Screens
    // already destroyed are therefore skipped.
    void TearDown() override
    {
        for (QPointer<TfrmBaseReport> &screen : screens)
            delete screen.data();
        // The clock is restored before the base fixture tears the context down.
        DateServices().computerNow = savedNow;
        TMainWindowFixture::TearDown();
    }

    // A report screen of the module, shown, its first after-show step done.
    TfrmBaseReport *Show(TfrmBaseReport *screen = nullptr)
    {
        // With no screen given, one is built through the form factory by module code. A failed
        // creation is recorded as a test failure.
        if (!screen) {
            TModuleForm *form = nullptr;
            EXPECT_TRUE(forms().CreateModuleForm(form, QStringLiteral("frmSaleReport")));
            screen = qobject_cast<TfrmBaseReport *>(form);
        }
        // Null when the built form is no TfrmBaseReport; callers assert on it.
        if (!screen)
            return nullptr;
        // Recorded before showing, so TearDown deletes it even if a later assertion fails.
        screens << QPointer<TfrmBaseReport>(screen);
        screen->resize(1000, 700);
        screen->show();
        // The after-show step runs from the event loop, so the screen is ready only after events
        // have been processed for a while.
        ProcessEventsFor(150);
        return screen;
    }
    // A nested loop quit by a single-shot timer runs queued calls and timers for `ms`
    // milliseconds. A queued close, for example, happens during this wait.
    static void ProcessEventsFor(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Finds a field's search line edit through its metadata. Gives null when the field has no line
    // edit in the search panel.
    QLineEdit *edit(TfrmBaseReport &screen, const char *field)
    {
        const TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(SaleReport, 1, QLatin1String(field));
        return qobject_cast<QLineEdit *>(FindModuleFieldControlOf(screen, *f));
    }
    // A control belongs to a field when its help-context object is that field's metadata object.
    // Only line edits count.
    static QWidget *FindModuleFieldControlOf(TfrmBaseReport &screen, const TModuleFieldClass &field)
    {
        for (QWidget *w : screen.pnlSearch->findChildren<QWidget *>())
            if (HelpContextObject<TModuleFieldClass>(w) == &field && qobject_cast<QLineEdit *>(w))
                return w;
        return nullptr;
    }
    QList<QCheckBox *> groupBoxes(TfrmBaseReport &screen)
    {
        // Only direct children of the summary panel are taken, in child order, which is the order
        // the tests index boxes by.
        QList<QCheckBox *> boxes;
        for (QObject *child : screen.pnlSummary->children())
            if (auto *box = qobject_cast<QCheckBox *>(child))
                boxes << box;
        return boxes;
    }
    // Rows of the report as a search would leave them.
    static void loadRows(TfrmBaseReport &screen, std::initializer_list<TTestField> fields,
                         std::initializer_list<std::vector<QVariant>> rows)
    {
        // Closing first drops the previous fields and rows, so each call starts from exactly the
        // fields given.
        screen.dtsReport->Close();
        defineFields(*screen.dtsReport, fields);
        appendRows(*screen.dtsReport, rows);
        // The cursor starts on the first row, as after a search.
        screen.dtsReport->First();
    }
    static void selectColumn(TfrmBaseReport &screen, const char *field)
    {
        const TField *f = screen.dtsReport->FindField(QLatin1String(field));
        ASSERT_NE(f, nullptr);
        // Makes the column current on row 0, which is the cell OpenFromGridCell and
        // ShowReportDetail act on.
        screen.dbgReport->setCurrentIndex(screen.dbgReport->model()->index(0, f->Index()));
    }

    std::function<TDateTime()> savedNow;
    QList<QPointer<TfrmBaseReport>> screens;
};

} // namespace

// The fixed condition comes first without a leading " and ". Panel text gets " and " before it.
// The extra text is appended verbatim, so the fixed condition a.ParentNo=5 with panel a.X=1 gives
// "a.ParentNo=5 and a.X=1".
TEST(ReportWhereText, TheFixedPanelAndExtraConditionsJoinWithNothingBetween)
{
    const struct {
        const char *what, *fixed, *panel, *extra, *expected;
    } cases[] = {
        {"nothing at all", "", "", "", ""},
        {"the panel alone", "", "a.X=1", "", " and a.X=1"},
        {"the fixed condition alone", "a.ParentNo=5", "", "", "a.ParentNo=5"},
        {"fixed and panel", "a.ParentNo=5", "a.X=1", "", "a.ParentNo=5 and a.X=1"},
        {"the extra text appended as it is", "", "a.X=1", " and a.Kind=2", " and a.X=1 and a.Kind=2"},
        {"the extra text alone", "", "", " and a.Kind=2", " and a.Kind=2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ComposeReportWhereText(QLatin1String(c.fixed), QLatin1String(c.panel), QLatin1String(c.extra)),
                  QLatin1String(c.expected));
    }
}

// The ratio is the part of the span from order date to planned date that has already passed.
// Ordered 20 days ago and due in 10 gives 20 of 30, so 2/3; ordered 9 days ago and due tomorrow
// gives 9 of 10, so 0.9. No bar when the plan is due or past, the span is zero, or there is no
// order date.
TEST(PlannedFinishBar, TheShareOfThePlannedSpanAlreadyPassed)
{
    const QDate today(2024, 6, 20);
    const struct {
        const char *what;
        QDate planned, ordered;
        bool bar;
        double ratio;
    } cases[] = {
        {"ten days ahead of a thirty-day span: two thirds", today.addDays(10), today.addDays(-20), true, 2.0 / 3},
        {"one day ahead of a ten-day span", today.addDays(1), today.addDays(-9), true, 0.9},
        {"due today: no bar (the date turns red)", today, today.addDays(-5), false, 0},
        {"overdue: no bar", today.addDays(-3), today.addDays(-10), false, 0},
        {"planned on the order's own day: no span, no bar", today.addDays(5), today.addDays(5), false, 0},
        {"no order date", today.addDays(5), QDate(), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1 and is checked only when a bar is expected, so a false return need not set
        // it.
        double ratio = -1;
        EXPECT_EQ(PlannedFinishRatio(c.planned, c.ordered, today, ratio), c.bar);
        if (c.bar)
            EXPECT_NEAR(ratio, c.ratio, 1e-9);
    }
}

TEST_F(BaseReportFormTest, TheScreenIsBuiltFromTheModuleFields)
{
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->MP, ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmSaleReport")));
    ASSERT_NE(screen->btnSearch, nullptr);
    EXPECT_EQ(screen->btnExport->text(), u("导出 (F2)"));
    EXPECT_EQ(screen->btnPrint->text(), u("打印 (F3)"));
    EXPECT_EQ(screen->btnDetail->text(), u("详细 (F4)"));
    EXPECT_EQ(screen->btnExit->text(), u("退出 (Esc)"));
    EXPECT_EQ(screen->btnColorSizeGroup->text(), u("颜色尺码表 (F5)"));
    EXPECT_EQ(screen->btnViewAsTable->text(), u("表格 (F6)"));
    EXPECT_EQ(screen->btnSelect->text(), u("选择 (F7)"));
    // The select and colour-size buttons start hidden; select mode makes the select button
    // visible.
    EXPECT_TRUE(screen->btnSelect->isHidden());
    EXPECT_TRUE(screen->btnColorSizeGroup->isHidden());
    EXPECT_NE(edit(*screen, "CustomerName"), nullptr);
    EXPECT_NE(edit(*screen, "Remark"), nullptr);
    // One box per grouped field: CustomerName, GoodsName, WarehouseName, ColorName.
    EXPECT_EQ(groupBoxes(*screen).size(), 4);
    EXPECT_FALSE(screen->pnlSummary->isHidden());
    // No search has filled the line chart yet.
    EXPECT_TRUE(screen->pnlChart->isHidden());
}

TEST_F(BaseReportFormTest, TheSearchSendsThePanelsConditionAndTheTickedGroupByFields)
{
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    // With nothing typed and no fixed condition, the search sends empty where and group-by texts.
    screen->SearchReport();
    EXPECT_EQ(screen->LastWhereText(), QString());
    EXPECT_EQ(screen->LastGroupByText(), QString());

    edit(*screen, "CustomerName")->setText(QStringLiteral("ACME"));
    screen->SearchReport();
    // The typed value is quoted and joined with the field's = operator, with a space before it.
    EXPECT_EQ(screen->LastWhereText(), QStringLiteral(" and a.CustomerName ='ACME'"));

    screen->strPrivateFixedSQLCondition = QStringLiteral("a.ParentNo=5");
    screen->SearchReport();
    // A fixed condition goes first, and the panel's condition follows after " and ".
    EXPECT_EQ(screen->LastWhereText(), QStringLiteral("a.ParentNo=5 and a.CustomerName ='ACME'"));

    // A box click highlights the box and searches again; the second and fourth boxes send
    // their two names.
    const QList<QCheckBox *> boxes = groupBoxes(*screen);
    ASSERT_EQ(boxes.size(), 4);
    // Each click ticks the box and searches again. The group-by text lists ticked fields in box
    // order, joined by commas.
    boxes[1]->click();
    EXPECT_EQ(screen->LastGroupByText(), QStringLiteral("GoodsName"));
    boxes[3]->click();
    EXPECT_EQ(screen->LastGroupByText(), QStringLiteral("GoodsName,ColorName"));
    // A ticked box gets this window colour; an unticked one does not.
    const QColor highlighted(100, 200, 100);
    EXPECT_EQ(boxes[1]->palette().color(QPalette::Window), highlighted);
    EXPECT_NE(boxes[0]->palette().color(QPalette::Window), highlighted);
    boxes[1]->click();
    boxes[3]->click();
    // Unticking both boxes empties the group-by text and removes the highlight.
    EXPECT_EQ(screen->LastGroupByText(), QString());
    EXPECT_NE(boxes[1]->palette().color(QPalette::Window), highlighted);
}

TEST_F(BaseReportFormTest, AnExtraConditionOfADescendantIsAppendedWithoutASeparator)
{
    // Built directly rather than by the factory, with the module code as its object name, so Show
    // skips creation.
    auto *screen = new TExtraConditionReport(ctx(), QStringLiteral("TfrmBaseReport"));
    screen->setObjectName(QStringLiteral("frmSaleReport"));
    ASSERT_NE(Show(screen), nullptr);
    edit(*screen, "Remark")->setText(QStringLiteral("x"));
    screen->SearchReport();
    EXPECT_EQ(screen->LastWhereText(), QStringLiteral(" and a.Remark ='x' and a.Kind=2"));
}

TEST_F(BaseReportFormTest, TheSearchCaptionEndsWithTheSecondsOfTheLastSearchOnly)
{
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    // The hint keeps the bare caption, which every later search builds its text from.
    const QString first = Hint(screen->btnSearch);
    EXPECT_EQ(first, u("搜索 (Ctrl+F)"));
    // The caption is the hint, a CR LF, then the seconds with up to four decimals and s. The ^ and
    // $ anchors allow only one time line, so a second search must replace the time rather than add
    // another.
    const QRegularExpression caption(QStringLiteral("^") + QRegularExpression::escape(first) +
                                     QStringLiteral("\r\n\\d+(\\.\\d{1,4})?s$"));
    screen->SearchReport();
    EXPECT_TRUE(caption.match(screen->btnSearch->text()).hasMatch()) << screen->btnSearch->text().toStdString();
    screen->SearchReport();
    EXPECT_TRUE(caption.match(screen->btnSearch->text()).hasMatch()) << screen->btnSearch->text().toStdString();
    EXPECT_EQ(Hint(screen->btnSearch), first);

    // A hidden search button (a report that never queries) runs nothing and keeps its caption.
    screen->btnSearch->setText(first);
    screen->btnSearch->hide();
    // Nothing runs, so the caption set just before stays as it is.
    screen->SearchReport();
    EXPECT_EQ(screen->btnSearch->text(), first);
}

TEST_F(BaseReportFormTest, PercentagesAreSharesOfTheVisibleSumColumnsTotal)
{
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    const auto percentages = [screen] { return columnTexts(*screen->dtsReport, "AmountPercentage"); };
    const int amountColumn = screen->dbgReport->findColumn(QStringLiteral("Amount"));
    const int shareColumn = screen->dbgReport->findColumn(QStringLiteral("AmountPercentage"));
    ASSERT_GE(amountColumn, 0);
    ASSERT_GE(shareColumn, 0);
    ASSERT_EQ(screen->dbgReport->columns().at(amountColumn).footer, TFooterValueType::Sum);

    // Amounts 30, 10 and 60 total 100, so the shares come out as 30, 10 and 60.
    loadRows(*screen, {{"Amount", TFieldType::Float}, {"AmountPercentage", TFieldType::Float}},
             {{30.0, QVariant()}, {10.0, QVariant()}, {60.0, QVariant()}});
    // Moves the cursor to the second row; the calculation is expected to leave it there.
    screen->dtsReport->Next();
    screen->CalculatePercentage();
    EXPECT_EQ(percentages(), (QStringList{QStringLiteral("30"), QStringLiteral("10"), QStringLiteral("60")}));
    EXPECT_TRUE(screen->dbgReport->columns().at(shareColumn).visible);
    // The current row stays.
    EXPECT_EQ(screen->dtsReport->FieldByName(QStringLiteral("Amount")).AsFloat(), 10.0);

    // A zero total leaves the percentages as loaded.
    loadRows(*screen, {{"Amount", TFieldType::Float}, {"AmountPercentage", TFieldType::Float}},
             {{0.0, 5.0}, {0.0, 7.0}});
    screen->CalculatePercentage();
    EXPECT_EQ(percentages(), (QStringList{QStringLiteral("5"), QStringLiteral("7")}));

    // A hidden sum column fills nothing.
    loadRows(*screen, {{"Amount", TFieldType::Float}, {"AmountPercentage", TFieldType::Float}},
             {{1.0, 5.0}, {3.0, 7.0}});
    // With the sum column hidden there is no visible total to take shares of.
    screen->dbgReport->column(amountColumn).visible = false;
    screen->dbgReport->applyColumns();
    screen->CalculatePercentage();
    EXPECT_EQ(percentages(), (QStringList{QStringLiteral("5"), QStringLiteral("7")}));
}

TEST_F(BaseReportFormTest, TypingNarrowsTheLoadedRowsAndTheNarrowingStaysAcrossASearch)
{
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    loadRows(*screen, {{"CustomerName", TFieldType::WideString}, {"Amount", TFieldType::Float}},
             {{QStringLiteral("ACME"), 1.0}, {QStringLiteral("Beta"), 2.0}, {QStringLiteral("ACME"), 3.0}});
    // Typing alone narrows the loaded rows: two of the three rows are ACME.
    edit(*screen, "CustomerName")->setText(QStringLiteral("ACME"));
    EXPECT_TRUE(screen->dtsReport->Filtered());
    EXPECT_EQ(screen->dtsReport->RecordCount(), 2);
    // The search keeps the narrowing and the row count.
    screen->SearchReport();
    EXPECT_TRUE(screen->dtsReport->Filtered());
    EXPECT_EQ(screen->dtsReport->RecordCount(), 2);
    // Clearing the text lifts the filter, and all three rows show again.
    edit(*screen, "CustomerName")->clear();
    EXPECT_FALSE(screen->dtsReport->Filtered());
    EXPECT_EQ(screen->dtsReport->RecordCount(), 3);
}

TEST_F(BaseReportFormTest, ShowingAgainEmptiesTheSearchControlsButKeepsTheRows)
{
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    loadRows(*screen, {{"CustomerName", TFieldType::WideString}}, {{QStringLiteral("ACME")}, {QStringLiteral("B")}});
    // The Remark control is given a value before the screen is hidden and shown again.
    SetControlValue(edit(*screen, "Remark"), QStringLiteral("typed"), false);
    const QString caption = screen->btnSearch->text();
    screen->hide();
    screen->show();
    // The after-show step runs again here, emptying the search controls.
    ProcessEventsFor(150);
    EXPECT_EQ(edit(*screen, "Remark")->text(), QString());
    // No second search: the rows and the caption stay.
    EXPECT_EQ(screen->dtsReport->RecordCount(), 2);
    EXPECT_EQ(screen->btnSearch->text(), caption);
}

TEST_F(BaseReportFormTest, SelectModeNeedsAnOrderNumberAndClosesAfterTheHandler)
{
    // Collects message boxes, so the missing-field hint can be read instead of blocking the test.
    TModalDriver driver;
    TModuleForm *form = nullptr;
    ASSERT_TRUE(forms().CreateModuleForm(form, QStringLiteral("frmSaleReport")));
    auto *screen = qobject_cast<TfrmBaseReport *>(form);
    ASSERT_NE(screen, nullptr);
    // Set before Show, so showing makes the select button visible.
    screen->CanSelect = true;
    ASSERT_NE(Show(screen), nullptr);
    EXPECT_FALSE(screen->btnSelect->isHidden());
    EXPECT_FALSE(screen->btnExit->isHidden());

    // Rows without an order number: the hint, and the screen stays.
    loadRows(*screen, {{"CustomerName", TFieldType::WideString}}, {{QStringLiteral("ACME")}});
    screen->SelectOrderNo();
    // Waits until the hint has been shown; the title names the OrderNo caption.
    ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty(); }));
    EXPECT_EQ(driver.Messages.front().title, u("未找到字段【单据编号】。请在汇总选项中勾选【单据编号】。"));
    EXPECT_FALSE(screen->CloseQueued());
    EXPECT_FALSE(screen->IsSelected);

    // An empty order number closes without a choice.
    loadRows(*screen, {{"OrderNo", TFieldType::WideString}}, {{QString()}});
    // The row has an OrderNo field but an empty value, so the screen closes without recording a
    // choice.
    screen->SelectOrderNo();
    EXPECT_TRUE(screen->CloseQueued());
    EXPECT_FALSE(screen->IsSelected);
    // The close runs only once the handler has returned.
    EXPECT_TRUE(screen->isVisible());
    ProcessEventsFor(50);
    EXPECT_FALSE(screen->isVisible());

    // A row with one: chosen.
    screen->show();
    ProcessEventsFor(100);
    loadRows(*screen, {{"OrderNo", TFieldType::WideString}}, {{QStringLiteral("SO-9")}});
    // SO-9 is recorded as the chosen order, and a close is queued just as for the empty case.
    screen->SelectOrderNo();
    EXPECT_TRUE(screen->IsSelected);
    EXPECT_EQ(screen->SelectedOrderNo, QStringLiteral("SO-9"));
    ProcessEventsFor(50);
    EXPECT_FALSE(screen->isVisible());
    // Showing again starts a new choice.
    screen->show();
    ProcessEventsFor(100);
    EXPECT_FALSE(screen->IsSelected);
}

// The checks run in a fixed order. A visible select button means Select. A column whose field has
// a source module means OpenOrder. A sum column with the colour-size button visible means
// ColorSize. Anything else means Detail.
TEST_F(BaseReportFormTest, ADoubleClickRunsTheFirstCommandThatApplies)
{
    TModalDriver driver;
    using A = TfrmBaseReport::TCellAction;
    const struct {
        const char *what;
        bool selecting;
        bool colorSizeButton;
        const char *column;
        A expected;
    } cases[] = {
        {"select mode wins over everything", true, true, "OrderNo", A::Select},
        {"a column referring to an order opens it", false, true, "OrderNo", A::OpenOrder},
        {"a sum column opens the colour-size view", false, true, "Amount", A::ColorSize},
        {"a sum column without the colour-size button: the detail", false, false, "Amount", A::Detail},
        {"a plain column: the detail", false, true, "Remark", A::Detail},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh screen, so button states from an earlier case cannot leak in.
        // TearDown deletes them all.
        TfrmBaseReport *screen = Show();
        ASSERT_NE(screen, nullptr);
        loadRows(*screen,
                 {{"OrderNo", TFieldType::WideString}, {"Remark", TFieldType::WideString}, {"Amount", TFieldType::Float}},
                 {{QStringLiteral("7"), QStringLiteral("r"), 5.0}});
        screen->btnSelect->setVisible(c.selecting);
        screen->btnColorSizeGroup->setVisible(c.colorSizeButton);
        // Enabled explicitly, so only its visibility decides the colour-size case.
        screen->btnColorSizeGroup->setEnabled(true);
        selectColumn(*screen, c.column);
        EXPECT_EQ(screen->OpenFromGridCell(), c.expected);
        // Lets whatever the command opened settle before the next case starts.
        ProcessEventsFor(50);
    }
}

TEST_F(BaseReportFormTest, TheDetailOpensTheRowsOrderOrTheSourceReport)
{
    using D = TfrmBaseReport::TDetailAction;
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    const int orderNoColumn = screen->dbgReport->findColumn(QStringLiteral("OrderNo"));
    ASSERT_GE(orderNoColumn, 0);
    const auto showOrderNoColumn = [&](bool on) {
        screen->dbgReport->column(orderNoColumn).visible = on;
        screen->dbgReport->applyColumns();
    };

    loadRows(*screen, {{"OrderNo", TFieldType::WideString}, {"Remark", TFieldType::WideString}},
             {{QStringLiteral("7"), QStringLiteral("r")}});
    selectColumn(*screen, "OrderNo");
    // A row with order number 7 on the OrderNo column opens that order.
    EXPECT_EQ(screen->ShowReportDetail(), D::OpenOrder);

    // An empty order number in a grid that shows the column: nothing.
    loadRows(*screen, {{"OrderNo", TFieldType::WideString}, {"Remark", TFieldType::WideString}},
             {{QString(), QStringLiteral("r")}});
    showOrderNoColumn(true);
    // An empty order number on a shown OrderNo column gives no detail.
    EXPECT_EQ(screen->ShowReportDetail(), D::None);
    // Without the column: the source report with the row's SKU and warehouse.
    showOrderNoColumn(false);
    // With the column hidden, the row's source report opens instead.
    EXPECT_EQ(screen->ShowReportDetail(), D::OpenSourceReport);
}

TEST_F(BaseReportFormTest, CellsArePaintedByTheirRules)
{
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    // Font colour expected for a planned date that is due today or past while the row is still
    // open.
    const QColor Red(255, 0, 0);
    // Expected bar colour whenever a case expects a bar.
    const QColor LightGreenBar(200, 255, 200);
    const struct {
        const char *what;
        const char *column;
        // The bar is in pixels of the 90-wide cell. Two thirds of 90 is 60; a 50 percentage gives
        // 45. The audited case expects image 684, the same index the pixel test loads.
        std::vector<QVariant> row; // AuditFlag, PlanFinishDate, OrderDate, AbandonFlag, FinishFlag, AmountPercentage
        bool repaint;
        int bar;
        QColor font;
        int image;
        bool ownerDrawn;
    } cases[] = {
        {"ten days ahead, ordered thirty days before the plan: a bar of two thirds", "PlanFinishDate",
         {false, Today.addDays(10), Today.addDays(-20), false, false, QVariant()}, true, 60, {}, -1, false},
        {"overdue and open: red", "PlanFinishDate",
         {false, Today.addDays(-2), Today.addDays(-20), false, false, QVariant()}, true, 0, Red, -1, false},
        {"due today: red", "PlanFinishDate", {false, Today, Today.addDays(-20), false, false, QVariant()}, true, 0,
         Red, -1, false},
        {"planned on the order day: no bar", "PlanFinishDate",
         {false, Today.addDays(4), Today.addDays(4), false, false, QVariant()}, false, 0, {}, -1, false},
        {"abandoned: nothing", "PlanFinishDate",
         {false, Today.addDays(-2), Today.addDays(-20), true, false, QVariant()}, false, 0, {}, -1, false},
        {"finished: nothing", "PlanFinishDate",
         {false, Today.addDays(-2), Today.addDays(-20), false, true, QVariant()}, false, 0, {}, -1, false},
        {"no planned date: nothing", "PlanFinishDate",
         {false, QVariant(), Today.addDays(-20), false, false, QVariant()}, false, 0, {}, -1, false},
        {"audited: the icon and no text", "AuditFlag",
         {true, Today.addDays(-2), Today.addDays(-20), false, false, QVariant()}, false, 0, {}, 684, true},
        {"not audited: plain", "AuditFlag", {false, QVariant(), QVariant(), false, false, QVariant()}, false, 0, {},
         -1, false},
        {"a percentage: its share of the cell", "AmountPercentage",
         {false, QVariant(), QVariant(), false, false, 50.0}, true, 45, {}, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        screen->dtsReport->Close();
        defineFields(*screen->dtsReport, {{"AuditFlag", TFieldType::Boolean},
                                          {"PlanFinishDate", TFieldType::DateTime},
                                          {"OrderDate", TFieldType::DateTime},
                                          {"AbandonFlag", TFieldType::Boolean},
                                          {"FinishFlag", TFieldType::Boolean},
                                          {"AmountPercentage", TFieldType::Float}});
        screen->dtsReport->Append();
        // Values follow field order. An invalid QVariant leaves the field null, as in the
        // no-planned-date case.
        for (size_t i = 0; i < c.row.size(); ++i) {
            TField &f = screen->dtsReport->Fields(int(i));
            if (!c.row[i].isValid())
                continue;
            // Dates go in as TDateTime at midnight, since these fields are DateTime.
            if (c.row[i].typeId() == QMetaType::QDate)
                f.SetAsDateTime(DateTimeFromQDate(c.row[i].toDate()));
            else
                f.SetAsVariant(c.row[i]);
        }
        screen->dtsReport->Post();
        TGridCellPaintArgs cell;
        cell.column = screen->dbgReport->findColumn(QLatin1String(c.column));
        ASSERT_GE(cell.column, 0);
        cell.row = 0;
        cell.rect = QRect(0, 0, 90, 20);
        TGridCellPaint paint;
        // True when the cell is to be painted differently from a plain one.
        EXPECT_EQ(screen->ReportGridCellPainter(screen->dbgReport, cell, paint), c.repaint);
        EXPECT_EQ(paint.barWidth, c.bar);
        if (c.bar)
            EXPECT_EQ(paint.barColor, LightGreenBar);
        EXPECT_EQ(paint.fontColor, c.font);
        EXPECT_EQ(paint.rightImage, c.image);
        EXPECT_EQ(paint.ownerDrawn, c.ownerDrawn);
    }
}

// An audited row shows the audited icon at the top right of its flag cell, painted in the
// grid for real; the flag is no check box.
TEST_F(BaseReportFormTest, AnAuditedRowShowsTheAuditedIconNotACheckBox)
{
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    screen->dtsReport->Close();
    defineFields(*screen->dtsReport, {{"AuditFlag", TFieldType::Boolean}, {"OrderDate", TFieldType::DateTime}});
    // Two audited rows, so the first can be painted while the cursor is on the second.
    appendRows(*screen->dtsReport, {{true, QVariant()}, {true, QVariant()}});
    screen->dtsReport->Last(); // the first row paints unselected
    TDBGridEh *grid = screen->dbgReport;
    grid->show();
    const int column = grid->findColumn(QStringLiteral("AuditFlag"));
    ASSERT_GE(column, 0);
    // Paints now, so the grab below holds the drawn cells.
    grid->viewport()->repaint();
    QCoreApplication::processEvents();
    const QImage shot = grid->viewport()->grab().toImage();
    // Row 0's rectangle at the column's field index, in viewport coordinates, as the grab is.
    const QRect cell = grid->visualRect(grid->model()->index(0, grid->fieldIndexOfColumn(column)));
    ASSERT_TRUE(cell.isValid());
    const QImage icon = GetBaseImage(684).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    // The icon's opaque pixels stand at the cell's top right as the icon has them.
    int opaque = 0, same = 0;
    // Rows past the cell's height are skipped, since the icon is clipped to the cell.
    for (int y = 0; y < std::min(icon.height(), cell.height()); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QColor want = icon.pixelColor(x, y);
            if (want.alpha() < 255)
                continue;
            ++opaque;
            // Each opaque icon pixel is checked at the matching point, with the icon's right edge
            // on the cell's right edge.
            same += shot.pixelColor(cell.right() + 1 - icon.width() + x, cell.top() + y).rgb() == want.rgb();
        }
    // Needs at least 21 opaque pixels, so an almost empty icon cannot pass.
    ASSERT_GT(opaque, 20);
    // Nine in ten must match, allowing for a few blended pixels.
    EXPECT_GT(same, opaque * 9 / 10);
}

TEST_F(BaseReportFormTest, AReportOpenedWithSearchValuesSearchesByThem)
{
    main->SkipStartUp(); // the logged-in state is the fixture's
    main->show();
    // No module of that number: nothing opens.
    EXPECT_FALSE(OpenModuleWithSearchValues(ctx(), 987654, nullptr));

    // Without a list the report only opens.
    ASSERT_TRUE(OpenModuleWithSearchValues(ctx(), SaleReport, nullptr));
    // The opened report is found by its module code.
    auto *screen = qobject_cast<TfrmBaseReport *>(forms().FindFormByName(QStringLiteral("frmSaleReport")));
    ASSERT_NE(screen, nullptr);
    ProcessEventsFor(150);
    EXPECT_EQ(screen->LastWhereText(), QString());

    // With one, the values go into the fields' search controls (a field without one is
    // skipped) and the report searches by them.
    const QStringList values{QStringLiteral("Remark=abc"), QStringLiteral("GoodsName=G1"),
                             QStringLiteral("NoSuchField=1")};
    // Each value reads field=value. GoodsName has no search control and NoSuchField no field, so
    // only Remark reaches the where text.
    ASSERT_TRUE(OpenModuleWithSearchValues(ctx(), SaleReport, &values));
    EXPECT_EQ(edit(*screen, "Remark")->text(), QStringLiteral("abc"));
    EXPECT_EQ(screen->LastWhereText(), QStringLiteral(" and a.Remark ='abc'"));
}

// Finance amounts stay hidden from an employee who may not see them, on the first search and
// on every later one (new rows bring their fields anew).
TEST_F(BaseReportFormTest, FinanceFieldsStayMaskedAcrossSearches)
{
    // The employee may not see finance fields, and Amount is listed as one for the report.
    ctx().State.CanViewFinanceFields = false;
    ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmSaleReport"))->MasterFinanceFieldList =
        QStringLiteral("Amount");
    TfrmBaseReport *screen = Show();
    ASSERT_NE(screen, nullptr);
    const int amount = screen->dbgReport->findColumn(QStringLiteral("Amount"));
    ASSERT_GE(amount, 0);
    // Masked from the first showing, before any search.
    EXPECT_FALSE(screen->dbgReport->columns().at(amount).visible);
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        // Loading again replaces the fields, so the mask must be applied after each search rather
        // than once.
        loadRows(*screen, {{"CustomerName", TFieldType::WideString}, {"Amount", TFieldType::Float}},
                 {{QStringLiteral("ACME"), 12.5}});
        screen->SearchReport();
        EXPECT_FALSE(screen->dbgReport->columns().at(amount).visible);
        // The amount's display format is the grid's masked one, not the number's.
        EXPECT_EQ(screen->dtsReport->FieldByName(QStringLiteral("Amount")).DisplayFormat(),
                  ModuleGrid::MaskedDisplayFormat);
    }
}
