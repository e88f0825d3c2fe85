// Filling reference, sum-from-module and derived columns of fetched rows from the cache,
// and the list of fields that stayed empty in every row.
#include "metadata/cache/referencefiller.h"
#include "tests/metadata/cache_fixture.h"

#include <QSet>
#include <climits>
#include <map>
#include <string>
#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

std::vector<TCol> detailCols()
{
    return {{"OrderNo", TFieldType::Integer},          {"GoodsNo", TFieldType::Integer},
            {"GoodsName", TFieldType::WideString, 40}, {"GoodsCode", TFieldType::WideString, 20},
            {"GoodsTypeName", TFieldType::WideString, 40}, {"Price", TFieldType::Currency},
            {"DiscountRate", TFieldType::Currency},    {"PricePercentage", TFieldType::Currency}};
}

void loadDetail(TClientDataSet &ds, const std::vector<QVariantList> &rows, std::vector<TCol> cols = detailCols())
{
    ds.SetData(packet(cols, rows));
}

// The three ways a whole-set fill may write its reference columns in place: chain after
// chain over the rows; the chains grouped by the keys they share, each key looked up once for
// the group; and grouped on several threads. Each sets the row counts they start from and puts
// them back at the end of the scope.
struct TFillWay {
    const char *name;
    int groupedFrom, sideBySideFrom;
};
std::vector<TFillWay> fillWays()
{
    return {{"one chain after another", INT_MAX, INT_MAX},
            {"grouped on this thread", 1, INT_MAX},
            {"side by side", 1, 1}};
}
struct TFillWayScope {
    explicit TFillWayScope(const TFillWay &way)
    {
        TReferenceFiller::GroupedFillMinRows() = way.groupedFrom;
        TReferenceFiller::ParallelFillMinRows() = way.sideBySideFrom;
    }
    ~TFillWayScope()
    {
        TReferenceFiller::GroupedFillMinRows() = grouped;
        TReferenceFiller::ParallelFillMinRows() = sideBySide;
    }
    TFillWayScope(const TFillWayScope &) = delete;
    TFillWayScope &operator=(const TFillWayScope &) = delete;
    const int grouped = TReferenceFiller::GroupedFillMinRows();
    const int sideBySide = TReferenceFiller::ParallelFillMinRows();
};

TEST(ReferenceFill, ChainsReadThroughEveryModuleTheyCross)
{
    TWorld w;
    w.server.upsert(GoodsNo, {15, "G15", "无类", 0, "1", 0, at(6)});
    TClientDataSet detail;
    loadDetail(detail, {{7, 10}, {7, 11}, {7, 0}, {7, QVariant()}, {7, 99}, {7, 15}});
    TReferenceFiller filler(w.cache);
    ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail));
    EXPECT_EQ(column(detail, "GoodsName"), QStringList({"可乐", "薯片", "", "", "", "无类"}));
    EXPECT_EQ(column(detail, "GoodsCode"), QStringList({"G10", "G11", "", "", "", "G15"}));
    // A goods type key of 0 along the chain means no goods type: empty, not "0".
    EXPECT_EQ(column(detail, "GoodsTypeName"), QStringList({"饮料", "零食", "", "", "", ""}));
    EXPECT_EQ(detail.ChangeCount(), 6); // every row was filled and posted
}

TEST(ReferenceFill, RowsRepeatingAReferenceEachShowItsOwnRecordAndANewFillReadsTheCacheAgain)
{
    TWorld w;
    TClientDataSet detail;
    // Runs of one goods, a goods coming back after another, and a missing one between.
    loadDetail(detail, {{7, 10}, {7, 10}, {7, 11}, {7, 10}, {7, 99}, {7, 99}, {7, 10}, {7, 0}, {7, 10}});
    TReferenceFiller filler(w.cache);
    ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail));
    EXPECT_EQ(column(detail, "GoodsName"), QStringList({"可乐", "可乐", "薯片", "可乐", "", "", "可乐", "", "可乐"}));
    EXPECT_EQ(column(detail, "GoodsTypeName"),
              QStringList({"饮料", "饮料", "零食", "饮料", "", "", "饮料", "", "饮料"}));

    // The goods renamed and moved to another type on the server: the next fill with the same
    // filler shows the cache as it is now, not what the rows before showed.
    w.server.upsert(GoodsNo, {10, "G10", "新可乐", 2, QStringLiteral("3.5"), 180, at(11)});
    TBaseDataRecordSet *goods = nullptr;
    ASSERT_TRUE(w.cache.RefreshCachedBaseDataSet(GoodsNo, goods));
    TClientDataSet again;
    loadDetail(again, {{7, 10}, {7, 10}, {7, 11}});
    ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, again));
    EXPECT_EQ(column(again, "GoodsName"), QStringList({"新可乐", "新可乐", "薯片"}));
    EXPECT_EQ(column(again, "GoodsTypeName"), QStringList({"零食", "零食", "零食"}));
    EXPECT_EQ(again.ChangeCount(), 3);
}

// A key finds the referenced row whose key text equals the key's text, whatever the kind of
// the key column: integers as their decimal text, text as it is (a leading zero or a space
// is another key), two-field keys joined with ",". Null, empty and 0 refer to nothing.
TEST(ReferenceFill, EveryKeyKindFindsTheRowNamedByItsText)
{
    struct TCase {
        const char *name;
        TFieldType keyType;
        std::vector<QVariant> keys;
        QStringList names;
    };
    const QVariant null;
    const std::vector<TCase> cases = {
        {"integer", TFieldType::Integer, {10, 10, 11, 10, 0, null, 99, 99, 12, 10},
         {"可乐", "可乐", "薯片", "可乐", "", "", "", "", "雪碧", "可乐"}},
        {"large integer", TFieldType::Largeint, {11, -10, 10, 0, null, 11},
         {"薯片", "", "可乐", "", "", "薯片"}},
        {"text", TFieldType::WideString, {"10", "010", " 10", "11", "", "0", null, "10", "G10", "99"},
         {"可乐", "", "", "薯片", "", "", "", "可乐", "", ""}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TWorld w;
        std::vector<TCol> cols = detailCols();
        cols[1] = {QStringLiteral("GoodsNo"), c.keyType, c.keyType == TFieldType::WideString ? 20 : 0};
        std::vector<QVariantList> rows;
        for (const QVariant &key : c.keys)
            rows.push_back({7, key});
        TClientDataSet detail;
        loadDetail(detail, rows, cols);
        TReferenceFiller filler(w.cache);
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail));
        EXPECT_EQ(column(detail, "GoodsName"), c.names);
        // Each step of the chain keys the next by the text read: a type name wherever a goods
        // was found (goods 12's type is 1).
        QStringList types;
        for (const QString &name : c.names)
            types << (name == u"可乐" || name == u"雪碧" ? QStringLiteral("饮料") : name == u"薯片" ? QStringLiteral("零食") : QString());
        EXPECT_EQ(column(detail, "GoodsTypeName"), types);
    }
}

TEST(ReferenceFill, TwoFieldKeysJoinTheirTextsAndMatchBothFields)
{
    TWorld w;
    w.server.table(SkuNo, {{"GoodsNo", TFieldType::Integer}, {"SKUNo", TFieldType::Integer}, {"SKU", TFieldType::WideString, 20},
                           {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("SKU"));
    w.server.upsert(SkuNo, {10, 1, "10-R", at(1)});
    w.server.upsert(SkuNo, {10, 2, "10-B", at(1)});
    w.server.upsert(SkuNo, {11, 1, "11-R", at(1)});
    TModuleFieldClass *sku = w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QStringLiteral("SKU"),
                                                                w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
    sku->RefModuleNo = SkuNo;
    sku->KeyFieldName = QStringLiteral("GoodsNo,SKUNo");
    sku->OriFieldName = QStringLiteral("SKU");
    TClientDataSet detail;
    detail.SetData(packet({{"OrderNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer},
                           {"SKUNo", TFieldType::Integer}, {"SKU", TFieldType::WideString, 20}},
                          {{7, 10, 1}, {7, 10, 2}, {7, 10, 1}, {7, 11, 1}, {7, 11, 2}, {7, 10, QVariant()},
                           {7, QVariant(), 1}, {7, 1, 10}, {7, 10, 2}}));
    TReferenceFiller filler(w.cache);
    ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail));
    EXPECT_EQ(column(detail, "SKU"), QStringList({"10-R", "10-B", "10-R", "11-R", "", "", "", "", "10-B"}));
}

// Rows grouped by the goods name and code carry those names but not the goods number they are
// looked up by: the names stay as the server answered them. Rows with the number are filled
// as always, a number that finds nothing empties them.
TEST(ReferenceFill, ColumnsWhoseKeyIsNotInTheRowsKeepTheirText)
{
    TWorld w;
    TReferenceFiller filler(w.cache);
    TClientDataSet grouped;
    grouped.SetData(packet({{"GoodsName", TFieldType::WideString, 40}, {"GoodsCode", TFieldType::WideString, 20},
                            {"Price", TFieldType::Currency}},
                           {{"可乐", "G10", "7"}, {"旧名", "G99", "3"}}));
    filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, grouped);
    EXPECT_EQ(column(grouped, "GoodsName"), QStringList({"可乐", "旧名"}));
    EXPECT_EQ(column(grouped, "GoodsCode"), QStringList({"G10", "G99"}));

    TClientDataSet keyed;
    loadDetail(keyed, {{7, 11, "旧名", "G99"}, {7, 99, "旧名", "G99"}});
    filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, keyed);
    EXPECT_EQ(column(keyed, "GoodsName"), QStringList({"薯片", ""}));
    EXPECT_EQ(column(keyed, "GoodsCode"), QStringList({"G11", ""}));
}

TEST(ReferenceFill, LanguageColumnPreferredWhenItHasText)
{
    TWorld w;
    w.md.Languages.ColumnNames = QStringList({"Chinese", "English"});
    w.md.Languages.CurrentLanguageFlag = 1;
    TClientDataSet detail;
    loadDetail(detail, {{7, 10}, {7, 11}});
    TReferenceFiller filler(w.cache);
    filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail);
    EXPECT_EQ(column(detail, "GoodsTypeName"), QStringList({"Drinks", "零食"}));
}

TEST(ReferenceFill, SumFromModuleListsTheSecondKeyValuesOfTheFirstKey)
{
    TWorld w;
    w.server.table(SkuNo, {{"GoodsNo", TFieldType::Integer}, {"SKUNo", TFieldType::Integer}, {"SKU", TFieldType::WideString, 20},
                           {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("SKU"));
    w.server.upsert(SkuNo, {10, 2, "10-B", at(1)});
    w.server.upsert(SkuNo, {11, 1, "11-R", at(1)});
    w.server.upsert(SkuNo, {10, 1, "10-R", at(1)});
    TModuleFieldClass *sum = w.md.Fields.InsertModuleFieldAfter(GoodsNo, 1, QStringLiteral("SKUList"),
                                                                w.md.Fields.GetLastModuleField(GoodsNo, 1));
    sum->SumFromModuleNo = SkuNo;
    sum->KeyFieldName = QStringLiteral("GoodsNo");
    sum->OriFieldName = QStringLiteral("SKU");
    TClientDataSet goods;
    goods.SetData(packet({{"GoodsNo", TFieldType::Integer}, {"SKUList", TFieldType::WideString, 200}},
                         {{10}, {11}, {12}, {0}}));
    TReferenceFiller filler(w.cache);
    filler.FillDataSetReferenceFields(w.module(GoodsNo), 1, goods);
    EXPECT_EQ(column(goods, "SKUList"), QStringList({"10-R, 10-B", "11-R", "", ""}));
}

TEST(ReferenceFill, EmptyFieldListNamesFieldsEmptyOrAbsentInEveryRow)
{
    TWorld w;
    const auto add = [&](const char *name) {
        return w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QString::fromUtf8(name),
                                                  w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
    };
    add("GiftFlag");
    add("SKU");
    add("Remark");
    std::vector<TCol> cols = detailCols();
    cols.push_back({"GiftFlag", TFieldType::Boolean});
    cols.push_back({"SKU", TFieldType::WideString, 20});
    cols.push_back({"Remark", TFieldType::WideString, 20});
    TClientDataSet detail;
    // The SKU equals the goods code once the code is filled in, so it counts as empty.
    loadDetail(detail, {{7, 10, QVariant(), QVariant(), QVariant(), "3", QVariant(), QVariant(), false, "G10", ""},
                        {7, 11, QVariant(), QVariant(), QVariant(), "6", QVariant(), QVariant(), false, "G11", "x"}},
               cols);
    TReferenceFiller filler(w.cache);
    QString empty;
    ASSERT_TRUE(filler.FillDataSetReferenceFieldsAndList(w.module(SaleOrderNo), 2, detail, empty));
    EXPECT_EQ(empty, "DiscountRate,CurrentInventoryQuantity,GiftFlag,SKU");

    TClientDataSet none;
    loadDetail(none, {});
    EXPECT_FALSE(filler.FillDataSetReferenceFieldsAndList(w.module(SaleOrderNo), 2, none, empty));
    EXPECT_EQ(empty, QString());
}

// Filled in place, a field counts as empty when no row of a long list has a value in it: a
// single value anywhere (the first row, either side of a 64-row boundary, the last row) keeps
// it off the list; a field null in every row, or empty text in every row, stays on it.
TEST(ReferenceFill, EmptyFieldListOfALongListSeesALoneValueAnywhere)
{
    struct TCase {
        int rows;
        int valueAt; // the one row whose Remark has a value
    };
    for (const TCase c : {TCase{64, 0}, TCase{64, 63}, TCase{130, 64}, TCase{130, 127}, TCase{130, 128},
                          TCase{130, 129}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, a value in row " << c.valueAt);
        TWorld w;
        for (const char *name : {"Remark", "Note", "Memo"})
            w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QString::fromUtf8(name),
                                               w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
        std::vector<TCol> cols = detailCols();
        cols.push_back({"Remark", TFieldType::WideString, 20});
        cols.push_back({"Note", TFieldType::WideString, 20});
        cols.push_back({"Memo", TFieldType::WideString, 20});
        std::vector<QVariantList> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back({7, 10, QVariant(), QVariant(), QVariant(), "3", QVariant(), QVariant(),
                            i == c.valueAt ? QVariant("x") : QVariant(), QVariant(), ""});
        TClientDataSet detail;
        loadDetail(detail, rows, cols);
        TReferenceFiller filler(w.cache);
        ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, detail));
        QString empty;
        ASSERT_TRUE(filler.FillDataSetReferenceFieldsAndList(w.module(SaleOrderNo), 2, detail, empty));
        EXPECT_EQ(empty, "DiscountRate,CurrentInventoryQuantity,Note,Memo");
    }
}

TEST(ReferenceFill, ProgressBarOnlyAboveFiveHundredTwelveRows)
{
    for (int rows : {512, 513}) {
        SCOPED_TRACE(rows);
        TWorld w;
        std::vector<QVariantList> data;
        for (int i = 0; i < rows; ++i)
            data.push_back({i, 10 + i % 3});
        TClientDataSet detail;
        loadDetail(detail, data);
        detail.SetRecNo(5);
        TReferenceFiller filler(w.cache);
        filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail);
        EXPECT_EQ(detail.RecNo(), 5);
        EXPECT_EQ(column(detail, "GoodsName").at(rows - 1), QStringList({"可乐", "薯片", "雪碧"}).at((rows - 1) % 3));
        if (rows == 512) {
            EXPECT_TRUE(w.ui.progressTitles.isEmpty());
            continue;
        }
        EXPECT_EQ(w.ui.progressTitles, QStringList({"加载【SaleOrder】..."}));
        EXPECT_EQ(w.ui.progressMaximum, 513);
        ASSERT_EQ(w.ui.progressSteps.size(), 513);
        EXPECT_TRUE(w.ui.progressSteps.front().startsWith(QStringLiteral(" 速度:")));
        EXPECT_TRUE(w.ui.progressSteps.front().endsWith(QStringLiteral("/s")));
        EXPECT_EQ(w.ui.progressEnds, 1);
    }
}

TEST(ReferenceFill, CurrentInventoryUsesTheMastersWarehouseAndSkipsKeyZero)
{
    TWorld w;
    w.server.table(InventoryNo, {{"WarehouseNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer},
                                 {"Quantity", TFieldType::Currency}, {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("GoodsNo"));
    w.server.upsert(InventoryNo, {1, 10, "5.5", at(1)});
    w.server.upsert(InventoryNo, {1, 11, "7", at(1)});
    std::vector<TCol> cols = detailCols();
    cols.push_back({"CurrentInventoryQuantity", TFieldType::Currency});
    TClientDataSet detail, master;
    loadDetail(detail, {{7, 10}, {7, 11}, {7, 12}, {7, 0}}, cols);
    master.SetData(packet({{"OrderNo", TFieldType::Integer}, {"WarehouseNo", TFieldType::Integer}}, {{7, 1}}));
    TReferenceFiller filler(w.cache);
    QString empty;
    filler.FillDataSetReferenceFieldsFrom(w.module(SaleOrderNo), 2, detail, empty, &master);
    EXPECT_EQ(column(detail, "CurrentInventoryQuantity"), QStringList({"5.5", "7", "0", ""}));

    master.Edit();
    master.FieldByName(QStringLiteral("WarehouseNo")).SetAsInteger(0);
    master.Post();
    TClientDataSet again;
    loadDetail(again, {{7, 10}}, cols);
    filler.FillDataSetReferenceFieldsFrom(w.module(SaleOrderNo), 2, again, empty, &master);
    EXPECT_EQ(column(again, "CurrentInventoryQuantity"), QStringList({""}));
}

TEST(ReferenceFill, PricePercentageFollowsTheDiscountRate)
{
    TWorld w;
    TClientDataSet detail;
    loadDetail(detail, {{7, 10, QVariant(), QVariant(), QVariant(), "3", "15", QVariant()}});
    TReferenceFiller filler(w.cache);
    filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail);
    EXPECT_EQ(column(detail, "PricePercentage"), QStringList({"85"}));
}

TEST(ReferenceFill, ABrokenChainIsReportedOnceAndFillsNothing)
{
    TWorld w;
    TModuleFieldClass *broken = w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QStringLiteral("Broken"),
                                                                   w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
    broken->RefModuleNo = GoodsNo;
    broken->KeyFieldName = QStringLiteral("GoodsNo");
    broken->OriFieldName = QStringLiteral("NoSuchField");
    std::vector<TCol> cols = detailCols();
    cols.push_back({"Broken", TFieldType::WideString, 20});
    TClientDataSet detail;
    loadDetail(detail, {{7, 10}, {7, 11}}, cols);
    TReferenceFiller filler(w.cache);
    filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail);
    filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail);
    EXPECT_EQ(w.ui.systemErrors, QStringList({"Cache Init Foreign Module Field.TryGetModuleFieldRecord "}));
    EXPECT_EQ(column(detail, "Broken"), QStringList({"", ""}));
    EXPECT_EQ(column(detail, "GoodsName"), QStringList({"可乐", "薯片"}));
}

TEST(ReferenceFill, TableMissingFromTheSqlRegistryGetsOnlyDerivedColumns)
{
    TWorld w;
    TClientDataSet rows;
    rows.SetData(packet({{"GoodsNo", TFieldType::Integer}, {"GoodsName", TFieldType::WideString, 20},
                         {"IsPublicCustomer", TFieldType::Boolean}, {"SalesPersonNo", TFieldType::Integer}},
                        {{10, QVariant(), QVariant(), 0}}));
    TReferenceFiller filler(w.cache);
    const TRModuleForeignTableField_FieldList *plan = nullptr;
    EXPECT_FALSE(filler.GetModuleTableFieldList(SaleOrderNo, 3, plan));
    EXPECT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 3, rows));
    EXPECT_EQ(column(rows, "GoodsName"), QStringList({""}));
    EXPECT_EQ(column(rows, "IsPublicCustomer"), QStringList({"True"}));
}

// A whole loaded set is filled by writing the cells in place when nothing could tell that
// apart from editing and posting each record. The two ways must leave the same dataset: the
// same cells (null and empty alike), change log and originals, cursor and empty-field list.
// The record-by-record way is forced on a twin by an AfterPost handler.
TEST(ReferenceFill, FillingInPlaceLeavesWhatFillingRecordByRecordLeaves)
{
    struct TCase {
        const char *name;
        TFieldType keyType;
        std::vector<QVariant> goods; // one row per key
        bool translated = false;
        bool logChanges = true;
        int startRecNo = 1;
        bool editFirstRowBefore = false; // a row already changed before the fill
        bool sums = true;                // the list summed from the SKUs
        // An order's price percentage and shelf-life dates: derived columns without a
        // whole-set form, filled record by record after the reference columns.
        bool derived = false;
        // Some rows without an SKU number: their two-field key is the goods number and a
        // comma, which names no SKU.
        bool skuGaps = false;
    };
    const QVariant null;
    // Enough rows for several pieces and runs of 64 rows when filled side by side.
    std::vector<QVariant> manyRows;
    for (int i = 0; i < 300; ++i)
        manyRows.push_back(QVariantList{11, 12, 0, 99, 12, 10, 10}.at(i % 7));
    const std::vector<TCase> cases = {
        {"integer keys", TFieldType::Integer, {10, 10, 11, 10, 0, null, 99, 12, 12, 10}},
        // 2^32 + 10 is no goods, though its low 32 bits are goods 10.
        {"large integer keys", TFieldType::Largeint, {11, -10, 10, 0, null, 11, 11, qlonglong(4294967306LL), 10}},
        {"text keys", TFieldType::WideString, {"10", "010", " 10", "11", "", "0", null, "10", "G10", "g12", "12"}},
        {"translated names", TFieldType::Integer, {10, 11, 12, 10}, true},
        {"change log off", TFieldType::Integer, {10, 11, 0, 12}, false, false, 3},
        {"cursor in the middle", TFieldType::Integer, {12, 11, 10, 10, 11}, false, true, 4},
        {"cursor on the last row", TFieldType::Integer, {12, 11, 10}, false, true, 3},
        {"one row", TFieldType::Integer, {10}},
        {"a row changed before", TFieldType::Integer, {10, 11, 12}, false, true, 2, true},
        {"many rows", TFieldType::Integer, manyRows, false, true, 150},
        {"many rows without sums", TFieldType::Integer, manyRows, false, true, 150, false, false},
        {"derived columns", TFieldType::Integer, {10, 11, 12, 0, 10, null, 12}, false, true, 2, false, true, true},
        {"many rows with derived columns", TFieldType::Integer, manyRows, false, true, 150, false, false, true},
        {"derived columns, change log off", TFieldType::Integer, {12, 10, 11}, false, false, 1, true, true, true},
        {"many rows, some without an SKU number", TFieldType::Integer, manyRows, false, true, 150, false, false,
         false, true},
    };

    // Long lists fill their reference columns grouped by key, and side by side on several
    // threads; low thresholds run the cases those ways too.
    for (const TFillWay &way : fillWays())
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(way.name);
        const TFillWayScope scope(way);
        TWorld w;
        if (c.translated) {
            w.md.Languages.ColumnNames = QStringList({"Chinese", "English"});
            w.md.Languages.CurrentLanguageFlag = 1;
        }
        // A two-field reference (goods and SKU number) and a list summed from the SKUs.
        w.server.table(SkuNo, {{"GoodsNo", TFieldType::Integer}, {"SKUNo", TFieldType::Integer},
                               {"SKU", TFieldType::WideString, 20}, {"EditDate", TFieldType::DateTime}},
                       QStringLiteral("SKU"));
        w.server.upsert(SkuNo, {10, 1, "10-R", at(1)});
        w.server.upsert(SkuNo, {10, 2, "10-B", at(1)});
        w.server.upsert(SkuNo, {11, 1, "11-R", at(1)});
        const auto add = [&](const char *name) {
            return w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QString::fromUtf8(name),
                                                      w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
        };
        TModuleFieldClass *sku = add("SKU");
        sku->RefModuleNo = SkuNo;
        sku->KeyFieldName = QStringLiteral("GoodsNo,SKUNo");
        sku->OriFieldName = QStringLiteral("SKU");
        if (c.sums) {
            TModuleFieldClass *list = add("SKUList");
            list->SumFromModuleNo = SkuNo;
            list->KeyFieldName = QStringLiteral("GoodsNo");
            list->OriFieldName = QStringLiteral("SKU");
        }
        if (c.derived) {
            // A whole-number reference column, filled record by record; the shelf-life dates
            // read it.
            TModuleFieldClass *days = add("ShelfLifeDays");
            days->RefModuleNo = GoodsNo;
            days->KeyFieldName = QStringLiteral("GoodsNo");
            days->OriFieldName = QStringLiteral("ShelfLifeDays");
        }
        add("Remark");

        std::vector<TCol> cols = {
            {"OrderNo", TFieldType::Integer},
            {"GoodsNo", c.keyType, c.keyType == TFieldType::WideString ? 20 : 0},
            {"SKUNo", TFieldType::Integer},
            {"GoodsName", TFieldType::WideString, 40},
            {"GoodsCode", TFieldType::String, 20}, // a plain string: empty is null
            {"GoodsTypeName", TFieldType::WideString, 40},
            {"SKU", TFieldType::WideString, 20},
            {"SKUList", TFieldType::WideString, 200},
            {"Remark", TFieldType::WideString, 20},
            {"UnsalableDays", TFieldType::Integer},
            {"LastSaleDate", TFieldType::DateTime},
            {"CreateDate", TFieldType::DateTime},
            {"IsPublicCustomer", TFieldType::Boolean},
            {"SalesPersonNo", TFieldType::Integer},
        };
        std::vector<QVariantList> data;
        for (size_t i = 0; i < c.goods.size(); ++i) {
            // Unsalable days from the last sale, else the creation, else none (a stale value
            // is cleared; every other such row was sold today, which counts no days either);
            // sales persons 0, none and 3.
            const QVariant lastSale = i % 3 == 0   ? QVariant(at(9, 0, 0, 5))
                                      : i % 6 == 5 ? QVariant(at(8, 0, 0, 15)) // the clock's day
                                                   : null;
            const QVariant created = i % 3 == 1 ? QVariant(at(9, 0, 0, 1)) : null;
            const QVariant staleDays = i % 3 == 2 ? QVariant(77) : null;
            const QVariant person = i % 3 == 0 ? QVariant(0) : i % 3 == 1 ? null : QVariant(3);
            const QVariant skuNo = c.skuGaps && i % 5 == 3 ? null : QVariant(int(i % 3));
            data.push_back({7, c.goods[i], skuNo, null, null, null, null, null, i == 1 ? "x" : "", staleDays,
                            lastSale, created, null, person});
            // Discounts 0, none, 10 and 15 %; produced on the 1st to the 5th, or not known.
            if (c.derived)
                data.back() << (i % 4 == 1 ? null : QVariant(QString::number(i % 4 * 5))) << null
                            << (i % 5 == 4 ? null : QVariant(at(0, 0, 0, int(i % 5) + 1))) << null << null << null
                            << null;
        }
        if (c.derived)
            cols.insert(cols.end(), {{"DiscountRate", TFieldType::Currency},
                                     {"PricePercentage", TFieldType::Currency},
                                     {"ProductionDate", TFieldType::DateTime},
                                     {"ExpirationDate", TFieldType::DateTime},
                                     {"ShelfLifeRemainingDays", TFieldType::Integer},
                                     {"ExpirationFlag", TFieldType::Boolean},
                                     {"ShelfLifeDays", TFieldType::Integer}});

        TClientDataSet inPlace, byRecord;
        int posts = 0;
        byRecord.AfterPost = [&](TClientDataSet &) { ++posts; };
        for (TClientDataSet *ds : {&inPlace, &byRecord}) {
            ds->SetData(packet(cols, data));
            ds->SetLogChanges(c.logChanges);
            if (c.editFirstRowBefore) {
                ds->First();
                ds->Edit();
                ds->FieldByName(QStringLiteral("Remark")).SetAsString(QStringLiteral("before"));
                ds->Post();
            }
            ds->SetRecNo(c.startRecNo);
        }
        // The rows filled in place share their values with a copy kept aside, as a list copied
        // from the cache does: the fill writes the list's own values and leaves the copy as it was
        // (with several threads writing rows of one column, each of them had found the values
        // still shared).
        const QByteArray rowsBefore = inPlace.Data();
        const TDataSetStorage keptAside = inPlace.Storage();
        posts = 0;
        const bool inPlaceBof = inPlace.Bof(), byRecordBof = byRecord.Bof();
        ASSERT_EQ(inPlaceBof, byRecordBof);

        TReferenceFiller filler(w.cache);
        ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, inPlace));
        ASSERT_FALSE(filler.FillsInBulk(w.module(SaleOrderNo), 2, byRecord));
        QString inPlaceEmpty, byRecordEmpty;
        ASSERT_TRUE(filler.FillDataSetReferenceFieldsAndList(w.module(SaleOrderNo), 2, inPlace, inPlaceEmpty));
        const QStringList inPlaceErrors = w.ui.errors;
        ASSERT_TRUE(filler.FillDataSetReferenceFieldsAndList(w.module(SaleOrderNo), 2, byRecord, byRecordEmpty));
        EXPECT_EQ(posts, int(c.goods.size()));

        EXPECT_EQ(inPlace.Data(), byRecord.Data());
        EXPECT_EQ(inPlace.Packet(TPacketContent::WithChangeLog), byRecord.Packet(TPacketContent::WithChangeLog));
        TClientDataSet aside;
        aside.LoadStorage(TDataSetStorage(keptAside));
        EXPECT_EQ(aside.Data(), rowsBefore) << "the copy kept aside saw the fill's writes";
        if (c.keyType != TFieldType::WideString) {
            // Rows naming the same goods by a whole-number key share one copy of the name.
            qsizetype distinctBytes = 0;
            const QStringList shown = column(inPlace, "GoodsName");
            for (const QString &name : QSet<QString>(shown.begin(), shown.end()))
                distinctBytes += name.toUtf8().size();
            const int names = inPlace.FieldByName(QStringLiteral("GoodsName")).Index();
            EXPECT_EQ(qsizetype(inPlace.Storage().columns[size_t(names)].arena().size()), distinctBytes);
        }
        EXPECT_EQ(inPlace.ChangeCount(), byRecord.ChangeCount());
        EXPECT_EQ(inPlace.RecNo(), c.startRecNo);
        EXPECT_EQ(byRecord.RecNo(), c.startRecNo);
        EXPECT_EQ(inPlace.Bof(), byRecord.Bof());
        EXPECT_EQ(inPlace.Eof(), byRecord.Eof());
        EXPECT_EQ(inPlace.State(), TDataSetState::Browse);
        EXPECT_EQ(byRecord.State(), TDataSetState::Browse);
        EXPECT_EQ(inPlaceEmpty, byRecordEmpty);
        EXPECT_EQ(inPlaceErrors, QStringList());
        EXPECT_EQ(w.ui.errors, QStringList());
        for (int p = 0; p < inPlace.ViewCount(); ++p)
            EXPECT_EQ(inPlace.UpdateStatusAt(p), byRecord.UpdateStatusAt(p)) << "row " << p;

        // What the rules give, for the first rows: goods 10 is 可乐 of 饮料 (Drinks), its
        // SKUs 10-R and 10-B; a sale on the 5th is 10 days before the 15th; a creation on
        // the 1st is 14; no sales person makes a public customer.
        if (c.keyType == TFieldType::Integer && c.goods.front() == QVariant(10)) {
            EXPECT_EQ(column(inPlace, "GoodsName").front(), "可乐");
            EXPECT_EQ(column(inPlace, "GoodsTypeName").front(), c.translated ? "Drinks" : "饮料");
            EXPECT_EQ(column(inPlace, "SKUList").front(), "10-R, 10-B");
            EXPECT_EQ(column(inPlace, "SKU").front(), "");
            EXPECT_EQ(column(inPlace, "UnsalableDays").front(), "10");
            EXPECT_EQ(column(inPlace, "IsPublicCustomer").front(), "True");
            if (c.goods.size() > 2) {
                EXPECT_EQ(column(inPlace, "UnsalableDays").mid(1, 2), QStringList({"14", ""}));
                EXPECT_EQ(column(inPlace, "IsPublicCustomer").mid(1, 2), QStringList({"True", "False"}));
                EXPECT_EQ(column(inPlace, "SKU").at(1), c.goods[1] == QVariant(10) ? "10-R" : "11-R");
            }
        }
        // 100 % less the discount; no discount leaves the whole price.
        if (c.derived && c.goods.size() >= 3)
            EXPECT_EQ(column(inPlace, "PricePercentage").mid(0, 3), QStringList({"100", "100", "90"}));
        // Goods 10 keeps 180 days, goods 11 0.
        if (c.derived && c.goods.front() == QVariant(10))
            EXPECT_EQ(column(inPlace, "ShelfLifeDays").mid(0, 2), QStringList({"180", "0"}));
        // A sale today counts no days: the field stays empty, as it does without any date.
        const QStringList days = column(inPlace, "UnsalableDays");
        for (int i = 5; i < days.size(); i += 6)
            EXPECT_EQ(days.at(i), "") << "row " << i;
        if (c.logChanges)
            EXPECT_EQ(inPlace.ChangeCount(), int(c.goods.size())); // every row was written
        else
            EXPECT_EQ(inPlace.ChangeCount(), 0);
    }
}

// A long list whose unsalable days and public-customer flags are written side by side, after
// its reference columns: the list still shares the values of the cached table it was copied
// from, and only the columns the fill writes become its own. The columns it only reads (keys,
// dates, remarks) go on sharing, whether the change log keeps originals or not.
TEST(ReferenceFill, ALongListWrittenSideBySideKeepsSharingTheColumnsTheFillOnlyReads)
{
    for (const bool logChanges : {true, false}) {
        SCOPED_TRACE(logChanges ? "change log on" : "change log off");
        const TFillWayScope scope({"side by side", 1, 1});
        TWorld w;
        const std::vector<TCol> cols = {
            {"OrderNo", TFieldType::Integer},          {"GoodsNo", TFieldType::Integer},
            {"GoodsName", TFieldType::WideString, 40}, {"GoodsTypeName", TFieldType::WideString, 40},
            {"Remark", TFieldType::WideString, 20},    {"UnsalableDays", TFieldType::Integer},
            {"LastSaleDate", TFieldType::DateTime},    {"CreateDate", TFieldType::DateTime},
            {"IsPublicCustomer", TFieldType::Boolean}, {"SalesPersonNo", TFieldType::Integer},
        };
        // Several runs of 64 rows: goods 10, 11 and 12 in turn; a sale on the 5th, a creation
        // on the 1st or neither; sales persons 0, none and 3.
        const QVariant null;
        std::vector<QVariantList> data;
        for (int i = 0; i < 300; ++i)
            data.push_back({7, 10 + i % 3, null, null, QStringLiteral("r%1").arg(i % 4), null,
                            i % 3 == 0 ? QVariant(at(9, 0, 0, 5)) : null, i % 3 == 1 ? QVariant(at(9, 0, 0, 1)) : null,
                            null, i % 3 == 0 ? QVariant(0) : i % 3 == 1 ? null : QVariant(3)});
        TClientDataSet list;
        list.SetData(packet(cols, data));
        list.SetLogChanges(logChanges);
        // The cached table the list's rows came from.
        const TDataSetStorage cached = list.Storage();

        TReferenceFiller filler(w.cache);
        ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, list));
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, list));

        // Goods 10 is 可乐 of 饮料; 10 days from the 5th to the clock's 15th, 14 from the 1st,
        // none without either date; no sales person makes a public customer.
        EXPECT_EQ(column(list, "GoodsName").mid(0, 3), QStringList({"可乐", "薯片", "雪碧"}));
        EXPECT_EQ(column(list, "GoodsTypeName").front(), "饮料");
        EXPECT_EQ(column(list, "UnsalableDays").mid(297, 3), QStringList({"10", "14", ""}));
        EXPECT_EQ(column(list, "IsPublicCustomer").mid(297, 3), QStringList({"True", "True", "False"}));
        EXPECT_EQ(list.ChangeCount(), logChanges ? 300 : 0);

        const TDataSetStorage &filled = list.Storage();
        for (const char *name : {"OrderNo", "GoodsNo", "Remark", "LastSaleDate", "CreateDate", "SalesPersonNo"}) {
            const int f = list.FieldByName(QLatin1String(name)).Index();
            EXPECT_TRUE(filled.columns[size_t(f)].sharesBuffersWith(cached.columns[size_t(f)]))
                << name << " was copied though the fill only reads it";
        }
        for (const char *name : {"GoodsName", "GoodsTypeName", "UnsalableDays", "IsPublicCustomer"}) {
            const int f = list.FieldByName(QLatin1String(name)).Index();
            EXPECT_FALSE(filled.columns[size_t(f)].sharesBuffersWith(cached.columns[size_t(f)]))
                << name << " was written into the cached table's values";
        }
        TClientDataSet aside;
        aside.LoadStorage(TDataSetStorage(cached));
        EXPECT_EQ(column(aside, "UnsalableDays").mid(297, 3), QStringList({"", "", ""}));
        EXPECT_EQ(column(aside, "GoodsName").front(), "");
    }
}

// A list that shares a cached table's rows shows them in key order, while the rows stand in
// the order they were loaded in: every row still shows the names of its own goods, as the
// record-by-record fill writes them, whichever way the rows are walked.
TEST(ReferenceFill, RowsListedInAnotherOrderThanTheyStandShowTheirOwnGoods)
{
    for (const TFillWay &way : fillWays()) {
        SCOPED_TRACE(way.name);
        const TFillWayScope scope(way);
        TWorld w;
        // Row i names goods 10, 11 or 12 in turn, and every seventh row goods 99, which is none.
        const QVariant null;
        std::vector<QVariantList> data;
        for (int i = 0; i < 300; ++i)
            data.push_back({7, i % 7 == 6 ? 99 : 10 + i % 3, null, null, null, null, null, null});
        TClientDataSet inPlace, byRecord;
        for (TClientDataSet *ds : {&inPlace, &byRecord}) {
            ds->SetData(packet(detailCols(), data));
            // Listed from the last row to the first, each run of five rows in its own order.
            TDataSetStorage rows = ds->Storage();
            for (uint32_t p = 0; p < 300; ++p)
                rows.natural[p] = 299 - p / 5 * 5 - (4 - p % 5);
            ds->LoadStorage(std::move(rows));
        }
        ASSERT_EQ(inPlace.PhysicalRowAt(0), 295u);
        ASSERT_EQ(inPlace.PhysicalRowAt(299), 4u);
        ASSERT_EQ(inPlace.PhysicalRowAt(7), 292u);

        TReferenceFiller filler(w.cache);
        byRecord.AfterPost = [](TClientDataSet &) {}; // a handler keeps the record-by-record way
        ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, inPlace));
        ASSERT_FALSE(filler.FillsInBulk(w.module(SaleOrderNo), 2, byRecord));
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, inPlace));
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, byRecord));
        EXPECT_EQ(inPlace.Data(), byRecord.Data());

        // Goods 10 is 可乐 (G10) of 饮料, 11 薯片 (G11) of 零食, 12 雪碧 (g12) of 饮料; 99 none.
        const QStringList names = column(inPlace, "GoodsName");
        const QStringList codes = column(inPlace, "GoodsCode");
        const QStringList types = column(inPlace, "GoodsTypeName");
        ASSERT_EQ(names.size(), 300);
        for (int p = 0; p < 300; ++p) {
            const uint32_t row = inPlace.PhysicalRowAt(p);
            const int goods = row % 7 == 6 ? 99 : 10 + int(row % 3);
            const char *name = goods == 10 ? "可乐" : goods == 11 ? "薯片" : goods == 12 ? "雪碧" : "";
            const char *code = goods == 10 ? "G10" : goods == 11 ? "G11" : goods == 12 ? "g12" : "";
            const char *type = goods == 11 ? "零食" : goods == 99 ? "" : "饮料";
            EXPECT_EQ(names.at(p), QString::fromUtf8(name)) << "position " << p;
            EXPECT_EQ(codes.at(p), QString::fromUtf8(code)) << "position " << p;
            EXPECT_EQ(types.at(p), QString::fromUtf8(type)) << "position " << p;
        }
        // By hand: position 0 lists row 295 = 98 × 3 + 1, goods 11; position 295 row 0, goods
        // 10; position 291 row 6, goods 99.
        EXPECT_EQ(names.at(0), "薯片");
        EXPECT_EQ(names.at(295), "可乐");
        EXPECT_EQ(names.at(291), "");
    }
}

// A flag and a whole number looked up in the cache (an SKU's enabled flag by goods and SKU
// number, a goods' shelf-life days by goods number) show the cached values, whichever way the
// fill writes them: a missing or 0 key, and a cached null, leave the cell empty; 0 days is a
// value.
TEST(ReferenceFill, FlagAndNumberReferencesShowTheCachedValuesEveryWay)
{
    for (const TFillWay &way : fillWays())
    for (const bool byRecord : {false, true}) {
        SCOPED_TRACE(way.name);
        SCOPED_TRACE(byRecord ? "record by record" : "in place");
        const TFillWayScope scope(way);
        TWorld w;
        w.server.table(SkuNo, {{"GoodsNo", TFieldType::Integer}, {"SKUNo", TFieldType::Integer},
                               {"SKU", TFieldType::WideString, 20}, {"Enabled", TFieldType::Boolean},
                               {"EditDate", TFieldType::DateTime}},
                       QStringLiteral("SKU"));
        w.server.upsert(SkuNo, {10, 1, "10-R", true, at(1)});
        w.server.upsert(SkuNo, {10, 2, "10-B", QVariant(), at(1)});
        w.server.upsert(SkuNo, {11, 1, "11-R", false, at(1)});
        w.md.Fields.InsertModuleFieldAfter(SkuNo, 1, QStringLiteral("Enabled"), w.md.Fields.GetLastModuleField(SkuNo, 1));
        const auto add = [&](const char *name, int32_t refNo, const char *key, const char *ori) {
            TModuleFieldClass *f = w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QString::fromUtf8(name),
                                                                      w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
            f->RefModuleNo = refNo;
            f->KeyFieldName = QString::fromUtf8(key);
            f->OriFieldName = QString::fromUtf8(ori);
        };
        add("SKU", SkuNo, "GoodsNo,SKUNo", "SKU");
        add("SKUEnabled", SkuNo, "GoodsNo,SKUNo", "Enabled");
        add("ShelfLifeDays", GoodsNo, "GoodsNo", "ShelfLifeDays");

        TClientDataSet detail;
        if (byRecord)
            detail.AfterPost = [](TClientDataSet &) {};
        loadDetail(detail, {{7, 10, 1}, {7, 11, 1}, {7, 10, 2}, {7, 12, 1}, {7, 0, 1}, {7, 99, 0}, {7, 10, 1}, {7, 11, 1}},
                   {{"OrderNo", TFieldType::Integer},
                    {"GoodsNo", TFieldType::Integer},
                    {"SKUNo", TFieldType::Integer},
                    {"GoodsName", TFieldType::WideString, 40},
                    {"SKU", TFieldType::WideString, 20},
                    {"SKUEnabled", TFieldType::Boolean},
                    {"ShelfLifeDays", TFieldType::Integer}});
        TReferenceFiller filler(w.cache);
        ASSERT_EQ(filler.FillsInBulk(w.module(SaleOrderNo), 2, detail), !byRecord);
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail));
        // Goods 10 (可乐) keeps 180 days, 11 (薯片) 0 and 12 (雪碧) 90; SKU 10-R is enabled,
        // 11-R not, 10-B has no flag; goods 12 has no SKU 1, and 0 and 99 are no goods.
        EXPECT_EQ(column(detail, "GoodsName"), QStringList({"可乐", "薯片", "可乐", "雪碧", "", "", "可乐", "薯片"}));
        EXPECT_EQ(column(detail, "SKU"), QStringList({"10-R", "11-R", "10-B", "", "", "", "10-R", "11-R"}));
        EXPECT_EQ(column(detail, "SKUEnabled"), QStringList({"True", "False", "", "", "", "", "True", "False"}));
        EXPECT_EQ(column(detail, "ShelfLifeDays"), QStringList({"180", "0", "180", "90", "", "", "180", "0"}));
        EXPECT_EQ(detail.ChangeCount(), 8);
        EXPECT_EQ(w.ui.errors, QStringList());
    }
}

// A short list naming a few of many cached goods, by numbers far above the list's length,
// shows each goods' code, name and type, whichever way the fill writes them.
TEST(ReferenceFill, AShortListAmongManyCachedGoodsShowsEachGoodsNames)
{
    for (const TFillWay &way : fillWays()) {
        SCOPED_TRACE(way.name);
        const TFillWayScope scope(way);
        TWorld w;
        for (int i = 0; i < 6000; ++i)
            w.server.upsert(GoodsNo, {100000 + i, QStringLiteral("C%1").arg(i), QStringLiteral("货%1").arg(i), 1,
                                      QStringLiteral("1"), 0, at(2)});
        const QVariantList keys = {100007, 10, 105999, 0, 100007, 99, 11, 105999};
        std::vector<QVariantList> rows;
        for (int i = 0; i < 40; ++i)
            rows.push_back({7, keys[i % keys.size()]});
        TClientDataSet detail;
        loadDetail(detail, rows);
        TReferenceFiller filler(w.cache);
        ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, detail));
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, detail));
        const QStringList names = {"货7", "可乐", "货5999", "", "货7", "", "薯片", "货5999"};
        const QStringList codes = {"C7", "G10", "C5999", "", "C7", "", "G11", "C5999"};
        const QStringList types = {"饮料", "饮料", "饮料", "", "饮料", "", "零食", "饮料"};
        for (int i = 0; i < 40; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(column(detail, "GoodsName").at(i), names.at(i % 8));
            EXPECT_EQ(column(detail, "GoodsCode").at(i), codes.at(i % 8));
            EXPECT_EQ(column(detail, "GoodsTypeName").at(i), types.at(i % 8));
        }
        EXPECT_EQ(w.ui.errors, QStringList());
    }
}

// Names whose bytes in the cache are not clean UTF-8 are written as the record-by-record
// fill writes them (through a text, which mends them), not copied as they stand.
TEST(ReferenceFill, DamagedNameBytesInTheCacheFillInPlaceAsRecordByRecord)
{
    for (const TFillWay &way : fillWays()) {
        SCOPED_TRACE(way.name);
        const TFillWayScope scope(way);
        TWorld w;
        TReferenceFiller filler(w.cache);
        const std::vector<QVariantList> rows = {{7, 10}, {7, 10}, {7, 11}, {7, 12}, {7, 10}, {7, 11}};
        const std::vector<TCol> cols = {{"OrderNo", TFieldType::Integer},
                                        {"GoodsNo", TFieldType::Integer},
                                        {"GoodsName", TFieldType::WideString, 40},
                                        {"GoodsCode", TFieldType::String, 20},
                                        {"GoodsTypeName", TFieldType::WideString, 40}};
        TClientDataSet opening;
        loadDetail(opening, rows, cols);
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, opening)); // opens the goods cache
        TBaseDataCacheSlot *goods = w.cache.Slot(GoodsNo);
        ASSERT_TRUE(goods && goods->DataSet.Active());
        const int names = goods->DataSet.FieldByName(QStringLiteral("GoodsName")).Index();
        const std::map<int, std::string> damaged = {
            {10, "\xff\xfe\xe5\x8f"},          // no UTF-8, and a character cut short
            {11, "\xef\xbb\xbf\xe8\x96\xaf"}, // a byte-order mark before the name
        };
        for (uint32_t row = 0; row < goods->DataSet.Storage().rowCount(); ++row) {
            const auto bytes = damaged.find(goods->DataSet.CellText(row, 0).toInt());
            if (bytes != damaged.end())
                goods->DataSet.ColumnForDirectWrite(names).setText(row, bytes->second);
        }

        TClientDataSet inPlace, byRecord;
        loadDetail(inPlace, rows, cols);
        loadDetail(byRecord, rows, cols);
        byRecord.AfterPost = [](TClientDataSet &) {};
        ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, inPlace));
        ASSERT_FALSE(filler.FillsInBulk(w.module(SaleOrderNo), 2, byRecord));
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, inPlace));
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, byRecord));
        EXPECT_EQ(inPlace.Data(), byRecord.Data());
        EXPECT_EQ(column(inPlace, "GoodsName"), column(byRecord, "GoodsName"));
        EXPECT_EQ(column(inPlace, "GoodsName").at(3), "雪碧");
        // The mended name is valid UTF-8 in the filled rows.
        const TColumn &filled = inPlace.Storage().columns[size_t(inPlace.FieldByName(QStringLiteral("GoodsName")).Index())];
        const std::string_view first = filled.textAt(0);
        EXPECT_TRUE(QUtf8StringView(first.data(), qsizetype(first.size())).isValidUtf8());
    }
}

// A report's rows (a sale report shows discounts, shelf lives and the goods' own shelf life
// looked up as a whole number) are filled in place under a filter that reads a key, with the
// values and the change log the record-by-record fill leaves, and the rows the filter leaves
// out untouched. The clock is 2024-01-15 12:00; goods 10 keeps 180 days, 11 none, 12 90 days.
TEST(ReferenceFill, ReportRowsWithPricesAndShelfLivesFillInPlaceUnderAFilter)
{
    const QVariant null;
    const auto day = [](int y, int m, int d) { return QVariant(TDateTimeValue::fromDateTime(y, m, d)); };
    // GoodsNo, DiscountRate, ProductionDate, stale remaining days, stale flag.
    const std::vector<QVariantList> rows = {
        {10, "15", day(2023, 8, 1), 5, true},     // expires 2024-01-28: 13 days left
        {12, null, day(2023, 10, 1), null, null}, // expired 2023-12-30: flagged, no days left
        {11, "12.5", day(2023, 10, 1), 5, true},  // no shelf life: the stale values go
        {10, "0", null, 5, true},                 // no production date: the same
        {99, "100", day(2023, 10, 1), 5, false},  // no such goods: the same
        {5, "15", day(2023, 8, 1), 5, true},      // left out by the filter: untouched
    };
    struct TCase {
        const char *name;
        TFieldType money;
    };
    for (const TCase &c : std::vector<TCase>{{"currency", TFieldType::Currency},
                                             {"decimal", TFieldType::BCD},
                                             {"floating", TFieldType::Float}}) {
        SCOPED_TRACE(c.name);
        TWorld w;
        // The goods' shelf life shown as a reference column of whole numbers.
        TModuleFieldClass *shelfLife = w.md.Fields.InsertModuleFieldAfter(
            SaleOrderNo, 2, QStringLiteral("ShelfLifeDays"), w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
        shelfLife->RefModuleNo = GoodsNo;
        shelfLife->KeyFieldName = QStringLiteral("GoodsNo");
        shelfLife->OriFieldName = QStringLiteral("ShelfLifeDays");
        const std::vector<TCol> cols = {{"OrderNo", TFieldType::Integer},
                                        {"GoodsNo", TFieldType::Integer},
                                        {"GoodsName", TFieldType::WideString, 40},
                                        {"DiscountRate", c.money, c.money == TFieldType::BCD ? 4 : 0},
                                        {"PricePercentage", c.money, c.money == TFieldType::BCD ? 4 : 0},
                                        {"ShelfLifeDays", TFieldType::Integer},
                                        {"ProductionDate", TFieldType::Date},
                                        {"ExpirationDate", TFieldType::Date},
                                        {"ShelfLifeRemainingDays", TFieldType::Integer},
                                        {"ExpirationFlag", TFieldType::Boolean}};
        std::vector<QVariantList> data;
        for (const QVariantList &r : rows)
            data.push_back({7, r[0], null, r[1], null, null, r[2], null, r[3], r[4]});

        TClientDataSet inPlace, byRecord;
        byRecord.AfterPost = [](TClientDataSet &) {};
        for (TClientDataSet *ds : {&inPlace, &byRecord}) {
            ds->SetData(packet(cols, data));
            ds->SetFilter(QStringLiteral("GoodsNo >= 10"));
            ds->SetFiltered(true);
        }
        TReferenceFiller filler(w.cache);
        ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, inPlace));
        ASSERT_FALSE(filler.FillsInBulk(w.module(SaleOrderNo), 2, byRecord));
        QString inPlaceEmpty, byRecordEmpty;
        ASSERT_TRUE(filler.FillDataSetReferenceFieldsAndList(w.module(SaleOrderNo), 2, inPlace, inPlaceEmpty));
        ASSERT_TRUE(filler.FillDataSetReferenceFieldsAndList(w.module(SaleOrderNo), 2, byRecord, byRecordEmpty));
        EXPECT_EQ(inPlaceEmpty, byRecordEmpty);
        EXPECT_EQ(inPlace.RecNo(), byRecord.RecNo());
        EXPECT_EQ(inPlace.RecordCount(), 5);
        for (TClientDataSet *ds : {&inPlace, &byRecord})
            ds->SetFiltered(false);
        EXPECT_EQ(inPlace.Packet(TPacketContent::WithChangeLog), byRecord.Packet(TPacketContent::WithChangeLog));

        EXPECT_EQ(column(inPlace, "GoodsName"), QStringList({"可乐", "雪碧", "薯片", "可乐", "", ""}));
        EXPECT_EQ(column(inPlace, "PricePercentage"), QStringList({"85", "100", "87.5", "100", "0", ""}));
        EXPECT_EQ(column(inPlace, "ShelfLifeDays"), QStringList({"180", "90", "0", "180", "", ""}));
        EXPECT_EQ(column(inPlace, "ShelfLifeRemainingDays"), QStringList({"13", "", "", "", "", "5"}));
        EXPECT_EQ(column(inPlace, "ExpirationFlag"), QStringList({"False", "True", "", "", "", "True"}));
        const int expiration = inPlace.FieldByName(QStringLiteral("ExpirationDate")).Index();
        EXPECT_EQ(inPlace.Storage().columns[size_t(expiration)].doubleAt(0), TDateTimeValue::fromDateTime(2024, 1, 28));
        EXPECT_EQ(inPlace.Storage().columns[size_t(expiration)].doubleAt(1), TDateTimeValue::fromDateTime(2023, 12, 30));
        for (int p = 2; p < 6; ++p)
            EXPECT_TRUE(inPlace.IsNullAt(p, expiration)) << "row " << p;
    }
}

// The record-by-record way stays wherever something would see the records pass.
TEST(ReferenceFill, HandlersSortsAndFiltersKeepTheRecordByRecordFill)
{
    TWorld w;
    const std::vector<TCol> cols = {{"OrderNo", TFieldType::Integer},
                                    {"GoodsNo", TFieldType::Integer},
                                    {"GoodsName", TFieldType::WideString, 40}};
    struct TCase {
        const char *name;
        std::function<void(TClientDataSet &)> set;
        bool inPlace;
    };
    const std::vector<TCase> cases = {
        {"nothing watching", [](TClientDataSet &) {}, true},
        {"after-scroll handler (quiet during the fill)", [](TClientDataSet &d) { d.AfterScroll = [](TClientDataSet &) {}; }, true},
        {"before-edit handler", [](TClientDataSet &d) { d.BeforeEdit = [](TClientDataSet &) {}; }, false},
        {"after-edit handler", [](TClientDataSet &d) { d.AfterEdit = [](TClientDataSet &) {}; }, false},
        {"before-post handler", [](TClientDataSet &d) { d.BeforePost = [](TClientDataSet &) {}; }, false},
        {"before-scroll handler", [](TClientDataSet &d) { d.BeforeScroll = [](TClientDataSet &) {}; }, false},
        {"change handler of a filled field",
         [](TClientDataSet &d) { d.FieldByName(QStringLiteral("GoodsName")).OnChange = [](TField &) {}; }, false},
        {"filled field read-only", [](TClientDataSet &d) { d.FieldByName(QStringLiteral("GoodsName")).SetReadOnly(true); }, false},
        {"a required field", [](TClientDataSet &d) { d.FieldByName(QStringLiteral("OrderNo")).SetRequired(true); }, false},
        {"sorted by a filled field", [](TClientDataSet &d) { d.SetIndexFieldNames(QStringLiteral("GoodsName")); }, false},
        {"sorted by a key only", [](TClientDataSet &d) { d.SetIndexFieldNames(QStringLiteral("GoodsNo")); }, true},
        // A filter on a column the fill does not write keeps every row in the view or out of it.
        {"filtered by a key only", [](TClientDataSet &d) { d.SetFilter(QStringLiteral("GoodsNo > 10")); d.SetFiltered(true); }, true},
        {"filtered by a filled field",
         [](TClientDataSet &d) { d.SetFilter(QStringLiteral("GoodsNo > 10 and GoodsName <> 'x'")); d.SetFiltered(true); }, false},
        {"filtered by a filled field, in a term that cannot fail",
         [](TClientDataSet &d) { d.SetFilter(QStringLiteral("GoodsNo > 0 or GoodsName = 'x'")); d.SetFiltered(true); }, false},
        {"filter set but off", [](TClientDataSet &d) { d.SetFilter(QStringLiteral("GoodsName = 'x'")); }, true},
        {"in edit", [](TClientDataSet &d) { d.Edit(); }, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        ds.SetData(packet(cols, {{7, 12}, {7, 10}, {7, 11}}));
        c.set(ds);
        TReferenceFiller filler(w.cache);
        EXPECT_EQ(filler.FillsInBulk(w.module(SaleOrderNo), 2, ds), c.inPlace);
    }
}

} // namespace
