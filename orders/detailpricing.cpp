/*
 * The pricing functions do nothing, and no goods promotion is ever reported as active.
 */
#include "orders/detailpricing.h"

#include "orders/baseorderform.h"

void ApplyServerDetailPrice(TfrmBaseOrder &, const QString &) {}
void ApplyDetailPriceRule(TfrmBaseOrder &, int) {}
void ApplyDetailDiscountRate(TfrmBaseOrder &, int) {}
bool GetActiveGoodsPromotion(TAppContext &, int, GoodsPromotion &, TCurrency) { return false; }
