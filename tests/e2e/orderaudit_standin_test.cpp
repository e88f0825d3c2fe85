// Auditing and unauditing orders on the order screen against the real stand-in: the checks
// that stop an audit before the server is asked, what follows an accepted audit (payment of a
// pay-on-trade order, printing and a new order by option), an unaudit refused while a later
// order uses the order, and the flag that gives up an audited order's open quantity.
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/widgets/controlevents.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/orders/ordereditingtesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString SalePlanOrder = QStringLiteral("frmSalePlanOrder");
const QString RetailOrder = QStringLiteral("frmRetailOrder");
const QString AuditedSaleOrderNo = QStringLiteral("2406120001");
const QString OpenSaleOrderNo = QStringLiteral("2406180001");
const QString AuditedPlanOrderNo = QStringLiteral("2406100001");
const QString RetailOrderNo = QStringLiteral("2406150001");

class OrderAuditE2E : public TOrderEditingFixture {
protected:
    TfrmBaseOrder *ShowOrder(const QString &code, const QString &orderNo)
    {
        TfrmBaseOrder *screen = Show(code);
        if (!screen)
            return nullptr;
        screen->SwitchPageAndOpenOrderNo(orderNo);
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), orderNo);
        return screen;
    }
    QString AuditFlagInDatabase(const QString &table, const QString &orderNo)
    {
        return Query(QStringLiteral("select AuditFlag from %1 where OrderNo=%2").arg(table, orderNo));
    }
    static bool MasterFlag(const TfrmBaseOrder &screen, const QString &field)
    {
        const TField *f = screen.dtsMain && screen.dtsMain->Active() && !screen.dtsMain->IsEmpty()
                              ? screen.dtsMain->FindField(field)
                              : nullptr;
        return f && !f->IsNull() && f->AsBoolean();
    }
    // The boxes' texts with their line breaks as the program writes them (CR LF).
    QStringList MessageTitles() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << QString(m.title).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return titles;
    }
    const TModuleFieldClass *MasterField(const TModuleClass &m, const QString &name)
    {
        return ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 1, name);
    }
    // The flag that gives up the open quantity; its box is built for an editable field.
    TModuleFieldClass *EditableAbandonField(const TModuleClass &m)
    {
        TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 1, m.QuantityAbandonFinishFlagField);
        EXPECT_TRUE(f && f->EditFlag);
        return f;
    }
};

} // namespace

// A scan asked for and not finished stops the audit with the hint, before the server is asked:
// the order stays unaudited.
TEST_F(OrderAuditE2E, AnUnfinishedScanStopsTheAuditBeforeTheServer)
{
    const TModuleClass &sale = module(SaleOrder);
    ASSERT_TRUE(sale.ScanDetailEnabled);
    Exec(QStringLiteral("update SaleOrder set NeedScanFlag=1, ScanFlag=0 where OrderNo=%1").arg(OpenSaleOrderNo));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, OpenSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnAudit));
    const TModuleFieldClass *need = MasterField(sale, sale.NeedScanFlagField);
    const TModuleFieldClass *scan = MasterField(sale, sale.ScanFlagField);
    ASSERT_TRUE(need && scan);

    screen->btnAuditClick();

    EXPECT_EQ(MessageTitles(), QStringList{QStringLiteral("字段【") + need->FieldCaption + QStringLiteral("】：已勾选。\r\n但是 字段 【") +
                                           scan->FieldCaption + QStringLiteral("】：未完成")});
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("SaleOrder"), OpenSaleOrderNo), QStringLiteral("0"));
    EXPECT_FALSE(screen->OrderIsInEditing());
}

// A hidden or disabled audit button audits nothing (a shortcut never runs a hidden command).
TEST_F(OrderAuditE2E, AuditAndUnauditRunOnlyThroughTheirButtonsShownAndEnabled)
{
    Exec(QStringLiteral("update SaleOrder set NeedScanFlag=1, ScanFlag=0 where OrderNo=%1").arg(OpenSaleOrderNo));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, OpenSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    screen->btnAudit->setEnabled(false);
    screen->btnAuditClick();
    screen->btnAudit->setEnabled(true);
    screen->btnAudit->hide();
    screen->btnAuditClick();
    // The scan check would have spoken had the audit run.
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
}

// Unauditing an order that a later order uses is refused with the used-by message naming that
// module and key; the server is not asked and the order stays audited.
TEST_F(OrderAuditE2E, UnauditIsRefusedWhileALaterOrderUsesTheOrder)
{
    TModuleClass &sale = module(SaleOrder);
    TModuleClass &later = module(QStringLiteral("frmSaleReturnOrder"));
    later.DetailSourceModuleNo = sale.ModuleNo;
    later.DetailTableRefKeyField = QStringLiteral("ParentOrderNo");
    const QString parent = Query(QStringLiteral("select ParentOrderNo from SaleOrder where OrderNo=%1").arg(AuditedSaleOrderNo));
    ASSERT_FALSE(parent.isEmpty());
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, AuditedSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnUnaudit));
    const qint64 callsBefore = server->ExecutedCalls();

    screen->btnUnauditClick();

    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    const TSeenMessage &box = driver.Messages.front();
    EXPECT_EQ(box.kind, DialogTypeError);
    EXPECT_TRUE(box.title.contains(QStringLiteral("【") + later.ModuleName + QStringLiteral("】"))) << box.title.toStdString();
    EXPECT_TRUE(box.title.contains(QStringLiteral("【 ") + parent + QStringLiteral(" 】"))) << box.title.toStdString();
    EXPECT_TRUE(box.title.endsWith(GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("OrderHint_UsedByAnotherOrder"))));
    EXPECT_EQ(server->ExecutedCalls(), callsBefore);
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("SaleOrder"), AuditedSaleOrderNo), QStringLiteral("1"));
}

// The abandon flag's call got no answer: the network hint is shown, never "操作成功。", and
// the box goes back to the stored state.
TEST_F(OrderAuditE2E, AbandonFlagWithoutAnAnswerShowsTheNetworkHint)
{
    const TModuleClass &plan = module(SalePlanOrder);
    TModuleFieldClass *abandon = EditableAbandonField(plan);
    ASSERT_NE(abandon, nullptr);
    Exec(QStringLiteral("update SalePlanOrder set QuantityFinishFlag=0, QuantityAbandonFinishFlag=0 where OrderNo=%1")
             .arg(AuditedPlanOrderNo));
    TfrmBaseOrder *screen = ShowOrder(SalePlanOrder, AuditedPlanOrderNo);
    ASSERT_NE(screen, nullptr);
    auto *box = qobject_cast<QCheckBox *>(FindModuleFieldControl(screen, *abandon));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    ASSERT_FALSE(box->isChecked());
    RecordFloatMessages();
    // Both attempts of the call lose their connection.
    server->Command(QStringLiteral("drop"));
    server->Command(QStringLiteral("drop"));

    box->click();

    const QString network = GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("NetworkConnectionError"));
    ASSERT_FALSE(network.isEmpty());
    EXPECT_TRUE(RunUntil([&] { return MessageTitles().contains(network); })) << SeenMessages();
    EXPECT_TRUE(floatMessages.isEmpty()) << floatMessages.join(u'|').toStdString();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(screen->dtsMain->State(), TDataSetState::Browse);
    EXPECT_EQ(Query(QStringLiteral("select QuantityAbandonFinishFlag from SalePlanOrder where OrderNo=%1").arg(AuditedPlanOrderNo)),
              QStringLiteral("0"));
}

// A box that only shows a loaded value calls nothing: the command acts on the user's click.
TEST_F(OrderAuditE2E, AbandonFlagShownByALoadCallsNothing)
{
    const TModuleClass &plan = module(SalePlanOrder);
    TModuleFieldClass *abandon = EditableAbandonField(plan);
    ASSERT_NE(abandon, nullptr);
    Exec(QStringLiteral("update SalePlanOrder set QuantityFinishFlag=0, QuantityAbandonFinishFlag=1 where OrderNo=%1")
             .arg(AuditedPlanOrderNo));
    TfrmBaseOrder *screen = ShowOrder(SalePlanOrder, AuditedPlanOrderNo);
    ASSERT_NE(screen, nullptr);
    auto *box = qobject_cast<QCheckBox *>(FindModuleFieldControl(screen, *abandon));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    RecordFloatMessages();
    screen->ReloadOrder();
    screen->btnRefreshClick();
    RunUntil([] { return true; }); // anything queued by the loads runs
    // A call of the command would have ended in a message either way.
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    EXPECT_TRUE(floatMessages.isEmpty());
    EXPECT_TRUE(box->isChecked());
}

// A pay-on-trade order whose payment dialog is left without payment: "未支付。", the audit is
// taken back, and neither print nor a new order follows.
TEST_F(OrderAuditE2E, APayOnTradeOrderLeftUnpaidIsUnauditedAgain)
{
    Exec(QStringLiteral("update RetailOrder set AuditFlag=0, AuditorNo=null, AuditDate=null where OrderNo=%1").arg(RetailOrderNo));
    Exec(QStringLiteral("delete from RetailOrderPayment where OrderNo=%1").arg(RetailOrderNo));
    TfrmBaseOrder *screen = ShowOrder(RetailOrder, RetailOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->MP->PayOnTrade);
    ASSERT_TRUE(ShownAndEnabled(screen->btnAudit));
    int printed = 0;
    SetOnClick(screen->btnPrint, [&](QObject *) { ++printed; });
    int dialogs = 0;
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || !w->findChild<TfrmBaseOrder *>())
            return false;
        ++dialogs;
        dialog->reject();
        return true;
    });

    screen->btnAuditClick();

    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(MessageTitles().contains(QStringLiteral("未支付。"))) << SeenMessages();
    EXPECT_EQ(printed, 0);
    EXPECT_FALSE(screen->OrderIsInEditing());
    EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), RetailOrderNo);
    EXPECT_FALSE(MasterFlag(*screen, screen->MP->AuditFlagField));
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("RetailOrder"), RetailOrderNo), QStringLiteral("0"));
}

// Paid, with both options ticked: the order is printed while it is shown audited, then a new
// order is started.
TEST_F(OrderAuditE2E, APaidOrderWithTheOptionsTickedIsPrintedThenANewOneStarts)
{
    Exec(QStringLiteral("update RetailOrder set AuditFlag=0, AuditorNo=null, AuditDate=null where OrderNo=%1").arg(RetailOrderNo));
    Exec(QStringLiteral("delete from RetailOrderPayment where OrderNo=%1;"
                        "insert into RetailOrderPayment (OrderNo, OrderDate, AuditFlag, SumAmount) values (%1, '2024-06-15', 1, 317)")
             .arg(RetailOrderNo));
    TfrmBaseOrder *screen = ShowOrder(RetailOrder, RetailOrderNo);
    ASSERT_NE(screen, nullptr);
    for (const char *key : {"AutoPrintAfterAudited", "AutoCreateNewAfterAudited"}) {
        auto *option = screen->findChild<QCheckBox *>(QStringLiteral("ckbOrderOption") + QLatin1String(key));
        ASSERT_NE(option, nullptr) << key;
        option->setChecked(true);
    }
    QStringList printedOrders;
    SetOnClick(screen->btnPrint, [&](QObject *) {
        printedOrders << Master(*screen, QStringLiteral("OrderNo")) + (screen->OrderIsInEditing() ? "+editing" : "");
    });
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || !w->findChild<TfrmBaseOrder *>())
            return false;
        dialog->reject();
        return true;
    });

    screen->btnAuditClick();

    EXPECT_FALSE(MessageTitles().contains(QStringLiteral("未支付。"))) << SeenMessages();
    EXPECT_EQ(printedOrders, QStringList{RetailOrderNo});
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_TRUE(MasterIsNull(*screen, QStringLiteral("OrderNo")));
}

// Setting the flag on an audited order whose open quantities sum to 30 takes them off the stock
// module's quantity still to go out ("-30"); clearing it puts them back ("+30"); a click that
// changes nothing on the server (someone else set it meanwhile) is a conflict.
TEST_F(OrderAuditE2E, AbandonFlagSetAndClearedShowsThePendingQuantityLine)
{
    const TModuleClass &plan = module(SalePlanOrder);
    TModuleFieldClass *abandon = EditableAbandonField(plan);
    ASSERT_NE(abandon, nullptr);
    ASSERT_EQ(plan.UnFinishQuantityField, QStringLiteral("UnFinishQuantity"));
    Exec(QStringLiteral("update SalePlanOrder set QuantityFinishFlag=0, QuantityAbandonFinishFlag=0 where OrderNo=%1;"
                        "update SalePlanOrderDetail set UnFinishQuantity=0 where OrderNo=%1;"
                        "update SalePlanOrderDetail set UnFinishQuantity=12 where OrderNo=%1 and SerialNo=1;"
                        "update SalePlanOrderDetail set UnFinishQuantity=18 where OrderNo=%1 and SerialNo=2;")
             .arg(AuditedPlanOrderNo));
    const TModuleClass &inventory = module(QStringLiteral("frmInventory"));
    const TModuleFieldClass *willOff = MasterField(inventory, QStringLiteral("WillOffQuantity"));
    ASSERT_NE(willOff, nullptr);
    const QString done = QStringLiteral("操作成功。\r\n\r\n") + inventory.ModuleName + QStringLiteral("【") +
                         willOff->FieldCaption + QStringLiteral("】： ");
    TfrmBaseOrder *screen = ShowOrder(SalePlanOrder, AuditedPlanOrderNo);
    ASSERT_NE(screen, nullptr);
    auto *box = qobject_cast<QCheckBox *>(FindModuleFieldControl(screen, *abandon));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    RecordFloatMessages();
    const auto storedFlag = [&] {
        return Query(QStringLiteral("select QuantityAbandonFinishFlag from SalePlanOrder where OrderNo=%1")
                         .arg(AuditedPlanOrderNo));
    };

    struct Step {
        const char *what;
        QString shown;
        bool checkedAfter;
        QString storedAfter;
    } steps[] = {
        {"set", done + QStringLiteral("-30"), true, QStringLiteral("1")},
        {"cleared", done + QStringLiteral("+30"), false, QStringLiteral("0")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        floatMessages.clear();
        box->click();
        ASSERT_TRUE(RunUntil([&] { return !floatMessages.isEmpty() || !driver.Messages.empty(); }));
        EXPECT_EQ(floatMessages, QStringList{step.shown});
        EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
        EXPECT_EQ(storedFlag(), step.storedAfter);
        EXPECT_EQ(box->isChecked(), step.checkedAfter);
        EXPECT_EQ(screen->dtsMain->State(), TDataSetState::Browse);
    }

    // Set elsewhere meanwhile: this screen still shows it clear, and its click changes nothing.
    Exec(QStringLiteral("update SalePlanOrder set QuantityAbandonFinishFlag=1 where OrderNo=%1").arg(AuditedPlanOrderNo));
    floatMessages.clear();
    box->click();
    ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty(); }));
    EXPECT_EQ(MessageTitles(), QStringList{QStringLiteral("可能是因为其他人在其他地方修改了本数据而导致数据冲突。")});
    EXPECT_TRUE(floatMessages.isEmpty()) << floatMessages.join(u'|').toStdString();
}

// ---- audits the stand-in carries out ------------------------------------------------------------

namespace {

const QString CoveredSaleNo = QStringLiteral("2406110001"); // the stock covers it
const QString ShortSaleNo = QStringLiteral("2406110002");   // G003 colour 1 size 2: 12 wanted, 11 in stock
const QString WaitingPlanNo = QStringLiteral("2406180001"); // approval steps pending
const int AuditCustomerNo = 2;

class OrderAuditOnServerE2E : public OrderAuditE2E {
protected:
    QString Stock(int warehouse, int goods, int color, int size)
    {
        return Query(QStringLiteral("select Quantity from Inventory where WarehouseNo=%1 and GoodsNo=%2 and ColorNo=%3 "
                                    "and SizeNo=%4")
                         .arg(warehouse)
                         .arg(goods)
                         .arg(color)
                         .arg(size));
    }
    QString CustomerValue(const char *field)
    {
        return Query(QStringLiteral("select %1 from Customer where CustomerNo=%2").arg(QLatin1String(field)).arg(AuditCustomerNo));
    }
    // One line of the result message: module name, field caption, sign, blank, amount.
    QString ChangeLine(const QString &moduleCode, const QString &field, const QString &signedAmount)
    {
        const TModuleClass &m = module(moduleCode);
        const TModuleFieldClass *f = MasterField(m, field);
        EXPECT_NE(f, nullptr) << field.toStdString();
        return m.ModuleName + QStringLiteral("【") + (f ? f->FieldCaption : QString()) + QStringLiteral("】") +
               signedAmount.left(1) + QStringLiteral(" ") + signedAmount.mid(1);
    }
    static double Number(const QString &text) { return text.toDouble(); }
};

} // namespace

// The stock covers the order: it is audited on the server (stock taken, the customer's amounts
// raised), the changes are told line by line with the payment module offered, the sub-order
// buttons get their balloons, and the screen shows the audited order. Unaudit puts it all back.
TEST_F(OrderAuditOnServerE2E, ACoveredDeliveryIsAuditedAndUnauditedWithItsChangesTold)
{
    ASSERT_EQ(Number(Stock(1, 5, 2, 2)), 7);
    ASSERT_EQ(Number(Stock(1, 1, 1, 1)), 68);
    const double owedBefore = Number(CustomerValue("UnFinishAmount"));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, CoveredSaleNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnAudit));
    RecordFloatMessages();

    screen->btnAuditClick();

    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("SaleOrder"), CoveredSaleNo), QStringLiteral("1"));
    EXPECT_EQ(Number(Stock(1, 5, 2, 2)), 0);
    EXPECT_EQ(Number(Stock(1, 1, 1, 1)), 60);
    EXPECT_EQ(Number(CustomerValue("UnFinishAmount")), owedBefore + 1186);
    EXPECT_TRUE(MasterFlag(*screen, screen->MP->AuditFlagField));
    EXPECT_FALSE(screen->OrderIsInEditing());

    ASSERT_FALSE(floatMessages.isEmpty());
    QStringList lines = floatMessages.first().split(QStringLiteral("\r\n"));
    const TModuleClass &sale = module(SaleOrder);
    const TModuleClass *payment = ctx().Metadata.Modules.GetModuleByNo(sale.PaymentModuleNo);
    if (payment && payment->ModuleNo != sale.PrimarySubModuleNo) {
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeLast(),
                  QStringLiteral("您可以操作(支付单据)【") + payment->ModuleName + QStringLiteral("】"));
    }
    lines.sort();
    // The stock's value goes out at cost, not at what the rows were sold for: G005 02 M's 7
    // pieces all it held (406.00: 10 opening at 58.00 less 3 transferred at that cost), 8 of
    // G001 01 S's 68 pieces worth 1,440.00: 1,440 × 8 ÷ 68 = 169.41; 575.41 in all.
    QStringList expected{ChangeLine(QStringLiteral("frmInventory"), QStringLiteral("Quantity"), QStringLiteral("-15")),
                         ChangeLine(QStringLiteral("frmInventory"), QStringLiteral("Amount"), QStringLiteral("-575.41")),
                         ChangeLine(QStringLiteral("frmCustomer"), QStringLiteral("UnFinishAmount"), QStringLiteral("+1186")),
                         ChangeLine(QStringLiteral("frmCustomer"), QStringLiteral("ConsumptionQuantity"), QStringLiteral("+15")),
                         ChangeLine(QStringLiteral("frmCustomer"), QStringLiteral("ConsumptionAmount"), QStringLiteral("+1186"))};
    expected.sort();
    EXPECT_EQ(lines, expected);
    QStringList balloons;
    for (QWidget *control : std::as_const(screen->GotoSubOrderControlList))
        balloons << QStringLiteral(" ") + Hint(control) + QStringLiteral(" ");
    ASSERT_FALSE(balloons.isEmpty());
    balloons.prepend(QStringLiteral("您可以操作【下级单据】："));
    EXPECT_EQ(floatMessages.mid(1), balloons);

    ASSERT_TRUE(ShownAndEnabled(screen->btnUnaudit));
    screen->btnUnauditClick();

    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("SaleOrder"), CoveredSaleNo), QStringLiteral("0"));
    EXPECT_EQ(Number(Stock(1, 5, 2, 2)), 7);
    EXPECT_EQ(Number(Stock(1, 1, 1, 1)), 68);
    EXPECT_EQ(Number(CustomerValue("UnFinishAmount")), owedBefore);
    EXPECT_FALSE(MasterFlag(*screen, screen->MP->AuditFlagField));
}

// The stock does not cover a row: the refusal names the short item with both quantities in an
// error box, and nothing changes.
TEST_F(OrderAuditOnServerE2E, AShortageIsRefusedWithTheShortRowListed)
{
    ASSERT_EQ(Number(Stock(1, 3, 1, 2)), 11);
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, ShortSaleNo);
    ASSERT_NE(screen, nullptr);
    const TModuleClass &sale = module(SaleOrder);
    const TModuleFieldClass *quantity = ctx().Metadata.Fields.GetModuleField(sale.ModuleNo, 2, sale.QuantityField);
    ASSERT_NE(quantity, nullptr);

    screen->btnAuditClick();

    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    const TSeenMessage &box = driver.Messages.front();
    EXPECT_EQ(box.kind, DialogTypeError);
    EXPECT_TRUE(box.title.contains(GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("FieldIsNotEnough"))))
        << box.title.toStdString();
    EXPECT_TRUE(box.title.contains(QStringLiteral("：【") + quantity->FieldCaption + QStringLiteral("】(12) > 【")))
        << box.title.toStdString();
    EXPECT_TRUE(box.title.contains(QStringLiteral("】(11)."))) << box.title.toStdString();
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("SaleOrder"), ShortSaleNo), QStringLiteral("0"));
    EXPECT_EQ(Number(Stock(1, 3, 1, 2)), 11);
    EXPECT_FALSE(MasterFlag(*screen, screen->MP->AuditFlagField));
}

// Approval steps still pending: the server's refusal in an error box, the order unaudited.
TEST_F(OrderAuditOnServerE2E, PendingApprovalStepsRefuseTheAudit)
{
    // The steps are set up by someone else after this screen loaded the order without any.
    Exec(QStringLiteral("create table KeptSteps as select * from OrderAuditProcedure where OrderNo=%1;"
                        "delete from OrderAuditProcedure where OrderNo=%1;"
                        // Complete, so that only the steps stand in the way.
                        "update SalePlanOrder set WarehouseNo=1 where OrderNo=%1;")
             .arg(WaitingPlanNo));
    TfrmBaseOrder *screen = ShowOrder(SalePlanOrder, WaitingPlanNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnAudit));
    Exec(QStringLiteral("insert into OrderAuditProcedure select * from KeptSteps; drop table KeptSteps;"));
    ASSERT_NE(Query(QStringLiteral("select count(*) from OrderAuditProcedure where OrderNo=%1").arg(WaitingPlanNo)),
              QStringLiteral("0"));

    screen->btnAuditClick();

    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    EXPECT_EQ(driver.Messages.front().kind, DialogTypeError);
    EXPECT_EQ(MessageTitles().first(),
              GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("AuditHint_ApprovalNotFinished")));
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("SalePlanOrder"), WaitingPlanNo), QStringLiteral("0"));
}

// A required field left empty: its message in a hint box, the screen switched into editing
// with that field's control focused, and the order not audited.
TEST_F(OrderAuditOnServerE2E, AnEmptyRequiredFieldSwitchesToEditingWithItsControlFocused)
{
    const TModuleClass &sale = module(SaleOrder);
    TModuleFieldClass *customer = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(sale.ModuleNo, 1, sale.CustomerNoField);
    ASSERT_NE(customer, nullptr);
    customer->RequiredFlag = true;
    Exec(QStringLiteral("update SaleOrder set CustomerNo=null where OrderNo=%1").arg(CoveredSaleNo));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, CoveredSaleNo);
    ASSERT_NE(screen, nullptr);
    screen->activateWindow();
    QWidget *control = FindModuleFieldControl(screen, *customer);
    ASSERT_NE(control, nullptr);

    screen->btnAuditClick();

    EXPECT_EQ(MessageTitles(), QStringList{QStringLiteral("【") + customer->FieldCaption + QStringLiteral("】: 此项是必填项。")});
    EXPECT_EQ(driver.Messages.front().kind, DialogTypeHint);
    EXPECT_TRUE(screen->OrderIsInEditing());
    // The window's focus goes to the control (the window need not be the active one).
    EXPECT_EQ(screen->window()->focusWidget(), control)
        << control->metaObject()->className() << " enabled=" << control->isEnabled()
        << " visible=" << control->isVisible();
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("SaleOrder"), CoveredSaleNo), QStringLiteral("0"));
}

// A delivery of more than its parent order holds is stopped before the server audits it, with
// the comparison in a hint box and the detail on an offending row; the order stays unaudited.
TEST_F(OrderAuditOnServerE2E, MoreThanTheParentOrderHoldsStopsTheAudit)
{
    const TModuleClass &sale = module(SaleOrder);
    const TModuleClass &plan = module(SalePlanOrder);
    ASSERT_EQ(sale.ParentModuleNo, plan.ModuleNo);
    ASSERT_FALSE(sale.AllowQuantityMoreThanParentQuantity);
    // The plan holds none of the delivery's two items.
    Exec(QStringLiteral("update SaleOrder set %1=%2 where OrderNo=%3")
             .arg(sale.ParentOrderNoField, AuditedPlanOrderNo, CoveredSaleNo));
    TfrmBaseOrder *screen = ShowOrder(SaleOrder, CoveredSaleNo);
    ASSERT_NE(screen, nullptr);
    const TModuleFieldClass *quantity = ctx().Metadata.Fields.GetModuleField(sale.ModuleNo, 2, sale.QuantityField);
    ASSERT_NE(quantity, nullptr);
    screen->dtsDetail->First();

    screen->btnAuditClick();

    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    EXPECT_EQ(driver.Messages.front().kind, DialogTypeHint);
    const QString text = MessageTitles().first();
    const QString parentSide = plan.ModuleName + QStringLiteral("【") + quantity->FieldCaption + QStringLiteral("】( 0)");
    EXPECT_EQ(text.count(parentSide), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("】( 7) "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("】( 8) "))) << text.toStdString();
    // The detail stands on the row of the first difference listed.
    const QString first = text.section(QStringLiteral("\r\n"), 0, 0);
    const QString shownQuantity = screen->dtsDetail->FieldByName(sale.QuantityField).AsString();
    EXPECT_TRUE(first.contains(QStringLiteral("】( ") + QString::number(shownQuantity.toDouble()) + QStringLiteral(") ")))
        << first.toStdString() << " / row quantity " << shownQuantity.toStdString();
    EXPECT_EQ(AuditFlagInDatabase(QStringLiteral("SaleOrder"), CoveredSaleNo), QStringLiteral("0"));
}
