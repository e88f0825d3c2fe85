// The shell's windows behind the message routines: floating messages (pooled, self-hiding,
// flying), the shared tree-view dialog and the pop-up button list, reached through the
// routines once installed. Delayed hides are recorded and fired by hand, never waited for.
#include "foundation/pooldiagnostics.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/popups/floatmessageform.h"
#include "shell/popups/popupbuttonlist.h"
#include "shell/popups/popupdelay.h"
#include "shell/popups/popupwindows.h"
#include "shell/popups/treeviewform.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/shelltesting.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct TDelayedCall {
    QObject *sender;
    int ms;
    TPopupNotify event;
};

class PopupWindowsTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallPopupWindows();
        SetPopupDelayRunner([this](QObject *sender, int ms, TPopupNotify event) {
            delayed.push_back({sender, ms, std::move(event)});
        });
    }
    void TearDown() override
    {
        delayed.clear();
        SetPopupDelayRunner({});
        UninstallPopupWindows();
    }
    // Fires the recorded call as its timer would.
    void fire(size_t i) { delayed.at(i).event(delayed.at(i).sender); }

    std::vector<TDelayedCall> delayed;
};

int visibleFloats()
{
    int n = 0;
    for (TfrmFloatMessage *f : FloatMessageFormPool())
        n += f->isVisible() ? 1 : 0;
    return n;
}

} // namespace

TEST_F(PopupWindowsTest, FloatMessageStaysForItsTimeThenHides)
{
    const struct {
        int length;
        int seconds;
    } cases[] = {{52, 10}, {10, 6}, {0, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        delayed.clear();
        ShowFloatMessage(QString(c.length, QChar(u'存')));
        ASSERT_EQ(delayed.size(), 1u);
        TfrmFloatMessage *form = FloatMessageFormPool().front();
        EXPECT_EQ(delayed[0].ms, c.seconds * 1000);
        EXPECT_EQ(form->shownForSeconds(), c.seconds);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->hidesOnDeactivate()); // clicking elsewhere leaves it up
        fire(0);
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_EQ(FloatMessageFormPool().size(), 1u); // one window served them all
}

TEST_F(PopupWindowsTest, PoolGrowsOnlyWhenAllWindowsShow)
{
    ShowFloatMessage(QStringLiteral("保存成功"));
    ShowFloatMessage(QStringLiteral("删除成功"));
    ASSERT_EQ(FloatMessageFormPool().size(), 2u);
    EXPECT_EQ(visibleFloats(), 2);
    EXPECT_EQ(PoolCreatedCount(TPoolKind::FloatMessageForm), 2);
    TfrmFloatMessage *first = FloatMessageFormPool()[0];
    EXPECT_EQ(first->MessageText, QStringLiteral("保存成功"));
    fire(0);
    fire(1);
    EXPECT_EQ(visibleFloats(), 0);
    ShowFloatMessage(QStringLiteral("审核成功"));
    EXPECT_EQ(FloatMessageFormPool().size(), 2u);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->MessageText, QStringLiteral("审核成功"));
}

TEST_F(PopupWindowsTest, AnEarlierHideLeavesAReusedWindowUp)
{
    ShowFloatMessage(QStringLiteral("第一条"));
    TfrmFloatMessage *form = FloatMessageFormPool().front();
    form->hide(); // closed early (Escape), its hide still pending
    ShowFloatMessage(QStringLiteral("第二条"));
    ASSERT_EQ(FloatMessageFormPool().size(), 1u);
    ASSERT_EQ(delayed.size(), 2u);
    fire(0);
    EXPECT_TRUE(form->isVisible());
    fire(1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PopupWindowsTest, FloatMessageIsAsNarrowAsItsLinesAllow)
{
    ShowFloatMessage(QStringLiteral("保存成功"));
    TfrmFloatMessage *form = FloatMessageFormPool().front();
    const int full = FloatMessageReferenceSize().width() - 40;
    EXPECT_EQ(form->OrigLinesCount, 1);
    EXPECT_LT(form->width(), full);
    EXPECT_EQ(form->lineCountAtClientWidth(form->width()), 1);
    EXPECT_GT(form->lineCountAtClientWidth(form->width() - 1), 1);
    EXPECT_EQ(form->height(), 1 * 32 * 2);
    EXPECT_EQ(form->TextControl->toPlainText(), QStringLiteral("保存成功"));
    EXPECT_EQ(form->TextControl->font().pointSize(), 32);
    EXPECT_EQ(form->TextControl->palette().color(QPalette::Text), QColor(Qt::red));
    // Centred on the screen while there is no main window.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((form->geometry().center() - centre).manhattanLength(), 2);

    // A long text that wraps at full width keeps its line count at the narrowest width.
    ShowFloatMessage(QString(300, QChar(u'长')));
    TfrmFloatMessage *second = FloatMessageFormPool()[1];
    EXPECT_GT(second->OrigLinesCount, 1);
    EXPECT_EQ(second->lineCountAtClientWidth(second->width()), second->OrigLinesCount);
    EXPECT_EQ(second->height(), second->OrigLinesCount * 32 * 2);
}

TEST_F(PopupWindowsTest, MessagesAtAControlAndAtAGridCell)
{
    QWidget control;
    control.move(120, 140);
    control.resize(200, 30);
    control.show();
    ShowFloatMessageAtControl(&control, QStringLiteral("在这里"), 3, 4);
    TfrmFloatMessage *form = FloatMessageFormPool().front();
    EXPECT_EQ(form->pos(), control.mapToGlobal(QPoint(3, 4)));
    EXPECT_EQ(form->TextFontSize, 8);
    EXPECT_TRUE(form->UseBlackBackground);
    EXPECT_EQ(form->TextControl->palette().color(QPalette::Base), QColor(Qt::black));

    ShowFloatMessageAtGridCell(nullptr, QStringLiteral("单元格"), 300, 310);
    TfrmFloatMessage *cell = FloatMessageFormPool()[1];
    EXPECT_EQ(cell->pos(), QPoint(300, 310));
    EXPECT_EQ(cell->TextFontSize, 18);
    EXPECT_FALSE(cell->UseBlackBackground);
    EXPECT_EQ(cell->TextControl->palette().color(QPalette::Base).alpha(), 0);
}

// A message about a field of a screen (a default value taken over, say) stays on that
// screen: it starts no higher than the screen's top, below the main window's tabs and their
// close buttons, and goes as soon as another tab's screen takes the work area.
TEST_F(PopupWindowsTest, AMessageAtAControlStaysBelowTheTabsAndGoesWithItsScreen)
{
    TShellTestContext env;
    QWidget main;
    main.setGeometry(40, 60, 800, 600);
    auto *tabs = new QTabBar(&main);
    tabs->addTab(QStringLiteral("系统导航"));
    tabs->addTab(QStringLiteral("销售出货"));
    tabs->setTabsClosable(true);
    tabs->setGeometry(0, 0, 800, 30);
    auto *area = new QStackedWidget(&main);
    area->setGeometry(0, 30, 800, 570);
    auto *home = new TfrmPlaceholderScreen(env.context, QStringLiteral("TfrmBaseMap"));
    auto *order = new TfrmPlaceholderScreen(env.context, QStringLiteral("TfrmBaseOrder"));
    area->addWidget(home);
    area->addWidget(order);
    QObject::connect(tabs, &QTabBar::currentChanged, area, &QStackedWidget::setCurrentIndex);
    auto *field = new QLineEdit(order);
    field->setGeometry(100, 10, 160, 28);
    main.show();
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(field->isVisible());

    ShowFloatMessageAtControl(field, QStringLiteral("默认值【张三】："), 0, -48);
    TfrmFloatMessage *form = nullptr;
    for (TfrmFloatMessage *f : FloatMessageFormPool())
        if (f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_GE(form->pos().y(), order->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_GT(form->pos().y(), tabs->mapToGlobal(QPoint(0, tabs->height() - 1)).y());
    // No room above the field: the message goes below it rather than onto it.
    EXPECT_FALSE(form->frameGeometry().intersects(QRect(field->mapToGlobal(QPoint(0, 0)), field->size())));

    // The home map's tab clicked: the order screen leaves the work area and its message too.
    const QPoint homeTab = tabs->tabRect(0).center();
    QMouseEvent press(QEvent::MouseButtonPress, homeTab, tabs->mapToGlobal(homeTab), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, homeTab, tabs->mapToGlobal(homeTab), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tabs, &press);
    QCoreApplication::sendEvent(tabs, &release);
    EXPECT_EQ(area->currentWidget(), home);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(visibleFloats(), 0);

    // A message of the whole program (no control) is not tied to any screen.
    ShowFloatMessage(QStringLiteral("保存成功"));
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(visibleFloats(), 1);
}

// After an audit a screen points at its sub-order buttons, which sit in the toolbar at the
// screen's top: "您可以操作【下级单据】：" above the first and " 下级单据 n " above each. There is no
// room above them, so the balloons go below the buttons, stacked as they would stand above:
// none covers another, a button or the screen's tabs.
TEST_F(PopupWindowsTest, BalloonsAtToolbarButtonsCoverNeitherEachOtherNorTheButtons)
{
    TShellTestContext env;
    QWidget main;
    main.setGeometry(40, 60, 1366, 700);
    auto *screen = new TfrmPlaceholderScreen(env.context, QStringLiteral("TfrmBaseOrder"), &main);
    screen->setGeometry(0, 30, 1366, 670);
    QList<QWidget *> buttons;
    for (int i = 0; i < 4; ++i) {
        auto *b = new TButton(screen);
        b->setGeometry(i * 100, 1, 100, 36);
        buttons << b;
    }
    main.show();
    const QList<QWidget *> subOrders{buttons[2], buttons[3]};
    ShowFloatMessageAtControl(subOrders[0], QStringLiteral("您可以操作【下级单据】："), 0, -32);
    for (int i = 0; i < subOrders.size(); ++i)
        ShowFloatMessageAtControl(subOrders[i], QStringLiteral(" 下级单据 %1 ").arg(i + 1), 16, -16);
    QList<QRect> balloons;
    for (TfrmFloatMessage *f : FloatMessageFormPool())
        if (f->isVisible())
            balloons << f->frameGeometry();
    ASSERT_EQ(balloons.size(), 3);
    const int screenTop = screen->mapToGlobal(QPoint(0, 0)).y();
    for (int i = 0; i < balloons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(balloons[i].top(), screenTop);
        for (QWidget *b : buttons)
            EXPECT_FALSE(balloons[i].intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())));
        for (int j = i + 1; j < balloons.size(); ++j)
            EXPECT_FALSE(balloons[i].intersects(balloons[j])) << j;
    }
    // Each hint still points at its own button: it starts over it, just below.
    for (int i = 0; i < subOrders.size(); ++i) {
        const QRect button(subOrders[i]->mapToGlobal(QPoint(0, 0)), subOrders[i]->size());
        EXPECT_EQ(balloons[1 + i].left(), button.left() + 16);
        EXPECT_EQ(balloons[1 + i].top(), button.bottom() + 1);
    }
}

// The balloons of the values a new order took over stand above their fields; a field right
// below another has its balloon below it instead, so that no balloon lies over another (two
// of them read as one doubled) or over the field it speaks of.
TEST_F(PopupWindowsTest, BalloonsOfFieldsOneAboveTheOtherCoverNeitherEachOtherNorTheirFields)
{
    TShellTestContext env;
    QWidget main;
    main.setGeometry(40, 60, 1366, 700);
    auto *screen = new TfrmPlaceholderScreen(env.context, QStringLiteral("TfrmBaseOrder"), &main);
    screen->setGeometry(0, 30, 1366, 670);
    QList<QWidget *> fields;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            auto *field = new QLineEdit(screen);
            field->setGeometry(140 + column * 268, 90 + row * 28, 128, 22);
            fields << field;
        }
    main.show();
    for (QWidget *field : fields)
        ShowFloatMessageAtControl(field, QStringLiteral("默认值【西湖门店】：\r\n来自于【2406180002】\r\n您可以修改它。"), 0,
                                  -48);
    QList<QRect> balloons;
    for (TfrmFloatMessage *f : FloatMessageFormPool())
        if (f->isVisible())
            balloons << f->frameGeometry();
    ASSERT_EQ(balloons.size(), fields.size());
    for (int i = 0; i < balloons.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect field(fields[i]->mapToGlobal(QPoint(0, 0)), fields[i]->size());
        EXPECT_FALSE(balloons[i].intersects(field));
        EXPECT_EQ(balloons[i].left(), field.left()) << "over its own field's column";
        for (int j = i + 1; j < balloons.size(); ++j)
            EXPECT_FALSE(balloons[i].intersects(balloons[j])) << j;
    }
    // The first row's balloons stand above their fields, the second row's below theirs.
    EXPECT_EQ(balloons[0].bottom(), fields[0]->mapToGlobal(QPoint(0, 0)).y() - 1);
    EXPECT_EQ(balloons[2].top(), fields[2]->mapToGlobal(QPoint(0, fields[2]->height())).y());
}

// A floating message never covers a question: a modal window coming up takes the messages
// showing out of its way until it closes; they come back then, unless their time ran out
// meanwhile. A message shown while the modal window is up is about it and stays.
TEST_F(PopupWindowsTest, AFloatingMessageStepsAsideWhileAModalQuestionIsUp)
{
    ShowFloatMessage(QStringLiteral("文件已写入：/tmp/订单.xlsx"));
    ShowFloatMessage(QStringLiteral("打印成功"));
    ASSERT_EQ(visibleFloats(), 2);
    TfrmFloatMessage *written = FloatMessageFormPool()[0];
    TfrmFloatMessage *printed = FloatMessageFormPool()[1];
    ASSERT_EQ(delayed.size(), 2u);

    QDialog question;
    question.setObjectName(QStringLiteral("question"));
    int seenWhileUp = -1;
    QTimer::singleShot(0, &question, [&] {
        seenWhileUp = visibleFloats();
        ShowFloatMessage(QStringLiteral("该数据是无效的。"));
        fire(1); // the print message's time runs out while the question is up
        question.reject();
    });
    question.exec();
    EXPECT_EQ(seenWhileUp, 0) << "nothing over the question";
    EXPECT_TRUE(written->isVisible()) << "back when the question closed";
    EXPECT_FALSE(printed->isVisible()) << "its time ran out meanwhile";
    // The message shown while the question was up took a window of its own and stays.
    EXPECT_EQ(FloatMessageFormPool().size(), 3u);
    EXPECT_TRUE(FloatMessageFormPool()[2]->isVisible());
    EXPECT_EQ(visibleFloats(), 2);
}

TEST_F(PopupWindowsTest, ClickOnTheTextCallsTheCallersHandler)
{
    QString keyword;
    TFloatMessageRequest r;
    r.text = QStringLiteral("点我查看");
    r.keyword = QStringLiteral("frmOrder");
    r.onClick = [&](QObject *sender) { keyword = HelpKeyword(sender); };
    ShowFloatMessageEx(r);
    TfrmFloatMessage *form = FloatMessageFormPool().front();
    QWidget *viewport = form->TextControl->viewport();
    const QPointF at(5, 5);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
    EXPECT_EQ(keyword, QStringLiteral("frmOrder"));
}

TEST_F(PopupWindowsTest, FlightEndsHiddenAtTheDestinationReadyForReuse)
{
    TFloatMessageRequest r;
    r.text = QStringLiteral("已加入");
    r.centred = false;
    r.fontSize = 20;
    r.startPoint = QPoint(100, 100);
    r.moveToPoint = true;
    r.destination = QRect(160, 120, 30, 10);
    ShowFloatMessageEx(r);
    TfrmFloatMessage *form = FloatMessageFormPool().front();
    EXPECT_TRUE(delayed.empty()); // a flight ends by arriving, not by time
    EXPECT_TRUE(form->Timer1->isActive());
    const QSize start = form->size();
    int ticks = 0;
    while (form->isVisible() && ticks < 1000) {
        form->Timer1OnTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 60);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->pos(), QPoint(160, 120));
    EXPECT_EQ(form->size(), start);
    EXPECT_EQ(form->TextControl->font().pointSize(), 20);
    EXPECT_TRUE(form->hidesOnDeactivate());
}

namespace {
// The shared tree with a small bill of materials; the leaf owns a watched object.
QTreeWidgetItem *fillTree(bool &leafDataFreed)
{
    QTreeWidget *tree = TreeViewForm()->TreeViewBase;
    tree->clear();
    auto *root = new TTreeViewNode({QStringLiteral("成品")});
    auto data = std::make_unique<QObject>();
    QObject::connect(data.get(), &QObject::destroyed, [&leafDataFreed] { leafDataFreed = true; });
    auto *leaf = new TTreeViewNode({QStringLiteral("面料")}, std::move(data));
    root->addChild(leaf);
    tree->addTopLevelItem(root);
    return leaf;
}
} // namespace

TEST_F(PopupWindowsTest, TreeViewReturnsTheChoiceOnlyWhenSelectable)
{
    bool freed = false;
    QTreeWidgetItem *leaf = fillTree(freed);
    const struct {
        bool canSelect;
        int key;
        bool selected;
    } cases[] = {{true, Qt::Key_Return, true}, {true, Qt::Key_Escape, false}, {false, Qt::Key_Return, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.canSelect * 1000 + c.key);
        bool okShown = !c.canSelect;
        bool expanded = false;
        WhenModalShown([&] {
            TfrmTreeView *form = TreeViewForm();
            okShown = !form->btnOK->isHidden();
            expanded = leaf->parent()->isExpanded();
            form->TreeViewBase->setCurrentItem(leaf);
            PressKey(form, c.key);
            if (form->isVisible()) // the key did nothing: closed as by the close box
                form->reject();
        });
        const bool selected = ShowTreeViewDialogEx(QStringLiteral("物料清单"), c.canSelect);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(okShown, c.canSelect);
        EXPECT_TRUE(expanded);
        EXPECT_EQ(TreeViewForm()->windowTitle(), QStringLiteral("物料清单"));
    }
    EXPECT_EQ(TreeViewForm()->TreeViewBase->currentItem(), leaf);
    EXPECT_NE(TreeNodeData(leaf), nullptr);
    // The tree owns the nodes' objects.
    TreeViewForm()->TreeViewBase->clear();
    EXPECT_TRUE(freed);
}

TEST_F(PopupWindowsTest, TreeViewOkIgnoredWhenHidden)
{
    TfrmTreeView *form = TreeViewForm();
    form->CanSelect = false;
    form->FormShow();
    form->btnOKClick();
    EXPECT_FALSE(form->IsSelected);
    EXPECT_EQ(form->btnOK->text(), QStringLiteral("OK (Enter)"));
    EXPECT_EQ(form->btnCancel->text(), QStringLiteral("关闭 (Esc)"));
    EXPECT_EQ(form->TreeViewBase->indentation(), 19);
}

namespace {
// Buttons of a form, each with its own click handler that records its sender.
struct TSourceButtons {
    std::vector<std::unique_ptr<TButton>> buttons;
    TStringList list;
    QObject *clicked = nullptr;
    explicit TSourceButtons(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto b = std::make_unique<TButton>(QStringLiteral("动作%1 (F%2)").arg(i).arg(i + 1));
            b->setImageIndex(10 + i);
            SetHint(b.get(), QStringLiteral("提示%1").arg(i));
            SetOnClick(b.get(), [this](QObject *sender) { clicked = sender; });
            list.AddObject(b->text(), b.get());
            buttons.push_back(std::move(b));
        }
    }
};
} // namespace

TEST_F(PopupWindowsTest, EmptyListCreatesNothing)
{
    TStringList empty;
    ShowPopupButtonList(&empty);
    EXPECT_EQ(ExistingPopupButtonListForm(), nullptr);
}

TEST_F(PopupWindowsTest, ButtonCopiesAreLetteredAndRouteTheirClicks)
{
    TSourceButtons src(5);
    ShowPopupButtonList(&src.list);
    TfrmPopupButtonList *form = ExistingPopupButtonListForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(268, 76));
    const std::vector<QWidget *> cells = form->shownCells();
    ASSERT_EQ(cells.size(), 5u);
    const QPoint origins[] = {{2, 2}, {90, 2}, {2, 38}, {90, 38}, {178, 2}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto *cell = static_cast<TButton *>(cells[size_t(i)]);
        EXPECT_EQ(cell->geometry(), QRect(origins[i], QSize(88, 36)));
        EXPECT_EQ(cell->text(), QStringLiteral("动作%1 (%2)").arg(i).arg(QChar(u'A' + i)));
        EXPECT_EQ(Hint(cell), QStringLiteral("提示%1").arg(i));
        EXPECT_EQ(cell->imageIndex(), 10 + i);
    }
    // A click hides the list, then runs the copied button's handler with that button.
    static_cast<TButton *>(cells[3])->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(src.clicked, src.buttons[3].get());

    // The shared key handler presses a cell by its letter.
    ShowPopupButtonList(&src.list);
    src.clicked = nullptr;
    EXPECT_TRUE(HandleFormHotKeyBasic(form, Qt::Key_C, Qt::NoModifier));
    EXPECT_EQ(src.clicked, src.buttons[2].get());

    // Two entries after five: one above the other.
    TSourceButtons two(2);
    ShowPopupButtonList(&two.list);
    const std::vector<QWidget *> pair = form->shownCells();
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0]->pos(), QPoint(2, 2));
    EXPECT_EQ(pair[1]->pos(), QPoint(2, 38));
    EXPECT_EQ(form->size(), QSize(92, 76));
    EXPECT_EQ(form->ButtonArray.size(), 5u); // cells are made once and reused
    int shownButtons = 0;
    for (TButton *b : form->ButtonArray)
        shownButtons += b->isHidden() ? 0 : 1;
    EXPECT_EQ(shownButtons, 2);
}

TEST_F(PopupWindowsTest, AFreedSourceButtonGivesNoCall)
{
    auto src = std::make_unique<TSourceButtons>(1);
    ShowPopupButtonList(&src->list);
    TfrmPopupButtonList *form = ExistingPopupButtonListForm();
    QWidget *cell = form->shownCells().front();
    src.reset();
    static_cast<TButton *>(cell)->click(); // must not touch the freed button
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PopupWindowsTest, TextListBesideAControlCallsTheProcedureWithTheEntry)
{
    QWidget control;
    control.move(100, 200);
    control.resize(80, 30);
    control.show();
    TStringList texts;
    texts.Add(QStringLiteral("edit=修改"));
    texts.Add(QStringLiteral("删除"));
    QString picked;
    ShowPopupButtonListAt(&control, &texts, [&](QObject *sender) { picked = HelpKeyword(sender); });
    TfrmPopupButtonList *form = ExistingPopupButtonListForm();
    ASSERT_NE(form, nullptr);
    EXPECT_DOUBLE_EQ(form->windowOpacity(), 192.0 / 255.0);
    const std::vector<QWidget *> cells = form->shownCells();
    ASSERT_EQ(cells.size(), 2u);
    auto *first = static_cast<TLabel *>(cells[0]);
    EXPECT_EQ(first->text(), QStringLiteral("1 修改"));
    EXPECT_EQ(Hint(first), QStringLiteral("修改"));
    EXPECT_EQ(static_cast<TLabel *>(cells[1])->text(), QStringLiteral("2 删除"));
    EXPECT_EQ(first->geometry(), QRect(10, 10, 88, 36));
    const QPoint controlAt = control.mapToGlobal(QPoint(0, 0));
    const QRect screen = QGuiApplication::screenAt(controlAt)->geometry();
    QPoint expected(controlAt.x() + 80 - 2, controlAt.y());
    if (expected.x() + form->width() > screen.right() + 1)
        expected = QPoint(screen.right() + 1 - form->width(), controlAt.y() + 30 - 2);
    EXPECT_EQ(form->pos(), expected);
    CallOnClick(first);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(picked, QStringLiteral("edit"));
}

TEST_F(PopupWindowsTest, ListAtTheRightEdgeOpensBelowFlushRight)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget control;
    control.move(screen.right() + 1 - 60, 100);
    control.resize(50, 30);
    control.show();
    TStringList texts;
    texts.Add(QStringLiteral("a=甲"));
    ShowPopupButtonListAt(&control, &texts, {});
    TfrmPopupButtonList *form = ExistingPopupButtonListForm();
    const QPoint controlAt = control.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(form->x() + form->width(), screen.right() + 1);
    EXPECT_EQ(form->y(), controlAt.y() + 30 - 2);
}

TEST_F(PopupWindowsTest, AutoCloseHidesAfterThreeSecondsUnlessShownAgain)
{
    TSourceButtons src(3);
    TPopupButtonListRequest r;
    r.buttons = &src.list;
    r.autoClose = true;
    ShowPopupButtonListEx(r);
    TfrmPopupButtonList *form = ExistingPopupButtonListForm();
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].ms, 3000);
    ShowPopupButtonListEx(r); // shown again before the first time ran out
    fire(0);
    EXPECT_TRUE(form->isVisible());
    fire(1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PopupWindowsTest, Pictures)
{
    ShowFloatMessage(QStringLiteral("保存成功！\r\n单据已经保存到服务器。"));
    SaveScreenshot(FloatMessageFormPool().front(), QStringLiteral("popup_float_message"));

    QWidget control;
    control.move(100, 100);
    control.resize(200, 30);
    control.show();
    ShowFloatMessageAtControl(&control, QStringLiteral("请输入数量"), 0, 30);
    SaveScreenshot(FloatMessageFormPool()[1], QStringLiteral("popup_float_message_at_control"));

    bool freed = false;
    QTreeWidgetItem *leaf = fillTree(freed);
    leaf->parent()->addChild(new TTreeViewNode({QStringLiteral("辅料")}));
    WhenModalShown([] {
        SaveScreenshot(TreeViewForm(), QStringLiteral("popup_tree_view"));
        TreeViewForm()->reject();
    });
    ShowTreeViewDialogEx(QStringLiteral("物料清单"), true);

    TSourceButtons src(5);
    ShowPopupButtonList(&src.list);
    SaveScreenshot(ExistingPopupButtonListForm(), QStringLiteral("popup_button_list"));
    TStringList texts;
    texts.Add(QStringLiteral("edit=修改"));
    texts.Add(QStringLiteral("copy=复制"));
    texts.Add(QStringLiteral("delete=删除"));
    ShowPopupButtonListAt(&control, &texts, {});
    SaveScreenshot(ExistingPopupButtonListForm(), QStringLiteral("popup_text_list"));
    // The leaf's data tells `freed` when it goes: free the tree while `freed` still exists.
    TreeViewForm()->TreeViewBase->clear();
    EXPECT_TRUE(freed);
}
