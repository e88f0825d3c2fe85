// The commands on a saved order that read the stand-in's demo account set: the order-state
// address, the invoice check with a stand-in verification screen (what it is given, what
// comes back into the row, and when it is not asked at all), and the related orders: the
// parent order, the sub-orders with their chooser, the payment for the partner, the invoice
// order and the count sheets of a full stock count.
#include "orders/screen/ordercommands.h"
#include "platform/inifile.h"
#include "platform/widgets/dbgrideh.h"
#include "metadata/datafolders.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shellsettings.h"
#include "shell/smalldialogs/showdatagridform.h"
#include "tests/orders/ordereditingtesting.h"

#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString SalePlanOrder = QStringLiteral("frmSalePlanOrder");
// The demo sale order (customer 1) made from the demo sale plan order.
const qint64 DemoSaleOrderNo = 2406120001;
const qint64 DemoSalePlanOrderNo = 2406100001;
// A sale plan order nothing was made from.
const qint64 LonePlanOrderNo = 2406180001;

// A verification screen that records what it was given and answers as told.
struct TCheckInvoiceStandIn final : TCheckInvoiceForm {
    // Kept by the caller and outliving each form: made counts forms the factory built, shown
    // counts ShowModal calls, and given copies the invoice data as the form received it.
    struct TLog {
        int made = 0;
        int shown = 0;
        InvoicePropertyRecordType given;
    };
    // Counting construction lets a test tell that no form was built at all, as when the order is
    // not being edited.
    TCheckInvoiceStandIn(TLog &log, bool ok) : m_log(log), m_ok(ok) { ++m_log.made; }
    void ShowModal() override
    {
        ++m_log.shown;
        // The input is copied before the three check-result fields are overwritten, so a test can
        // compare what went in with what came back; IsOK tells the caller whether to write the
        // result into the row.
        m_log.given = InvoiceProperty;
        InvoiceProperty.InvoiceCheckResultTypeNo = 2;
        InvoiceProperty.InvoiceCheckResultTypeName = QStringLiteral("查验一致");
        InvoiceProperty.InvoiceCheckResult = QStringLiteral("税务机关：一致 (2024-06-20)");
        IsOK = m_ok;
    }

private:
    // A reference into the test's own log; the factory that builds the form captures the log by
    // reference too, which is why TearDown clears the factory.
    TLog &m_log;
    bool m_ok;
};

class OrderCommandsTest : public TOrderEditingFixture {
protected:
    void TearDown() override
    {
        // The factory is cleared so one that captures a test-local log is not left for later
        // tests; with no factory the command reports a missing screen.
        CheckInvoiceFormFactory() = nullptr;
        TOrderEditingFixture::TearDown();
    }

    TfrmBaseOrder *ShowOrder(const QString &code, qint64 orderNo)
    {
        TfrmBaseOrder *screen = Show(code);
        if (!screen)
            return nullptr;
        // The screen opens on its order list, so the order is opened by number and the list must
        // be gone afterwards.
        screen->SwitchPageAndOpenOrderNo(QString::number(orderNo));
        EXPECT_FALSE(screen->IsShowingOrderList);
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(orderNo));
        return screen;
    }
    // The top-bar button of that name opening the module.
    static TButton *ModuleButton(TfrmBaseOrder &screen, const QString &name, int moduleNo)
    {
        // Several buttons share one name; each one's HelpContext holds the module number it opens,
        // and the first match is returned.
        for (TButton *b : screen.findChildren<TButton *>(name))
            if (HelpContext(b) == moduleNo)
                return b;
        return nullptr;
    }
    // The open screen of the module (made by a command), null when none.
    TfrmBaseOrder *OpenScreen(const QString &code)
    {
        // Forms are looked up by module code; the cast gives null when the form is not an order
        // screen.
        return qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(code));
    }

    void UseInvoiceStandIn(TCheckInvoiceStandIn::TLog &log, bool ok)
    {
        // log is captured by reference and ok by value, and each call builds a new form, so every
        // press of the check button makes one.
        CheckInvoiceFormFactory() = [&log, ok](TAppContext &, QWidget *) -> std::unique_ptr<TCheckInvoiceForm> {
            return std::make_unique<TCheckInvoiceStandIn>(log, ok);
        };
    }
    // A new invoice order of the module with one detail row of a known invoice.
    TfrmBaseOrder *NewInvoiceOrder(const QString &code)
    {
        TfrmBaseOrder *screen = Show(code);
        if (!screen)
            return nullptr;
        screen->btnAddClick();
        EXPECT_TRUE(screen->OrderIsInEditing());
        TClientDataSet &detail = *screen->dtsDetail;
        detail.Append();
        // Only fields the module's detail actually has are written, so the same row builder serves
        // both the sale and the purchase invoice modules.
        const auto set = [&detail](const char *name, const QString &value) {
            if (TField *f = detail.FindField(QString::fromLatin1(name)))
                f->SetAsString(value);
        };
        set("InvoiceTypeNo", QStringLiteral("1"));
        set("InvoiceCode", QStringLiteral("3100204130"));
        set("InvoiceNo", QStringLiteral("01234567"));
        set("InvoiceDate", QStringLiteral("2024-06-18"));
        set("InvoiceCheckResultTypeNo", QStringLiteral("1"));
        set("InvoiceCheckResult", QStringLiteral("未查验"));
        // The amount goes into the module's own amount field, which is where given.InvoiceAmount
        // (1130.5) must come from.
        if (!screen->MP->InvoiceAmountField.isEmpty())
            detail.FieldByName(screen->MP->InvoiceAmountField).SetAsString(QStringLiteral("1130.5"));
        // The row is posted, so the order is still being edited while the detail sits in Browse.
        detail.Post();
        return screen;
    }
};

} // namespace

// ---- the order-state address ---------------------------------------------------------------

TEST(OrderStateAddress, CarriesTheModuleNumberTheAccountSetAndTheEscapedUserName)
{
    // The query carries the module number, account key, escaped user name and customer number in
    // that order; only the user name is escaped, and the numbers appear in plain decimal.
    struct Case {
        const char *what;
        QString host;
        int port;
        int moduleNo;
        qint64 key;
        QString user;
        qint64 customer;
        QString expected;
    } cases[] = {
        {"customer 12 of module 2101", QStringLiteral("orders.example.net"), 8080, 2101, 987654321012LL,
         QStringLiteral("demo"), 12,
         QStringLiteral("http://orders.example.net:8080/index.html?page=OrderState&ModuleCode=2101"
                        "&DataAccountPublicKey=987654321012&DataAccountUserName=demo&CustomerNo=12")},
        // escape(): Chinese as %uXXXX, a space and "&" as %XX, "@*_+-./" as they are.
        {"a Chinese user name", QStringLiteral("127.0.0.1"), 81, 14001, 5, QStringLiteral("华东 A&B@x.cn"), 3,
         QStringLiteral("http://127.0.0.1:81/index.html?page=OrderState&ModuleCode=14001&DataAccountPublicKey=5"
                        "&DataAccountUserName=%u534E%u4E1C%20A%26B@x.cn&CustomerNo=3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildOrderStateAddress(c.host, c.port, c.moduleNo, c.key, c.user, c.customer), c.expected);
    }
}

TEST_F(OrderCommandsTest, TheOrderStateHostIsTheServersUnlessConfigIniNamesOne)
{
    TShellSettings defaults;
    ApplyConfigIniOverrides(defaults);
    // With no OrderStateHost entry in the config file the setting stays empty.
    EXPECT_TRUE(defaults.OrderStateWebHost.isEmpty());

    TIniFile(DataFolders().ConfigIniFileName)
        .writeString(QStringLiteral("Web"), QStringLiteral("OrderStateHost"), QStringLiteral(" state.example.org "));
    TShellSettings configured;
    ApplyConfigIniOverrides(configured);
    EXPECT_EQ(configured.OrderStateWebHost, QStringLiteral("state.example.org"));
}

// ---- the invoice check ---------------------------------------------------------------------

TEST_F(OrderCommandsTest, TheInvoiceCheckGivesTheRowsInvoiceAndWritesTheResultBackWhenConfirmed)
{
    const QString code = QStringLiteral("frmSaleOrderInvoice");
    ASSERT_NE(ctx().Metadata.Modules.GetModuleByCode(code), nullptr);
    ctx().State.CompanyTaxpayerID = QStringLiteral("91310000MA1FL0TEST");
    ctx().State.CompanyName = QStringLiteral("样例贸易有限公司");
    TfrmBaseOrder *screen = NewInvoiceOrder(code);
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->MP->CustomerNoField.isEmpty());
    ASSERT_NE(screen->dtsMain->FindField(QStringLiteral("CustomerName")), nullptr);
    // A customer module's payer comes from the CustomerName master field, so both the customer
    // number and name are set.
    SetMaster(*screen, screen->MP->CustomerNoField, QStringLiteral("1"));
    SetMaster(*screen, QStringLiteral("CustomerName"), QStringLiteral("上海衣尚贸易有限公司"));
    ASSERT_NE(screen->dtsDetail->FindField(QStringLiteral("InvoiceCheckResultTypeName")), nullptr);

    struct Case {
        const char *what;
        bool confirmed;
    } cases[] = {{"left without confirming", false}, {"confirmed", true}};
    // The unconfirmed case runs first, so it still sees the row's original check result; the
    // confirmed case then overwrites it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCheckInvoiceStandIn::TLog log;
        UseInvoiceStandIn(log, c.confirmed);
        screen->btnCheckInvoice();
        // A fresh log per case with made equal to 1 shows that each press builds exactly one form.
        ASSERT_EQ(log.made, 1);
        EXPECT_EQ(log.shown, 1);
        const InvoicePropertyRecordType &given = log.given;
        EXPECT_EQ(given.InvoiceTypeNo, 1);
        EXPECT_EQ(given.InvoiceCode, QStringLiteral("3100204130"));
        EXPECT_EQ(given.InvoiceNo, QStringLiteral("01234567"));
        EXPECT_EQ(given.InvoiceAmount.toString(), QStringLiteral("1130.5"));
        EXPECT_EQ(DateToYMDText(given.InvoiceDate), QStringLiteral("2024-06-18"));
        // The row's own check result goes in; the master has no taxpayer number: the company's.
        EXPECT_EQ(given.InvoiceCheckResult, QStringLiteral("未查验"));
        EXPECT_EQ(given.TaxpayerID, QStringLiteral("91310000MA1FL0TEST"));
        // A customer's module: the payer is the order's customer.
        EXPECT_EQ(given.Payer, QStringLiteral("上海衣尚贸易有限公司"));

        const TClientDataSet &row = *screen->dtsDetail;
        // The row is back in Browse whether or not the result was written.
        EXPECT_EQ(row.State(), TDataSetState::Browse);
        if (c.confirmed) {
            EXPECT_EQ(row.FieldByName(QStringLiteral("InvoiceCheckResultTypeNo")).AsString(), QStringLiteral("2"));
            EXPECT_EQ(row.FieldByName(QStringLiteral("InvoiceCheckResultTypeName")).AsString(),
                      QStringLiteral("查验一致"));
            EXPECT_EQ(row.FieldByName(QStringLiteral("InvoiceCheckResult")).AsString(),
                      QStringLiteral("税务机关：一致 (2024-06-20)"));
        } else {
            // Unconfirmed: the row keeps the check type 1 and result it was built with.
            EXPECT_EQ(row.FieldByName(QStringLiteral("InvoiceCheckResultTypeNo")).AsString(), QStringLiteral("1"));
            EXPECT_EQ(row.FieldByName(QStringLiteral("InvoiceCheckResult")).AsString(), QStringLiteral("未查验"));
        }
        // Still the one invoice row of the order being entered.
        EXPECT_EQ(row.RecordCount(), 1);
        EXPECT_TRUE(screen->OrderIsInEditing());
    }
}

TEST_F(OrderCommandsTest, ASuppliersInvoiceIsPaidByTheCompany)
{
    const QString code = QStringLiteral("frmPurchaseOrderInvoice");
    ASSERT_NE(ctx().Metadata.Modules.GetModuleByCode(code), nullptr);
    ctx().State.CompanyName = QStringLiteral("样例贸易有限公司");
    TfrmBaseOrder *screen = NewInvoiceOrder(code);
    ASSERT_NE(screen, nullptr);
    // This module has no customer field, so the payer falls back to the company name.
    ASSERT_TRUE(screen->MP->CustomerNoField.isEmpty());
    TCheckInvoiceStandIn::TLog log;
    UseInvoiceStandIn(log, true);
    screen->btnCheckInvoice();
    ASSERT_EQ(log.shown, 1);
    EXPECT_EQ(log.given.Payer, QStringLiteral("样例贸易有限公司"));
}

TEST_F(OrderCommandsTest, TheInvoiceCheckRunsOnlyWhileEditingAndSaysSoWhenTheScreenIsMissing)
{
    const QString code = QStringLiteral("frmSaleOrderInvoice");
    TfrmBaseOrder *screen = NewInvoiceOrder(code);
    ASSERT_NE(screen, nullptr);
    // Transient hints are captured into floatMessages, apart from driver.Messages.
    RecordFloatMessages();

    // Without a verification screen in the program: a hint, the row untouched.
    driver.Messages.clear();
    // No factory is set here, so the command reports that the screen is missing through a message
    // box and leaves the row as it was.
    screen->btnCheckInvoice();
    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    EXPECT_EQ(driver.Messages[0].title, NoScreenYetText());
    EXPECT_EQ(screen->dtsDetail->FieldByName(QStringLiteral("InvoiceCheckResult")).AsString(), QStringLiteral("未查验"));

    // Not editing: the not-editing hint, no screen made.
    TCheckInvoiceStandIn::TLog log;
    UseInvoiceStandIn(log, true);
    // Cancelling leaves editing; the command then gives its not-editing hint before any form is
    // built, so made stays 0.
    screen->btnCancel->click();
    ASSERT_FALSE(screen->OrderIsInEditing());
    floatMessages.clear();
    screen->btnCheckInvoice();
    EXPECT_EQ(log.made, 0);
    EXPECT_EQ(floatMessages, QStringList{QStringLiteral("当前不处于编辑模式中。如果要编辑，请先点击【新增】或者【修改】按钮。")});
}

// ---- related orders ------------------------------------------------------------------------

TEST_F(OrderCommandsTest, TheParentButtonsOpenTheParentOrder)
{
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, DemoSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    // Precondition: the sale order module's parent is the sale plan order module.
    ASSERT_EQ(screen->MP->ParentModuleNo, module(SalePlanOrder).ModuleNo);
    auto *top = screen->findChild<TButton *>(QStringLiteral("btnGotoParentModuleOrder"));
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(ShownAndEnabled(top));

    top->click();
    TfrmBaseOrder *parent = OpenScreen(SalePlanOrder);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(Master(*parent, QStringLiteral("OrderNo")), QString::number(DemoSalePlanOrderNo));

    // The routine bound to no control does the same through the order opener.
    parent->OpenOrderNo(QString::number(LonePlanOrderNo));
    ASSERT_EQ(Master(*parent, QStringLiteral("OrderNo")), QString::number(LonePlanOrderNo));
    // btnRefresh is shown and enabled, so it is accepted as a sender and the parent screen goes
    // back to the demo plan order.
    screen->btnParentOrderClick(screen->btnRefresh);
    EXPECT_EQ(Master(*parent, QStringLiteral("OrderNo")), QString::number(DemoSalePlanOrderNo));
    // ... and only for a sender the user could press.
    parent->OpenOrderNo(QString::number(LonePlanOrderNo));
    // Once the sender is disabled the routine does nothing, and the parent keeps showing the lone
    // plan order.
    screen->btnRefresh->setEnabled(false);
    screen->btnParentOrderClick(screen->btnRefresh);
    EXPECT_EQ(Master(*parent, QStringLiteral("OrderNo")), QString::number(LonePlanOrderNo));
}

TEST_F(OrderCommandsTest, ASubOrderButtonOpensTheOnlySubOrderOrLetsTheUserChooseAmongSeveral)
{
    TfrmBaseOrder *screen = ShowOrder(SalePlanOrder, DemoSalePlanOrderNo);
    ASSERT_NE(screen, nullptr);
    const TModuleClass &sale = module(SaleOrder);
    TButton *button = ModuleButton(*screen, QStringLiteral("btnGotoSubModuleOrder"), sale.ModuleNo);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(ShownAndEnabled(button));

    // One sub-order: it opens, no chooser.
    button->click();
    TfrmBaseOrder *target = OpenScreen(SaleOrder);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(Master(*target, QStringLiteral("OrderNo")), QString::number(DemoSaleOrderNo));
    EXPECT_FALSE(driver.Windows.contains(QStringLiteral("frmShowDataGrid")));

    // A second sale order of the same plan order: the chooser lists both.
    const qint64 second = 2406200007;
    // A copy of the demo sale order with customer 2 gives the plan order two sub-orders, so from
    // here on the chooser appears.
    CopyOrderRow(sale.TableName, DemoSaleOrderNo, second, QStringLiteral("CustomerNo=2"));
    // A finance field among the columns, for the employee's finance right.
    TModuleFieldClass *amount = ctx().Metadata.Fields.GetModuleField(sale.ModuleNo, 1, QStringLiteral("SumAmount"));
    ASSERT_NE(amount, nullptr);
    // SumAmount is marked as a finance field shown in reports, so it is listed in the chooser only
    // when the employee has the finance right.
    amount->FinanceFieldFlag = true;
    amount->ReportVisibleFlag = true;
    ASSERT_FALSE(sale.QuantityField.isEmpty());
    // The quantity total column is named "Sum" followed by the module's quantity field.
    const QString sumQuantity = QStringLiteral("Sum") + sale.QuantityField;

    struct Case {
        const char *what;
        bool financeRight;
        qint64 choose; // 0: cancel
        QString opened;
    } cases[] = {
        {"the second chosen", true, second, QString::number(second)},
        {"the first chosen without the finance right", false, DemoSaleOrderNo, QString::number(DemoSaleOrderNo)},
        // Cancelled: the module comes to the front without another order.
        {"cancelled", true, 0, QString::number(DemoSaleOrderNo)},
    };
    const Case *current = nullptr;
    QString title;
    QStringList columns;
    int rows = 0;
    // Records the chooser's title, column fields and row count, then cancels it for choose 0 or
    // for a missing data set; otherwise it locates the wanted order and double-clicks the grid's
    // current index to choose it.
    driver.On([&](QWidget *w) {
        auto *chooser = qobject_cast<TfrmShowDataGrid *>(w);
        if (!chooser || !current)
            return false;
        title = chooser->windowTitle();
        for (const TColumnEh &column : chooser->DataGrid->columns())
            columns << column.fieldName;
        TClientDataSet *shown = chooser->DataSource->dataSet();
        rows = shown ? shown->RecordCount() : 0;
        if (current->choose == 0 || !shown) {
            chooser->reject();
            return true;
        }
        shown->Locate(QStringLiteral("OrderNo"), current->choose);
        emit chooser->DataGrid->doubleClicked(chooser->DataGrid->currentIndex());
        return true;
    });
    // The cases share one target screen; the cancelled case expects the demo order because the
    // case before it opened that one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The right is set before each press because the chooser's columns are built on every
        // press.
        ctx().State.CanViewFinanceFields = c.financeRight;
        current = &c;
        title.clear();
        columns.clear();
        rows = 0;
        button->click();
        EXPECT_EQ(title, QStringLiteral("选择【销售出库单】"));
        EXPECT_EQ(rows, 2);
        EXPECT_TRUE(columns.contains(QStringLiteral("CustomerName")));
        EXPECT_TRUE(columns.contains(sumQuantity));
        EXPECT_FALSE(columns.contains(QStringLiteral("CustomerNo")));
        EXPECT_EQ(columns.contains(QStringLiteral("SumAmount")), c.financeRight);
        EXPECT_EQ(Master(*target, QStringLiteral("OrderNo")), c.opened);
    }
    // Cleared so the handler declines any chooser shown after this test.
    current = nullptr;
}

TEST_F(OrderCommandsTest, ASubOrderButtonOfAnOrderWithoutSubOrdersOpensTheModuleWithoutAnOrder)
{
    TfrmBaseOrder *screen = ShowOrder(SalePlanOrder, LonePlanOrderNo);
    ASSERT_NE(screen, nullptr);
    TButton *button = ModuleButton(*screen, QStringLiteral("btnGotoSubModuleOrder"), module(SaleOrder).ModuleNo);
    ASSERT_NE(button, nullptr);
    button->click();
    TfrmBaseOrder *target = OpenScreen(SaleOrder);
    ASSERT_NE(target, nullptr);
    // An empty key value shows that the sale module was opened without any order.
    EXPECT_TRUE(target->strBasePrivateKeyFieldValue.isEmpty());
    EXPECT_FALSE(driver.Windows.contains(QStringLiteral("frmShowDataGrid")));
}

TEST_F(OrderCommandsTest, ThePaymentButtonStartsAPaymentForTheCustomerOrSaysTheCustomerIsMissing)
{
    const TModuleClass &sale = module(SaleOrder);
    const qint64 withoutCustomer = 2406200008;
    // The copy has no customer and is not audited.
    CopyOrderRow(sale.TableName, DemoSaleOrderNo, withoutCustomer, QStringLiteral("CustomerNo=null, AuditFlag=0"));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, withoutCustomer);
    ASSERT_NE(screen, nullptr);
    auto *button = screen->findChild<TButton *>(QStringLiteral("btnGotoPaymentModuleOrder"));
    ASSERT_NE(button, nullptr);
    const TModuleClass *payment = ctx().Metadata.Modules.GetModuleByNo(HelpContext(button));
    ASSERT_NE(payment, nullptr);

    driver.Messages.clear();
    button->click();
    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    // With no customer, one message names the empty customer field and no payment screen is
    // opened.
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("【客户】：为空。"));
    EXPECT_EQ(OpenScreen(payment->ModuleCode), nullptr);

    // The demo order has customer 1, so the payment screen opens as a new order being edited, with
    // that customer filled in.
    screen->SwitchPageAndOpenOrderNo(QString::number(DemoSaleOrderNo));
    driver.Messages.clear();
    button->click();
    TfrmBaseOrder *pay = OpenScreen(payment->ModuleCode);
    ASSERT_NE(pay, nullptr) << SeenMessages();
    EXPECT_TRUE(pay->OrderIsInEditing());
    EXPECT_EQ(Master(*pay, payment->CustomerNoField), QStringLiteral("1"));
}

TEST_F(OrderCommandsTest, TheInvoiceButtonOpensTheInvoiceOrderOfTheSameNumber)
{
    TModuleClass &sale = module(SaleOrder);
    // The sale invoices of a sale order carry its number.
    if (sale.InvoiceModuleNo == 0)
        sale.InvoiceModuleNo = module(QStringLiteral("frmSaleOrderInvoice")).ModuleNo;
    const TModuleClass *invoice = ctx().Metadata.Modules.GetModuleByNo(sale.InvoiceModuleNo);
    ASSERT_NE(invoice, nullptr);
    // The invoice order is inserted under the sale order's own number, which is how the button
    // finds it.
    Exec(QStringLiteral("insert into %1 (OrderNo, OrderDate, CustomerNo) values (%2, '2024-06-13', 1)")
             .arg(invoice->TableName)
             .arg(DemoSaleOrderNo));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, DemoSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnInvoiceOrder));
    screen->btnInvoiceOrder->click();
    TfrmBaseOrder *opened = OpenScreen(invoice->ModuleCode);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Master(*opened, QStringLiteral("OrderNo")), QString::number(DemoSaleOrderNo));

    // Hidden (an order waiting for its audit has no invoice yet): nothing opens.
    opened->OpenOrderNo(QStringLiteral("0"));
    screen->btnInvoiceOrder->hide();
    screen->btnGotoInvoiceOrderClick();
    EXPECT_EQ(Master(*opened, QStringLiteral("OrderNo")), QStringLiteral("<none>"));
}

TEST_F(OrderCommandsTest, TheCountRecordsButtonOpensTheCountSheetsOfThisCount)
{
    const qint64 count = 2406190001;
    // An unaudited full stock count is added to open.
    Exec(QStringLiteral("insert into CheckAllInventoryOrder (OrderNo, OrderDate, AuditFlag) values (%1, '2024-06-19', 0)")
             .arg(count));
    TfrmBaseOrder *screen = ShowOrder(QStringLiteral("frmCheckAllInventoryOrder"), count);
    ASSERT_NE(screen, nullptr);
    auto *button = screen->findChild<TButton *>(QStringLiteral("btnOpen_CheckAllInventoryOrderEmployee"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(ShownAndEnabled(button));
    button->click();
    auto *sheets = qobject_cast<TfrmBase *>(ctx().Forms->FindFormByName(QStringLiteral("frmCheckAllInventoryOrderEmployee")));
    ASSERT_NE(sheets, nullptr);
    // The sheets screen is limited to this count by a fixed condition, for example
    // OrderNo=2406190001.
    EXPECT_EQ(sheets->strPrivateFixedSQLCondition, QStringLiteral("OrderNo=") + QString::number(count));
    EXPECT_TRUE(sheets->isVisible());
    // A second press reuses the screen.
    button->click();
    int made = 0;
    // Counting every form whose name starts with the module code would also catch a second copy
    // made under a suffixed name.
    for (TModuleForm *form : ctx().Forms->Forms())
        made += form->objectName().startsWith(QStringLiteral("frmCheckAllInventoryOrderEmployee"));
    EXPECT_EQ(made, 1);
}

// The bill-of-materials button of a manufacture order opens the component list at the
// order's product; a button the user could not press opens nothing.
TEST_F(OrderCommandsTest, TheComponentButtonOpensTheBillOfMaterialsOfTheOrdersProduct)
{
    const QString manufacture = QStringLiteral("frmGoodsManufactureOrder");
    // The lowest-numbered manufacture order of product 1 is used.
    const qint64 orderNo =
        Query(QStringLiteral("select min(OrderNo) from GoodsManufactureOrder where ManufactureProductGoodsNo=1"))
            .toLongLong();
    ASSERT_GT(orderNo, 0);
    TfrmBaseOrder *screen = ShowOrder(manufacture, orderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->MP->ManufactureProductNoField, QStringLiteral("ManufactureProductGoodsNo"));
    const TModuleClass &components = module(QStringLiteral("frmGoodsComponent"));
    TButton *button = ModuleButton(*screen, QStringLiteral("btnGotoProductComponentForm"), components.ModuleNo);
    ASSERT_NE(button, nullptr);

    button->setEnabled(false);
    // A disabled sender opens no component list.
    screen->GotoProductComponentForm(button);
    EXPECT_EQ(ctx().Forms->FindFormByName(components.ModuleCode), nullptr);

    button->setEnabled(true);
    button->click();
    auto *list = qobject_cast<TfrmBase *>(ctx().Forms->FindFormByName(components.ModuleCode));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The list opens at key "1", the order's product goods number.
    EXPECT_EQ(list->strBasePrivateKeyFieldValue, QStringLiteral("1"));
}
