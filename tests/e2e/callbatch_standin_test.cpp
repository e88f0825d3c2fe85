// Calls sent together to the real stand-in over a real socket: what comes back together equals
// what the calls one by one bring, in one round trip; a write and the reads behind it are
// answered in their order.
#include "platform/rpc/rpcsocketstream.h"
#include "server/basedatacalls.h"
#include "server/ordercalls.h"
#include "server/servercallbatch.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/server/tripcountingstream.h"

using namespace DataMethodsRig;

namespace {

// Gives the packet's bytes as Base64, or "null" when the variant tests false, so that answers
// holding packets can be compared as plain strings.
QString PacketText(const TPacketVariant &packet)
{
    return packet ? QString::fromLatin1(packet->toBase64()) : QStringLiteral("null");
}

// One reading call on the demo and what it answered, as text.
struct TReadingCall {
    const char *name;
    std::function<QString(TDemoClient &)> call;
};

// These are the reading calls that the first test makes one by one and then as a batch. Their
// order fixes the indices the test checks: 0 is the tax rate, 1 the unaudited count, 2 the highest
// order number, 3 the customers and 5 the order packet. Each lambda turns its result into text, so
// a single QString comparison covers numbers, datasets and packets alike.
std::vector<TReadingCall> ReadingCalls()
{
    return {
        {"InterfaceGetSystemParameter",
         [](TDemoClient &c) { return CallInterfaceGetSystemParameter(c.context, QStringLiteral("DefaultTaxRate")); }},
        {"GetUnAuditOrderCount",
         [](TDemoClient &c) {
             return QString::number(CallGetUnAuditOrderCount(c.context, c.ModuleNo(QStringLiteral("frmSaleOrder"))));
         }},
        {"ServerGetMaxOrderNo",
         [](TDemoClient &c) {
             return QString::number(CallServerGetMaxOrderNo(c.context, c.ModuleNo(QStringLiteral("frmSaleOrder"))));
         }},
        {"InterfaceGetModuleTableData",
         [](TDemoClient &c) {
             TClientDataSet customers;
             CallInterfaceGetModuleTableData(c.context, customers, c.ModuleNo(QStringLiteral("frmCustomer")),
                                             QStringLiteral("CustomerNo<=3"));
             // The record count comes first and the data's Base64 follows, so a batched answer
             // must match both the number of rows and their bytes.
             return QString::number(customers.RecordCount()) + u' ' + QString::fromLatin1(customers.Data().toBase64());
         }},
        {"InterfaceSyncModuleTable",
         [](TDemoClient &c) {
             // The index is passed in as 1 and the call may change it, so the text holds the index
             // as it came back next to the packet.
             qint32 index = 1;
             TPacketVariant packet;
             CallInterfaceSyncModuleTable(c.context, c.ModuleNo(QStringLiteral("frmGoods")),
                                          QStringLiteral("20240101 00:00:00"), index, packet);
             return QString::number(index) + u' ' + PacketText(packet);
         }},
        {"InterfaceGetOrderModuleDataAndRefData",
         [](TDemoClient &c) {
             // The sale order refers to 8 modules: every row of each is asked for.
             const QString everyStampFrom1970 = QStringList(8, QStringLiteral("19700101 00:00:00")).join(u',');
             TPacketVariant packet;
             CallInterfaceGetOrderModuleDataAndRefData(c.context, c.ModuleNo(QStringLiteral("frmSaleOrder")), false,
                                                       2406180001, everyStampFrom1970, QString(), QString(),
                                                       QString(), QString(), packet);
             return PacketText(packet);
         }},
    };
}

// A demo client whose connection makes its streams through a trip-counting wrapper around the TCP
// factory. A test reads how many round trips a stretch of calls took by subtracting two readings
// of trips.
struct TCountedDemo {
    std::shared_ptr<TTripCount> trips = std::make_shared<TTripCount>();
    TDemoClient client;
    // The factory is set in the constructor, so it is in place before any test calls Open.
    TCountedDemo() { client.context.ServerConnection.SetStreamFactory(TripCountingFactory(RpcTcpStreamFactory(), trips)); }
};

} // namespace

TEST(CallBatchStandIn, ReadsSentTogetherAnswerAsTheyDoOneByOneInOneRoundTrip)
{
    TCountedDemo demo;
    demo.client.Open();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<TReadingCall> calls = ReadingCalls();
    QStringList oneByOne;
    for (const TReadingCall &c : calls)
        oneByOne << c.call(demo.client);

    // What the seed holds, counted by hand: the default tax rate 13; five sale orders not
    // audited (all but 2406120001); the highest sale-order number 2406180002; customers 1 to 3.
    EXPECT_EQ(oneByOne[0], QStringLiteral("13"));
    EXPECT_EQ(oneByOne[1], QStringLiteral("5"));
    EXPECT_EQ(oneByOne[2], QStringLiteral("2406180002"));
    EXPECT_TRUE(oneByOne[3].startsWith(QStringLiteral("3 "))) << oneByOne[3].left(20).toStdString();
    EXPECT_NE(oneByOne[5], QStringLiteral("null"));

    // Both counts are taken just before the batch, so the differences after it belong to the batch
    // alone.
    const qint64 ranBefore = demo.client.server.ExecutedCalls();
    const int tripsBefore = demo.trips->trips;
    // The list is sized up front so that each queued lambda writes its own slot. The lambdas
    // capture i by value because they run at Send, after the loop is over.
    QStringList answers(qsizetype(calls.size()));
    {
        // The batch lives only in this block. The references the lambdas capture to answers, calls
        // and demo stay valid here while Send runs them.
        TServerCallBatch batch(demo.client.context);
        for (size_t i = 0; i < calls.size(); ++i)
            batch.Add([&, i] { answers[qsizetype(i)] = calls[i].call(demo.client); });
        batch.Send();
    }
    // trips counts round trips and ExecutedCalls counts calls the server ran. Together they show
    // that all six ran, in one exchange.
    EXPECT_EQ(demo.trips->trips - tripsBefore, 1) << "six calls, one round trip";
    EXPECT_EQ(demo.client.server.ExecutedCalls() - ranBefore, qint64(calls.size()));
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(answers[qsizetype(i)], oneByOne[qsizetype(i)]) << calls[i].name;
    // An empty list of boxes means no call failed quietly into an empty answer that still happened
    // to match.
    EXPECT_TRUE(demo.client.ui.boxes.empty());
}

TEST(CallBatchStandIn, AReadBehindAWriteInOneRoundTripSeesTheWrite)
{
    TCountedDemo demo;
    demo.client.Open();
    ASSERT_FALSE(HasFatalFailure());
    const int customers = demo.client.ModuleNo(QStringLiteral("frmCustomer"));
    TClientDataSet added;
    // The where text "0=1" matches no row. It still gives an empty dataset with the customer
    // table's fields, so Append adds a row with the right columns.
    CallInterfaceGetModuleTableData(demo.client.context, added, customers, QStringLiteral("0=1"));
    added.Append();
    added.FieldByName(QStringLiteral("CustomerCode")).SetAsString(QStringLiteral("B-001"));
    added.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("一起送来的客户"));
    added.Post();
    QString key, other;
    // saved starts at -1 so a save that never ran can be told apart from a successful one, which
    // returns 0.
    qint32 saved = -1;
    TClientDataSet read;
    const int tripsBefore = demo.trips->trips;
    {
        TServerCallBatch batch(demo.client.context);
        // The save is added first and the read second. The read's single row below shows the
        // server answered them in the order they were added.
        batch.Add([&] { saved = CallSaveBaseData(demo.client.context, customers, TPacketVariant(), added, key, other); });
        batch.Add([&] {
            CallInterfaceGetModuleTableData(demo.client.context, read, customers,
                                            QStringLiteral("CustomerCode='B-001'"));
        });
        batch.Send();
    }
    EXPECT_EQ(demo.trips->trips - tripsBefore, 1);
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(key.isEmpty());
    // The read can find the B-001 row only if the save ran before it in the same round trip.
    ASSERT_EQ(read.RecordCount(), 1) << "the read ran after the save";
    // The key that CallSaveBaseData filled in is the new customer's CustomerNo.
    EXPECT_EQ(read.FieldByName(QStringLiteral("CustomerNo")).AsString(), key);
    EXPECT_EQ(read.FieldByName(QStringLiteral("CustomerName")).AsString(), QStringLiteral("一起送来的客户"));
}
