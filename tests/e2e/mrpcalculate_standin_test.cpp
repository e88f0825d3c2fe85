// MRP through the client's planning wrappers against the real stand-in over a real socket,
// with the MRP help's worked example written into the running server's account-set file
// (as the MRP screen's tests write it): the unplanned orders arrive, the preview of the first
// order answers the help's figures in the result module's columns, and a list that is no
// list of order numbers is refused with nothing changed while the next call still works.
#include "server/planningcalls.h"
#include "tests/appserver/mrpworkedexample.h"
#include "tests/e2e/datamethods_rig.h"

#include <QDir>

using namespace DataMethodsRig;

namespace {

class MrpCalculateE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.Open();
        if (HasFatalFailure())
            return;
        file = QDir(client.server.DataFolder())
                   .filePath(QStringLiteral("accountset-%1.sqlite").arg(client.context.UserDatabaseCode));
        ex = WriteMrpWorkedExample(file);
        ASSERT_GT(ex.OrderA, 0);
    }

    // "material code: plan" per row, in row order.
    static QStringList Plans(const TPacketVariant &packet)
    {
        QStringList out;
        if (!packet)
            return {QStringLiteral("<no packet>")};
        TClientDataSet rows;
        rows.SetData(*packet);
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.FieldByName(QStringLiteral("MaterialCode")).AsString() + QStringLiteral(": ") +
                       rows.FieldByName(QStringLiteral("PurchasePlanQuantity")).AsCurrency().toString();
        return out;
    }
    QStringList Preview(const QString &list)
    {
        TPacketVariant packet;
        CallInterfaceMrpCalculate(client.context, list, false, packet);
        return Plans(packet);
    }

    TDemoClient client;
    QString file;
    TMrpWorkedExample ex;
};

TEST_F(MrpCalculateE2E, TheWorkedExampleWrittenBesideTheRunningServerIsOfferedAndPreviewed)
{
    TPacketVariant unplanned;
    CallGetUnMrpGoodsManufactureOrder(client.context, unplanned);
    ASSERT_TRUE(unplanned.has_value());
    TClientDataSet orders;
    orders.SetData(*unplanned);
    EXPECT_EQ(
        Column(orders, QStringLiteral("OrderNo")),
        (QStringList{QStringLiteral("2406140001"), QString::number(ex.OrderA), QString::number(ex.OrderB)}));

    const QStringList help = {QStringLiteral("MRP-M01: 176"), QStringLiteral("MRP-M02: 210"),
                              QStringLiteral("MRP-M03: 1090")};
    EXPECT_EQ(Preview(QString::number(ex.OrderA)), help);
    EXPECT_TRUE(client.ui.boxes.empty());
}

TEST_F(MrpCalculateE2E, AListThatIsNoListOfOrderNumbersIsRefusedAndTheNextCallWorks)
{
    const QString before = QueryOnDatabaseFile(file, QStringLiteral("select count(*) from Material"));
    for (const QString &list : {QStringLiteral("1;drop table Material"), QStringLiteral("1 OR 1=1")}) {
        SCOPED_TRACE(list.toStdString());
        TPacketVariant packet;
        bool refused = false;
        try {
            CallInterfaceMrpCalculate(client.context, list, true, packet);
        } catch (const EServerError &) {
            refused = true;
        }
        EXPECT_TRUE(refused || !client.ui.boxes.empty());
        EXPECT_FALSE(packet.has_value());
        client.ui.boxes.clear();
    }
    EXPECT_EQ(QueryOnDatabaseFile(file, QStringLiteral("select count(*) from Material")), before);
    EXPECT_EQ(QueryOnDatabaseFile(file, QStringLiteral("select count(*) from MrpOperationResult")),
              QStringLiteral("0"));
    EXPECT_EQ(Preview(QString::number(ex.OrderA)).value(2), QStringLiteral("MRP-M03: 1090"));
}

} // namespace
