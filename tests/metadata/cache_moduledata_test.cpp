// Module data loading: the merge of removed and changed rows that arrive together, the
// combined reply of list screens and orders, plain queries and the reshaping of fetched
// rows into the columns the module's fields define.
#include "metadata/cache/moduledataloader.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

QByteArray removedGoods(const std::vector<QVariantList> &rows)
{
    return packet({{"GoodsNo", TFieldType::Integer}, {"EditDate", TFieldType::DateTime}}, rows);
}
QByteArray changedGoods(const std::vector<QVariantList> &rows)
{
    return packet(goodsCols(), rows);
}

TEST(MergeSyncedChanges, TheNewerOfARemovalAndAChangeOfOneKeyWins)
{
    struct TCase {
        const char *name;
        std::vector<QVariantList> removed;
        std::vector<QVariantList> changed;
        QStringList keys;
        QString nameOf11;
    };
    const TCase cases[] = {
        {"removed 10:00, changed 10:05: kept with the change", {{11, at(10)}},
         {{11, "G11", "新薯片", 2, "6", 0, at(10, 5)}}, {"10", "11", "12"}, "新薯片"},
        {"removed 10:05, changed 10:00: removed", {{11, at(10, 5)}}, {{11, "G11", "新薯片", 2, "6", 0, at(10)}},
         {"10", "12"}, ""},
        {"same second: the change stays", {{11, at(10)}}, {{11, "G11", "新薯片", 2, "6", 0, at(10)}},
         {"10", "11", "12"}, "新薯片"},
        {"the newest of two removals counts", {{11, at(9)}, {11, at(11)}}, {{11, "G11", "新薯片", 2, "6", 0, at(10)}},
         {"10", "12"}, ""},
        {"other keys are not affected", {{12, at(11)}}, {{11, "G11", "新薯片", 2, "6", 0, at(10)}},
         {"10", "11"}, "新薯片"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TWorld w;
        TModuleDataLoader loader(w.cache);
        loader.MergeSyncedChanges(w.module(GoodsNo), removedGoods(c.removed), changedGoods(c.changed));
        EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), c.keys);
        EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("11"), QStringLiteral("GoodsName")), c.nameOf11);
    }
}

TEST(MergeSyncedChanges, OneSidedOrNullPacketsApplyAsTheyCome)
{
    TWorld w;
    TModuleDataLoader loader(w.cache);
    loader.MergeSyncedChanges(w.module(GoodsNo), removedGoods({{10, at(11)}}), TPacketVariant());
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"11", "12"}));
    loader.MergeSyncedChanges(w.module(GoodsNo), TPacketVariant(), changedGoods({{10, "G10", "回来", 1, "1", 0, at(12)}}));
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsName"), QStringList({"回来", "薯片", "雪碧"}));
    loader.MergeSyncedChanges(w.module(GoodsNo), TPacketVariant(), TPacketVariant());
    EXPECT_EQ(FormatEditStamp(w.cache.GetCachedMaxEditDate(GoodsNo)), "20240101 12:00:00");
}

// Module data brings the same removed and changed rows of the newest second on every call.
// Sent again to a cache that has not changed since, they change nothing; once the cache has
// changed by another way they are applied again, the newer of a removal and a change still
// winning; a row changed again in that second is written.
TEST(MergeSyncedChanges, TheSamePacketsAgainChangeNothingUntilTheCacheChangedMeanwhile)
{
    TWorld w;
    TModuleDataLoader loader(w.cache);
    TBaseDataCacheSlot &slot = *w.cache.Slot(GoodsNo);
    // Goods 12 was changed at 10:00 and removed at 10:05; goods 11 renamed at 10:05.
    const TPacketVariant removed = removedGoods({{12, at(10, 5)}});
    const TPacketVariant changed =
        changedGoods({{12, "g12", "雪碧", 1, "3", 90, at(10)}, {11, "G11", "新薯片", 2, "6", 0, at(10, 5)}});
    loader.MergeSyncedChanges(w.module(GoodsNo), removed, changed);
    EXPECT_EQ(column(slot.DataSet, "GoodsNo"), QStringList({"10", "11"}));
    EXPECT_EQ(column(slot.DataSet, "GoodsName"), QStringList({"可乐", "新薯片"}));
    const uint64_t generation = slot.Generation;

    loader.MergeSyncedChanges(w.module(GoodsNo), removed, changed);
    EXPECT_EQ(column(slot.DataSet, "GoodsName"), QStringList({"可乐", "新薯片"}));
    EXPECT_EQ(slot.Generation, generation);

    // Goods 12 written back into the slot by a single-module pass: the same pair removes it again.
    TClientDataSet back;
    back.SetData(changedGoods({{12, "g12", "雪碧", 1, "3", 90, at(10)}}));
    w.cache.MergeSyncedRowsIntoCache(w.module(GoodsNo), back);
    ASSERT_EQ(column(slot.DataSet, "GoodsNo"), QStringList({"10", "11", "12"}));
    loader.MergeSyncedChanges(w.module(GoodsNo), removed, changed);
    EXPECT_EQ(column(slot.DataSet, "GoodsNo"), QStringList({"10", "11"}));

    // Goods 11 renamed once more in the same second.
    loader.MergeSyncedChanges(
        w.module(GoodsNo), removed,
        changedGoods({{12, "g12", "雪碧", 1, "3", 90, at(10)}, {11, "G11", "薯片新装", 2, "6", 0, at(10, 5)}}));
    EXPECT_EQ(column(slot.DataSet, "GoodsName"), QStringList({"可乐", "薯片新装"}));
    EXPECT_EQ(FormatEditStamp(slot.MaxEditDate), "20240101 10:05:00");
}

TEST(FetchModuleData, BaseDataListComesFromTheMergedCacheWithItsOwnChangesFirst)
{
    TWorld w;
    w.md.Modules.GetModuleByNo(GoodsNo)->SyncRefModuleNoList = {GoodsTypeNo};
    w.server.combinedReply =
        combinedReply({removedGoods({{12, at(11)}}), changedGoods({{13, "G13", "雪糕", 3, "5", 0, at(11)}}),
                       TPacketVariant(), packet(goodsTypeCols(), {{3, "T3", "冷饮", QVariant(), at(12)}})});
    TModuleDataLoader loader(w.cache);
    TClientDataSet list;
    ASSERT_TRUE(loader.FetchModuleDataAndRefData(list, GoodsNo, QStringLiteral("1=1"), {}, {}, {}));
    // Both caches were loaded before the call, so the stamps sent are real ones.
    EXPECT_EQ(w.server.loadCalls, 2);
    EXPECT_TRUE(w.server.lastSyncSelf);
    EXPECT_EQ(w.server.lastStampList, "20240101 10:00:00,20240101 09:30:00");
    EXPECT_EQ(column(list, "GoodsNo"), QStringList({"10", "11", "13"}));
    // The reference column is there, empty, for the filling to come; rows arrive as loaded.
    ASSERT_NE(list.FindField(QStringLiteral("GoodsTypeName")), nullptr);
    EXPECT_EQ(column(list, "GoodsTypeName"), QStringList({"", "", ""}));
    EXPECT_EQ(list.ChangeCount(), 0);
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("13"), QStringLiteral("GoodsTypeName")), "冷饮");
}

TEST(FetchModuleData, OrderModuleRepliesFillMainDetailAndApprovalSteps)
{
    const QByteArray main = packet({{"OrderNo", TFieldType::Integer}, {"WarehouseNo", TFieldType::Integer}}, {{7, 1}});
    const QByteArray detail = packet({{"OrderNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer}}, {{7, 10}, {7, 11}});
    const QByteArray steps = packet({{"StepNo", TFieldType::Integer}}, {{1}, {2}});
    {
        SCOPED_TRACE("a list: one main packet, then the referenced modules");
        TWorld w;
        w.server.combinedReply =
            combinedReply({main, TPacketVariant(), TPacketVariant(), TPacketVariant(), TPacketVariant()});
        TModuleDataLoader loader(w.cache);
        TClientDataSet list;
        ASSERT_TRUE(loader.FetchModuleDataAndRefData(list, SaleOrderNo, {}, {}, {}, {}));
        EXPECT_FALSE(w.server.lastSyncSelf);
        EXPECT_EQ(column(list, "OrderNo"), QStringList({"7"}));
        EXPECT_NE(list.FindField(QStringLiteral("WarehouseName")), nullptr);
    }
    {
        SCOPED_TRACE("one order: main, detail, steps");
        TWorld w;
        w.server.combinedReply = combinedReply(
            {main, detail, steps, TPacketVariant(), TPacketVariant(), TPacketVariant(), TPacketVariant()});
        TModuleDataLoader loader(w.cache);
        TClientDataSet m, d, third;
        ASSERT_TRUE(loader.FetchOrderModuleDataAndRefData(m, d, third, SaleOrderNo, 7));
        EXPECT_EQ(column(d, "GoodsNo"), QStringList({"10", "11"}));
        EXPECT_NE(d.FindField(QStringLiteral("GoodsTypeName")), nullptr);
        EXPECT_NE(d.FindField(QStringLiteral("CurrentInventoryQuantity")), nullptr);
        EXPECT_EQ(column(third, "StepNo"), QStringList({"1", "2"}));
    }
    {
        SCOPED_TRACE("a null steps packet leaves the third target as it was");
        TWorld w;
        w.server.combinedReply = combinedReply({main, detail, TPacketVariant(), TPacketVariant(),
                                                TPacketVariant(), TPacketVariant(), TPacketVariant()});
        TModuleDataLoader loader(w.cache);
        TClientDataSet m, d, third;
        third.SetData(steps);
        ASSERT_TRUE(loader.FetchOrderModuleDataAndRefData(m, d, third, SaleOrderNo, 7));
        EXPECT_EQ(column(third, "StepNo"), QStringList({"1", "2"}));
    }
}

// Without a reply (the server refused the statement) the rows shown stay as they were.
TEST(FetchModuleData, NoReplyAnswersFalseAndLeavesTheListAsItWas)
{
    TWorld w;
    w.server.combinedNull = true;
    TModuleDataLoader loader(w.cache);
    TClientDataSet list;
    list.SetData(packet({{"X", TFieldType::Integer}}, {{1}}));
    EXPECT_FALSE(loader.FetchModuleDataAndRefData(list, SaleOrderNo, {}, {}, {}, {}));
    EXPECT_TRUE(list.Active());
    EXPECT_EQ(list.RecordCount(), 1);
    EXPECT_FALSE(loader.FetchModuleDataAndRefData(list, 424242, {}, {}, {}, {}));
}

TEST(PlainQuery, ReshapesIntoTheModuleColumnsAndDropsTheTargetsSortAndFilter)
{
    TWorld w;
    w.server.sqlData[{SaleOrderNo, 2}] =
        packet({{"OrderNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer}}, {{7, 11}, {7, 10}});
    TModuleDataLoader loader(w.cache);
    TClientDataSet target;
    target.SetData(packet({{"GoodsNo", TFieldType::Integer}}, {{1}}));
    target.SetIndexFieldNames(QStringLiteral("GoodsNo"));
    target.SetFilter(QStringLiteral("GoodsNo=1"));
    target.SetFiltered(true);
    TPacketVariant handedBack;
    ASSERT_TRUE(loader.QueryModuleDataCore(target, SaleOrderNo, 2, QStringLiteral("b.OrderNo=7"), {}, {}, {}, handedBack));
    EXPECT_TRUE(handedBack.has_value());
    EXPECT_FALSE(target.Filtered());
    EXPECT_EQ(column(target, "GoodsNo"), QStringList({"11", "10"})); // the server's order
    const TField *name = target.FindField(QStringLiteral("GoodsName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->DataType(), TFieldType::WideString);
    EXPECT_NE(target.FindField(QStringLiteral("CurrentInventoryQuantity")), nullptr);
    EXPECT_EQ(target.ChangeCount(), 0);

    w.server.offline = true;
    EXPECT_FALSE(loader.QueryModuleDataWithResult(target, SaleOrderNo, 2, {}, {}, {}, {}));
    EXPECT_FALSE(target.Active());
}

// The columns rows are reshaped to are kept between queries; they follow the columns the rows
// came with, and a metadata load that changed the table's fields.
TEST(PlainQuery, ReshapedColumnsFollowTheFetchedColumnsAndAMetadataReload)
{
    TWorld w;
    TModuleDataLoader loader(w.cache);
    const auto fieldsAfterQuery = [&](const std::vector<TCol> &cols) {
        w.server.sqlData[{SaleOrderNo, 2}] = packet(cols, {});
        TClientDataSet target;
        EXPECT_TRUE(loader.QueryModuleDataWithResult(target, SaleOrderNo, 2, {}, {}, {}, {}));
        QStringList names = target.FieldNames();
        names.sort();
        return names.join(u',');
    };
    const std::vector<TCol> withGoods = {{"OrderNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer}};
    const std::vector<TCol> withoutGoods = {{"OrderNo", TFieldType::Integer}};
    // Goods references need the goods key among the rows; the temporary column is always added.
    const QString full = "CurrentInventoryQuantity,GoodsCode,GoodsName,GoodsNo,GoodsTypeName,OrderNo";
    EXPECT_EQ(fieldsAfterQuery(withGoods), full);
    EXPECT_EQ(fieldsAfterQuery(withoutGoods), "CurrentInventoryQuantity,OrderNo");
    EXPECT_EQ(fieldsAfterQuery(withGoods), full);

    // The account set's metadata is loaded again into the same object, the detail now with
    // one more temporary column.
    buildWorld(w.md);
    MetadataFixture::addFields(w.md, SaleOrderNo, 2, {"PlannedQuantity"}, [](TModuleFieldClass &f) {
        f.IsTempField = true;
        f.FieldDataTypeCode = QStringLiteral("numeric(18,2)");
    });
    EXPECT_EQ(fieldsAfterQuery(withGoods), "CurrentInventoryQuantity,GoodsCode,GoodsName,GoodsNo,GoodsTypeName,OrderNo,PlannedQuantity");
}

TEST(PlainQuery, TableDataComesAsTheServerSendsIt)
{
    TWorld w;
    TModuleDataLoader loader(w.cache);
    TClientDataSet target;
    ASSERT_TRUE(loader.GetModuleTableData(target, GoodsNo, QStringLiteral("GoodsNo>10")));
    EXPECT_EQ(w.server.lastWhere, "GoodsNo>10");
    EXPECT_EQ(target.FindField(QStringLiteral("GoodsTypeName")), nullptr);
    EXPECT_EQ(target.RecordCount(), 3);
}

TEST(SyncLists, StampListFollowsTheSyncListWithTheModuleInFrontForBaseData)
{
    TWorld w;
    TModuleDataLoader loader(w.cache);
    EXPECT_EQ(loader.GetSyncModuleList(w.module(SaleOrderNo), false), QList<int32_t>({GoodsNo, GoodsTypeNo}));
    EXPECT_EQ(loader.GetSyncModuleList(w.module(SaleOrderNo), true), QList<int32_t>({SaleOrderNo, GoodsNo, GoodsTypeNo}));
    EXPECT_EQ(loader.BuildSyncStampList({GoodsNo, GoodsTypeNo}), "19700101 00:00:00,19700101 00:00:00");
    w.cache.CachedFieldValue(GoodsNo, QStringLiteral("10"), QStringLiteral("GoodsName"));
    EXPECT_EQ(loader.BuildSyncStampList({GoodsNo, GoodsTypeNo}), "20240101 10:00:00,19700101 00:00:00");
}

} // namespace
