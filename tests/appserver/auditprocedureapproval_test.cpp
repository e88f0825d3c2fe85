// The stand-in's decisions on approval steps over the demo account set: approving the pending
// step, rejecting it (the procedure goes back one step), withdrawing the latest approval, and
// the order's records. Each decision changes the step and adds a record together; each
// refusal leaves both tables as they were. The lists of waiting orders and the steps the
// order load sends follow at once, and the order's audit waits for the last approval.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <functional>

#include <ostream>

// Texts read as texts in failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The demo's orders with approval steps.
constexpr qint64 FourSteps = 2406170001;    // transfer: 4, 3 approved; admin's step 3 pending; then 2
constexpr qint64 NineSteps = 2406150001;    // transfer: 1-5 approved; admin's step 6 sent back by 2
constexpr qint64 OpenSalePlan = 2406180001; // sales order: admin's step 1 (no type) pending, then 2
constexpr qint64 AuditedPlan = 2406030001;  // purchase order, audited: 4, 3, 2 approved
constexpr int Admin = 1, Wang = 2, LiMei = 3, ZhangWei = 4;

const QString Steps = QStringLiteral("OrderAuditProcedure");
const QString Records = QStringLiteral("OrderAuditProcedureRecord");

// A stored row as "Column=value" texts in column order ("Column=" for Null).
using TRowText = QStringList;

class AuditProcedureApproval : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TAppServerConfig config;
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
        transfer = no("frmTransferAccountOrder");
        salePlan = no("frmSalePlanOrder");
        purchasePlan = no("frmPurchasePlanOrder");
        methods->Clock().Stop(QDateTime(QDate(2024, 6, 21), QTime(9, 15, 30)));
    }

    qint32 no(const char *moduleCode) const
    {
        const TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByCode(QLatin1StringView(moduleCode));
        EXPECT_NE(m, nullptr) << moduleCode;
        return m ? m->ModuleNo : 0;
    }
    qint32 hint(const char *hintCode) const { return methods->Model().HintNo(QLatin1StringView(hintCode)); }
    TSqliteDatabase &db() { return methods->Store().Database(code); }
    // The second of the server's clock: decisions are stamped within it.
    QString stamp() const { return methods->Clock().Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

    qint32 approve(int module, qint64 order, int employee, const QString &remark)
    {
        return methods->InterfaceOrderAuditProcedure_Approve(version, code, module, order, employee, remark);
    }
    qint32 reject(int module, qint64 order, int employee, const QString &remark)
    {
        return methods->InterfaceOrderAuditProcedure_Reject(version, code, module, order, employee, remark);
    }
    qint32 cancel(int module, qint64 order, int employee)
    {
        return methods->InterfaceOrderAuditProcedure_CancelApprove(version, code, module, order, employee);
    }

    std::vector<TRowText> rows(const QString &sql, std::initializer_list<QVariant> args = {})
    {
        TSqliteStatement st = db().Prepare(sql);
        int i = 1;
        for (const QVariant &v : args)
            st.Bind(i++, v);
        std::vector<TRowText> out;
        while (st.Step()) {
            TRowText row;
            for (int c = 0; c < st.ColumnCount(); ++c) {
                QString text = st.IsNull(c) ? QString() : st.Text(c);
                // A stamp to the millisecond reads as its second, as the client shows it.
                if (text.size() == 23 && text[19] == u'.' && text[10] == u' ')
                    text.truncate(19);
                row << st.ColumnName(c) + u'=' + text;
            }
            out.push_back(row);
        }
        return out;
    }
    // One step's columns that decisions change.
    TRowText step(int module, qint64 order, int serial)
    {
        const auto found = rows(QStringLiteral("select AuditorNo, AuditFlag, AuditDate, AuditRemark, RejectEmployeeNo, "
                                               "RejectDate, RejectRemark from OrderAuditProcedure where ModuleNo = ? "
                                               "and OrderNo = ? and SerialNo = ?"),
                                {module, order, serial});
        return found.empty() ? TRowText{QStringLiteral("<no step>")} : found.front();
    }
    static TRowText stepText(int auditor, bool approved, const QString &auditDate, const QString &auditRemark,
                             const QString &rejectBy, const QString &rejectDate, const QString &rejectRemark)
    {
        return {QStringLiteral("AuditorNo=%1").arg(auditor),
                QStringLiteral("AuditFlag=%1").arg(approved ? 1 : 0),
                QStringLiteral("AuditDate=") + auditDate,
                QStringLiteral("AuditRemark=") + auditRemark,
                QStringLiteral("RejectEmployeeNo=") + rejectBy,
                QStringLiteral("RejectDate=") + rejectDate,
                QStringLiteral("RejectRemark=") + rejectRemark};
    }
    // Both tables whole, to show a refusal changed nothing.
    std::vector<TRowText> everything()
    {
        auto all = rows(QStringLiteral("select * from OrderAuditProcedure order by ModuleNo, OrderNo, SerialNo"));
        const auto recs = rows(QStringLiteral("select * from OrderAuditProcedureRecord order by RecordNo"));
        all.insert(all.end(), recs.begin(), recs.end());
        return all;
    }
    // The order's records as the client reads them (method 11), one text per row.
    std::vector<TRowText> recordsOf(int module, qint64 order, QStringList *fields = nullptr)
    {
        const TPacketVariant reply =
            DecompressVariantData(methods->InterfaceGetOrderAuditProcedureRecordData(version, code, module, order));
        EXPECT_TRUE(reply.has_value());
        std::vector<TRowText> out;
        if (!reply)
            return out;
        TClientDataSet ds;
        ds.SetData(*reply);
        if (fields)
            *fields = ds.FieldNames();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TRowText row;
            for (const char *name : {"SerialNo", "AuditorNo", "AuditFlag", "RecordDate", "Remark"}) {
                const TField &f = ds.FieldByName(QLatin1String(name));
                row << (f.IsNull() ? QString() : f.AsString());
            }
            row[2] = ds.FieldByName(QStringLiteral("AuditFlag")).AsBoolean() ? QStringLiteral("approved")
                                                                              : QStringLiteral("not approved");
            out.push_back(row);
        }
        return out;
    }
    // The orders waiting for the employee (method 12).
    QList<qint64> waitingFor(int employee)
    {
        const TPacketVariant reply =
            DecompressVariantData(methods->InterfaceGetPendingOrderAuditProcedureData(version, code, employee));
        QList<qint64> out;
        if (!reply)
            return out;
        TClientDataSet ds;
        ds.SetData(*reply);
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QStringLiteral("OrderNo")).AsLargeInt();
        return out;
    }
    qint32 auditOrder(int module, qint64 order, int employee)
    {
        qint32 useModule = 0;
        QString key, field;
        TRpcPacket changed;
        return methods->InterfaceAuditOrder(version, code, module, order, employee, true, useModule, key, field,
                                            changed);
    }

    QTemporaryDir dir;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
    qint32 version = 653;
    int transfer = 0, salePlan = 0, purchasePlan = 0;
};

TEST_F(AuditProcedureApproval, TheDemoHoldsAnOrderOfFourStepsAndOneOfNineBothWaitingForTheAdministrator)
{
    const QString approved = QStringLiteral("同意");
    EXPECT_EQ(step(transfer, FourSteps, 1), stepText(ZhangWei, true, "2024-06-17 10:00:00", approved, "", "", ""));
    EXPECT_EQ(step(transfer, FourSteps, 2), stepText(LiMei, true, "2024-06-17 11:30:00", approved, "", "", ""));
    EXPECT_EQ(step(transfer, FourSteps, 3), stepText(Admin, false, "", "", "", "", ""));
    EXPECT_EQ(step(transfer, FourSteps, 4), stepText(Wang, false, "", "", "", "", ""));
    EXPECT_EQ(rows(QStringLiteral("select SerialNo from OrderAuditProcedure where ModuleNo = ? and OrderNo = ?"),
                   {transfer, NineSteps})
                  .size(),
              9u);
    // The administrator's step of the nine was approved, then sent back by the next auditor.
    EXPECT_EQ(step(transfer, NineSteps, 6), stepText(Admin, false, "2024-06-16 09:00:00", approved, "2",
                                                     "2024-06-16 10:00:00", QStringLiteral("请补充付款用途")));
    const QList<qint64> admins = waitingFor(Admin);
    EXPECT_TRUE(admins.contains(FourSteps));
    EXPECT_TRUE(admins.contains(NineSteps));
    EXPECT_FALSE(waitingFor(Wang).contains(FourSteps));
}

TEST_F(AuditProcedureApproval, OnlyTheAuditorOfThePendingStepApprovesItAndTheNextAuditorsListFollows)
{
    const auto before = everything();
    for (const int other : {Wang, LiMei, ZhangWei, 0}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(approve(transfer, FourSteps, other, QStringLiteral("同意")), hint("RightHint_NoOperationRight"));
    }
    EXPECT_EQ(everything(), before) << "a refusal changes nothing";
    EXPECT_EQ(auditOrder(transfer, FourSteps, Admin), hint("AuditHint_ApprovalNotFinished"));

    ASSERT_EQ(approve(transfer, FourSteps, Admin, QStringLiteral("可以转")), 0);
    const QString now = stamp();
    EXPECT_EQ(step(transfer, FourSteps, 3), stepText(Admin, true, now, QStringLiteral("可以转"), "", "", ""));
    EXPECT_EQ(step(transfer, FourSteps, 4), stepText(Wang, false, "", "", "", "", ""));
    EXPECT_EQ(rows(QStringLiteral("select EditDate from OrderAuditProcedure where ModuleNo = ? and OrderNo = ? "
                                  "and SerialNo = 3"),
                   {transfer, FourSteps})
                  .front(),
              TRowText{QStringLiteral("EditDate=") + now});
    EXPECT_FALSE(waitingFor(Admin).contains(FourSteps));
    EXPECT_TRUE(waitingFor(Wang).contains(FourSteps));
    ASSERT_FALSE(recordsOf(transfer, FourSteps).empty());
    EXPECT_EQ(recordsOf(transfer, FourSteps).back(),
              (TRowText{"3", "1", "approved", now, QStringLiteral("可以转")}));

    // The administrator's turn is over; the last step is Wang's; then nothing waits.
    EXPECT_EQ(approve(transfer, FourSteps, Admin, QString()), hint("RightHint_NoOperationRight"));
    ASSERT_EQ(approve(transfer, FourSteps, Wang, QString()), 0);
    EXPECT_FALSE(waitingFor(Wang).contains(FourSteps));
    const auto done = everything();
    for (const int employee : {Admin, Wang}) {
        EXPECT_EQ(approve(transfer, FourSteps, employee, QString()), hint("AuditProcedureHint_NoPendingStep"));
        EXPECT_EQ(reject(transfer, FourSteps, employee, QString()), hint("AuditProcedureHint_NoPendingStep"));
    }
    EXPECT_EQ(everything(), done);
    EXPECT_EQ(recordsOf(transfer, FourSteps).size(), 4u);
    EXPECT_EQ(auditOrder(transfer, FourSteps, Admin), 0) << "every step approved: the order may be audited";
}

TEST_F(AuditProcedureApproval, ARejectionSendsTheProcedureBackOneStepKeepingThatStepsApprovalAsHistory)
{
    EXPECT_EQ(reject(transfer, FourSteps, Wang, QStringLiteral("不行")), hint("RightHint_NoOperationRight"));
    ASSERT_EQ(reject(transfer, FourSteps, Admin, QStringLiteral("金额有误")), 0);
    const QString now = stamp();
    // Step 2 waits again for Li Mei; its approval stays beside the rejection.
    EXPECT_EQ(step(transfer, FourSteps, 2), stepText(LiMei, false, "2024-06-17 11:30:00", QStringLiteral("同意"), "1",
                                                     now, QStringLiteral("金额有误")));
    EXPECT_EQ(step(transfer, FourSteps, 3), stepText(Admin, false, "", "", "", "", ""));
    EXPECT_EQ(step(transfer, FourSteps, 1), stepText(ZhangWei, true, "2024-06-17 10:00:00", QStringLiteral("同意"),
                                                     "", "", ""));
    EXPECT_EQ(recordsOf(transfer, FourSteps).back(),
              (TRowText{"3", "1", "not approved", now, QStringLiteral("金额有误")}));
    EXPECT_FALSE(waitingFor(Admin).contains(FourSteps));
    EXPECT_TRUE(waitingFor(LiMei).contains(FourSteps));

    // Li Mei approves again: the rejection stays in the step's history, the turn is back.
    methods->Clock().Stop(QDateTime(QDate(2024, 6, 21), QTime(11, 0, 0)));
    ASSERT_EQ(approve(transfer, FourSteps, LiMei, QStringLiteral("已核实")), 0);
    EXPECT_EQ(step(transfer, FourSteps, 2),
              stepText(LiMei, true, "2024-06-21 11:00:00", QStringLiteral("已核实"), "1", now,
                       QStringLiteral("金额有误")));
    EXPECT_TRUE(waitingFor(Admin).contains(FourSteps));
}

TEST_F(AuditProcedureApproval, ARejectionAtTheFirstStepIsNotedOnThatStep)
{
    ASSERT_EQ(reject(salePlan, OpenSalePlan, Admin, QStringLiteral("客户信用待查")), 0);
    EXPECT_EQ(step(salePlan, OpenSalePlan, 1),
              stepText(Admin, false, "", "", "1", stamp(), QStringLiteral("客户信用待查")));
    EXPECT_EQ(step(salePlan, OpenSalePlan, 2), stepText(Wang, false, "", "", "", "", ""));
    EXPECT_EQ(recordsOf(salePlan, OpenSalePlan),
              (std::vector<TRowText>{{"1", "1", "not approved", stamp(), QStringLiteral("客户信用待查")}}));
    EXPECT_TRUE(waitingFor(Admin).contains(OpenSalePlan)) << "the first step still waits for its auditor";
}

TEST_F(AuditProcedureApproval, OnlyTheLatestApproverWithdrawsAndOnlyWhileTheOrderIsNotAudited)
{
    struct TRefusal {
        const char *name;
        int module;
        qint64 order;
        int employee;
        const char *hint;
    };
    const TRefusal refusals[] = {
        {"an earlier approver", transfer, FourSteps, ZhangWei, "RightHint_NoOperationRight"},
        {"the pending step's auditor", transfer, FourSteps, Admin, "RightHint_NoOperationRight"},
        {"nothing approved yet", salePlan, OpenSalePlan, Admin, "RightHint_NoOperationRight"},
        {"an audited order", purchasePlan, AuditedPlan, Wang, "AuditHint_AlreadyAudited"},
        {"no such order", transfer, 2406170099, LiMei, "SaveHint_DataNotFound"},
    };
    const auto before = everything();
    for (const TRefusal &r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(cancel(r.module, r.order, r.employee), hint(r.hint));
    }
    EXPECT_EQ(everything(), before);

    ASSERT_EQ(cancel(transfer, FourSteps, LiMei), 0);
    EXPECT_EQ(step(transfer, FourSteps, 2), stepText(LiMei, false, "", "", "", "", ""));
    EXPECT_EQ(recordsOf(transfer, FourSteps).back(), (TRowText{"2", "3", "not approved", stamp(), ""}));
    EXPECT_TRUE(waitingFor(LiMei).contains(FourSteps));
    EXPECT_FALSE(waitingFor(Admin).contains(FourSteps));
    // The approval before is now the latest.
    EXPECT_EQ(cancel(transfer, FourSteps, LiMei), hint("RightHint_NoOperationRight"));
    EXPECT_EQ(cancel(transfer, FourSteps, ZhangWei), 0);
    EXPECT_EQ(step(transfer, FourSteps, 1), stepText(ZhangWei, false, "", "", "", "", ""));
}

// A decision sent again with the identity of an earlier request (its answer lost) is answered
// from that request's receipt only while nothing has changed its step since: after the
// approval was withdrawn, or rejected by the next step's auditor, the same approval sent
// again with its old identity (a client of another make may keep one across other work) is
// decided again and applied. Each decision leaves one record (the seed holds two).
TEST_F(AuditProcedureApproval, AResentDecisionIsAnsweredFromItsReceiptOnlyWhileItsStepStandsAsItLeftIt)
{
    const auto as = [](const char *identity, const std::function<qint32()> &call) {
        const TServerMethodsBase::TRequestIdentityScope served{QByteArray(identity)};
        return call();
    };
    const auto approveStepThree = [&] { return approve(transfer, FourSteps, Admin, QStringLiteral("同意")); };
    const auto stepThreeApproved = [&] { return step(transfer, FourSteps, 3).value(1) == u"AuditFlag=1"; };
    const auto records = [&] { return recordsOf(transfer, FourSteps).size(); };
    const size_t seed = records();
    ASSERT_EQ(seed, 2u);

    ASSERT_EQ(as("approval", approveStepThree), 0);
    ASSERT_EQ(as("approval", approveStepThree), 0); // its resend: from the receipt
    EXPECT_TRUE(stepThreeApproved());
    EXPECT_EQ(records(), seed + 1);

    ASSERT_EQ(as("withdrawal", [&] { return cancel(transfer, FourSteps, Admin); }), 0);
    EXPECT_FALSE(stepThreeApproved());
    EXPECT_EQ(as("approval", approveStepThree), 0);
    EXPECT_TRUE(stepThreeApproved());
    EXPECT_EQ(records(), seed + 3);

    ASSERT_EQ(as("rejection", [&] { return reject(transfer, FourSteps, Wang, QStringLiteral("再核对")); }), 0);
    EXPECT_FALSE(stepThreeApproved());
    EXPECT_EQ(as("approval", approveStepThree), 0);
    EXPECT_TRUE(stepThreeApproved());
    EXPECT_EQ(records(), seed + 5);
}

TEST_F(AuditProcedureApproval, DecisionsOnAnOrderThatIsGoneAreRefused)
{
    const auto before = everything();
    EXPECT_EQ(approve(transfer, 2406170099, Admin, QString()), hint("SaveHint_DataNotFound"));
    EXPECT_EQ(reject(transfer, 2406170099, Admin, QString()), hint("SaveHint_DataNotFound"));
    // Steps left behind by an order removed outside the program decide nothing.
    db().Run(QStringLiteral("delete from TransferAccountOrder where OrderNo = ?"), {FourSteps});
    EXPECT_EQ(approve(transfer, FourSteps, Admin, QString()), hint("SaveHint_DataNotFound"));
    EXPECT_EQ(everything(), before);
}

TEST_F(AuditProcedureApproval, TheRecordsComeOldestFirstWithTheRecordColumnsAndOnlyTheOrdersOwn)
{
    QStringList fields;
    const auto nine = recordsOf(transfer, NineSteps, &fields);
    EXPECT_EQ(fields, (QStringList{"OrderNo", "SerialNo", "AuditorNo", "AuditFlag", "RecordDate", "Remark"}));
    const std::vector<TRowText> expected{
        {"1", "3", "approved", "2024-06-15 10:00:00", QStringLiteral("同意")},
        {"2", "4", "approved", "2024-06-15 10:30:00", QStringLiteral("同意")},
        {"3", "5", "approved", "2024-06-15 11:00:00", QStringLiteral("同意")},
        {"4", "6", "approved", "2024-06-15 14:00:00", QStringLiteral("同意")},
        {"5", "7", "approved", "2024-06-15 15:00:00", QStringLiteral("同意")},
        {"6", "1", "approved", "2024-06-16 09:00:00", QStringLiteral("同意")},
        {"7", "2", "not approved", "2024-06-16 10:00:00", QStringLiteral("请补充付款用途")},
    };
    EXPECT_EQ(nine, expected);

    // A record of another module under the same number stays out; one stored out of order
    // of time reads in time order; decisions within one second read in the order made.
    db().Run(QStringLiteral("insert into OrderAuditProcedureRecord (ModuleNo, OrderNo, SerialNo, RecordNo, AuditorNo, "
                            "AuditFlag, RecordDate, Remark) values (?, ?, 1, 900, 4, 1, '2024-06-15 12:00:00', 'x')"),
             {purchasePlan, NineSteps});
    db().Run(QStringLiteral("insert into OrderAuditProcedureRecord (ModuleNo, OrderNo, SerialNo, RecordNo, AuditorNo, "
                            "AuditFlag, RecordDate, Remark) values (?, ?, 2, 901, 4, 1, '2024-06-15 12:00:00', 'y')"),
             {transfer, NineSteps});
    ASSERT_EQ(approve(transfer, NineSteps, Admin, QStringLiteral("a")), 0);
    ASSERT_EQ(cancel(transfer, NineSteps, Admin), 0);
    ASSERT_EQ(approve(transfer, NineSteps, Admin, QStringLiteral("b")), 0);
    std::vector<TRowText> now = expected;
    now.insert(now.begin() + 3, TRowText{"2", "4", "approved", "2024-06-15 12:00:00", "y"});
    now.push_back({"6", "1", "approved", stamp(), "a"});
    now.push_back({"6", "1", "not approved", stamp(), ""});
    now.push_back({"6", "1", "approved", stamp(), "b"});
    EXPECT_EQ(recordsOf(transfer, NineSteps), now);

    // An order without records, and no order: the columns and no rows.
    for (const qint64 order : {qint64(2406200001), qint64(0)}) {
        QStringList none;
        EXPECT_TRUE(recordsOf(transfer, order, &none).empty());
        EXPECT_EQ(none, fields);
    }
}

} // namespace
