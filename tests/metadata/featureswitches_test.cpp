/*
 * Tests the rules that reshape built module metadata: goods feature switches, per-language name
 * fields, the detail key field, invoice code parsing and fixed-asset depreciation. The
 * feature-switch tests build an order module and a system module that have identical fields. Each
 * case sets md.Switches and checks which business fields end up hidden. The other tests fill a
 * TModuleMetadata by hand and call the routine once or twice as the settings change.
 */
#include "metadata/core/featureswitches.h"
#include "metadata/core/invoicecode.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

class FeatureSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addModule(md, 20001, "frmColor", "BaseData");
        addModule(md, 20002, "frmSize", "BaseData");
        addModule(md, 20003, "frmSizeGroup", "BaseData");
        addModule(md, 20004, "frmGoodsSKU", "BaseData");
        addModule(md, 20005, "frmWarehouse", "BaseData");
        addModule(md, 5000, "frmSystemSample", "BaseData");
        addModule(md, 20100, "frmSaleOrder", "Order");
        // Each field names the base module it refers to, or 0 for none. A switch can hide a field
        // by that reference or by its name.
        const std::pair<const char *, int> fields[] = {
            {"ColorName", 20001},    {"SizeName", 20002},      {"SizeGroupName", 20003}, {"SKU", 20004},
            {"WarehouseName", 20005}, {"ProductionDate", 0},   {"ExpirationFlag", 0},    {"Quantity", 0},
        };
        // Both modules get the same fields, so any difference after the switches come from the
        // module itself, not the field set.
        for (int module : {20100, 5000}) {
            for (const auto &[name, ref] : fields) {
                addFields(md, module, 2, {QString::fromLatin1(name)}, [ref = ref](TModuleFieldClass &f) {
                    f.RefModuleNo = ref;
                    // Every flag starts on and the control type starts as "Text". Hiding is then
                    // visible as each of these being cleared.
                    f.VisibleFlag = f.ReportVisibleFlag = f.PrintFlag = f.SearchFlag = f.GroupByFlag = true;
                    f.ControlTypeCode = QStringLiteral("Text");
                });
            }
        }
    }
    TModuleMetadata md;
};

TEST_F(FeatureSwitchTest, SwitchMatrix)
{
    struct TCase {
        bool color, size, shelfLife;
        const char *hidden; // fields of the business module hidden afterwards
    } cases[] = {
        {true, true, true, ""},
        {false, true, true, "ColorName"},
        {true, false, true, "SizeName,SizeGroupName"},
        {false, false, true, "ColorName,SizeName,SizeGroupName,SKU"},
        {true, true, false, "ProductionDate,ExpirationFlag"},
        {false, false, false, "ColorName,SizeName,SizeGroupName,SKU,ProductionDate,ExpirationFlag"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.hidden);
        // Each case rebuilds the modules itself, and md.Clear at the end of the loop empties the
        // metadata before the next case.
        SetUp();
        md.Switches.GoodsColorEnabled = c.color;
        md.Switches.GoodsSizeEnabled = c.size;
        // The combined switch is set by the test itself. ApplyGoodsFeatureSwitches reads it
        // separately from the two single switches.
        md.Switches.GoodsColorOrSizeEnabled = c.color || c.size;
        md.Switches.ShelfLifeEnabled = c.shelfLife;
        ApplyGoodsFeatureSwitches(md);
        QStringList hidden;
        for (const TModuleFieldClass *f : md.Fields.TableFields(20100, 2)) {
            if (!f->VisibleFlag) {
                hidden << f->FieldName;
                // A hidden field also leaves reports, printing, search and grouping, and loses its
                // control type.
                EXPECT_FALSE(f->ReportVisibleFlag || f->PrintFlag || f->SearchFlag || f->GroupByFlag);
                EXPECT_EQ(f->ControlTypeCode, u"");
            } else {
                EXPECT_EQ(f->ControlTypeCode, u"Text");
            }
        }
        EXPECT_EQ(hidden.join(u','), QString::fromLatin1(c.hidden));
        // System modules are never touched.
        for (const TModuleFieldClass *f : md.Fields.TableFields(5000, 2))
            EXPECT_TRUE(f->VisibleFlag) << f->FieldName.toStdString();
        md.Clear();
    }
}

TEST(LanguageNameFields, OnlyTheCurrentLanguageVariantIsShown)
{
    TModuleMetadata md;
    md.Languages.ColumnNames = {"Chinese", "English", "French", "Spanish"};
    md.Languages.Captions = {"中文", "English", "Français", "Español"};
    // Flag 2 selects the third entry of ColumnNames and Captions, so the _French variant is the
    // one expected to be shown.
    md.Languages.CurrentLanguageFlag = 2;
    TModuleClass &goods = addModule(md, 20001, "frmGoods", "BaseData",
                                    [](TModuleClass &m) { m.PrimaryNameField = QStringLiteral("GoodsName"); });
    addFields(md, 20001, 1, {"GoodsName", "GoodsName_English", "GoodsName_French", "GoodsName_Spanish"},
              [](TModuleFieldClass &f) { f.FieldCaption = QStringLiteral("商品名称"); });
    // Each language copy keeps the base caption and adds its language caption in parentheses,
    // whether or not it is shown.
    SetLanguageNameFieldCaptions(md);
    struct TCase {
        const char *name;
        bool shown;
        const char *caption;
    } cases[] = {
        {"GoodsName_English", false, "商品名称(English)"},
        {"GoodsName_French", true, "商品名称(Français)"},
        {"GoodsName_Spanish", false, "商品名称(Español)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TModuleFieldClass *f = md.Fields.GetModuleField(20001, 1, QString::fromLatin1(c.name));
        EXPECT_EQ(f->VisibleFlag, c.shown);
        EXPECT_EQ(f->EditFlag, c.shown);
        EXPECT_EQ(f->FieldCaption, QString::fromUtf8(c.caption));
    }
    // Only the module's PrimaryNameField gets the language suffix. Any other name comes back
    // unchanged, and flag 0 returns the base name.
    EXPECT_EQ(GetLanguageFieldName(md, goods, QStringLiteral("GoodsName")), u"GoodsName_French");
    EXPECT_EQ(GetLanguageFieldName(md, goods, QStringLiteral("GoodsCode")), u"GoodsCode");
    md.Languages.CurrentLanguageFlag = 0;
    EXPECT_EQ(GetLanguageFieldName(md, goods, QStringLiteral("GoodsName")), u"GoodsName");
}

TEST(DetailKeyField, GoodsKeyDependsOnColourOrSize)
{
    TModuleMetadata md;
    TModuleClass &order = addModule(md, 20100, "frmSaleOrder", "Order", [](TModuleClass &m) {
        m.ModuleUseTypeCode = QStringLiteral("Goods");
        m.DetailUseKeyField = QStringLiteral("GoodsNo,ColorNo,SizeNo");
    });
    addFields(md, 20100, 2, {"GoodsName"}, [](TModuleFieldClass &f) { f.KeyFieldName = QStringLiteral("GoodsNo"); });
    addFields(md, 20100, 2, {"SKU"},
              [](TModuleFieldClass &f) { f.KeyFieldName = QStringLiteral("GoodsNo,ColorNo,SizeNo"); });
    // With colour and size off, the expected key field is the one keyed on GoodsNo alone. With
    // them on, it is the one whose key matches DetailUseKeyField.
    EXPECT_EQ(GetDetailKeyModuleField(md, order)->FieldName, u"GoodsName");
    md.Switches.GoodsColorOrSizeEnabled = true;
    EXPECT_EQ(GetDetailKeyModuleField(md, order)->FieldName, u"SKU");
    order.ModuleUseTypeCode = QStringLiteral("Material");
    // A module whose use type is not Goods has no detail key field.
    EXPECT_EQ(GetDetailKeyModuleField(md, order), nullptr);
}

TEST(InvoiceCode, PartsAndCheck)
{
    struct TCase {
        const char *code, *part1, *region, *year, *type;
        bool valid;
    } cases[] = {
        {"144031900110", "1", "4403", "2019", "0", true},
        {"3100212130", "3", "1002", "2012", "1", true},
        {"12345678", "1", "2345", "2067", "8", true},
        {"1234567", "1", "2345", "2067", "", false},
        {"1", "1", "", "20", "", false},
        {"", "", "", "20", "", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(GetInvoiceCodePart1(code), QString::fromLatin1(c.part1));
        EXPECT_EQ(GetInvoiceRegionCode(code), QString::fromLatin1(c.region));
        EXPECT_EQ(GetInvoiceYear(code), QString::fromLatin1(c.year));
        EXPECT_EQ(GetInvoiceTypeCode(code), QString::fromLatin1(c.type));
        EXPECT_EQ(CheckInvoiceCode(code), c.valid ? QString() : QStringLiteral("【发票代码】不正确。"));
    }
}

TEST(FixedAsset, DaysHeldAndDepreciation)
{
    const double day = 45000; // a date as days since 1899-12-30
    EXPECT_EQ(DaysHeldInclusive(day, day), 1);
    EXPECT_EQ(DaysHeldInclusive(day, day + 0.99), 1);
    EXPECT_EQ(DaysHeldInclusive(day, day + 1), 2);
    // The argument order does not matter, and only whole days count: 10 days apart gives 11 days
    // held, counting both ends.
    EXPECT_EQ(DaysHeldInclusive(day + 10, day), 11);
    struct TCase {
        int64_t amount;
        double rate;
        int days;
        int64_t expected; // ×10^4
    } cases[] = {
        {10000, 10, 0, 99972621},           // 10000 − 1×10000×0.1/365.25 = 9999.7262
        {36525, 100, 364, 250000},          // 365 days at 100 %/365.25 days: 25 left
        {1000, 100, 10000, 0},              // depreciated past its value: 0, never negative
        {0, 10, 5, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.amount);
        // The amount goes in through fromInt, and raw holds four decimal places. For example,
        // 36525 held 365 days at 100 % loses 36525 × 365 / 365.25 = 36500, leaving 25, which is
        // 250000 raw.
        EXPECT_EQ(CalcDepreciatedAmount(TCurrency::fromInt(c.amount), c.rate, day, day + c.days).raw, c.expected);
    }
}

} // namespace
