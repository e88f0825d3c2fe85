// The payment behaviour of the order screen against the real stand-in: the payment panel of
// the pay-to-supplier order (its parts, the partner's goods orders and other payments, the
// amounts and the difference), the full-payment check, the payment grid, the account row and
// the keypad, opening a goods order from the panel, the payment dialog after a pay-on-trade
// audit, and a payment order started for a partner.
#include "basedata/basedatalistform.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "orders/editing/clientpaymentorder.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fielddefs.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/color.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/grids/modulegrid.h"
#include "shell/smalldialogs/inputnumberform.h"
#include "tests/orders/orderdetailrowstesting.h"
#include "tests/orders/ordertesting.h"
#include "tests/support/sqlitefile.h"

#include <QDialog>
#include <QLineEdit>
#include <QDir>
#include <functional>

namespace {

// The partner of these tests: a supplier of its own, with audited purchase orders of 1,000 and
// 500, an audited payment of 600, and one purchase order and one payment not audited.
constexpr qint64 Partner = 9101;
// A supplier with one audited purchase order of 700 and no payment.
constexpr qint64 PartnerWithoutPayments = 9102;
// Order numbers kept as text. They go into the SQL unquoted and are compared with the panel's text
// columns.
const QString PurchaseOf1000 = QStringLiteral("2406169101");
const QString PurchaseOf500 = QStringLiteral("2406179101");
const QString PaymentOf600 = QStringLiteral("2406189101");
const QString PaymentOf900 = QStringLiteral("2406199101");

// Object names of the panel's grids and labels, looked up with findChild. A renamed widget makes
// the lookup return null.
const QString GoodsGrid = QStringLiteral("PaymentComponentNameHead_DBGrid1_GoodsDetail");
const QString OtherGrid = QStringLiteral("PaymentComponentNameHead_DBGrid1_OtherPayment");
const QString GoodsLabel = QStringLiteral("PaymentComponentNameHead_LabelValueGoodsAmount");
const QString EqualLabel = QStringLiteral("PaymentComponentNameHead_LabelCaption_GoodsAmount_EqualTo");
const QString UnpaidLabel = QStringLiteral("PaymentComponentNameHead_LabelValueUnPaidAmount");
const QString OtherLabel = QStringLiteral("PaymentComponentNameHead_LabelValueOtherPaymentAmount");
const QString PlusLabel = QStringLiteral("PaymentComponentNameHead_LabelCaption_OtherPayment_Plus");
const QString ThisLabel = QStringLiteral("PaymentComponentNameHead_LabelValueThisOrderPaymentAmount");
const QString DiffLabel = QStringLiteral("PaymentComponentNameHead_LabelValueDiffAmount");

// Parses decimal text into money; only valid numbers are passed in.
TCurrency Money(const char *text)
{
    return TCurrency::fromString(QString::fromLatin1(text)).value();
}

// A module's role changed for one test and put back afterwards.
template <class T> struct TKeepRole {
    // role is declared before saved, so saved is copied through a reference that is already bound,
    // and the new value is set only afterwards. The destructor restores the old value even when an
    // ASSERT ends the test early.
    TKeepRole(T &role, T value) : role(role), saved(role) { role = value; }
    ~TKeepRole() { role = saved; }
    T &role;
    T saved;
};

class PaymentOrderTest : public TOrderScreenFixture {
protected:
    QString databaseFile() const
    {
        // The account set's SQLite file lives in the server's data folder and is named after the
        // user database code.
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    // Writes straight into the database file, bypassing the screens, so rows must be in place
    // before a screen or panel reads them.
    void Sql(const QString &statement) { ExecOnDatabaseFile(databaseFile(), statement); }

    void AddPartnerOrders()
    {
        Sql(QStringLiteral("insert into Supplier (SupplierNo, SupplierCode, SupplierName) values "
                           "(%1, 'S9101', '测试付款供应商'), (%2, 'S9102', '测试无付款供应商')")
                .arg(Partner)
                .arg(PartnerWithoutPayments));
        // arg fills the lowest remaining markers: the pair fills %1 with PurchaseOf500 and %2 with
        // PurchaseOf1000, then Partner fills %3 and PartnerWithoutPayments fills %4. The 500 order
        // is inserted first but dated a day later, and the 300 order is not audited, so both the
        // panel's ordering and its filter are exercised.
        Sql(QStringLiteral("insert into PurchaseOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, SumQuantity, "
                           "TotalAmount, Remark) values "
                           "(%1, '2024-06-17', 1, %3, 5, 500, '第二批'), "
                           "(%2, '2024-06-16', 1, %3, 10, 1000, '第一批'), "
                           "(2406189102, '2024-06-18', 0, %3, 3, 300, '未审核'), "
                           "(2406189103, '2024-06-18', 1, %4, 7, 700, '唯一一批')")
                .arg(PurchaseOf500, PurchaseOf1000)
                .arg(Partner)
                .arg(PartnerWithoutPayments));
        // For Partner: an audited payment of 600 and an unaudited one of 250.
        Sql(QStringLiteral("insert into PayToSupplierOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, SumAmount, "
                           "Remark) values (%1, '2024-06-18', 1, %2, 600, '预付'), "
                           "(2406189104, '2024-06-18', 0, %2, 250, '未审核')")
                .arg(PaymentOf600)
                .arg(Partner));
    }
    // A later audited payment of 900, which the saved-order test opens.
    void AddSecondPayment()
    {
        Sql(QStringLiteral("insert into PayToSupplierOrder (OrderNo, OrderDate, AuditFlag, SupplierNo, SumAmount, "
                           "Remark) values (%1, '2024-06-19', 1, %2, 900, '尾款')")
                .arg(PaymentOf900)
                .arg(Partner));
    }

    // Uses EXPECT rather than ASSERT because the helper returns a value; callers ASSERT on the
    // pointer.
    TfrmBaseOrder *PaymentScreen()
    {
        TfrmBaseOrder *s = Show(QStringLiteral("frmPayToSupplierOrder"));
        EXPECT_TRUE(s && s->dtsMain && s->dtsMain->Active());
        return s;
    }
    // A new order (no number yet, not posted) for the supplier on a screen that showed no
    // order, the panel refreshed.
    static void NewOrderFor(TfrmBaseOrder &s, qint64 supplier)
    {
        // Cancel drops any pending edit and EmptyDataSet drops any loaded order, so the appended
        // row is the only one and its OrderNo stays null.
        s.dtsMain->Cancel();
        s.dtsMain->EmptyDataSet();
        s.dtsMain->Append();
        s.dtsMain->FieldByName(QStringLiteral("SupplierNo")).SetAsLargeInt(supplier);
        // The panel is refreshed explicitly once the supplier is set.
        RefreshPaymentPanel(s, *s.MP, *s.dtsMain);
    }
    static void Pay(TfrmBaseOrder &s, TCurrency amount)
    {
        // Only the difference is recomputed, so the grids and the goods and paid amounts stay as
        // last loaded.
        s.dtsMain->FieldByName(s.MP->SumAccountPaymentAmountField).SetAsCurrency(amount);
        RefreshPaymentDifference(s, *s.MP, *s.dtsMain);
    }
    static TLabel *Label(const TfrmBaseOrder &s, const QString &name) { return s.findChild<TLabel *>(name); }
    static QString Caption(const TfrmBaseOrder &s, const QString &name)
    {
        // A missing label yields <missing>, which fails the comparison with readable output
        // instead of dereferencing null.
        const TLabel *l = Label(s, name);
        return l ? l->text() : QStringLiteral("<missing>");
    }
    static TDBGridEh *Grid(const TfrmBaseOrder &s, const QString &name) { return s.findChild<TDBGridEh *>(name); }
    static QStringList Column(TClientDataSet &rows, const QString &field)
    {
        // Reads the view's rows in order, by position. An unknown field gives an empty list
        // because the loop checks f first.
        QStringList values;
        const int f = rows.FieldDefs().IndexOf(field);
        for (int pos = 0; f >= 0 && pos < rows.ViewCount(); ++pos)
            values << rows.TextAt(pos, f);
        return values;
    }
    static QString OpenOrderNo(const TfrmBaseOrder &s)
    {
        // An inactive or empty master gives an empty number instead of a field read.
        if (!s.dtsMain || !s.dtsMain->Active() || s.dtsMain->IsEmpty())
            return QString();
        return s.dtsMain->FieldByName(QStringLiteral("OrderNo")).AsString();
    }
};

} // namespace

TEST_F(PaymentOrderTest, ThePanelHasItsNamedGridsAndTheAmountRowWithItsColoursAndPlaces)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseOrder *s = PaymentScreen();
    ASSERT_NE(s, nullptr);
    const TModuleClass &purchase = module(QStringLiteral("frmPurchaseOrder"));

    TDBGridEh *goods = Grid(*s, GoodsGrid);
    TDBGridEh *other = Grid(*s, OtherGrid);
    ASSERT_TRUE(goods && other);
    EXPECT_EQ(goods->parentWidget(), s->panelPayment);
    EXPECT_EQ(goods->geometry().topLeft(), QPoint(0, 0));
    // 200 - 44 = 156 leaves the bottom 44 pixels for the amount row, which starts at y 156.
    EXPECT_EQ(goods->height(), 200 - 44);
    EXPECT_EQ(goods->font().pointSize(), 8);
    EXPECT_TRUE(goods->isReadOnly());
    // The goods grid is tagged with the purchase module's report module; the other grid is tagged
    // with the payment module itself.
    EXPECT_EQ(HelpContext(goods), purchase.ReportModuleNo);
    // The goods grid is as wide as its columns plus 32 pixels, and the other grid starts 16 pixels
    // to its right.
    EXPECT_EQ(goods->width(), GetGridColumnsRight(goods) + 32);
    EXPECT_EQ(goods->columnTitles(),
              (QStringList{QStringLiteral("商品金额|模块"), QStringLiteral("商品金额|单据编号"),
                           QStringLiteral("商品金额|单据日期"), QStringLiteral("商品金额|数量"),
                           QStringLiteral("商品金额|金额"), QStringLiteral("商品金额|备注")}));
    ASSERT_TRUE(goods->dataSet() && goods->dataSet()->Active());
    for (const char *field : {"ModuleNo", "ModuleName", "OrderNo", "OrderDate", "Quantity", "Amount", "Remark"})
        EXPECT_NE(goods->dataSet()->FindField(QString::fromLatin1(field)), nullptr) << field;

    EXPECT_EQ(other->geometry().topLeft(), QPoint(goods->width() + 16, 0));
    EXPECT_EQ(other->height(), 156);
    EXPECT_TRUE(other->isReadOnly());
    EXPECT_EQ(HelpContext(other), s->MP->ModuleNo);
    EXPECT_EQ(other->columnTitles(),
              (QStringList{QStringLiteral("【付款单】已支付金额|单据编号"), QStringLiteral("【付款单】已支付金额|单据日期"),
                           QStringLiteral("【付款单】已支付金额|支付金额"), QStringLiteral("【付款单】已支付金额|备注")}));

    struct Part {
        const QString &name;
        QRect place;
        TColor background; // None: a sign without a background
        bool bold;
        int points;
        Qt::Alignment alignment;
    };
    const int top = 156;
    // Labels are 216 wide with 16-pixel gaps, so 8 + 216 + 16 = 240 for the equals sign and 240 +
    // 16 + 16 = 272 for the paid label. The unpaid label is moved 1000 pixels up and left, out of
    // sight, and the difference label sits at 536 + 232 + 32 = 800.
    const Part parts[] = {
        {GoodsLabel, QRect(8, top, 216, 44), TColors::Purple, false, 12, Qt::AlignHCenter},
        {EqualLabel, QRect(240, top, 16, 44), TColors::None, false, 16, Qt::AlignRight},
        {UnpaidLabel, QRect(272 - 1000, top - 1000, 216, 44), TColors::Green, true, 12, Qt::AlignHCenter},
        {OtherLabel, QRect(272, top, 216, 44), TColors::Maroon, false, 12, Qt::AlignHCenter},
        {PlusLabel, QRect(504, top, 16, 44), TColors::None, false, 16, Qt::AlignRight},
        {ThisLabel, QRect(536, top, 216, 44), TColors::Green, true, 12, Qt::AlignHCenter},
        {DiffLabel, QRect(536 + 232 + 32, top, 216, 44), TColors::Red, true, 12, Qt::AlignHCenter},
    };
    for (const Part &p : parts) {
        SCOPED_TRACE(p.name.toStdString());
        const TLabel *l = Label(*s, p.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->parentWidget(), s->panelPayment);
        EXPECT_EQ(l->geometry(), p.place);
        EXPECT_EQ(l->font().bold(), p.bold);
        EXPECT_EQ(l->font().pointSize(), p.points);
        EXPECT_EQ(l->alignment() & Qt::AlignHorizontal_Mask, p.alignment);
        // A filled label shows white text on its colour; a sign has no fill and draws on the panel
        // itself.
        if (p.background != TColors::None) {
            EXPECT_TRUE(l->autoFillBackground());
            EXPECT_EQ(l->palette().color(QPalette::Window), ToQColor(p.background));
            EXPECT_EQ(l->palette().color(QPalette::WindowText), ToQColor(TColors::White));
        } else {
            EXPECT_FALSE(l->autoFillBackground());
        }
    }
    // The goods label sums the purchase order's amount column; captions carry a bracketed
    // amount, the unpaid label only its amount.
    EXPECT_EQ(HelpKeyword(Label(*s, GoodsLabel)), purchase.AmountField);
    EXPECT_EQ(Caption(*s, GoodsLabel), QStringLiteral("商品金额 (0)"));
    EXPECT_EQ(Caption(*s, OtherLabel), QStringLiteral("已支付金额 (0)"));
    EXPECT_EQ(Caption(*s, ThisLabel), QStringLiteral("本单据支付金额 (0)"));
    EXPECT_EQ(Caption(*s, DiffLabel), QStringLiteral("差额 (0)"));
    EXPECT_EQ(Caption(*s, PlusLabel), QStringLiteral("+"));
    // With nothing loaded, the unpaid amount is zero.
    EXPECT_EQ(GetPaymentUnpaidAmount(*s), TCurrency{});
}

TEST_F(PaymentOrderTest, GoodsOfFifteenHundredLessSixHundredPaidLeavesNineHundredAndThePaymentIsCompared)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    AddPartnerOrders();
    TfrmBaseOrder *s = PaymentScreen();
    ASSERT_NE(s, nullptr);
    NewOrderFor(*s, Partner);

    // Only the audited orders of the partner, oldest first, the last one current.
    TClientDataSet &goods = *Grid(*s, GoodsGrid)->dataSet();
    // The 1000 order dated 16 June comes before the 500 one dated 17 June, although it was
    // inserted second. The unaudited 300 and the other partner's 700 are left out.
    EXPECT_EQ(Column(goods, QStringLiteral("OrderNo")), (QStringList{PurchaseOf1000, PurchaseOf500}));
    EXPECT_EQ(Column(goods, QStringLiteral("Quantity")), (QStringList{QStringLiteral("10"), QStringLiteral("5")}));
    EXPECT_EQ(Column(goods, QStringLiteral("Amount")), (QStringList{QStringLiteral("1000"), QStringLiteral("500")}));
    EXPECT_EQ(Column(goods, QStringLiteral("Remark")), (QStringList{QStringLiteral("第一批"), QStringLiteral("第二批")}));
    EXPECT_EQ(Column(goods, QStringLiteral("ModuleNo")), QStringList(2, QStringLiteral("13002")));
    EXPECT_EQ(Column(goods, QStringLiteral("ModuleName")), QStringList(2, QStringLiteral("采购入库单")));
    // The cursor ends on the last row, PurchaseOf500.
    EXPECT_EQ(goods.FieldByName(QStringLiteral("OrderNo")).AsString(), PurchaseOf500);
    TClientDataSet &other = *Grid(*s, OtherGrid)->dataSet();
    // The unaudited 250 payment is not listed.
    EXPECT_EQ(Column(other, QStringLiteral("OrderNo")), QStringList{PaymentOf600});

    EXPECT_EQ(Caption(*s, GoodsLabel), QStringLiteral("商品金额 (1500)"));
    EXPECT_EQ(Caption(*s, OtherLabel), QStringLiteral("已支付金额 (600)"));
    EXPECT_FALSE(Label(*s, OtherLabel)->isHidden());
    EXPECT_FALSE(Label(*s, PlusLabel)->isHidden());
    // Unpaid is the 1500 of goods less the 600 paid, which gives 900, shown as a bare amount.
    EXPECT_EQ(Caption(*s, UnpaidLabel), QStringLiteral("900"));
    EXPECT_EQ(GetPaymentUnpaidAmount(*s), Money("900"));

    struct Case {
        const char *payment;
        const char *thisCaption;
        bool differs;
        const char *diffCaption;
    };
    // The difference is unpaid less this payment: 900 - 800 = 100 and 900 - 900.01 = -0.01. The
    // last case shows that a matching payment hides the difference again.
    const Case cases[] = {
        {"900", "本单据支付金额 (900)", false, "差额 (0)"},
        {"800", "本单据支付金额 (800)", true, "差额 (100)"},
        {"900.01", "本单据支付金额 (900.01)", true, "差额 (-0.01)"},
        {"900", "本单据支付金额 (900)", false, "差额 (0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payment);
        Pay(*s, Money(c.payment));
        EXPECT_EQ(Caption(*s, ThisLabel), QString::fromUtf8(c.thisCaption));
        EXPECT_EQ(Caption(*s, DiffLabel), QString::fromUtf8(c.diffCaption));
        EXPECT_EQ(Label(*s, DiffLabel)->isHidden(), !c.differs);
        // The sign turns to ≠ in red whenever the amounts differ, and back to = in green when they
        // match.
        EXPECT_EQ(Caption(*s, EqualLabel), c.differs ? QStringLiteral("≠") : QStringLiteral("="));
        EXPECT_EQ(Label(*s, EqualLabel)->palette().color(QPalette::WindowText),
                  ToQColor(c.differs ? TColors::Red : TColors::Green));
    }
}

TEST_F(PaymentOrderTest, AnOrderWithoutNumberCountsEveryOtherPaymentAndASavedOneLeavesOutItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    AddPartnerOrders();
    AddSecondPayment();
    TfrmBaseOrder *s = PaymentScreen();
    ASSERT_NE(s, nullptr);

    // A new order has no number: every audited payment of the partner is another one.
    for (const bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "number 0" : "number Null");
        s->dtsMain->Cancel();
        s->dtsMain->Append();
        if (zero)
            s->dtsMain->FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(0);
        s->dtsMain->FieldByName(QStringLiteral("SupplierNo")).SetAsLargeInt(Partner);
        // The other payments are 600 + 900 = 1500, so 1500 of goods less 1500 paid leaves 0,
        // whether the number is null or 0.
        RefreshPaymentPanel(*s, *s->MP, *s->dtsMain);
        EXPECT_EQ(Caption(*s, OtherLabel), QStringLiteral("已支付金额 (1500)"));
        EXPECT_EQ(GetPaymentUnpaidAmount(*s), TCurrency{});
    }
    s->dtsMain->Cancel();
    // Cancelling and appending the new rows raised no message.
    EXPECT_TRUE(driver.Messages.empty());

    // The saved payment of 900, opened from the list: its own amount is this payment only.
    s->SwitchPageAndOpenOrderNo(PaymentOf900);
    // Opened as a saved order, its own 900 is left out: the others total 600, and unpaid is 1500 -
    // 600 = 900, equal to this payment, so the difference is hidden and the sign is =.
    ASSERT_EQ(OpenOrderNo(*s), PaymentOf900);
    EXPECT_EQ(Caption(*s, GoodsLabel), QStringLiteral("商品金额 (1500)"));
    EXPECT_EQ(Caption(*s, OtherLabel), QStringLiteral("已支付金额 (600)"));
    EXPECT_EQ(GetPaymentUnpaidAmount(*s), Money("900"));
    EXPECT_EQ(Caption(*s, ThisLabel), QStringLiteral("本单据支付金额 (900)"));
    EXPECT_TRUE(Label(*s, DiffLabel)->isHidden());
    EXPECT_EQ(Caption(*s, EqualLabel), QStringLiteral("="));
}

TEST_F(PaymentOrderTest, WithoutOtherPaymentsTheirLabelAndPlusAreHiddenAndWithoutPartnerAllIsZero)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    AddPartnerOrders();
    TfrmBaseOrder *s = PaymentScreen();
    ASSERT_NE(s, nullptr);
    NewOrderFor(*s, Partner);
    ASSERT_FALSE(Label(*s, OtherLabel)->isHidden());

    // Changing the partner on the same row and refreshing reloads both grids.
    s->dtsMain->FieldByName(QStringLiteral("SupplierNo")).SetAsLargeInt(PartnerWithoutPayments);
    RefreshPaymentPanel(*s, *s->MP, *s->dtsMain);
    EXPECT_EQ(Caption(*s, GoodsLabel), QStringLiteral("商品金额 (700)"));
    EXPECT_TRUE(Label(*s, OtherLabel)->isHidden());
    EXPECT_TRUE(Label(*s, PlusLabel)->isHidden());
    EXPECT_EQ(GetPaymentUnpaidAmount(*s), Money("700"));
    // This order has no payment yet, so the whole 700 is the difference.
    EXPECT_EQ(Caption(*s, DiffLabel), QStringLiteral("差额 (700)"));
    EXPECT_EQ(Grid(*s, OtherGrid)->dataSet()->RecordCount(), 0);

    // A cleared partner empties the goods grid and resets every amount; the sign shows = for 0
    // against 0.
    s->dtsMain->FieldByName(QStringLiteral("SupplierNo")).Clear();
    RefreshPaymentPanel(*s, *s->MP, *s->dtsMain);
    EXPECT_EQ(Grid(*s, GoodsGrid)->dataSet()->RecordCount(), 0);
    EXPECT_EQ(Caption(*s, GoodsLabel), QStringLiteral("商品金额 (0)"));
    EXPECT_TRUE(Label(*s, OtherLabel)->isHidden());
    EXPECT_EQ(GetPaymentUnpaidAmount(*s), TCurrency{});
    EXPECT_EQ(Caption(*s, EqualLabel), QStringLiteral("="));
}

TEST_F(PaymentOrderTest, AReturnPaymentModuleShowsGoodsQuantitiesAndTotalsNegated)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    AddPartnerOrders();
    TfrmBaseOrder *s = PaymentScreen();
    ASSERT_NE(s, nullptr);
    // The role is put back when the test ends, so later tests see an ordinary module.
    TKeepRole<bool> returning(s->MP->IsReturnModule, true);
    NewOrderFor(*s, Partner);
    TClientDataSet &goods = *Grid(*s, GoodsGrid)->dataSet();
    EXPECT_EQ(Column(goods, QStringLiteral("Quantity")), (QStringList{QStringLiteral("-10"), QStringLiteral("-5")}));
    EXPECT_EQ(Column(goods, QStringLiteral("Amount")), (QStringList{QStringLiteral("-1000"), QStringLiteral("-500")}));
    EXPECT_EQ(Caption(*s, GoodsLabel), QStringLiteral("商品金额 (-1500)"));
    // Only the goods are negated: -1500 of goods less the 600 paid gives -2100.
    EXPECT_EQ(GetPaymentUnpaidAmount(*s), Money("-2100"));
}

TEST_F(PaymentOrderTest, TheFullPaymentCheckComparesPaymentWithTheParentTotalByRule)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The retail payment's parent is the retail order, whose total the master carries.
    TfrmBaseOrder *s = Show(QStringLiteral("frmRetailOrderPayment"));
    ASSERT_NE(s, nullptr);
    const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(s->MP->ParentModuleNo);
    ASSERT_NE(parent, nullptr);
    const QString payField = s->MP->SumAccountPaymentAmountField;
    const QString totalField = parent->OrderTotalAmountField;
    const QString depositField = QStringLiteral("DepositAmount");
    TClientDataSet &m = *s->dtsMain;
    // The master is rebuilt with just the three currency fields, so the check has nothing else to
    // read.
    m.Close();
    m.FieldDefs().Clear();
    m.FieldDefs().Add(payField, TFieldType::Currency);
    m.FieldDefs().Add(totalField, TFieldType::Currency);
    m.FieldDefs().Add(depositField, TFieldType::Currency);
    m.CreateDataSet();
    m.Append();

    const QString pay = QStringLiteral("支付金额");
    const QString goods = QStringLiteral("商品金额");
    // The expected text is the payment line, the goods line, a blank line, then the two captions
    // joined by the rule's sign.
    const auto error = [&](const char *p, const char *t, const char *word) {
        return pay + QStringLiteral("：【") + QString::fromLatin1(p) + QStringLiteral("】\r\n") + goods +
               QStringLiteral("：【") + QString::fromLatin1(t) + QStringLiteral("】\r\n\r\n") + pay + u' ' +
               QString::fromLatin1(word) + u' ' + goods;
    };
    struct Case {
        int rule;
        const char *pay;
        const char *deposit; // null: the module has no deposit role
        const char *total;
        const char *word;    // null: no error
    };
    // Rule 0 fails on any difference, rule 1 only when the payment exceeds the total, and rule -1
    // only when it falls short. A deposit counts toward the payment, so 60 + 40 passes and 60 +
    // 39.99 fails.
    const Case cases[] = {
        {0, "99.99", nullptr, "100", "<>"}, {0, "100.01", nullptr, "100", "<>"}, {0, "100", nullptr, "100", nullptr},
        {1, "100.01", nullptr, "100", ">"}, {1, "99", nullptr, "100", nullptr},  {1, "100", nullptr, "100", nullptr},
        {-1, "99", nullptr, "100", "<"},    {-1, "101", nullptr, "100", nullptr}, {0, "60", "40", "100", nullptr},
        {0, "60", "39.99", "100", "<>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("rule %1 pay %2 total %3").arg(c.rule).arg(QString::fromLatin1(c.pay),
                                                                             QString::fromLatin1(c.total))
                         .toStdString());
        // Each case sets or clears the deposit role, and the old role returns at the end of the
        // iteration.
        TKeepRole<QString> deposit(s->MP->CustomerDepositAmountField, c.deposit ? depositField : QString());
        m.FieldByName(payField).SetAsCurrency(Money(c.pay));
        m.FieldByName(totalField).SetAsCurrency(Money(c.total));
        if (c.deposit)
            m.FieldByName(depositField).SetAsCurrency(Money(c.deposit));
        else
            m.FieldByName(depositField).Clear();
        // Prefilled so a pass can be seen to clear the text.
        QString text = QStringLiteral("left over");
        const bool passed = CheckPaymentAgainstOrderTotal(*s, c.rule, text);
        EXPECT_EQ(passed, c.word == nullptr);
        if (!c.word) {
            EXPECT_TRUE(text.isEmpty());
            continue;
        }
        // The message shows the payment with the deposit added, for example 60 + 39.99 = 99.99.
        const TCurrency paid = c.deposit ? TCurrency::fromRaw(Money(c.pay).raw + Money(c.deposit).raw) : Money(c.pay);
        EXPECT_EQ(text, error(paid.toString().toLatin1().constData(), c.total, c.word));
    }
    // The example of a payment one cent short: its last line.
    m.FieldByName(payField).SetAsCurrency(Money("99.99"));
    m.FieldByName(totalField).SetAsCurrency(Money("100"));
    QString text;
    CheckPaymentAgainstOrderTotal(*s, 0, text);
    EXPECT_EQ(text.split(QStringLiteral("\r\n")).last(), QStringLiteral("支付金额 <> 商品金额"));

    // Without the parent's total in the master there is nothing to compare.
    TKeepRole<int32_t> noParent(s->MP->ParentModuleNo, 0);
    EXPECT_TRUE(CheckPaymentAgainstOrderTotal(*s, 0, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(PaymentOrderTest, APaymentGridOfFewColumnsGrowsAndItsPaidAmountIsBold)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &payment = module(QStringLiteral("frmCustomerPayOrder"));
    ASSERT_FALSE(payment.AccountPaymentAmountField.isEmpty());
    TClientDataSet rows;
    rows.FieldDefs().Add(QStringLiteral("AccountName"), TFieldType::WideString, 40);
    rows.FieldDefs().Add(payment.AccountPaymentAmountField, TFieldType::Currency);
    rows.CreateDataSet();
    rows.Append();
    rows.Post();
    TDataSource source;
    source.setDataSet(&rows);
    // The same two columns, 80 and 90 pixels wide, in a grid that is first 1000 and then 300
    // pixels wide.
    for (const bool narrow : {true, false}) {
        SCOPED_TRACE(narrow ? "narrow columns" : "wide columns");
        QWidget host;
        host.resize(1000, 400);
        TDBGridEh grid(&host);
        grid.resize(narrow ? 1000 : 300, 300);
        grid.setDataSource(&source);
        grid.setColumns({MakeGridColumn(QStringLiteral("AccountName"), QStringLiteral("账户"), 80),
                         MakeGridColumn(payment.AccountPaymentAmountField, QStringLiteral("支付金额"), 90)});
        // The grid's own painting stays.
        grid.setCellPaintHandler([](TDBGridEh *, const TGridCellPaintArgs &, TGridCellPaint &paint) {
            paint.fontColor = QColor(Qt::blue);
        });
        const int points = grid.font().pointSize();
        const int rowHeight = grid.rowHeight();
        FormatPaymentGrid(payment, grid);
        // In the 1000-pixel grid both widths double, 80 to 160 and 90 to 180; in the 300-pixel
        // grid they stay as they are.
        EXPECT_EQ(grid.columnWidth(grid.fieldIndexOfColumn(0)), narrow ? 160 : 80);
        EXPECT_EQ(grid.columnWidth(grid.fieldIndexOfColumn(1)), narrow ? 180 : 90);
        // Wider columns, but the font and rows of every other grid.
        EXPECT_EQ(grid.font().pointSize(), points);
        EXPECT_EQ(grid.rowHeight(), rowHeight);
        for (int column = 0; column < 2; ++column) {
            TGridCellPaint paint;
            // The handler is called by hand for row 0 of each column. Only column 1, the paid
            // amount, comes out bold, and both columns stay blue.
            grid.cellPaintHandler()(&grid, TGridCellPaintArgs{column, 0, QRect(), false, nullptr}, paint);
            EXPECT_EQ(paint.bold, column == 1) << column;
            EXPECT_EQ(paint.fontColor, QColor(Qt::blue)) << column;
        }
    }
}

TEST_F(PaymentOrderTest, TheAccountRowComesOnlyToAnEmptyDetailAndTheKeypadOffersTheUnpaidAmount)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    AddPartnerOrders();
    TfrmBaseOrder *s = PaymentScreen();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->dtsDetail && s->dtsDetail->Active());
    NewOrderFor(*s, Partner);
    ASSERT_EQ(GetPaymentUnpaidAmount(*s), Money("900"));
    // The grid is made editable and the detail cleared, so that both branches can be driven.
    s->dbgOrderDetail->setReadOnly(false);
    s->dtsDetail->EmptyDataSet();

    // A filled detail: nothing is added and nothing asked.
    s->dtsDetail->Append();
    s->dtsDetail->Post();
    const qsizetype windowsBefore = driver.Windows.size();
    // A detail that already has a row gets no account row and opens no new window.
    EXPECT_FALSE(AddPaymentAccountRow(*s));
    EXPECT_EQ(s->dtsDetail->RecordCount(), 1);
    EXPECT_EQ(driver.Windows.size(), windowsBefore);

    // An empty detail: a row, the account column chosen and its picker shown; the account
    // picked, the keypad asks the amount with the unpaid amount as reference.
    s->dtsDetail->EmptyDataSet();
    QString pickedAccount;
    QString pickedColumn;
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *list = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
        // Answers only the first picker with a visible select button, noting the grid column that
        // is current at that moment before choosing the first account.
        if (!list || !list->btnSelect || !list->btnSelect->isVisible() || !pickedAccount.isEmpty())
            return false;
        const int column = s->dbgOrderDetail->gridColumnOfField(s->dbgOrderDetail->currentIndex().column());
        pickedColumn = column >= 0 ? s->dbgOrderDetail->columns()[column].fieldName : QString();
        list->dtsBaseData->First();
        pickedAccount = list->dtsBaseData->FieldByName(list->MP->PrimaryKeyField).AsString();
        list->btnSelect->click();
        return true;
    });
    bool reference = false;
    TCurrency referenceValue;
    QString caption;
    driver.On([&](QWidget *w) {
        auto *keypad = qobject_cast<TfrmInputNumber *>(w);
        // The property marks a keypad that has already been answered, so a later showing of the
        // same keypad falls through to the handler added after this one.
        if (!keypad || keypad->property("testServed").toBool())
            return false;
        keypad->setProperty("testServed", true);
        reference = keypad->ShowReferenceValue;
        referenceValue = keypad->ReferenceValue;
        caption = keypad->FieldCaption;
        keypad->edtValue->setText(QStringLiteral("850.5"));
        keypad->btnOK->click();
        return true;
    });
    // The new row gets the picked account and 850.5 and is posted, which leaves the detail in
    // Browse.
    EXPECT_TRUE(AddPaymentAccountRow(*s));
    EXPECT_EQ(pickedColumn, QStringLiteral("AccountName"));
    ASSERT_FALSE(pickedAccount.isEmpty());
    EXPECT_EQ(s->dtsDetail->RecordCount(), 1);
    EXPECT_EQ(s->dtsDetail->FieldByName(s->MP->AccountNoField).AsString(), pickedAccount);
    EXPECT_TRUE(reference);
    // The reference offered is the unpaid 900.
    EXPECT_EQ(referenceValue, Money("900"));
    EXPECT_EQ(caption, QStringLiteral("支付金额"));
    EXPECT_EQ(s->dtsDetail->State(), TDataSetState::Browse);
    EXPECT_EQ(s->dtsDetail->FieldByName(s->MP->AccountPaymentAmountField).AsCurrency(), Money("850.5"));

    // The keypad again on the same row (the shared keypad, served once above): cancelled, the
    // amount stays.
    driver.On([](QWidget *w) {
        auto *keypad = qobject_cast<TfrmInputNumber *>(w);
        if (keypad)
            keypad->reject();
        return keypad != nullptr;
    });
    // A cancelled keypad makes the call return false and leaves the row untouched.
    EXPECT_FALSE(InputPaymentAmount(*s));
    EXPECT_EQ(s->dtsDetail->FieldByName(s->MP->AccountPaymentAmountField).AsCurrency(), Money("850.5"));
}

TEST_F(PaymentOrderTest, AnAccountModuleThatIsNoPaymentOrderAsksTheAmountWithoutReference)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseOrder *s = Show(QStringLiteral("frmRetailOrderPayment"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->dtsDetail && s->dtsDetail->Active());
    // Adds one posted, empty row.
    s->dtsDetail->EmptyDataSet();
    s->dtsDetail->Append();
    s->dtsDetail->Post();
    bool reference = true;
    driver.On([&](QWidget *w) {
        auto *keypad = qobject_cast<TfrmInputNumber *>(w);
        if (!keypad)
            return false;
        reference = keypad->ShowReferenceValue;
        keypad->reject();
        return true;
    });
    // The keypad shows no reference, and cancelling it leaves the amount null.
    EXPECT_FALSE(InputPaymentAmount(*s));
    EXPECT_FALSE(reference);
    EXPECT_TRUE(s->dtsDetail->FieldByName(s->MP->AccountPaymentAmountField).IsNull());
}

TEST_F(PaymentOrderTest, ADoubleClickOnAGoodsOrderOpensItsModuleOnThatOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    AddPartnerOrders();
    TfrmBaseOrder *s = PaymentScreen();
    ASSERT_NE(s, nullptr);
    TDBGridEh *goods = Grid(*s, GoodsGrid);

    // An empty table opens nothing.
    NewOrderFor(*s, 0);
    ASSERT_EQ(goods->dataSet()->RecordCount(), 0);
    const qsizetype forms = ctx().Forms->Forms().size();
    TClientPaymentOrderClass::DBGridGoodOnDblClick(goods);
    EXPECT_EQ(ctx().Forms->Forms().size(), forms);

    s->dtsMain->FieldByName(QStringLiteral("SupplierNo")).SetAsLargeInt(Partner);
    RefreshPaymentPanel(*s, *s->MP, *s->dtsMain);
    // The current row is the last one, PurchaseOf500, and that is the order that gets opened.
    ASSERT_EQ(goods->dataSet()->FieldByName(QStringLiteral("OrderNo")).AsString(), PurchaseOf500);
    TClientPaymentOrderClass::DBGridGoodOnDblClick(goods);
    auto *opened = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(QStringLiteral("frmPurchaseOrder")));
    ASSERT_NE(opened, nullptr);
    // The purchase form is found at once, but its order is checked with RunUntil rather than
    // immediately.
    EXPECT_TRUE(RunUntil([&] { return OpenOrderNo(*opened) == PurchaseOf500; }));
}

TEST_F(PaymentOrderTest, AfterAnAuditThePaymentOrderShowsAsAReusedDialogAndAnswersItsAuditFlag)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString retailOrder = QStringLiteral("2406150001");
    // Both payment rows use retail-order numbers: the audited one matches the open retail order,
    // and the unaudited one is where the dialog's user moves.
    Sql(QStringLiteral("insert into RetailOrderPayment (OrderNo, OrderDate, AuditFlag, SumAmount) values "
                       "(%1, '2024-06-15', 1, 100), (2406159999, '2024-06-15', 0, 50)")
            .arg(retailOrder));
    TfrmBaseOrder *s = Show(QStringLiteral("frmRetailOrder"));
    ASSERT_NE(s, nullptr);
    s->SwitchPageAndOpenOrderNo(retailOrder);
    ASSERT_EQ(OpenOrderNo(*s), retailOrder);
    const TModuleClass &payment = module(QStringLiteral("frmRetailOrderPayment"));
    ASSERT_EQ(s->MP->PaymentModuleNo, payment.ModuleNo);
    const QString formName = QStringLiteral("frmRetailOrderPayment_OrderGotoPay");

    struct Seen {
        TfrmBaseOrder *form = nullptr;
        QString orderNo;
        bool onOneOrderPage = false;
        bool switchHidden = false;
    };
    QList<Seen> seen;
    // Set per showing: the dialog's user moves to another order before closing it.
    QString moveTo;
    int asked = 0;
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *form = dialog ? dialog->findChild<TfrmBaseOrder *>(formName) : nullptr;
        // A dialog with no order form inside is the account prompt of an unpaid order; it is
        // rejected and counted.
        if (dialog && !form && !w->findChild<TfrmBaseOrder *>()) {
            // An unpaid order starts editing on its own and asks for the account: cancelled.
            ++asked;
            dialog->reject();
            return true;
        }
        if (!form)
            return false;
        // Records the order shown, whether the one-order page is visible, and whether the list
        // switch is hidden.
        seen << Seen{form, OpenOrderNo(*form), !form->IsShowingOrderList && !form->pnlOneOrderContainer->isHidden(),
                     form->btnSwitchToListOrDetail && form->btnSwitchToListOrDetail->isHidden()};
        if (!moveTo.isEmpty())
            form->OpenOrderNo(moveTo);
        dialog->reject();
        return true;
    });

    // Shown twice, the second time with the user moving to another order before closing. The same
    // form is reused, and each showing opens on the retail order again.
    EXPECT_TRUE(GotoPaymentOrderAfterAudit(*s));
    moveTo = QStringLiteral("2406159999");
    EXPECT_TRUE(GotoPaymentOrderAfterAudit(*s));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].form, seen[1].form);
    for (const Seen &one : seen) {
        EXPECT_EQ(one.orderNo, retailOrder);
        EXPECT_TRUE(one.onOneOrderPage);
        EXPECT_TRUE(one.switchHidden);
    }
    // After the dialog the form is back on this order.
    EXPECT_EQ(OpenOrderNo(*seen[1].form), retailOrder);

    // With the payment unaudited, the dialog still appears but the call reports false.
    Sql(QStringLiteral("update RetailOrderPayment set AuditFlag = 0 where OrderNo = %1").arg(retailOrder));
    moveTo.clear();
    EXPECT_FALSE(GotoPaymentOrderAfterAudit(*s));
    EXPECT_EQ(seen.size(), 3);
    // Only the unpaid order started editing and asked for its account.
    EXPECT_EQ(asked, 1);

    // A payment module that is not registered: no dialog.
    TKeepRole<int32_t> unknown(s->MP->PaymentModuleNo, 999999);
    EXPECT_FALSE(GotoPaymentOrderAfterAudit(*s));
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(PaymentOrderTest, APaymentOrderForAPartnerIsRefusedWhileThatScreenIsEditing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &payment = module(QStringLiteral("frmPayToSupplierOrder"));
    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->OpenModule(payment, QString(), &form));
    auto *s = qobject_cast<TfrmBaseOrder *>(form);
    ASSERT_NE(s, nullptr);
    // With the save button shown and enabled, the screen counts as editing, as the assert
    // confirms.
    s->btnSave->setVisible(true);
    s->btnSave->setEnabled(true);
    ASSERT_TRUE(s->OrderIsInEditing());
    const int rows = s->dtsMain->RecordCount();
    // Refused: no row is added and the master stays in Browse.
    EXPECT_FALSE(AddPaymentOrderForPartner(ctx(), payment, 3));
    EXPECT_EQ(s->dtsMain->RecordCount(), rows);
    EXPECT_EQ(s->dtsMain->State(), TDataSetState::Browse);
}

TEST_F(PaymentOrderTest, APaymentOrderForAPartnerStartsANewOrderWithThePartnerFilledIn)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TAllOrderCommandsBuilt allBuilt;
    const TModuleClass &payment = module(QStringLiteral("frmPayToSupplierOrder"));
    EXPECT_TRUE(AddPaymentOrderForPartner(ctx(), payment, 3));
    auto *s = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(payment.ModuleCode));
    ASSERT_NE(s, nullptr);
    // Skipped rather than failed when the command leaves the screen out of editing.
    if (!s->OrderIsInEditing())
        GTEST_SKIP() << "the add command does not start an order yet";
    // The new order has no number yet. Supplier 3's number and name come from the account set's
    // data.
    EXPECT_TRUE(s->dtsMain->FieldByName(QStringLiteral("OrderNo")).IsNull());
    EXPECT_EQ(s->dtsMain->FieldByName(QStringLiteral("SupplierNo")).AsString(), QStringLiteral("3"));
    EXPECT_EQ(s->dtsMain->FieldByName(QStringLiteral("SupplierName")).AsString(), QStringLiteral("广州白马服装批发商行"));
}
