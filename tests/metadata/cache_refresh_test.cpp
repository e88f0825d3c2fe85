// Keeping cache slots in step with the server by edit stamp: the two passes, what the
// server's pass index means, failures, packets that break the rules, the batch refresh of
// referenced modules, and a long random run against the fake server's tables.
#include "tests/metadata/cache_fixture.h"

#include "metadata/core/modulelookups.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <random>

using namespace CacheFixture;

namespace {

// The stamp a sync sends: the date's eight digits, a blank, the time to the second, the
// fraction cut off (never rounded up into a second that has not fully passed), after the
// stored value is read to the millisecond.
TEST(EditStamp, FormatsTheSecondTheStampFallsIn)
{
    constexpr double ms = 1.0 / 86400000.0;
    const struct {
        const char *name;
        double stamp;
        const char *text;
    } cases[] = {
        {"the start value", InitialMaxEditDate(), "19700101 00:00:00"},
        {"a whole second", at(10, 0, 0), "20240101 10:00:00"},
        {"900 ms into it", at(10, 0, 0) + 900 * ms, "20240101 10:00:00"},
        {"a stored 10:00:00 read a little short", at(10, 0, 0) - 0.0001 * ms, "20240101 10:00:00"},
        {"the last second of a year", TDateTimeValue::fromDateTime(2024, 12, 31, 23, 59, 59) + 999 * ms,
         "20241231 23:59:59"},
        {"a day and month of one digit", TDateTimeValue::fromDateTime(2025, 3, 7, 8, 5, 9), "20250307 08:05:09"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatEditStamp(c.stamp), QString::fromLatin1(c.text));
    }
}

QByteArray removedPacket(const std::vector<QVariantList> &rows)
{
    return packet({{"GoodsNo", TFieldType::Integer}, {"EditDate", TFieldType::DateTime}}, rows);
}
QByteArray changedPacket(const std::vector<QVariantList> &rows)
{
    return packet(goodsCols(), rows);
}

void load(TWorld &w, int32_t no = GoodsNo)
{
    TBaseDataRecordSet *ds = nullptr;
    ASSERT_TRUE(w.cache.GetCachedBaseDataSet(no, ds));
    ASSERT_TRUE(ds->Active());
}

TEST(CacheRefresh, RemovedThenChangedRowsKeepTheTableInKeyOrder)
{
    TWorld w;
    load(w);
    TBaseDataCacheSlot &slot = *w.cache.Slot(GoodsNo);
    const uint32_t rowOf10 = *slot.DataSetHash.Find(slot.DataSet.Storage(), QStringLiteral("10"));
    slot.DataSet.SetRecNo(1); // on goods 10
    w.server.upsert(GoodsNo, {10, "G10", "可口可乐", 1, "4", 180, at(11)});
    w.server.upsert(GoodsNo, {13, "G13", "雪糕", 2, "5", 30, at(11, 30)});
    w.server.upsert(GoodsNo, {5, "G05", "水", 1, "1", 365, at(11, 40)});
    w.server.remove(GoodsNo, 12, at(11, 15));
    w.server.remove(GoodsNo, 99, at(12)); // never cached: only the stamp moves
    EXPECT_TRUE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));

    EXPECT_EQ(column(slot.DataSet, "GoodsNo"), QStringList({"5", "10", "11", "13"}));
    EXPECT_EQ(column(slot.DataSet, "GoodsName"), QStringList({"水", "可口可乐", "薯片", "雪糕"}));
    // A replaced row stays where it was and keeps the cursor.
    EXPECT_EQ(*slot.DataSetHash.Find(slot.DataSet.Storage(), QStringLiteral("10")), rowOf10);
    EXPECT_EQ(slot.DataSet.FieldByName(QStringLiteral("GoodsNo")).AsString(), "10");
    EXPECT_FALSE(slot.DataSetHash.Find(slot.DataSet.Storage(), QStringLiteral("12")));
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("13"), QStringLiteral("GoodsTypeName")), "零食");
    EXPECT_EQ(FormatEditStamp(slot.MaxEditDate), "20240101 12:00:00");
    EXPECT_EQ(w.server.syncStamps, QStringList({"20240101 10:00:00", "20240101 10:00:00"}));
}

TEST(CacheRefresh, PassIndexDecidesWhatIsAppliedAndWhenTheExchangeEnds)
{
    struct TCase {
        const char *name;
        std::vector<std::pair<qint32, TPacketVariant>> answers;
        bool result;
        int calls;
        QStringList keys;
    };
    const TCase cases[] = {
        {"nothing more at once", {{2, TPacketVariant(changedPacket({{12, "x", "x", 1, "1", 0, at(11)}}))}}, false, 1,
         {"10", "11", "12"}},
        {"no removals: the changes, then done",
         {{1, TPacketVariant(changedPacket({{13, "G13", "新", 1, "1", 0, at(11)}}))}}, true, 1, {"10", "11", "12", "13"}},
        {"both passes", {{0, TPacketVariant(removedPacket({{11, at(11)}}))}, {1, TPacketVariant()}}, true, 2,
         {"10", "12"}},
        {"an index going back ends it",
         {{1, TPacketVariant(changedPacket({{14, "G14", "a", 1, "1", 0, at(11)}}))},
          {0, TPacketVariant(removedPacket({{10, at(12)}}))}},
         true, 1, {"10", "11", "12", "14"}},
        {"a null packet of a pass changes nothing", {{0, TPacketVariant()}, {1, TPacketVariant()}}, true, 2,
         {"10", "11", "12"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TWorld w;
        load(w);
        w.server.scriptedSync.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)), c.result);
        EXPECT_EQ(w.server.syncCalls, c.calls);
        EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), c.keys);
    }
}

// A read (an order read back) brought goods 13 changed at 11:00 and raised the stamp from
// 10:00 as its answer number 3; a refresh sent ahead with the 10:00 stamp may have its reply
// kept. That reply answers the refresh only when the server gave it after the read (a later
// number): it then holds every change since 10:00 as late as the read saw it. Otherwise, or
// when the stamp rose again since, the refresh asks from the stamp the cache holds.
TEST(CacheRefresh, ARefreshSentAheadOfARowsBringingReadIsAnsweredByItsKeptReplyOnlyWhenGivenAfterTheRead)
{
    struct TCase {
        const char *name;
        std::optional<quint64> kept;
        bool roseAgain;
        const char *asked;
    };
    const TCase cases[] = {
        {"kept, given after the read", 5, false, "20240101 10:00:00"},
        {"kept, given before the read", 2, false, "20240101 11:00:00"},
        {"none kept", std::nullopt, false, "20240101 11:00:00"},
        {"the stamp rose again since the read", 5, true, "20240101 12:00:00"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TWorld w;
        load(w);
        TBaseDataCacheSlot &slot = *w.cache.Slot(GoodsNo);
        ASSERT_EQ(FormatEditStamp(slot.MaxEditDate), "20240101 10:00:00");
        const TDateTime before = slot.MaxEditDate;
        TClientDataSet brought;
        brought.SetData(changedPacket({{13, "G13", "雪糕", 2, "5", 30, at(11)}}));
        w.cache.MergeSyncedRowsIntoCache(w.module(GoodsNo), brought);
        w.cache.NoteRowsBrought(slot, before, 3);
        if (c.roseAgain) {
            TClientDataSet later;
            later.SetData(changedPacket({{14, "G14", "冰棍", 2, "5", 30, at(12)}}));
            w.cache.MergeSyncedRowsIntoCache(w.module(GoodsNo), later);
        }
        if (c.kept)
            w.server.keptSync[QStringLiteral("%1 20240101 10:00:00").arg(GoodsNo)] = *c.kept;
        w.server.upsert(GoodsNo, {13, "G13", "雪糕", 2, "5", 30, at(11)});
        w.cache.RefreshCachedModuleTable(w.module(GoodsNo));
        ASSERT_FALSE(w.server.syncStamps.isEmpty());
        EXPECT_EQ(w.server.syncStamps.first(), QString::fromLatin1(c.asked));
        // Whichever stamp was asked, the table ends as the server holds it.
        EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("13"), QStringLiteral("GoodsName")), "雪糕");
    }
}

TEST(CacheRefresh, AFailedCallEndsTheExchangeAndChangesNothing)
{
    TWorld w;
    load(w);
    w.server.upsert(GoodsNo, {13, "G13", "雪糕", 2, "5", 30, at(11, 30)});
    w.server.offline = true;
    EXPECT_FALSE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));
    EXPECT_EQ(w.server.syncCalls, 1);
    EXPECT_EQ(w.cache.Slot(GoodsNo)->DataSet.RecordCount(), 3);
    EXPECT_EQ(FormatEditStamp(w.cache.GetCachedMaxEditDate(GoodsNo)), "20240101 10:00:00");
}

// Every cell of the table in view order, column by column: what a reader of the cache sees.
QStringList tableText(const TClientDataSet &ds)
{
    QStringList out;
    for (const QString &name : ds.FieldNames())
        out << name + u'=' + column(ds, name).join(u'|');
    return out;
}

// The server answers the rows stamped at or after the client's stamp in whole seconds, so the
// rows of the newest second come back on every synchronisation. Sent again unchanged they
// leave the cache as it was (no row written, the slot's generation unchanged); a row changed
// in that same second after the last synchronisation is written; and once anything else has
// changed the slot, the same packet is applied again rather than taken as already applied.
TEST(CacheRefresh, RowsOfTheNewestSecondSentAgainChangeNothingAndAChangeInThatSecondIsWritten)
{
    TWorld w;
    load(w); // goods 10, 11, 12; the newest stamp 10:00:00 (goods 11)
    TBaseDataCacheSlot &slot = *w.cache.Slot(GoodsNo);
    const QVariantList crisps = {11, "G11", "薯片", 2, "6", 0, at(10)};
    const QVariantList iceCream = {13, "G13", "雪糕", 2, "5", 30, at(10)};
    const TPacketVariant resent(changedPacket({crisps, iceCream}));
    const QStringList afterFirst = {
        "GoodsNo=10|11|12|13",  "GoodsCode=G10|G11|g12|G13", "GoodsName=可乐|薯片|雪碧|雪糕",
        "GoodsTypeNo=1|2|1|2", "Price=3.5|6|3|5",            "ShelfLifeDays=180|0|90|30",
    };
    const auto cells = [&] { return tableText(slot.DataSet).mid(0, 6); };

    w.server.scriptedSync = {{1, resent}};
    EXPECT_TRUE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));
    EXPECT_EQ(cells(), afterFirst);
    const uint64_t generation = slot.Generation;

    // The same rows again, twice: nothing is written.
    for (int again = 0; again < 2; ++again) {
        w.server.scriptedSync = {{1, resent}};
        EXPECT_TRUE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));
        EXPECT_EQ(cells(), afterFirst);
        EXPECT_EQ(slot.Generation, generation);
        EXPECT_EQ(FormatEditStamp(slot.MaxEditDate), "20240101 10:00:00");
    }

    // Goods 11 renamed in the same second, after the last synchronisation.
    QVariantList renamed = crisps;
    renamed[2] = QStringLiteral("薯片大包");
    const TPacketVariant changedInTheSameSecond(changedPacket({renamed, iceCream}));
    w.server.scriptedSync = {{1, changedInTheSameSecond}};
    EXPECT_TRUE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));
    EXPECT_EQ(column(slot.DataSet, "GoodsName"), QStringList({"可乐", "薯片大包", "雪碧", "雪糕"}));
    EXPECT_NE(slot.Generation, generation);
    EXPECT_EQ(w.server.syncStamps, QStringList(4, QStringLiteral("20240101 10:00:00")));

    // Sent once more it changes nothing; then goods 13 leaves the slot by another way, and
    // the same packet brings it back.
    w.server.scriptedSync = {{1, changedInTheSameSecond}};
    EXPECT_TRUE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));
    EXPECT_EQ(column(slot.DataSet, "GoodsName"), QStringList({"可乐", "薯片大包", "雪碧", "雪糕"}));
    EXPECT_EQ(w.cache.DeleteCachedRowsIf(GoodsNo, [](const TBaseDataRecordSet &rs, uint32_t row) {
        return rs.CellText(row, rs.FieldIndex(u"GoodsNo")) == u"13";
    }), 1);
    w.server.scriptedSync = {{1, changedInTheSameSecond}};
    EXPECT_TRUE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));
    EXPECT_EQ(column(slot.DataSet, "GoodsName"), QStringList({"可乐", "薯片大包", "雪碧", "雪糕"}));
}

// The removed-rows pass the same way: a removal sent again removes nothing more, but a row of
// that key written into the slot meanwhile is removed again by the same packet.
TEST(CacheRefresh, ARemovalSentAgainRemovesARowOfItsKeyWrittenMeanwhile)
{
    TWorld w;
    load(w);
    TBaseDataCacheSlot &slot = *w.cache.Slot(GoodsNo);
    const TPacketVariant removal(removedPacket({{12, at(10)}}));
    const auto sync = [&] {
        w.server.scriptedSync = {{0, removal}, {2, TPacketVariant()}};
        EXPECT_TRUE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));
    };
    sync();
    EXPECT_EQ(column(slot.DataSet, "GoodsNo"), QStringList({"10", "11"}));
    const uint64_t generation = slot.Generation;
    sync();
    EXPECT_EQ(slot.Generation, generation);

    TClientDataSet back;
    back.SetData(changedPacket({{12, "g12", "雪碧", 1, "3", 90, at(9)}}));
    w.cache.MergeSyncedRowsIntoCache(w.module(GoodsNo), back);
    ASSERT_EQ(column(slot.DataSet, "GoodsNo"), QStringList({"10", "11", "12"}));
    sync();
    EXPECT_EQ(column(slot.DataSet, "GoodsNo"), QStringList({"10", "11"}));
}

// A pass whose packet is refused applied nothing and is not taken as applied: the same bytes
// sent again are refused again, not skipped.
TEST(CacheRefresh, ARefusedPacketIsRefusedAgainWhenSentAgain)
{
    TWorld w;
    load(w);
    const TPacketVariant withoutStamp(packet({{"GoodsNo", TFieldType::Integer}}, {{12}}));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        w.server.scriptedSync = {{1, withoutStamp}};
        EXPECT_THROW(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)), EDatabaseError);
    }
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"10", "11", "12"}));
}

TEST(CacheRefresh, UserLanguageTableRebuildsTranslationsAfterEveryIncrementalRefresh)
{
    TWorld w;
    w.md.Modules.GetModuleByNo(SkuNo)->ModuleCode = QStringLiteral("frmUserLanguage");
    w.server.table(SkuNo, {{"GoodsNo", TFieldType::Integer}, {"SKUNo", TFieldType::Integer}, {"SKU", TFieldType::WideString, 9},
                           {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("GoodsNo"));
    int rebuilt = 0;
    w.cache.OnUserLanguageRefreshed = [&](const TClientDataSet &) { ++rebuilt; };
    EXPECT_TRUE(w.cache.RefreshCachedModuleTable(w.module(SkuNo))); // the full load: no rebuild
    EXPECT_EQ(rebuilt, 0);
    w.server.scriptedSync.push_back({2, TPacketVariant()});
    EXPECT_FALSE(w.cache.RefreshCachedModuleTable(w.module(SkuNo)));
    EXPECT_EQ(rebuilt, 1);
}

TEST(CacheRefresh, TablesWithoutStampAndSystemTablesAreNeverSynced)
{
    TWorld w;
    w.md.Modules.GetModuleByNo(GoodsTypeNo)->EditDateField = QStringLiteral("Stamp");
    load(w, GoodsTypeNo);
    EXPECT_FALSE(w.cache.RefreshCachedModuleTable(w.module(GoodsTypeNo)));
    w.server.systemData["frmSystemLanguage"] =
        packet({{"LanguageNo", TFieldType::Integer}, {"EditDate", TFieldType::DateTime}}, {{1, at(1)}});
    load(w, LanguageNo);
    EXPECT_FALSE(w.cache.RefreshCachedModuleTable(w.module(LanguageNo)));
    EXPECT_EQ(w.server.syncCalls, 0);
}

TEST(CacheRefresh, PacketMissingTheStampColumnRaisesAndKeepsWhatWasApplied)
{
    TWorld w;
    load(w);
    w.server.scriptedSync = {{0, TPacketVariant(removedPacket({{11, at(11)}}))},
                             {1, TPacketVariant(packet({{"GoodsNo", TFieldType::Integer}}, {{12}}))}};
    EXPECT_THROW(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)), EDatabaseError);
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"10", "12"}));
    EXPECT_EQ(FormatEditStamp(w.cache.GetCachedMaxEditDate(GoodsNo)), "20240101 11:00:00");
}

TEST(CacheRefresh, AValueThatDoesNotFitLeavesNoHalfWrittenRow)
{
    TWorld w;
    load(w);
    TClientDataSet rows;
    rows.SetData(packet({{"GoodsNo", TFieldType::Integer}, {"Price", TFieldType::WideString, 9}, {"EditDate", TFieldType::DateTime}},
                        {{20, "7", at(11)}, {21, "lots", at(11)}, {22, "8", at(11)}}));
    EXPECT_THROW(w.cache.MergeSyncedRowsIntoCache(w.module(GoodsNo), rows), EDatabaseError);
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"10", "11", "12", "20"}));
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("20"), QStringLiteral("Price")), "7");
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("21"), QStringLiteral("GoodsNo")), QString());
}

TEST(CacheRefresh, ALaterRowOfTheSameKeyInOnePacketReplacesTheFirst)
{
    TWorld w;
    load(w);
    TClientDataSet rows;
    rows.SetData(changedPacket({{30, "G30", "first", 1, "1", 0, at(11)}, {30, "G30", "second", 1, "1", 0, at(11, 5)}}));
    w.cache.MergeSyncedRowsIntoCache(w.module(GoodsNo), rows);
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsName"), QStringList({"可乐", "薯片", "雪碧", "second"}));
}

// Rows a synchronisation brings into a table just loaded whole are found by the table's key
// order while its key index waits for its first use, and the table ends as when they are
// found by the index: changed rows in place, a new key appended once and replaced by its
// later row. The index is made only once a row has to be added.
TEST(CacheRefresh, RowsMergedIntoATableJustLoadedAreFoundByItsKeyOrderAsByItsIndex)
{
    const std::vector<QVariantList> changedOnly = {{11, "G11", "薯条", 1, "2", 90, at(11)},
                                                   {10, "G10", "可口可乐", 1, "4", 180, at(11, 5)}};
    std::vector<QVariantList> withNew = changedOnly;
    withNew.push_back({40, "G40", "first", 1, "1", 0, at(11, 10)});
    withNew.push_back({12, "G12", "雪碧 2", 1, "1", 0, at(11, 15)});
    withNew.push_back({40, "G40", "second", 1, "1", 0, at(11, 20)});
    for (const std::vector<QVariantList> *rows : std::initializer_list<const std::vector<QVariantList> *>{&changedOnly, &withNew}) {
        QStringList names[2];
        for (bool indexFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << rows->size() << " rows, index " << (indexFirst ? "made" : "waiting"));
            TWorld w;
            load(w);
            TBaseDataCacheSlot &slot = *w.cache.Slot(GoodsNo);
            ASSERT_TRUE(slot.DataSetHash.Pending());
            if (indexFirst)
                slot.DataSetHash.Settle(slot.DataSet.Storage());
            TClientDataSet packetRows;
            packetRows.SetData(changedPacket(*rows));
            w.cache.MergeSyncedRowsIntoCache(w.module(GoodsNo), packetRows);
            if (!indexFirst) {
                EXPECT_EQ(slot.DataSetHash.Pending(), rows == &changedOnly);
            }
            names[indexFirst] = column(slot.DataSet, "GoodsName");
            EXPECT_EQ(column(slot.DataSet, "GoodsNo"),
                      rows == &changedOnly ? QStringList({"10", "11", "12"}) : QStringList({"10", "11", "12", "40"}));
            EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("11"), QStringLiteral("GoodsName")), "薯条");
        }
        EXPECT_EQ(names[0], names[1]);
        EXPECT_EQ(names[0].last(), rows == &changedOnly ? "雪碧" : "second");
    }
}

// The closed tables of a list are fetched one after another, each unpacked on its own thread
// while the next is fetched, and taken as their bytes are ready: loaded tables are left alone, a
// table the server does not answer stays closed, and a reply that cannot be read is shown and
// loads nothing, while the others load as one by one.
TEST(CacheRefresh, ClosedTablesAreLoadedTogetherAsOneByOne)
{
    TWorld w;
    load(w, GoodsTypeNo);
    w.server.table(WarehouseNo, {{"WarehouseNo", TFieldType::Integer}, {"WarehouseName", TFieldType::WideString, 20},
                                 {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("WarehouseNo"));
    w.server.upsert(WarehouseNo, {7, "甲库", at(9)});
    const int loadsBefore = w.server.loadCalls;
    w.cache.LoadClosedCachedModuleTables({GoodsNo, GoodsTypeNo, EmployeeNo, WarehouseNo});
    EXPECT_EQ(w.server.loadCalls - loadsBefore, 3) << "the loaded goods types are not asked again";
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"10", "11", "12"}));
    EXPECT_EQ(column(w.cache.Slot(WarehouseNo)->DataSet, "WarehouseName"), QStringList({"甲库"}));
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("11"), QStringLiteral("GoodsTypeName")), "零食");
    EXPECT_EQ(FormatEditStamp(w.cache.GetCachedMaxEditDate(GoodsNo)), "20240101 10:00:00");
    EXPECT_FALSE(w.cache.Slot(EmployeeNo)->DataSet.Active());
    EXPECT_TRUE(w.ui.errors.isEmpty());

    // A reply that does not unpack, and one that unpacks to bytes that are no data packet (a
    // small table is decoded where it is unpacked, beside the next fetch).
    for (const bool unpacks : {false, true}) {
        SCOPED_TRACE(unpacks ? "no data packet" : "not unpacked");
        TWorld damaged;
        (unpacks ? damaged.server.undecodableReplies : damaged.server.unreadableReplies) = {GoodsTypeNo};
        damaged.cache.LoadClosedCachedModuleTables({GoodsTypeNo, GoodsNo});
        EXPECT_FALSE(damaged.cache.Slot(GoodsTypeNo)->DataSet.Active());
        EXPECT_EQ(column(damaged.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"10", "11", "12"}));
        EXPECT_EQ(damaged.ui.errors.size(), 1);
    }
}

TEST(CacheRefresh, ApplyingToAClosedSlotLoadsItFirstOrElseTakesThePacketWhole)
{
    {
        TWorld w;
        TClientDataSet removed;
        removed.SetData(removedPacket({{11, at(11)}}));
        w.cache.DeleteSyncedRowsFromCache(w.module(GoodsNo), removed);
        EXPECT_EQ(w.server.loadCalls, 1);
        EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"10", "12"}));
    }
    {
        TWorld w;
        w.server.offline = true;
        TClientDataSet changed;
        changed.SetData(changedPacket({{31, "G31", "b", 1, "1", 0, at(13)}, {30, "G30", "a", 1, "1", 0, at(11)}}));
        w.cache.MergeSyncedRowsIntoCache(w.module(GoodsNo), changed);
        EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"30", "31"}));
        EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("31"), QStringLiteral("GoodsName")), "b");
        EXPECT_EQ(FormatEditStamp(w.cache.GetCachedMaxEditDate(GoodsNo)), "20240101 13:00:00");
    }
}

TEST(CacheRefresh, ExemptModulesAppendEveryChangedRowAndRemoveNothing)
{
    TWorld w;
    w.server.table(OperationRightNo, {{"OperationNo", TFieldType::Integer}, {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("OperationNo"));
    w.server.upsert(OperationRightNo, {1, at(1)});
    load(w, OperationRightNo);
    w.server.upsert(OperationRightNo, {1, at(2)});
    w.server.remove(OperationRightNo, 1, at(3));
    w.cache.RefreshCachedModuleTable(w.module(OperationRightNo));
    EXPECT_EQ(w.cache.Slot(OperationRightNo)->DataSet.RecordCount(), 1); // the removal finds nothing...
    w.server.upsert(OperationRightNo, {1, at(4)});
    w.cache.RefreshCachedModuleTable(w.module(OperationRightNo));
    EXPECT_EQ(w.cache.Slot(OperationRightNo)->DataSet.RecordCount(), 2); // ...and a change is appended
    // Sent again unchanged (the newest second comes back), the row is appended again: such a
    // table is never taken to hold a packet already.
    const TPacketVariant resent(packet({{"OperationNo", TFieldType::Integer}, {"EditDate", TFieldType::DateTime}},
                                       {{1, at(4)}}));
    for (int count : {3, 4}) {
        w.server.scriptedSync = {{1, resent}};
        w.cache.RefreshCachedModuleTable(w.module(OperationRightNo));
        EXPECT_EQ(w.cache.Slot(OperationRightNo)->DataSet.RecordCount(), count);
    }
}

TEST(CacheRefresh, BatchRefreshOfReferencedModulesMapsPassesToModules)
{
    TWorld w;
    load(w, GoodsNo);
    load(w, GoodsTypeNo);
    QStringList chain;
    GetRefModuleChain(w.md, SaleOrderNo, 2, chain);
    ASSERT_EQ(chain, QStringList({QString::number(GoodsNo), QString::number(GoodsTypeNo)}));
    w.server.scriptedSync = {
        {0, TPacketVariant(removedPacket({{11, at(11)}}))},
        {3, TPacketVariant(packet(goodsTypeCols(), {{3, "T3", "冷饮", QVariant(), at(13)}}))},
    };
    EXPECT_TRUE(w.cache.RefreshCachedRefTables(SaleOrderNo, 2));
    EXPECT_EQ(w.server.lastStampList, "20240101 10:00:00,20240101 09:30:00");
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"10", "12"}));
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsTypeNo, QStringLiteral("3"), QStringLiteral("GoodsTypeName")), "冷饮");
    EXPECT_EQ(w.server.syncCalls, 2); // the last pass (3 of 0..3) ends the exchange

    // A module whose table has no stamp column drops out of both lists.
    w.md.Modules.GetModuleByNo(GoodsNo)->EditDateField = QStringLiteral("NoSuchColumn");
    w.server.scriptedSync = {{1, TPacketVariant(packet(goodsTypeCols(), {{4, "T4", "茶", QVariant(), at(14)}}))},
                             {2, TPacketVariant()}};
    EXPECT_TRUE(w.cache.RefreshCachedRefTables(SaleOrderNo, 2));
    EXPECT_EQ(w.server.lastStampList, "20240101 13:00:00");
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsTypeNo, QStringLiteral("4"), QStringLiteral("GoodsTypeName")), "茶");
}

TEST(CacheRefresh, DependentCachesOfATableAreRefreshed)
{
    TWorld w;
    w.server.table(InventoryNo, {{"WarehouseNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer},
                                 {"Quantity", TFieldType::Currency}, {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("GoodsNo"));
    EXPECT_FALSE(w.cache.RefreshInventoryCacheOfModule(w.module(SaleOrderNo), 1));
    EXPECT_TRUE(w.cache.RefreshInventoryCacheOfModule(w.module(SaleOrderNo), 2));
    EXPECT_TRUE(w.cache.Slot(InventoryNo)->DataSet.Active());

    EXPECT_FALSE(w.cache.RefreshSumFromModuleCaches(SaleOrderNo, 2));
    TModuleFieldClass *sum = w.md.Fields.InsertModuleFieldAfter(SaleOrderNo, 1, QStringLiteral("GoodsTypeName"),
                                                                w.md.Fields.GetLastModuleField(SaleOrderNo, 1));
    sum->SumFromModuleNo = GoodsNo;
    sum->KeyFieldName = QStringLiteral("OrderNo");
    EXPECT_TRUE(w.cache.RefreshSumFromModuleCaches(SaleOrderNo, 1));
    // The summed field is a reference in the source: its module is refreshed too.
    EXPECT_TRUE(w.cache.Slot(GoodsNo)->DataSet.Active());
    EXPECT_TRUE(w.cache.Slot(GoodsTypeNo)->DataSet.Active());
}

// Random server edits (new keys, changes, removals, keys removed and added again), each
// followed by a refresh: the cache must hold exactly the server's rows, in key order.
TEST(CacheRefresh, FollowsTheServerThroughARandomRun)
{
    TWorld w;
    std::mt19937 random(7);
    w.server.tables[GoodsNo].rows.clear();
    for (int k = 0; k < 400; ++k)
        w.server.upsert(GoodsNo, {k, QStringLiteral("G%1").arg(k), QStringLiteral("n%1").arg(k), 1 + k % 2, "1", 0,
                                  at(1, 0, 0, 2)});
    load(w);
    int minute = 0;
    for (int round = 0; round < 30; ++round) {
        for (int op = 0; op < 40; ++op) {
            const int key = int(random() % 600);
            const double stamp = at(2, 0, 0, 2) + double(++minute) / 1440.0;
            if (random() % 3 == 0) {
                if (w.server.tables[GoodsNo].rows.count(QString::number(key)))
                    w.server.remove(GoodsNo, key, stamp);
            } else {
                w.server.upsert(GoodsNo, {key, QStringLiteral("G%1").arg(key), QStringLiteral("r%1o%2").arg(round).arg(op),
                                          1 + key % 2, "2", 0, stamp});
            }
        }
        ASSERT_TRUE(w.cache.RefreshCachedModuleTable(w.module(GoodsNo)));
        TClientDataSet expected;
        expected.SetData(w.server.tablePacket(GoodsNo));
        expected.SetIndexFieldNames(QStringLiteral("GoodsNo"));
        const TBaseDataRecordSet &cached = w.cache.Slot(GoodsNo)->DataSet;
        ASSERT_EQ(column(cached, "GoodsNo"), column(expected, "GoodsNo")) << "round " << round;
        ASSERT_EQ(column(cached, "GoodsName"), column(expected, "GoodsName")) << "round " << round;
        for (const QString &k : column(expected, "GoodsNo"))
            ASSERT_TRUE(w.cache.Slot(GoodsNo)->DataSetHash.Find(cached.Storage(), k)) << k.toStdString();
    }
}

} // namespace
