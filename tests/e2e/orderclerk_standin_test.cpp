// The order screen as a clerk meets it in its tab of the main window, on the demo account set
// against the real stand-in, driven by key presses and clicks:
//  - Escape while a cell is being edited drops what was typed into that cell and nothing
//    else; Escape on an order in editing asks whether to save it, and the answer decides
//    (keep the screen, discard the edits, or save);
//  - after a new order is cancelled no order is shown: the buttons that act on the shown
//    order or step from it wait disabled, and come back with the next order shown;
//  - text that is no number typed into a quantity cell is refused in the program's own words;
//  - a reference box shows the start of a name longer than the box.
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const qint64 DemoSaleOrderNo = 2406120001; // audited, customer 1

class OrderClerkE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        // Errors are shown in the message box, as the program's start does.
        InstallMessageDialogErrorReporter();
        // The question about an unsaved order is answered by the step's answer and noted.
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d || d->DialogType != DialogTypeAskThreeWay || !answer)
                return false;
            questions << d->txtTitle->toPlainText();
            answer(d);
            if (d->isVisible())
                d->reject();
            return true;
        });
    }
    void TearDown() override
    {
        SetErrorReporter({});
        TOrderEditingFixture::TearDown();
    }
    std::function<void(TfrmMessageDialog *)> answer;
    QStringList questions;

    // The module's screen opened by the shell in a tab of the main window, settled.
    TfrmBaseOrder *OpenInTab(const QString &code, const QString &key = QString())
    {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->OpenModule(module(code), key, &form)) << code.toStdString();
        auto *screen = qobject_cast<TfrmBaseOrder *>(form);
        if (screen) {
            ShowAndSettle(screen);
            QApplication::setActiveWindow(main.get());
        }
        return screen;
    }
    bool HasTab(const QString &name) const { return main->TabIndexOfForm(name) >= 0; }

    // Opens the editor of the detail grid's cell of the field in the current row and gives it
    // the focus, as a click into the cell does.
    QWidget *EditCell(TfrmBaseOrder &screen, const QString &fieldName)
    {
        TDBGridEh *grid = screen.dbgOrderDetail;
        const int field = grid->fieldIndexOfColumn(grid->findColumn(fieldName));
        EXPECT_GE(field, 0) << fieldName.toStdString();
        if (field < 0)
            return nullptr;
        const QModelIndex at = grid->model()->index(std::max(0, grid->currentIndex().row()), field);
        // A box answered before took the activation with it: the main window has it back.
        QApplication::setActiveWindow(main.get());
        grid->setFocus();
        grid->setCurrentIndex(at);
        grid->edit(at);
        QWidget *editor = grid->indexWidget(at);
        if (editor)
            editor->setFocus();
        return editor;
    }
    // The detail's current row's value of the field, as text.
    static QString Detail(const TfrmBaseOrder &screen, const QString &field)
    {
        const TField *f = screen.dtsDetail ? screen.dtsDetail->FindField(field) : nullptr;
        return f ? f->AsString() : QStringLiteral("<none>");
    }
    // The demo's first sale order not audited yet, in its tab, being edited (修改).
    TfrmBaseOrder *EditWaitingOrder()
    {
        const QString orderNo =
            Query(QStringLiteral("select min(OrderNo) from SaleOrder where ifnull(AuditFlag,0)=0"));
        EXPECT_FALSE(orderNo.isEmpty());
        TfrmBaseOrder *screen = OpenInTab(SaleOrder, orderNo);
        if (!screen)
            return nullptr;
        screen->SwitchToOneOrderPage();
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), orderNo);
        EXPECT_TRUE(ShownAndEnabled(screen->btnEdit));
        screen->btnEdit->click();
        EXPECT_TRUE(screen->OrderIsInEditing());
        EXPECT_GT(screen->dtsDetail->RecordCount(), 0);
        screen->dtsDetail->First();
        return screen;
    }
};

} // namespace

TEST_F(OrderClerkE2E, EscapeDropsTheCellBeingEditedAndAnOrderInEditingClosesOnlyOnAnAnswer)
{
    TfrmBaseOrder *screen = EditWaitingOrder();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    const QString tab = HelpKeyword(screen);
    ASSERT_TRUE(HasTab(tab));
    const QString quantity = screen->MP->QuantityField;
    const QString orderNo = Master(*screen, QStringLiteral("OrderNo"));
    const QString storedQuantity = Detail(*screen, quantity);
    const QString detailTable = screen->MP->DetailTableName;
    const auto storedSum = [&] {
        return Query(QStringLiteral("select sum(%1) from %2 where OrderNo=%3").arg(quantity, detailTable, orderNo));
    };
    const QString sumBefore = storedSum();

    // Escape in the cell editor: the 7 typed is dropped, the screen stays and keeps editing.
    QWidget *editor = EditCell(*screen, quantity);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), editor);
    TypeText(editor, QStringLiteral("7"));
    PressKey(screen, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(HasTab(tab));
    EXPECT_FALSE(screen->isHidden());
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(Detail(*screen, quantity), storedQuantity);
    EXPECT_EQ(screen->dbgOrderDetail->indexWidget(screen->dbgOrderDetail->currentIndex()), nullptr);
    EXPECT_TRUE(driver.Messages.empty());

    // A quantity typed and taken (Enter) is an edit of the order.
    editor = EditCell(*screen, quantity);
    ASSERT_NE(editor, nullptr);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->clear();
    TypeText(editor, QStringLiteral("9"));
    PressKey(screen, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::processEvents();
    ASSERT_EQ(Detail(*screen, quantity), QStringLiteral("9"));

    // Closing the order itself asks, by Escape or by the tab's close button; each answer in
    // turn.
    const auto pressEscape = [&] {
        // The box just answered took the activation with it: the main window has it back.
        QApplication::setActiveWindow(main.get());
        screen->dbgOrderDetail->setFocus();
        PressKey(screen, Qt::Key_Escape);
    };
    const auto closeTab = [&] { emit main->RzPageControlNavigator->tabCloseRequested(main->TabIndexOfForm(tab)); };
    struct TAnswer {
        const char *what;
        std::function<void()> close;
        std::function<void(TfrmMessageDialog *)> press;
        bool closes;
    };
    const TAnswer answers[] = {
        {"Escape, the box closed: the screen stays as it is", pressEscape,
         [](TfrmMessageDialog *d) { d->reject(); }, false},
        {"the tab's close button, the box closed: the tab stays", closeTab,
         [](TfrmMessageDialog *d) { d->reject(); }, false},
        {"Escape, 否: the edit is dropped and the tab closes", pressEscape,
         [](TfrmMessageDialog *d) { PressKey(d, Qt::Key_N, Qt::NoModifier, QStringLiteral("n")); }, true},
    };
    for (const TAnswer &a : answers) {
        SCOPED_TRACE(a.what);
        questions.clear();
        answer = a.press;
        a.close();
        ASSERT_TRUE(RunUntil([&] { return !questions.isEmpty(); }));
        QCoreApplication::processEvents();
        // The box shows CR LF as one break.
        EXPECT_EQ(questions, QStringList{QStringLiteral("【") + screen->MP->ModuleName +
                                         QStringLiteral("】：数据未保存。\n是否要保存？")});
        EXPECT_EQ(HasTab(tab), !a.closes);
        EXPECT_EQ(screen->isHidden(), a.closes);
        EXPECT_EQ(screen->OrderIsInEditing(), !a.closes);
    }
    EXPECT_EQ(storedSum(), sumBefore);
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();

    // Opened again, the screen shows no edits left over.
    TfrmBaseOrder *again = OpenInTab(SaleOrder);
    ASSERT_EQ(again, screen);
    EXPECT_FALSE(again->OrderIsInEditing());
}

TEST_F(OrderClerkE2E, SavingFromTheQuestionSavesTheOrderAndClosesItsTab)
{
    TfrmBaseOrder *screen = OpenInTab(SaleOrder, QString::number(DemoSaleOrderNo));
    ASSERT_NE(screen, nullptr);
    screen->btnAdd->click();
    ASSERT_TRUE(screen->OrderIsInEditing());
    SetMaster(*screen, QStringLiteral("ContactPerson"), QStringLiteral("saved on the way out"));
    const QString tab = HelpKeyword(screen);
    answer = [](TfrmMessageDialog *d) { d->btnOK->click(); };
    screen->dbgOrderDetail->setFocus();
    PressKey(screen, Qt::Key_Escape);
    ASSERT_TRUE(RunUntil([&] { return !questions.isEmpty(); }));
    ASSERT_TRUE(RunUntil([&] { return !HasTab(tab); }));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(screen->isHidden());
    EXPECT_FALSE(screen->OrderIsInEditing());
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder where ContactPerson='saved on the way out'")),
              QStringLiteral("1"));
}

TEST_F(OrderClerkE2E, WithNoOrderShownTheButtonsForTheShownOrderWaitDisabled)
{
    TfrmBaseOrder *screen = OpenInTab(SaleOrder, QString::number(DemoSaleOrderNo));
    ASSERT_NE(screen, nullptr);
    screen->SwitchToOneOrderPage();
    ASSERT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(DemoSaleOrderNo));
    struct TButtonCase {
        const char *what;
        TButton *button;
    };
    const TButtonCase buttons[] = {{"上一个", screen->btnPreviousOrder},
                                   {"下一个", screen->btnNextOrder},
                                   {"导出", screen->btnExport},
                                   {"打印", screen->btnPrint}};
    const auto expectEnabled = [&](bool enabled) {
        for (const TButtonCase &b : buttons) {
            SCOPED_TRACE(b.what);
            ASSERT_NE(b.button, nullptr);
            EXPECT_FALSE(b.button->isHidden());
            EXPECT_EQ(b.button->isEnabled(), enabled);
        }
    };
    {
        SCOPED_TRACE("an order shown");
        expectEnabled(true);
    }
    screen->btnAdd->click();
    ASSERT_TRUE(screen->OrderIsInEditing());
    screen->btnCancel->click();
    ASSERT_FALSE(screen->OrderIsInEditing());
    ASSERT_EQ(Master(*screen, QStringLiteral("OrderNo")), QStringLiteral("<none>"));
    {
        SCOPED_TRACE("the new order cancelled: nothing shown");
        expectEnabled(false);
        // The first and last orders still lead into the orders.
        EXPECT_TRUE(ShownAndEnabled(screen->btnFirstOrder));
        EXPECT_TRUE(ShownAndEnabled(screen->btnLastOrder));
    }
    screen->ComboBoxAuditFlag->setCurrentIndex(0); // all orders: jumps to the newest
    ASSERT_NE(Master(*screen, QStringLiteral("OrderNo")), QStringLiteral("<none>"));
    {
        SCOPED_TRACE("the newest order shown");
        expectEnabled(true);
    }
}

TEST_F(OrderClerkE2E, TextThatIsNoNumberInAQuantityCellIsRefusedInTheProgramsOwnWords)
{
    TfrmBaseOrder *screen = EditWaitingOrder();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    const QString quantity = screen->MP->QuantityField;
    const QString stored = Detail(*screen, quantity);
    struct TCase {
        const char *typed;
        const char *title; // empty: taken without a word
        const char *stored;
    };
    const TCase cases[] = {
        {"2024-06-01", "【数量】：\n“2024-06-01”不是有效的数字。", nullptr},
        {"abc", "【数量】：\n“abc”不是有效的数字。", nullptr},
        {"3", "", "3"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.typed);
        driver.Messages.clear();
        QWidget *editor = EditCell(*screen, quantity);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), editor);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->clear();
        TypeText(editor, QString::fromUtf8(c.typed));
        PressKey(screen, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        if (*c.title) {
            ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty(); }));
            EXPECT_EQ(driver.Messages.front().title, QString::fromUtf8(c.title));
            // Said in the display language only: no English text of the program below it.
            EXPECT_TRUE(driver.Messages.front().detail.isEmpty()) << driver.Messages.front().detail.toStdString();
            EXPECT_EQ(driver.Messages.front().kind, DialogTypeError);
            EXPECT_EQ(driver.Messages.size(), 1u) << "one box, not one for each attempt to write";
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
        }
        // A refused text leaves the cell as it was.
        EXPECT_EQ(Detail(*screen, quantity), c.stored ? QString::fromUtf8(c.stored) : stored);
        EXPECT_TRUE(screen->OrderIsInEditing());
    }
    screen->btnCancel->click();
}

// The supplier of a payment order: the box shows the name from its start, where a name
// longer than the box is read, not its last characters.
TEST_F(OrderClerkE2E, TheSupplierBoxOfAPaymentOrderShowsTheNameFromItsStart)
{
    const QString orderNo =
        Query(QStringLiteral("select OrderNo from PayToSupplierOrder where SupplierNo=3 order by OrderNo limit 1"));
    ASSERT_FALSE(orderNo.isEmpty());
    const QString name = Query(QStringLiteral("select SupplierName from Supplier where SupplierNo=3"));
    ASSERT_EQ(name, QStringLiteral("广州白马服装批发商行")); // the demo's supplier S003
    TfrmBaseOrder *screen = OpenInTab(QStringLiteral("frmPayToSupplierOrder"), orderNo);
    ASSERT_NE(screen, nullptr);
    screen->SwitchToOneOrderPage();
    ASSERT_EQ(Master(*screen, QStringLiteral("OrderNo")), orderNo);
    QList<QLineEdit *> boxes;
    for (QLineEdit *e : screen->findChildren<QLineEdit *>())
        if (e->text() == name && e->isVisibleTo(screen))
            boxes << e;
    ASSERT_FALSE(boxes.isEmpty());
    for (QLineEdit *box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->cursorPosition(), 0);
    }
}
