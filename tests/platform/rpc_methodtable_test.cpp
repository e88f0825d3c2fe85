// The method table is the wire protocol: numbers, names (with the server's
// misspellings), directions, types and results are fixed.
#include "platform/rpc/methodtable.h"

#include <gtest/gtest.h>

#include <QSet>
#include <set>

TEST(RpcMethodTable, ListsEveryMethodOnceInNumberOrder)
{
    const auto table = ServerMethodTable();
    ASSERT_EQ(table.size(), size_t(ServerMethodCount));
    QSet<QString> names;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].number, int(i) + 1);
        EXPECT_EQ(ServerMethodByNumber(table[i].number), &table[i]);
        EXPECT_EQ(FindServerMethod(QString::fromLatin1(table[i].name)), &table[i]);
        names.insert(QLatin1StringView(table[i].name));
    }
    // Every method of the table, its own name each (the log-in methods appended last).
    EXPECT_EQ(names.size(), size_t(ServerMethodCount));
    EXPECT_GE(ServerMethodCount, 91);
    EXPECT_EQ(ServerMethodByNumber(0), nullptr);
    EXPECT_EQ(ServerMethodByNumber(ServerMethodCount + 1), nullptr);
    EXPECT_EQ(FindServerMethod(u"getversionno"), nullptr) << "names match exactly";
}

TEST(RpcMethodTable, VersionAndCodeColumns)
{
    const std::set<int> withoutVersion{1, 2, 3, 4, 5, 6, 7, 39, 40, 41, 42, 43, 73};
    const std::set<int> withoutCode{1,  2,  3,  4,  5,  6,  7,  9,  33, 35, 39, 40, 41, 42,
                                    43, 57, 60, 61, 62, 63, 65, 66, 67, 68, 72, 73, 75, 83};
    // The log-in methods carry a version and no account-set code (named: their numbers are
    // the table's last).
    const QSet<QString> logInMethods{"ServerLogInBegin", "ServerLogInProve", "ServerResumeSession", "ServerLogOut"};
    for (const TRpcMethod &m : ServerMethodTable()) {
        SCOPED_TRACE(m.name);
        const bool logIn = logInMethods.contains(QString::fromLatin1(m.name));
        EXPECT_EQ(m.HasVersion(), !withoutVersion.count(m.number));
        // The system tables are the same for every account set.
        const bool systemTables = QLatin1StringView(m.name) == QLatin1StringView("InterfaceGetSystemDataByIndexList");
        EXPECT_EQ(m.HasCode(), !withoutCode.count(m.number) && !systemTables && !logIn);
    }
}

TEST(RpcMethodTable, SpotChecksOfNamesShapesAndResults)
{
    struct Case {
        int number;
        const char *name;
        const char *signature;
    } cases[] = {
        {1, "DSServerModuleCreate", "In Object->None"},
        {3, "TestConnectToServer", "->Boolean"},
        {4, "ServerGetServerDateTime", "->DateTime"},
        {8, "InterfaceGetModuleTableData", "Var Int32,In Int64,In Int32,In Text->Packet"},
        {9, "ServerCheckDatabase",
         "Var Int32,In Text,In Text,Var Int64,Var Int64,Var Text,Var Boolean,Var Boolean,Var Boolean->Text"},
        {23, "InterfaceAuditOrder",
         "Var Int32,In Int64,In Int32,In Int64,In Int32,In Boolean,Var Int32,Var Text,Var Text,Var Packet->Int32"},
        {44, "ServerGetUnassignedParentPaymentAmount", "Var Int32,In Int64,In Int32,In Int64,Var Currency->Boolean"},
        {45, "InterfaceOrderDetailSetPrice", "Var Int32,In Int64,In Int32,In Int64,In Int32,In Text->Currency"},
        {50, "InterfaceGetStatementOfFinancialPosition", "Var Int32,In Int64,In DateTime,In DateTime->Packet"},
        {51, "ServerIncPrintedCount", "Var Int32,In Int64,In Int32,In Int64->None"},
        {57, "InterfaceGetSystemDataByIndex", "Var Int32,In Int32,Var Int32->Packet"},
        {76, "Interfere_ServerOrderSaveState", "Var Int32,In Int64,In Int32,In Int64,In Int32,In Boolean->Int32"},
        {81, "InterfaceGerLastManufactureOrder_PlanFinishDays",
         "Var Int32,In Int64,In Int32,In Int32,Var Int64,Var Currency,Var Int32->Boolean"},
        {82, "InterfaceGetLastManufactureOrder_PlanFinishDays",
         "Var Int32,In Int64,In Int32,In Int32,Var Int64,Var Currency,Var Int32->Boolean"},
        {83, "ServerGetHttpPortNo", "Var Int32->Int32"},
        // This system's addition: a goods record and its SKU rows in one save.
        {84, "SaveGoodsWithSKU",
         "Var Int32,In Int64,In Int32,In Packet,In Packet,In Packet,In Packet,Var Text,Var Text,Var Text,Var Int32,"
         "Var Text,In Int32->Int32"},
        // And the changes of two tables applied together.
        {85, "InterfaceApplyUpdatesPair",
         "Var Int32,In Int64,In Int32,In Int32,In Packet,In Int32,In Int32,In Packet->Int32"},
        // And a key issued for the link with a partner company.
        {FindServerMethod(u"InterfaceIssuePartnerKey")->number, "InterfaceIssuePartnerKey", "Var Int32,In Int64,In Int32,In Int64->Text"},
        // And the system tables asked in one call at log-in.
        {FindServerMethod(u"InterfaceGetSystemDataByIndexList")->number, "InterfaceGetSystemDataByIndexList",
         "Var Int32,In Text,Var Int32->Packet"},
        // And the orders waiting in several modules counted in one call.
        {FindServerMethod(u"GetUnAuditOrderCountList")->number, "GetUnAuditOrderCountList",
         "Var Int32,In Int64,In Text->Text"},
    };
    // The log-in proved to the server and the sessions, found by name.
    const struct {
        const char *name;
        const char *signature;
    } logIn[] = {
        {"ServerLogInBegin", "Var Int32,In Text,In Int32,In Text->Text"},
        {"ServerLogInProve", "Var Int32,In Int32,In Text,In Text->Text"},
        {"ServerResumeSession", "Var Int32,In Text->Boolean"},
        {"ServerLogOut", "Var Int32,In Text->Boolean"},
    };
    for (const auto &c : logIn) {
        const TRpcMethod *m = FindServerMethod(QString::fromLatin1(c.name));
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(RpcSignature(*m), QByteArray(c.signature)) << c.name;
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TRpcMethod *m = ServerMethodByNumber(c.number);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->name, c.name);
        EXPECT_EQ(RpcSignature(*m), QByteArray(c.signature));
    }
    const TRpcMethod &audit = *ServerMethodByNumber(23);
    EXPECT_STREQ(audit.params[9].name, "dataChangedField");
    EXPECT_EQ(audit.VarCount(), 5);
    EXPECT_EQ(audit.ReplyValueCount(), 6);
}
