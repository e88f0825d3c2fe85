// Clients of the stand-in served side by side: while one client's where text runs (a query
// that would go on for hours, until the time limit stops it) or one client's write waits
// inside its transaction, other clients' reads, echoes and writes are answered, and the long
// call is still under way afterwards. A packet whose stated size is more than its method
// takes is refused at once, naming both sizes, before a byte of it is inflated. A query the
// stand-in stopped at its limit reaches the user once, in a box that says so.
#include "tests/e2e/datamethods_rig.h"

#include "tests/appserver/rawrpcclient.h"
#include "tests/support/sqlitefile.h"

#include <QtEndian>

#include <zlib.h>

#include <atomic>
#include <thread>

using namespace DataMethodsRig;

namespace {

const TRpcMethod &Method(const char *name)
{
    return *FindServerMethod(QString::fromLatin1(name));
}

// A cross join of `copies` copies of the goods table, read in full by a condition no row
// meets: rows^copies steps.
QString CrossJoin(int copies)
{
    QStringList tables;
    QStringList codes;
    for (int i = 1; i <= copies; ++i) {
        tables << QStringLiteral("Goods g%1").arg(i);
        codes << QStringLiteral("g%1.GoodsCode").arg(i);
    }
    return QStringLiteral("exists (select 1 from %1 where %2 = 'no such code')")
        .arg(tables.join(QStringLiteral(", ")), codes.join(QStringLiteral(" + ")));
}

// A raw client logged into the demo account set.
struct TOtherClient {
    RawRpc::TRawClient raw;
    qint64 code = 0;
    explicit TOtherClient(int port) : raw(port)
    {
        // The administrator logs in as the client does.
        code = raw.LogInAsAdministrator(SeedSetting(QStringLiteral("DemoAccountSetName")),
                                        SeedSetting(QStringLiteral("DemoAccountSetPassword")));
    }
};

// What another client gets done while a call of the first one is under way: the log-in, the
// echo, a table read and a write, each answered as usual.
void OtherClientIsServed(TDemoClient &client, const QString &logText)
{
    const int colors = client.ModuleNo(QStringLiteral("frmColor"));
    TOtherClient other(client.server.Port());
    EXPECT_GT(other.code, 0);
    EXPECT_EQ(other.raw.Call(QStringLiteral("meanwhile")), QStringLiteral("meanwhile"));
    const std::optional<TRpcMessage> table =
        other.raw.Invoke(Method("InterfaceGetModuleTableData"), {qint32(653), other.code, qint32(colors), QString()});
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->kind, TRpcMessageKind::Returned) << table->errorText.toStdString();
    const std::optional<TRpcMessage> logged = other.raw.Invoke(
        Method("ServerSaveOperationLog"), {qint32(653), other.code, qint32(colors), qint32(1), logText});
    ASSERT_TRUE(logged.has_value());
    EXPECT_EQ(logged->kind, TRpcMessageKind::Returned) << logged->errorText.toStdString();
    EXPECT_EQ(QueryOnDatabaseFile(QDir(client.server.DataFolder())
                                      .filePath(QStringLiteral("accountset-%1.sqlite").arg(other.code)),
                                  QStringLiteral("select count(*) from ServerOperationLog where OperationContent='%1'")
                                      .arg(logText)),
              QStringLiteral("1"));
}

} // namespace

TEST(StandInSideBySide, AWhereTextRunningToTheTimeLimitHoldsNoOtherClient)
{
    // A limit far above what the other client's calls take, so that they are done while the
    // long query still runs; it then stops at the limit and is refused, naming it.
    TDemoClient client({QStringLiteral("--query-time-limit"), QStringLiteral("15000")});
    client.Open();
    ASSERT_GT(client.context.UserDatabaseCode, 0);
    const int goods = client.ModuleNo(QStringLiteral("frmGoods"));
    client.server.Command(QStringLiteral("log-queries on"));

    std::atomic<bool> done{false};
    QString refusal;
    std::thread heavy([&] {
        qint32 version = ClientVersionNo;
        try {
            client.Proxy().InterfaceGetModuleDataAndRefData(version, client.context.UserDatabaseCode, goods, false, {},
                                                            CrossJoin(10), {}, {}, {});
        } catch (const EAppError &e) {
            refusal = e.message();
        }
        done = true;
    });
    // The long call is in its method: the server logged its texts.
    EXPECT_FALSE(client.server.WaitForLine(QStringLiteral("received 14 %1").arg(goods)).isEmpty());

    OtherClientIsServed(client, QStringLiteral("查询旁边的写"));
    EXPECT_FALSE(done.load()) << "the other client waited for the long query";

    heavy.join();
    EXPECT_TRUE(refusal.contains(QStringLiteral("time limit of 15000 ms"))) << refusal.toStdString();
}

TEST(StandInSideBySide, AWriteUnderWayHoldsNoOtherClientsReads)
{
    TDemoClient client;
    client.Open();
    ASSERT_GT(client.context.UserDatabaseCode, 0);
    const int saleOrders = client.ModuleNo(QStringLiteral("frmSaleOrder"));
    const QString file =
        QDir(client.server.DataFolder()).filePath(QStringLiteral("accountset-%1.sqlite").arg(client.context.UserDatabaseCode));
    const qint64 orderNo = QueryOnDatabaseFile(file, QStringLiteral("select min(OrderNo) from SaleOrder")).toLongLong();
    ASSERT_GT(orderNo, 0);
    const QString printed = QStringLiteral("select coalesce(PrintedCount, 0) from SaleOrder where OrderNo=%1").arg(orderNo);
    const qint64 printedBefore = QueryOnDatabaseFile(file, printed).toLongLong();

    // The print count waits inside its transaction until released.
    client.server.Command(QStringLiteral("hold-inside"));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        qint32 version = ClientVersionNo;
        try {
            client.Proxy().ServerIncPrintedCount(version, client.context.UserDatabaseCode, saleOrders, orderNo);
        } catch (const EAppError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        done = true;
    });
    EXPECT_FALSE(client.server.WaitForLine(QStringLiteral("holding inside ServerIncPrintedCount")).isEmpty());

    // Reads beside it; the other client's own write waits for this one, so it is not asked here.
    TOtherClient other(client.server.Port());
    EXPECT_GT(other.code, 0);
    EXPECT_EQ(other.raw.Call(QStringLiteral("meanwhile")), QStringLiteral("meanwhile"));
    const std::optional<TRpcMessage> orders = other.raw.Invoke(
        Method("InterfaceGetModuleTableData"),
        {qint32(653), other.code, qint32(saleOrders), QStringLiteral("OrderNo=%1").arg(orderNo)});
    ASSERT_TRUE(orders.has_value());
    ASSERT_EQ(orders->kind, TRpcMessageKind::Returned) << orders->errorText.toStdString();
    EXPECT_FALSE(done.load()) << "the reads waited for the write";
    // What the reads saw is the last committed state: the count before the held write.
    EXPECT_EQ(QueryOnDatabaseFile(file, printed).toLongLong(), printedBefore);

    client.server.Command(QStringLiteral("release-inside"));
    writer.join();
    EXPECT_EQ(QueryOnDatabaseFile(file, printed).toLongLong(), printedBefore + 1);
}

TEST(StandInSideBySide, APacketStatingMoreThanItsMethodTakesIsRefusedBeforeItIsUnpacked)
{
    TDemoClient client;
    ASSERT_GT(client.server.Port(), 0);
    TOtherClient other(client.server.Port());
    ASSERT_GT(other.code, 0);
    // A stated size and a zlib stream of nothing behind it: only the stated size is read.
    const auto stating = [](quint32 size) {
        QByteArray packet = PackBytes(QByteArray());
        qToLittleEndian(size, packet.data());
        return TRpcPacket(packet);
    };
    constexpr qint64 MiB = 1024 * 1024;
    const struct {
        const char *method;
        quint32 stated;
        qint64 takes; // 0: within what the method takes
    } cases[] = {
        {"SaveBaseData", 1024u * 1024u * 1024u, 64 * MiB},
        {"SaveBaseData", 64u * 1024u * 1024u + 1, 64 * MiB},
        {"SaveBaseData", 64u * 1024u * 1024u, 0},
        {"InterfaceApplyUpdateOrder", 256u * 1024u * 1024u + 1, 256 * MiB},
        {"InterfaceSaveOrderAuditProcedure", 16u * 1024u * 1024u + 1, 16 * MiB},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.stated));
        const TRpcMethod &method = Method(c.method);
        std::vector<TRpcValue> values;
        for (const TRpcParam &p : method.params)
            values.push_back(p.type == TRpcType::Packet ? TRpcValue(stating(c.stated)) : RpcDefaultValue(p.type));
        values[0] = qint32(653);
        values[1] = other.code;
        const std::optional<TRpcMessage> reply = other.raw.Invoke(method, values);
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ(reply->kind, TRpcMessageKind::Error);
        const QString refusal = QStringLiteral("states %1 bytes unpacked; the method takes at most %2 bytes")
                                    .arg(c.stated)
                                    .arg(c.takes);
        EXPECT_EQ(reply->errorText.contains(refusal), c.takes > 0) << reply->errorText.toStdString();
    }

    // A true megabyte of zlib stream that inflates to the gigabyte it states: refused by its
    // stated size, as the server never inflates it.
    QByteArray bomb(4, '\0');
    {
        z_stream zs{};
        ASSERT_EQ(deflateInit(&zs, Z_BEST_COMPRESSION), Z_OK);
        const QByteArray zeros(int(MiB), '\0');
        char out[64 * 1024];
        for (int i = 0; i < 1024; ++i) {
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            zs.avail_in = uInt(zeros.size());
            const int flush = i == 1023 ? Z_FINISH : Z_NO_FLUSH;
            do {
                zs.next_out = reinterpret_cast<Bytef *>(out);
                zs.avail_out = sizeof out;
                deflate(&zs, flush);
                bomb.append(out, qsizetype(sizeof out - zs.avail_out));
            } while (zs.avail_out == 0);
        }
        deflateEnd(&zs);
        qToLittleEndian(quint32(1024u * 1024u * 1024u), bomb.data());
    }
    ASSERT_LT(bomb.size(), 2 * MiB);
    const TRpcMethod &save = Method("SaveBaseData");
    std::vector<TRpcValue> values;
    for (const TRpcParam &p : save.params)
        values.push_back(p.type == TRpcType::Packet ? TRpcValue(TRpcPacket(bomb)) : RpcDefaultValue(p.type));
    values[0] = qint32(653);
    values[1] = other.code;
    const std::optional<TRpcMessage> reply = other.raw.Invoke(save, values);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->kind, TRpcMessageKind::Error);
    EXPECT_TRUE(reply->errorText.contains(QStringLiteral("states 1073741824 bytes unpacked; the method takes at most "
                                                         "67108864 bytes")))
        << reply->errorText.toStdString();
    // The connection serves on.
    EXPECT_EQ(other.raw.Call(QStringLiteral("after")), QStringLiteral("after"));
}

TEST(StandInSideBySide, AQueryStoppedAtTheLimitIsAskedOnceAndItsBoxSaysSo)
{
    TDemoClient client({QStringLiteral("--query-time-limit"), QStringLiteral("1500")});
    client.Open();
    ASSERT_GT(client.context.UserDatabaseCode, 0);
    BuildConnectionErrorText(client.context); // as after the log-in: a connection box would begin with it
    client.ui.boxes.clear();
    const qint64 callsBefore = client.server.ExecutedCalls();

    TClientDataSet ds;
    CallInterfaceGetModuleTableData(client.context, ds, client.ModuleNo(QStringLiteral("frmGoods")), CrossJoin(10));
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(client.server.ExecutedCalls() - callsBefore, 1) << "a refusal the server decided is not asked again";
    ASSERT_EQ(client.ui.Kinds(), std::vector<TCallBox>{TCallBox::Refused});
    const QString &text = client.ui.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("服务器在 1.5 秒后停止了该查询。"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("time limit of 1500 ms"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("无法连接到服务器"))) << text.toStdString();

    // The next call is served as usual.
    EXPECT_EQ(client.Table(QStringLiteral("frmColor"))->RecordCount(), int(SeedRows(QStringLiteral("Color")).size()));
}
