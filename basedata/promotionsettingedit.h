#pragma once
// The edit screen of the promotion settings ("frmGoodsPromotionSetting"): the base-data edit
// screen with four field handlers that keep a promotion consistent while it is edited.
// Ticking "PromotionFlag" fills empty begin and end dates (today and today + 30 days, by the
// computer's clock); the promotion type decides which of the rates and the promotion price
// can be edited (0: none, 10: the two rates, any other: the price); the discount rate and the
// price percentage add up to 100, each set from the other without setting it back.
#include "basedata/basedataeditform.h"

class TfrmGoodsPromotionSettingEdit : public TfrmBaseDataEdit {
    Q_OBJECT
public:
    TfrmGoodsPromotionSettingEdit(TAppContext &context, const QString &className, QWidget *parent = nullptr);

    void PromotionFlagChanged();
    void PromotionTypeNoChanged();
    void PromotionDiscountRateChanged();
    void PricePercentageChanged();

protected:
    // The base's showing, then the handlers: the first three run once at once.
    void showEvent(QShowEvent *event) override;
};
