// A client's where text that would hold the stand-in's single thread for hours: through
// the real proxy it is stopped at the server's time limit and refused with an error that
// names the limit, and another client asking meanwhile gets its answer.
#include "tests/e2e/datamethods_rig.h"

#include "tests/appserver/rawrpcclient.h"

#include <QThread>
#include <thread>

using namespace DataMethodsRig;

namespace {

// A cross join of `copies` copies of the goods table, read in full by a condition no row
// meets: allowed (known tables and columns, all inside parentheses), but rows^copies steps.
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

} // namespace

TEST(StandInQueryLimit, AWhereTextPastTheTimeLimitIsRefusedNamingItAndOthersAreAnswered)
{
    TDemoClient client({QStringLiteral("--query-time-limit"), QStringLiteral("300")});
    client.Open();
    ASSERT_GT(client.context.UserDatabaseCode, 0);
    const int goods = client.ModuleNo(QStringLiteral("frmGoods"));
    ASSERT_GE(SeedRows(QStringLiteral("Goods")).size(), 10u); // 10^10 rows and more to join

    QString refusal;
    bool answered = false;
    std::thread heavy([&] {
        qint32 version = ClientVersionNo;
        try {
            client.Proxy().InterfaceGetModuleSqlFieldData(version, client.context.UserDatabaseCode, goods, 1,
                                                          CrossJoin(10), {}, {}, {});
            answered = true;
        } catch (const EAppError &e) {
            refusal = e.message();
        }
    });
    // Asked while the query runs (or just after it was stopped): answered either way.
    QThread::msleep(100);
    RawRpc::TRawClient other(client.server.Port());
    const QString echoed = other.Call(QStringLiteral("meanwhile"));
    EXPECT_EQ(echoed, QStringLiteral("meanwhile"));
    if (echoed != u"meanwhile")
        client.server.Kill(); // the query holds the server: end it so the call returns
    heavy.join();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(refusal.contains(QStringLiteral("time limit of 300 ms"))) << refusal.toStdString();

    // The refusal left nothing behind: the same connection and the data answer as before.
    EXPECT_EQ(client.Table(QStringLiteral("frmGoods"))->RecordCount(), int(SeedRows(QStringLiteral("Goods")).size()));
    // A query within the limit is unaffected.
    EXPECT_EQ(client.Table(QStringLiteral("frmGoods"), CrossJoin(2))->RecordCount(), 0);
}
