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

} // namespace
