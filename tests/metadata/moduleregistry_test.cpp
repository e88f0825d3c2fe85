/*
 * Exercises the module registry loaded from table rows, the helpers that classify modules and form
 * names, and the lookups that combine modules, fields and SQL entries. moduleRows supplies six
 * rows that repeat both a code (frmGoods) and a number (20001), so the tests can show that lookups
 * keep the first row while Count and At keep every row in order. ModuleLookupsTest builds
 * reference chains with a cycle and a self reference through its ref helper, then checks chain
 * building, detail key pairing, search condition counts, names, table names and key roles. A
 * separate test covers right-field expressions and the SQL registry's conditions.
 */
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduletypes.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

TMetaTable moduleRows()
{
    // Columns are number, code, name, type, image index and use type; the last two rows repeat a
    // code and a number respectively.
    return makeTable({{"ModuleNo", TFieldType::Integer},
                      {"ModuleCode", TFieldType::String},
                      {"ModuleName", TFieldType::WideString},
                      {"ModuleTypeCode", TFieldType::String},
                      {"ImageIndex", TFieldType::Integer},
                      {"ModuleUseTypeNo", TFieldType::Integer}},
                     {
                         {1000, "frmMapBaseData", "基础资料", "Map", 3, 0},
                         {1500, "frmMapSub", "子地图", "Map", 4, 0},
                         {2000, "frmMapSystemNavigation", "导航", "Map", 5, 0},
                         {20001, "frmGoods", "商品", "BaseData", 6, 9},
                         {20002, "frmGoods", "重复代码", "BaseData", 7, 9},
                         {20001, "frmDuplicateNo", "重复序号", "BaseData", 8, 9},
                     });
}

TEST(ModuleRegistry, LookupsByNumberAndCodeKeepTheFirstRow)
{
    TModuleRegistry r;
    TModuleClass *m = nullptr;
    // Before LoadFromRows no lookup can succeed.
    EXPECT_FALSE(r.FindModuleByCode(QStringLiteral("frmGoods"), m)); // not built yet
    r.LoadFromRows(moduleRows());
    // All six rows are stored, duplicates included.
    ASSERT_EQ(r.Count(), 6);
    EXPECT_EQ(r.At(5)->ModuleCode, u"frmDuplicateNo"); // row order kept

    // Number 20001 resolves to the first row with that number, frmGoods, not frmDuplicateNo.
    ASSERT_TRUE(r.FindModuleByNo(20001, m));
    EXPECT_EQ(m->ModuleCode, u"frmGoods");
    // Code frmGoods resolves to the first row with that code, 20001, not 20002.
    EXPECT_EQ(r.GetModuleByCode(QStringLiteral("frmGoods"))->ModuleNo, 20001);
    EXPECT_EQ(r.GetModuleByCode(QStringLiteral("frmgoods")), nullptr); // codes compare exactly
    EXPECT_EQ(r.GetModuleNoByCode(QStringLiteral("frmMissing")), 0);
    EXPECT_EQ(r.GetModuleCodeByNo(1500), u"frmMapSub");
    EXPECT_EQ(r.GetModuleCodeByNo(1), u"");
    EXPECT_EQ(r.GetModuleImageIndex(QStringLiteral("frmMapSub")), 4);
    EXPECT_EQ(r.GetModuleImageIndex(QStringLiteral("frmMissing")), -1);
    EXPECT_EQ(r.GetModuleTypeCode(20002), u"BaseData");
    EXPECT_EQ(r.GetModuleTypeCode(0), u"");

    // Numbers below 1 never match, and the out argument stays as it was.
    TModuleClass sentinel;
    // A sentinel pointer shows that failed lookups leave the out argument untouched.
    m = &sentinel;
    EXPECT_FALSE(r.FindModuleByNo(0, m));
    EXPECT_FALSE(r.FindModuleByNo(-5, m));
    EXPECT_FALSE(r.FindModuleByNo(99999, m));
    EXPECT_EQ(m, &sentinel);
}

TEST(ModuleRegistry, ModuleCodeOfFormName)
{
    // A numeric suffix after an underscore is dropped only when it parses as a 32-bit integer, as
    // in _2, _12 and _-1; empty, spaced, mixed or overflowing suffixes keep the name whole, and
    // frmA_b_3 is kept whole even though it ends in a number.
    const std::pair<const char *, const char *> cases[] = {
        {"frmGoods", "frmGoods"},     {"frmGoods_2", "frmGoods"}, {"frmGoods_12", "frmGoods"},
        {"frm_Goods", "frm_Goods"},   {"frmA_b_3", "frmA_b_3"},   {"frmGoods_", "frmGoods_"},
        {"frmGoods_-1", "frmGoods"},  {"frmGoods_ 2", "frmGoods_ 2"},
        {"frmGoods_99999999999", "frmGoods_99999999999"}, // not a 32-bit integer
        {"frmGoods_2x", "frmGoods_2x"},
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(GetModuleCodeOfFormName(QString::fromLatin1(in)), QString::fromLatin1(out));
    }
}

TEST(ModuleRegistry, TypeAndCodeTests)
{
    TModuleRegistry r;
    r.LoadFromRows(moduleRows());
    // 1000 counts as a top-level map, while sub-map 1500, map 2000 and a base-data module do not.
    EXPECT_TRUE(IsTopLevelMapModule(*r.GetModuleByNo(1000)));
    EXPECT_FALSE(IsTopLevelMapModule(*r.GetModuleByNo(1500)));
    EXPECT_FALSE(IsTopLevelMapModule(*r.GetModuleByNo(2000))); // the home map never is
    EXPECT_FALSE(IsTopLevelMapModule(*r.GetModuleByNo(20001)));
    EXPECT_TRUE(IsBaseDataModule(*r.GetModuleByNo(20001)));

    // Numbers up to 9999, including 0 and negatives, count as system modules; 10000 is the first
    // that does not.
    EXPECT_TRUE(IsSystemModuleNo(9999));
    EXPECT_TRUE(IsSystemModuleNo(0));
    EXPECT_TRUE(IsSystemModuleNo(-1));
    EXPECT_FALSE(IsSystemModuleNo(10000));

    for (const char *code : {"frmMaterial", "frmPurchasedMaterial", "frmSelfMadeMaterial", "frmOutsourcingMaterial"})
        EXPECT_TRUE(IsMaterialModuleCode(QString::fromLatin1(code))) << code;
    // The semi-made material is not a material module code, yet its use type code still counts as
    // material.
    EXPECT_FALSE(IsMaterialModuleCode(u"frmSemiMadeMaterial"));
    EXPECT_TRUE(IsMaterialUseTypeCode(u"SemiMadeMaterial"));
    EXPECT_TRUE(IsSizeModuleCode(u"frmSizeGroup"));
    EXPECT_FALSE(IsSizeModuleCode(u"frmColor"));
}

// Fixture with a customer, city and country referencing each other in a cycle, a self reference, a
// reference to system module 5, and a sale order whose detail table references goods and colour.
class ModuleLookupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addModule(md, 20001, "frmCustomer", "BaseData");
        addModule(md, 20002, "frmCity", "BaseData");
        addModule(md, 20003, "frmCountry", "BaseData");
        addModule(md, 20010, "frmSaleOrder", "Order", [](TModuleClass &m) {
            m.DetailUseKeyField = QStringLiteral("GoodsNo,ColorNo,SizeNo");
        });
        addModule(md, 5, "frmFieldUseType", "BaseData");
        // Customer → City → Country → City (a cycle), plus a self reference.
        addFields(md, 20001, 1, {"CustomerNo", "CountryOfCity", "ParentName", "UseTypeName"});
        ref(20001, 1, "CountryOfCity", 20002, "CityNo", "r.CountryName");
        ref(20001, 1, "ParentName", 20001, "ParentNo", "CustomerName");
        ref(20001, 1, "UseTypeName", 5, "FieldUseTypeNo", "");
        addFields(md, 20002, 1, {"CityNo", "CityName", "CountryName"});
        ref(20002, 1, "CountryName", 20003, "CountryNo", "");
        addFields(md, 20003, 1, {"CountryNo", "CountryName"});
        ref(20003, 1, "CountryName", 20002, "CapitalNo", "");
        // Detail table: keys of the goods, colour and size; no field for SizeNo.
        addModule(md, 20020, "frmGoods", "BaseData");
        addModule(md, 20021, "frmColor", "BaseData");
        addFields(md, 20010, 2, {"GoodsName", "ColorName", "Quantity"});
        ref(20010, 2, "GoodsName", 20020, "GoodsNo", "");
        ref(20010, 2, "ColorName", 20021, "ColorNo", "");
    }
    // Sets the reference module, key field and original name on a field that must already be
    // registered, since the lookup result is dereferenced directly.
    void ref(int m, int t, const char *name, int refModule, const char *key, const char *ori)
    {
        TModuleFieldClass *f = md.Fields.GetModuleField(m, t, QString::fromLatin1(name));
        f->RefModuleNo = refModule;
        f->KeyFieldName = QString::fromLatin1(key);
        f->OriFieldName = QString::fromLatin1(ori);
    }
    TModuleMetadata md;
};

TEST_F(ModuleLookupsTest, RefModuleChainFollowsChainsAndEndsAtTheFirstRepeat)
{
    QStringList list;
    // Module 5 is a system number and does not appear in the chain; the walk stops once a module
    // repeats, giving 20002, 20003, 20001.
    EXPECT_EQ(GetRefModuleChain(md, 20001, 1, list), u"20002,20003,20001");
    // A list passed again is extended, never repeated.
    EXPECT_EQ(GetRefModuleChain(md, 20002, 1, list), u"20002,20003,20001");
    QStringList fresh;
    // Starting at country, the chain runs to city and back to country, where the repeat ends it.
    EXPECT_EQ(GetRefModuleChain(md, 20003, 1, fresh), u"20002,20003");
}

TEST_F(ModuleLookupsTest, DetailUseKeyModulesPairEachKeyWithItsModule)
{
    std::vector<std::pair<QString, TModuleClass *>> keys;
    // The three keys of DetailUseKeyField come back in order, each paired with the module
    // referenced by the detail field whose key field matches it.
    ASSERT_TRUE(GetDetailUseKeyModules(md, 20010, keys));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].first, u"GoodsNo");
    EXPECT_EQ(keys[0].second->ModuleCode, u"frmGoods");
    EXPECT_EQ(keys[1].second->ModuleCode, u"frmColor");
    EXPECT_EQ(keys[2].first, u"SizeNo");
    // SizeNo has no detail field, so its module is null while the key is still listed.
    EXPECT_EQ(keys[2].second, nullptr);
    keys.clear();
    // A module with no detail key fields and an unknown module number both return false.
    EXPECT_FALSE(GetDetailUseKeyModules(md, 20001, keys)); // no key fields
    EXPECT_FALSE(GetDetailUseKeyModules(md, 424242, keys));
}

TEST_F(ModuleLookupsTest, CountSearchConditionsCountsBetweenTwiceOnlyWithAControl)
{
    auto set = [&](const char *name, bool search, const char *control, const char *op) {
        TModuleFieldClass *f = md.Fields.GetModuleField(20002, 1, QString::fromLatin1(name));
        f->SearchFlag = search;
        f->ControlTypeCode = QString::fromLatin1(control);
        f->OperatorTypeCode = QString::fromLatin1(op);
    };
    set("CityNo", true, "", "Between");      // 1
    set("CityName", true, "Text", "Between"); // 2
    set("CountryName", false, "Text", "=");  // not searched
    // CityNo with Between and no control counts once, CityName with Between and a control counts
    // twice, and the unsearched field not at all, giving 3.
    EXPECT_EQ(CountSearchConditions(md, 20002, 1, false), 3);
    // With the last argument true, none of these fields is counted.
    EXPECT_EQ(CountSearchConditions(md, 20002, 1, true), 0);
}

TEST_F(ModuleLookupsTest, ModuleNameTableNameAndKeyRole)
{
    // The « » markers show that module names pass through the metadata's Translate hook.
    md.Translate = [](const QString &t) { return u'«' + t + u'»'; };
    EXPECT_EQ(GetModuleName(md, 20001), u"«Customer»");
    EXPECT_EQ(GetModuleName(md, 1), u"");
    md.Modules.GetModuleByNo(20001)->TableName = QStringLiteral("Customer");
    EXPECT_EQ(GetModuleTableName(md, 20001, 1), u"Customer");
    md.SQLs.RegisterModuleSQL(20001, 1)->TableName = QStringLiteral("CustomerView");
    // A registered SQL entry's table name takes precedence for its table; table 2, with no entry,
    // falls back to the module's own table name.
    EXPECT_EQ(GetModuleTableName(md, 20001, 1), u"CustomerView");
    EXPECT_EQ(GetModuleTableName(md, 20001, 2), u"Customer");
    EXPECT_EQ(GetModuleTableName(md, 99999, 1), u"");

    TModuleClass &m = *md.Modules.GetModuleByNo(20010);
    SetModuleKeyField(m, QStringLiteral("Qty"), QStringLiteral("Quantity"));
    SetModuleKeyField(m, QStringLiteral("Key"), QStringLiteral("PrimaryKey"));
    SetModuleKeyField(m, QStringLiteral("X"), QStringLiteral("NoSuchRole"));
    EXPECT_EQ(m.QuantityField, u"Qty");
    // The Quantity role sets QuantityField, while the PrimaryKey role leaves PrimaryKeyField
    // empty.
    EXPECT_EQ(m.PrimaryKeyField, u"");
}

TEST(ModuleSQLRegistry, RightFieldExpressions)
{
    TModuleClass m;
    m.WarehouseNoField = QStringLiteral("WarehouseNo");
    struct TCase {
        const char *alias, *kind;
        bool ok;
        const char *expr;
    } cases[] = {
        {"a", "WarehouseNo", true, "a.WarehouseNo"},
        {"", "WarehouseNo", true, "WarehouseNo"},
        {"a", "CustomerNo", true, "cast(null as int)"},
        {"a", "SupplierNo", true, "cast(null as int)"},
        {"a", "DepartmentNo", false, "unchanged"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.kind);
        QString out = QStringLiteral("unchanged");
        // The alias is prefixed with a dot only when non-empty, customer and supplier kinds give a
        // typed null, and an unknown kind returns false with the output untouched.
        EXPECT_EQ(GetModuleRightFieldExpr(m, QString::fromLatin1(c.alias), QString::fromLatin1(c.kind), out), c.ok);
        EXPECT_EQ(out, QString::fromLatin1(c.expr));
    }
    TModuleSQLRegistry r;
    r.RegisterModuleSQL(20001, 1)->SQLCondition = QStringLiteral("StopFlag=0");
    TModuleSQLClass *e = nullptr;
    // Only table 1 is registered, so table 2 is not found and its condition is empty.
    EXPECT_FALSE(r.FindModuleSQL(20001, 2, e));
    EXPECT_EQ(r.GetModuleSQLCondition(20001, 2), u"");
    EXPECT_EQ(r.GetModuleSQLCondition(20001, 1), u"StopFlag=0");
}

} // namespace
