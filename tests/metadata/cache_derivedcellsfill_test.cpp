// The whole-set fill of an order's detail as it is set up after a load (no change log): the
// price share, the shelf-life dates and the stock at hand are written in place, with the
// values the rules give and the same data as the record-by-record fill.
#include "metadata/cache/referencefiller.h"
#include "platform/dataset/fieldtype.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

// The detail as an order screen loads it: the shelf life is a reference column of its own
// (a number looked up from the goods), the share and the stock are decimals.
std::vector<TCol> orderDetailCols()
{
    return {{"OrderNo", TFieldType::Integer},
            {"GoodsNo", TFieldType::Integer},
            {"GoodsName", TFieldType::WideString, 40},
            {"GoodsCode", TFieldType::WideString, 20},
            {"GoodsTypeName", TFieldType::WideString, 40},
            {"Price", TFieldType::Currency},
            {"DiscountRate", TFieldType::Currency},
            {"PricePercentage", TFieldType::BCD, 4},
            {"ShelfLifeDays", TFieldType::Integer},
            {"ProductionDate", TFieldType::Date},
            {"ExpirationDate", TFieldType::Date},
            {"ShelfLifeRemainingDays", TFieldType::Integer},
            {"ExpirationFlag", TFieldType::Boolean},
            {"CurrentInventoryQuantity", TFieldType::BCD, 4}};
}

TEST(DerivedCellsFill, AnOrderDetailWithoutChangeLogFillsInPlaceWithTheRulesValues)
{
    TWorld w;
    // The goods' shelf life as a whole-number reference column of the detail.
    TModuleFieldClass *days = w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QStringLiteral("ShelfLifeDays"),
                                                                 w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
    days->RefModuleNo = GoodsNo;
    days->KeyFieldName = QStringLiteral("GoodsNo");
    days->OriFieldName = QStringLiteral("ShelfLifeDays");
    for (const char *name : {"ProductionDate", "ExpirationDate", "ShelfLifeRemainingDays", "ExpirationFlag"})
        w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QString::fromUtf8(name),
                                           w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
    w.server.table(InventoryNo, {{"WarehouseNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer},
                                 {"Quantity", TFieldType::Currency}, {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("GoodsNo"));
    w.server.upsert(InventoryNo, {1, 10, "5.5", at(1)});
    w.server.upsert(InventoryNo, {1, 11, "7", at(1)});

    // The clock stands at 2024-01-15. Goods 10 keeps 180 days, 11 none, 12 90 days.
    const QVariant null;
    const double july2023 = TDateTimeValue::fromDateTime(2023, 7, 1, 0, 0, 0);
    const std::vector<QVariantList> rows = {
        // goods, discount, production; stale remaining days and flag
        {7, 10, null, null, null, "3", "15", null, null, at(0, 0, 0, 10), null, null, null},
        {7, 11, null, null, null, "6", null, null, null, at(0, 0, 0, 5), null, 99, true},
        {7, 12, null, null, null, "3", "2.5", null, null, null, null, 3, false},
        {7, 10, null, null, null, "3", "0", null, null, july2023, null, null, null},
        {7, 0, null, null, null, null, null, null, null, at(0, 0, 0, 1), null, 5, true},
    };
    TClientDataSet master;
    master.SetData(packet({{"OrderNo", TFieldType::Integer}, {"WarehouseNo", TFieldType::Integer}}, {{7, 1}}));

    TClientDataSet inPlace, byRecord;
    for (TClientDataSet *ds : {&inPlace, &byRecord}) {
        ds->SetData(packet(orderDetailCols(), rows));
        ds->SetLogChanges(false);
    }
    byRecord.AfterPost = [](TClientDataSet &) {}; // a handler keeps the record-by-record way
    TReferenceFiller filler(w.cache);
    ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, inPlace, &master));
    ASSERT_FALSE(filler.FillsInBulk(w.module(SaleOrderNo), 2, byRecord, &master));
    QString inPlaceEmpty, byRecordEmpty;
    ASSERT_TRUE(filler.FillDataSetReferenceFieldsFrom(w.module(SaleOrderNo), 2, inPlace, inPlaceEmpty, &master));
    ASSERT_TRUE(filler.FillDataSetReferenceFieldsFrom(w.module(SaleOrderNo), 2, byRecord, byRecordEmpty, &master));

    // 100 less the discount; no discount is a full share.
    EXPECT_EQ(column(inPlace, "PricePercentage"), QStringList({"85", "100", "97.5", "100", "100"}));
    // 180 days from 2024-01-10 end on 2024-07-08, 175 days after the 15th; from 2023-07-01
    // they ended on 2023-12-28, so that row is expired and keeps no remaining days. Goods 11
    // has no shelf life and the third row no production date: their stale days and flags go.
    EXPECT_EQ(column(inPlace, "ShelfLifeDays"), QStringList({"180", "0", "90", "180", ""}));
    EXPECT_EQ(column(inPlace, "ExpirationDate"), QStringList({"2024-07-08", "", "", "2023-12-28", ""}));
    EXPECT_EQ(column(inPlace, "ShelfLifeRemainingDays"), QStringList({"175", "", "", "", ""}));
    EXPECT_EQ(column(inPlace, "ExpirationFlag"), QStringList({"False", "", "", "True", ""}));
    // The stock of the master's warehouse 1; none kept for goods 12 is 0; goods 0 looks up nothing.
    EXPECT_EQ(column(inPlace, "CurrentInventoryQuantity"), QStringList({"5.5", "7", "0", "5.5", ""}));

    EXPECT_EQ(inPlace.Data(), byRecord.Data());
    EXPECT_EQ(inPlaceEmpty, byRecordEmpty);
    EXPECT_EQ(inPlace.ChangeCount(), 0);
    EXPECT_EQ(inPlace.State(), TDataSetState::Browse);
    EXPECT_EQ(inPlace.RecNo(), byRecord.RecNo());
    EXPECT_EQ(w.ui.errors, QStringList());

    // Another warehouse on the master, which keeps none of them: the stock follows it.
    master.Edit();
    master.FieldByName(QStringLiteral("WarehouseNo")).SetAsInteger(2);
    master.Post();
    TClientDataSet again;
    again.SetData(packet(orderDetailCols(), rows));
    again.SetLogChanges(false);
    ASSERT_TRUE(filler.FillsInBulk(w.module(SaleOrderNo), 2, again, &master));
    ASSERT_TRUE(filler.FillDataSetReferenceFieldsFrom(w.module(SaleOrderNo), 2, again, inPlaceEmpty, &master));
    EXPECT_EQ(column(again, "CurrentInventoryQuantity"), QStringList({"0", "0", "0", "0", ""}));
}

// What could refuse a value part-way (a number column taking a looked-up text, a decimal
// column of too few digits) keeps the record-by-record way while the set logs its changes,
// so that a refusal never leaves rows written in place beside a change log that missed them.
TEST(DerivedCellsFill, WritesThatCannotBeRefusedGoInPlaceWithOrWithoutChangeLog)
{
    TWorld w;
    TModuleFieldClass *days = w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QStringLiteral("ShelfLifeDays"),
                                                                 w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
    days->RefModuleNo = GoodsNo;
    days->KeyFieldName = QStringLiteral("GoodsNo");
    days->OriFieldName = QStringLiteral("ShelfLifeDays");
    struct TCase {
        const char *name;
        std::vector<TCol> cols;
        bool logChanges, inPlace;
    };
    const std::vector<TCol> textOnly = {{"OrderNo", TFieldType::Integer},
                                        {"GoodsNo", TFieldType::Integer},
                                        {"GoodsName", TFieldType::WideString, 40},
                                        {"DiscountRate", TFieldType::Currency},
                                        {"PricePercentage", TFieldType::Currency}};
    std::vector<TCol> numberReference = textOnly;
    numberReference.push_back({"ShelfLifeDays", TFieldType::Integer});
    std::vector<TCol> decimalShare = textOnly;
    decimalShare.back() = {"PricePercentage", TFieldType::BCD, 4};
    const std::vector<TCase> cases = {
        {"texts and an exact amount, logged", textOnly, true, true},
        {"texts and an exact amount, not logged", textOnly, false, true},
        {"a number reference read from a number column, logged", numberReference, true, true},
        {"a number reference, not logged", numberReference, false, true},
        {"a decimal share every row fits, logged", decimalShare, true, true},
        {"a decimal share, not logged", decimalShare, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        ds.SetData(packet(c.cols, {{7, 10, QVariant(), "15"}, {7, 12, QVariant(), "5"}}));
        ds.SetLogChanges(c.logChanges);
        TReferenceFiller filler(w.cache);
        EXPECT_EQ(filler.FillsInBulk(w.module(SaleOrderNo), 2, ds), c.inPlace);
        ASSERT_TRUE(filler.FillDataSetReferenceFields(w.module(SaleOrderNo), 2, ds));
        EXPECT_EQ(column(ds, "PricePercentage"), QStringList({"85", "95"}));
        EXPECT_EQ(column(ds, "GoodsName"), QStringList({"可乐", "雪碧"}));
    }
}

// An order whose goods come in colours and sizes: the stock row is keyed by the warehouse and
// the goods, colour and size numbers, the SKU by the goods and SKU numbers. The goods repeat
// all over the detail without coming in runs.
struct TColourSizeOrder {
    TWorld w;
    TClientDataSet master;

    // `quantity`: how the stock table keeps its quantities.
    explicit TColourSizeOrder(TCol quantity = {"Quantity", TFieldType::Currency})
    {
        TModuleClass &inventory = *w.md.Modules.GetModuleByNo(InventoryNo);
        inventory.PrimaryKeyField = QStringLiteral("WarehouseNo,GoodsNo,ColorNo,SizeNo");
        inventory.PrimaryKeyFieldIsMulti = true;
        w.md.Modules.GetModuleByNo(SaleOrderNo)->DetailUseKeyField = QStringLiteral("GoodsNo,ColorNo,SizeNo");
        TModuleFieldClass *sku = w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 2, QStringLiteral("SKU"),
                                                                    w.md.Fields.GetLastModuleField(SaleOrderNo, 2));
        sku->RefModuleNo = SkuNo;
        sku->KeyFieldName = QStringLiteral("GoodsNo,SKUNo");
        w.server.table(InventoryNo, {{"WarehouseNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer},
                                     {"ColorNo", TFieldType::Integer}, {"SizeNo", TFieldType::Integer},
                                     quantity, {"EditDate", TFieldType::DateTime}},
                       QStringLiteral("WarehouseNo,GoodsNo,ColorNo,SizeNo"));
        w.server.upsert(InventoryNo, {1, 10, 1, 1, "5", at(1)});
        w.server.upsert(InventoryNo, {1, 10, 1, 2, "6.5", at(1)});
        w.server.upsert(InventoryNo, {1, 11, 2, 1, "7", at(1)});
        w.server.upsert(InventoryNo, {2, 10, 1, 1, "100", at(1)}); // another warehouse's
        w.server.table(SkuNo, {{"GoodsNo", TFieldType::Integer}, {"SKUNo", TFieldType::Integer},
                               {"SKU", TFieldType::WideString, 40}, {"EditDate", TFieldType::DateTime}},
                       QStringLiteral("GoodsNo,SKUNo"));
        w.server.upsert(SkuNo, {10, 1, "G10-红-S", at(1)});
        w.server.upsert(SkuNo, {10, 2, "G10-红-M", at(1)});
        w.server.upsert(SkuNo, {11, 1, "G11-蓝-S", at(1)});
        master.SetData(packet({{"OrderNo", TFieldType::Integer}, {"WarehouseNo", TFieldType::Integer}}, {{7, 1}}));
    }

    // The detail as loaded (the stock and SKU columns as the server leaves them), filled in
    // place or, with a handler on it, record by record.
    void load(TClientDataSet &ds, bool byRecord = false) const
    {
        ds.SetData(packet({{"OrderNo", TFieldType::Integer},
                           {"GoodsNo", TFieldType::Integer},
                           {"ColorNo", TFieldType::Integer},
                           {"SizeNo", TFieldType::Integer},
                           {"SKUNo", TFieldType::Integer},
                           {"SKU", TFieldType::WideString, 40},
                           {"DiscountRate", TFieldType::Currency},
                           {"PricePercentage", TFieldType::Currency},
                           {"CurrentInventoryQuantity", TFieldType::BCD, 4},
                           {"Price", TFieldType::Currency}},
                          {
                              // goods, colour, size, SKU number; a stale stock on the repeats
                              {7, 10, 1, 1, 1, QVariant(), "10", QVariant(), QVariant()},
                              {7, 11, 2, 1, 1, QVariant(), "0", QVariant(), QVariant()},
                              {7, 10, 1, 2, 2, QVariant(), "0", QVariant(), QVariant()},
                              {7, 10, 1, 1, 1, QVariant(), "20", QVariant(), "99"},
                              {7, 11, 2, 1, 1, QVariant(), "0", QVariant(), "99"},
                              {7, 10, 3, 1, 9, QVariant(), "0", QVariant(), QVariant()}, // neither kept
                              {7, 10, 1, 1, 1, QVariant(), "0", QVariant(), "99"},
                              {7, 12, 0, 1, 0, QVariant(), "0", QVariant(), "99"}, // no colour: no stock key
                          }));
        ds.SetLogChanges(false);
        if (byRecord)
            ds.AfterPost = [](TClientDataSet &) {};
    }

    // The fields empty in every row.
    QString fill(TClientDataSet &ds)
    {
        QString empty;
        // A filler of its own, as every screen makes one per fill.
        EXPECT_TRUE(TReferenceFiller(w.cache).FillDataSetReferenceFieldsFrom(w.module(SaleOrderNo), 2, ds, empty,
                                                                             &master));
        return empty;
    }
};

TEST(DerivedCellsFill, RowsOfOneKeyTupleGetTheSameCellsAndOtherKeysTheirOwn)
{
    TColourSizeOrder order;
    TClientDataSet inPlace, byRecord;
    order.load(inPlace);
    order.load(byRecord, true);
    ASSERT_TRUE(TReferenceFiller(order.w.cache).FillsInBulk(order.w.module(SaleOrderNo), 2, inPlace, &order.master));
    const QString inPlaceEmpty = order.fill(inPlace);
    const QString byRecordEmpty = order.fill(byRecord);

    // Warehouse 1 of the master: goods 10 red S 5, red M 6.5, goods 11 blue S 7; red S in
    // warehouse 2 is not this order's. Colour 3 is kept nowhere (0); a row without a colour
    // has no stock key and keeps what it had.
    EXPECT_EQ(column(inPlace, "CurrentInventoryQuantity"),
              QStringList({"5", "7", "6.5", "5", "7", "0", "5", "99"}));
    // SKU 9 of goods 10 and SKU 0 of goods 12 name no SKU.
    EXPECT_EQ(column(inPlace, "SKU"),
              QStringList({"G10-红-S", "G11-蓝-S", "G10-红-M", "G10-红-S", "G11-蓝-S", "", "G10-红-S", ""}));
    // Each row's own discount, whatever its key.
    EXPECT_EQ(column(inPlace, "PricePercentage"), QStringList({"90", "100", "100", "80", "100", "100", "100", "100"}));
    EXPECT_EQ(inPlace.Data(), byRecord.Data());
    // The goods' names and type are not columns of this detail; its price is, empty in every row.
    EXPECT_EQ(inPlaceEmpty, QStringLiteral("GoodsName,GoodsCode,GoodsTypeName,Price"));
    EXPECT_EQ(byRecordEmpty, inPlaceEmpty);
    EXPECT_EQ(order.w.ui.errors, QStringList());
}

// The stock is read from the stock table's quantity column as its text reads, whichever way
// the column keeps the amount.
TEST(DerivedCellsFill, TheStockReadsTheSameAmountFromEveryKindOfQuantityColumn)
{
    const TCol kinds[] = {{"Quantity", TFieldType::Currency},
                          {"Quantity", TFieldType::BCD, 2},
                          {"Quantity", TFieldType::BCD, 6},
                          {"Quantity", TFieldType::Float},
                          {"Quantity", TFieldType::WideString, 20}};
    for (const TCol &kind : kinds) {
        SCOPED_TRACE(qPrintable(FieldTypeName(kind.type) + QString::number(kind.size)));
        TColourSizeOrder order(kind);
        TClientDataSet inPlace, byRecord;
        order.load(inPlace);
        order.load(byRecord, true);
        order.fill(inPlace);
        order.fill(byRecord);
        EXPECT_EQ(column(inPlace, "CurrentInventoryQuantity"),
                  QStringList({"5", "7", "6.5", "5", "7", "0", "5", "99"}));
        EXPECT_EQ(inPlace.Data(), byRecord.Data());
        EXPECT_EQ(order.w.ui.errors, QStringList());
    }
}

TEST(DerivedCellsFill, ChangesSyncedIntoTheCacheShowInTheNextFill)
{
    TColourSizeOrder order;
    TClientDataSet first;
    order.load(first);
    order.fill(first);
    ASSERT_EQ(column(first, "CurrentInventoryQuantity"), QStringList({"5", "7", "6.5", "5", "7", "0", "5", "99"}));

    // Later, red S is sold down to 2 and colour 3 arrives; SKU 1 of goods 10 is renamed. The
    // next fill syncs the stock itself; the SKUs come with the next load's synced rows.
    order.w.server.upsert(InventoryNo, {1, 10, 1, 1, "2", at(11)});
    order.w.server.upsert(InventoryNo, {1, 10, 3, 1, "4", at(11)});
    order.w.server.upsert(SkuNo, {10, 1, "G10-红-小", at(11)});
    ASSERT_TRUE(order.w.cache.RefreshCachedModuleTable(order.w.module(SkuNo)));
    TClientDataSet second;
    order.load(second);
    order.fill(second);
    EXPECT_EQ(column(second, "CurrentInventoryQuantity"), QStringList({"2", "7", "6.5", "2", "7", "4", "2", "99"}));
    EXPECT_EQ(column(second, "SKU"),
              QStringList({"G10-红-小", "G11-蓝-S", "G10-红-M", "G10-红-小", "G11-蓝-S", "", "G10-红-小", ""}));
    // Replaced in place, not appended beside the old rows.
    TBaseDataRecordSet *stock = nullptr;
    ASSERT_TRUE(order.w.cache.GetCachedBaseDataSet(InventoryNo, stock));
    EXPECT_EQ(stock->RecordCount(), 5);

    // The cache set up again: its tables load anew, and the fill follows them.
    order.w.cache.InitBaseDataCache();
    TClientDataSet third;
    order.load(third);
    order.fill(third);
    EXPECT_EQ(column(third, "CurrentInventoryQuantity"), QStringList({"2", "7", "6.5", "2", "7", "4", "2", "99"}));
    EXPECT_EQ(column(third, "SKU"), column(second, "SKU"));
    EXPECT_EQ(order.w.ui.errors, QStringList());
}

} // namespace
