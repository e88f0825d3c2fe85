// The run command's demo (the stand-in started with --demo-month) seen through the client: the
// order screen opens on "this month" of the server's clock, and that is the month the demo's
// orders were moved into, so a newcomer meets the demo's orders instead of an empty list.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "tests/orders/ordertesting.h"

#include <QSet>

namespace {

class DemoDatesE2E : public TOrderScreenFixture {
protected:
    // A stand-in whose demo was made for `demoMonth` and whose clock reads `clock`.
    void StartServer(const QString &demoMonth, const QString &clock)
    {
        server = std::make_unique<TAppServerProcess>(QStringList{QStringLiteral("--demo-month"), demoMonth});
        ASSERT_GT(server->Port(), 0);
        server->Command(QStringLiteral("clock ") + clock);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
    }
    // The orders of a module's list as it opens, as "order number date" lines.
    QStringList OpenOrderList(const char *moduleCode)
    {
        TModuleForm *form = nullptr;
        if (!ctx().Forms->OpenModule(module(QLatin1String(moduleCode)), QString(), &form))
            return {QStringLiteral("<not opened>")};
        auto *screen = qobject_cast<TfrmBaseOrder *>(form);
        if (!screen || !screen->IsShowingOrderList || !screen->dtsOrderList || !screen->dtsOrderList->Active())
            return {QStringLiteral("<no list>")};
        const TField *no = screen->dtsOrderList->FindField(QStringLiteral("OrderNo"));
        const TField *date = screen->dtsOrderList->FindField(QStringLiteral("OrderDate"));
        if (!no || !date)
            return {QStringLiteral("<no fields>")};
        QStringList out;
        for (screen->dtsOrderList->First(); !screen->dtsOrderList->Eof(); screen->dtsOrderList->Next())
            out << no->AsString() + u' ' +
                       QDate(1899, 12, 30).addDays(qint64(date->AsDateTime())).toString(Qt::ISODate);
        out.sort();
        out.removeDuplicates(); // a row per detail row of an order
        return out;
    }
};

} // namespace

// On the 16th, a demo moved into the month dates nothing after today: the sales deliveries
// of 11 to 18 June 2024 are of 11, 12 and 16 February (the two of the 18th today), the stock
// check of 20 June, the demo's newest order, of today.
TEST_F(DemoDatesE2E, OnTheSixteenthNoOrderOfTheDemoLiesAfterToday)
{
    ASSERT_NO_FATAL_FAILURE(StartServer(QStringLiteral("2030-02-16T10:00:00"), QStringLiteral("2030-02-16 10:00:00")));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(OpenOrderList("frmSaleOrder"),
              (QStringList{QStringLiteral("2406110001 2030-02-11"), QStringLiteral("2406110002 2030-02-11"),
                           QStringLiteral("2406120001 2030-02-12"), QStringLiteral("2406160001 2030-02-16"),
                           QStringLiteral("2406180001 2030-02-16"), QStringLiteral("2406180002 2030-02-16")}));
    EXPECT_EQ(OpenOrderList("frmCheckInventoryOrder"), QStringList{QStringLiteral("2406200001 2030-02-16")});
}

TEST_F(DemoDatesE2E, TheSaleOrderListOpensOnThisMonthWithTheDemosSaleOrders)
{
    // Today is in February 2030 for the server, and its demo was made for that month.
    ASSERT_NO_FATAL_FAILURE(StartServer(QStringLiteral("2030-02"), QStringLiteral("2030-02-25 10:00:00")));
    ASSERT_NO_FATAL_FAILURE(Start());
    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->OpenModule(module(QStringLiteral("frmSaleOrder")), QString(), &form));
    auto *screen = qobject_cast<TfrmBaseOrder *>(form);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->IsShowingOrderList);
    ASSERT_NE(screen->dtsOrderList, nullptr);
    ASSERT_TRUE(screen->dtsOrderList->Active());
    // The list holds the demo's six sales deliveries of 11 to 18 June 2024, now of 11 to 18
    // February 2030 (its sale return of 19 June is the return screen's).
    const TField *no = screen->dtsOrderList->FindField(QStringLiteral("OrderNo"));
    const TField *date = screen->dtsOrderList->FindField(QStringLiteral("OrderDate"));
    ASSERT_NE(no, nullptr);
    ASSERT_NE(date, nullptr);
    QSet<QString> listed;
    for (screen->dtsOrderList->First(); !screen->dtsOrderList->Eof(); screen->dtsOrderList->Next()) {
        listed << no->AsString();
        const QDate day = QDate(1899, 12, 30).addDays(qint64(date->AsDateTime()));
        EXPECT_TRUE(day >= QDate(2030, 2, 11) && day <= QDate(2030, 2, 18)) << day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(listed, (QSet<QString>{QStringLiteral("2406110001"), QStringLiteral("2406110002"),
                                     QStringLiteral("2406120001"), QStringLiteral("2406160001"),
                                     QStringLiteral("2406180001"), QStringLiteral("2406180002")}));
}
