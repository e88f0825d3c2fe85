// The order checks that ask the real stand-in: the audit call, whose stock refusal of a sales
// delivery gets the list of the rows the stock does not cover, and the comparison of a
// delivery's item quantities with its parent plan order's.
#include "metadata/core/modulefieldclass.h"
#include "orders/saving/orderbusinesschecks.h"
#include "server/interfacehints.h"
#include "tests/orders/ordereditingtesting.h"

#include <gtest/gtest.h>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
// Sales deliveries of the demo: the stock covers the first; of the second, G003 colour 1
// size 2 wants 12 of the 11 in stock.
const QString CoveredDelivery = QStringLiteral("2406110001");
const QString ShortDelivery = QStringLiteral("2406110002");
// A delivery of 2406100001's plan: G003 colour 1 sizes 2 and 3, 4 each of the 8 planned.
const qint64 PlannedDelivery = 2406120001;
const qint64 DeliveryPlan = 2406100001;

class OrderBusinessChecksE2E : public TOrderEditingFixture {
protected:
    QString Caption(const TModuleClass &m, const QString &keyFieldName)
    {
        return ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 2, keyFieldName)->FieldCaption;
    }
    QString DetailCaption(const TModuleClass &m, const QString &fieldName)
    {
        return ctx().Metadata.Fields.GetModuleField(m.ModuleNo, 2, fieldName)->FieldCaption;
    }
    int Stock(const QString &goods, int colour, int size)
    {
        return Query(QStringLiteral("select cast(sum(Quantity) as integer) from Inventory where GoodsNo=%1 and "
                                    "ColorNo=%2 and SizeNo=%3")
                         .arg(goods)
                         .arg(colour)
                         .arg(size))
            .toInt();
    }
};

} // namespace

TEST_F(OrderBusinessChecksE2E, AStockRefusalListsTheRowsTheStockDoesNotCover)
{
    TModuleClass &sale = module(SaleOrder);
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);
    screen->SwitchPageAndOpenOrderNo(ShortDelivery);
    ASSERT_EQ(Master(*screen, QStringLiteral("OrderNo")), ShortDelivery);
    const int stockBefore = Stock(QStringLiteral("3"), 1, 2);
    ASSERT_EQ(stockBefore, 11);

    QString message;
    TPacketVariant changed;
    const qint32 result = AuditOrderOnServer(ctx(), sale, *screen->dtsMain, *screen->dtsDetail, message, changed,
                                             true, ctx().Call.CurrentEmployeeNo);
    ASSERT_EQ(result, GetInterfaceHintNo(ctx().Call, QStringLiteral("FieldIsNotEnough")));
    // The server's hint, an empty line, then one line per short row: the item by its keys'
    // captions and codes, its quantity and its stock.
    const QString row = Caption(sale, QStringLiteral("GoodsNo")) + QStringLiteral("【G003】/") +
                        Caption(sale, QStringLiteral("ColorNo")) + QStringLiteral("【白色】/") +
                        Caption(sale, QStringLiteral("SizeNo")) + QStringLiteral("【M】：【") +
                        DetailCaption(sale, sale.QuantityField) + QStringLiteral("】(12) > 【") +
                        DetailCaption(sale, QStringLiteral("CurrentInventoryQuantity")) + QStringLiteral("】(11).");
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\n\r\n") + row)) << message.toStdString();
    EXPECT_EQ(message.count(QStringLiteral("【G0")), 1) << message.toStdString(); // the covered row is not listed
    EXPECT_EQ(Stock(QStringLiteral("3"), 1, 2), stockBefore); // nothing changed
    EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), ShortDelivery);
    EXPECT_EQ(screen->dtsDetail->FieldByName(QStringLiteral("SerialNo")).AsInteger(), 2); // on the short row
}

TEST_F(OrderBusinessChecksE2E, TheCoveredDeliveryIsAuditedWithoutAMessage)
{
    TModuleClass &sale = module(SaleOrder);
    TfrmBaseOrder *screen = Show(SaleOrder);
    ASSERT_NE(screen, nullptr);
    screen->SwitchPageAndOpenOrderNo(CoveredDelivery);
    QString message = QStringLiteral("left over");
    TPacketVariant changed;
    EXPECT_EQ(AuditOrderOnServer(ctx(), sale, *screen->dtsMain, *screen->dtsDetail, message, changed, true,
                                 ctx().Call.CurrentEmployeeNo),
              0);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_TRUE(changed.has_value());
    EXPECT_EQ(Query(QStringLiteral("select AuditFlag from SaleOrder where OrderNo=%1").arg(CoveredDelivery)),
              QStringLiteral("1"));
}

TEST_F(OrderBusinessChecksE2E, QuantitiesComparedWithTheParentPlan)
{
    TModuleClass &sale = module(SaleOrder);
    TModuleClass *plan = ctx().Metadata.Modules.GetModuleByNo(sale.ParentModuleNo);
    ASSERT_NE(plan, nullptr);
    QString text, keyValues, keyFields;
    CompareOrderDetailQuantities(ctx(), *plan, sale, 5, text, keyValues, keyFields, PlannedDelivery, DeliveryPlan);
    ASSERT_EQ(sale.DetailUseKeyField, QStringLiteral("GoodsNo,ColorNo,SizeNo"));
    const QString quantity = DetailCaption(sale, sale.QuantityField);
    const auto line = [&](const char *size) {
        return Caption(sale, QStringLiteral("GoodsNo")) + QStringLiteral("【G003】，") +
               Caption(sale, QStringLiteral("ColorNo")) + QStringLiteral("【白色】，") +
               Caption(sale, QStringLiteral("SizeNo")) + QStringLiteral("【") + QString::fromLatin1(size) +
               QStringLiteral("】：【") + quantity + QStringLiteral("】( 4) < ") + plan->ModuleName +
               QStringLiteral("【") + quantity + QStringLiteral("】( 8)");
    };
    EXPECT_EQ(text, line("M") + QStringLiteral("\r\n") + line("L"));
    EXPECT_EQ(keyValues, QStringLiteral("3,1,2"));
    EXPECT_EQ(keyFields, sale.DetailUseKeyField);

    // Equal rows and an order number of 0 say nothing.
    CompareOrderDetailQuantities(ctx(), *plan, sale, 3, text, keyValues, keyFields, PlannedDelivery, DeliveryPlan);
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_TRUE(keyValues.isEmpty());
    CompareOrderDetailQuantities(ctx(), *plan, sale, 5, text, keyValues, keyFields, 0, DeliveryPlan);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(keyFields.isEmpty());
}
