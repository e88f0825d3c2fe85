// A new order against the real stand-in: the values copied from the newest order on the
// server with their balloons, by employee where the field says so, and kept for the screen's
// life; a retail order's first customer; the business year and month of a salary order from
// the server's clock; the scan default of the module.
#include "foundation/programclock.h"
#include "foundation/widgets/messagedialog.h"
#include "server/ordercalls.h"
#include "shell/appcontext.h"
#include "tests/orders/ordereditingtesting.h"

#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const qint64 DemoSaleOrderNo = 2406120001; // 2024-06-12, customer 1

class OrderNewE2E : public TOrderEditingFixture {
protected:
    // The demo's sale orders newer than the demo order out of the way (admin's two of
    // 2024-06-18, a clerk's of 2024-06-16), for the cases that set their own newest orders.
    void RemoveNewerDemoSaleOrders()
    {
        Exec(QStringLiteral("delete from SaleOrderDetail where OrderNo in (2406180001,2406180002,2406160001);"
                            "delete from SaleOrder where OrderNo in (2406180001,2406180002,2406160001);"));
    }
    QString CustomerName(const QString &no)
    {
        return Query(QStringLiteral("select CustomerName from Customer where CustomerNo=%1").arg(no));
    }
    // The field copied into a new sale order: the customer, shown by name.
    TModuleFieldClass *CustomerField()
    {
        const TModuleClass &sale = module(SaleOrder);
        return ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(sale.ModuleNo, 1, sale.CustomerNoField);
    }
    // Of the module's master fields only the named one is copied into new orders.
    void CopyOnly(const TModuleClass &m, const QString &fieldName, bool byEmployee)
    {
        for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(m.ModuleNo, 1)) {
            f->CopyLastValue = f->FieldName == fieldName;
            f->CopyLastValueByEmployee = f->CopyLastValue && byEmployee;
        }
    }
    QStringList CopiedValueBalloons() const
    {
        QStringList found;
        for (const QString &text : floatMessages)
            if (text.startsWith(QStringLiteral("默认值")))
                found << text;
        return found;
    }
};

} // namespace

// The newest order by date gives the copied values; of several on that day the one numbered
// last. Later new orders of the same screen copy from the order read the first time.
TEST_F(OrderNewE2E, CopiedValuesComeFromTheNewestOrderByDateThenByNumber)
{
    TModuleFieldClass *customer = CustomerField();
    ASSERT_NE(customer, nullptr);
    ASSERT_TRUE(customer->CopyLastValue);
    CopyOnly(module(SaleOrder), customer->FieldName, false);
    RemoveNewerDemoSaleOrders();
    // Same day as the demo order, numbered after it: the source.
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406120007, QStringLiteral("CustomerNo=2"));
    // Same day, numbered before it.
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406120005, QStringLiteral("CustomerNo=4"));
    // Numbered highest, but of an earlier day.
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406300001,
                 QStringLiteral("CustomerNo=3, OrderDate='2024-06-11'"));
    const QString name = CustomerName(QStringLiteral("2"));
    ASSERT_FALSE(name.isEmpty());
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);
    RecordFloatMessages();

    screen->btnAddClick();

    ASSERT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(Master(*screen, screen->MP->CustomerNoField), QStringLiteral("2"));
    EXPECT_EQ(Master(*screen, customer->FieldName), name);
    EXPECT_EQ(CopiedValueBalloons(), QStringList{CopiedValueBalloon(name, QStringLiteral("2406120007"))});
    // What is read through the copied customer comes with it: the discount that prices the
    // rows entered next.
    const double discount =
        Query(QStringLiteral("select CustomerDiscountRate from Customer where CustomerNo=2")).toDouble();
    ASSERT_NE(discount, 0.0);
    EXPECT_DOUBLE_EQ(Master(*screen, QStringLiteral("CustomerDiscountRate")).toDouble(), discount);

    // A newer order stored meanwhile does not change the source of this screen.
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406200001,
                 QStringLiteral("CustomerNo=3, OrderDate='2024-06-20'"));
    screen->btnCancel->click();
    ASSERT_FALSE(screen->OrderIsInEditing());
    floatMessages.clear();
    screen->btnAddClick();
    EXPECT_EQ(Master(*screen, screen->MP->CustomerNoField), QStringLiteral("2"));
    EXPECT_EQ(CopiedValueBalloons(), QStringList{CopiedValueBalloon(name, QStringLiteral("2406120007"))});

    // A screen opened afterwards reads the newest order again.
    TfrmBaseOrder *later = Show(SaleOrder);
    ASSERT_NE(later, nullptr);
    floatMessages.clear();
    later->btnAddClick();
    EXPECT_EQ(Master(*later, later->MP->CustomerNoField), QStringLiteral("3"));
    EXPECT_EQ(CopiedValueBalloons(),
              QStringList{CopiedValueBalloon(CustomerName(QStringLiteral("3")), QStringLiteral("2406200001"))});
}

// The source of the copied values deleted on the screen: the next new order reads its values
// afresh, from the newest order left, and never names the deleted one.
TEST_F(OrderNewE2E, ADeletedSourceOrderIsNeverNamedAsTheSource)
{
    TModuleFieldClass *customer = CustomerField();
    ASSERT_NE(customer, nullptr);
    CopyOnly(module(SaleOrder), customer->FieldName, false);
    RemoveNewerDemoSaleOrders();
    // Newest of the demo's day and not audited, so that it may be deleted.
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406120007,
                 QStringLiteral("CustomerNo=2, AuditFlag=0, AuditorNo=null, AuditDate=null"));
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);
    RecordFloatMessages();
    screen->btnAddClick();
    EXPECT_EQ(CopiedValueBalloons(),
              QStringList{CopiedValueBalloon(CustomerName(QStringLiteral("2")), QStringLiteral("2406120007"))});
    screen->btnCancel->click();
    ASSERT_FALSE(screen->OrderIsInEditing());

    screen->OpenOrderNo(QStringLiteral("2406120007"));
    ASSERT_EQ(Master(*screen, QStringLiteral("OrderNo")), QStringLiteral("2406120007"));
    ASSERT_TRUE(ShownAndEnabled(screen->btnDelete));
    driver.On([](QWidget *w) {
        auto *d = qobject_cast<TfrmMessageDialog *>(w);
        if (!d || d->DialogType != DialogTypeAsk)
            return false;
        d->btnOKClick(); // "删除"
        return true;
    });
    screen->btnDeleteClick();
    ASSERT_EQ(Query(QStringLiteral("select count(*) from SaleOrder where OrderNo=2406120007")), QStringLiteral("0"))
        << SeenMessages();

    floatMessages.clear();
    screen->btnAddClick();
    ASSERT_TRUE(screen->OrderIsInEditing());
    // The demo order of that day (customer 1) is the newest now.
    EXPECT_EQ(Master(*screen, screen->MP->CustomerNoField), QStringLiteral("1"));
    EXPECT_EQ(CopiedValueBalloons(), QStringList{CopiedValueBalloon(CustomerName(QStringLiteral("1")),
                                                                    QString::number(DemoSaleOrderNo))});
}

// The newest order without a value for the copied field: nothing copied, nothing said, and
// the new master row is posted.
TEST_F(OrderNewE2E, AnEmptyValueOfTheNewestOrderIsNotCopied)
{
    TModuleFieldClass *customer = CustomerField();
    ASSERT_NE(customer, nullptr);
    CopyOnly(module(SaleOrder), customer->FieldName, false);
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406190001,
                 QStringLiteral("CustomerNo=null, OrderDate='2024-06-19'"));
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);
    RecordFloatMessages();

    screen->btnAddClick();

    ASSERT_TRUE(screen->OrderIsInEditing());
    EXPECT_TRUE(MasterIsNull(*screen, screen->MP->CustomerNoField));
    EXPECT_TRUE(CopiedValueBalloons().isEmpty());
    EXPECT_EQ(screen->dtsMain->State(), TDataSetState::Browse);
}

// A field copied by employee takes the value of the newest order the employee created.
TEST_F(OrderNewE2E, ValuesCopiedByEmployeeComeFromTheEmployeesOwnNewestOrder)
{
    TModuleFieldClass *customer = CustomerField();
    ASSERT_NE(customer, nullptr);
    const int me = ctx().Call.CurrentEmployeeNo;
    ASSERT_GT(me, 0);
    RemoveNewerDemoSaleOrders();
    ASSERT_NE(Query(QStringLiteral("select CreatorNo from SaleOrder where OrderNo=%1").arg(DemoSaleOrderNo)),
              QString::number(me));
    // Mine, older than the demo order; another employee's, newer.
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406050001,
                 QStringLiteral("CustomerNo=3, OrderDate='2024-06-05', CreatorNo=%1").arg(me));
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406040001,
                 QStringLiteral("CustomerNo=4, OrderDate='2024-06-04', CreatorNo=%1").arg(me));
    CopyOrderRow(QStringLiteral("SaleOrder"), DemoSaleOrderNo, 2406150001,
                 QStringLiteral("CustomerNo=2, OrderDate='2024-06-15', CreatorNo=%1").arg(me + 1));
    struct Case {
        const char *what;
        bool byEmployee;
        QString customerNo;
        QString sourceOrderNo;
    } cases[] = {
        {"anyone's newest", false, QStringLiteral("2"), QStringLiteral("2406150001")},
        {"my newest", true, QStringLiteral("3"), QStringLiteral("2406050001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CopyOnly(module(SaleOrder), customer->FieldName, c.byEmployee);
        TfrmBaseOrder *screen = Show(SaleOrder);
        ASSERT_NE(screen, nullptr);
        RecordFloatMessages();
        floatMessages.clear();

        screen->btnAddClick();

        EXPECT_EQ(Master(*screen, screen->MP->CustomerNoField), c.customerNo);
        EXPECT_EQ(Master(*screen, customer->FieldName), CustomerName(c.customerNo));
        EXPECT_EQ(CopiedValueBalloons(), QStringList{CopiedValueBalloon(CustomerName(c.customerNo), c.sourceOrderNo)});
        screen->btnCancel->click();
        screen->close();
    }
    // No order of mine: nothing copied, nothing said.
    Exec(QStringLiteral("delete from SaleOrder where CreatorNo=%1").arg(me));
    CopyOnly(module(SaleOrder), customer->FieldName, true);
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);
    floatMessages.clear();
    screen->btnAddClick();
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_TRUE(MasterIsNull(*screen, screen->MP->CustomerNoField));
    EXPECT_TRUE(CopiedValueBalloons().isEmpty());
}

// As the account set is delivered: every copied field of a new sale order comes from one
// order, the newest of the module, which is also my own newest (one of the fields is copied by
// employee), each with its balloon.
TEST_F(OrderNewE2E, ANewSaleOrderCopiesEveryMarkedFieldFromOneOrder)
{
    const TModuleClass &sale = module(SaleOrder);
    const int me = ctx().Call.CurrentEmployeeNo;
    QList<const TModuleFieldClass *> copied;
    bool byEmployee = false;
    for (const TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(sale.ModuleNo, 1))
        if (f->CopyLastValue) {
            copied << f;
            byEmployee = byEmployee || f->CopyLastValueByEmployee;
        }
    ASSERT_GE(copied.size(), 2);
    ASSERT_TRUE(byEmployee);
    // The delivered set: two orders of mine on the newest date; the larger number wins.
    const QString newest = QStringLiteral("2406180002");
    ASSERT_EQ(Query(QStringLiteral("select OrderNo from SaleOrder order by OrderDate desc, OrderNo desc limit 1")), newest);
    ASSERT_EQ(Query(QStringLiteral("select CreatorNo from SaleOrder where OrderNo=%1").arg(newest)), QString::number(me));
    ASSERT_EQ(Query(QStringLiteral("select OrderDate from SaleOrder where OrderNo=2406180001")),
              Query(QStringLiteral("select OrderDate from SaleOrder where OrderNo=%1").arg(newest)));
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);
    RecordFloatMessages();

    screen->btnAddClick();

    ASSERT_TRUE(screen->OrderIsInEditing());
    QStringList expected;
    for (const TModuleFieldClass *f : copied) {
        SCOPED_TRACE(f->FieldName.toStdString());
        const QString column = f->KeyFieldName.isEmpty() ? f->FieldName : f->KeyFieldName;
        EXPECT_EQ(Master(*screen, column),
                  Query(QStringLiteral("select %1 from SaleOrder where OrderNo=%2").arg(column, newest)));
        const QString shown = Master(*screen, f->FieldName);
        EXPECT_FALSE(shown.isEmpty());
        expected << CopiedValueBalloon(shown, newest);
    }
    EXPECT_EQ(Master(*screen, CustomerField()->FieldName),
              CustomerName(Query(QStringLiteral("select CustomerNo from SaleOrder where OrderNo=%1").arg(newest))));
    const TModuleFieldClass *warehouse =
        ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(sale.ModuleNo, 1, sale.WarehouseNoField);
    ASSERT_NE(warehouse, nullptr);
    EXPECT_EQ(Master(*screen, warehouse->FieldName),
              Query(QStringLiteral("select w.WarehouseName from Warehouse w join SaleOrder o on o.WarehouseNo=w.WarehouseNo "
                                   "where o.OrderNo=%1")
                        .arg(newest)));
    EXPECT_EQ(CopiedValueBalloons(), expected);
}

// A retail order starts with the first customer of the customer list, whatever the last
// retail order's customer was.
TEST_F(OrderNewE2E, ARetailOrderStartsWithTheFirstCustomerAndItsName)
{
    const TModuleClass &retail = module(QStringLiteral("frmRetailOrder"));
    ASSERT_FALSE(retail.CustomerNoField.isEmpty());
    const QString first = Query(QStringLiteral("select min(CustomerNo) from Customer"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(Query(QStringLiteral("select CustomerNo from RetailOrder order by OrderDate desc limit 1")), first);
    const TModuleFieldClass *customer =
        ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(retail.ModuleNo, 1, retail.CustomerNoField);
    ASSERT_NE(customer, nullptr);
    // The customer field is marked to be copied too; my newest retail order has another one.
    ASSERT_TRUE(customer->CopyLastValue);
    const QString other = Query(QStringLiteral("select max(CustomerNo) from Customer"));
    ASSERT_NE(other, first);
    CopyOrderRow(QStringLiteral("RetailOrder"), 2406150001, 2406190001,
                 QStringLiteral("CustomerNo=%1, OrderDate='2024-06-19', CreatorNo=%2")
                     .arg(other)
                     .arg(ctx().Call.CurrentEmployeeNo));
    TfrmBaseOrder *screen = Show(QStringLiteral("frmRetailOrder"));
    ASSERT_NE(screen, nullptr);
    RecordFloatMessages();

    screen->btnAddClick();

    ASSERT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(Master(*screen, retail.CustomerNoField), first);
    EXPECT_EQ(Master(*screen, customer->FieldName), CustomerName(first));
    for (const QString &text : CopiedValueBalloons())
        EXPECT_FALSE(text.contains(CustomerName(other))) << text.toStdString();
}

// A salary order's business year and month come from the server's clock when it is started.
TEST_F(OrderNewE2E, ASalaryOrderTakesTheBusinessYearAndMonthOfTheServerClock)
{
    struct Case {
        const char *clock;
        int year;
        int month;
    } cases[] = {
        {"2024-06-20 10:00:00", 2024, 6},
        {"2025-01-05 08:30:00", 2025, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clock);
        server->Command(QStringLiteral("clock ") + QLatin1String(c.clock));
        TfrmBaseOrder *screen = Show(QStringLiteral("frmEmployeeSalaryOrder"));
        ASSERT_NE(screen, nullptr);

        screen->btnAddClick();

        ASSERT_TRUE(screen->OrderIsInEditing());
        const TField *year = screen->dtsMain->FindField(QStringLiteral("BusinessYear"));
        const TField *month = screen->dtsMain->FindField(QStringLiteral("BusinessMonth"));
        ASSERT_NE(year, nullptr);
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(year->AsInteger(), c.year);
        EXPECT_EQ(month->AsInteger(), c.month);
        screen->btnCancel->click();
        screen->close();
    }
}

// A module that scans its detail starts a new order with the server's default.
TEST_F(OrderNewE2E, TheNeedScanFlagOfANewOrderIsTheServersDefault)
{
    // Until the server answers the question, a module without scanning gets the fallback yes.
    const TModuleClass &plan = module(QStringLiteral("frmSalePlanOrder"));
    ASSERT_FALSE(plan.ScanDetailEnabled);
    if (CallServerOrderModuleDefaultNeedScanFlag(ctx().Call, plan.ModuleNo))
        GTEST_SKIP() << "the stand-in does not answer the scan default yet";
    driver.Messages.clear();
    const TModuleClass &sale = module(SaleOrder);
    ASSERT_TRUE(sale.ScanDetailEnabled);
    ASSERT_FALSE(sale.NeedScanFlagField.isEmpty());
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);

    screen->btnAddClick();

    const TField *needScan = screen->dtsMain->FindField(sale.NeedScanFlagField);
    ASSERT_NE(needScan, nullptr);
    EXPECT_FALSE(needScan->IsNull());
    EXPECT_TRUE(needScan->AsBoolean());
    EXPECT_TRUE(driver.Messages.empty());
}
