// Edit stamps through the real call layer against the real stand-in: two users load one
// record, the second saves, the first saves after; the first is told that someone else saved,
// even when both saves fall in one second (the server's clock stopped at one second makes
// that certain). The same holds for an order header and for a base-data record. A record as
// loaded without its stamp (the column left out, or Null) cannot show that nobody saved since
// and is refused alike; a record stamped before stamps had milliseconds still saves. A new
// order whose header carries nothing but its number is refused for its empty required fields.
#include "server/ordercalls.h"
#include "tests/e2e/datamethods_rig.h"

using namespace DataMethodsRig;

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString UnauditedSaleOrderNo = QStringLiteral("2406180001");

class EditStamps : public TDemoClientSuite {
protected:
    static void Writable(TClientDataSet &ds)
    {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            ds.Fields(i).SetReadOnly(false);
            ds.Fields(i).SetRequired(false);
        }
    }

    // An order as one user's screen holds it: header and rows as loaded and as edited.
    struct TOrderCopy {
        TPacketVariant masterLoaded, detailLoaded;
        TClientDataSet master, detail;
    };
    // Loads the order (fieldList: the header's columns, all when empty).
    static void LoadOrder(TOrderCopy &copy, const QString &orderNo, const QString &fieldList = QString())
    {
        const int module = client->ModuleNo(SaleOrder);
        TPacketVariant packet;
        ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(client->context, module, 1, QStringLiteral("a.OrderNo=") + orderNo,
                                                       QString(), fieldList, QString(), packet));
        copy.master.SetData(*packet);
        Writable(copy.master);
        copy.masterLoaded = packet;
        ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(client->context, module, 2, QStringLiteral("b.OrderNo=") + orderNo,
                                                       QString(), QString(), QString(), packet));
        copy.detail.SetData(*packet);
        Writable(copy.detail);
        copy.detailLoaded = packet;
    }
    static qint32 SaveOrder(TOrderCopy &copy, const QString &contactPerson)
    {
        copy.master.Edit();
        copy.master.FieldByName(u"ContactPerson").SetAsString(contactPerson);
        copy.master.Post();
        qint64 orderNo = 0;
        return CallInterfaceApplyUpdateOrder(client->context, copy.masterLoaded, copy.master, copy.detailLoaded,
                                             copy.detail, client->ModuleNo(SaleOrder), orderNo);
    }
    static QString StoredContact(const QString &orderNo)
    {
        return client->Table(SaleOrder, QStringLiteral("OrderNo=") + orderNo)->FieldByName(u"ContactPerson").AsString();
    }

    static qint32 SaveCustomer(TPacketVariant &loaded, TClientDataSet &row, const QString &contactPerson)
    {
        row.Edit();
        row.FieldByName(u"ContactPerson").SetAsString(contactPerson);
        row.Post();
        QString key = row.FieldByName(u"CustomerNo").AsString(), other;
        return CallSaveBaseData(client->context, client->ModuleNo(QStringLiteral("frmCustomer")), loaded, row, key,
                                other);
    }
};

// The first save loads a record stamped by the demo (whole seconds, before stamps had
// milliseconds) and saves it; then two users load it, the second saves and the first saves
// after, all in one second of the server's clock.
TEST_F(EditStamps, TwoSavesOfAnOrderInOneSecondAreToldApart)
{
    client->ClockAt(QStringLiteral("2030-05-02 09:00:00"));
    TOrderCopy first;
    LoadOrder(first, UnauditedSaleOrderNo);
    ASSERT_EQ(first.master.RecordCount(), 1);
    ASSERT_EQ(SaveOrder(first, QStringLiteral("第一次")), 0) << "a demo stamp still compares right";

    TOrderCopy mine, theirs;
    LoadOrder(mine, UnauditedSaleOrderNo);
    LoadOrder(theirs, UnauditedSaleOrderNo);
    ASSERT_EQ(SaveOrder(theirs, QStringLiteral("他们的")), 0);
    EXPECT_EQ(SaveOrder(mine, QStringLiteral("我的")), client->Hint(QStringLiteral("SaveHint_EditByOthers")));
    EXPECT_EQ(StoredContact(UnauditedSaleOrderNo), QStringLiteral("他们的"));
}

TEST_F(EditStamps, TwoSavesOfABaseDataRecordInOneSecondAreToldApart)
{
    client->ClockAt(QStringLiteral("2030-05-02 10:00:00"));
    const QString where = QStringLiteral("CustomerNo=4");
    TClientDataSet first;
    TPacketVariant firstLoaded = client->Record(QStringLiteral("frmCustomer"), where, first);
    ASSERT_EQ(SaveCustomer(firstLoaded, first, QStringLiteral("第一次")), 0) << "a demo stamp still compares right";

    TClientDataSet mine, theirs;
    TPacketVariant mineLoaded = client->Record(QStringLiteral("frmCustomer"), where, mine);
    TPacketVariant theirsLoaded = client->Record(QStringLiteral("frmCustomer"), where, theirs);
    ASSERT_EQ(SaveCustomer(theirsLoaded, theirs, QStringLiteral("他们的")), 0);
    EXPECT_EQ(SaveCustomer(mineLoaded, mine, QStringLiteral("我的")), client->Hint(QStringLiteral("SaveHint_EditByOthers")));
    EXPECT_EQ(client->Table(QStringLiteral("frmCustomer"), where)->FieldByName(u"ContactPerson").AsString(),
              QStringLiteral("他们的"));
}

// A record as loaded without its stamp: the column not loaded, or Null. Someone saved the
// record since; the save that cannot show its stamp is refused and stores nothing.
TEST_F(EditStamps, ARecordLoadedWithoutItsStampIsRefused)
{
    client->ClockAt(QStringLiteral("2030-05-02 11:00:00"));
    const int refused = client->Hint(QStringLiteral("SaveHint_EditByOthers"));
    const struct {
        const char *name;
        bool leaveOut; // the stamp column is not loaded at all (else it is loaded Null)
    } cases[] = {{"no stamp column", true}, {"a Null stamp", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The order header.
        TOrderCopy stale, winner;
        LoadOrder(stale, UnauditedSaleOrderNo,
                  c.leaveOut ? QStringLiteral("a.OrderNo,a.ContactPerson") : QString());
        ASSERT_EQ(stale.master.FindField(u"EditDate") == nullptr, c.leaveOut);
        if (!c.leaveOut) {
            TClientDataSet loaded;
            loaded.SetData(*stale.masterLoaded);
            Writable(loaded);
            loaded.Edit();
            loaded.FieldByName(u"EditDate").Clear();
            loaded.Post();
            loaded.MergeChangeLog();
            stale.masterLoaded = TPacketVariant(loaded.Data());
        }
        LoadOrder(winner, UnauditedSaleOrderNo);
        ASSERT_EQ(SaveOrder(winner, QStringLiteral("赢家") + QLatin1String(c.name)), 0);
        EXPECT_EQ(SaveOrder(stale, QStringLiteral("过时")), refused);
        EXPECT_EQ(StoredContact(UnauditedSaleOrderNo), QStringLiteral("赢家") + QLatin1String(c.name));

        // A base-data record.
        const QString where = QStringLiteral("CustomerNo=5");
        TClientDataSet staleRow, winnerRow;
        TPacketVariant staleLoaded = client->Record(QStringLiteral("frmCustomer"), where, staleRow);
        {
            TClientDataSet loaded;
            loaded.SetData(*staleLoaded);
            Writable(loaded);
            loaded.Edit();
            loaded.FieldByName(u"EditDate").Clear();
            loaded.Post();
            loaded.MergeChangeLog();
            staleLoaded = TPacketVariant(loaded.Data());
        }
        TPacketVariant winnerLoaded = client->Record(QStringLiteral("frmCustomer"), where, winnerRow);
        ASSERT_EQ(SaveCustomer(winnerLoaded, winnerRow, QStringLiteral("赢家")), 0);
        EXPECT_EQ(SaveCustomer(staleLoaded, staleRow, QStringLiteral("过时")), refused);
        EXPECT_EQ(client->Table(QStringLiteral("frmCustomer"), where)->FieldByName(u"ContactPerson").AsString(),
                  QStringLiteral("赢家"));
    }
}

// A new order sent with nothing but its number: no customer, warehouse, date or employee.
TEST_F(EditStamps, ANewOrderWithOnlyItsNumberIsRefusedForItsEmptyRequiredFields)
{
    const int module = client->ModuleNo(SaleOrder);
    const QString countSql = QStringLiteral("1=1");
    const int before = client->Table(SaleOrder, countSql)->RecordCount();
    TPacketVariant packet;
    ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(client->context, module, 1, QStringLiteral("1=2"), QString(),
                                                   QStringLiteral("a.OrderNo"), QString(), packet));
    TClientDataSet master;
    master.SetData(*packet);
    Writable(master);
    ASSERT_EQ(master.FieldCount(), 1);
    master.Append();
    master.Post();
    // No rows, in the detail's shape.
    ASSERT_TRUE(CallInterfaceGetModuleSqlFieldData(client->context, module, 2, QStringLiteral("1=2"), QString(),
                                                   QString(), QString(), packet));
    TClientDataSet detail;
    detail.SetData(*packet);
    ASSERT_EQ(detail.RecordCount(), 0);
    qint64 orderNo = -1;
    EXPECT_EQ(CallInterfaceApplyUpdateOrder(client->context, TPacketVariant(), master, TPacketVariant(), detail, module,
                                            orderNo),
              client->Hint(QStringLiteral("SaveHint_RequiredFieldIsEmpty")));
    EXPECT_EQ(orderNo, 0);
    EXPECT_EQ(client->Table(SaleOrder, countSql)->RecordCount(), before);
}

} // namespace
