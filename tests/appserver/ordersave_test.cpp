// Saving, deleting and counting prints of orders on the stand-in, over the demo account set,
// with the packets a client sends (the order read as the screen reads it, then edited):
//  - a new order's number is the server's day and a serial per module, never handed out twice;
//  - an existing order is refused when someone saved it since it was loaded, when it is gone
//    and when it is audited, and nothing of the refused save is stored;
//  - required fields and the business month are checked before anything is written;
//  - detail rows are matched by serial number: changed, inserted and deleted rows, and only
//    the rows written get the new stamp; reference columns and the audit state and printed
//    count a client sends are not written;
//  - a plan order's open quantities follow the quantities saved, less what was finished;
//  - receipts: the same request resent (its identity again) is one save, answered alike, and
//    an equal new request is a save of its own;
//  - deleting: the right, an audited order, an order a later one uses, and what goes with it;
//  - the printed count, the web-page port and the hosted-service answer.
#include "tests/appserver/ordersavetesting.h"

#include "appserver/orders/ordersave.h"
#include "appserver/sql/sqlitedatabase.h"
#include "appserver/net/writefault.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/servermethodsbase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string_view>
#include <utility>

using namespace OrderSaveTesting;

namespace {

class OrderSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        Start();
    }
    void Start()
    {
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().Check(methods->DemoAccountSetName(), DemoPassword());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
    }

    int32_t no(const char *moduleCode) const
    {
        const TModuleClass *m =
            methods->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    qint32 hint(const char *hintCode) const { return methods->Model().HintNo(QLatin1StringView(hintCode)); }
    TSqliteDatabase &db() { return methods->Store().Database(code); }
    QString Query(const QString &sql)
    {
        TSqliteStatement st = db().Prepare(sql);
        return st.Step() && !st.IsNull(0) ? st.Text(0) : QString();
    }
    qint64 Count(const QString &sql) { return Query(sql).toLongLong(); }
    void StopClock(const char *at)
    {
        methods->Clock().Stop(
            QDateTime::fromString(QLatin1StringView(at), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    // One second later: the next save is stamped apart from the last, as a user's next save is.
    void Tick() { methods->Clock().Stop(methods->Clock().Now().addSecs(1)); }

    void NewGoodsOrder(TOrderEdit &edit, const char *moduleCode, int rows = 2)
    {
        OrderSaveTesting::NewGoodsOrder(*methods, code, edit, no(moduleCode), rows);
    }
    qint64 SaveNew(const char *moduleCode, int rows = 2)
    {
        Tick();
        TOrderEdit edit;
        NewGoodsOrder(edit, moduleCode, rows);
        qint64 orderNo = 0;
        EXPECT_EQ(edit.Save(*methods, code, orderNo), 0);
        return orderNo;
    }
    qint32 Delete(const char *moduleCode, int employeeNo, qint64 orderNo, qint32 *useModule = nullptr,
                  QString *usedKey = nullptr)
    {
        qint32 version = 653, module = -1;
        QString key = QStringLiteral("-");
        const qint32 result = methods->ServerDeleteOrder(version, code, no(moduleCode), employeeNo,
                                                         QString::number(orderNo), module, key);
        if (useModule)
            *useModule = module;
        if (usedKey)
            *usedKey = key;
        return result;
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
};

} // namespace

// ---- new orders ---------------------------------------------------------------------------

TEST_F(OrderSave, NewOrdersAreNumberedByTheServerDayAndASerialOfTheModuleNeverGivenTwice)
{
    StopClock("2026-12-14 10:00:00");
    EXPECT_EQ(SaveNew("frmSaleOrder", 3), 2612140001);
    EXPECT_EQ(SaveNew("frmSaleOrder"), 2612140002);
    // Another module counts on its own; a number its table holds already for the day is passed.
    db().Run(
        QStringLiteral("insert into SaleReturnOrder (OrderNo, OrderDate) values (2612140005, '2026-12-14')"));
    EXPECT_EQ(SaveNew("frmSaleReturnOrder"), 2612140006);
    // A deleted order's number is not handed out again, nor one above the table's highest.
    ASSERT_EQ(Delete("frmSaleOrder", 1, 2612140002), 0);
    EXPECT_EQ(SaveNew("frmSaleOrder"), 2612140003);
    ASSERT_EQ(Delete("frmSaleOrder", 1, 2612140003), 0);
    EXPECT_EQ(SaveNew("frmSaleOrder"), 2612140004);
    // Also after the server started again on the same folder.
    methods.reset();
    Start();
    StopClock("2026-12-14 10:05:00");
    ASSERT_EQ(Delete("frmSaleOrder", 1, 2612140004), 0);
    EXPECT_EQ(SaveNew("frmSaleOrder"), 2612140005);
    StopClock("2026-12-15 08:00:00");
    EXPECT_EQ(SaveNew("frmSaleOrder"), 2612150001);

    // What the first save stored: the header stamped and unaudited, three rows under its number.
    EXPECT_EQ(Query(QStringLiteral("select EditDate from SaleOrder where OrderNo = 2612140001")),
              QStringLiteral("2026-12-14 10:00:01.000"));
    EXPECT_EQ(Query(QStringLiteral("select AuditFlag from SaleOrder where OrderNo = 2612140001")),
              QStringLiteral("0"));
    EXPECT_EQ(Query(QStringLiteral("select CustomerNo from SaleOrder where OrderNo = 2612140001")),
              QStringLiteral("2"));
    EXPECT_EQ(
        Query(QStringLiteral("select group_concat(SerialNo || ':' || Quantity, ' ') from "
                             "(select * from SaleOrderDetail where OrderNo = 2612140001 order by SerialNo)")),
        QStringLiteral("1:1 2:2 3:3"));
}

// ---- refusals of an existing order ---------------------------------------------------------

TEST_F(OrderSave, AnExistingOrderChangedSinceLoadedGoneOrAuditedIsRefusedAndNothingIsWritten)
{
    StopClock("2026-12-14 10:00:00");
    const struct {
        const char *name;
        const char *change; // what happened on the server after the order was loaded (%1: its number)
        const char *hint;
    } cases[] = {
        {"someone saved it since", "update SaleOrder set EditDate = '2026-12-14 09:00:00' where OrderNo = %1",
         "SaveHint_EditByOthers"},
        {"it was deleted", "delete from SaleOrder where OrderNo = %1", "SaveHint_DataNotFound"},
        {"it was audited", "update SaleOrder set AuditFlag = 1 where OrderNo = %1",
         "SaveHint_OrderIsAudited"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 orderNo = SaveNew("frmSaleOrder");
        TOrderEdit edit;
        edit.Load(*methods, code, no("frmSaleOrder"), orderNo);
        ASSERT_EQ(edit.master.RecordCount(), 1);
        ASSERT_EQ(edit.detail.RecordCount(), 2);
        edit.master.Edit();
        edit.master.FieldByName(u"ContactPerson").SetAsString(QStringLiteral("新联系人"));
        edit.master.Post();
        edit.detail.First();
        edit.detail.Edit();
        edit.detail.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(50));
        edit.detail.Post();
        edit.detail.Last();
        edit.detail.Delete();
        AddRow(edit, 9, 9);
        db().Run(QString::fromLatin1(c.change).arg(orderNo));

        qint64 answered = -1;
        EXPECT_EQ(edit.Save(*methods, code, answered), hint(c.hint));
        const QString number = QString::number(orderNo);
        EXPECT_EQ(Query(QStringLiteral("select ifnull(ContactPerson, '-') from SaleOrder where OrderNo = ") +
                        number),
                  c.hint == std::string_view("SaveHint_DataNotFound") ? QString() : QStringLiteral("-"));
        EXPECT_EQ(
            Query(QStringLiteral("select group_concat(SerialNo || ':' || Quantity, ' ') from (select * from "
                                 "SaleOrderDetail where OrderNo = %1 order by SerialNo)")
                      .arg(orderNo)),
            QStringLiteral("1:1 2:2"));
    }
}

TEST_F(OrderSave, RequiredFieldsAreCheckedBeforeAnythingIsWritten)
{
    StopClock("2026-12-14 10:00:00");
    const struct {
        const char *name;
        std::function<void(TOrderEdit &)> spoil;
    } cases[] = {
        {"no customer (a reference key of 0)",
         [](TOrderEdit &e) {
             e.master.Edit();
             e.master.FieldByName(u"CustomerNo").SetAsInteger(0);
             e.master.Post();
         }},
        {"no warehouse (Null)",
         [](TOrderEdit &e) {
             e.master.Edit();
             e.master.FieldByName(u"WarehouseNo").Clear();
             e.master.Post();
         }},
        {"no order date",
         [](TOrderEdit &e) {
             e.master.Edit();
             e.master.FieldByName(u"OrderDate").Clear();
             e.master.Post();
         }},
        {"a row without goods",
         [](TOrderEdit &e) {
             e.detail.Last();
             e.detail.Edit();
             e.detail.FieldByName(u"GoodsNo").Clear();
             e.detail.Post();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderEdit edit;
        NewGoodsOrder(edit, "frmSaleOrder");
        c.spoil(edit);
        qint64 orderNo = -1;
        EXPECT_EQ(edit.Save(*methods, code, orderNo), hint("SaveHint_RequiredFieldIsEmpty"));
        EXPECT_EQ(orderNo, 0);
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SaleOrder where OrderNo > 2612140000")), 0);
    EXPECT_EQ(Count(QStringLiteral(
                  "select count(*) from SaleOrderDetail where OrderNo > 2612140000 or OrderNo is null")),
              0);
    // The refusals used no number.
    EXPECT_EQ(SaveNew("frmSaleOrder"), 2612140001);
}

TEST_F(OrderSave, AMonthlyOrderIsRefusedWhenTheModuleHasAnotherOfItsYearAndMonth)
{
    StopClock("2026-12-14 10:00:00");
    const int32_t salary = no("frmEmployeeSalaryOrder");
    // The demo's payroll 2406100001 is May 2024; it counts as unaudited here so that it can
    // be changed.
    db().Run(QStringLiteral("update EmployeeSalaryOrder set AuditFlag = 0"));
    const auto payroll = [&](int year, int month) {
        Tick();
        TOrderEdit edit;
        edit.Load(*methods, code, salary, 0);
        edit.master.Append();
        Stamp(*methods, edit);
        edit.master.FieldByName(u"OrderDate").SetAsDateTime(TDateTimeValue::fromDateTime(2026, 12, 14));
        edit.master.FieldByName(u"BusinessYear").SetAsInteger(year);
        edit.master.FieldByName(u"BusinessMonth").SetAsInteger(month);
        edit.master.Post();
        edit.detail.Append();
        edit.detail.FieldByName(u"SerialNo").SetAsInteger(1);
        edit.detail.FieldByName(u"EmployeeNo").SetAsInteger(2);
        if (TField *account = edit.detail.FindField(u"AccountNo"))
            account->SetAsInteger(2);
        edit.detail.FieldByName(u"Amount").SetAsCurrency(TCurrency::fromInt(100));
        edit.detail.Post();
        qint64 orderNo = 0;
        const qint32 result = edit.Save(*methods, code, orderNo);
        return std::make_pair(result, orderNo);
    };
    EXPECT_EQ(payroll(2024, 5).first, hint("SaveHint_SameYearMonthOrderExists"));
    const auto june = payroll(2024, 6);
    EXPECT_EQ(june, std::make_pair(qint32(0), qint64(2612140001)));
    EXPECT_EQ(payroll(2024, 6).first, hint("SaveHint_SameYearMonthOrderExists"));
    EXPECT_EQ(payroll(2025, 5).second, 2612140002);

    // A change of an order keeps its own month; moved onto another order's month it is refused.
    TOrderEdit may;
    may.Load(*methods, code, salary, 2406100001);
    may.master.Edit();
    may.master.FieldByName(u"Remark").SetAsString(QStringLiteral("五月工资（改）"));
    may.master.Post();
    qint64 orderNo = 0;
    EXPECT_EQ(may.Save(*methods, code, orderNo), 0);
    TOrderEdit moved;
    moved.Load(*methods, code, salary, june.second);
    moved.master.Edit();
    moved.master.FieldByName(u"BusinessMonth").SetAsInteger(5);
    moved.master.Post();
    EXPECT_EQ(moved.Save(*methods, code, orderNo), hint("SaveHint_SameYearMonthOrderExists"));
    EXPECT_EQ(Query(QStringLiteral("select BusinessMonth from EmployeeSalaryOrder where OrderNo = %1")
                        .arg(june.second)),
              QStringLiteral("6"));
}

// ---- detail rows ---------------------------------------------------------------------------

TEST_F(OrderSave, DetailRowsAreMatchedBySerialNumberAndOnlyTheRowsWrittenAreStamped)
{
    StopClock("2026-12-14 10:00:00");
    const qint64 orderNo = SaveNew("frmSaleOrder", 3);
    const qint64 otherNo = SaveNew("frmSaleOrder", 1);
    StopClock("2026-12-14 11:30:00");
    TOrderEdit edit;
    edit.Load(*methods, code, no("frmSaleOrder"), orderNo);
    ASSERT_EQ(edit.detail.RecordCount(), 3);
    ASSERT_TRUE(edit.detail.Locate(QStringLiteral("SerialNo"), 1));
    edit.detail.Edit();
    edit.detail.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(7));
    edit.detail.Post();
    ASSERT_TRUE(edit.detail.Locate(QStringLiteral("SerialNo"), 2));
    edit.detail.Delete();
    AddRow(edit, 4, 4);
    // A row naming another order is still a row of this one.
    edit.detail.Edit();
    edit.detail.FieldByName(u"OrderNo").SetAsLargeInt(otherNo);
    edit.detail.Post();
    // Reference columns (the goods' name) are read, never written.
    ASSERT_TRUE(edit.detail.Locate(QStringLiteral("SerialNo"), 3));
    if (TField *name = edit.detail.FindField(u"GoodsName")) {
        edit.detail.Edit();
        name->SetAsString(QStringLiteral("改过的名称"));
        edit.detail.Post();
    }

    qint64 answered = 0;
    ASSERT_EQ(edit.Save(*methods, code, answered), 0);
    EXPECT_EQ(answered, orderNo);
    EXPECT_EQ(Query(QStringLiteral(
                        "select group_concat(SerialNo || ':' || Quantity || ':' || EditDate, ' | ') from "
                        "(select * from SaleOrderDetail where OrderNo = %1 order by SerialNo)")
                        .arg(orderNo)),
              QStringLiteral("1:7:2026-12-14 11:30:00.000 | 3:3:2026-12-14 10:00:01.000 | 4:4:2026-12-14 11:30:00.000"));
    EXPECT_EQ(
        Query(QStringLiteral("select group_concat(SerialNo, ' ') from SaleOrderDetail where OrderNo = %1")
                  .arg(otherNo)),
        QStringLiteral("1"));
    EXPECT_EQ(Query(QStringLiteral("select EditDate from SaleOrder where OrderNo = %1").arg(orderNo)),
              QStringLiteral("2026-12-14 11:30:00.000"));
}

TEST_F(OrderSave, TheAuditStateAndPrintedCountAClientSendsAreNotStored)
{
    StopClock("2026-12-14 10:00:00");
    TOrderEdit edit;
    NewGoodsOrder(edit, "frmSaleOrder");
    edit.master.Edit();
    edit.master.FieldByName(u"AuditFlag").SetAsBoolean(true);
    edit.master.FieldByName(u"AuditorNo").SetAsInteger(2);
    edit.master.FieldByName(u"PrintedCount").SetAsInteger(9);
    edit.master.Post();
    // Nor the cost a row keeps of what its audit moved: the audit's own figure.
    edit.detail.First();
    edit.detail.Edit();
    edit.detail.FieldByName(u"CostAmount").SetAsCurrency(TCurrency::fromInt(1));
    edit.detail.Post();
    qint64 orderNo = 0;
    ASSERT_EQ(edit.Save(*methods, code, orderNo), 0);
    const QString number = QString::number(orderNo);
    EXPECT_EQ(Query(QStringLiteral("select AuditFlag || ':' || ifnull(AuditorNo, '-') || ':' || PrintedCount "
                                   "from SaleOrder where OrderNo = ") +
                    number),
              QStringLiteral("0:-:0"));
    EXPECT_EQ(Query(QStringLiteral("select count(CostAmount) from SaleOrderDetail where OrderNo = ") + number),
              QStringLiteral("0"));

    // Nor on a change of the order.
    TOrderEdit again;
    again.Load(*methods, code, no("frmSaleOrder"), orderNo);
    again.master.Edit();
    again.master.FieldByName(u"AuditFlag").SetAsBoolean(true);
    again.master.FieldByName(u"PrintedCount").SetAsInteger(9);
    again.master.FieldByName(u"ContactPerson").SetAsString(QStringLiteral("周立"));
    again.master.Post();
    again.detail.First();
    again.detail.Edit();
    again.detail.FieldByName(u"CostAmount").SetAsCurrency(TCurrency::fromInt(2));
    again.detail.Post();
    ASSERT_EQ(again.Save(*methods, code, orderNo), 0);
    EXPECT_EQ(Query(QStringLiteral("select count(CostAmount) from SaleOrderDetail where OrderNo = ") + number),
              QStringLiteral("0"));
    EXPECT_EQ(Query(QStringLiteral("select AuditFlag || ':' || PrintedCount || ':' || ContactPerson "
                                   "from SaleOrder where OrderNo = ") +
                    number),
              QStringLiteral("0:0:周立"));
}

// ---- receipts ------------------------------------------------------------------------------

TEST_F(OrderSave, TheSameRequestTwiceIsOneSaveAnsweredAlike)
{
    StopClock("2026-12-14 10:00:00");
    TOrderEdit fresh;
    NewGoodsOrder(fresh, "frmSaleOrder", 3);
    const TOrderSaveRequest request = fresh.Request();
    // Every attempt of one call carries the identity the client gave it.
    const auto send = [&](const TOrderSaveRequest &r, qint64 &orderNo, const char *identity = "save 1") {
        const TServerMethodsBase::TRequestIdentityScope attempt{QByteArray(identity)};
        qint32 version = 653;
        return methods->InterfaceApplyUpdateOrder(version, code, r.ModuleNo, r.MasterOriginal, r.Master,
                                                  r.DetailOriginal, r.Detail, orderNo);
    };
    qint64 first = 0, second = 0;
    ASSERT_EQ(send(request, first), 0);
    StopClock("2026-12-14 10:00:07"); // the retry comes later; it must not matter
    ASSERT_EQ(send(request, second), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SaleOrder where OrderNo > 2612140000")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SaleOrderDetail where OrderNo = %1").arg(first)), 3);
    // The same packets as a new request (a clerk's second new order alike): a second order.
    qint64 another = 0;
    ASSERT_EQ(send(request, another, "save 2"), 0);
    EXPECT_GT(another, first);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SaleOrder where OrderNo > 2612140000")), 2);

    // A change of an existing order: the retry is answered as the first attempt was, not as a
    // save of an order someone changed since.
    TOrderEdit edit;
    edit.Load(*methods, code, no("frmSaleOrder"), first);
    edit.master.Edit();
    edit.master.FieldByName(u"ContactPerson").SetAsString(QStringLiteral("李四"));
    edit.master.Post();
    const TOrderSaveRequest change = edit.Request();
    ASSERT_EQ(send(change, second, "change"), 0);
    EXPECT_EQ(send(change, second, "change"), 0);
    EXPECT_EQ(second, first);
    // Another request from the same stale state is a conflict.
    edit.master.Edit();
    edit.master.FieldByName(u"ContactPerson").SetAsString(QStringLiteral("王五"));
    edit.master.Post();
    EXPECT_EQ(edit.Save(*methods, code, second), hint("SaveHint_EditByOthers"));
    EXPECT_EQ(Query(QStringLiteral("select ContactPerson from SaleOrder where OrderNo = %1").arg(first)),
              QStringLiteral("李四"));
}

// ---- deleting ------------------------------------------------------------------------------

TEST_F(OrderSave, DeletingAnOrderChecksTheRightTheAuditAndLaterOrders)
{
    StopClock("2026-12-14 10:00:00");
    const qint64 open = SaveNew("frmSaleOrder");
    const struct {
        const char *name;
        const char *module;
        int employee;
        qint64 orderNo;
        const char *hint;
        const char *useModule; // the later order's module and number named in the answer
        const char *usedKey;
    } cases[] = {
        {"an employee without the delete right", "frmSaleOrder", 5, open, "RightHint_NoOperationRight",
         nullptr, ""},
        {"an employee unknown to the account set", "frmSaleOrder", 999, open, "RightHint_NoOperationRight",
         nullptr, ""},
        {"a module that allows no deletion", "frmAllocateInOrder", 1, 2406050001,
         "RightHint_NoOperationRight", nullptr, ""},
        {"an audited order", "frmSaleOrder", 2, 2406120001, "AuditHint_AlreadyAudited", nullptr, ""},
        {"an order a later one was made from", "frmSalePlanOrder", 1, 2406100001,
         "OrderHint_UsedByAnotherOrder", "frmSaleOrder", "2406120001"},
        {"an order that is not there", "frmSaleOrder", 1, 2612149999, "SaveHint_DataNotFound", nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sale plan order counts as unaudited here, so that only the later order stops it.
        db().Run(QStringLiteral("update SalePlanOrder set AuditFlag = 0"));
        qint32 useModule = -1;
        QString usedKey;
        EXPECT_EQ(Delete(c.module, c.employee, c.orderNo, &useModule, &usedKey), hint(c.hint));
        EXPECT_EQ(useModule, c.useModule ? no(c.useModule) : 0);
        EXPECT_EQ(usedKey, QString::fromLatin1(c.usedKey));
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SaleOrder where OrderNo = %1").arg(open)), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SalePlanOrder where OrderNo = 2406100001")), 1);
}

TEST_F(OrderSave, ADeletedOrderTakesItsRowsStepsAndReceiptsWithIt)
{
    StopClock("2026-12-14 10:00:00");
    TOrderEdit edit;
    NewGoodsOrder(edit, "frmSalePlanOrder", 3);
    const TOrderSaveRequest request = edit.Request();
    qint64 orderNo = 0;
    qint32 version = 653;
    ASSERT_EQ(methods->InterfaceApplyUpdateOrder(version, code, request.ModuleNo, request.MasterOriginal,
                                                 request.Master, request.DetailOriginal, request.Detail,
                                                 orderNo),
              0);
    const qint64 kept = SaveNew("frmSalePlanOrder");
    // Approval steps of both orders (the module's steps table is shared by the modules).
    db().Run(
        QStringLiteral("insert into OrderAuditProcedure (ModuleNo, OrderNo, SerialNo, AuditorNo, AuditFlag) "
                       "values (?, ?, 1, 2, 0), (?, ?, 1, 2, 0)"),
        {qint64(no("frmSalePlanOrder")), orderNo, qint64(no("frmSalePlanOrder")), kept});

    EXPECT_EQ(Delete("frmSalePlanOrder", 1, orderNo), 0);
    const QString number = QString::number(orderNo);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SalePlanOrder where OrderNo = ") + number), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SalePlanOrderDetail where OrderNo = ") + number), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from OrderAuditProcedure where OrderNo = ") + number), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from %1 where OrderNo = %2")
                        .arg(TOrderSave::ReceiptTable(), number)),
              0);
    // The other order keeps everything.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SalePlanOrderDetail where OrderNo = %1").arg(kept)),
              2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from OrderAuditProcedure where OrderNo = %1").arg(kept)),
              1);
    // Removed for synchronisation.
    EXPECT_EQ(
        Count(QStringLiteral(
                  "select count(*) from ServerDeletionLog where TableName = 'SalePlanOrder' and Key1 = ") +
              number),
        1);
    // Sent again, the same request is a new save (its receipt went with the order): a new number.
    qint64 again = 0;
    ASSERT_EQ(methods->InterfaceApplyUpdateOrder(version, code, request.ModuleNo, request.MasterOriginal,
                                                 request.Master, request.DetailOriginal, request.Detail,
                                                 again),
              0);
    EXPECT_GT(again, kept);
}

TEST_F(OrderSave, ADeleteOrAPrintCountBrokenInsideLeavesTheOrderAsItWas)
{
    StopClock("2026-12-14 10:00:00");
    const qint64 orderNo = SaveNew("frmSaleOrder");
    const QString state = QStringLiteral("select count(*) || ':' || ifnull(max(PrintedCount), '-') || ':' || "
                                         "(select count(*) from SaleOrderDetail where OrderNo = %1) "
                                         "from SaleOrder where OrderNo = %1")
                              .arg(orderNo);
    ASSERT_EQ(Query(state), QStringLiteral("1:0:2"));
    qint32 version = 653, useModule = 0;
    QString usedKey;
    methods->WriteFault().Arm(TWriteFault::TKind::Fail);
    EXPECT_THROW(methods->ServerDeleteOrder(version, code, no("frmSaleOrder"), 1, QString::number(orderNo),
                                            useModule, usedKey),
                 EServerError);
    EXPECT_EQ(Query(state), QStringLiteral("1:0:2"));
    methods->WriteFault().Arm(TWriteFault::TKind::Fail);
    EXPECT_THROW(methods->ServerIncPrintedCount(version, code, no("frmSaleOrder"), orderNo), EServerError);
    EXPECT_EQ(Query(state), QStringLiteral("1:0:2"));
    // Each arming breaks one call: the next ones run.
    methods->ServerIncPrintedCount(version, code, no("frmSaleOrder"), orderNo);
    EXPECT_EQ(Query(state), QStringLiteral("1:1:2"));
    EXPECT_EQ(Delete("frmSaleOrder", 1, orderNo), 0);
    EXPECT_EQ(Query(state), QStringLiteral("0:-:0"));
}

// ---- printed count, web port, hosted ---------------------------------------------------------

TEST_F(OrderSave, PrintingCountsOnTheOrderAndStampsIt)
{
    StopClock("2026-12-14 10:00:00");
    qint32 version = 653;
    // 2406120001 was printed once.
    methods->ServerIncPrintedCount(version, code, no("frmSaleOrder"), 2406120001);
    methods->ServerIncPrintedCount(version, code, no("frmSaleOrder"), 2406120001);
    EXPECT_EQ(Query(QStringLiteral(
                  "select PrintedCount || ' ' || EditDate from SaleOrder where OrderNo = 2406120001")),
              QStringLiteral("3 2026-12-14 10:00:00.001")) << "two prints in one second, stamped apart";
    const qint64 fresh = SaveNew("frmSaleOrder");
    methods->ServerIncPrintedCount(version, code, no("frmSaleOrder"), fresh);
    EXPECT_EQ(Query(QStringLiteral("select PrintedCount from SaleOrder where OrderNo = %1").arg(fresh)),
              QStringLiteral("1"));
    EXPECT_EQ(Query(QStringLiteral("select PrintedCount from SaleOrder where OrderNo = 2406180001")),
              QStringLiteral("0"));
    EXPECT_THROW(methods->ServerIncPrintedCount(version, code, no("frmGoods"), 1), EServerError);
}

// ---- open quantities --------------------------------------------------------------------------

TEST_F(OrderSave, OpenQuantitiesFollowTheQuantitiesSavedAndKeepWhatWasFinished)
{
    // The waiting sales order of Beijing Youpin: G007 7/7..10 x20 and G008 2/8..10 x15, all
    // open (125); a later delivery has finished 8 of row 2.
    constexpr qint64 plan = 2406180001;
    const int32_t module = no("frmSalePlanOrder");
    db().Run(QStringLiteral("update SalePlanOrderDetail set FinishQuantity = 8, UnFinishQuantity = 12 "
                            "where OrderNo = ? and SerialNo = 2"),
             {plan});
    db().Run(QStringLiteral("update SalePlanOrder set SumFinishQuantity = 8, SumUnFinishQuantity = 117, "
                            "WarehouseNo = 1 where OrderNo = ?"),
             {plan});
    StopClock("2026-12-14 11:30:00");
    TOrderEdit edit;
    edit.Load(*methods, code, module, plan);
    ASSERT_EQ(edit.detail.RecordCount(), 7);
    const struct {
        int serial;
        int quantity;
    } edits[] = {
        {1, 25}, // more ordered: all of it is open
        {2, 6},  // less ordered than was delivered: nothing open, the row is finished
    };
    for (const auto &e : edits) {
        ASSERT_TRUE(edit.detail.Locate(QStringLiteral("SerialNo"), e.serial));
        edit.detail.Edit();
        edit.detail.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(e.quantity));
        edit.detail.Post();
    }
    AddRow(edit, 8, 4); // a new row: all of it is open
    qint64 answered = 0;
    ASSERT_EQ(edit.Save(*methods, code, answered), 0);

    // Rows nobody changed keep their values and their stamp.
    EXPECT_EQ(Query(QStringLiteral("select group_concat(SerialNo || ':' || Quantity || ':' || "
                                   "ifnull(FinishQuantity, '-') || ':' || UnFinishQuantity || ':' || "
                                   "DetailQuantityFinishFlag || ':' || EditDate, ' | ') from "
                                   "(select * from SalePlanOrderDetail where OrderNo = %1 order by SerialNo)")
                        .arg(plan)),
              QStringLiteral("1:25:0:25:0:2026-12-14 11:30:00.000 | 2:6:8:0:1:2026-12-14 11:30:00.000 | "
                             "3:20:0:20:0:2024-06-20 18:00:00 | 4:20:0:20:0:2024-06-20 18:00:00 | "
                             "5:15:0:15:0:2024-06-20 18:00:00 | 6:15:0:15:0:2024-06-20 18:00:00 | "
                             "7:15:0:15:0:2024-06-20 18:00:00 | 8:4:-:4:0:2026-12-14 11:30:00.000"));
    // 25 + 0 + 20 + 20 + 15 + 15 + 15 + 4
    EXPECT_EQ(Query(QStringLiteral("select SumUnFinishQuantity from SalePlanOrder where OrderNo = %1").arg(plan)),
              QStringLiteral("114"));

    // Its audit books what is still to go out from the open quantities saved.
    db().Run(QStringLiteral("update OrderAuditProcedure set AuditFlag = 1 where ModuleNo = ? and OrderNo = ?"),
             {module, plan});
    qint32 version = 653, useModule = 0;
    QString key, field;
    TRpcPacket changed;
    ASSERT_EQ(methods->InterfaceAuditOrder(version, code, module, plan, 1, true, useModule, key, field, changed), 0);
    EXPECT_EQ(Query(QStringLiteral("select group_concat(SizeNo || ':' || WillOffQuantity, ' ') from (select * "
                                   "from Inventory where WarehouseNo = 1 and GoodsNo = 7 and ColorNo = 7 "
                                   "and SizeNo in (7, 8) order by SizeNo)")),
              QStringLiteral("7:25 8:0"));
}

TEST(OrderServerSettings, TheWebPortAndTheHostedAnswerFollowTheConfiguration)
{
    QTemporaryDir dir;
    const struct {
        qint32 port;
        bool hosted;
    } cases[] = {{0, false}, {8123, true}};
    for (const auto &c : cases) {
        TAppServerConfig config;
        config.dataFolder = dir.path();
        config.createDemo = false;
        config.httpPortNo = c.port;
        config.hosted = c.hosted;
        TAppServerMethods methods(config);
        qint32 version = 1;
        EXPECT_EQ(methods.ServerGetHttpPortNo(version), c.port);
        EXPECT_EQ(methods.ServerIsOnTesmoraCloud(), c.hosted);
    }
}

// An order saved with its log line: the line (head, the stored order's number, tail) is written
// in the save's transaction only when the save applied; a refused save writes none, a resend
// answered from the receipt of the first writes no second line, and a save without a line
// (head and tail empty) writes none.
TEST_F(OrderSave, TheLogLineTravellingWithASaveIsWrittenOnlyWhenTheSaveApplied)
{
    StopClock("2026-12-14 10:00:00");
    const auto lines = [&](const QString &content) {
        return Count(QStringLiteral("select count(*) from ServerOperationLog where OperationContent = '%1' and "
                                    "EmployeeNo = 1 and ModuleNo = %2")
                         .arg(content)
                         .arg(no("frmSaleOrder")));
    };
    const auto saveWithLog = [&](TOrderEdit &edit, const QString &head, const QString &tail, qint64 &orderNo) {
        const TOrderSaveRequest r = edit.Request();
        qint32 version = 653;
        orderNo = 0;
        return methods->InterfaceApplyUpdateOrderWithLog(version, code, r.ModuleNo, r.MasterOriginal, r.Master,
                                                         r.DetailOriginal, r.Detail, orderNo, 1, head, tail);
    };
    const QString head = QStringLiteral("新增【销售出库单: "), tail = QStringLiteral("】");

    // A new order: its number is known only on the server, and the line carries it.
    TOrderEdit added;
    NewGoodsOrder(added, "frmSaleOrder", 2);
    qint64 orderNo = 0;
    {
        const TServerMethodsBase::TRequestIdentityScope attempt{QByteArray(16, 'a')};
        ASSERT_EQ(saveWithLog(added, head, tail, orderNo), 0);
    }
    ASSERT_GT(orderNo, 0);
    const QString line = head + QString::number(orderNo) + tail;
    EXPECT_EQ(lines(line), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SaleOrderDetail where OrderNo = %1").arg(orderNo)), 2);

    // The same request resent (its identity again) is answered from the first: no second line.
    {
        const TServerMethodsBase::TRequestIdentityScope attempt{QByteArray(16, 'a')};
        qint64 again = 0;
        ASSERT_EQ(saveWithLog(added, head, tail, again), 0);
        EXPECT_EQ(again, orderNo);
    }
    EXPECT_EQ(lines(line), 1);

    // Refused (someone saved the order since it was loaded): nothing stored, no line.
    TOrderEdit edited;
    edited.Load(*methods, code, no("frmSaleOrder"), orderNo);
    edited.master.Edit();
    edited.master.FieldByName(u"ContactPerson").SetAsString(QStringLiteral("拒绝"));
    edited.master.Post();
    db().Run(QStringLiteral("update SaleOrder set EditDate = '2026-12-14 09:00:00' where OrderNo = %1").arg(orderNo));
    const QString editLine = QStringLiteral("修改【销售出库单: ") + QString::number(orderNo) + tail;
    qint64 answered = -1;
    EXPECT_EQ(saveWithLog(edited, QStringLiteral("修改【销售出库单: "), tail, answered), hint("SaveHint_EditByOthers"));
    EXPECT_EQ(lines(editLine), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from SaleOrder where ContactPerson = '拒绝'")), 0);

    // Without head and tail the save writes no line at all.
    const qint64 before = Count(QStringLiteral("select count(*) from ServerOperationLog"));
    TOrderEdit quiet;
    NewGoodsOrder(quiet, "frmSaleOrder", 1);
    qint64 quietNo = 0;
    ASSERT_EQ(saveWithLog(quiet, QString(), QString(), quietNo), 0);
    EXPECT_GT(quietNo, orderNo);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from ServerOperationLog")), before);
}
