// The detail an order sends to its partner: a packed copy without the rows that hold
// nothing (quantity 0, or the paid amount for modules without a quantity), the open detail
// itself left as it was.
#include "orders/exchange/supplychainsend.h"

#include "foundation/packing.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// A detail with a serial number and the given amount column; a null value leaves the cell
// empty.
void MakeDetail(TClientDataSet &detail, const QString &amountField, TFieldType type,
                const std::vector<QVariant> &amounts)
{
    detail.FieldDefs().Add(QStringLiteral("SerialNo"), TFieldType::Integer);
    if (type == TFieldType::BCD)
        detail.FieldDefs().Add(amountField, TFieldType::BCD, 4);
    else
        detail.FieldDefs().Add(amountField, type);
    detail.CreateDataSet();
    int serial = 0;
    for (const QVariant &amount : amounts) {
        detail.Append();
        detail.FieldByName(u"SerialNo").SetAsInteger(++serial);
        if (!amount.isNull())
            detail.FieldByName(amountField).SetAsString(amount.toString());
        detail.Post();
    }
    detail.MergeChangeLog();
}

// The serial numbers of the rows a packet holds, in order.
QStringList SerialsOf(const TPacketVariant &packet)
{
    EXPECT_TRUE(packet.has_value());
    if (!packet)
        return {};
    TClientDataSet rows;
    rows.SetData(*DecompressVariantData(packet));
    QStringList serials;
    for (rows.First(); !rows.Eof(); rows.Next())
        serials << rows.FieldByName(u"SerialNo").AsString();
    return serials;
}

} // namespace

TEST(PartnerDetailPacket, RowsOfNothingStayBehindAndTheDetailKeepsThem)
{
    struct TCase {
        const char *name;
        QString quantityField;
        QString paidField;
        QString column;
        TFieldType type;
        std::vector<QVariant> amounts;
        QStringList sent;
    };
    const QString quantity = QStringLiteral("Quantity");
    const QString paid = QStringLiteral("AccountPaymentAmount");
    const std::vector<TCase> cases = {
        // A quantity of 0 and an empty one are rows of nothing; a tiny or a negative quantity
        // is something.
        {"quantity", quantity, paid, quantity, TFieldType::BCD,
         {QVariant(5), QVariant(0), QVariant(), QVariant(QStringLiteral("0.0001")), QVariant(-2), QVariant(0)},
         {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5")}},
        {"float quantity", quantity, QString(), quantity, TFieldType::Float,
         {QVariant(0), QVariant(QStringLiteral("1.5"))},
         {QStringLiteral("2")}},
        // Modules without a quantity send the rows that carry a paid amount.
        {"paid amount", QString(), paid, paid, TFieldType::BCD,
         {QVariant(0), QVariant(100), QVariant(0)},
         {QStringLiteral("2")}},
        // Every row of nothing: the packet still goes, without rows.
        {"nothing at all", quantity, QString(), quantity, TFieldType::BCD, {QVariant(0), QVariant()}, {}},
        // A module whose detail lacks its amount column keeps every row.
        {"no amount column", quantity, QString(), QStringLiteral("Other"), TFieldType::BCD,
         {QVariant(0), QVariant(3)},
         {QStringLiteral("1"), QStringLiteral("2")}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TModuleClass module;
        module.QuantityField = c.quantityField;
        module.AccountPaymentAmountField = c.paidField;
        TClientDataSet detail;
        MakeDetail(detail, c.column, c.type, c.amounts);
        detail.Last();
        const QByteArray before = detail.Data();
        const int recNo = detail.RecNo();

        TPacketVariant packet = QByteArray("stale");
        BuildPartnerDetailPacket(module, detail, packet);

        EXPECT_EQ(SerialsOf(packet), c.sent);
        // The open order is not touched: same rows, same place, no change log.
        EXPECT_EQ(detail.Data(), before);
        EXPECT_EQ(detail.RecNo(), recNo);
        EXPECT_EQ(detail.ChangeCount(), 0);
    }
}

TEST(PartnerDetailPacket, ADetailThatIsNotOpenSendsNoPacket)
{
    TModuleClass module;
    module.QuantityField = QStringLiteral("Quantity");
    TClientDataSet detail;
    TPacketVariant packet = QByteArray("stale");
    BuildPartnerDetailPacket(module, detail, packet);
    EXPECT_FALSE(packet.has_value());
}
