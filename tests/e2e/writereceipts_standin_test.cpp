// Every writing call through the real call layer when the answer of its first attempt is
// lost after the stand-in committed it: the reply dropped with the connection, or the
// reply dropped and the stand-in killed and started again on the same folder before the
// second attempt; or the first attempt dropped before it ran and the stand-in killed and
// started again. The second attempt carries the first one's request identity, so the stand-in
// answers it from the receipt the first one left, or applies it when the first never ran: the
// call is applied once, and answered as applied, with no box. The cases run in one sequence per way of losing the
// answer, on the demo company: each starts from what the one before left, and its expected
// figures come from the seed. Besides: a new request equal to an earlier one (a second print, a
// second log line, an audit after an unaudit, an approval after its withdrawal, a stale save,
// a new record or order with the fields of an earlier one) is applied or refused as it stands,
// also when it is the first call of a new connection (after a refused call or a restart); and
// a save whose every attempt lost its answer, sent again as it was, is answered from its
// receipt, while an approval whose every attempt lost its answer, withdrawn and then sent
// again, is applied again.
#include "platform/passwordhash.h"
#include "platform/scram.h"
#include "platform/rpc/rpcwait.h"
#include "server/accountsetcalls.h"
#include "server/approvalcalls.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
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

enum class TLoss { DropReply, KilledAfterCommit, KilledBeforeCommit };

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
    // When the stand-in is started again before the call runs and its start already did the
    // work, the answer the call then gets (null: the same answer).
    const char *answerWhenRestartedFirst = nullptr;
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
        // Before the commit: the first attempt never runs (its connection dropped on arrival,
        // the server killed); after it: the work is committed and its answer lost.
        client->server.Command((GetParam() == TLoss::KilledBeforeCommit ? QStringLiteral("drop ")
                                                                        : QStringLiteral("drop-reply ")) +
                               QString::fromLatin1(c.method));
        const bool kills = GetParam() != TLoss::DropReply;
        if (kills)
            killer->Arm();
        const int restarts = killer->restarts;
        const QString answer = c.call();
        if (kills)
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
    // A decision the server takes as the employee logged in: the call made as him, then the
    // administrator (whose password the setup emptied) logged in again for the cases after it.
    const auto as = [&](int employee, const std::function<QString()> &call) {
        EXPECT_EQ(CallServerLogIn(cx, employee, DemoPassword(employee)), QString());
        const QString answer = call();
        EXPECT_EQ(CallServerLogIn(cx, Admin, QString()), QString());
        return answer;
    };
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
         QStringLiteral("0"), QStringLiteral("1"),
         // The stand-in brings a database up to the metadata's columns as it opens it.
         "0"},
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
             return as(Wang, [&] {
                 return QString::number(
                     CallInterfaceOrderAuditProcedure_Reject(cx, transfer, FourSteps, Wang, QStringLiteral("不同意")));
             });
         },
         QStringLiteral("0"), [&] { return QString::number(ApprovalRecords()); }, QStringLiteral("3"),
         QStringLiteral("4")},
        {"an approval withdrawn", "InterfaceOrderAuditProcedure_CancelApprove",
         [&] {
             return as(LiMei, [&] {
                 return QString::number(CallInterfaceOrderAuditProcedure_CancelApprove(cx, transfer, FourSteps, LiMei));
             });
         },
         QStringLiteral("0"), [&] { return QString::number(ApprovalRecords()); }, QStringLiteral("4"),
         QStringLiteral("5")},
        {"the open quantity of an order given up", "InterfaceUpdateQuantityAbandonFinishFlag",
         [&] { return QString::number(CallInterfaceUpdateQuantityAbandonFinishFlag(cx, plan, AuditedPlanOrder, true)); },
         QStringLiteral("1"), // one order changed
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
        {"two change logs applied together", "InterfaceApplyUpdatesPair",
         [&] {
             // The employee's rights rows of the second-lowest and the highest module, each
             // enabled in a change log of its own.
             const auto enabled = [&](TClientDataSet &rows, const char *pick) {
                 CallInterfaceGetModuleTableData(cx, rows, rights,
                                                 QStringLiteral("EmployeeNo=%1 and ModuleNo=%2")
                                                     .arg(lastEmployee, Query(QString::fromLatin1(pick).arg(lastEmployee))));
                 rows.First();
                 rows.Edit();
                 rows.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(true);
                 rows.Post();
             };
             TClientDataSet first, second;
             enabled(first, "select min(ModuleNo) from EmployeeModuleRight where EmployeeNo=%1 and ModuleNo > "
                            "(select min(ModuleNo) from EmployeeModuleRight where EmployeeNo=%1)");
             enabled(second, "select max(ModuleNo) from EmployeeModuleRight where EmployeeNo=%1");
             return QString::number(CallInterfaceApplyUpdatesPair(cx, first, rights, 1, second, rights, 1));
         },
         QStringLiteral("0"),
         [&] {
             return Query(QStringLiteral("select group_concat(EnabledFlag, ',') from (select EnabledFlag from "
                                         "EmployeeModuleRight where EmployeeNo=%1 and ModuleNo in ((select min(ModuleNo) "
                                         "from EmployeeModuleRight where EmployeeNo=%1 and ModuleNo > (select "
                                         "min(ModuleNo) from EmployeeModuleRight where EmployeeNo=%1)), (select "
                                         "max(ModuleNo) from EmployeeModuleRight where EmployeeNo=%1)) order by ModuleNo)")
                              .arg(lastEmployee));
         },
         QStringLiteral("0,0"), QStringLiteral("1,1")},
        {"an employee's password changed", "InterfaceEmployeeModifyPassword",
         [&] { return QString::number(CallInterfaceEmployeeModifyPassword(cx, Admin, QString(), QStringLiteral("收据1"))); },
         QStringLiteral("1"),
         [&] {
             const QString stored =
                 Query(QStringLiteral("select Password from Employee where EmployeeNo=%1").arg(Admin));
             return QStringLiteral("empty %1, new %2")
                 .arg(stored.isEmpty() ? 1 : 0)
                 .arg(TScramKeys::Parse(stored) && TScramKeys::Parse(stored)->Matches(QStringLiteral("收据1")) ? 1 : 0);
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
        EXPECT_EQ(Lose(c), GetParam() == TLoss::KilledBeforeCommit && c.answerWhenRestartedFirst
                               ? QString::fromLatin1(c.answerWhenRestartedFirst)
                               : c.answer);
        EXPECT_TRUE(client->ui.boxes.empty()) << client->ui.boxes.front().text.toStdString();
        EXPECT_EQ(c.stored(), c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(LostAnswers, WriteReceipts,
                         ::testing::Values(TLoss::DropReply, TLoss::KilledAfterCommit, TLoss::KilledBeforeCommit),
                         [](const ::testing::TestParamInfo<TLoss> &info) {
                             switch (info.param) {
                             case TLoss::DropReply:
                                 return std::string("DropReply");
                             case TLoss::KilledAfterCommit:
                                 return std::string("KilledAfterCommit");
                             case TLoss::KilledBeforeCommit:
                                 break;
                             }
                             return std::string("KilledBeforeCommit");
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

void Writable(TClientDataSet &ds)
{
    for (int i = 0; i < ds.FieldCount(); ++i)
        ds.Fields(i).SetReadOnly(false);
}

// What comes between two equal requests, making the second the first call of a new connection.
enum class TBetween { RefusedCall, Restart };

class NewRequests : public ::testing::TestWithParam<TBetween> {
protected:
    void SetUp() override
    {
        client = std::make_unique<TDemoClient>();
        client->Open();
        if (HasFatalFailure())
            return;
        file = QDir(client->server.DataFolder())
                   .filePath(QStringLiteral("accountset-%1.sqlite").arg(client->context.UserDatabaseCode));
    }
    QString Query(const QString &sql) const { return QueryOnDatabaseFile(file, sql); }
    void Between()
    {
        if (GetParam() == TBetween::RefusedCall) {
            // The server refuses a text it cannot run; the call layer closes its connection.
            TClientDataSet rows;
            CallInterfaceGetModuleTableData(client->context, rows, client->ModuleNo(QStringLiteral("frmSupplier")),
                                            QStringLiteral("NoSuchColumn=1"));
            ASSERT_EQ(client->ui.Count(TCallBox::Refused), 1);
            client->ui.boxes.clear();
        } else {
            client->server.Kill();
            client->server.Restart();
        }
    }
    qint32 Audit(int module, qint64 orderNo, bool audit)
    {
        qint32 useModule = 0;
        QString key, field;
        TPacketVariant changed;
        return CallInterfaceAuditOrder(client->context, module, orderNo, Admin, audit, useModule, key, field, changed);
    }

    std::unique_ptr<TDemoClient> client;
    QString file;
};

} // namespace

TEST_P(NewRequests, AnEqualOrderWriteAfterOtherWorkIsAppliedAgain)
{
    TServerCallContext &cx = client->context;
    const int sale = client->ModuleNo(QStringLiteral("frmSaleOrder"));
    const int transfer = client->ModuleNo(QStringLiteral("frmTransferAccountOrder"));
    // The open sale order's one row takes 2 of goods 2, colour 1, size 2 from warehouse 1;
    // the seed holds none of it there, so 10 are put in.
    ExecOnDatabaseFile(file, QStringLiteral("insert into Inventory (WarehouseNo, GoodsNo, ColorNo, SizeNo, Quantity) "
                                            "values (1, 2, 1, 2, 10)"));
    const auto stock = [&] {
        return Query(QStringLiteral("select Quantity+0 from Inventory where WarehouseNo=1 and GoodsNo=2 and ColorNo=1 "
                                    "and SizeNo=2"));
    };

    // Audited, unaudited, something else, audited again: the third request equals the first
    // and is applied: the order audited, the 2 pieces taken from the stock once more.
    const struct {
        bool audit;
        const char *flag, *stock;
    } steps[] = {{true, "1", "8"}, {false, "0", "10"}, {true, "1", "8"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.audit ? "audit" : "unaudit");
        Between();
        EXPECT_EQ(Audit(sale, OpenSaleOrder, step.audit), 0);
        EXPECT_EQ(Query(QStringLiteral("select AuditFlag from SaleOrder where OrderNo=%1").arg(OpenSaleOrder)),
                  QString::fromLatin1(step.flag));
        EXPECT_EQ(stock(), QString::fromLatin1(step.stock));
    }

    // Printed twice and logged twice, each the first call of its connection: each counts.
    for (int i = 1; i <= 2; ++i) {
        Between();
        CallServerIncPrintedCount(cx, sale, OpenSaleOrder);
        EXPECT_EQ(Query(QStringLiteral("select ifnull(PrintedCount, 0) from SaleOrder where OrderNo=%1").arg(OpenSaleOrder)),
                  QString::number(i));
        Between();
        EXPECT_EQ(CallServerSaveOperationLog(cx, sale, Admin, QStringLiteral("两次")), 0);
        EXPECT_EQ(Query(QStringLiteral("select count(*) from ServerOperationLog where OperationContent='两次'")),
                  QString::number(i));
    }

    // The transfer's third step (the administrator's) approved, withdrawn and approved again:
    // each leaves its record (the seed holds the two of steps 1 and 2), and the step stands
    // approved at the end.
    const auto records = [&] {
        return Query(QStringLiteral("select count(*) from OrderAuditProcedureRecord where ModuleNo=%1 and OrderNo=%2")
                         .arg(transfer)
                         .arg(FourSteps));
    };
    const QString before = records();
    Between();
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_Approve(cx, transfer, FourSteps, Admin, QStringLiteral("同意")), 0);
    Between();
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_CancelApprove(cx, transfer, FourSteps, Admin), 0);
    Between();
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_Approve(cx, transfer, FourSteps, Admin, QStringLiteral("同意")), 0);
    EXPECT_EQ(records(), QString::number(before.toInt() + 3));
    EXPECT_TRUE(client->ui.boxes.empty()) << client->ui.boxes.front().text.toStdString();
}

TEST_P(NewRequests, AnEqualSaveIsDecidedOnTheRowsAsTheyStand)
{
    TServerCallContext &cx = client->context;
    const int brands = client->ModuleNo(QStringLiteral("frmBrand"));
    const int suppliers = client->ModuleNo(QStringLiteral("frmSupplier"));

    // A stale screen: clerk A loaded brand 01 "锦程"; clerk B renames it 锦程 → 新名 → 锦程;
    // A's save of 锦程 → 新名 (byte for byte B's first save) is refused as edited by others.
    const QString where = QStringLiteral("BrandNo=1");
    TClientDataSet staleRow, row;
    const TPacketVariant staleLoaded = client->Record(QStringLiteral("frmBrand"), where, staleRow);
    Writable(staleRow);
    const auto rename = [&](const TPacketVariant &loaded, TClientDataSet &edited, const QString &name) {
        edited.Edit();
        edited.FieldByName(u"BrandName").SetAsString(name);
        edited.Post();
        QString key, another;
        return CallSaveBaseData(cx, brands, loaded, edited, key, another);
    };
    for (const char *name : {"新名", "锦程"}) {
        TPacketVariant loaded = client->Record(QStringLiteral("frmBrand"), where, row);
        Writable(row);
        ASSERT_EQ(rename(loaded, row, QString::fromUtf8(name)), 0);
    }
    Between();
    // Refused with its box: hint 4, "SaveHint_EditByOthers".
    EXPECT_EQ(rename(staleLoaded, staleRow, QStringLiteral("新名")), client->Hint(QStringLiteral("SaveHint_EditByOthers")));
    EXPECT_EQ(Query(QStringLiteral("select BrandName from Brand where BrandNo=1")), QStringLiteral("锦程"));
    client->ui.boxes.clear();

    // A new brand 77 renamed 78, then a new brand 77 with the same fields: a second record.
    TClientDataSet fresh;
    CallInterfaceGetModuleTableData(cx, fresh, brands, QStringLiteral("0=1"));
    Writable(fresh);
    fresh.Append();
    fresh.FieldByName(u"BrandCode").SetAsString(QStringLiteral("77"));
    fresh.FieldByName(u"BrandName").SetAsString(QStringLiteral("收据品牌"));
    fresh.Post();
    QString first, again, another;
    ASSERT_EQ(CallSaveBaseData(cx, brands, TPacketVariant(), fresh, first, another), 0);
    TClientDataSet made;
    const TPacketVariant madeLoaded = client->Record(QStringLiteral("frmBrand"), QStringLiteral("BrandNo=") + first, made);
    Writable(made);
    made.Edit();
    made.FieldByName(u"BrandCode").SetAsString(QStringLiteral("78"));
    made.Post();
    ASSERT_EQ(CallSaveBaseData(cx, brands, madeLoaded, made, again, another), 0);
    Between();
    QString second;
    EXPECT_EQ(CallSaveBaseData(cx, brands, TPacketVariant(), fresh, second, another), 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(Query(QStringLiteral("select group_concat(BrandCode || ':' || BrandNo, ',') from "
                                   "(select BrandCode, BrandNo from Brand where BrandName='收据品牌' order by BrandCode)")),
              QStringLiteral("77:%1,78:%2").arg(second, first));

    // A save whose every attempt lost its answer, sent again as it was (Save pressed once more
    // after the connection box): answered with the record the first made, not a second.
    TClientDataSet supplier;
    NewSupplier(*client, supplier, QStringLiteral("79"));
    client->server.Command(QStringLiteral("drop-reply SaveBaseData"));
    client->server.Command(QStringLiteral("drop-reply SaveBaseData"));
    QString lost, resent;
    EXPECT_EQ(CallSaveBaseData(cx, suppliers, TPacketVariant(), supplier, lost, another),
              cx.NetworkConnectionErrorHintNo);
    EXPECT_EQ(client->ui.Count(TCallBox::Connection), 1);
    client->ui.boxes.clear();
    EXPECT_EQ(CallSaveBaseData(cx, suppliers, TPacketVariant(), supplier, resent, another), 0);
    EXPECT_EQ(Query(QStringLiteral("select group_concat(SupplierNo) from Supplier where SupplierCode='79'")), resent);
    EXPECT_TRUE(client->ui.boxes.empty()) << client->ui.boxes.front().text.toStdString();
}

TEST_P(NewRequests, ANewOrderEqualToAnEarlierChangedOneIsStoredAsANewOrder)
{
    TServerCallContext &cx = client->context;
    const int sale = client->ModuleNo(QStringLiteral("frmSaleOrder"));
    // A new order made of the open sale order's header and rows (without their number and
    // stamps), as a clerk's copy of it would be.
    const auto shaped = [&](int table, const QString &where, TClientDataSet &into) {
        TPacketVariant packet;
        ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(cx, sale, table, where, QString(), QString(), QString(), packet));
        into.SetData(*packet);
        Writable(into);
    };
    TClientDataSet sourceMaster, sourceDetail, master, detail;
    shaped(1, QStringLiteral("a.OrderNo=%1").arg(OpenSaleOrder), sourceMaster);
    shaped(2, QStringLiteral("b.OrderNo=%1").arg(OpenSaleOrder), sourceDetail);
    shaped(1, QStringLiteral("1=2"), master);
    shaped(2, QStringLiteral("1=2"), detail);
    const QStringList skipped{QStringLiteral("OrderNo"), QStringLiteral("EditDate"), QStringLiteral("AuditFlag"),
                              QStringLiteral("PrintedCount")};
    const auto copyRow = [&](TClientDataSet &from, TClientDataSet &to) {
        to.Append();
        for (int i = 0; i < to.FieldCount(); ++i) {
            const QString name = to.Fields(i).FieldName();
            if (!skipped.contains(name, Qt::CaseInsensitive) && from.FindField(name) && !from.FieldByName(name).IsNull())
                to.Fields(i).SetAsString(from.FieldByName(name).AsString());
        }
        to.Post();
    };
    copyRow(sourceMaster, master);
    for (sourceDetail.First(); !sourceDetail.Eof(); sourceDetail.Next())
        copyRow(sourceDetail, detail);
    const QString count = QStringLiteral("select count(*) from SaleOrder");
    const int ordersBefore = Query(count).toInt();

    qint64 first = 0;
    ASSERT_EQ(CallInterfaceApplyUpdateOrder(cx, TPacketVariant(), master, TPacketVariant(), detail, sale, first), 0);
    ASSERT_GT(first, 0);
    // The order it made is changed since.
    ExecOnDatabaseFile(file, QStringLiteral("update SaleOrder set ContactPerson='改过' where OrderNo=%1").arg(first));
    Between();
    qint64 second = 0;
    EXPECT_EQ(CallInterfaceApplyUpdateOrder(cx, TPacketVariant(), master, TPacketVariant(), detail, sale, second), 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(Query(count).toInt(), ordersBefore + 2);
    EXPECT_EQ(Query(QStringLiteral("select count(*) from SaleOrderDetail where OrderNo=%1").arg(second)),
              QString::number(sourceDetail.RecordCount()));
    EXPECT_EQ(Query(QStringLiteral("select ContactPerson from SaleOrder where OrderNo=%1").arg(first)),
              QStringLiteral("改过"));
    EXPECT_TRUE(client->ui.boxes.empty()) << client->ui.boxes.front().text.toStdString();
}

// An approval whose every attempt lost its answer (the stand-in applied it), then withdrawn,
// then approved again as it was: the approval after the withdrawal is a new request, applied:
// the administrator's step 3 of the transfer stands approved, with three records more (the
// seed holds the two of steps 1 and 2): approval, withdrawal, approval.
TEST_P(NewRequests, AnApprovalWhoseAnswerWasLostThenWithdrawnIsAppliedWhenSentAgain)
{
    TServerCallContext &cx = client->context;
    const int transfer = client->ModuleNo(QStringLiteral("frmTransferAccountOrder"));
    const auto stepThree = [&] {
        return Query(QStringLiteral("select AuditFlag from OrderAuditProcedure where ModuleNo=%1 and OrderNo=%2 "
                                    "and SerialNo=3")
                         .arg(transfer)
                         .arg(FourSteps));
    };
    const auto records = [&] {
        return Query(QStringLiteral("select count(*) from OrderAuditProcedureRecord where ModuleNo=%1 and OrderNo=%2")
                         .arg(transfer)
                         .arg(FourSteps))
            .toInt();
    };
    const int before = records();
    Between();
    client->server.Command(QStringLiteral("drop-reply InterfaceOrderAuditProcedure_Approve"));
    client->server.Command(QStringLiteral("drop-reply InterfaceOrderAuditProcedure_Approve"));
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_Approve(cx, transfer, FourSteps, Admin, QStringLiteral("同意")),
              cx.NetworkConnectionErrorHintNo);
    EXPECT_EQ(client->ui.Count(TCallBox::Connection), 1);
    client->ui.boxes.clear();
    EXPECT_EQ(stepThree(), QStringLiteral("1")) << "the first attempt was applied";

    EXPECT_EQ(CallInterfaceOrderAuditProcedure_CancelApprove(cx, transfer, FourSteps, Admin), 0);
    EXPECT_EQ(stepThree(), QStringLiteral("0"));
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_Approve(cx, transfer, FourSteps, Admin, QStringLiteral("同意")), 0);
    EXPECT_EQ(stepThree(), QStringLiteral("1"));
    EXPECT_EQ(records(), before + 3);
    EXPECT_TRUE(client->ui.boxes.empty()) << client->ui.boxes.front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FirstCallOfANewConnection, NewRequests,
                         ::testing::Values(TBetween::RefusedCall, TBetween::Restart),
                         [](const ::testing::TestParamInfo<TBetween> &info) {
                             return info.param == TBetween::RefusedCall ? std::string("AfterARefusedCall")
                                                                        : std::string("AfterARestart");
                         });
