// The laboratory over the goods list of the demo account set, after the whole start-up
// against the real stand-in: its classic menu holds the goods list's visible, enabled
// operating buttons in the reverse of the bar's order, never the exit button (a hidden and
// a disabled button are left out), each item copying its button's caption, picture and
// hint; an item runs its button's handler (the goods edit screen opens to add a record);
// a laboratory opened before the goods list ever showed builds that list's bar and offers
// the same commands; the new-style button shows the same buttons as the shared pop-up
// list, whose cell runs the command too; opening the laboratory again replaces the first.
// Picture: the laboratory with its classic menu open.
#include "basedata/basedataeditform.h"
#include "basedata/basedatalistform.h"
#include "devtools/laboratory.h"
#include "foundation/widgets/translation.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/popups/popupbuttonlist.h"
#include "shell/popups/popupwindows.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

class LaboratoryE2E : public TFixedScreenOf<1366, 768>, public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        InstallPopupWindows(); // as the program's main does
        // The goods edit screen that a command opens: its title is noted, and it is closed
        // unsaved once it has settled.
        driver.On([this](QWidget *w) {
            // Closing the new, untouched record asks whether to save it: no.
            if (auto *box = qobject_cast<TfrmMessageDialog *>(w)) {
                if (!box->txtTitle->toPlainText().contains(QStringLiteral("数据未保存")))
                    return false;
                box->btnCancelClick(); // "否" (Escape would go back to the screen)
                return true;
            }
            auto *dialog = qobject_cast<QDialog *>(w);
            auto *edit = dialog ? dialog->findChild<TfrmBaseDataEdit *>() : nullptr;
            if (!edit)
                return false;
            if (dialog == m_handled)
                return true;
            if (m_seenDialog != dialog) {
                m_seenDialog = dialog;
                m_seen.start();
                return true;
            }
            if (m_seen.elapsed() < 3 * TfrmBase::AfterFormShowDelayMs)
                return true;
            m_handled = dialog;
            editScreens << dialog->windowTitle();
            QTimer::singleShot(0, edit, [edit] {
                if (edit->isVisible())
                    edit->close();
            });
            return true;
        });
    }
    void TearDown() override
    {
        if (TfrmLaboratory *lab = ExistingLaboratory())
            delete lab;
        if (TfrmPopupButtonList *popup = ExistingPopupButtonListForm())
            popup->hide();
        FreePopupButtonListForm();
        UninstallPopupWindows();
        TDemoMainWindowE2E::TearDown();
    }

    TfrmBaseData *goodsList() { return qobject_cast<TfrmBaseData *>(ctx().Forms->FindFormByName(QStringLiteral("frmGoods"))); }
    TfrmBaseData *openGoods()
    {
        TModuleClass *module = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoods"));
        TModuleForm *form = nullptr;
        if (!module || !ctx().Forms->OpenModule(*module, QString(), &form))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list)
            RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active(); });
        return list;
    }
    // What the menu should offer, read off the bar from right to left: every shown and
    // enabled button but the exit.
    static QList<TButton *> offeredRightToLeft(const TfrmBaseData &list)
    {
        QList<TButton *> buttons = list.pnlBaseDataOperatingButton->findChildren<TButton *>(Qt::FindDirectChildrenOnly);
        std::stable_sort(buttons.begin(), buttons.end(), [](TButton *a, TButton *b) { return a->x() > b->x(); });
        buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                     [&](TButton *b) { return b == list.btnExit || b->isHidden() || !b->isEnabled(); }),
                      buttons.end());
        return buttons;
    }
    static QStringList captions(const QList<QAction *> &items)
    {
        QStringList texts;
        for (const QAction *item : items)
            texts << item->text();
        return texts;
    }
    static QAction *itemOf(QMenu *menu, const QString &text)
    {
        for (QAction *item : menu->actions())
            if (item->text() == text)
                return item;
        return nullptr;
    }
    // Runs a command that opens the goods edit screen; true when it opened to add a goods.
    bool opensTheGoodsEditScreenToAdd(const std::function<void()> &command)
    {
        const qsizetype before = editScreens.size();
        command();
        RunUntil([&] { return editScreens.size() > before && !QApplication::activeModalWidget(); });
        return editScreens.size() == before + 1 &&
               editScreens.last() == QStringLiteral("新增【") +
                                         TranslateText(ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoods"))->ModuleName) +
                                         QStringLiteral("】");
    }

    QStringList editScreens;

private:
    QPointer<QDialog> m_seenDialog;
    QPointer<QDialog> m_handled;
    QElapsedTimer m_seen;
};

// A picture of the laboratory with its menu open beside it: both windows drawn where they
// lie on the screen.
void SaveLaboratoryPicture(TfrmLaboratory &lab, QMenu &menu)
{
    const QPixmap form = lab.grab();
    const QPixmap items = menu.grab();
    const QRect formRect(lab.mapToGlobal(QPoint(0, 0)), form.size());
    const QRect menuRect(menu.pos(), items.size());
    const QRect all = formRect.united(menuRect);
    QPixmap canvas(all.size());
    canvas.fill(Qt::darkGray);
    {
        QPainter painter(&canvas);
        painter.drawPixmap(formRect.topLeft() - all.topLeft(), form);
        painter.drawPixmap(menuRect.topLeft() - all.topLeft(), items);
    }
    QLabel picture;
    picture.setPixmap(canvas);
    picture.resize(canvas.size());
    SaveScreenshot(&picture, QStringLiteral("devtools-laboratory"));
}

} // namespace

TEST_F(LaboratoryE2E, TheClassicMenuOffersTheGoodsButtonsInReverseAndRunsThem)
{
    StartMainWindow(true);
    TfrmBaseData *goods = openGoods();
    ASSERT_NE(goods, nullptr);
    ASSERT_NE(goods->pnlBaseDataOperatingButton, nullptr);
    // One command hidden and one disabled: neither is offered.
    goods->btnImport->hide();
    goods->btnExport->setEnabled(false);

    ShowLaboratory(ctx());
    TfrmLaboratory *lab = ExistingLaboratory();
    ASSERT_NE(lab, nullptr);
    ASSERT_NE(lab->PopupMenuOld, nullptr);
    const QList<QAction *> items = lab->PopupMenuOld->actions();
    const QList<TButton *> offered = offeredRightToLeft(*goods);
    ASSERT_EQ(items.size(), offered.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(offered[i]->text().toStdString());
        EXPECT_EQ(items[i]->text(), offered[i]->text());
        EXPECT_EQ(items[i]->property("imageIndex").toInt(), offered[i]->imageIndex());
        EXPECT_EQ(items[i]->toolTip(), Hint(offered[i]));
    }
    // The bar's first commands close the menu, last to first; the exit is never offered.
    const QStringList texts = captions(items);
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.mid(texts.size() - 4),
              (QStringList{QStringLiteral("打印"), QStringLiteral("删除 (F4)"), QStringLiteral("修改 (F3)"),
                           QStringLiteral("新增 (F2)")}));
    for (const QString &text : texts) {
        EXPECT_FALSE(text.startsWith(QStringLiteral("退出"))) << text.toStdString();
        EXPECT_FALSE(text.startsWith(QStringLiteral("导入"))) << text.toStdString();
        EXPECT_FALSE(text.startsWith(QStringLiteral("导出"))) << text.toStdString();
    }

    // A right-click on the classic button shows the menu (near its lower left corner, so
    // that the picture shows both captions).
    const QPoint inside(4, lab->ButtonOld->height() - 4);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inside, lab->ButtonOld->mapToGlobal(inside));
    QApplication::sendEvent(lab->ButtonOld, &rightClick);
    EXPECT_TRUE(lab->PopupMenuOld->isVisible());
    SaveLaboratoryPicture(*lab, *lab->PopupMenuOld);
    lab->PopupMenuOld->hide();

    // An item runs its button's own handler: "新增" opens the goods edit screen to add.
    QAction *add = itemOf(lab->PopupMenuOld, QStringLiteral("新增 (F2)"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(opensTheGoodsEditScreenToAdd([add] { add->trigger(); }));
}

TEST_F(LaboratoryE2E, OpenedFirstItBuildsTheGoodsBarAndBothMenusOfferTheSameCommands)
{
    StartMainWindow(true);
    ASSERT_EQ(goodsList(), nullptr);

    ShowLaboratory(ctx());
    QPointer<TfrmLaboratory> lab = ExistingLaboratory();
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(lab->isVisible());
    EXPECT_EQ(lab->windowTitle(), QStringLiteral("实验室"));
    EXPECT_EQ(lab->size(), QSize(663, 315));
    EXPECT_TRUE(lab->lblCaption->text().endsWith(QStringLiteral("\n软件实验室")));
    EXPECT_EQ(lab->ButtonOld->text(), QStringLiteral("传统的条形菜单"));
    EXPECT_EQ(lab->ButtonNew->text(), QStringLiteral("新版的矩形菜单"));
    for (TButton *b : {lab->ButtonOld, lab->ButtonNew}) {
        EXPECT_EQ(b->size(), QSize(128, 64));
        EXPECT_EQ(b->font().pixelSize(), 21);
    }
    // Centred on the main window.
    const QPoint offset = lab->frameGeometry().center() - main->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 8);

    // The goods list was made for it, built, and left hidden.
    TfrmBaseData *goods = goodsList();
    ASSERT_NE(goods, nullptr);
    EXPECT_TRUE(goods->FormIsInitialized);
    EXPECT_FALSE(goods->isVisible());
    const QStringList classic = captions(lab->PopupMenuOld->actions());
    ASSERT_FALSE(classic.isEmpty());
    EXPECT_EQ(classic.last(), QStringLiteral("新增 (F2)"));
    QStringList expected;
    for (TButton *b : offeredRightToLeft(*goods))
        expected << b->text();
    EXPECT_EQ(classic, expected);

    // The new style: the same buttons, in the same order, as the shared pop-up list.
    lab->ButtonNew->click();
    TfrmPopupButtonList *popup = ExistingPopupButtonListForm();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    ASSERT_NE(popup->ButtonList, nullptr);
    QStringList offered;
    for (int i = 0; i < popup->ButtonList->Count(); ++i) {
        TButton *b = popup->ButtonList->ObjectAs<TButton>(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parentWidget(), goods->pnlBaseDataOperatingButton);
        offered << b->text();
    }
    EXPECT_EQ(offered, classic);
    const std::vector<QWidget *> cells = popup->shownCells();
    ASSERT_EQ(int(cells.size()), classic.size());
    // Its last cell is "新增": a click there adds a goods too.
    EXPECT_TRUE(opensTheGoodsEditScreenToAdd([popup, cell = cells.back()] { popup->ItemClick(cell); }));

    // Opening it again frees the first.
    ShowLaboratory(ctx());
    EXPECT_TRUE(lab.isNull());
    ASSERT_NE(ExistingLaboratory(), nullptr);
    EXPECT_TRUE(ExistingLaboratory()->isVisible());

    // The goods list built for the laboratory opens as the user knows it: the same list,
    // its rows, its grid and its bar across the tab.
    ExistingLaboratory()->close();
    TfrmBaseData *opened = openGoods();
    ASSERT_EQ(opened, goods);
    EXPECT_TRUE(goods->isVisible());
    EXPECT_GT(goods->dtsBaseData->RecordCount(), 0);
    ASSERT_NE(goods->dbgDetail, nullptr);
    EXPECT_TRUE(goods->dbgDetail->isVisible());
    EXPECT_GT(goods->dbgDetail->height(), 100);
    EXPECT_TRUE(goods->btnAdd->isVisible());
    EXPECT_EQ(goods->pnlBaseDataOperatingButton->width(), goods->width());
}
