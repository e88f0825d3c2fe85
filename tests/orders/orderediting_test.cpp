// Starting a new order and editing one on the order screen, offscreen over the demo account
// set on the stand-in: the new master row and the add mode, the guards of a second add and
// of the save that is not there yet, cancelling, editing (refused or not, always reloaded),
// the return order's warehouse from its parent, and defaults that cannot be had.
#include "foundation/datefunctions.h"
#include "foundation/programclock.h"
#include "foundation/widgets/messagedialog.h"
#include "tests/orders/ordereditingtesting.h"

#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const qint64 DemoSaleOrderNo = 2406120001; // audited, customer 1, warehouse 1

class OrderEditingTest : public TOrderEditingFixture {
protected:
    // A sale order screen showing the demo order.
    TfrmBaseOrder *ShowDemoSaleOrder()
    {
        TfrmBaseOrder *screen = Show(SaleOrder);
        if (!screen)
            return nullptr;
        screen->OpenOrderNo(QString::number(DemoSaleOrderNo));
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(DemoSaleOrderNo));
        return screen;
    }
    // A sale order screen showing a new order.
    TfrmBaseOrder *NewSaleOrder()
    {
        TfrmBaseOrder *screen = Show(SaleOrder);
        if (screen)
            screen->btnAddClick();
        return screen;
    }
};

} // namespace

TEST_F(OrderEditingTest, ANewOrderIsDatedByTheServerClockMadeByTheEmployeeAndEnteredInAddMode)
{
    TfrmBaseOrder *screen = ShowDemoSaleOrder();
    ASSERT_NE(screen, nullptr);
    // Started from the list page: the new order is shown on the one-order page.
    if (!screen->IsShowingOrderList)
        screen->SwitchContainer_OneOrderBetweenOrderList();
    ASSERT_TRUE(screen->IsShowingOrderList);
    ASSERT_GT(ctx().Call.CurrentEmployeeNo, 0);

    screen->btnAddClick();

    EXPECT_FALSE(screen->IsShowingOrderList);
    ASSERT_EQ(screen->dtsMain->RecordCount(), 1);
    EXPECT_EQ(screen->dtsMain->State(), TDataSetState::Browse);
    EXPECT_TRUE(MasterIsNull(*screen, QStringLiteral("OrderNo")));
    EXPECT_TRUE(screen->strBasePrivateKeyFieldValue.isEmpty());
    const TField *date = screen->dtsMain->FindField(screen->MP->OrderDateField);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(DateToYMDText(date->AsDateTime()), OrderTestServerClock.left(10));
    EXPECT_EQ(Master(*screen, screen->MP->CreatorNoField), QString::number(ctx().Call.CurrentEmployeeNo));
    EXPECT_EQ(screen->dtsDetail->RecordCount(), 0);
    // Add mode: saving and cancelling offered, the stored order's commands not.
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_TRUE(ShownAndEnabled(screen->btnSave));
    EXPECT_TRUE(ShownAndEnabled(screen->btnCancel));
    EXPECT_FALSE(ShownAndEnabled(screen->btnEdit));
    EXPECT_FALSE(ShownAndEnabled(screen->btnDelete));
    EXPECT_FALSE(ShownAndEnabled(screen->btnAudit));
    EXPECT_FALSE(ShownAndEnabled(screen->btnRefresh));
    EXPECT_EQ(screen->btnAdd->isHidden(), !screen->MP->CanAdd);
    EXPECT_TRUE(screen->pnlMasterBaseField->isHidden());
    // Every bit field of the master holds a value; none but the scan default is set.
    int bits = 0;
    for (const TModuleFieldClass *field : ctx().Metadata.Fields.TableFields(screen->MP->ModuleNo, 1)) {
        const TField *f = screen->dtsMain->FindField(field->FieldName);
        if (!f || f->DataType() != TFieldType::Boolean)
            continue;
        ++bits;
        SCOPED_TRACE(field->FieldName.toStdString());
        EXPECT_FALSE(f->IsNull());
        if (field->FieldName != screen->MP->NeedScanFlagField) {
            EXPECT_FALSE(f->AsBoolean());
        }
    }
    EXPECT_GT(bits, 1);
}

TEST_F(OrderEditingTest, AddWhileAnOrderIsEnteredShowsTheHintAndNothingElse)
{
    TfrmBaseOrder *screen = NewSaleOrder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->OrderIsInEditing());
    SetMaster(*screen, QStringLiteral("ContactPerson"), QStringLiteral("周立 (new)"));
    RecordFloatMessages();
    driver.Messages.clear();
    const QString dated = Master(*screen, screen->MP->OrderDateField);
    server->Command(QStringLiteral("clock 2024-07-01 08:00:00"));
    RefreshServerNow();

    screen->btnAddClick();

    EXPECT_EQ(floatMessages, QStringList{InEditingHint(*screen)});
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(screen->dtsMain->RecordCount(), 1);
    EXPECT_EQ(Master(*screen, QStringLiteral("ContactPerson")), QStringLiteral("周立 (new)"));
    EXPECT_EQ(Master(*screen, screen->MP->OrderDateField), dated);
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(OrderEditingTest, AddRunsOnlyThroughAnAddButtonShownAndEnabled)
{
    TfrmBaseOrder *screen = ShowDemoSaleOrder();
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char *what;
        bool visible;
        bool enabled;
    } cases[] = {{"hidden", false, true}, {"disabled", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        screen->btnAdd->setVisible(c.visible);
        screen->btnAdd->setEnabled(c.enabled);
        screen->btnAddClick();
        EXPECT_FALSE(screen->OrderIsInEditing());
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(DemoSaleOrderNo));
    }
}

// No answer to the load of the empty order: the open order stays shown as it was.
TEST_F(OrderEditingTest, AddWithoutAnAnswerLeavesTheOpenOrderAsItWas)
{
    TfrmBaseOrder *screen = ShowDemoSaleOrder();
    ASSERT_NE(screen, nullptr);
    // The call and its retry.
    server->Command(QStringLiteral("drop"));
    server->Command(QStringLiteral("drop"));

    screen->btnAddClick();

    EXPECT_FALSE(screen->OrderIsInEditing());
    EXPECT_EQ(screen->dtsMain->RecordCount(), 1);
    EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(DemoSaleOrderNo));
    EXPECT_EQ(screen->dtsMain->State(), TDataSetState::Browse);
    // Once the server answers again, a new order starts.
    screen->btnAddClick();
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(screen->dtsMain->RecordCount(), 1);
    EXPECT_TRUE(MasterIsNull(*screen, QStringLiteral("OrderNo")));
}

TEST_F(OrderEditingTest, CancellingANewOrderDropsItAndReturnsToBrowsing)
{
    TfrmBaseOrder *screen = NewSaleOrder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->OrderIsInEditing());
    SetMaster(*screen, QStringLiteral("ContactPerson"), QStringLiteral("dropped"));

    screen->btnCancel->click();

    EXPECT_FALSE(screen->OrderIsInEditing());
    EXPECT_TRUE(screen->dtsMain->IsEmpty());
    EXPECT_TRUE(ShownAndEnabled(screen->btnAdd));
    EXPECT_TRUE(screen->btnSave->isHidden());
    EXPECT_TRUE(screen->btnCancel->isHidden());
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrder where ContactPerson='dropped'")),
              QStringLiteral("0"));
    // The next add starts afresh.
    screen->btnAddClick();
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_NE(Master(*screen, QStringLiteral("ContactPerson")), QStringLiteral("dropped"));
}

TEST_F(OrderEditingTest, AStoppedSaveKeepsTheOrderInEditingAndASaveWithoutItsButtonDoesNothing)
{
    TfrmBaseOrder *screen = NewSaleOrder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnSave));
    SetMaster(*screen, QStringLiteral("ContactPerson"), QStringLiteral("kept"));
    // A field the order lacks is required: the save stops at it.
    TModuleFieldClass *required =
        ctx().Metadata.Fields.GetModuleField(screen->MP->ModuleNo, 1, QStringLiteral("DeliveryAddress"));
    ASSERT_NE(required, nullptr);
    required->RequiredFlag = true;
    ASSERT_TRUE(MasterIsNull(*screen, QStringLiteral("DeliveryAddress")));
    driver.Messages.clear();

    screen->btnSave->click();

    ASSERT_FALSE(driver.Messages.empty());
    EXPECT_EQ(driver.Messages.back().kind, DialogTypeError) << SeenMessages();
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(Master(*screen, QStringLiteral("ContactPerson")), QStringLiteral("kept"));

    // Without its button (a shortcut to a hidden save) nothing is said.
    const size_t seen = driver.Messages.size();
    screen->btnSave->setEnabled(false);
    screen->btnSaveClick();
    EXPECT_EQ(driver.Messages.size(), seen);
}

TEST_F(OrderEditingTest, EditReloadsTheOrderAndEntersEditModeOnlyWhereEditingIsAllowed)
{
    const qint64 open = DemoSaleOrderNo + 1;
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, open,
                 QStringLiteral("AuditFlag=0, AuditorNo=null, AuditDate=null"));
    struct Case {
        const char *what;
        qint64 orderNo;
        bool editing;
    } cases[] = {
        {"audited: refused, reloaded all the same", DemoSaleOrderNo, false},
        {"not audited", open, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmBaseOrder *screen = Show(SaleOrder);
        ASSERT_NE(screen, nullptr);
        screen->OpenOrderNo(QString::number(c.orderNo));
        ASSERT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(c.orderNo));
        EXPECT_EQ(ShownAndEnabled(screen->btnEdit), c.editing);
        // Changed by someone else meanwhile.
        Exec(QStringLiteral("update SaleOrder set ContactPerson='changed %1' where OrderNo=%1").arg(c.orderNo));

        screen->btnEditClick();

        EXPECT_EQ(Master(*screen, QStringLiteral("ContactPerson")), QStringLiteral("changed %1").arg(c.orderNo));
        EXPECT_EQ(screen->OrderIsInEditing(), c.editing);
        EXPECT_EQ(ShownAndEnabled(screen->btnSave), c.editing);
        EXPECT_EQ(ShownAndEnabled(screen->btnCancel), c.editing);
        EXPECT_FALSE(ShownAndEnabled(screen->btnEdit));
        EXPECT_EQ(screen->pnlMasterBaseField->isHidden(), false);
        screen->close();
    }
}

TEST_F(OrderEditingTest, EditWhileANewOrderIsEnteredKeepsIt)
{
    TfrmBaseOrder *screen = NewSaleOrder();
    ASSERT_NE(screen, nullptr);
    SetMaster(*screen, QStringLiteral("ContactPerson"), QStringLiteral("entered"));
    RecordFloatMessages();

    screen->btnEditClick();

    EXPECT_EQ(floatMessages, QStringList{InEditingHint(*screen)});
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(Master(*screen, QStringLiteral("ContactPerson")), QStringLiteral("entered"));
}

// A return order opened for editing without a warehouse takes its parent order's: the order
// its parent-order field names, or the parent order of the same number when the module has
// no such field.
TEST_F(OrderEditingTest, EditingAReturnOrderFillsAnEmptyWarehouseFromItsParentOrder)
{
    TModuleClass &returns = module(QStringLiteral("frmSaleReturnOrder"));
    ASSERT_TRUE(returns.IsReturnModule);
    ASSERT_EQ(returns.ParentModuleNo, module(SaleOrder).ModuleNo);
    ASSERT_FALSE(returns.WarehouseNoField.isEmpty());
    const TModuleClass savedReturns = returns;
    const QString parentWarehouse =
        Query(QStringLiteral("select WarehouseNo from SaleOrder where OrderNo=%1").arg(DemoSaleOrderNo));
    ASSERT_EQ(parentWarehouse, QStringLiteral("1"));
    // Another warehouse than the parent's, to tell a kept one from a filled one.
    const QString otherWarehouse = Query(QStringLiteral("select min(WarehouseNo) from Warehouse where WarehouseNo<>1"));
    ASSERT_FALSE(otherWarehouse.isEmpty());
    const auto nameOf = [&](const QString &no) {
        return Query(QStringLiteral("select WarehouseName from Warehouse where WarehouseNo=%1").arg(no));
    };
    const QString parentNo = QString::number(DemoSaleOrderNo);
    struct Case {
        const char *what;
        bool parentField; // the module names its parent-order field
        qint64 orderNo;
        QString parentOrderNo; // stored; "null" for none
        QString warehouse;     // stored; "null" for none
        QString expected;      // after Edit; empty: stays empty
    } cases[] = {
        {"empty warehouse: the named parent's", true, 2406210001, parentNo, QStringLiteral("null"), parentWarehouse},
        {"own warehouse kept", true, 2406210002, parentNo, otherWarehouse, otherWarehouse},
        {"named parent not stored: stays empty", true, 2406210003, QStringLiteral("2406990009"),
         QStringLiteral("null"), QString()},
        {"no parent named: stays empty", true, 2406210004, QStringLiteral("null"), QStringLiteral("null"), QString()},
        {"no parent-order field: the parent of the same number", false, DemoSaleOrderNo, QStringLiteral("null"),
         QStringLiteral("null"), parentWarehouse},
        {"no parent-order field, no parent of that number", false, 2406210005, parentNo, QStringLiteral("null"),
         QString()},
    };
    for (const Case &c : cases)
        Exec(QStringLiteral("insert into SaleReturnOrder (OrderNo, OrderDate, CreatorNo, AuditFlag, ParentOrderNo, "
                            "WarehouseNo, CustomerNo) values (%1, '2024-06-20', 1, 0, %2, %3, 1)")
                 .arg(c.orderNo)
                 .arg(c.parentOrderNo, c.warehouse));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        returns.ParentOrderNoField = c.parentField ? QStringLiteral("ParentOrderNo") : QString();
        TfrmBaseOrder *screen = Show(QStringLiteral("frmSaleReturnOrder"));
        ASSERT_NE(screen, nullptr);
        screen->OpenOrderNo(QString::number(c.orderNo));
        ASSERT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(c.orderNo));
        ASSERT_EQ(Master(*screen, QStringLiteral("ParentOrderNo")),
                  c.parentOrderNo == u"null" ? QString() : c.parentOrderNo);
        ASSERT_TRUE(ShownAndEnabled(screen->btnEdit));

        screen->btnEditClick();

        EXPECT_TRUE(screen->OrderIsInEditing());
        EXPECT_EQ(Master(*screen, returns.WarehouseNoField), c.expected);
        const TModuleFieldClass *display = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(
            returns.ModuleNo, 1, returns.WarehouseNoField);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(Master(*screen, display->FieldName), c.expected.isEmpty() ? QString() : nameOf(c.expected));
        EXPECT_EQ(screen->dtsMain->State(), TDataSetState::Browse);
        // Left unsaved: cancelled, so that closing asks nothing.
        screen->btnCancel->click();
        screen->close();
    }
    returns = savedReturns;
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
}

// When the server cannot answer for the copied values, the new order goes on without them.
TEST_F(OrderEditingTest, DefaultsThatCannotBeReadLeaveTheNewOrderWithoutThemAndUsable)
{
    // A module without scanning: every message comes from the copied values.
    TModuleClass &plan = module(QStringLiteral("frmSalePlanOrder"));
    ASSERT_FALSE(plan.ScanDetailEnabled);
    ASSERT_FALSE(plan.CustomerNoField.isEmpty());
    // My newest plan order, the source of the copied values.
    CopyOrderRow(QStringLiteral("SalePlanOrder"), 2406100001, 2406190001,
                 QStringLiteral("CustomerNo=2, OrderDate='2024-06-19', CreatorNo=%1").arg(ctx().Call.CurrentEmployeeNo));
    RecordFloatMessages();
    struct Case {
        const char *what;
        bool answered;
    } cases[] = {{"answered", true}, {"refused", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.answered) {
            // A copied field the order table does not hold: the server refuses the query.
            TModuleFieldClass *bad = ctx().Metadata.Fields.InsertModuleFieldAfter(
                plan.ModuleNo, 1, QStringLiteral("NoSuchColumnName"),
                ctx().Metadata.Fields.GetLastModuleField(plan.ModuleNo, 1));
            ASSERT_NE(bad, nullptr);
            bad->KeyFieldName = QStringLiteral("NoSuchColumn");
            bad->CopyLastValue = true;
        }
        TfrmBaseOrder *screen = Show(plan.ModuleCode);
        ASSERT_NE(screen, nullptr);
        driver.Messages.clear();
        floatMessages.clear();

        screen->btnAddClick();

        EXPECT_EQ(driver.Messages.empty(), c.answered);
        EXPECT_TRUE(screen->OrderIsInEditing());
        ASSERT_EQ(screen->dtsMain->RecordCount(), 1);
        EXPECT_EQ(Master(*screen, plan.CustomerNoField), c.answered ? QStringLiteral("2") : QString());
        EXPECT_EQ(std::count_if(floatMessages.cbegin(), floatMessages.cend(),
                                [](const QString &text) { return text.startsWith(QStringLiteral("默认值")); }) > 0,
                  c.answered);
        EXPECT_EQ(Master(*screen, plan.CreatorNoField), QString::number(ctx().Call.CurrentEmployeeNo));
        // Still an order to work on: its fields take values.
        SetMaster(*screen, QStringLiteral("ContactPerson"), QStringLiteral("typed"));
        EXPECT_EQ(Master(*screen, QStringLiteral("ContactPerson")), QStringLiteral("typed"));
        screen->btnCancel->click();
        screen->close();
    }
}
