// The purchase suggestion report as a clerk uses it, on the real report screen over the real
// stand-in: a search without a day count is refused by a box naming the field that waits to
// be read, and the field takes the focus (the screen's own search as it opens refuses
// nothing); rows ticked by clicks stay where the clerk ticked
// them when the order making is declined, and while it is asked.
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/dbgrideh.h"
#include "reports/basereportform.h"
#include "reports/reportservices.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordertesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace {

const QString AllocationSuggestion = QStringLiteral("frmReportInventoryChangeAndAllocationSuggestion");

// A left click at a point of the widget (its middle by default), as the mouse makes it.
void Click(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

const QString PurchaseSuggestion = QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion");

struct TBox {
    int type = -1;
    QString text;
    int countdown = 0;
};

class SuggestionScreenE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        InstallReportServices(env->context);
        RegisterReportScreens(*env->context.FormFactory);
        // Every box is read; a question (make the orders?) is declined.
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<TfrmMessageDialog *>(w);
            if (!dialog)
                return false;
            boxes.push_back({dialog->DialogType, dialog->txtTitle->toPlainText(), dialog->SecondsCountdown});
            if (dialog->DialogType == DialogTypeAsk && report)
                shownWhileAsked = gridSkus();
            (dialog->DialogType == DialogTypeAsk ? dialog->btnCancel : dialog->btnOK)->click();
            return true;
        });
    }
    void TearDown() override
    {
        delete report.data();
        TOrderScreenFixture::TearDown();
    }
    void Open(const QString &code = PurchaseSuggestion)
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        TModuleForm *form = nullptr;
        ASSERT_TRUE(ctx().Forms->OpenModule(module(code), QString(), &form));
        report = qobject_cast<TfrmBaseReport *>(form);
        ASSERT_NE(report.data(), nullptr);
        ASSERT_TRUE(RunUntil([this] { return report->FormIsInitialized && searched(); }));
    }
    bool searched() const { return report->btnSearch->text().contains(QStringLiteral("\r\n")); }
    QLineEdit *daysEdit(const char *field)
    {
        TModuleFieldClass *f =
            ctx().Metadata.Fields.GetModuleField(report->MP->ModuleNo, 1, QLatin1String(field));
        return f ? qobject_cast<QLineEdit *>(FindModuleFieldControl(report, *f)) : nullptr;
    }
    void typeDays(const char *field, const QString &text)
    {
        QLineEdit *edit = daysEdit(field);
        ASSERT_NE(edit, nullptr) << field;
        edit->setFocus();
        edit->selectAll();
        PressKey(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    void clickSearch()
    {
        report->btnSearch->setText(QStringLiteral("-"));
        Click(report->btnSearch);
        ASSERT_TRUE(RunUntil([this] { return searched(); }));
    }
    // Clicks the tick box of the grid row.
    void clickTick(int row)
    {
        TDBGridEh *grid = report->dbgReport;
        const int column = grid->findColumn(QStringLiteral("CheckedFlag"));
        ASSERT_GE(column, 0);
        const QModelIndex cell = grid->model()->index(row, grid->fieldIndexOfColumn(column));
        grid->scrollTo(cell);
        const QPoint at = grid->visualRect(cell).center();
        Click(grid->viewport(), at);
    }
    QString sku() const { return report->dtsReport->FieldByName(QStringLiteral("SKU")).AsString(); }
    QStringList skus() const
    {
        QStringList out;
        TClientDataSet &rows = *report->dtsReport;
        const TBookmark here = rows.GetBookmark();
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.FieldByName(QStringLiteral("SKU")).AsString();
        rows.GotoBookmark(here);
        return out;
    }

    // The SKUs the grid shows, row by row, and whether each row shows ticked.
    QStringList gridSkus() const
    {
        QStringList out;
        TDBGridEh *grid = report->dbgReport;
        const int sku = grid->fieldIndexOfColumn(grid->findColumn(QStringLiteral("SKU")));
        const int ticked = grid->fieldIndexOfColumn(grid->findColumn(QStringLiteral("CheckedFlag")));
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            out << grid->model()->index(row, sku).data().toString() + u'/' +
                       grid->model()->index(row, ticked).data(Qt::UserRole).toString();
        return out;
    }

    QPointer<TfrmBaseReport> report;
    std::vector<TBox> boxes;
    QStringList shownWhileAsked;
};

} // namespace

TEST_F(SuggestionScreenE2E, ASearchWithoutADayCountIsRefusedByABoxNamingTheField)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        const char *lastDays, *transportationDays, *field, *box;
    } cases[] = {
        {"", "", "LastDays", "请填写【最近销售天数】。"},
        {"30", "", "TransportationDays", "请填写【运输天数】。"},
        {"0", "7", "LastDays", "请填写【最近销售天数】。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        typeDays("LastDays", QString::fromUtf8(c.lastDays));
        typeDays("TransportationDays", QString::fromUtf8(c.transportationDays));
        boxes.clear();
        const qint64 calls = server->ExecutedCalls();
        ASSERT_NO_FATAL_FAILURE(clickSearch());
        EXPECT_EQ(server->ExecutedCalls(), calls);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type, DialogTypeHint);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.box));
        // It waits to be read: no countdown closes it.
        EXPECT_EQ(boxes[0].countdown, 0);
        // Then the field takes the focus (the window's focus child: no window is active here).
        EXPECT_EQ(report->window()->focusWidget(), daysEdit(c.field));
    }
}

// The screen's own search as it opens, before the clerk typed a day count, refuses nothing:
// no box, no call; his first search without the count is refused.
TEST_F(SuggestionScreenE2E, OpeningTheScreenShowsNoRefusal)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes[0].text.toStdString());
    ASSERT_NE(daysEdit("LastDays"), nullptr);
    EXPECT_TRUE(daysEdit("LastDays")->text().isEmpty());
    ASSERT_NO_FATAL_FAILURE(clickSearch());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("请填写【最近销售天数】。"));
}

TEST_F(SuggestionScreenE2E, TickedRowsStayInViewWhenTheOrdersAreDeclined)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    typeDays("LastDays", QStringLiteral("30"));
    typeDays("TransportationDays", QStringLiteral("7"));
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(clickSearch());
    ASSERT_TRUE(boxes.empty());
    TClientDataSet &rows = *report->dtsReport;
    ASSERT_GT(rows.RecordCount(), 9);
    const QStringList before = skus();
    ASSERT_EQ(gridSkus().size(), before.size());
    // The clerk ticks the 7th to 9th rows.
    for (int row : {6, 7, 8})
        ASSERT_NO_FATAL_FAILURE(clickTick(row));
    int ticked = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("CheckedFlag")).AsBoolean())
            ++ticked;
    ASSERT_EQ(ticked, 3);
    rows.SetRecNo(9);
    const QString current = sku();
    ASSERT_EQ(current, before[8]);
    const QStringList shownTicked = gridSkus();
    for (int row : {6, 7, 8})
        ASSERT_TRUE(shownTicked[row].endsWith(QStringLiteral("/true"))) << shownTicked[row].toStdString();

    Click(report->btnSelect);
    ASSERT_TRUE(RunUntil([this] { return !boxes.empty(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, DialogTypeAsk);
    // While asked, the grid showed the rows as the clerk left them, his ticks among them.
    EXPECT_EQ(shownWhileAsked, shownTicked);
    // The grid shows the rows in the order it had, on the row the clerk was on.
    EXPECT_EQ(skus(), before);
    EXPECT_EQ(sku(), current);
    EXPECT_EQ(report->dbgReport->currentIndex().row(), 8);
}

// With "隐藏空的输入框" ticked the search panel folds its empty inputs once the search has run,
// and never as the pointer leaves it for the grid: the leave may only be told with the press
// (a pointer that jumped there), and a fold then would move the rows under the pressed button.
// The clerk aims at the third row while the panel stands open; the tick lands on that row.
TEST_F(SuggestionScreenE2E, WithEmptyInputsHiddenATickLandsOnTheRowAimedAt)
{
    ASSERT_NO_FATAL_FAILURE(Open(AllocationSuggestion));
    ASSERT_NE(report->ckbHideEmptyInput, nullptr);
    if (!report->ckbHideEmptyInput->isChecked())
        Click(report->ckbHideEmptyInput);
    ASSERT_TRUE(report->ckbHideEmptyInput->isChecked());
    typeDays("LastDays", QStringLiteral("30"));
    typeDays("TransportationDays", QStringLiteral("7"));
    boxes.clear();
    const int open = report->pnlSearch->height();
    ASSERT_NO_FATAL_FAILURE(clickSearch());
    ASSERT_TRUE(boxes.empty());
    ASSERT_GT(report->dtsReport->RecordCount(), 3);
    // The search folded the panel.
    const int folded = report->pnlSearch->height();
    EXPECT_LT(folded, open);

    // The pointer comes back over the panel: all inputs show again.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(report->pnlSearch, &enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(report->pnlSearch->height(), open);

    TDBGridEh *grid = report->dbgReport;
    const int column = grid->findColumn(QStringLiteral("CheckedFlag"));
    ASSERT_GE(column, 0);
    const QModelIndex aimed = grid->model()->index(2, grid->fieldIndexOfColumn(column));
    const QPoint pointer = grid->viewport()->mapToGlobal(grid->visualRect(aimed).center());
    const QString aimedSku = gridSkus()[2].section(u'/', 0, 0);
    QCursor::setPos(pointer);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(report->pnlSearch, &leave);
    QCoreApplication::processEvents();
    Click(grid->viewport(), grid->viewport()->mapFromGlobal(pointer));

    QStringList ticked;
    for (const QString &row : gridSkus())
        if (row.endsWith(QStringLiteral("/true")))
            ticked << row.section(u'/', 0, 0);
    EXPECT_EQ(ticked, QStringList{aimedSku});
}
