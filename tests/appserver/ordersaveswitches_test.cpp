// A save on the stand-in as its own process is all or nothing, whatever happens inside it,
// and a client's second attempt never stores an order twice. For a new order and for a change
// of a stored one, each switch breaks the first attempt:
//  - "fail-inside": the save raises after its first write; the client gets the error and
//    nothing is stored;
//  - "crash-inside": the server dies after its first write; started again on the same folder
//    and port it holds nothing of the save;
//  - "drop-reply": the save is stored but its answer is lost with the connection;
// then the same request is sent again on a new connection, as the client's call layer does:
// it is answered with the order's number and the order is stored exactly once. A dropped
// answer is limited to the save: the read a client makes first is answered. The server's
// web-page port and hosted answer come from its options.
#include "tests/appserver/ordersavetesting.h"
#include "tests/appserver/rawrpcclient.h"
#include "tests/support/appserverprocess.h"
#include "tests/support/sqlitefile.h"

#include "appserver/net/writefault.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace OrderSaveTesting;
using namespace RawRpc;

namespace {

const TRpcMethod &Method(const char *name)
{
    return *FindServerMethod(QString::fromLatin1(name));
}

struct TAnswer {
    bool answered = false; // a reply came (an error reply included)
    bool error = false;
    qint32 hint = -1;
    qint64 orderNo = -1;
};

class OrderSaveSwitches : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The packets are made on a stand-in of our own over the same seed: the demo orders,
        // their stamps and the structure of the packets are the server's.
        ASSERT_TRUE(local.isValid());
        TAppServerConfig config;
        config.dataFolder = local.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().Check(methods->DemoAccountSetName(), DemoPassword());
        ASSERT_TRUE(demo.has_value());
        localCode = demo->code;
        sale = methods->Model().Metadata().Modules.GetModuleNoByCode(QStringLiteral("frmSaleOrder"));
    }

    void StartServer()
    {
        server = std::make_unique<TAppServerProcess>();
        ASSERT_GT(server->Port(), 0);
        server->Command(QStringLiteral("clock 2026-12-14 10:00:00"));
        Connect();
    }
    // A new connection, logged into the demo account set.
    void Connect()
    {
        client = std::make_unique<TRawClient>(server->Port());
        ASSERT_TRUE(client->Connected());
        // The administrator logs in as the client does.
        code = client->LogInAsAdministrator(QStringLiteral("demo"), DemoPassword());
        ASSERT_NE(code, 0);
    }
    // Every send of a test is an attempt of one call: each carries that call's identity.
    TAnswer Save(const TOrderSaveRequest &r)
    {
        TAnswer answer;
        const std::optional<TRpcMessage> reply =
            client->Invoke(Method("InterfaceApplyUpdateOrder"),
                           {qint32(653), code, r.ModuleNo, r.MasterOriginal, r.Master, r.DetailOriginal, r.Detail,
                            qint64(0)},
                           QByteArrayLiteral("the one save"));
        if (!reply)
            return answer;
        answer.answered = true;
        answer.error = reply->kind != TRpcMessageKind::Returned;
        if (!answer.error) {
            answer.orderNo = std::get<qint64>(reply->values.at(1));
            answer.hint = std::get<qint32>(reply->values.at(2));
        }
        return answer;
    }
    QString Query(const QString &sql) const
    {
        return QueryOnDatabaseFile(
            QDir(server->DataFolder()).filePath(QStringLiteral("accountset-%1.sqlite").arg(code)), sql);
    }
    // The sale orders stored beside the demo's, and the rows of the one under test.
    QString Stored(qint64 orderNo) const
    {
        return Query(QStringLiteral("select count(*) from SaleOrder where OrderNo > 2612140000")) + u'/' +
               Query(QStringLiteral("select ifnull(ContactPerson, '-') from SaleOrder where OrderNo = %1")
                         .arg(orderNo)) +
               u'/' +
               Query(
                   QStringLiteral("select group_concat(SerialNo || ':' || Quantity, ' ') from (select * from "
                                  "SaleOrderDetail where OrderNo = %1 order by SerialNo)")
                       .arg(orderNo)) +
               u'/' + Query(QStringLiteral("select count(*) from SaleOrderDetail where OrderNo is null"));
    }

    QTemporaryDir local;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 localCode = 0;
    int32_t sale = 0;
    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TRawClient> client;
    qint64 code = 0;
};

} // namespace

namespace {

enum class TSwitch { FailInside, CrashInside, DropReply, DropReplyTwice };

struct TBrokenSave {
    const char *name;
    TSwitch broken;
    bool changeOfStoredOrder;
};

void PrintTo(const TBrokenSave &c, std::ostream *os)
{
    *os << c.name;
}

// Each way of breaking a save starts a stand-in of its own, so each is a test of its own and they
// run side by side.
class OrderSaveBroken : public OrderSaveSwitches, public ::testing::WithParamInterface<TBrokenSave> {};

} // namespace

TEST_P(OrderSaveBroken, StoresAllOrNothingAndTheResendStoresItOnce)
{
    const TBrokenSave &c = GetParam();
    StartServer();
    // The order as saved: a new one of two rows, or the demo's 2406180001 (one row of
    // quantity 2, no contact) with a new contact, its row at 5 and a second row.
    TOrderEdit edit;
    qint64 expectedNo = 2612140001;
    if (c.changeOfStoredOrder) {
        expectedNo = 2406180001;
        edit.Load(*methods, localCode, sale, expectedNo);
        ASSERT_EQ(edit.detail.RecordCount(), 1);
        edit.master.Edit();
        edit.master.FieldByName(u"ContactPerson").SetAsString(QStringLiteral("新联系人"));
        edit.master.Post();
        edit.detail.First();
        edit.detail.Edit();
        edit.detail.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(5));
        edit.detail.Post();
        AddRow(edit, 2, 3);
    } else {
        NewGoodsOrder(*methods, localCode, edit, sale, 2);
        edit.master.Edit();
        edit.master.FieldByName(u"ContactPerson").SetAsString(QStringLiteral("新联系人"));
        edit.master.Post();
    }
    const TOrderSaveRequest request = edit.Request();
    const QString before = c.changeOfStoredOrder ? QStringLiteral("0/-/1:2/0") : QStringLiteral("0///0");
    const QString after = c.changeOfStoredOrder ? QStringLiteral("0/新联系人/1:5 2:3/0")
                                                : QStringLiteral("1/新联系人/1:1 2:2/0");

    switch (c.broken) {
    case TSwitch::FailInside: {
        server->ArmFailInside();
        const TAnswer first = Save(request);
        EXPECT_TRUE(first.answered && first.error);
        EXPECT_EQ(Stored(expectedNo), before);
        break;
    }
    case TSwitch::CrashInside: {
        server->ArmCrashInside();
        EXPECT_FALSE(Save(request).answered);
        EXPECT_EQ(server->WaitForExit(), TWriteFault::CrashExitCode);
        server->Restart();
        ASSERT_GT(server->Port(), 0);
        server->Command(QStringLiteral("clock 2026-12-14 10:00:00"));
        EXPECT_EQ(Stored(expectedNo), before);
        Connect();
        break;
    }
    case TSwitch::DropReply:
    case TSwitch::DropReplyTwice: {
        server->ArmDropReply(QStringLiteral("InterfaceApplyUpdateOrder"));
        if (c.broken == TSwitch::DropReplyTwice)
            server->ArmDropReply(QStringLiteral("19"));
        // The read a client makes before its save is answered.
        const std::optional<TRpcMessage> read =
            client->Invoke(Method("ServerGetMaxOrderNo"), {qint32(653), code, qint32(sale)});
        ASSERT_TRUE(read && read->kind == TRpcMessageKind::Returned);
        EXPECT_EQ(std::get<qint64>(read->values.back()), 2406180002);
        EXPECT_FALSE(Save(request).answered);
        EXPECT_TRUE(client->ClosedByServer());
        EXPECT_EQ(Stored(expectedNo), after);
        if (c.broken == TSwitch::DropReplyTwice) {
            Connect();
            EXPECT_FALSE(Save(request).answered);
            EXPECT_EQ(Stored(expectedNo), after);
        }
        Connect();
        break;
    }
    }
    // The client's next attempt: the same request.
    const TAnswer resent = Save(request);
    EXPECT_TRUE(resent.answered && !resent.error);
    EXPECT_EQ(resent.hint, 0);
    EXPECT_EQ(resent.orderNo, expectedNo);
    EXPECT_EQ(Stored(expectedNo), after);
    server.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Switches, OrderSaveBroken,
    ::testing::Values(TBrokenSave{"FailInsideANewOrder", TSwitch::FailInside, false},
                      TBrokenSave{"FailInsideAChangedOrder", TSwitch::FailInside, true},
                      TBrokenSave{"CrashInsideANewOrder", TSwitch::CrashInside, false},
                      TBrokenSave{"CrashInsideAChangedOrder", TSwitch::CrashInside, true},
                      TBrokenSave{"DropReplyANewOrder", TSwitch::DropReply, false},
                      TBrokenSave{"DropReplyAChangedOrder", TSwitch::DropReply, true},
                      TBrokenSave{"DropReplyOnBothAttemptsANewOrder", TSwitch::DropReplyTwice, false}),
    [](const ::testing::TestParamInfo<TBrokenSave> &info) { return std::string(info.param.name); });

TEST(OrderServerOptions, TheWebPortAndTheHostedAnswerComeFromTheOptions)
{
    const struct {
        QStringList arguments;
        qint32 port;
        bool hosted;
    } cases[] = {
        {{}, 0, false},
        {{QStringLiteral("--http-port"), QStringLiteral("8123"), QStringLiteral("--hosted")}, 8123, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        TAppServerProcess server(c.arguments);
        ASSERT_GT(server.Port(), 0);
        TRawClient client(server.Port());
        // Asked by the order screens, after the log-in.
        ASSERT_NE(client.LogInAsAdministrator(QStringLiteral("demo"), DemoPassword()), 0);
        const std::optional<TRpcMessage> port = client.Invoke(Method("ServerGetHttpPortNo"), {qint32(653)});
        ASSERT_TRUE(port && port->kind == TRpcMessageKind::Returned);
        EXPECT_EQ(std::get<qint32>(port->values.back()), c.port);
        const std::optional<TRpcMessage> hosted = client.Invoke(Method("ServerIsOnTesmoraCloud"), {});
        ASSERT_TRUE(hosted && hosted->kind == TRpcMessageKind::Returned);
        EXPECT_EQ(std::get<bool>(hosted->values.back()), c.hosted);
    }
}
