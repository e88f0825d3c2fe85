// Returns made from the order they take back, on the order screens against the real stand-in:
// a sales return from its delivery and a purchase return from its receipt, named through the
// picker of the return's parent-order field, by typing the order's number into it, or with the
// return button of the audited order. The return takes the order's partner and header terms and
// its rows at the terms they were sold or bought at, and keeps those terms when a quantity is
// changed; numbers that name no audited order are refused.
//
// The fixture orders, all audited, dated 2024-06-20 (the stand-in's clock):
// - deliveries to customer 1 (C001 上海衣尚贸易有限公司, customer discount rate 5) from
//   warehouse 1, department 7, handler 8, with a whole-order discount rate of 10:
//     row 1: G003 白色 M (goods 3, colour 1, size 2), 4 at 88 less 10 % (percentage 90),
//            tax included at 13: 88 × 4 × 90/100 = 316.80, pre-tax 316.80/1.13 = 280.35,
//            tax 36.45;
//     row 2: G003 白色 L (size 3), 2 at 88 less 5 % (percentage 95): 88 × 2 × 95/100 = 167.20
//            (83.6 a piece = 88 × 0.95), pre-tax 167.20/1.13 = 147.96, tax 19.24;
//   sums 484.00, total 484.00 × (1 − 10/100) = 435.60;
// - receipts from supplier 3 (S003 广州白马服装批发商行) into warehouse 1, department 4,
//   handler 5, whole-order discount rate 5: one row G004 白色 M (goods 4, colour 1, size 2),
//   10 at 55 less 20 % (percentage 80), tax included at 13: 55 × 10 × 80/100 = 440.00, pre-tax
//   440/1.13 = 389.38, tax 50.62; total 440 × (1 − 5/100) = 418.00.
// The demo's last returns, whose department and handler a new return copies, name department 4
// and handler 5 (sales) and department 3 and handler 4 (purchases).
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/radiogroup.h"
#include "reports/basereportform.h"
#include "reports/reportservices.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString SaleReturn = QStringLiteral("frmSaleReturnOrder");
const QString PurchaseReturn = QStringLiteral("frmPurchaseReturnOrder");

enum class TWay { Picker, Typed, ReturnButton };

const char *WayName(TWay way)
{
    switch (way) {
    case TWay::Picker:
        return "the picker";
    case TWay::Typed:
        return "a typed number";
    case TWay::ReturnButton:
        return "the return button of the order";
    }
    return "";
}

class ReturnTermsE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallReportServices(env->context);
        RegisterReportScreens(*env->context.FormFactory);
        RecordFloatMessages();
    }

    void InsertDelivery(qint64 no)
    {
        Exec(QStringLiteral(
                 "insert into SaleOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, AuditFlag, "
                 "AuditorNo, AuditDate, WarehouseNo, CustomerNo, DepartmentNo, EmployeeNo, NeedScanFlag, ScanFlag, "
                 "SumQuantity, SumPreTaxAmount, SumTaxAmount, SumAmount, SumAmountDiscountRate, OtherExpense, "
                 "TotalAmount, PrintedCount) values (%1, '2024-06-20', 5, '2024-06-20 09:00:00', 5, "
                 "'2024-06-20 09:10:00', 1, 6, '2024-06-20 09:30:00', 1, 1, 7, 8, 0, 0, 6, 428.31, 55.69, 484, 10, 0, "
                 "435.6, 0);"
                 "insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, "
                 "DiscountRate, PricePercentage, PriceIncludeTax, PreTaxAmount, TaxRate, TaxAmount, Amount) values "
                 "(%1, 1, 3, 1, 2, 4, 88, 10, 90, 1, 280.35, 13, 36.45, 316.8), "
                 "(%1, 2, 3, 1, 3, 2, 88, 5, 95, 1, 147.96, 13, 19.24, 167.2)")
                 .arg(no));
    }
    void InsertReceipt(qint64 no)
    {
        Exec(QStringLiteral(
                 "insert into PurchaseOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, AuditFlag, "
                 "AuditorNo, AuditDate, WarehouseNo, SupplierNo, DepartmentNo, EmployeeNo, NeedScanFlag, ScanFlag, "
                 "SumQuantity, SumPreTaxAmount, SumTaxAmount, SumAmount, SumAmountDiscountRate, OtherExpense, "
                 "TotalAmount, PrintedCount) values (%1, '2024-06-20', 4, '2024-06-20 09:00:00', 4, "
                 "'2024-06-20 09:10:00', 1, 6, '2024-06-20 09:30:00', 1, 3, 4, 5, 0, 0, 10, 389.38, 50.62, 440, 5, 0, "
                 "418, 0);"
                 "insert into PurchaseOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, "
                 "DiscountRate, PricePercentage, PriceIncludeTax, PreTaxAmount, TaxRate, TaxAmount, Amount) values "
                 "(%1, 1, 4, 1, 2, 10, 55, 20, 80, 1, 389.38, 13, 50.62, 440)")
                 .arg(no));
    }

    // The edit of the return's parent-order field.
    TDBButtonEdit *ParentOrderEdit(TfrmBaseOrder &s)
    {
        const TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(s.MP->ModuleNo, 1, s.MP->ParentOrderNoField);
        return field ? qobject_cast<TDBButtonEdit *>(FindModuleFieldControl(&s, *field)) : nullptr;
    }

    // The number typed into the parent-order edit as a user types it, then Enter.
    void TypeParentOrder(TfrmBaseOrder &s, const QString &number)
    {
        TDBButtonEdit *edit = ParentOrderEdit(s);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        ASSERT_FALSE(edit->isReadOnly()) << "a number can be typed";
        edit->setFocus();
        edit->selectAll();
        TypeText(edit, number);
        PressKey(edit, Qt::Key_Return);
    }

    // The picker of the parent-order field pressed; in the report that opens, the rows of
    // `number` chosen. The order numbers the report lists are kept in `listed`.
    void PickParentOrder(TfrmBaseOrder &s, const QString &number, QSet<QString> &listed)
    {
        TDBButtonEdit *edit = ParentOrderEdit(s);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->button() && edit->buttonVisible()) << "the field has its picker";
        bool chosen = false;
        driver.On([&](QWidget *window) {
            auto *report = window->findChild<TfrmBaseReport *>();
            if (!report)
                report = qobject_cast<TfrmBaseReport *>(window);
            if (!report || chosen)
                return report != nullptr;
            if (!report->dtsReport->Active() || report->btnSearch->text().indexOf(u'\r') < 0)
                return true;
            chosen = true;
            for (report->dtsReport->First(); !report->dtsReport->Eof(); report->dtsReport->Next())
                listed << report->dtsReport->FieldByName(QStringLiteral("OrderNo")).AsString();
            report->dtsReport->Locate(QStringLiteral("OrderNo"), QVariant(number.toLongLong()));
            report->btnSelect->click();
            return true;
        });
        edit->clickButton();
        EXPECT_TRUE(chosen);
    }

    // The return button of the order on its own screen, pressed; the return screen it leads to.
    TfrmBaseOrder *PressReturnButton(const QString &parentModule, const QString &number, const TModuleClass &returns)
    {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->OpenModule(module(parentModule), number, &form));
        auto *parent = qobject_cast<TfrmBaseOrder *>(form);
        if (!parent)
            return nullptr;
        EXPECT_EQ(Master(*parent, QStringLiteral("OrderNo")), number);
        QWidget *button = nullptr;
        for (QWidget *b : parent->GotoSubOrderControlList)
            if (HelpContext(b) == returns.ModuleNo)
                button = b;
        EXPECT_NE(button, nullptr);
        if (auto *push = qobject_cast<QAbstractButton *>(button))
            push->click();
        return qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(returns.ModuleCode));
    }

    // Each detail row as "SKU quantity price rate percentage amount".
    static QStringList Rows(TfrmBaseOrder &s)
    {
        QStringList rows;
        TClientDataSet &d = *s.dtsDetail;
        d.CheckBrowseMode();
        for (d.First(); !d.Eof(); d.Next()) {
            QStringList cells;
            for (const QString &name : {QStringLiteral("SKU"), s.MP->QuantityField, s.MP->PriceField,
                                        s.MP->DiscountRateField, QStringLiteral("PricePercentage"),
                                        s.MP->AmountField})
                cells << d.FieldByName(name).AsString();
            rows << cells.join(u' ');
        }
        return rows;
    }
    // The stored rows of a return, as "goods colour size quantity price rate percentage amount".
    QStringList StoredRows(const TModuleClass &m, const QString &orderNo)
    {
        QStringList rows;
        for (int serial = 1; serial <= 9; ++serial) {
            const QString row = Query(QStringLiteral("select GoodsNo||' '||ColorNo||' '||SizeNo||' '||printf('%g',Quantity)||"
                                                     "' '||printf('%g',Price)||' '||printf('%g',DiscountRate)||' '||"
                                                     "printf('%g',PricePercentage)||' '||printf('%g',Amount) from %1 "
                                                     "where OrderNo=%2 and SerialNo=%3")
                                          .arg(m.DetailTableName, orderNo)
                                          .arg(serial));
            if (!row.isEmpty())
                rows << row;
        }
        return rows;
    }
    QString Stored(const TModuleClass &m, const QString &orderNo, const QString &column)
    {
        // Numbers as their shortest text (435.6, 10); an order number in full.
        return Query(QStringLiteral("select case when abs(%1)<1e9 then printf('%g',%1) else %1 end from %2 "
                                    "where OrderNo=%3")
                         .arg(column, m.TableName, orderNo));
    }
    // A list as lines of text, for comparisons that print readably.
    static std::string Lines(const QStringList &lines) { return lines.join(u'\n').toStdString(); }
    static std::string Lines(const QSet<QString> &set)
    {
        QStringList lines(set.cbegin(), set.cend());
        lines.sort();
        return Lines(lines);
    }
    QStringList Hints() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << QString(m.title).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return titles;
    }
};

} // namespace

// A new return of either kind, made from its order in each of the three ways, holds the order's
// partner, warehouse, department, handler and whole-order discount, and the order's rows with
// their prices, discount rates and percentages; saved, it stores them. (A return could name
// neither its customer, whose field only the order fills, nor its order by a picker; its rows
// then stood at the list price 88 where G003 白色 L was sold at 88 × 0.95 = 83.60.)
TEST_F(ReturnTermsE2E, AReturnMadeFromItsOrderTakesThePartnerAndTheTermsOfSale)
{
    struct TKind {
        const QString &module;
        QString parentModule;
        QString partnerField, partnerNo, partnerName;
        QString department, employee, discountRate;
        QStringList rows, storedRows;
        QString sumAmount, total;
        // The demo's audited orders of the parent module in June 2024.
        QSet<QString> auditedInSeed;
    };
    const TKind sale{SaleReturn,
                     QStringLiteral("frmSaleOrder"),
                     QStringLiteral("CustomerNo"),
                     QStringLiteral("1"),
                     QStringLiteral("上海衣尚贸易有限公司"),
                     QStringLiteral("7"),
                     QStringLiteral("8"),
                     QStringLiteral("10"),
                     {QStringLiteral("G003-01-M 4 88 10 90 316.8"), QStringLiteral("G003-01-L 2 88 5 95 167.2")},
                     {QStringLiteral("3 1 2 4 88 10 90 316.8"), QStringLiteral("3 1 3 2 88 5 95 167.2")},
                     QStringLiteral("484"),
                     QStringLiteral("435.6"),
                     {QStringLiteral("2406120001")}};
    const TKind purchase{PurchaseReturn,
                         QStringLiteral("frmPurchaseOrder"),
                         QStringLiteral("SupplierNo"),
                         QStringLiteral("3"),
                         QStringLiteral("广州白马服装批发商行"),
                         QStringLiteral("4"),
                         QStringLiteral("5"),
                         QStringLiteral("5"),
                         {QStringLiteral("G004-01-M 10 55 20 80 440")},
                         {QStringLiteral("4 1 2 10 55 20 80 440")},
                         QStringLiteral("440"),
                         QStringLiteral("418"),
                         {QStringLiteral("2406060001"), QStringLiteral("2406150001"), QStringLiteral("2406170001")}};
    struct TCase {
        const TKind &kind;
        TWay way;
        qint64 parentNo;
    } cases[] = {
        {sale, TWay::Picker, 2406200101},   {sale, TWay::Typed, 2406200102},   {sale, TWay::ReturnButton, 2406200103},
        {purchase, TWay::Picker, 2406200201}, {purchase, TWay::Typed, 2406200202},
        {purchase, TWay::ReturnButton, 2406200203},
    };
    for (const TCase &c : cases) {
        if (c.kind.module == SaleReturn)
            InsertDelivery(c.parentNo);
        else
            InsertReceipt(c.parentNo);
    }
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.kind.module.toStdString() + " from " + std::to_string(c.parentNo) + " by " + WayName(c.way));
        driver.Messages.clear();
        const TModuleClass &m = module(c.kind.module);
        const QString parentNo = QString::number(c.parentNo);
        TfrmBaseOrder *s = nullptr;
        QSet<QString> listed;
        if (c.way == TWay::ReturnButton) {
            s = PressReturnButton(c.kind.parentModule, parentNo, m);
            ASSERT_NE(s, nullptr);
        } else {
            s = Show(c.kind.module);
            ASSERT_NE(s, nullptr);
            s->btnAddClick();
            ASSERT_TRUE(s->OrderIsInEditing());
            if (c.way == TWay::Picker)
                PickParentOrder(*s, parentNo, listed);
            else
                TypeParentOrder(*s, parentNo);
        }
        ASSERT_TRUE(s->OrderIsInEditing());
        EXPECT_EQ(Master(*s, m.ParentOrderNoField), parentNo);
        EXPECT_EQ(Master(*s, c.kind.partnerField), c.kind.partnerNo);
        const TModuleFieldClass *partnerName =
            ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 1, c.kind.partnerField);
        ASSERT_NE(partnerName, nullptr);
        EXPECT_EQ(Master(*s, partnerName->FieldName), c.kind.partnerName);
        EXPECT_EQ(Master(*s, m.WarehouseNoField), QStringLiteral("1"));
        EXPECT_EQ(Master(*s, m.DepartmentNoField), c.kind.department);
        EXPECT_EQ(Master(*s, m.EmployeeNoField), c.kind.employee);
        EXPECT_EQ(Master(*s, m.SumAmountDiscountRateField), c.kind.discountRate);
        EXPECT_EQ(Lines(Rows(*s)), Lines(c.kind.rows));
        EXPECT_EQ(Master(*s, m.SumAmountField), c.kind.sumAmount);
        EXPECT_EQ(Master(*s, m.OrderTotalAmountField), c.kind.total);
        if (c.way == TWay::Picker) {
            // The report the order shares with its returns lists only the order module's
            // audited orders of the month: neither the returns (2406190001, 2406080001) nor
            // the deliveries not audited.
            QSet<QString> audited = c.kind.auditedInSeed;
            for (const TCase &other : cases)
                if (&other.kind == &c.kind)
                    audited << QString::number(other.parentNo);
            EXPECT_EQ(Lines(listed), Lines(audited));
        }

        s->btnSaveClick();
        ASSERT_FALSE(s->OrderIsInEditing()) << Hints().join(u'\n').toStdString();
        const QString orderNo = Master(*s, QStringLiteral("OrderNo"));
        EXPECT_EQ(Stored(m, orderNo, m.ParentOrderNoField), parentNo);
        EXPECT_EQ(Stored(m, orderNo, c.kind.partnerField), c.kind.partnerNo);
        EXPECT_EQ(Stored(m, orderNo, m.SumAmountDiscountRateField), c.kind.discountRate);
        EXPECT_EQ(Stored(m, orderNo, m.OrderTotalAmountField), c.kind.total);
        EXPECT_EQ(Lines(StoredRows(m, orderNo)), Lines(c.kind.storedRows));
        EXPECT_TRUE(driver.Messages.empty()) << Hints().join(u'\n').toStdString();
        s->close();
    }
}

// A return's rows keep the terms they were sold at when the quantity returned changes: 3 of the
// 4 G003 白色 M sold at 88 less 10 % refund 88 × 3 × 90/100 = 237.60 (pre-tax 237.60/1.13 =
// 210.27, tax 27.33), and with the delivery's whole-order discount of 10 % the return's total is
// 237.60 × 0.9 = 213.84 - not 88 × 3 × 95/100 = 250.80 at the customer's rate of 5.
TEST_F(ReturnTermsE2E, AChangedQuantityKeepsTheRowsTermsOfSale)
{
    const qint64 delivery = 2406200301;
    InsertDelivery(delivery);
    // The return as stored: the delivery's row 1 taken back whole, and its header terms.
    Exec(QStringLiteral(
             "insert into SaleReturnOrder (OrderNo, OrderDate, CreatorNo, AuditFlag, WarehouseNo, CustomerNo, "
             "ParentOrderNo, DepartmentNo, EmployeeNo, SumQuantity, SumPreTaxAmount, SumTaxAmount, SumAmount, "
             "SumAmountDiscountRate, OtherExpense, TotalAmount, PrintedCount) values (2406200311, '2024-06-20', 1, 0, "
             "1, 1, %1, 7, 8, 4, 280.35, 36.45, 316.8, 10, 0, 285.12, 0);"
             "insert into SaleReturnOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, "
             "DiscountRate, PricePercentage, PriceIncludeTax, PreTaxAmount, TaxRate, TaxAmount, Amount) values "
             "(2406200311, 1, 3, 1, 2, 4, 88, 10, 90, 1, 280.35, 13, 36.45, 316.8)")
             .arg(delivery));
    const TModuleClass &m = module(SaleReturn);
    TfrmBaseOrder *s = Show(SaleReturn);
    ASSERT_NE(s, nullptr);
    s->SwitchPageAndOpenOrderNo(QStringLiteral("2406200311"));
    ASSERT_EQ(Master(*s, QStringLiteral("CustomerDiscountRate")), QStringLiteral("5"));
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());

    s->dtsDetail->First();
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(m.QuantityField).SetAsString(QStringLiteral("3"));
    s->dtsDetail->CheckBrowseMode();

    EXPECT_EQ(Lines(Rows(*s)), "G003-01-M 3 88 10 90 237.6");
    EXPECT_EQ(s->dtsDetail->FieldByName(m.PreTaxAmountField).AsString(), QStringLiteral("210.27"));
    EXPECT_EQ(s->dtsDetail->FieldByName(m.TaxAmountField).AsString(), QStringLiteral("27.33"));
    EXPECT_EQ(Master(*s, m.SumAmountField), QStringLiteral("237.6"));
    EXPECT_EQ(Master(*s, m.OrderTotalAmountField), QStringLiteral("213.84"));

    s->btnSaveClick();
    ASSERT_FALSE(s->OrderIsInEditing()) << Hints().join(u'\n').toStdString();
    EXPECT_EQ(Lines(StoredRows(m, QStringLiteral("2406200311"))), "3 1 2 3 88 10 90 237.6");
    EXPECT_EQ(Stored(m, QStringLiteral("2406200311"), m.OrderTotalAmountField), QStringLiteral("213.84"));
}

// A row typed by its SKU into a return of a delivery takes the delivery's terms for that item:
// G003 白色 M was sold at 88 less 10 %, so one piece refunds 88 × 90/100 = 79.20, not
// 88 × 95/100 = 83.60 at the customer's rate.
TEST_F(ReturnTermsE2E, ARowTypedIntoAReturnTakesTheTermsOfTheReturnedRow)
{
    const qint64 delivery = 2406200401;
    InsertDelivery(delivery);
    Exec(QStringLiteral("insert into SaleReturnOrder (OrderNo, OrderDate, CreatorNo, AuditFlag, WarehouseNo, "
                        "CustomerNo, ParentOrderNo, SumAmountDiscountRate, PrintedCount) values (2406200411, "
                        "'2024-06-20', 1, 0, 1, 1, %1, 10, 0)")
             .arg(delivery));
    TfrmBaseOrder *s = Show(SaleReturn);
    ASSERT_NE(s, nullptr);
    s->SwitchPageAndOpenOrderNo(QStringLiteral("2406200411"));
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    ASSERT_TRUE(s->dtsDetail->IsEmpty());

    s->rdoCodeType->setItemIndex(0);
    s->edtQuantity->setText(QStringLiteral("1"));
    s->edtDetailItem->setFocus();
    s->edtDetailItem->setText(QStringLiteral("G003-01-M"));
    PressKey(s->edtDetailItem, Qt::Key_Return);

    EXPECT_EQ(Lines(Rows(*s)), "G003-01-M 1 88 10 90 79.2");
    EXPECT_EQ(Master(*s, s->MP->OrderTotalAmountField), QStringLiteral("71.28")); // 79.20 × 0.9
    EXPECT_TRUE(driver.Messages.empty()) << Hints().join(u'\n').toStdString();
}

// A typed number that names no audited order of the parent module is refused with a hint: the
// field gets back what it held and the return stays as it was (no partner, no rows).
TEST_F(ReturnTermsE2E, ANumberOfNoAuditedOrderIsRefused)
{
    const QString caption = QStringLiteral("【原销售出库单】：");
    const struct {
        const char *what;
        QString typed;
        QString hint;
    } cases[] = {
        {"no such order", QStringLiteral("2406990009"), caption + QStringLiteral("2406990009\r\n不存在。")},
        // 2406190001 is a sales return: no delivery has that number.
        {"a return's number", QStringLiteral("2406190001"), caption + QStringLiteral("2406190001\r\n不存在。")},
        {"a delivery not audited", QStringLiteral("2406110001"), caption + QStringLiteral("2406110001\r\n【未审核】")},
    };
    const TModuleClass &m = module(SaleReturn);
    TfrmBaseOrder *s = Show(SaleReturn);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    TDBButtonEdit *edit = ParentOrderEdit(*s);
    ASSERT_NE(edit, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        driver.Messages.clear();
        TypeParentOrder(*s, c.typed);
        EXPECT_EQ(Lines(Hints()), c.hint.toStdString());
        EXPECT_EQ(Master(*s, m.ParentOrderNoField), QString());
        EXPECT_EQ(edit->text(), QString());
        EXPECT_EQ(Master(*s, m.CustomerNoField), QString());
        EXPECT_TRUE(s->dtsDetail->IsEmpty());
    }
}

// A second return made from one order offers what the order's audited returns left of each
// row, and leaves out the rows they took back whole; a return not yet audited takes nothing:
// - the delivery of rows G003 白色 M 4 and L 2 (terms above) after an audited return of M 3 and
//   L 2 (and one of M 1 saved, not audited): M 4 − 3 = 1 left, L 2 − 2 = 0 left out; 1 piece at
//   88 less 10 % refunds 88 × 90/100 = 79.20, total 79.20 × (1 − 10/100) = 71.28;
// - the receipt of G004 白色 M 10 after an audited return of 2: 8 left at 55 less 20 %,
//   55 × 8 × 80/100 = 352.00, total 352.00 × (1 − 5/100) = 334.40.
// (Before, the whole order came again: M 4 and L 2, and 10; only the audit refused them.)
TEST_F(ReturnTermsE2E, ASecondReturnFromOneOrderOffersWhatRemains)
{
    InsertDelivery(2406200501);
    Exec(QStringLiteral(
        "insert into SaleReturnOrder (OrderNo, OrderDate, CreatorNo, AuditFlag, WarehouseNo, CustomerNo, ParentOrderNo, "
        "SumAmountDiscountRate, PrintedCount) values (2406200511, '2024-06-20', 1, 1, 1, 1, 2406200501, 10, 0), "
        "(2406200512, '2024-06-20', 1, 0, 1, 1, 2406200501, 10, 0);"
        "insert into SaleReturnOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, DiscountRate, "
        "PricePercentage, Amount) values (2406200511, 1, 3, 1, 2, 3, 88, 10, 90, 237.6), "
        "(2406200511, 2, 3, 1, 3, 2, 88, 5, 95, 167.2), (2406200512, 1, 3, 1, 2, 1, 88, 10, 90, 79.2)"));
    InsertReceipt(2406200601);
    Exec(QStringLiteral(
        "insert into PurchaseReturnOrder (OrderNo, OrderDate, CreatorNo, AuditFlag, WarehouseNo, SupplierNo, "
        "ParentOrderNo, SumAmountDiscountRate, PrintedCount) values (2406200611, '2024-06-20', 1, 1, 1, 3, 2406200601, "
        "5, 0);"
        "insert into PurchaseReturnOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price, "
        "DiscountRate, PricePercentage, Amount) values (2406200611, 1, 4, 1, 2, 2, 55, 20, 80, 88)"));
    const struct {
        const QString &module;
        QString parentNo;
        QStringList rows;
        QString sumAmount, total;
    } cases[] = {
        {SaleReturn, QStringLiteral("2406200501"), {QStringLiteral("G003-01-M 1 88 10 90 79.2")}, QStringLiteral("79.2"),
         QStringLiteral("71.28")},
        {PurchaseReturn, QStringLiteral("2406200601"), {QStringLiteral("G004-01-M 8 55 20 80 352")},
         QStringLiteral("352"), QStringLiteral("334.4")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module.toStdString());
        const TModuleClass &m = module(c.module);
        TfrmBaseOrder *s = Show(c.module);
        ASSERT_NE(s, nullptr);
        driver.Messages.clear();
        s->btnAddClick();
        ASSERT_TRUE(s->OrderIsInEditing());
        TypeParentOrder(*s, c.parentNo);
        EXPECT_EQ(Master(*s, m.ParentOrderNoField), c.parentNo);
        EXPECT_EQ(Lines(Rows(*s)), Lines(c.rows));
        EXPECT_EQ(Master(*s, m.SumAmountField), c.sumAmount);
        EXPECT_EQ(Master(*s, m.OrderTotalAmountField), c.total);
        EXPECT_TRUE(driver.Messages.empty()) << Hints().join(u'\n').toStdString();

        // Saved and audited: the audit takes exactly what was offered.
        s->btnSaveClick();
        ASSERT_FALSE(s->OrderIsInEditing()) << Hints().join(u'\n').toStdString();
        const QString orderNo = Master(*s, QStringLiteral("OrderNo"));
        s->btnAuditClick();
        EXPECT_EQ(Stored(m, orderNo, m.AuditFlagField), QStringLiteral("1")) << Hints().join(u'\n').toStdString();
        s->close();
    }
}

// A return that names no order is priced as any order of its customer, and follows the customer
// when he changes: G003 白色 M typed for C001 (rate 5) refunds 88 × 95/100 = 83.60; the customer
// changed to C005 (rate 8), 88 × 92/100 = 80.96. (Before, a return kept whatever rate its rows
// had, as if it named its sale.)
TEST_F(ReturnTermsE2E, AReturnNamingNoOrderIsPricedForItsCustomer)
{
    const TModuleClass &m = module(SaleReturn);
    TfrmBaseOrder *s = Show(SaleReturn);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    ASSERT_EQ(Master(*s, m.ParentOrderNoField), QString());
    ASSERT_TRUE(ChoosePartner(*s, 1));
    ASSERT_EQ(Master(*s, QStringLiteral("CustomerDiscountRate")), QStringLiteral("5"));
    s->rdoCodeType->setItemIndex(0);
    s->edtQuantity->setText(QStringLiteral("1"));
    s->edtDetailItem->setFocus();
    s->edtDetailItem->setText(QStringLiteral("G003-01-M"));
    PressKey(s->edtDetailItem, Qt::Key_Return);
    EXPECT_EQ(Lines(Rows(*s)), "G003-01-M 1 88 5 95 83.6");

    ASSERT_TRUE(ChoosePartner(*s, 5));
    ASSERT_EQ(Master(*s, QStringLiteral("CustomerDiscountRate")), QStringLiteral("8"));
    EXPECT_EQ(Lines(Rows(*s)), "G003-01-M 1 88 8 92 80.96");
    EXPECT_TRUE(driver.Messages.empty()) << Hints().join(u'\n').toStdString();
}
