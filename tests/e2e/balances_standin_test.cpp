// What the demo's partners owe and its money accounts hold, end to end against the real
// stand-in: the figures a fresh demo shows in its lists are those its audited orders give,
// and every audit made on the order screens moves them by exactly the order's amount (and
// the goods' last sale with a sale), each unaudit putting them back.
//
// From the demo's seed, worked by hand (appserver/seed/gen/balances.py):
//   S003 is owed 1,890.00: receipt 11,000.00 less return 110.00 and payments 5,000.00 and
//        4,000.00
//   cash (account 01) 11,000.00, bank (02) 275,274.51, Alipay (03) 2,700.00
//   C001 owes -2,096.00: delivery 2406120001 of 3,404.00 less receipts of 3,500.00 and
//        2,000.00; his delivery 2406160001 of 2,640.00 (2024-06-16, 30 x 88 of G003) waits
//        for its audit; credit 200,000, 30 days
//   G003 was last sold on 2024-06-12 (delivery 2406120001)
//   transfer 2406170001 moves 50,000.00 from the bank to Alipay, its approval pending
// The stand-in's clock stands at 2024-06-21 10:00, after every stored edit stamp, so that the
// lists see each change the audits stamp.
#include "basedata/basedatalistform.h"
#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/programclock.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/saving/customercredit.h"
#include "orders/editing/detailcodeinput.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/orders/ordereditingtesting.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

const QString Suppliers = QStringLiteral("frmSupplier");
const QString Accounts = QStringLiteral("frmAccount");
const QString Goods = QStringLiteral("frmGoods");
const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString RecentSaleNo = QStringLiteral("2406160001");
const QString AlipayTransferNo = QStringLiteral("2406170001");

class BalancesE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        server->Command(QStringLiteral("clock 2024-06-21 10:00:00"));
        RefreshServerNow();
    }
    void TearDown() override
    {
        DateServices().computerNow = savedNow;
        TOrderEditingFixture::TearDown();
    }

    // The module's list screen, opened as the menu opens it, with its rows.
    TfrmBaseData *OpenList(const QString &code)
    {
        TModuleForm *form = nullptr;
        if (!ctx().Forms->OpenModule(module(code), QString(), &form))
            return nullptr;
        auto *list = qobject_cast<TfrmBaseData *>(form);
        if (list)
            RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active(); });
        return list;
    }
    // The value a list shows for the record after a new search: amounts as money text
    // ("1890", "275274.51"), others as they read.
    QString Listed(const QString &code, qint64 key, const QString &field)
    {
        TfrmBaseData *list = OpenList(code);
        if (!list)
            return QStringLiteral("<no list>");
        list->procSearch();
        TClientDataSet &rows = *list->dtsBaseData;
        if (!rows.Active() || !rows.Locate(list->MP->PrimaryKeyField, QVariant(key), {}))
            return QStringLiteral("<no row %1>").arg(key);
        const TField &f = rows.FieldByName(field);
        if (f.IsNull())
            return QStringLiteral("NULL");
        return f.DataType() == TFieldType::Currency || f.DataType() == TFieldType::Float ||
                       f.DataType() == TFieldType::FMTBcd || f.DataType() == TFieldType::BCD
                   ? f.AsCurrency().toString()
                   : f.AsString();
    }
    // A stored amount as money text.
    QString Stored(const QString &sql)
    {
        const QString text = Query(sql);
        const std::optional<TCurrency> v = TCurrency::fromString(text);
        return v ? v->toString() : (text.isEmpty() ? QStringLiteral("NULL") : text);
    }
    QString OwedTo(int supplierNo)
    {
        return Stored(QStringLiteral("select UnFinishAmount from Supplier where SupplierNo=%1").arg(supplierNo));
    }
    QString Balance(int accountNo)
    {
        return Stored(QStringLiteral("select AccountAmount from Account where AccountNo=%1").arg(accountNo));
    }
    // A left click on the current row's cell of the field, as the user makes it.
    static void ClickCell(TfrmBaseData &list, const QString &fieldName)
    {
        TDBGridEh *grid = list.dbgDetail;
        const int gridColumn = grid->findColumn(fieldName);
        ASSERT_GE(gridColumn, 0) << fieldName.toStdString();
        const QModelIndex index =
            grid->model()->index(grid->currentIndex().row(), grid->fieldIndexOfColumn(gridColumn));
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(grid->viewport(), &event);
        }
    }
    TfrmBaseOrder *OrderScreen(const QString &code)
    {
        return qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(code));
    }
    TfrmBaseOrder *ShowOrder(const QString &code, const QString &orderNo)
    {
        TfrmBaseOrder *screen = Show(code);
        if (!screen)
            return nullptr;
        screen->SwitchPageAndOpenOrderNo(orderNo);
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), orderNo);
        return screen;
    }
    // The fields the checks of saving ask for are not what these stories are about.
    void NothingRequired(const QString &code)
    {
        for (int table : {1, 2})
            for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(module(code).ModuleNo, table))
                f->RequiredFlag = false;
    }
    static void Put(TClientDataSet &rows, const QString &field, const QString &value)
    {
        EditIfBrowsing(rows);
        rows.FieldByName(field).SetAsString(value);
        PostIfEditing(rows);
    }
    // Saved, then audited or unaudited through the screen's buttons; no box may speak.
    void Save(TfrmBaseOrder &s)
    {
        driver.Messages.clear();
        s.btnSaveClick();
        EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
        EXPECT_FALSE(s.OrderIsInEditing());
    }
    void Audit(TfrmBaseOrder &s, bool isAudit)
    {
        driver.Messages.clear();
        QWidget *button = isAudit ? s.btnAudit : s.btnUnaudit;
        ASSERT_TRUE(ShownAndEnabled(button));
        if (isAudit)
            s.btnAuditClick();
        else
            s.btnUnauditClick();
        EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
        EXPECT_EQ(Query(QStringLiteral("select %1 from %2 where OrderNo=%3")
                            .arg(s.MP->AuditFlagField, s.MP->TableName, Master(s, QStringLiteral("OrderNo")))),
                  isAudit ? QStringLiteral("1") : QStringLiteral("0"));
    }

    std::function<TDateTime()> savedNow = DateServices().computerNow;
};

} // namespace

// A receipt of 400.00 from S003 made and audited on the order screen: S003 is owed 1,890 + 400
// = 2,290.00. A payment of 340.00 in cash, started from the supplier list's underlined
// unfinished amount: S003 is owed 2,290 - 340 = 1,950.00 and the cash holds 11,000 - 340 =
// 10,660.00. Each unaudit puts the figures back.
TEST_F(BalancesE2E, AReceiptAndAPaymentStartedFromTheListMoveWhatS003IsOwedAndTheCash)
{
    RecordFloatMessages();
    EXPECT_EQ(Listed(Suppliers, 3, QStringLiteral("UnFinishAmount")), QStringLiteral("1890"));
    EXPECT_EQ(Listed(Accounts, 1, QStringLiteral("AccountAmount")), QStringLiteral("11000"));
    EXPECT_EQ(Listed(Accounts, 2, QStringLiteral("AccountAmount")), QStringLiteral("275274.51"));

    // The receipt: 8 of G004 white S entered by its SKU, the price typed as 50.00.
    const QString receiptCode = QStringLiteral("frmPurchaseOrder");
    const TModuleClass &purchase = module(receiptCode);
    NothingRequired(receiptCode);
    TfrmBaseOrder *receipt = Show(receiptCode);
    ASSERT_NE(receipt, nullptr);
    receipt->btnAddClick();
    ASSERT_TRUE(receipt->OrderIsInEditing());
    Put(*receipt->dtsMain, purchase.SupplierNoField, QStringLiteral("3"));
    Put(*receipt->dtsMain, purchase.WarehouseNoField, QStringLiteral("1"));
    if (TField *scan = receipt->dtsMain->FindField(purchase.NeedScanFlagField)) {
        EditIfBrowsing(*receipt->dtsMain);
        scan->SetAsBoolean(false);
        PostIfEditing(*receipt->dtsMain);
    }
    receipt->edtQuantity->setText(QStringLiteral("8"));
    ASSERT_EQ(AddDetailBySKUCode(*receipt, QStringLiteral("G004-01-S")), TCurrency::fromInt(8));
    Put(*receipt->dtsDetail, purchase.PriceField, QStringLiteral("50"));
    Save(*receipt);
    const QString receiptNo = Master(*receipt, QStringLiteral("OrderNo"));
    ASSERT_EQ(Stored(QStringLiteral("select TotalAmount from PurchaseOrder where OrderNo=%1").arg(receiptNo)),
              QStringLiteral("400"));
    ASSERT_NO_FATAL_FAILURE(Audit(*receipt, true));
    EXPECT_EQ(OwedTo(3), QStringLiteral("2290"));
    EXPECT_EQ(Listed(Suppliers, 3, QStringLiteral("UnFinishAmount")), QStringLiteral("2290"));

    // The payment, started from the underlined amount of S003's row.
    TfrmBaseData *suppliers = OpenList(Suppliers);
    ASSERT_NE(suppliers, nullptr);
    suppliers->procSearch();
    ASSERT_TRUE(suppliers->dtsBaseData->Locate(suppliers->MP->PrimaryKeyField, QVariant(3), {}));
    ASSERT_NO_FATAL_FAILURE(ClickCell(*suppliers, QStringLiteral("UnFinishAmount")));
    const TModuleClass *paymentModule = ctx().Metadata.PayToSupplierOrderModule;
    ASSERT_NE(paymentModule, nullptr);
    TfrmBaseOrder *payment = OrderScreen(paymentModule->ModuleCode);
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(payment->OrderIsInEditing());
    ASSERT_EQ(Master(*payment, paymentModule->SupplierNoField), QStringLiteral("3"));
    NothingRequired(paymentModule->ModuleCode);
    TClientDataSet &rows = *payment->dtsDetail;
    if (rows.IsEmpty())
        rows.Append();
    else
        rows.First();
    Put(rows, paymentModule->AccountNoField, QStringLiteral("1"));
    Put(rows, paymentModule->AccountPaymentAmountField, QStringLiteral("340"));
    Save(*payment);
    const QString paymentNo = Master(*payment, QStringLiteral("OrderNo"));
    ASSERT_EQ(Stored(QStringLiteral("select SumAmount from PayToSupplierOrder where OrderNo=%1").arg(paymentNo)),
              QStringLiteral("340"));
    ASSERT_NO_FATAL_FAILURE(Audit(*payment, true));
    EXPECT_EQ(OwedTo(3), QStringLiteral("1950"));
    EXPECT_EQ(Balance(1), QStringLiteral("10660"));
    EXPECT_EQ(Balance(2), QStringLiteral("275274.51"));
    EXPECT_EQ(Listed(Suppliers, 3, QStringLiteral("UnFinishAmount")), QStringLiteral("1950"));
    EXPECT_EQ(Listed(Accounts, 1, QStringLiteral("AccountAmount")), QStringLiteral("10660"));

    ASSERT_NO_FATAL_FAILURE(Audit(*payment, false));
    EXPECT_EQ(OwedTo(3), QStringLiteral("2290"));
    EXPECT_EQ(Balance(1), QStringLiteral("11000"));
    ASSERT_NO_FATAL_FAILURE(Audit(*receipt, false));
    EXPECT_EQ(OwedTo(3), QStringLiteral("1890"));
    EXPECT_EQ(Listed(Suppliers, 3, QStringLiteral("UnFinishAmount")), QStringLiteral("1890"));
    EXPECT_EQ(Listed(Accounts, 1, QStringLiteral("AccountAmount")), QStringLiteral("11000"));
}

// The transfer of 50,000.00, its approval steps decided: the bank holds 275,274.51 - 50,000 =
// 225,274.51 and Alipay 2,700 + 50,000 = 52,700.00; its unaudit puts both back.
TEST_F(BalancesE2E, ATransferOfFiftyThousandMovesBothAccountsAndItsUnauditPutsThemBack)
{
    Exec(QStringLiteral("update OrderAuditProcedure set AuditFlag=1 where ModuleNo=%1 and OrderNo=%2")
             .arg(module(QStringLiteral("frmTransferAccountOrder")).ModuleNo)
             .arg(AlipayTransferNo));
    TfrmBaseOrder *transfer = ShowOrder(QStringLiteral("frmTransferAccountOrder"), AlipayTransferNo);
    ASSERT_NE(transfer, nullptr);
    RecordFloatMessages();

    ASSERT_NO_FATAL_FAILURE(Audit(*transfer, true));
    EXPECT_EQ(Balance(2), QStringLiteral("225274.51"));
    EXPECT_EQ(Balance(3), QStringLiteral("52700"));
    EXPECT_EQ(Listed(Accounts, 2, QStringLiteral("AccountAmount")), QStringLiteral("225274.51"));
    EXPECT_EQ(Listed(Accounts, 3, QStringLiteral("AccountAmount")), QStringLiteral("52700"));

    ASSERT_NO_FATAL_FAILURE(Audit(*transfer, false));
    EXPECT_EQ(Balance(2), QStringLiteral("275274.51"));
    EXPECT_EQ(Balance(3), QStringLiteral("2700"));
    EXPECT_EQ(Listed(Accounts, 2, QStringLiteral("AccountAmount")), QStringLiteral("275274.51"));
    EXPECT_EQ(Listed(Accounts, 3, QStringLiteral("AccountAmount")), QStringLiteral("2700"));
}

// C001 owes less than nothing in a fresh demo (-2,096.00): his advance counts, so an order of
// 202,096.00 reaches his credit of 200,000 exactly and passes, 202,096.01 is refused, and the
// days are not looked at while he owes nothing. Once his delivery of 2,640.00 of 2024-06-16 is
// audited he owes -2,096 + 2,640 = 544.00 since 2024-06-16: on 2024-06-20 an order of
// 199,456.00 reaches his credit exactly and passes, 199,456.01 passes it and is refused; on
// 2024-07-17 (31 days after 2024-06-16) his 30 credit days are passed. The unaudit leaves him
// owing -2,096.00 again.
TEST_F(BalancesE2E, TheCreditCheckCountsWithWhatTheAuditsLeaveTheCustomerOwing)
{
    TModuleClass &sale = module(SaleOrder);
    const TModuleFieldClass *customerField =
        ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(sale.ModuleNo, 1, sale.CustomerNoField);
    ASSERT_NE(customerField, nullptr);
    ASSERT_EQ(module(QStringLiteral("frmCustomer")).UnFinishAmountField, QStringLiteral("UnFinishAmount"));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, RecentSaleNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Master(*screen, sale.CustomerNoField), QStringLiteral("1"));
    RecordFloatMessages();
    const QString code = Master(*screen, customerField->FieldName);
    const QString head = customerField->FieldCaption + QStringLiteral("【") + code + QStringLiteral("】：\r\n");
    const QString amountError = head + QStringLiteral("【商品金额】：199456.01\r\n【未完成金额】：544\r\n"
                                                      "199456.01 + 544 = 200000.01 > 信用额度【200000】。");
    const QString daysError = head + QStringLiteral("最早未付款单据日期【31 天】 > 信用天数【30 天】。");
    const QString advanceError = head + QStringLiteral("【商品金额】：202096.01\r\n【未完成金额】：-2096\r\n"
                                                       "202096.01 + -2096 = 200000.01 > 信用额度【200000】。");
    auto check = [&](int month, int day, const char *total, const QString *expected) {
        SCOPED_TRACE(total);
        const TDateTime now = EncodeDateTime(2024, month, day, 10, 0);
        DateServices().computerNow = [now] { return now; };
        EditIfBrowsing(*screen->dtsMain);
        screen->dtsMain->FieldByName(sale.OrderTotalAmountField).SetAsString(QLatin1String(total));
        PostIfEditing(*screen->dtsMain);
        QString error = QStringLiteral("left over");
        EXPECT_EQ(CheckCustomerCredit(ctx(), sale.ModuleNo, *screen->dtsMain, error), expected == nullptr);
        EXPECT_EQ(error, expected ? *expected : QString());
    };
    check(7, 17, "202096", nullptr);
    check(7, 17, "202096.01", &advanceError);

    ASSERT_NO_FATAL_FAILURE(Audit(*screen, true));
    ASSERT_EQ(Stored(QStringLiteral("select UnFinishAmount from Customer where CustomerNo=1")), QStringLiteral("544"));
    ASSERT_EQ(Query(QStringLiteral("select UnPaidOrderDate from Customer where CustomerNo=1")),
              QStringLiteral("2024-06-16"));
    check(6, 20, "199456", nullptr);
    check(6, 20, "199456.01", &amountError);
    check(7, 16, "1", nullptr);
    check(7, 17, "1", &daysError);

    ASSERT_NO_FATAL_FAILURE(Audit(*screen, false));
    EXPECT_EQ(Stored(QStringLiteral("select UnFinishAmount from Customer where CustomerNo=1")), QStringLiteral("-2096"));
    check(7, 17, "202096", nullptr);
    check(7, 17, "202096.01", &advanceError);
}

// The delivery of G003 on 2024-06-16 moves its last sale on from 2024-06-12: on 2024-06-21 the
// goods list counts 5 days unsold instead of 9. Its unaudit puts the date of the delivery of
// 2024-06-12 back.
TEST_F(BalancesE2E, ADeliveryMovesTheGoodsLastSaleAndItsUnauditPutsItBack)
{
    auto lastSale = [&] { return Query(QStringLiteral("select LastSaleDate from Goods where GoodsNo=3")); };
    EXPECT_EQ(lastSale(), QStringLiteral("2024-06-12"));
    EXPECT_EQ(Listed(Goods, 3, QStringLiteral("UnsalableDays")), QStringLiteral("9"));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, RecentSaleNo);
    ASSERT_NE(screen, nullptr);
    RecordFloatMessages();

    ASSERT_NO_FATAL_FAILURE(Audit(*screen, true));
    EXPECT_EQ(lastSale(), QStringLiteral("2024-06-16"));
    EXPECT_EQ(Listed(Goods, 3, QStringLiteral("UnsalableDays")), QStringLiteral("5"));

    ASSERT_NO_FATAL_FAILURE(Audit(*screen, false));
    EXPECT_EQ(lastSale(), QStringLiteral("2024-06-12"));
    EXPECT_EQ(Listed(Goods, 3, QStringLiteral("UnsalableDays")), QStringLiteral("9"));
}
