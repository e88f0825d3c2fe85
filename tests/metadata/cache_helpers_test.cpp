// The row routines the filling runs (shelf life, unsalable days, age, hold days, fixed-asset
// amount, invoice names, public customer), the second-key value lists and the two record
// counters of the stock badges.
#include "metadata/cache/basedatahelpers.h"
#include "metadata/cache/derivedfields.h"
#include "metadata/moduledatasetroutines.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

// The world's clock: 2024-01-15 12:00.
constexpr int Today = 15;

// Replaces whatever the data set held with a packet of exactly one row and moves the cursor onto
// it. It returns the same data set, so a call can sit inside a routine's argument list, and one
// data set can be reused case after case. Some callers pass fewer values than columns, such as a
// lone invoice code.
TClientDataSet &oneRow(TClientDataSet &ds, const std::vector<TCol> &cols, const QVariantList &values)
{
    // SetData drops the previous row, so the checks that follow only ever see the values just
    // given. First puts the cursor on that row, which is the row the fill routines read and write.
    ds.SetData(packet(cols, {values}));
    ds.First();
    return ds;
}

// Every check compares text. A cleared cell reads as "", a date as yyyy-mm-dd, and a flag as
// "True" or "False", as the expectations show.
QString text(const TClientDataSet &ds, const char *name)
{
    return ds.FieldByName(QString::fromUtf8(name)).AsString();
}

TEST(ShelfLife, ExpirationAndRemainingDaysFromEitherDate)
{
    struct TCase {
        const char *name;
        QVariant production, expiration, ownDays, goods;
        bool fromProduction;
        const char *expectedProduction, *expectedExpiration, *remaining, *expired;
        bool computed;
    };
    const std::vector<TCol> cols{{"GoodsNo", TFieldType::Integer},          {"ProductionDate", TFieldType::Date},
                                 {"ExpirationDate", TFieldType::Date},      {"ShelfLifeDays", TFieldType::Integer},
                                 {"ShelfLifeRemainingDays", TFieldType::Integer}, {"ExpirationFlag", TFieldType::Boolean}};
    // Case one: 2024-01-10 plus 10 own days gives 2024-01-20, which is 5 days after the clock's
    // 15th. Case two takes goods 12's days from the cache; from 2024-01-01 that lands on
    // 2024-03-31, and 16 + 29 + 31 = 76 days remain. Case four runs backwards, from 2024-01-20
    // minus 3 days to 2024-01-17.
    const TCase cases[] = {
        {"own shelf life, from production", at(0, 0, 0, 10), QVariant(), 10, 10, true, "2024-01-10", "2024-01-20", "5",
         "False", true},
        {"goods' shelf life when the row has none", at(0, 0, 0, 1), QVariant(), QVariant(), 12, true, "2024-01-01",
         "2024-03-31", "76", "False", true},
        {"expired: no days left, flagged", at(0, 0, 0, 1), QVariant(), 3, 10, true, "2024-01-01", "2024-01-04", "",
         "True", true},
        {"from the expiration date", QVariant(), at(0, 0, 0, 20), 3, 10, false, "2024-01-17", "2024-01-20", "5", "False",
         true},
        {"expires today: no days left, not expired", at(0, 0, 0, 5), QVariant(), 10, 10, true, "2024-01-05",
         "2024-01-15", "", "False", true},
        {"no shelf life anywhere", at(0, 0, 0, 5), QVariant(), QVariant(), 11, true, "2024-01-05", "", "", "", false},
        {"no production date", QVariant(), QVariant(), 10, 10, true, "", "", "", "", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TWorld w;
        TClientDataSet ds;
        // The remaining days start at 99 and the flag starts true. The empty expectations
        // therefore prove the routine clears both, even in the cases where it returns false.
        oneRow(ds, cols, {c.goods, c.production, c.expiration, c.ownDays, 99, true});
        // The result says whether an expiration could be worked out. With no shelf life or no
        // starting date it is false, and the dates are left as they came.
        EXPECT_EQ(ApplyShelfLifeFields(w.cache, ds, c.fromProduction), c.computed);
        EXPECT_EQ(text(ds, "ProductionDate"), QString::fromUtf8(c.expectedProduction));
        EXPECT_EQ(text(ds, "ExpirationDate"), QString::fromUtf8(c.expectedExpiration));
        EXPECT_EQ(text(ds, "ShelfLifeRemainingDays"), QString::fromUtf8(c.remaining));
        EXPECT_EQ(text(ds, "ExpirationFlag"), QString::fromUtf8(c.expired));
    }
}

// Thirty days of shelf life from 2024-03-01 run to 2024-03-31: two days before, two days
// remain; the day after, the row is expired and keeps no remaining days.
TEST(ShelfLife, ThirtyDaysFromTheFirstOfMarchAsTheClockMoves)
{
    const std::vector<TCol> cols{{"ProductionDate", TFieldType::Date}, {"ExpirationDate", TFieldType::Date},
                                 {"ShelfLifeDays", TFieldType::Integer}, {"ShelfLifeRemainingDays", TFieldType::Integer},
                                 {"ExpirationFlag", TFieldType::Boolean}};
    const struct {
        int month, day;
        const char *remaining, *expired;
    } cases[] = {{3, 29, "2", "False"}, {3, 31, "", "False"}, {4, 1, "", "True"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day);
        TWorld w;
        // This replaces the cache's clock for this case only. The hour of 15:00 shows that the
        // time of day does not cut a day off the count.
        w.cache.Clock = [&c] { return TDateTimeValue::fromDateTime(2024, c.month, c.day, 15); };
        TClientDataSet ds;
        oneRow(ds, cols, {TDateTimeValue::fromDateTime(2024, 3, 1), QVariant(), 30, QVariant(), QVariant()});
        EXPECT_TRUE(ApplyShelfLifeFields(w.cache, ds, true));
        EXPECT_EQ(text(ds, "ExpirationDate"), "2024-03-31");
        EXPECT_EQ(text(ds, "ShelfLifeRemainingDays"), QString::fromUtf8(c.remaining));
        EXPECT_EQ(text(ds, "ExpirationFlag"), QString::fromUtf8(c.expired));
    }
}

TEST(DerivedFields, DayCountsAndAmountsFromTheProgramClock)
{
    TWorld w;
    // Every count in this test is measured against the cache's own clock, the 15th at 12:00, and
    // not against the machine's time.
    const TDateTime now = w.cache.Now();
    {
        SCOPED_TRACE("unsalable days: last sale, else creation");
        TClientDataSet ds;
        const std::vector<TCol> cols{{"LastSaleDate", TFieldType::DateTime}, {"CreateDate", TFieldType::DateTime},
                                     {"UnsalableDays", TFieldType::Integer}};
        // The last sale was at 23:00 on the 5th, and only 9 days 13 hours have passed, yet the
        // expected count is 10. Creation is ignored while a sale date exists.
        CalcUnsalableDays(oneRow(ds, cols, {at(23, 0, 0, 5), at(1), QVariant()}), now);
        EXPECT_EQ(text(ds, "UnsalableDays"), "10");
        // Without a sale date the creation on the 1st is used, giving 14 days. That value
        // overwrites the stale 5 the row started with.
        CalcUnsalableDays(oneRow(ds, cols, {QVariant(), at(1), 5}), now);
        EXPECT_EQ(text(ds, "UnsalableDays"), QString::number(Today - 1));
        // With neither date the field is cleared, not left at its old 5.
        CalcUnsalableDays(oneRow(ds, cols, {QVariant(), QVariant(), 5}), now);
        EXPECT_EQ(text(ds, "UnsalableDays"), "");
        // Sold earlier today: no unsold days, an empty field rather than 0.
        CalcUnsalableDays(oneRow(ds, cols, {at(8, 0, 0, Today), at(1), 5}), now);
        EXPECT_EQ(text(ds, "UnsalableDays"), "");
    }
    {
        SCOPED_TRACE("hold days count the first day");
        TClientDataSet ds;
        const std::vector<TCol> cols{{"ObtainDate", TFieldType::DateTime}, {"HoldDays", TFieldType::Integer}};
        // The asset was obtained this morning and less than a day has passed, yet the count is 1,
        // because the first day counts.
        EXPECT_TRUE(FillHoldDays(oneRow(ds, cols, {at(8, 0, 0, Today), QVariant()}), now));
        EXPECT_EQ(text(ds, "HoldDays"), "1");
        // With no obtain date there is nothing to count, and the routine reports false.
        EXPECT_FALSE(FillHoldDays(oneRow(ds, cols, {QVariant(), QVariant()}), now));
    }
    {
        SCOPED_TRACE("fixed asset: depreciated, never below 0");
        TClientDataSet ds;
        const std::vector<TCol> cols{{"ObtainDate", TFieldType::DateTime}, {"OriginalAmount", TFieldType::Currency},
                                     {"DepreciationRate", TFieldType::Float}, {"CurrentAmount", TFieldType::Currency}};
        EXPECT_TRUE(FillFixedAssetCurrentAmount(oneRow(ds, cols, {at(0, 0, 0, Today), "36525", 10.0, QVariant()}), now));
        EXPECT_EQ(text(ds, "CurrentAmount"), "36515"); // one day held: 36525 × 10% / 365.25
        // The asset has been held since 2000 at 50% a year. Its depreciation passes the full 100
        // long before 2024, so the result stops at 0 instead of going negative.
        EXPECT_TRUE(FillFixedAssetCurrentAmount(
            oneRow(ds, cols, {TDateTimeValue::fromDateTime(2000, 1, 1), "100", 50.0, QVariant()}), now));
        EXPECT_EQ(text(ds, "CurrentAmount"), "0");
        // A rate of 0 makes the routine report false.
        EXPECT_FALSE(FillFixedAssetCurrentAmount(oneRow(ds, cols, {at(1), "100", 0.0, QVariant()}), now));
    }
}

TEST(DerivedFields, AgeCountsYearsOf365AndAQuarterDays)
{
    struct TCase {
        const char *name;
        double birth, now;
        const char *age;
    };
    // 2022-03-01 to 2023-03-01 is 365 days, short of 365.25, so the age is 0 and shows empty.
    // 2023-03-01 to 2024-03-01 spans 29 February: 366 days, one year. 1984-01-01 to 2024-01-02 is
    // 14611 days, and 14611 / 365.25 gives 40.
    const TCase cases[] = {
        {"one calendar year without 29 February: not yet a year",
         TDateTimeValue::fromDateTime(2022, 3, 1, 12), TDateTimeValue::fromDateTime(2023, 3, 1, 12), ""},
        {"one calendar year across 29 February: a year",
         TDateTimeValue::fromDateTime(2023, 3, 1, 12), TDateTimeValue::fromDateTime(2024, 3, 1, 12), "1"},
        {"forty years", TDateTimeValue::fromDateTime(1984, 1, 1), TDateTimeValue::fromDateTime(2024, 1, 2), "40"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        // The Age cell starts at 7, so an empty result shows that an age of zero clears the field.
        oneRow(ds, {{"BirthDate", TFieldType::DateTime}, {"Age", TFieldType::Integer}}, {c.birth, 7});
        FillAgeFromBirthDate(ds, c.now);
        EXPECT_EQ(text(ds, "Age"), QString::fromUtf8(c.age));
    }
}

TEST(DerivedFields, InvoiceNamesComeFromTheTaxTablesByCodeParts)
{
    TWorld w;
    // Registers a BaseData module along with its key, code and name fields, so the cache can find
    // tax rows by code. The industry module is keyed by two columns and has no code field.
    const auto taxModule = [&](int32_t no, const char *code, const char *key, const char *codeField, const char *name) {
        MetadataFixture::addModule(w.md, no, QString::fromUtf8(code), QStringLiteral("BaseData"), [&](TModuleClass &m) {
            m.PrimaryKeyField = QString::fromUtf8(key);
            m.PrimaryCodeField = QString::fromUtf8(codeField);
            m.PrimaryNameField = QString::fromUtf8(name);
        });
    };
    taxModule(25, "frmTaxIndustry", "TaxBureauTypeCode,InvoiceTypeCode", "", "TaxIndustryName");
    taxModule(26, "frmTaxBureauType", "TaxBureauTypeNo", "TaxBureauTypeCode", "TaxBureauTypeName");
    taxModule(27, "frmTaxRegion", "TaxRegionNo", "TaxRegionCode", "TaxRegionName");
    MetadataFixture::addFields(w.md, 25, 1, {"TaxBureauTypeCode", "InvoiceTypeCode", "TaxIndustryName"});
    // The server tables are filled only after the cache is set up. The invoice lookups must
    // therefore reach these rows when the fields are filled.
    w.cache.InitBaseDataCache();
    w.server.systemData["frmTaxIndustry"] =
        packet({{"TaxBureauTypeCode", TFieldType::String, 4}, {"InvoiceTypeCode", TFieldType::String, 4},
                {"TaxIndustryName", TFieldType::WideString, 20}},
               {{"1", "1", "工业"}, {"1", "2", "商业"}});
    w.server.systemData["frmTaxBureauType"] =
        packet({{"TaxBureauTypeNo", TFieldType::Integer}, {"TaxBureauTypeCode", TFieldType::String, 4},
                {"TaxBureauTypeName", TFieldType::WideString, 20}},
               {{1, "0", "国税"}, {2, "1", "地税"}});
    w.server.systemData["frmTaxRegion"] =
        packet({{"TaxRegionNo", TFieldType::Integer}, {"TaxRegionCode", TFieldType::String, 4},
                {"TaxRegionName", TFieldType::WideString, 20}},
               {{1, "1100", "北京市"}, {2, "3100", "上海市"}});
    TClientDataSet ds;
    const std::vector<TCol> cols{{"InvoiceCode", TFieldType::String, 12}, {"InvoiceYear", TFieldType::String, 4},
                                 {"TaxBureauTypeName", TFieldType::WideString, 20},
                                 {"TaxRegionName", TFieldType::WideString, 20},
                                 {"TaxIndustryName", TFieldType::WideString, 20}};
    // The expected names are the rows for bureau type code 1, region code 3100 and industry key
    // (1, 2), and the year comes out as 2023. All of them come from the one twelve-character code.
    EXPECT_TRUE(FillInvoiceDerivedFields(w.cache, oneRow(ds, cols, {"131002321234"})));
    EXPECT_EQ(text(ds, "InvoiceYear"), "2023");
    EXPECT_EQ(text(ds, "TaxBureauTypeName"), "地税");
    EXPECT_EQ(text(ds, "TaxRegionName"), "上海市");
    EXPECT_EQ(text(ds, "TaxIndustryName"), "商业");
    TClientDataSet without;
    // With no InvoiceCode column the routine has nothing to read and reports false.
    EXPECT_FALSE(FillInvoiceDerivedFields(w.cache, oneRow(without, {{"Other", TFieldType::Integer}}, {1})));
}

// In English the bureau and the region (names of references, shown and printed, never
// stored) read as their English names where the record has one, the Chinese name otherwise;
// the industry, a stored text, stays as stored.
TEST(DerivedFields, InvoiceBureauAndRegionNamesFollowTheDisplayLanguage)
{
    TWorld w;
    w.md.Languages.ColumnNames = QStringList({"Chinese", "English"});
    // The flag picks column 1 of the language list, so reference names are read from each table's
    // _English column where that column has text.
    w.md.Languages.CurrentLanguageFlag = 1;
    const auto taxModule = [&](int32_t no, const char *code, const char *key, const char *codeField, const char *name) {
        MetadataFixture::addModule(w.md, no, QString::fromUtf8(code), QStringLiteral("BaseData"), [&](TModuleClass &m) {
            m.PrimaryKeyField = QString::fromUtf8(key);
            m.PrimaryCodeField = QString::fromUtf8(codeField);
            m.PrimaryNameField = QString::fromUtf8(name);
        });
        MetadataFixture::addFields(w.md, no, 1, {key, codeField, name});
        // Unlike the previous test, each tax module here gets field definitions, and its name
        // field is marked PrimaryName.
        w.md.Fields.GetModuleField(no, 1, QString::fromUtf8(name))->FieldUseTypeCode = QStringLiteral("PrimaryName");
    };
    taxModule(26, "frmTaxBureauType", "TaxBureauTypeNo", "TaxBureauTypeCode", "TaxBureauTypeName");
    taxModule(27, "frmTaxRegion", "TaxRegionNo", "TaxRegionCode", "TaxRegionName");
    w.cache.InitBaseDataCache();
    w.server.systemData["frmTaxBureauType"] =
        packet({{"TaxBureauTypeNo", TFieldType::Integer}, {"TaxBureauTypeCode", TFieldType::String, 4},
                {"TaxBureauTypeName", TFieldType::WideString, 20},
                {"TaxBureauTypeName_English", TFieldType::WideString, 40}},
               {{1, "0", "国家税务局", "State taxation bureau"}, {2, "1", "地方税务局", "Local taxation bureau"}});
    w.server.systemData["frmTaxRegion"] =
        packet({{"TaxRegionNo", TFieldType::Integer}, {"TaxRegionCode", TFieldType::String, 4},
                {"TaxRegionName", TFieldType::WideString, 20}, {"TaxRegionName_English", TFieldType::WideString, 40}},
               {{1, "1100", "北京市", "Beijing"}, {2, "3100", "上海市", ""}});
    const std::vector<TCol> cols{{"InvoiceCode", TFieldType::String, 12},
                                 {"TaxBureauTypeName", TFieldType::WideString, 40},
                                 {"TaxRegionName", TFieldType::WideString, 40}};
    const struct {
        const char *code, *bureau, *region;
    } cases[] = {
        {"011002410011", "State taxation bureau", "Beijing"},
        {"131002321234", "Local taxation bureau", "上海市"}, // no English name of Shanghai
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TClientDataSet ds;
        EXPECT_TRUE(FillInvoiceDerivedFields(w.cache, oneRow(ds, cols, {c.code})));
        EXPECT_EQ(text(ds, "TaxBureauTypeName"), QString::fromUtf8(c.bureau));
        EXPECT_EQ(text(ds, "TaxRegionName"), QString::fromUtf8(c.region));
    }
}

TEST(SecondKeyValues, ReferenceFieldsShowTheirReferencedNames)
{
    TWorld w;
    // SKU rows are keyed by GoodsNo and SKUNo. Goods 10 owns two SKUs and goods 11 owns one.
    w.server.table(SkuNo, {{"GoodsNo", TFieldType::Integer}, {"SKUNo", TFieldType::Integer}, {"SKU", TFieldType::WideString, 20},
                           {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("SKU"));
    w.server.upsert(SkuNo, {10, 1, "10-R", at(1)});
    w.server.upsert(SkuNo, {11, 3, "11-X", at(1)});
    w.server.upsert(SkuNo, {10, 2, "10-B", at(1)});
    // Appending GoodsName as a reference to the goods module through GoodsNo lets a list of that
    // column show goods names instead of numbers.
    TModuleFieldClass *goodsName = w.md.Fields.InsertModuleFieldAfter(SkuNo, 1, QStringLiteral("GoodsName"),
                                                                      w.md.Fields.GetLastModuleField(SkuNo, 1));
    goodsName->RefModuleNo = GoodsNo;
    goodsName->KeyFieldName = QStringLiteral("GoodsNo");
    QString out;
    // The list is joined with ", ". It gives 10-R before 10-B, which is not alphabetical order.
    GetSecondKeyValueList(w.cache, SkuNo, 10, QStringLiteral("SKU"), out);
    EXPECT_EQ(out, "10-R, 10-B");
    // Goods 11's name comes from the goods table that the fixture world holds.
    GetSecondKeyValueList(w.cache, SkuNo, 11, QStringLiteral("GoodsName"), out);
    EXPECT_EQ(out, "薯片");
    // Key 0 and goods 12, which has no SKU rows, both give an empty list. This also shows that out
    // is overwritten on each call, not appended to.
    GetSecondKeyValueList(w.cache, SkuNo, 0, QStringLiteral("SKU"), out);
    EXPECT_EQ(out, "");
    GetSecondKeyValueList(w.cache, SkuNo, 12, QStringLiteral("SKU"), out);
    EXPECT_EQ(out, "");
}

TEST(StockBadges, CountRowsOutOfLimitsAndNearExpiry)
{
    TWorld w;
    w.server.table(InventoryNo, {{"WarehouseNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer},
                                 {"Quantity", TFieldType::Currency}, {"MinQuantityLimit", TFieldType::Currency},
                                 {"MaxQuantityLimit", TFieldType::Currency}, {"ExpirationDate", TFieldType::Date},
                                 {"ShelfLifeDays", TFieldType::Integer}, {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("GoodsNo"));
    // Every row sits in warehouse 1 and shares one edit date. Quantities and limits are passed as
    // text into the currency columns.
    const auto row = [&](int goods, const char *q, const char *lo, const char *hi, QVariant expires, int shelf) {
        w.server.upsert(InventoryNo, {1, goods, q, lo, hi, expires, shelf, at(1)});
    };
    row(1, "5", "10", "0", at(0, 0, 0, 30), 100);    // below minimum; 15 days left: fine
    row(2, "50", "0", "40", at(0, 0, 0, 16), 10);     // above maximum; 1 day left of 10: warned
    row(3, "20", "10", "40", at(0, 0, 0, 17), 10);    // within limits; 2 days of 10: fine
    row(4, "0", "0", "0", at(0, 0, 0, 17), 20);       // no limits; 2 days of 20: warned
    row(5, "-1", "0", "0", at(0, 0, 0, 14), 365);     // no positive limits; expired
    row(6, "3", "0", "0", at(0, 0, 0, 18), 365);      // 3 days of a long shelf life: warned
    row(7, "3", "0", "0", QVariant(), 365);           // no expiration date
    row(10, "3", "0", "0", at(0, 0, 0, 19), 365);     // 4 days of a long shelf life: fine
    // Only rows 1 (5 under a minimum of 10) and 2 (50 over a maximum of 40) count. Zero limits act
    // as no limits, so even row 5's quantity of -1 is not counted.
    EXPECT_EQ(CountOutOfLimitRows(w.cache, InventoryNo), 2);
    // Rows 2, 4, 5 and 6 are the warned rows, following the notes beside each row above.
    EXPECT_EQ(CountShelfLifeWarningRows(w.cache, InventoryNo), 4);
    // A module number with no table gives 0 rather than failing, and so does a module whose rows
    // were never set up here.
    EXPECT_EQ(CountOutOfLimitRows(w.cache, 424242), 0);
    EXPECT_EQ(CountShelfLifeWarningRows(w.cache, SaleOrderNo), 0);
}

TEST(SkuAsGoodsCode, OnlyAnSkuColumnEqualToTheGoodsCode)
{
    TClientDataSet ds;
    oneRow(ds, {{"SKU", TFieldType::WideString, 9}, {"GoodsCode", TFieldType::WideString, 9}, {"sku2", TFieldType::WideString, 9}},
           {"G1", "G1", "G1"});
    // The sku2 column holds the same "G1", yet it is refused. So the column must be the one named
    // SKU, and its value must equal GoodsCode.
    EXPECT_TRUE(IsSKUSameAsGoodsCode(ds.FieldByName(QStringLiteral("SKU"))));
    EXPECT_FALSE(IsSKUSameAsGoodsCode(ds.FieldByName(QStringLiteral("sku2"))));
    // The row must be put in edit state before the cell can be changed. Once the SKU reads G1-R it
    // no longer equals the goods code.
    ds.Edit();
    ds.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("G1-R"));
    EXPECT_FALSE(IsSKUSameAsGoodsCode(ds.FieldByName(QStringLiteral("SKU"))));
}

} // namespace
