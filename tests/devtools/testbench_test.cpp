// The test bench on its own: the timing commands print each way's seconds and the second
// way as a percentage of the first and colour the memo by the faster way; dataset files
// written by our writer show their rows (column widths 72, "SerialNo" 32), a damaged file
// shows the decoder's message and loads nothing; the object-pool window follows the pools;
// the memo and owner-list commands; every command's caption.
#include "devtools/baseimageform.h"
#include "devtools/objectpoolform.h"
#include "devtools/testbench.h"
#include "foundation/objectpool.h"
#include "foundation/pooldiagnostics.h"
#include "platform/dataset/clientdataset.h"
#include "platform/packet/packetreader.h"
#include "platform/dataset/recordset.h"
#include "platform/errors.h"
#include "platform/widgets/button.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/icontable.h"
#include "platform/widgets/label.h"
#include "tests/shell/shelltesting.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class TestBenchTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        // The bench is built on the fresh context and then renamed "frmTest"; the owner-list test
        // expects that name on the line for the form itself, "frmTest, TfrmTest".
        bench = std::make_unique<TfrmTest>(env->context, QStringLiteral("TfrmTest"));
        bench->setObjectName(QStringLiteral("frmTest"));
    }
    void TearDown() override
    {
        // The bench is destroyed before the context it was built on, the reverse of creation, so
        // the form never outlives its context.
        bench.reset();
        env.reset();
    }
    void click(const char *name)
    {
        // A failed ASSERT inside this void helper returns only from click(): the test is marked
        // failed, but the caller keeps running.
        TButton *b = bench->Button(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    QStringList memoLines(QPlainTextEdit *memo) const
    {
        // SkipEmptyParts drops blank lines, so a trailing newline adds no empty entry, and an
        // emptied memo gives an empty list.
        return memo->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
    // A small table as our writer saves it: a serial number, a name and an amount.
    static void writeRows(TClientDataSet &ds, const QString &path)
    {
        // The three field definitions must exist before CreateDataSet, which builds the table from
        // them; rows can only be appended after that.
        ds.FieldDefs().Add(QStringLiteral("SerialNo"), TFieldType::Integer);
        ds.FieldDefs().Add(QStringLiteral("GoodsName"), TFieldType::WideString, 40);
        ds.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::Float);
        ds.CreateDataSet();
        const struct {
            int no;
            const char16_t *name;
            double amount;
        } rows[] = {{1, u"男士衬衫", 129.5}, {2, u"女士长裙", 299}};
        for (const auto &r : rows) {
            ds.Append();
            ds.FieldByName(QStringLiteral("SerialNo")).SetAsInteger(r.no);
            ds.FieldByName(QStringLiteral("GoodsName")).SetAsString(QString::fromUtf16(r.name));
            ds.FieldByName(QStringLiteral("Amount")).SetAsFloat(r.amount);
            ds.Post();
        }
        // The record-set test passes a TRecordSet to this helper, so both file loaders read files
        // written by this one routine.
        ds.SaveToFile(path);
    }

    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmTest> bench;
};

TEST_F(TestBenchTest, TimingPrintsSecondsPercentageAndColoursTheFasterWay)
{
    // Taken before any click; the equal-times case expects the memo's text colour to be this
    // default again, not green or red.
    const QColor plain = bench->Memo1->palette().color(QPalette::WindowText);
    const struct {
        const char *what;
        qint64 first, second;
        QStringList lines;
        QColor colour;
    } cases[] = {
        {"the second way faster", 1500, 750, {"1.5 秒", "0.75 秒", "50.00 %"}, Qt::green},
        {"the first way faster", 400, 1000, {"0.4 秒", "1 秒", "250.00 %"}, Qt::red},
        {"both the same", 800, 800, {"0.8 秒", "0.8 秒", "100.00 %"}, plain},
        {"a first time of 0 gives no percentage", 0, 20, {"0 秒", "0.02 秒"}, Qt::red},
        {"a third of a second", 3, 1, {"0.003 秒", "0.001 秒", "33.33 %"}, Qt::green},
    };
    for (const char *command : {"btnTest5", "btnTest6"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(command) + ": " + c.what);
            QList<qint64> answers{c.first, c.second};
            // The stub ignores the work and hands back the queued times in order, first way then
            // second. Trace for 1500 and 750: 1.5 秒, 0.75 秒, 750/1500 = 50.00 %, and green because
            // the second way is faster. For 3 and 1: 1/3 gives 33.33 %. A first time of 0 gives no
            // percentage line.
            bench->MeasureWay = [&](const std::function<void()> &, int) { return answers.takeFirst(); };
            // The stale text must be gone afterwards, so each command clears the memo before
            // writing its lines.
            bench->Memo1->setPlainText(QStringLiteral("left from before"));
            click(command);
            // An empty queue shows that the stub was asked for both times.
            EXPECT_TRUE(answers.isEmpty());
            EXPECT_EQ(memoLines(bench->Memo1), c.lines);
            EXPECT_EQ(bench->Memo1->palette().color(QPalette::Text), c.colour);
        }
    }
}

TEST_F(TestBenchTest, EachWayRunsAsOftenAsTheCycleCountSays)
{
    const struct {
        const char *text;
        int cycles;
    } cases[] = {{"1", 1}, {"3", 3}, {" 7 ", 7}, {"", 0}, {"abc", 0}, {"2.5", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        bench->edtCycleCount->setText(QString::fromLatin1(c.text));
        int runs = 0;
        QList<int> asked;
        // This stub really runs the work `cycles` times and counts the runs. Its fixed return of
        // 10 keeps the printed timing out of the way.
        bench->MeasureWay = [&](const std::function<void()> &work, int cycles) -> qint64 {
            asked << cycles;
            for (int i = 0; i < cycles; ++i) {
                work();
                ++runs;
            }
            return 10;
        };
        click("btnTest6");
        // Both ways get the same count. For "3" the stub is asked {3, 3} and the work runs 6
        // times.
        EXPECT_EQ(asked, (QList<int>{c.cycles, c.cycles}));
        EXPECT_EQ(runs, 2 * c.cycles);
    }
}

TEST_F(TestBenchTest, ADatasetFileShowsItsRowsAndADamagedOneShowsTheDecodersMessage)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("rows.dataset"));
    TClientDataSet written;
    // The rows are written from a separate dataset, so the bench can only see them by loading the
    // file from disk.
    writeRows(written, good);

    bench->Edit4->setText(good);
    click("btnLoadDataSetFile");
    // The reference is kept so the damaged loads below can show that this same dataset still holds
    // the two good rows.
    TClientDataSet &ds = *bench->ClientDataSet1;
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("GoodsName")).AsString(), QStringLiteral("男士衬衫"));
    ds.Last();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Amount")).AsFloat(), 299);
    // The grid shows every column, 72 wide, the serial number 32; a column whose title needs
    // more ("SerialNo", "GoodsName": one word each) is shown wide enough for it.
    TDBGridEh *grid = bench->DBGridEh1;
    ASSERT_EQ(grid->gridColumnCount(), 3);
    for (int i = 0; i < grid->gridColumnCount(); ++i) {
        SCOPED_TRACE(grid->columns()[i].fieldName.toStdString());
        // The width setting is exact: 32 for SerialNo and 72 for the other columns, whatever the
        // titles need.
        EXPECT_EQ(grid->columns()[i].width, grid->columns()[i].fieldName == u"SerialNo" ? 32 : 72);
        // columnWidth takes the grid's own index from fieldIndexOfColumn, which need not equal i.
        const int shown = grid->columnWidth(grid->fieldIndexOfColumn(i));
        EXPECT_GE(shown, grid->columns()[i].width);
        // A margin of 6 means 3 px at each side. If "GoodsName" measured 70 px in the header font,
        // the shown width would have to be at least 76, although its width setting is 72.
        EXPECT_LE(grid->titleHeader()->fontMetrics().horizontalAdvance(grid->columns()[i].fieldName) + 6, shown)
            << "the title, 3 px in at each side, fits";
    }
    EXPECT_EQ(grid->model()->rowCount(), 2);

    // Damaged: the same file cut short, and a file of no packet at all.
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Half of these bytes make the cut-short case.
    const QByteArray bytes = source.readAll();
    const struct {
        const char *what;
        QByteArray content;
    } damaged[] = {{"cut short", bytes.left(bytes.size() / 2)}, {"no packet", QByteArray("plain text, no rows\n")}};
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.what);
        const QString path = dir.filePath(QString::fromLatin1(d.what) + QStringLiteral(".dataset"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(d.content);
        file.close();
        QString decoderMessage;
        try {
            // Decoding the same bytes directly gives the exact message the load must show. The
            // check that it is non-empty proves that each damaged content really throws EAppError.
            DecodePacketStorage(d.content);
        } catch (const EAppError &e) {
            decoderMessage = e.message();
        }
        ASSERT_FALSE(decoderMessage.isEmpty());

        // Message boxes raised during this load land in driver.Messages, and exactly one is
        // expected, titled with the decoder's message.
        TModalDriver driver;
        bench->Edit4->setText(path);
        click("btnLoadDataSetFile");
        ASSERT_EQ(driver.Messages.size(), 1u);
        EXPECT_EQ(driver.Messages[0].title, decoderMessage);
        // Nothing of the damaged file came in: the rows shown before stay.
        ASSERT_TRUE(ds.Active());
        EXPECT_EQ(ds.RecordCount(), 2);
        EXPECT_EQ(grid->model()->rowCount(), 2);
    }
}

TEST_F(TestBenchTest, ARecordSetFileLoadsIntoTheRecordSetShownInTheFirstGrid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recordset.dataset"));
    TRecordSet written;
    writeRows(written, path);
    bench->Edit4->setText(path);
    click("btnLoadADODataSetFile");
    ASSERT_TRUE(bench->ADODataSet1->Active());
    EXPECT_EQ(bench->ADODataSet1->RecordCount(), 2);
    // Loading a record set also switches the first grid to show ADODataSet1.
    EXPECT_EQ(bench->DBGridEh1->dataSet(), bench->ADODataSet1);
    EXPECT_EQ(bench->DBGridEh1->model()->rowCount(), 2);
    EXPECT_EQ(bench->DBGridEh1->gridColumnCount(), 3);
}

TEST_F(TestBenchTest, TheObjectPoolWindowFollowsThePoolsAsTheyGrow)
{
    TfrmObjectPoolForm *form = ObjectPoolForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lblHeading->text(), QStringLiteral("对象池"));
    TLabel *value = form->ValueLabel(TPoolKind::ClientDataSet);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->objectName(), QStringLiteral("lblClientDataSetPool"));
    // This is how many client datasets the pool had made before the test; the label must already
    // show it.
    const int before = PoolCreatedCount(TPoolKind::ClientDataSet);
    EXPECT_EQ(value->text(), QString::number(before));
    {
        // Every dataset the pool holds, and one more: the pool grows by one.
        std::vector<TPooled<TClientDataSet>> taken;
        // i runs from 0 to before inclusive, and the handles stay in the vector until the block
        // closes. For before = 2, three handles are held at once and the count becomes 3.
        for (int i = 0; i <= before; ++i)
            taken.push_back(GetPooledClientDataSetHandle());
    }
    EXPECT_EQ(value->text(), QString::number(before + 1));
    // Given back and taken again: nothing new is made.
    { TPooled<TClientDataSet> again = GetPooledClientDataSetHandle(); }
    EXPECT_EQ(value->text(), QString::number(before + 1));
    // Shown from the bench: the same window.
    click("btnShowObjectPool");
    EXPECT_TRUE(form->isVisible());
    form->hide();
}

TEST_F(TestBenchTest, TheIconListShowsEveryIconWithItsNumber)
{
    click("btnShowImageList");
    TfrmBaseImage *form = nullptr;
    // The command does not hand back the window it shows, so it is found among the top-level
    // widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TfrmBaseImage *>(w))
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    QListWidget *list = form->lstIcons;
    // Icons are numbered 0 to 1115. Each sampled item's text is its number, and its 32 px image
    // must equal BaseIcons' pixmap for that number.
    ASSERT_EQ(list->count(), 1116);
    for (int n : {0, 12, 1004, 1115}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(list->item(n)->text(), QString::number(n));
        EXPECT_EQ(list->item(n)->icon().pixmap(32).toImage(), BaseIcons().pixmap(n).toImage());
    }
    // Shown again: the same window.
    click("btnShowImageList");
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows += qobject_cast<TfrmBaseImage *>(w) != nullptr;
    EXPECT_EQ(windows, 1);
    form->hide();
}

TEST_F(TestBenchTest, MemosSelectAllOnEntryAndTheTimeLinesNameTheirCommand)
{
    for (QPlainTextEdit *memo : {bench->Memo1, bench->Memo3}) {
        memo->setPlainText(QStringLiteral("第一行\nsecond line"));
        QTextCursor cursor = memo->textCursor();
        // The cursor sits inside the first line with nothing selected; focusing in must select the
        // whole text.
        cursor.setPosition(2);
        memo->setTextCursor(cursor);
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(memo, &in);
        // selectedText reports the line break as U+2029, not '\n'.
        EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("第一行\u2029second line"));
    }

    const struct {
        const char *button, *handler;
    } cases[] = {{"btnTestNetworkSpeed", "btnTestNetworkSpeedClick"}, {"btnTestTakeTime", "btnTestTakeTimeClick"}};
    for (const auto &c : cases) {
        bench->Memo2->clear();
        click(c.button);
        // Without the multiline option, ^ and $ anchor to the whole text. Memo2 must therefore
        // hold one line: a "yyyy-MM-dd HH:mm:ss" stamp, a space and the handler's name.
        const QRegularExpression line(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ") +
                                      QString::fromLatin1(c.handler) + u'$');
        EXPECT_TRUE(line.match(bench->Memo2->toPlainText()).hasMatch()) << bench->Memo2->toPlainText().toStdString();
    }

    bench->Memo1->setPlainText(QStringLiteral("x"));
    click("btnShowOwnerList");
    const QStringList owners = memoLines(bench->Memo1);
    // Each line reads "objectName, className", starting at RzButtonEdit1's action and going up
    // through its owners to the form.
    ASSERT_GE(owners.size(), 3);
    EXPECT_EQ(owners[0], QStringLiteral("RzButtonEdit1Button, QAction"));
    EXPECT_EQ(owners[1], QStringLiteral("RzButtonEdit1, TButtonEdit"));
    EXPECT_EQ(owners[2], QStringLiteral("frmTest, TfrmTest"));

    click("btnReInitSystemData");
    // The label must read " + " followed by digits only.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ \\+ \\d+$")).match(bench->lblReInitModuleTime->text()).hasMatch());
    for (const char *emptying : {"btnClear", "btnShowModuleField"}) {
        bench->Memo1->setPlainText(QStringLiteral("x"));
        click(emptying);
        EXPECT_TRUE(bench->Memo1->toPlainText().isEmpty()) << emptying;
    }
}

TEST_F(TestBenchTest, Test8AddsThreeButtonsRightOfTest7AndMakesTheDefaultFontSmall)
{
    // btnTest8 sets the application-wide font to 8 points. It is restored at the end so later
    // tests in this process see the usual size.
    const QFont saved = QApplication::font();
    click("btnTest8");
    TButton *test7 = bench->Button(QStringLiteral("btnTest7"));
    QList<TButton *> made;
    // All three new buttons share the object name and caption "strCaption". Sorting by x puts the
    // leftmost first.
    for (TButton *b : bench->findChildren<TButton *>(QStringLiteral("strCaption")))
        made << b;
    std::sort(made.begin(), made.end(), [](TButton *a, TButton *b) { return a->x() < b->x(); });
    ASSERT_EQ(made.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made[i]->text(), QStringLiteral("strCaption"));
        EXPECT_GT(made[i]->x(), test7->geometry().right());
        EXPECT_EQ(made[i]->y(), test7->y());
    }
    EXPECT_EQ(made[0]->font().pointSize(), 8);
    EXPECT_EQ(made[2]->font().pointSize(), 8);
    // ButtonForTest points at the rightmost of the new buttons.
    EXPECT_EQ(bench->ButtonForTest.data(), made[2]);
    EXPECT_EQ(QApplication::font().pointSize(), 8);
    QApplication::setFont(saved);
}

TEST_F(TestBenchTest, EveryCommandCarriesItsCaption)
{
    const QStringList captions{
        "刷新", "打开模块", "打开模块2", "打开模块3", "打开对话框模块", "释放模块", "释放模块2", "释放模块3",
        "FTP", "测试 Module", "实验室", "查看对象池", "显示图标列表", "显示ModuleField", "查看Owner列表",
        "加载数据集文件", "加载ADO数据集文件", "测试1", "测试2", "测试3", "测试4", "测试5", "测试6", "测试7",
        "测试8", "显示ModuleSQL", "重新初始化税务数据集", "测试RecNo", "测试网速", "测试耗时",
        "重新初始化系统数据", "清空", "退出"};
    QStringList shown;
    for (TButton *b : bench->Buttons())
        shown << b->text();
    // Both lists are sorted, so button order is ignored, but any missing, extra or doubled caption
    // among the 33 fails the check.
    std::sort(shown.begin(), shown.end());
    QStringList expected = captions;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(bench->windowTitle(), QStringLiteral("测试"));
    EXPECT_EQ(bench->WindowContentSize(), QSize(1008, 682));
    // The bench starts with a cycle count of "1" and Timer1 set to 5 ms but stopped.
    EXPECT_EQ(bench->edtCycleCount->text(), QStringLiteral("1"));
    EXPECT_EQ(bench->Timer1->interval(), 5);
    EXPECT_FALSE(bench->Timer1->isActive());
}

} // namespace
