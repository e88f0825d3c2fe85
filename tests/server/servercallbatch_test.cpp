// Calls sent together: one write and one round trip for all of them, each call then decoded,
// checked and shown as if it went alone; a refusal stays with its call; a failure of the
// connection falls back to the calls one by one (a write carrying the identity it was sent
// with); a reply kept ahead answers a later equal call only until a write goes out.
#include "server/accountsetcalls.h"
#include "server/basedatacalls.h"
#include "server/ordercalls.h"
#include "server/servercall.h"
#include "server/servercallbatch.h"
#include "tests/server/callrig.h"
#include "tests/server/tripcountingstream.h"

#include <gtest/gtest.h>

namespace {

struct TBatchRig : TCallRig {
    std::shared_ptr<TTripCount> count = std::make_shared<TTripCount>();
    TBatchRig()
    {
        context.ServerConnection.SetStreamFactory(
            TripCountingFactory(RpcFaultInjectingFactory(server.Factory(), faults), count));
    }
};

const QString CodeA = QStringLiteral("ParameterA");
const QString CodeB = QStringLiteral("ParameterB");

} // namespace

TEST(ServerCallBatch, TheCallsTravelInOneRoundTripAndAnswerAsTheyDoOneByOne)
{
    // One by one first, on a rig of its own: what each call answers and what it sends.
    TBatchRig alone;
    const QString aloneA = CallInterfaceGetSystemParameter(alone.context, CodeA);
    const qint32 aloneCount = CallGetUnAuditOrderCount(alone.context, 2101);
    const qint64 aloneMax = CallServerGetMaxOrderNo(alone.context, 2101);
    EXPECT_EQ(alone.count->trips, 3);

    TBatchRig rig;
    QString a;
    qint32 count = -1;
    qint64 max = -1;
    {
        TServerCallBatch batch(rig.context);
        batch.Add([&] { a = CallInterfaceGetSystemParameter(rig.context, CodeA); });
        batch.Add([&] { count = CallGetUnAuditOrderCount(rig.context, 2101); });
        batch.Add([&] { max = CallServerGetMaxOrderNo(rig.context, 2101); });
        // Recording sends nothing and hands nothing over.
        EXPECT_EQ(rig.server.ExecuteCount(), 0);
        EXPECT_EQ(a, QString());
        EXPECT_EQ(count, -1);
        batch.Send();
    }
    EXPECT_EQ(a, aloneA);
    EXPECT_EQ(a, QStringLiteral("answer"));
    EXPECT_EQ(count, aloneCount);
    EXPECT_EQ(max, aloneMax);
    EXPECT_EQ(rig.count->trips, 1) << "three calls and their three preparations in one round trip";
    EXPECT_EQ(rig.count->writes, 1);
    EXPECT_EQ(rig.server.ExecuteCount(), 3);
    EXPECT_EQ(rig.server.PrepareCount(), 3);
    EXPECT_TRUE(rig.ui.boxes.empty());
    // The methods are prepared on the connection: a later call of one sends no preparation.
    EXPECT_EQ(CallGetUnAuditOrderCount(rig.context, 2102), 0);
    EXPECT_EQ(rig.server.PrepareCount(), 3);
    EXPECT_EQ(rig.count->trips, 2);
}

TEST(ServerCallBatch, ARefusalRaisesInItsOwnCallOnly)
{
    TBatchRig rig;
    rig.methods.failWith = QStringLiteral("no such module");
    rig.methods.failOnly = QStringLiteral("GetUnAuditOrderCount");
    QString a, b;
    qint32 count = -1;
    {
        TServerCallBatch batch(rig.context);
        batch.Add([&] { a = CallInterfaceGetSystemParameter(rig.context, CodeA); });
        batch.Add([&] { count = CallGetUnAuditOrderCount(rig.context, 2101); });
        batch.Add([&] { b = CallInterfaceGetSystemParameter(rig.context, CodeB); });
        batch.Send();
    }
    EXPECT_EQ(a, QStringLiteral("answer"));
    EXPECT_EQ(b, QStringLiteral("answer"));
    EXPECT_EQ(count, 0) << "the refused call's own failure value";
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].kind, TCallBox::Refused);
    EXPECT_TRUE(rig.ui.boxes[0].text.contains(QStringLiteral("no such module")));
    EXPECT_EQ(rig.server.ExecuteCount(), 3) << "nothing was sent again";
    EXPECT_EQ(rig.count->trips, 1);
    EXPECT_EQ(rig.server.ConnectionCount(), 1) << "the call after the refusal took its kept reply";
}

TEST(ServerCallBatch, ALostConnectionDuringSendFallsBackToTheCallsOneByOne)
{
    TBatchRig rig;
    rig.methods.resultNo = 5;
    // The write of the batch goes out (operation 1), its answers are lost (operation 2).
    rig.faults->failAt = 2;
    QString a;
    qint32 logged = -1;
    qint64 max = -1;
    {
        TServerCallBatch batch(rig.context);
        batch.Add([&] { a = CallInterfaceGetSystemParameter(rig.context, CodeA); });
        batch.Add([&] {
            logged = CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("新增【销售单: 1】"));
        });
        batch.Add([&] { max = CallServerGetMaxOrderNo(rig.context, 2101); });
        batch.Send();
    }
    EXPECT_EQ(rig.faults->injected, 1);
    EXPECT_EQ(a, QStringLiteral("answer"));
    EXPECT_EQ(max, 5);
    EXPECT_EQ(logged, 5) << "the server's own result number";
    // The box of a result number above 0 is the call's own; no connection box: each call
    // got its answer on its first attempt of its own.
    EXPECT_EQ(rig.ui.Count(TCallBox::Connection), 0);
    EXPECT_EQ(rig.server.ExecuteCount(), 6) << "three together, then each alone";
    EXPECT_EQ(rig.server.ConnectionCount(), 2);
    // The log line went out twice with one identity: the server answers the second from the
    // receipt of the first instead of writing a second line.
    ASSERT_EQ(rig.methods.identities.size(), 6u);
    EXPECT_FALSE(rig.methods.identities[1].isEmpty());
    EXPECT_EQ(rig.methods.identities[4], rig.methods.identities[1]);
}

TEST(ServerCallBatch, AReplyKeptAheadAnswersALaterEqualCallUntilAWriteGoesOut)
{
    TBatchRig rig;
    TServerCallBatch batch(rig.context);
    // Sent with the batch, not run by it: its reply stays kept.
    batch.Prefetch([&] { CallInterfaceGetSystemParameter(rig.context, CodeA); });
    batch.Send();
    EXPECT_EQ(rig.server.ExecuteCount(), 1);

    rig.methods.textAnswer = QStringLiteral("changed");
    // The very same request takes the kept reply, without the network, as often as it is
    // asked while no write went out...
    EXPECT_EQ(CallInterfaceGetSystemParameter(rig.context, CodeA), QStringLiteral("answer"));
    EXPECT_EQ(CallInterfaceGetSystemParameter(rig.context, CodeA), QStringLiteral("answer"));
    EXPECT_EQ(rig.server.ExecuteCount(), 1);
    // ...another request asks the server.
    EXPECT_EQ(CallInterfaceGetSystemParameter(rig.context, CodeB), QStringLiteral("changed"));
    EXPECT_EQ(rig.server.ExecuteCount(), 2);
}

TEST(ServerCallBatch, AWriteSentTogetherDropsTheReadsKeptBeforeIt)
{
    TBatchRig rig;
    TServerCallBatch first(rig.context);
    first.Prefetch([&] { CallInterfaceGetSystemParameter(rig.context, CodeA); });
    first.Send();
    rig.methods.textAnswer = QStringLiteral("after the write");
    qint32 logged = -1;
    TServerCallBatch second(rig.context);
    second.Add([&] { logged = CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")); });
    second.Send();
    EXPECT_EQ(logged, 0);
    EXPECT_EQ(CallInterfaceGetSystemParameter(rig.context, CodeA), QStringLiteral("after the write"));
    EXPECT_EQ(rig.server.ExecuteCount(), 3);
}

TEST(ServerCallBatch, AWritesReplyAnswersOneCall)
{
    TBatchRig rig;
    TServerCallBatch batch(rig.context);
    batch.Prefetch([&] { CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")); });
    batch.Send();
    EXPECT_EQ(rig.server.ExecuteCount(), 1);
    // The prefetched write's reply answers the equal call once; the next equal call is a new
    // request, sent with an identity of its own.
    EXPECT_EQ(CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")), 0);
    EXPECT_EQ(rig.server.ExecuteCount(), 1);
    EXPECT_EQ(CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")), 0);
    EXPECT_EQ(rig.server.ExecuteCount(), 2);
    ASSERT_EQ(rig.methods.identities.size(), 2u);
    EXPECT_NE(rig.methods.identities[0], rig.methods.identities[1]);
}

TEST(ServerCallBatch, AKeptReplyIsNeverUsedAfterAWriteWentOut)
{
    TBatchRig rig;
    TServerCallBatch batch(rig.context);
    batch.Prefetch([&] { CallInterfaceGetSystemParameter(rig.context, CodeA); });
    batch.Send();
    rig.methods.textAnswer = QStringLiteral("after the write");
    // A read of something else leaves the kept reply alone; a write drops it.
    EXPECT_EQ(CallInterfaceGetSystemParameter(rig.context, CodeB), QStringLiteral("after the write"));
    EXPECT_EQ(CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")), 0);
    EXPECT_EQ(CallInterfaceGetSystemParameter(rig.context, CodeA), QStringLiteral("after the write"));
    EXPECT_EQ(rig.server.ExecuteCount(), 4);
}

TEST(ServerCallBatch, KeptRepliesEndWithTheBatch)
{
    TBatchRig rig;
    {
        TServerCallBatch batch(rig.context);
        batch.Prefetch([&] { CallInterfaceGetSystemParameter(rig.context, CodeA); });
        batch.Send();
    }
    rig.methods.textAnswer = QStringLiteral("fresh");
    EXPECT_EQ(CallInterfaceGetSystemParameter(rig.context, CodeA), QStringLiteral("fresh"));
    EXPECT_EQ(rig.server.ExecuteCount(), 2);
}

TEST(ServerCallBatch, AWriteAndTheReadBehindItAreAnsweredInTheirOrder)
{
    TBatchRig rig;
    qint32 logged = -1;
    QString a;
    {
        TServerCallBatch batch(rig.context);
        batch.Add([&] { logged = CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")); });
        batch.Add([&] { a = CallInterfaceGetSystemParameter(rig.context, CodeA); });
        batch.Send();
    }
    EXPECT_EQ(logged, 0);
    EXPECT_EQ(a, QStringLiteral("answer"));
    EXPECT_EQ(rig.count->trips, 1);
    EXPECT_EQ(rig.methods.calls.value(QStringLiteral("ServerSaveOperationLog")), 1);
    EXPECT_EQ(rig.methods.lastMethod, QStringLiteral("InterfaceGetSystemParameter")) << "the write ran first";
}

// A second batch, filled while the first one's replies are kept: a read kept already is
// answered from its reply and does not travel again; the read that is not kept goes alone.
TEST(ServerCallBatch, ALaterBatchTakesAReadKeptAlreadyAndSendsOnlyTheRest)
{
    TBatchRig rig;
    TServerCallBatch first(rig.context);
    first.Prefetch([&] { CallInterfaceGetSystemParameter(rig.context, CodeA); });
    first.Send();
    ASSERT_EQ(rig.count->trips, 1);
    rig.methods.textAnswer = QStringLiteral("changed");
    QString a, b;
    {
        TServerCallBatch second(rig.context);
        second.Add([&] { a = CallInterfaceGetSystemParameter(rig.context, CodeA); });
        second.Add([&] { b = CallInterfaceGetSystemParameter(rig.context, CodeB); });
        EXPECT_EQ(a, QString()) << "nothing handed over while it is added";
        second.Send();
    }
    EXPECT_EQ(a, QStringLiteral("answer")) << "the kept reply";
    EXPECT_EQ(b, QStringLiteral("changed"));
    EXPECT_EQ(rig.count->trips, 2);
    EXPECT_EQ(rig.server.ExecuteCount(), 2) << "the kept read did not travel again";
}

// With a write among them, the read kept already travels with the others after all (the write
// drops the kept reads), in the same round trip, and is answered as the server answers now.
TEST(ServerCallBatch, AKeptReadTravelsAgainWithAWriteInTheSameRoundTrip)
{
    TBatchRig rig;
    TServerCallBatch first(rig.context);
    first.Prefetch([&] { CallInterfaceGetSystemParameter(rig.context, CodeA); });
    first.Send();
    rig.methods.textAnswer = QStringLiteral("changed");
    QString a;
    qint32 logged = -1;
    {
        TServerCallBatch second(rig.context);
        second.Add([&] { a = CallInterfaceGetSystemParameter(rig.context, CodeA); });
        second.Add([&] { logged = CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")); });
        second.Send();
    }
    EXPECT_EQ(a, QStringLiteral("changed"));
    EXPECT_EQ(logged, 0);
    EXPECT_EQ(rig.count->trips, 2) << "the read and the write in one round trip";
    EXPECT_EQ(rig.server.ExecuteCount(), 3);
    EXPECT_EQ(rig.methods.lastMethod, QStringLiteral("ServerSaveOperationLog")) << "the read ran first";
}

// A write is never answered from a reply kept for an equal request while a batch is filled:
// it travels with the batch (a kept write's reply answers only the call that takes it).
TEST(ServerCallBatch, AWriteAddedToALaterBatchTravelsWithIt)
{
    TBatchRig rig;
    TServerCallBatch first(rig.context);
    first.Prefetch([&] { CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")); });
    first.Send();
    ASSERT_EQ(rig.server.ExecuteCount(), 1);
    qint32 logged = -1;
    TServerCallBatch second(rig.context);
    second.Add([&] { logged = CallServerSaveOperationLog(rig.context, 2101, 9, QStringLiteral("log")); });
    EXPECT_EQ(logged, -1) << "noted, not answered, while it was added";
    EXPECT_EQ(rig.server.ExecuteCount(), 1);
    second.Send();
    EXPECT_EQ(logged, 0);
    EXPECT_EQ(rig.server.ExecuteCount(), 2);
}
