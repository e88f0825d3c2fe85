// The price the stand-in quotes for a detail row's item (InterfaceOrderDetailSetPrice): the
// parent order's row with the same key, else the goods price of the module's side, the
// material's price, or 0; key texts that do not fit the module are refused.
#include "appserver/appservermethods.h"
#include "appserver/seed/seedset.h"
#include "metadata/core/commalist.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
    return seed;
}

class OrderDetailPrice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().Check(methods->DemoAccountSetName(),
                                                    Seed().Setting(QStringLiteral("DemoAccountSetPassword")));
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
    }

    const TModuleClass &module(const QString &moduleCode) const
    {
        const TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByCode(moduleCode);
        EXPECT_NE(m, nullptr) << moduleCode.toStdString();
        return *m;
    }

    // The module's key text for an item: the item's number for its own key, the given colour
    // and size numbers for theirs.
    QString Key(const QString &moduleCode, int itemNo, int colorNo = 1, int sizeNo = 1) const
    {
        QStringList values;
        for (const QString &part : CommaParts(module(moduleCode).DetailUseKeyField))
            values << QString::number(part == u"ColorNo" ? colorNo : part == u"SizeNo" ? sizeNo : itemNo);
        return values.join(u',');
    }

    TCurrency Price(const QString &moduleCode, qint64 parentOrderNo, const QString &key, int partnerNo = 0)
    {
        qint32 version = 653;
        return methods->InterfaceOrderDetailSetPrice(version, code, module(moduleCode).ModuleNo, parentOrderNo,
                                                     partnerNo, key);
    }

    TSqliteDatabase &db() { return methods->Store().Database(code); }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint64 code = 0;
};

TCurrency Money(const char *text)
{
    return *TCurrency::fromString(QString::fromLatin1(text));
}

} // namespace

// The demo goods G001 costs 18 to buy, sells for 45 and retails at 79; G004 is 55, 99, 179.
TEST_F(OrderDetailPrice, GoodsArePricedByTheSideOfTheModule)
{
    const struct {
        const char *module;
        int goodsNo;
        const char *price;
        const char *why;
    } cases[] = {
        {"frmSaleOrder", 1, "45", "customer side: sale price"},
        {"frmSalePlanOrder", 4, "99", "customer side: sale price"},
        {"frmSaleReturnOrder", 1, "45", "the customer taken from the parent is a customer all the same"},
        {"frmCustomerPointsExchangeGiftOrder", 1, "45", "customer side"},
        {"frmGoodsManufactureOrder", 1, "45", "has a customer field"},
        {"frmRetailOrder", 1, "79", "retail: retail price, though it has a customer"},
        {"frmRetailReturnOrder", 4, "179", "retail returns too"},
        {"frmPurchaseOrder", 1, "18", "supplier side: purchase price"},
        {"frmPurchasePlanOrder", 4, "55", "supplier side"},
        {"frmAllocateOutOrder", 1, "18", "no partner: purchase price"},
        {"frmCheckInventoryOrder", 4, "55", "no partner"},
        {"frmSaleOrder", 9999, "0", "no such goods"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.module) + ": " + c.why);
        EXPECT_EQ(Price(QString::fromLatin1(c.module), 0, Key(QString::fromLatin1(c.module), c.goodsNo), 3),
                  Money(c.price));
    }
}

// M001 is priced 18.5; M002 22. Processes and accounts have no price of their own here.
TEST_F(OrderDetailPrice, MaterialsTheirPriceAndOtherItemsNothing)
{
    const struct {
        const char *module;
        int itemNo;
        const char *price;
    } cases[] = {
        {"frmPurchaseMaterialOrder", 1, "18.5"},
        {"frmPurchaseMaterialPlanOrder", 2, "22"},
        {"frmGoodsManufactureOrderTakeMaterial", 1, "18.5"},
        {"frmPurchaseMaterialOrder", 9999, "0"},
        {"frmGoodsManufactureOrderProcess", 1, "0"},
        {"frmCustomerPayOrder", 1, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(Price(QString::fromLatin1(c.module), 0, Key(QString::fromLatin1(c.module), c.itemNo)),
                  Money(c.price));
    }
}

// A return priced from its parent order: the parent's first row (by serial number) with the
// same goods, colour and size gives the price; a parent order without that item, or no
// parent order, leaves the goods price.
TEST_F(OrderDetailPrice, AParentOrderRowWithTheSameKeyGivesItsPrice)
{
    const TModuleClass &returns = module(QStringLiteral("frmSaleReturnOrder"));
    const TModuleClass *parent = methods->Model().Metadata().Modules.GetModuleByNo(returns.ParentModuleNo);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->ModuleCode, QStringLiteral("frmSaleOrder"));
    ASSERT_EQ(CommaParts(returns.DetailUseKeyField),
              (QStringList{QStringLiteral("GoodsNo"), QStringLiteral("ColorNo"), QStringLiteral("SizeNo")}));
    const qint64 order = 990001;
    const QString insert = QStringLiteral("insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, %1) "
                                          "values (?, ?, ?, ?, ?, ?)")
                               .arg(parent->PriceField);
    db().Run(insert, {order, 1, 1, 2, 3, QStringLiteral("61.25")});
    db().Run(insert, {order, 2, 1, 2, 3, QStringLiteral("70")});
    db().Run(insert, {order, 3, 1, 2, 4, QStringLiteral("66")});
    db().Run(insert, {order + 1, 1, 1, 2, 3, QStringLiteral("50")});

    const struct {
        const char *name;
        qint64 parentOrder;
        int colorNo, sizeNo;
        const char *price;
    } cases[] = {
        {"the first row of that item", order, 2, 3, "61.25"},
        {"another size is another item", order, 2, 4, "66"},
        {"another order", order + 1, 2, 3, "50"},
        {"no such item in the parent: the goods' sale price", order, 3, 3, "45"},
        {"no such parent order: the goods' sale price", order + 2, 2, 3, "45"},
        {"no parent order given", 0, 2, 3, "45"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Price(QStringLiteral("frmSaleReturnOrder"), c.parentOrder,
                        Key(QStringLiteral("frmSaleReturnOrder"), 1, c.colorNo, c.sizeNo)),
                  Money(c.price));
    }
    // A module without a parent module prices from the goods whatever order number comes.
    EXPECT_EQ(Price(QStringLiteral("frmSalePlanOrder"), order, Key(QStringLiteral("frmSalePlanOrder"), 1, 2, 3)),
              Money("45"));
}

TEST_F(OrderDetailPrice, KeyTextsThatDoNotFitAreRefused)
{
    const QString sale = QStringLiteral("frmSaleOrder");
    ASSERT_EQ(CommaParts(module(sale).DetailUseKeyField).size(), 3);
    const char *refused[] = {
        "",          "1",       "1,2",     "1,2,3,4", "a,2,3",   "1,,3",  "1, 2,3",        "-1,2,3",
        "1.5,2,3",   "1;2;3",   "1,2,3,",  ",1,2,3",  "1,2,0x3", "１,2,3", "1,2,3 or 1=1",
        "99999999999999999999,1,1",
    };
    for (const char *key : refused) {
        SCOPED_TRACE(key);
        EXPECT_THROW(Price(sale, 0, QString::fromUtf8(key)), EServerError);
    }
    EXPECT_EQ(Price(sale, 0, QStringLiteral("1,1,1")), Money("45")) << "the same module takes a fitting key";

    qint32 version = 653;
    const TModuleClass &goods = module(QStringLiteral("frmGoods"));
    EXPECT_THROW(methods->InterfaceOrderDetailSetPrice(version, code, goods.ModuleNo, 0, 0, QStringLiteral("1")),
                 EServerError)
        << "not an order module";
    EXPECT_THROW(methods->InterfaceOrderDetailSetPrice(version, code, 987654, 0, 0, QStringLiteral("1")), EServerError)
        << "no such module";
}
