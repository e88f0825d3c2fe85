// Every writing call through the real call layer when the answer of its first attempt is
// lost after the stand-in committed it: the reply dropped with the connection, or the
// reply dropped and the stand-in killed and started again on the same folder before the
// second attempt. The second attempt is the same request, first on a new connection, so the
// stand-in answers it from the receipt the first one left: the call is applied once, and
// answered as applied, with no box. The cases run in one sequence per way of losing the
// answer, on the demo company: each starts from what the one before left, and its expected
// figures come from the seed. Besides: the same request made again on its own connection (a
// second print, a second log line, an audit after an unaudit) is applied again, and a
// base-data save sent again is answered from its receipt until its record is deleted.
#include "platform/passwordhash.h"
#include "platform/rpc/rpcwait.h"
#include "server/accountsetcalls.h"
#include "server/approvalcalls.h"
#include "server/basedatacalls.h"
#include "server/ordercalls.h"
#include "server/planningcalls.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/support/sqlitefile.h"

#include <functional>

using namespace DataMethodsRig;

namespace {

constexpr qint64 OpenSaleOrder = 2406180001;    // not audited, printed 0 times
constexpr qint64 PrintedSaleOrder = 2406120001; // audited, printed once
constexpr qint64 OtherOpenSaleOrder = 2406180002;
constexpr qint64 FourSteps = 2406170001;        // transfer: steps 1, 2 approved; the administrator's step 3 next
constexpr qint64 AuditedPlanOrder = 2406100001; // an audited sale plan
constexpr qint64 UnplannedManufactureOrder = 2406140001; // audited, not planned yet
constexpr int Admin = 1, Wang = 2, LiMei = 3;

enum class TLoss { DropReply, KilledAfterCommit };

// Before the second attempt of the next call, kills the stand-in (its answer to the first
// attempt was dropped after the commit) and starts it again on the same folder and port.
class TKillBeforeSecondAttempt final : public TRpcWaitObserver {
public:
    explicit TKillBeforeSecondAttempt(TAppServerProcess &server) : m_server(server) { SetRpcWaitObserver(this); }
    ~TKillBeforeSecondAttempt() override { SetRpcWaitObserver(nullptr); }
    void Arm()
    {
        m_attempts = 0;
        m_armed = true;
    }
    void CallBegins() override
    {
        if (!m_armed || ++m_attempts < 2)
            return;
        m_armed = false;
        m_server.Kill();
        m_server.Restart();
        ++restarts;
    }
    bool StillWaiting(const TRpcWaitState &) override { return true; }
    int restarts = 0;

private:
    TAppServerProcess &m_server;
    bool m_armed = false;
    int m_attempts = 0;
};

struct TCase {
    const char *name;
    const char *method;                 // the call whose answer is lost
    std::function<QString()> call;      // its answer as the caller reads it
    QString answer;
    std::function<QString()> stored;    // what the stand-in holds of it
    QString before;
    QString after;
};

class WriteReceipts : public ::testing::TestWithParam<TLoss> {
protected:
    void SetUp() override
    {
        client = std::make_unique<TDemoClient>();
        client->Open();
        if (HasFatalFailure())
            return;
        killer = std::make_unique<TKillBeforeSecondAttempt>(client->server);
    }
    void TearDown() override
    {
        killer.reset();
        client.reset();
    }
    QString Query(const QString &sql) const
    {
        return QueryOnDatabaseFile(QDir(client->server.DataFolder())
                                       .filePath(QStringLiteral("accountset-%1.sqlite").arg(client->context.UserDatabaseCode)),
                                   sql);
    }
    QString Registry(const QString &sql) const
    {
        return QueryOnDatabaseFile(QDir(client->server.DataFolder()).filePath(QStringLiteral("registry.sqlite")), sql);
    }
    int Module(const char *code) const { return client->ModuleNo(QString::fromLatin1(code)); }
    // The answer of one call whose first answer is lost as the parameter says.
    QString Lose(const TCase &c)
    {
        client->server.Command(QStringLiteral("drop-reply ") + QString::fromLatin1(c.method));
        if (GetParam() == TLoss::KilledAfterCommit)
            killer->Arm();
        const int restarts = killer->restarts;
        const QString answer = c.call();
        if (GetParam() == TLoss::KilledAfterCommit)
            EXPECT_EQ(killer->restarts, restarts + 1) << "the first attempt's answer was lost";
        return answer;
    }
    int ApprovalRecords()
    {
        TClientDataSet records;
        CallInterfaceGetOrderAuditProcedureRecordData(client->context, records, Module("frmTransferAccountOrder"),
                                                      FourSteps);
        return records.Active() ? records.RecordCount() : -1;
    }

    std::unique_ptr<TDemoClient> client;
    std::unique_ptr<TKillBeforeSecondAttempt> killer;
};

} // namespace

TEST_P(WriteReceipts, EveryWriteIsAppliedOnceAndAnsweredAsApplied)
{
    ASSERT_GT(client->context.UserDatabaseCode, 0);
    TServerCallContext &cx = client->context;
    const int sale = Module("frmSaleOrder");
    const int plan = Module("frmSalePlanOrder");
    const int suppliers = Module("frmSupplier");
    const int rights = Module("frmEmployeeModuleRight");
    const int goods = Module("frmGoods");
    const int transfer = Module("frmTransferAccountOrder");
    const QString lastEmployee = SeedRows(QStringLiteral("Employee")).back().value(QStringLiteral("EmployeeNo"));
    qint64 supplierMax = 0;
    for (const auto &row : SeedRows(QStringLiteral("Supplier")))
        supplierMax = std::max(supplierMax, row.value(QStringLiteral("SupplierNo")).toLongLong());
    const QString newSupplier = QString::number(supplierMax + 1);
    int controlled = 0;
    for (const auto &m : client->md.Modules.Items())
        controlled += m->ModuleNo > 9999 && m->RightControlEnabled ? 1 : 0;
    // What the cases start from besides the seed: the abandon flag needs an audited plan whose
    // quantity is still open, the audit of the open sale order the stock of its one row
    // (warehouse 1, goods 2, colour 1, size 2, quantity 2), and the rights rows are added for
    // an employee who has none.
    ExecOnDatabaseFile(QDir(client->server.DataFolder())
                           .filePath(QStringLiteral("accountset-%1.sqlite").arg(cx.UserDatabaseCode)),
                       QStringLiteral("update SalePlanOrder set QuantityFinishFlag=0, QuantityAbandonFinishFlag=0 "
                                      "where OrderNo=%1;"
                                      "insert into Inventory (WarehouseNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                                      "values (1, 2, 1, 2, 10);"
                                      "delete from EmployeeModuleRight where EmployeeNo=%2;"
                                      "update Employee set Password='' where EmployeeNo=%3")
                           .arg(AuditedPlanOrder)
                           .arg(lastEmployee)
                           .arg(Admin));
    const auto auditAnswer = [&](qint64 orderNo, bool audit) {
        qint32 useModule = 0;
        QString key, field;
        TPacketVariant changed;
        return QString::number(CallInterfaceAuditOrder(cx, sale, orderNo, Admin, audit, useModule, key, field, changed));
    };
    const auto orderColumn = [&](const char *column, qint64 orderNo) {
        return Query(QStringLiteral("select ifnull(%1, 0) from SaleOrder where OrderNo=%2")
                         .arg(QLatin1StringView(column))
                         .arg(orderNo));
    };
    // An MRP run of the unplanned manufacture order makes one result row per material of its
    // goods' bills of materials.
    const QString mrpMaterials = Query(
        QStringLiteral("select count(distinct c.MaterialNo) from GoodsComponent c where c.GoodsNo in "
                       "(select GoodsNo from GoodsManufactureOrderDetail where OrderNo=%1)")
            .arg(UnplannedManufactureOrder));
    const QString enabledWhere =
        QStringLiteral("EmployeeNo=%1 and ModuleNo=(select min(ModuleNo) from EmployeeModuleRight where EmployeeNo=%1)")
            .arg(lastEmployee);

    const std::vector<TCase> cases{
        {"a column added", "ServerModuleTableAddField",
         [&] { return QString::number(CallServerModuleTableAddField(cx, goods, 1, QStringLiteral("Specification"))); },
         QStringLiteral("1"),
         [&] { return Query(QStringLiteral("select count(*) from pragma_table_info('Goods') where name='Specification'")); },
         QStringLiteral("0"), QStringLiteral("1")},
        {"a new base-data record", "SaveBaseData",
         [&] {
             TClientDataSet row;
             CallInterfaceGetModuleTableData(cx, row, suppliers, QStringLiteral("0=1"));
             row.Append();
             row.FieldByName(QStringLiteral("SupplierCode")).SetAsString(QStringLiteral("77"));
             row.FieldByName(QStringLiteral("SupplierName")).SetAsString(QStringLiteral("收据供应商"));
             row.Post();
             QString key, another;
             const qint32 r = CallSaveBaseData(cx, suppliers, TPacketVariant(), row, key, another);
             return QStringLiteral("%1 key %2").arg(r).arg(key);
         },
         QStringLiteral("0 key ") + newSupplier,
         [&] { return Query(QStringLiteral("select group_concat(SupplierNo) from Supplier where SupplierCode='77'")); },
         QString(), newSupplier},
        {"a base-data record deleted", "InterfaceDeleteBaseData",
         [&] {
             qint32 useModule = 0;
             QString usedKey;
             return QString::number(CallInterfaceDeleteBaseData(cx, suppliers, newSupplier, useModule, usedKey));
         },
         QStringLiteral("0"),
         [&] { return Query(QStringLiteral("select count(*) from Supplier where SupplierCode='77'")); },
         QStringLiteral("1"), QStringLiteral("0")},
        {"a print counted", "ServerIncPrintedCount",
         [&] {
             CallServerIncPrintedCount(cx, sale, PrintedSaleOrder);
             return QString();
         },
         QString(), [&] { return orderColumn("PrintedCount", PrintedSaleOrder); }, QStringLiteral("1"),
         QStringLiteral("2")},
        {"an operation logged", "ServerSaveOperationLog",
         [&] { return QString::number(CallServerSaveOperationLog(cx, sale, Admin, QStringLiteral("收据日志"))); },
         QStringLiteral("0"),
         [&] { return Query(QStringLiteral("select count(*) from ServerOperationLog where OperationContent='收据日志'")); },
         QStringLiteral("0"), QStringLiteral("1")},
        {"an audit", "InterfaceAuditOrder", [&] { return auditAnswer(OpenSaleOrder, true); }, QStringLiteral("0"),
         [&] { return orderColumn("AuditFlag", OpenSaleOrder); }, QStringLiteral("0"), QStringLiteral("1")},
        {"an unaudit", "InterfaceAuditOrder", [&] { return auditAnswer(OpenSaleOrder, false); }, QStringLiteral("0"),
         [&] { return orderColumn("AuditFlag", OpenSaleOrder); }, QStringLiteral("1"), QStringLiteral("0")},
        {"an order deleted", "ServerDeleteOrder",
         [&] {
             qint32 useModule = 0;
             QString key;
             return QString::number(
                 CallServerDeleteOrder(cx, sale, Admin, QString::number(OtherOpenSaleOrder), useModule, key));
         },
         QStringLiteral("0"),
         [&] { return Query(QStringLiteral("select count(*) from SaleOrder where OrderNo=%1").arg(OtherOpenSaleOrder)); },
         QStringLiteral("1"), QStringLiteral("0")},
        {"an approval step approved", "InterfaceOrderAuditProcedure_Approve",
         [&] {
             return QString::number(
                 CallInterfaceOrderAuditProcedure_Approve(cx, transfer, FourSteps, Admin, QStringLiteral("同意")));
         },
         QStringLiteral("0"), [&] { return QString::number(ApprovalRecords()); }, QStringLiteral("2"),
         QStringLiteral("3")},
        {"an approval step rejected", "InterfaceOrderAuditProcedure_Reject",
         [&] {
             return QString::number(
                 CallInterfaceOrderAuditProcedure_Reject(cx, transfer, FourSteps, Wang, QStringLiteral("不同意")));
         },
         QStringLiteral("0"), [&] { return QString::number(ApprovalRecords()); }, QStringLiteral("3"),
         QStringLiteral("4")},
        {"an approval withdrawn", "InterfaceOrderAuditProcedure_CancelApprove",
         [&] { return QString::number(CallInterfaceOrderAuditProcedure_CancelApprove(cx, transfer, FourSteps, LiMei)); },
         QStringLiteral("0"), [&] { return QString::number(ApprovalRecords()); }, QStringLiteral("4"),
         QStringLiteral("5")},
        {"the open quantity of an order given up", "InterfaceUpdateQuantityAbandonFinishFlag",
         [&] { return QString::number(CallInterfaceUpdateQuantityAbandonFinishFlag(cx, plan, AuditedPlanOrder, true)); },
         QStringLiteral("0"),
         [&] {
             return Query(QStringLiteral("select QuantityAbandonFinishFlag from SalePlanOrder where OrderNo=%1")
                              .arg(AuditedPlanOrder));
         },
         QStringLiteral("0"), QStringLiteral("1")},
        {"an MRP run committed", "InterfaceMrpCalculate",
         [&] {
             TPacketVariant packet;
             CallInterfaceMrpCalculate(cx, QString::number(UnplannedManufactureOrder), true, packet);
             TClientDataSet rows;
             if (packet && !packet->isEmpty())
                 rows.SetData(*packet); // the call unpacked it
             return QStringLiteral("rows %1").arg(rows.Active() ? rows.RecordCount() : -1);
         },
         QStringLiteral("rows ") + mrpMaterials,
         [&] {
             return Query(QStringLiteral("select ifnull(MrpPlannedFlag, 0) || ' ' || (select count(*) from "
                                         "MrpOperationResult) from GoodsManufactureOrder where OrderNo=%1")
                              .arg(UnplannedManufactureOrder));
         },
         QStringLiteral("0 0"), QStringLiteral("1 ") + mrpMaterials},
        {"an employee's rights rows added", "ServerInsertEmployeeModuleRight",
         [&] { return QString::number(CallServerInsertEmployeeModuleRight(cx, lastEmployee.toInt())); },
         QStringLiteral("0"),
         [&] { return Query(QStringLiteral("select count(*) from EmployeeModuleRight where EmployeeNo=") + lastEmployee); },
         QStringLiteral("0"), QString::number(controlled)},
        {"a change log applied", "InterfaceApplyUpdates",
         [&] {
             TClientDataSet rows;
             CallInterfaceGetModuleTableData(cx, rows, rights,
                                             QStringLiteral("EmployeeNo=%1 and ModuleNo=%2")
                                                 .arg(lastEmployee,
                                                      Query(QStringLiteral("select min(ModuleNo) from EmployeeModuleRight "
                                                                           "where EmployeeNo=") +
                                                            lastEmployee)));
             rows.First();
             rows.Edit();
             rows.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
             rows.Post();
             return QString::number(CallInterfaceApplyUpdates(cx, rows, rights, 1));
         },
         QStringLiteral("0"),
         [&] { return Query(QStringLiteral("select EnabledFlag from EmployeeModuleRight where ") + enabledWhere); },
         QStringLiteral("0"), QStringLiteral("1")},
        {"an employee's password changed", "InterfaceEmployeeModifyPassword",
         [&] { return QString::number(CallInterfaceEmployeeModifyPassword(cx, Admin, QString(), QStringLiteral("收据1"))); },
         QStringLiteral("1"),
         [&] {
             const QString stored =
                 Query(QStringLiteral("select Password from Employee where EmployeeNo=%1").arg(Admin));
             return QStringLiteral("empty %1, new %2")
                 .arg(stored.isEmpty() ? 1 : 0)
                 .arg(TPasswordHash::Verify(QStringLiteral("收据1"), stored) ? 1 : 0);
         },
         QStringLiteral("empty 1, new 0"), QStringLiteral("empty 0, new 1")},
        {"an account set created", "ServerCreateUserDatabase",
         [&] {
             const QString refusal = CallServerCreateUserDatabase(cx, QStringLiteral("receipts"), QStringLiteral("pw1"),
                                                                  QStringLiteral("收据公司"), QString(), QString(), false,
                                                                  false, false);
             return refusal.isEmpty() ? QStringLiteral("created") : refusal;
         },
         QStringLiteral("created"),
         [&] { return Registry(QStringLiteral("select count(*) from AccountSet where Name='receipts'")); },
         QStringLiteral("0"), QStringLiteral("1")},
        {"an account set's password changed", "InterfaceUserDatabaseModifyPassword",
         [&] {
             return QString::number(CallInterfaceUserDatabaseModifyPassword(cx, QStringLiteral("receipts"),
                                                                            QStringLiteral("pw1"), QStringLiteral("pw2")));
         },
         QStringLiteral("1"),
         [&] {
             bool color = false, size = false, shelf = false;
             TServerCallContext probe;
             TRecordingUi ui;
             probe.Ui = &ui;
             probe.ServerConnection.SetHostName(client->server.Host());
             probe.ServerConnection.SetPort(client->server.Port());
             const bool oldWorks = CallServerCheckDatabase(probe, QStringLiteral("receipts"), QStringLiteral("pw1"),
                                                           color, size, shelf)
                                       .isEmpty();
             const bool newWorks = CallServerCheckDatabase(probe, QStringLiteral("receipts"), QStringLiteral("pw2"),
                                                           color, size, shelf)
                                       .isEmpty();
             return QStringLiteral("pw1 %1, pw2 %2").arg(oldWorks ? 1 : 0).arg(newWorks ? 1 : 0);
         },
         QStringLiteral("pw1 1, pw2 0"), QStringLiteral("pw1 0, pw2 1")},
    };

    // For the first case: a column the metadata defines, missing from a database made before
    // the field existed.
    ExecOnDatabaseFile(QDir(client->server.DataFolder())
                           .filePath(QStringLiteral("accountset-%1.sqlite").arg(cx.UserDatabaseCode)),
                       QStringLiteral("alter table Goods drop column Specification"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stored(), c.before);
        client->ui.boxes.clear();
        EXPECT_EQ(Lose(c), c.answer);
        EXPECT_TRUE(client->ui.boxes.empty()) << client->ui.boxes.front().text.toStdString();
        EXPECT_EQ(c.stored(), c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(LostAnswers, WriteReceipts, ::testing::Values(TLoss::DropReply, TLoss::KilledAfterCommit),
                         [](const ::testing::TestParamInfo<TLoss> &info) {
                             return info.param == TLoss::DropReply ? std::string("DropReply")
                                                                   : std::string("KilledAfterCommit");
                         });

namespace {

// A new supplier record with a code and name, for SaveBaseData.
void NewSupplier(TDemoClient &client, TClientDataSet &row, const QString &code)
{
    CallInterfaceGetModuleTableData(client.context, row, client.ModuleNo(QStringLiteral("frmSupplier")),
                                    QStringLiteral("0=1"));
    row.Append();
    row.FieldByName(QStringLiteral("SupplierCode")).SetAsString(code);
    row.FieldByName(QStringLiteral("SupplierName")).SetAsString(QStringLiteral("收据供应商"));
    row.Post();
}

} // namespace

TEST(WriteReceiptsOnOneConnection, ARequestMadeAgainOnItsConnectionIsAppliedAgainAndASaveOnceUntilItsRecordGoes)
{
    TDemoClient client;
    client.Open();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    TServerCallContext &cx = client.context;
    const QString file = QDir(client.server.DataFolder())
                             .filePath(QStringLiteral("accountset-%1.sqlite").arg(cx.UserDatabaseCode));
    const auto query = [&](const QString &sql) { return QueryOnDatabaseFile(file, sql); };
    const int sale = client.ModuleNo(QStringLiteral("frmSaleOrder"));
    const int suppliers = client.ModuleNo(QStringLiteral("frmSupplier"));
    ExecOnDatabaseFile(file, QStringLiteral("insert into Inventory (WarehouseNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                                            "values (1, 2, 1, 2, 10)"));

    // Printed twice, logged twice: each call counts.
    CallServerIncPrintedCount(cx, sale, OpenSaleOrder);
    CallServerIncPrintedCount(cx, sale, OpenSaleOrder);
    EXPECT_EQ(query(QStringLiteral("select ifnull(PrintedCount, 0) from SaleOrder where OrderNo=%1").arg(OpenSaleOrder)),
              QStringLiteral("2"));
    EXPECT_EQ(CallServerSaveOperationLog(cx, sale, Admin, QStringLiteral("两次")), 0);
    EXPECT_EQ(CallServerSaveOperationLog(cx, sale, Admin, QStringLiteral("两次")), 0);
    EXPECT_EQ(query(QStringLiteral("select count(*) from ServerOperationLog where OperationContent='两次'")),
              QStringLiteral("2"));

    // Audited, unaudited and audited again: the third request equals the first and is applied.
    for (const bool audit : {true, false, true}) {
        SCOPED_TRACE(audit ? "audit" : "unaudit");
        qint32 useModule = 0;
        QString key, field;
        TPacketVariant changed;
        EXPECT_EQ(CallInterfaceAuditOrder(cx, sale, OpenSaleOrder, Admin, audit, useModule, key, field, changed), 0);
        EXPECT_EQ(query(QStringLiteral("select AuditFlag from SaleOrder where OrderNo=%1").arg(OpenSaleOrder)),
                  audit ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A new record's save sent again (as after a connection box the user presses Save once
    // more) is answered with the record it made; once that record is deleted, it makes a new one.
    TClientDataSet row;
    NewSupplier(client, row, QStringLiteral("78"));
    QString first, again, another;
    EXPECT_EQ(CallSaveBaseData(cx, suppliers, TPacketVariant(), row, first, another), 0);
    EXPECT_EQ(CallSaveBaseData(cx, suppliers, TPacketVariant(), row, again, another), 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(query(QStringLiteral("select group_concat(SupplierNo) from Supplier where SupplierCode='78'")), first);
    qint32 useModule = 0;
    QString usedKey;
    ASSERT_EQ(CallInterfaceDeleteBaseData(cx, suppliers, first, useModule, usedKey), 0);
    QString third;
    EXPECT_EQ(CallSaveBaseData(cx, suppliers, TPacketVariant(), row, third, another), 0);
    EXPECT_NE(third, first);
    EXPECT_EQ(query(QStringLiteral("select group_concat(SupplierNo) from Supplier where SupplierCode='78'")), third);
    EXPECT_TRUE(client.ui.boxes.empty());
}
