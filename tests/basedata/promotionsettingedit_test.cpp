// The promotion setting edit screen over the demo account set on the real stand-in: ticking
// "PromotionFlag" fills empty dates by the computer's clock (today, today + 30 days) and
// leaves filled ones; the promotion type decides which rate and price controls can be
// edited; the discount rate and the price percentage follow each other (12.5 <-> 87.5)
// without setting each other back; the box governs the dates, the type and the start
// quantity.
#include "basedata/promotionsettingedit.h"
#include "foundation/datefunctions.h"
#include "tests/basedata/basedataedittesting.h"

#include <QCheckBox>
#include <QDate>

namespace {

class PromotionSettingEdit : public TBaseDataEditFixture {
protected:
    const QString code = QStringLiteral("frmGoodsPromotionSetting");

    TfrmGoodsPromotionSettingEdit *Promotion(int mode, const QString &key = {})
    {
        auto *edit = qobject_cast<TfrmGoodsPromotionSettingEdit *>(Edit(code, mode, key));
        EXPECT_NE(edit, nullptr);
        return edit;
    }
    QDate DateOfField(TfrmBaseDataEdit *edit, const QString &name)
    {
        const TField &f = edit->dtsDetail->FieldByName(name);
        return f.IsNull() ? QDate() : DateOf(f.AsDateTime());
    }
};

} // namespace

TEST_F(PromotionSettingEdit, TickingTheFlagFillsOnlyEmptyDatesByTheLocalClock)
{
    Start();
    TfrmGoodsPromotionSettingEdit *edit = Promotion(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("新增【") + TranslateText(module(code).ModuleName) + QStringLiteral("】"));
    TField &flag = edit->dtsDetail->FieldByName(QStringLiteral("PromotionFlag"));
    EXPECT_FALSE(flag.AsBoolean());
    EXPECT_FALSE(DateOfField(edit, QStringLiteral("PromotionBeginDate")).isValid());
    // Ticked through its box, as the user does.
    auto *box = qobject_cast<QCheckBox *>(control(edit, code, QStringLiteral("PromotionFlag")));
    ASSERT_NE(box, nullptr);
    const QDate today = QDate::currentDate();
    box->click();
    EXPECT_TRUE(flag.AsBoolean());
    EXPECT_EQ(DateOfField(edit, QStringLiteral("PromotionBeginDate")), today);
    EXPECT_EQ(DateOfField(edit, QStringLiteral("PromotionEndDate")), today.addDays(30));

    // A stored promotion keeps its dates.
    Launch(edit, code, 2, QStringLiteral("1"), {});
    edit->dtsDetail->FieldByName(QStringLiteral("PromotionFlag")).SetAsBoolean(false);
    edit->dtsDetail->FieldByName(QStringLiteral("PromotionFlag")).SetAsBoolean(true);
    EXPECT_EQ(DateOfField(edit, QStringLiteral("PromotionBeginDate")), QDate(2024, 6, 1));
    EXPECT_EQ(DateOfField(edit, QStringLiteral("PromotionEndDate")), QDate(2024, 6, 30));
}

// Type 0: no rate or price can be edited; 10: the two rates; any other: the price only.
TEST_F(PromotionSettingEdit, ThePromotionTypeDecidesWhichRatesAndPriceCanBeEdited)
{
    Start();
    TfrmGoodsPromotionSettingEdit *edit = Promotion(2, QStringLiteral("2"));
    ASSERT_NE(edit, nullptr);
    const struct {
        int type;
        bool rates, price;
    } cases[] = {{0, false, false}, {10, true, false}, {20, false, true}, {1, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        edit->dtsDetail->FieldByName(QStringLiteral("PromotionTypeNo")).SetAsInteger(c.type);
        for (const auto &[name, enabled] : {std::pair{"PromotionDiscountRate", c.rates},
                                            std::pair{"PricePercentage", c.rates},
                                            std::pair{"PromotionPrice", c.price}})
            if (QWidget *w = control(edit, code, QLatin1String(name))) // PricePercentage: where the demo has it
                EXPECT_EQ(w->isEnabled(), enabled) << name;
    }
    // The box governs the start quantity too (enabled only while ticked).
    auto *box = qobject_cast<QCheckBox *>(control(edit, code, QStringLiteral("PromotionFlag")));
    QWidget *quantity = control(edit, code, QStringLiteral("PromotionStartQuantity"));
    ASSERT_TRUE(box && quantity);
    for (int i = 0; i < 2; ++i) {
        box->click();
        EXPECT_EQ(quantity->isEnabled(), box->isChecked());
    }
}

// Rates in currency: 12.5 gives 87.5 and back, and setting one never runs the other's handler.
TEST_F(PromotionSettingEdit, TheDiscountRateAndThePricePercentageAddUpToOneHundred)
{
    Start();
    TfrmGoodsPromotionSettingEdit edit(ctx(), QStringLiteral("TfrmGoodsPromotionSettingEdit"));
    TClientDataSet &ds = *edit.dtsDetail;
    ds.FieldDefs().Add(QStringLiteral("PromotionDiscountRate"), TFieldType::Currency);
    ds.FieldDefs().Add(QStringLiteral("PricePercentage"), TFieldType::Currency);
    ds.CreateDataSet();
    ds.Append();
    int handlerRuns = 0;
    for (int i = 0; i < ds.FieldCount(); ++i)
        ds.Fields(i).OnChange = [&handlerRuns](TField &) { ++handlerRuns; };
    TField &rate = ds.FieldByName(QStringLiteral("PromotionDiscountRate"));
    TField &percentage = ds.FieldByName(QStringLiteral("PricePercentage"));
    const struct {
        const char *field;
        const char *value;
        const char *rate, *percentage;
    } cases[] = {
        {"PromotionDiscountRate", "12.5", "12.5", "87.5"},
        {"PricePercentage", "87.5", "12.5", "87.5"},
        {"PricePercentage", "85", "15", "85"},
        {"PromotionDiscountRate", "0.0001", "0.0001", "99.9999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const bool isRate = QLatin1String(c.field) == u"PromotionDiscountRate";
        (isRate ? rate : percentage).SetAsCurrency(*TCurrency::fromString(QString::fromLatin1(c.value)));
        handlerRuns = 0;
        if (isRate)
            edit.PromotionDiscountRateChanged();
        else
            edit.PricePercentageChanged();
        EXPECT_EQ(handlerRuns, 0);
        EXPECT_EQ(rate.AsCurrency().toString(), QLatin1String(c.rate));
        EXPECT_EQ(percentage.AsCurrency().toString(), QLatin1String(c.percentage));
    }
}

// Over the stand-in, where the demo's promotion has both rates: typing one sets the other.
TEST_F(PromotionSettingEdit, OnTheScreenOneRateSetsTheOther)
{
    Start();
    TfrmGoodsPromotionSettingEdit *edit = Promotion(2, QStringLiteral("2"));
    ASSERT_NE(edit, nullptr);
    if (!edit->dtsDetail->FindField(QStringLiteral("PricePercentage")))
        GTEST_SKIP() << "the demo's promotions have no price percentage in this build";
    // Shown: the percentage follows the stored discount rate of 10.
    EXPECT_EQ(edit->dtsDetail->FieldByName(QStringLiteral("PricePercentage")).AsCurrency().toString(),
              QStringLiteral("90"));
    edit->dtsDetail->FieldByName(QStringLiteral("PromotionDiscountRate")).SetAsString(QStringLiteral("12.5"));
    EXPECT_EQ(edit->dtsDetail->FieldByName(QStringLiteral("PricePercentage")).AsCurrency().toString(),
              QStringLiteral("87.5"));
    edit->dtsDetail->FieldByName(QStringLiteral("PricePercentage")).SetAsString(QStringLiteral("85"));
    EXPECT_EQ(edit->dtsDetail->FieldByName(QStringLiteral("PromotionDiscountRate")).AsCurrency().toString(),
              QStringLiteral("15"));
}
