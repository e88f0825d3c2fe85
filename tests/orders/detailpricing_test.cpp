// Prices and discount rates of order detail rows, in the whole client against the real
// stand-in with the demo account set (server clock stopped at 2024-06-20 10:00:00): the
// server's price of a new row, the promotions of the demo goods at their edges, the retail
// special price, the customer's rate against a promotion's, the parent price of returns,
// and a price call that gets no answer.
//
// The demo goods' own promotions: G001 kind 20 at 59 until 2024-06-20, G002 kind 10 at 2 %
// off from a quantity of 3, G003 kind 20 at 129 from 2024-06-21, G004 kind 10 at 3 % off from
// 2024-06-15, G005 kind 10 (1 % off) switched off; G006 has none. Prices (purchase / sale /
// retail): G001 18 / 45 / 79, G003 42 / 88 / 159, G004 55 / 99 / 179. Customers' rates, percent
// off as the promotions' are: C001 5, C002 3, C004 0.
//
// The order screen is constructed, not shown (its construction on the first show belongs
// elsewhere): each test gives it the module and empty master and detail datasets of the
// module's fields, as a loaded order would have them.
#include "foundation/programclock.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "orders/editing/detailpricing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/ordercalls.h"
#include "shell/baseform/baseformservices.h"
#include "tests/orders/ordertesting.h"

#include <gtest/gtest.h>

namespace {

TCurrency Money(const char *text)
{
    return *TCurrency::fromString(QString::fromLatin1(text));
}

// Restores a module role the test changed.
class TRoleGuard {
public:
    TRoleGuard(QString &role, const QString &value) : m_role(role), m_saved(role) { role = value; }
    ~TRoleGuard() { m_role = m_saved; }

private:
    QString &m_role;
    QString m_saved;
};

class DetailPricing : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start();
    }

    void Clock(const char *at)
    {
        server->Command(QStringLiteral("clock ") + QString::fromLatin1(at));
    }

    // The screen of the module with empty master and detail datasets of the module's fields.
    TfrmBaseOrder *Screen(const QString &code)
    {
        auto *screen = new TfrmBaseOrder(ctx(), code);
        screens << QPointer<TfrmBaseOrder>(screen);
        screen->MP = &module(code);
        TModuleDataLoader loader(*BaseFormCacheOf(ctx()));
        screen->dtsMain = datasets.emplace_back(std::make_unique<TClientDataSet>()).get();
        screen->dtsDetail = datasets.emplace_back(std::make_unique<TClientDataSet>()).get();
        loader.QueryModuleDataIntoDataSet(*screen->dtsMain, screen->MP->ModuleNo, 1, QStringLiteral(" 1=2"), QString());
        loader.QueryModuleDataIntoDataSet(*screen->dtsDetail, screen->MP->ModuleNo, 2, QStringLiteral(" 1=2"),
                                          QString());
        EXPECT_TRUE(screen->dtsMain->Active()) << code.toStdString();
        EXPECT_TRUE(screen->dtsDetail->Active()) << code.toStdString();
        screen->DetailInputKeyField = QStringLiteral("GoodsNo");
        return screen;
    }

    // The master row: a customer (0: none) and the customer's rate (nullptr: Null).
    static void Master(TfrmBaseOrder &screen, int customerNo, const char *customerRate)
    {
        TClientDataSet &main = *screen.dtsMain;
        main.Append();
        if (TField *customer = main.FindField(screen.MP->CustomerNoField); customer && customerNo > 0)
            customer->SetAsInteger(customerNo);
        if (TField *rate = main.FindField(QStringLiteral("CustomerDiscountRate")); rate && customerRate)
            rate->SetAsCurrency(Money(customerRate));
        main.Post();
    }

    // A posted detail row of the goods (colour 1, size 2) with a quantity and, when given, a
    // price and a discount rate.
    static void Row(TfrmBaseOrder &screen, int goodsNo, const char *quantity, const char *price = nullptr,
                    const char *rate = nullptr)
    {
        TClientDataSet &detail = *screen.dtsDetail;
        detail.Append();
        detail.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(goodsNo);
        if (TField *color = detail.FindField(QStringLiteral("ColorNo")))
            color->SetAsInteger(1);
        if (TField *size = detail.FindField(QStringLiteral("SizeNo")))
            size->SetAsInteger(2);
        if (TField *q = detail.FindField(screen.MP->QuantityField))
            q->SetAsCurrency(Money(quantity));
        if (TField *p = detail.FindField(screen.MP->PriceField); p && price)
            p->SetAsCurrency(Money(price));
        if (TField *r = detail.FindField(screen.MP->DiscountRateField); r && rate)
            r->SetAsCurrency(Money(rate));
        detail.Post();
    }

    static QString Value(TfrmBaseOrder &screen, const QString &field)
    {
        TField *f = screen.dtsDetail->FindField(field);
        return !f ? QStringLiteral("<no field>") : f->IsNull() ? QStringLiteral("<null>") : f->AsCurrency().toString();
    }
    static QString Price(TfrmBaseOrder &screen) { return Value(screen, screen.MP->PriceField); }
    static QString Rate(TfrmBaseOrder &screen) { return Value(screen, screen.MP->DiscountRateField); }

    // The screens' datasets; they outlive the screens (deleted in TearDown).
    std::vector<std::unique_ptr<TClientDataSet>> datasets;
};

} // namespace

// A promotion runs on whole days of the server's clock, known by its offset to the
// computer's clock (read at log-in, here read again after the stand-in's clock was moved):
// the check itself asks the server nothing.
TEST_F(DetailPricing, PromotionsAreActiveOnWholeDaysFromTheirStartQuantity)
{
    const struct {
        const char *clock;
        int goodsNo;
        const char *quantity;
        bool active;
        const char *why;
    } cases[] = {
        {"2024-06-20 10:00:00", 1, "1", true, "ends today: still active"},
        {"2024-06-20 23:59:59", 1, "1", true, "the whole last day"},
        {"2024-06-21 00:00:00", 1, "1", false, "the day after its end"},
        {"2024-06-20 10:00:00", 3, "1", false, "starts tomorrow"},
        {"2024-06-20 23:59:59", 3, "1", false, "starts tomorrow, however late today"},
        {"2024-06-21 00:00:00", 3, "1", true, "its first day from the first second"},
        {"2024-07-31 23:59:59", 3, "1", true, "its last day"},
        {"2024-08-01 00:00:00", 3, "1", false, "after its last day"},
        {"2024-06-20 10:00:00", 2, "2.999", false, "just below the start quantity"},
        {"2024-06-20 10:00:00", 2, "3", true, "the start quantity itself"},
        {"2024-06-20 10:00:00", 2, "12", true, "above the start quantity"},
        {"2024-06-20 10:00:00", 5, "10", false, "switched off"},
        {"2024-06-20 10:00:00", 6, "10", false, "no promotion"},
        {"2024-06-20 10:00:00", 9999, "10", false, "no such goods"},
    };
    GoodsPromotion loading; // the goods' cache loads once, before the checks
    GetActiveGoodsPromotion(ctx(), 1, loading, Money("1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.clock) + " G" + std::to_string(c.goodsNo) + ": " + c.why);
        Clock(c.clock);
        RefreshServerNow(); // the offset, as the log-in reads it
        const qint64 calls = server->ExecutedCalls();
        GoodsPromotion promotion;
        EXPECT_EQ(GetActiveGoodsPromotion(ctx(), c.goodsNo, promotion, Money(c.quantity)), c.active);
        EXPECT_EQ(promotion.Active, c.active);
        EXPECT_EQ(server->ExecutedCalls(), calls) << "the check asked the server nothing";
        EXPECT_EQ(DateTimeToText(ServerDateTime()), QString::fromLatin1(c.clock));
    }

    Clock("2024-06-20 10:00:00");
    RefreshServerNow();
    GoodsPromotion g2;
    ASSERT_TRUE(GetActiveGoodsPromotion(ctx(), 2, g2, Money("3")));
    EXPECT_EQ(g2.GoodsNo, 2);
    EXPECT_TRUE(g2.PromotionFlag);
    EXPECT_EQ(g2.PromotionTypeNo, 10);
    EXPECT_EQ(g2.PromotionDiscountRate, Money("2"));
    EXPECT_EQ(g2.PromotionStartQuantity, Money("3"));
    EXPECT_EQ(DateToYMDText(g2.PromotionBeginDate), QStringLiteral("2024-06-01"));
    EXPECT_EQ(DateToYMDText(g2.PromotionEndDate), QStringLiteral("2024-06-30"));
    GoodsPromotion g1;
    ASSERT_TRUE(GetActiveGoodsPromotion(ctx(), 1, g1, Money("1")));
    EXPECT_EQ(g1.PromotionTypeNo, 20);
    EXPECT_EQ(g1.PromotionPrice, Money("59"));
}

// The special price of a kind-20 promotion on a quantity change: retail sales only; the
// row stays in editing for the amounts that follow.
TEST_F(DetailPricing, TheSpecialPriceIsARetailPriceOnly)
{
    const struct {
        const char *module;
        int goodsNo;
        const char *before;
        const char *after;
        const char *why;
    } cases[] = {
        {"frmRetailOrder", 1, "79", "59", "retail sale, kind 20 active"},
        {"frmSaleOrder", 1, "45", "45", "a sale is no retail sale"},
        {"frmSalePlanOrder", 1, "45", "45", "nor is a sales order"},
        {"frmPurchaseOrder", 1, "18", "18", "nor a purchase"},
        {"frmRetailOrder", 3, "159", "159", "kind 20 not started yet"},
        {"frmRetailOrder", 4, "179", "179", "kind 10 changes no price"},
        {"frmRetailOrder", 6, "299", "299", "no promotion"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.module) + " G" + std::to_string(c.goodsNo) + ": " + c.why);
        TfrmBaseOrder *screen = Screen(QString::fromLatin1(c.module));
        ASSERT_NE(screen, nullptr);
        Master(*screen, 1, "5");
        Row(*screen, c.goodsNo, "1", c.before);
        ApplyDetailPriceRule(*screen, c.goodsNo);
        EXPECT_EQ(Price(*screen), QString::fromLatin1(c.after));
        if (QString::fromLatin1(c.before) != QString::fromLatin1(c.after))
            EXPECT_EQ(screen->dtsDetail->State(), TDataSetState::Edit) << "left in editing, not posted";
    }
}

// The discount rate: the customer's, raised to an active kind-10 promotion's when that is
// higher; equal rates keep the customer's; the rate is written also when it is 0.
TEST_F(DetailPricing, TheHigherOfTheCustomersAndThePromotionsRateWins)
{
    const struct {
        const char *module;
        int customerNo;
        const char *customerRate; // nullptr: Null
        int goodsNo;
        const char *quantity;
        const char *before;
        const char *after;
        const char *why;
    } cases[] = {
        {"frmSaleOrder", 4, "0", 4, "1", "100", "3", "a higher promotion rate replaces the customer's"},
        {"frmSaleOrder", 7, "2", 4, "1", "100", "3", "also a customer rate above 0"},
        {"frmSaleOrder", 2, "3", 4, "1", "100", "3", "equal rates: the customer's stays"},
        {"frmSaleOrder", 1, "5", 4, "1", "100", "5", "the customer's higher rate stays"},
        {"frmSaleOrder", 4, "0", 2, "2.999", "100", "0", "below the start quantity"},
        {"frmSaleOrder", 4, "0", 2, "3", "100", "2", "from the start quantity"},
        {"frmSaleOrder", 1, "5", 2, "3", "100", "5", "from the start quantity, the customer's higher rate"},
        {"frmSaleOrder", 4, "0", 1, "5", "100", "0", "kind 20 gives no rate"},
        {"frmSaleOrder", 4, "0", 3, "5", "100", "0", "not started yet"},
        {"frmSaleOrder", 4, "0", 5, "5", "100", "0", "switched off"},
        {"frmSaleOrder", 0, nullptr, 6, "5", "100", "0", "no customer, no promotion: 0 is written"},
        {"frmSaleOrder", 0, nullptr, 4, "5", "100", "3", "no customer: the promotion's"},
        {"frmSalePlanOrder", 4, "0", 4, "1", "100", "3", "every goods order with a customer"},
        {"frmRetailOrder", 4, "0", 4, "1", "100", "3", "retail too"},
        {"frmSaleReturnOrder", 4, "0", 4, "1", "100", "3", "the customer taken from the parent"},
        {"frmPurchaseOrder", 0, nullptr, 4, "1", "100", "100", "no customer field: no change"},
        {"frmOtherToWarehouseOrder", 0, nullptr, 4, "1", "100", "100", "no customer field: no change"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.module) + " G" + std::to_string(c.goodsNo) + ": " + c.why);
        TfrmBaseOrder *screen = Screen(QString::fromLatin1(c.module));
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->dtsDetail->FindField(screen->MP->DiscountRateField), nullptr);
        Master(*screen, c.customerNo, c.customerRate);
        Row(*screen, c.goodsNo, c.quantity, nullptr, c.before);
        ApplyDetailDiscountRate(*screen, c.goodsNo);
        EXPECT_EQ(Rate(*screen), QString::fromLatin1(c.after));
        if (QString::fromLatin1(c.before) != QString::fromLatin1(c.after))
            EXPECT_EQ(screen->dtsDetail->State(), TDataSetState::Edit) << "left in editing, not posted";
    }
}

// Orders without a goods detail with a discount rate keep their rows as they are.
TEST_F(DetailPricing, OnlyGoodsRowsWithADiscountRateGetOne)
{
    for (const char *code : {"frmGoodsManufactureOrder", "frmPurchaseMaterialOrder"}) {
        SCOPED_TRACE(code);
        TfrmBaseOrder *screen = Screen(QString::fromLatin1(code));
        ASSERT_NE(screen, nullptr);
        Master(*screen, 1, "5");
        screen->dtsDetail->Append();
        screen->dtsDetail->Post();
        const QString before = Rate(*screen);
        ApplyDetailDiscountRate(*screen, 4);
        EXPECT_EQ(Rate(*screen), before);
        EXPECT_EQ(screen->dtsDetail->State(), TDataSetState::Browse);
    }
}

// A return takes its price from the detail field the parent module prices with, on every
// quantity change, whatever a promotion says.
TEST_F(DetailPricing, AReturnCopiesTheParentModulesPriceField)
{
    TfrmBaseOrder *screen = Screen(QStringLiteral("frmRetailReturnOrder"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->MP->IsReturnModule);
    TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(screen->MP->ParentModuleNo);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(screen->dtsDetail->FindField(QStringLiteral("PreTaxAmount")), nullptr);
    Master(*screen, 1, "5");
    Row(*screen, 1, "1", "79");

    // The demo's parents price with the same field as their returns: the copy keeps the
    // row's price, and the retail special price (G001 at 59) is no return's.
    ApplyDetailPriceRule(*screen, 1);
    EXPECT_EQ(Price(*screen), QStringLiteral("79"));

    // A parent that prices with another field shows which way the copy goes, on every
    // quantity change (any number column of the row serves to show it).
    TRoleGuard guard(parent->PriceField, QStringLiteral("PreTaxAmount"));
    const struct {
        const char *quantity;
        const char *parentPrice;
    } changes[] = {{"2", "70.5"}, {"3", "68"}};
    for (const auto &c : changes) {
        SCOPED_TRACE(c.quantity);
        screen->dtsDetail->Edit();
        screen->dtsDetail->FieldByName(screen->MP->QuantityField).SetAsCurrency(Money(c.quantity));
        screen->dtsDetail->FieldByName(QStringLiteral("PreTaxAmount")).SetAsCurrency(Money(c.parentPrice));
        ApplyDetailPriceRule(*screen, 1);
        EXPECT_EQ(Price(*screen), QString::fromLatin1(c.parentPrice));
        EXPECT_EQ(screen->dtsDetail->State(), TDataSetState::Edit);
        screen->dtsDetail->Post();
    }
}

// The server's price of a new row, posted: by the module's side, or from the parent order.
TEST_F(DetailPricing, ANewRowGetsTheServersPrice)
{
    const struct {
        const char *module;
        int goodsNo;
        qint64 ownOrderNo;    // 0: none
        qint64 parentOrderNo; // into the parent-order field when the module has one
        const char *price;
        const char *why;
    } cases[] = {
        {"frmSaleOrder", 1, 0, 0, "45", "sale price"},
        {"frmPurchaseOrder", 1, 0, 0, "18", "purchase price"},
        {"frmRetailOrder", 1, 0, 0, "79", "retail price, no promotion on the server's price"},
        {"frmSaleOrder", 3, 0, 2406100001, "88", "the sales order's row (its sale price too)"},
        // The returns name no parent order field: the master's own number is sent, and the
        // retail sale 2406150001 sold G001 (colour 1, size 2) at its special price.
        {"frmRetailReturnOrder", 1, 2406150001, 0, "59", "the order number as the parent's"},
        {"frmSaleReturnOrder", 3, 2406120001, 0, "88", "the order number as the parent's (sale price too)"},
        {"frmRetailReturnOrder", 1, 0, 0, "79", "no parent order: the retail price"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.module) + ": " + c.why);
        TfrmBaseOrder *screen = Screen(QString::fromLatin1(c.module));
        ASSERT_NE(screen, nullptr);
        Master(*screen, 1, "5");
        TClientDataSet &main = *screen->dtsMain;
        main.Edit();
        if (c.ownOrderNo)
            main.FieldByName(QStringLiteral("OrderNo")).SetAsLargeInt(c.ownOrderNo);
        if (c.parentOrderNo) {
            ASSERT_FALSE(screen->MP->ParentOrderNoField.isEmpty());
            main.FieldByName(screen->MP->ParentOrderNoField).SetAsLargeInt(c.parentOrderNo);
        }
        main.Post();
        Row(*screen, c.goodsNo, "1");
        ASSERT_EQ(Price(*screen), QStringLiteral("<null>"));
        ApplyServerDetailPrice(*screen, QStringLiteral("%1,1,2").arg(c.goodsNo));
        EXPECT_EQ(Price(*screen), QString::fromLatin1(c.price));
        EXPECT_EQ(screen->dtsDetail->State(), TDataSetState::Browse) << "posted";
    }
    EXPECT_TRUE(driver.Messages.empty());
}

// A price call that gets no answer keeps the row's price: Null on a new row, the price it
// had otherwise; the connection box says what happened. One lost attempt is retried.
TEST_F(DetailPricing, APriceCallWithoutAnswerKeepsTheRowsPrice)
{
    const struct {
        const char *name;
        int drops;
        const char *before; // nullptr: a new row without a price
        const char *after;
        bool box;
    } cases[] = {
        {"new row, no answer", 2, nullptr, "<null>", true},
        {"priced row, no answer", 2, "88", "88", true},
        {"one attempt lost, the second answers", 1, "88", "45", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmBaseOrder *screen = Screen(QStringLiteral("frmSaleOrder"));
        ASSERT_NE(screen, nullptr);
        Master(*screen, 1, "5");
        Row(*screen, 1, "1", c.before);
        driver.Messages.clear();
        for (int i = 0; i < c.drops; ++i)
            server->Command(QStringLiteral("drop"));
        ApplyServerDetailPrice(*screen, QStringLiteral("1,1,2"));
        EXPECT_EQ(Price(*screen), QString::fromLatin1(c.after));
        EXPECT_EQ(screen->dtsDetail->State(), TDataSetState::Browse);
        ASSERT_EQ(driver.Messages.size(), c.box ? 1u : 0u);
        if (c.box)
            EXPECT_EQ(driver.Messages.front().kind, DialogTypeError);
    }

    // The wrapper itself: false and the price untouched without an answer, the server's
    // price otherwise; the plain wrapper answers 0 for the same failure.
    const int sale = module(QStringLiteral("frmSaleOrder")).ModuleNo;
    TCurrency price = Money("12.34");
    server->Command(QStringLiteral("drop"));
    server->Command(QStringLiteral("drop"));
    EXPECT_FALSE(TryCallInterfaceOrderDetailSetPrice(ctx().Call, sale, 0, 1, QStringLiteral("1,1,2"), price));
    EXPECT_EQ(price, Money("12.34"));
    EXPECT_TRUE(TryCallInterfaceOrderDetailSetPrice(ctx().Call, sale, 0, 1, QStringLiteral("1,1,2"), price));
    EXPECT_EQ(price, Money("45"));
    server->Command(QStringLiteral("drop"));
    server->Command(QStringLiteral("drop"));
    EXPECT_EQ(CallInterfaceOrderDetailSetPrice(ctx().Call, sale, 0, 1, QStringLiteral("1,1,2")), TCurrency{});
}

// The customer's rate reaches a loaded order's master from the customer record.
TEST_F(DetailPricing, LoadedOrdersShowTheirCustomersRate)
{
    const QHash<int, QString> rateOfCustomer{{1, "5"}, {2, "3"}, {3, "5"}, {4, "0"},
                                             {5, "8"}, {6, "0"}, {7, "2"}, {8, "4"}};
    for (const char *code : {"frmSaleOrder", "frmSalePlanOrder", "frmRetailOrder"}) {
        SCOPED_TRACE(code);
        TModuleClass &m = module(QString::fromLatin1(code));
        TBaseDataCache &cache = *BaseFormCacheOf(ctx());
        TClientDataSet orders;
        TModuleDataLoader(cache).QueryModuleDataIntoDataSet(orders, m.ModuleNo, 1, QStringLiteral(" 1=1"), QString());
        ASSERT_TRUE(orders.Active());
        TReferenceFiller(cache).FillDataSetReferenceFields(m, 1, orders);
        int seen = 0;
        for (orders.First(); !orders.Eof(); orders.Next()) {
            const TField &customer = orders.FieldByName(m.CustomerNoField);
            const TField &rate = orders.FieldByName(QStringLiteral("CustomerDiscountRate"));
            if (customer.IsNull()) {
                EXPECT_TRUE(rate.IsNull());
                continue;
            }
            ++seen;
            EXPECT_EQ(rate.AsCurrency().toString(), rateOfCustomer.value(customer.AsInteger()))
                << "customer " << customer.AsInteger();
        }
        EXPECT_GT(seen, 0) << "the demo has orders of this module with a customer";
    }
}
