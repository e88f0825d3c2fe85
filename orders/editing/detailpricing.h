#pragma once
// Prices and discount rates of the order's detail rows: the server's price for the item,
// the parent module's price on return orders, the special price of a goods promotion on
// retail orders, and the larger of the customer's rate and an active promotion's rate.
#include "foundation/datefunctions.h"
#include "foundation/packing.h"
#include "platform/dataset/fieldtype.h"

#include <QString>

class TAppContext;
class TDataRow;
class TfrmBaseOrder;

// The promotion state of one goods as the goods cache holds it.
struct GoodsPromotion {
    int GoodsNo = 0;
    bool PromotionFlag = false;
    // 10 discount-rate promotion, 20 special-price promotion.
    int PromotionTypeNo = 0;
    TCurrency PromotionDiscountRate;
    TCurrency PromotionPrice;
    TDateTime PromotionBeginDate = 0;
    TDateTime PromotionEndDate = 0;
    TCurrency PromotionStartQuantity;
    bool Active = false;
};

void ApplyServerDetailPrice(TfrmBaseOrder &screen, const QString &keyText);
void ApplyDetailPriceRule(TfrmBaseOrder &screen, int itemNo);
void ApplyDetailDiscountRate(TfrmBaseOrder &screen, int itemNo);
// True when the goods is in the goods cache and its promotion is active today (server
// clock, refreshed for each check) for that quantity.
bool GetActiveGoodsPromotion(TAppContext &context, int goodsNo, GoodsPromotion &promotion, TCurrency quantity);
// True when a detail cell holds what a promotion of the row's goods gave it: the discount
// rate of a kind-10 promotion that is above the customer's rate, or the special price of a
// kind-20 promotion on a retail sale, the promotion active on the order's date for the row's
// quantity. Reads the goods cache as it stands (never the server), so painting may ask it.
bool IsPromotionDetailCell(const TfrmBaseOrder &screen, const TDataRow &row, const QString &column);
