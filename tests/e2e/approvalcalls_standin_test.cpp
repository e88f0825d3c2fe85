// The client's approval calls against the real stand-in over a real socket: approving,
// rejecting and withdrawing an approval of the demo's account transfer of four steps answer
// 0 or the number of the hint the server refused with, the records read back oldest first
// with the record columns, the lists of waiting orders follow every decision, and a server
// that is gone never reads as success.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/approvalcalls.h"
#include "tests/e2e/datamethods_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace DataMethodsRig;

constexpr qint64 FourSteps = 2406170001; // transfer: 张伟, 李梅 approved; the administrator's step 3, then 王建国
constexpr int Admin = 1, Wang = 2, LiMei = 3;

// The hint number the demo's hint table gives a code.
qint32 HintNo(const char *code)
{
    for (const auto &row : SeedRows(QStringLiteral("InterfaceHint"))) {
        if (row.value(QStringLiteral("InterfaceHintCode")) == QLatin1String(code))
            return row.value(QStringLiteral("InterfaceHintNo")).toInt();
    }
    ADD_FAILURE() << "no hint " << code;
    return -1;
}

// The orders waiting for the employee, read as he reads them: logged in as himself (only an
// administrator reads another's list).
QList<qint64> WaitingFor(TDemoClient &client, int employee)
{
    EXPECT_EQ(CallServerLogIn(client.context, employee, DemoPassword(employee)), QString());
    TClientDataSet ds;
    CallInterfaceGetPendingOrderAuditProcedureData(client.context, ds, employee);
    QList<qint64> orders;
    if (!ds.Active())
        return orders;
    for (ds.First(); !ds.Eof(); ds.Next())
        orders << ds.FieldByName(QStringLiteral("OrderNo")).AsLargeInt();
    return orders;
}

// The records as "serial/auditor/approved/remark".
QStringList RecordsOf(TDemoClient &client, int moduleNo, qint64 orderNo, QStringList *fields = nullptr)
{
    TClientDataSet ds;
    CallInterfaceGetOrderAuditProcedureRecordData(client.context, ds, moduleNo, orderNo);
    QStringList out;
    if (!ds.Active())
        return {QStringLiteral("<closed>")};
    if (fields)
        *fields = ds.FieldNames();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        out << QStringLiteral("%1/%2/%3/%4")
                   .arg(ds.FieldByName(QStringLiteral("SerialNo")).AsInteger())
                   .arg(ds.FieldByName(QStringLiteral("AuditorNo")).AsInteger())
                   .arg(ds.FieldByName(QStringLiteral("AuditFlag")).AsBoolean() ? 1 : 0)
                   .arg(ds.FieldByName(QStringLiteral("Remark")).AsString());
    }
    return out;
}

TEST(ApprovalCallsStandIn, DecisionsTravelOverTheSocketAndTheListsOfWaitingOrdersFollow)
{
    TDemoClient client;
    client.Open();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const int transfer = client.ModuleNo(QStringLiteral("frmTransferAccountOrder"));
    ASSERT_GT(transfer, 0);

    QStringList fields;
    EXPECT_EQ(RecordsOf(client, transfer, FourSteps, &fields),
              (QStringList{QStringLiteral("1/4/1/同意"), QStringLiteral("2/3/1/同意")}));
    EXPECT_EQ(fields, (QStringList{"OrderNo", "SerialNo", "AuditorNo", "AuditFlag", "RecordDate", "Remark"}));
    ASSERT_TRUE(WaitingFor(client, Admin).contains(FourSteps));
    // The server decides as the employee the connection logged in as.
    const auto logInAs = [&](int employee) {
        ASSERT_EQ(CallServerLogIn(client.context, employee, DemoPassword(employee)), QString());
    };

    // Not Wang's turn yet; the administrator's approval hands the order on to him.
    logInAs(Wang);
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_Approve(client.context, transfer, FourSteps, Wang, QStringLiteral("好")),
              HintNo("RightHint_NoOperationRight"));
    logInAs(Admin);
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_Approve(client.context, transfer, FourSteps, Admin,
                                                       QStringLiteral("同意转账")),
              0);
    EXPECT_FALSE(WaitingFor(client, Admin).contains(FourSteps));
    EXPECT_TRUE(WaitingFor(client, Wang).contains(FourSteps));

    // Wang sends it back to the administrator, who withdraws nothing (Li Mei approved last
    // before him, and only the latest approver withdraws).
    logInAs(Wang);
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_Reject(client.context, transfer, FourSteps, Wang,
                                                      QStringLiteral("用途不清")),
              0);
    EXPECT_TRUE(WaitingFor(client, Admin).contains(FourSteps));
    EXPECT_FALSE(WaitingFor(client, Wang).contains(FourSteps));
    logInAs(Admin);
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_CancelApprove(client.context, transfer, FourSteps, Admin),
              HintNo("RightHint_NoOperationRight"));
    logInAs(LiMei);
    EXPECT_EQ(CallInterfaceOrderAuditProcedure_CancelApprove(client.context, transfer, FourSteps, LiMei), 0);
    EXPECT_TRUE(WaitingFor(client, LiMei).contains(FourSteps));
    EXPECT_EQ(RecordsOf(client, transfer, FourSteps),
              (QStringList{QStringLiteral("1/4/1/同意"), QStringLiteral("2/3/1/同意"), QStringLiteral("3/1/1/同意转账"),
                           QStringLiteral("4/2/0/用途不清"), QStringLiteral("2/3/0/")}));

    // A server that is gone answers no decision as success.
    client.server.Kill();
    EXPECT_NE(CallInterfaceOrderAuditProcedure_Approve(client.context, transfer, FourSteps, LiMei, QString()), 0);
    EXPECT_NE(CallInterfaceOrderAuditProcedure_Reject(client.context, transfer, FourSteps, LiMei, QString()), 0);
    EXPECT_NE(CallInterfaceOrderAuditProcedure_CancelApprove(client.context, transfer, FourSteps, Admin), 0);
}

} // namespace
