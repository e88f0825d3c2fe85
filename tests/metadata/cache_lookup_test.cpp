// The base-data cache store: slots, the first load on first use, key lookups, the
// resolution of reference chains with language variants, code and name lookups, and the
// modules whose tables are never indexed.
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

using namespace CacheFixture;

namespace {

// Construction alone must give nine slots in registry order, all closed, and must not call the
// server.
TEST(BaseDataCacheSlots, OneClosedSlotPerBaseDataModuleInRegistryOrder)
{
    TWorld w;
    // Slot indexes follow registry order, so the language module sits at 0 and goods types at 1.
    EXPECT_EQ(w.cache.SlotCount(), 9);
    EXPECT_EQ(w.cache.IndexOfCachedModule(LanguageNo), 0);
    EXPECT_EQ(w.cache.IndexOfCachedModule(GoodsTypeNo), 1);
    // A module without a base-data slot and a number no module has both answer -1.
    EXPECT_EQ(w.cache.IndexOfCachedModule(SaleOrderNo), -1);
    EXPECT_EQ(w.cache.IndexOfCachedModule(424242), -1);
    // Until a first load, every slot's dataset is inactive and its edit stamp keeps the initial
    // value.
    for (int i = 0; i < w.cache.SlotCount(); ++i) {
        EXPECT_FALSE(w.cache.SlotAt(i)->DataSet.Active());
        EXPECT_EQ(w.cache.SlotAt(i)->MaxEditDate, InitialMaxEditDate());
    }
    // The key hash is handed out for a module with a slot even before its table is loaded, and
    // refused for a module without one.
    const TCachedKeyIndex *hash = nullptr;
    EXPECT_TRUE(w.cache.GetCachedKeyHash(GoodsNo, hash));
    EXPECT_FALSE(w.cache.GetCachedKeyHash(SaleOrderNo, hash));
    EXPECT_TRUE(w.server.calls.isEmpty());
}

TEST(BaseDataCacheLookup, FirstUseLoadsTheTableOnceWithItsConditionAndNewestStamp)
{
    TWorld w;
    // The condition is set on the module's first SQL before any use, so the first load must pass
    // it to the server as its where clause.
    w.md.SQLs.GetModuleSQL(GoodsNo, 1)->SQLCondition = QStringLiteral("a.StopFlag=0");
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("11"), QStringLiteral("GoodsName")), "薯片");
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("12"), QStringLiteral("GoodsName")), "雪碧");
    // Two lookups cost one load and no sync: the second is answered from the table already in the
    // slot.
    EXPECT_EQ(w.server.loadCalls, 1);
    EXPECT_EQ(w.server.syncCalls, 0);
    EXPECT_EQ(w.server.lastWhere, "a.StopFlag=0");
    // The slot's stamp becomes the newest edit date among the loaded rows.
    EXPECT_EQ(FormatEditStamp(w.cache.GetCachedMaxEditDate(GoodsNo)), "20240101 10:00:00");
    // The table is in key order whatever order the server sent.
    EXPECT_EQ(column(w.cache.Slot(GoodsNo)->DataSet, "GoodsNo"), QStringList({"10", "11", "12"}));
}

TEST(BaseDataCacheLookup, EmptyKeyAnswersAtOnceEvenWhenForced)
{
    TWorld w;
    TBaseDataRecordSet *ds = nullptr;
    // An empty key fails before the slot is opened, so no load happens even though this call
    // refreshes.
    EXPECT_FALSE(w.cache.LocateCachedRecordRefreshed(GoodsNo, ds, QString()));
    // The value is preset so the test can see that a miss clears it to an empty string.
    QString value = QStringLiteral("stale");
    // Here the fifth argument asks for no language variant and the sixth forces a refresh, yet the
    // empty key still answers at once.
    EXPECT_FALSE(w.cache.ResolveCachedFieldValue(GoodsNo, QString(), QStringLiteral("GoodsName"), value, false, true));
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(w.server.calls.isEmpty());
}

TEST(BaseDataCacheLookup, ForcedLookupSyncsBothPassesWithTheSameStamp)
{
    TWorld w;
    // The first use loads the table, leaving the stamp at 10:00.
    w.cache.CachedFieldValue(GoodsNo, QStringLiteral("10"), QStringLiteral("GoodsName"));
    // Row 10 is renamed on the server with an 11:00 edit date, so only a sync can bring it in.
    w.server.upsert(GoodsNo, {10, "G10", "可口可乐", 1, "3.5", 180, at(11)});
    TBaseDataRecordSet *ds = nullptr;
    // The refreshed locate syncs before it searches, so the cursor lands on the renamed row.
    ASSERT_TRUE(w.cache.LocateCachedRecordRefreshed(GoodsNo, ds, QStringLiteral("10")));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("GoodsName")).AsString(), "可口可乐");
    // Both sync passes send the 10:00 stamp: the stamp only moves to 11:00 after them, as the next
    // check shows.
    EXPECT_EQ(w.server.syncStamps, QStringList({"20240101 10:00:00", "20240101 10:00:00"}));
    EXPECT_EQ(FormatEditStamp(w.cache.GetCachedMaxEditDate(GoodsNo)), "20240101 11:00:00");
}

TEST(BaseDataCacheLookup, ReferenceChainsResolveFromTableToTable)
{
    TWorld w;
    // Goods 13 points at goods type 3, which has no row, for the referenced-key-missing case.
    w.server.upsert(GoodsNo, {13, "G13", "无类", 3, "1", 0, at(6)});
    struct TCase {
        const char *name;
        int32_t module;
        const char *key;
        const char *field;
        const char *value;
        bool found;
    };
    const TCase cases[] = {
        {"own column", GoodsNo, "10", "GoodsName", "可乐", true},
        {"through the goods type", GoodsNo, "11", "GoodsTypeName", "零食", true},
        {"referenced key missing", GoodsNo, "13", "GoodsTypeName", "", false},
        {"row missing", GoodsNo, "99", "GoodsName", "", false},
        {"not a field at all", GoodsNo, "10", "Nothing", "", false},
        {"registered field without a column", GoodsTypeNo, "1", "GoodsTypeName_English", "Drinks", true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a stale value, so a miss must reset it to empty.
        QString value = QStringLiteral("stale");
        // GoodsTypeName is no goods column; for goods 11 it resolves by following the field's
        // reference into goods types through type 2.
        EXPECT_EQ(w.cache.GetCachedFieldValue(c.module, QString::fromUtf8(c.key), QString::fromUtf8(c.field), value),
                  c.found);
        EXPECT_EQ(value, QString::fromUtf8(c.value));
    }
}

TEST(BaseDataCacheLookup, KeyColumnOfAReferenceThatIsNoFieldReadsItsValue)
{
    TWorld w;
    std::vector<TCol> cols = goodsCols();
    cols.push_back({"CategoryNo", TFieldType::Integer});
    // A fresh goods table with an extra CategoryNo column replaces the fixture's one.
    TServerTable &t = w.server.table(GoodsNo, cols, QStringLiteral("GoodsNo"));
    // Clearing the rows leaves row 10 with category 77 as the only row served.
    t.rows.clear();
    w.server.upsert(GoodsNo, {10, "G10", "可乐", 1, "3.5", 180, at(8), 77});
    // CategoryName is registered as a reference to goods types keyed by CategoryNo, while
    // CategoryNo itself stays unregistered.
    TModuleFieldClass *f = w.md.Fields.InsertModuleFieldAfter(GoodsNo, 1, QStringLiteral("CategoryName"),
                                                              w.md.Fields.GetLastModuleField(GoodsNo, 1));
    f->RefModuleNo = GoodsTypeNo;
    f->KeyFieldName = QStringLiteral("CategoryNo");
    // Asking for the key column reads the stored 77 directly, although no goods type 77 exists to
    // resolve through.
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("10"), QStringLiteral("CategoryNo")), "77");
}

TEST(BaseDataCacheLookup, LanguageVariantFallsBackToTheBaseNameWhenEmpty)
{
    TWorld w;
    // Language flag 1 selects the second column name, English.
    w.md.Languages.ColumnNames = QStringList({"Chinese", "English"});
    w.md.Languages.CurrentLanguageFlag = 1;
    QString value;
    const TModuleFieldClass &name = *w.md.Fields.GetModuleField(GoodsNo, 1, QStringLiteral("GoodsTypeName"));
    // Type 1 has an English name, so the variant is used.
    EXPECT_TRUE(w.cache.GetReferenceDisplayValueInLanguage(name, QStringLiteral("1"), value));
    EXPECT_EQ(value, "Drinks");
    // Type 2's English name is empty, so the base Chinese name answers instead.
    EXPECT_TRUE(w.cache.GetReferenceDisplayValueInLanguage(name, QStringLiteral("2"), value));
    EXPECT_EQ(value, "零食");
    // The plain display lookup ignores the current language and gives the base name.
    EXPECT_TRUE(w.cache.GetReferenceDisplayValue(name, QStringLiteral("1"), value));
    EXPECT_EQ(value, "饮料");
    // With the language flag on, the chain goods 10 to type 1 ends on the English variant.
    EXPECT_TRUE(w.cache.ResolveCachedFieldValue(GoodsNo, QStringLiteral("10"), QStringLiteral("GoodsTypeName"), value,
                                                true, false));
    EXPECT_EQ(value, "Drinks");
}

TEST(BaseDataCacheLookup, CodeAndNameLookupsIgnoreCaseAndTakeTheFirstRowInKeyOrder)
{
    TWorld w;
    // Goods 14 shares both code G10 and name 可乐 with goods 10, so each shared-text case must
    // answer the lower key.
    w.server.upsert(GoodsNo, {14, "G10", "可乐", 2, "9", 0, at(6)});
    struct TCase {
        const char *name;
        std::function<bool(QString &)> lookup;
        const char *expected;
        bool found;
    };
    // The last boolean of the code and key lookups is the refresh flag, off here, so all cases
    // read the loaded table.
    const TCase cases[] = {
        {"code, other case", [&](QString &v) { return w.cache.GetCachedValueByCode(GoodsNo, "G12", "GoodsName", v, false); },
         "雪碧", true},
        {"shared code: lower key wins",
         [&](QString &v) { return w.cache.GetCachedValueByCode(GoodsNo, "g10", "GoodsNo", v, false); }, "10", true},
        {"key by code", [&](QString &v) { return w.cache.GetCachedKeyByCode(GoodsNo, "g11", false, v); }, "11", true},
        {"unknown code", [&](QString &v) { return w.cache.GetCachedKeyByCode(GoodsNo, "G99", false, v); }, "", false},
        {"key by name", [&](QString &v) { return w.cache.GetCachedKeyByName(GoodsNo, "薯片", false, v); }, "11", true},
        {"shared name: lower key wins",
         [&](QString &v) { return w.cache.GetCachedKeyByName(GoodsNo, "可乐", false, v); }, "10", true},
        {"name of a module without slot",
         [&](QString &v) { return w.cache.GetCachedKeyByName(SaleOrderNo, "x", false, v); }, "", false},
        {"name by key", [&](QString &v) { return w.cache.GetCachedNameByKey(GoodsTypeNo, 2, v); }, "零食", true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString v;
        EXPECT_EQ(c.lookup(v), c.found);
        EXPECT_EQ(v, QString::fromUtf8(c.expected));
    }
    // An integer code column compares values, as a locate does.
    w.md.Modules.GetModuleByNo(GoodsTypeNo)->PrimaryCodeField = QStringLiteral("GoodsTypeNo");
    QString v;
    EXPECT_TRUE(w.cache.GetCachedValueByCode(GoodsTypeNo, QStringLiteral("002"), QStringLiteral("GoodsTypeName"), v, false));
    EXPECT_EQ(v, "零食");
    EXPECT_FALSE(w.cache.GetCachedValueByCode(GoodsTypeNo, QStringLiteral("two"), QStringLiteral("GoodsTypeName"), v, false));
}

TEST(BaseDataCacheLookup, CodeLookupSeesRowsChangedAfterItsFirstUse)
{
    TWorld w;
    QString key;
    // The first code lookup loads the table and builds its code index.
    EXPECT_TRUE(w.cache.GetCachedKeyByCode(GoodsNo, QStringLiteral("G11"), false, key));
    // Goods 11 gives up code G11 and goods 15 takes it, both after the loaded stamp.
    w.server.upsert(GoodsNo, {11, "G11-NEW", "薯片", 2, "6", 0, at(11)});
    w.server.upsert(GoodsNo, {15, "G11", "新", 2, "6", 0, at(11)});
    // With refresh on, the sync takes both rows in, so 15 is the only row still carrying G11.
    EXPECT_TRUE(w.cache.GetCachedKeyByCode(GoodsNo, QStringLiteral("G11"), true, key));
    EXPECT_EQ(key, "15");
    // Edited through the dataset itself, behind the cache's back: the answer is checked.
    TBaseDataRecordSet *ds = nullptr;
    // A plain locate of 15 gives the dataset to edit directly, without going through the cache.
    ASSERT_TRUE(w.cache.LocateCachedRecord(GoodsNo, ds, QStringLiteral("15")));
    ds->Edit();
    ds->FieldByName(QStringLiteral("GoodsCode")).SetAsString(QStringLiteral("X"));
    ds->Post();
    // After the direct edit no row carries G11, so the lookup fails even without a refresh.
    EXPECT_FALSE(w.cache.GetCachedKeyByCode(GoodsNo, QStringLiteral("G11"), false, key));
}

// The code and name lookups are kept over synchronisations and take the changed rows in:
// every step's answers are those of the table as it then stands, the first row in key
// order answering a text two rows share.
TEST(BaseDataCacheLookup, CodeAndNameLookupsFollowRowsAddedRenamedAndRemovedBySyncs)
{
    TWorld w;
    struct TLook {
        const char *text;
        bool byName;
        const char *key; // "" when nothing is found
    };
    struct TStep {
        const char *name;
        std::function<void()> change;
        std::vector<TLook> looks;
    };
    // Steps are cumulative and each change carries a later stamp than the one before, so every
    // refreshed lookup syncs in just that step's change.
    const TStep steps[] = {
        {"as loaded", [] {}, {{"G11", false, "11"}, {"薯片", true, "11"}, {"G13", false, ""}}},
        {"added", [&] { w.server.upsert(GoodsNo, {13, "G13", "果汁", 1, "4", 0, at(11)}); },
         {{"g13", false, "13"}, {"果汁", true, "13"}, {"G11", false, "11"}}},
        {"renamed", [&] { w.server.upsert(GoodsNo, {13, "G14", "橙汁", 1, "4", 0, at(11, 1)}); },
         {{"G13", false, ""}, {"果汁", true, ""}, {"G14", false, "13"}, {"橙汁", true, "13"}}},
        {"removed", [&] { w.server.remove(GoodsNo, 11, at(11, 2)); },
         {{"G11", false, ""}, {"薯片", true, ""}, {"G14", false, "13"}}},
        {"added before a row of the same code", [&] { w.server.upsert(GoodsNo, {9, "G10", "可乐", 1, "3", 0, at(11, 3)}); },
         {{"G10", false, "9"}, {"可乐", true, "9"}}},
        {"added after a row of the same code", [&] { w.server.upsert(GoodsNo, {16, "G12", "雪碧", 1, "3", 0, at(11, 4)}); },
         {{"G12", false, "12"}, {"雪碧", true, "12"}}},
        {"the first of a shared code renamed", [&] { w.server.upsert(GoodsNo, {12, "G99", "雪碧", 1, "3", 90, at(11, 5)}); },
         {{"G12", false, "16"}, {"g99", false, "12"}, {"雪碧", true, "12"}}},
        {"the first of a shared code removed", [&] { w.server.remove(GoodsNo, 9, at(11, 6)); },
         {{"G10", false, "10"}, {"可乐", true, "10"}, {"G14", false, "13"}}},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (const TLook &look : step.looks) {
            SCOPED_TRACE(look.text);
            QString key;
            const QString text = QString::fromUtf8(look.text);
            // Every lookup refreshes, so it answers from the table after the step's change.
            const bool found = look.byName ? w.cache.GetCachedKeyByName(GoodsNo, text, true, key)
                                           : w.cache.GetCachedKeyByCode(GoodsNo, text, true, key);
            // An empty expected key means the text must not be found.
            EXPECT_EQ(found, *look.key != 0);
            EXPECT_EQ(key, QString::fromUtf8(look.key));
        }
    }
}

TEST(BaseDataCacheLookup, LookupsReadRowsWithoutMovingTheCursor)
{
    TWorld w;
    TBaseDataRecordSet *ds = nullptr;
    // Row 12 is third in key order, so the locate puts the cursor at record 3.
    ASSERT_TRUE(w.cache.LocateCachedRecord(GoodsNo, ds, QStringLiteral("12")));
    EXPECT_EQ(ds->RecNo(), 3);
    int scrolls = 0;
    // The scroll counter shows whether any lookup moves the cursor, even if it moves it back.
    ds->AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    // Resolving through a reference and a name lookup must both leave the cursor where it was and
    // fire no scroll.
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("10"), QStringLiteral("GoodsTypeName")), "饮料");
    QString key;
    w.cache.GetCachedKeyByName(GoodsNo, QStringLiteral("薯片"), false, key);
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(scrolls, 0);
    // An explicit locate moves the cursor and fires exactly one scroll.
    ASSERT_TRUE(w.cache.LocateCachedRecord(GoodsNo, ds, QStringLiteral("10")));
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(scrolls, 1);
}

TEST(BaseDataCacheLookup, ExemptModulesAreNeverSortedNorFoundByKey)
{
    TWorld w;
    // The server gives operation rights in the order 3, 1.
    w.server.table(OperationRightNo, {{"OperationNo", TFieldType::Integer}, {"EditDate", TFieldType::DateTime}},
                   QStringLiteral("OperationNo"));
    w.server.upsert(OperationRightNo, {3, at(1)});
    w.server.upsert(OperationRightNo, {1, at(1)});
    // The language table comes from the system data under frmSystemLanguage, also in the order 2,
    // 1.
    w.server.systemData["frmSystemLanguage"] =
        packet({{"LanguageNo", TFieldType::Integer}, {"Chinese", TFieldType::WideString, 9}}, {{2, "乙"}, {1, "甲"}});
    for (int32_t no : {OperationRightNo, LanguageNo}) {
        SCOPED_TRACE(no);
        TBaseDataRecordSet *ds = nullptr;
        // Key 1 is present in both tables, yet the locate fails, while the slot is still opened
        // with both rows.
        EXPECT_FALSE(w.cache.LocateCachedRecord(no, ds, QStringLiteral("1")));
        ASSERT_TRUE(ds && ds->Active());
        EXPECT_EQ(ds->RecordCount(), 2);
    }
    // The language rows keep the order the server sent.
    EXPECT_EQ(column(w.cache.Slot(LanguageNo)->DataSet, "LanguageNo"), QStringList({"2", "1"}));
}

TEST(BaseDataCacheLookup, SystemModulesLoadFromSystemDataAndAreNeverSynced)
{
    TWorld w;
    // A base-data module numbered 7 is registered after the fixture's setup.
    MetadataFixture::addModule(w.md, 7, QStringLiteral("frmUnit"), QStringLiteral("BaseData"), [](TModuleClass &m) {
        m.PrimaryKeyField = QStringLiteral("UnitNo");
        m.PrimaryNameField = QStringLiteral("UnitName");
        m.EditDateField = QStringLiteral("EditDate");
    });
    MetadataFixture::addFields(w.md, 7, 1, {"UnitNo", "UnitName", "EditDate"});
    // Initialising the cache again gives the new module its slot.
    w.cache.InitBaseDataCache();
    // The packet holds key 1 twice, the row 个 coming before 只.
    w.server.systemData["frmUnit"] =
        packet({{"UnitNo", TFieldType::Integer}, {"UnitName", TFieldType::WideString, 9}, {"EditDate", TFieldType::DateTime}},
               {{2, "箱", at(1)}, {1, "个", at(2)}, {1, "只", at(3)}});
    QString name;
    // Refresh is asked for, but the system module loads once from its system data and is never
    // synced.
    EXPECT_TRUE(w.cache.GetCachedNameByKeyText(7, QStringLiteral("1"), true, name));
    EXPECT_EQ(name, "个"); // the first of a shared key in key order
    EXPECT_TRUE(w.cache.GetCachedNameByKeyText(7, QStringLiteral("2"), true, name));
    EXPECT_EQ(w.server.syncCalls, 0);
    EXPECT_EQ(w.server.loadCalls, 0);
    // The only server traffic is one system-data fetch for frmUnit.
    EXPECT_EQ(w.server.calls, QStringList({"system frmUnit"}));
}

TEST(BaseDataCacheLookup, FailedFirstLoadLeavesTheSlotClosedAndIsRetried)
{
    TWorld w;
    // While offline, the first load fails.
    w.server.offline = true;
    // The failed load answers with an empty value, and the slot stays closed with its initial
    // stamp.
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("10"), QStringLiteral("GoodsName")), QString());
    EXPECT_FALSE(w.cache.Slot(GoodsNo)->DataSet.Active());
    EXPECT_EQ(w.cache.GetCachedMaxEditDate(GoodsNo), InitialMaxEditDate());
    w.server.offline = false;
    // Back online, the next use loads again, giving a second load call.
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("10"), QStringLiteral("GoodsName")), "可乐");
    EXPECT_EQ(w.server.loadCalls, 2);
}

TEST(BaseDataCacheLookup, SortFailureShowsAnErrorAndIndexesTheUnsortedTable)
{
    TWorld w;
    // The key list names a column the table lacks, so sorting on it fails.
    w.md.Modules.GetModuleByNo(GoodsNo)->PrimaryKeyField = QStringLiteral("GoodsNo,Missing");
    // The lookup still finds row 12 through the index built over the unsorted table.
    EXPECT_EQ(w.cache.CachedFieldValue(GoodsNo, QStringLiteral("12"), QStringLiteral("GoodsName")), "雪碧");
    ASSERT_EQ(w.ui.errors.size(), 1);
    // The sort failure shows exactly one error, whose text starts with a line break and the
    // missing field's name.
    EXPECT_TRUE(w.ui.errors.front().startsWith(QStringLiteral("\r\nField 'Missing' not found")));
}

TEST(BaseDataCacheLookup, ReferenceLoopsInTheMetadataEndTheResolution)
{
    TWorld w;
    w.server.upsert(GoodsNo, {1, "G1", "环", 1, "1", 0, at(6)}); // goods 1 ↔ goods type 1
    // Goods type refers back to goods through a column of the same name: a loop.
    TModuleFieldClass *back = w.md.Fields.InsertModuleFieldAfter(GoodsTypeNo, 1, QStringLiteral("GoodsName"),
                                                                 w.md.Fields.GetLastModuleField(GoodsTypeNo, 1));
    // Goods types now resolve GoodsName by following GoodsTypeNo back into goods.
    back->RefModuleNo = GoodsNo;
    back->KeyFieldName = QStringLiteral("GoodsTypeNo");
    // Goods' own GoodsName is also made a reference into goods types keyed by GoodsTypeNo, closing
    // the loop.
    w.md.Fields.GetModuleField(GoodsNo, 1, QStringLiteral("GoodsName"))->RefModuleNo = GoodsTypeNo;
    w.md.Fields.GetModuleField(GoodsNo, 1, QStringLiteral("GoodsName"))->KeyFieldName = QStringLiteral("GoodsTypeNo");
    QString value;
    // Goods 10 leads to type 1, then to goods 1, then to type 1 again; the resolution must stop
    // and report failure.
    EXPECT_FALSE(w.cache.GetCachedFieldValue(GoodsNo, QStringLiteral("10"), QStringLiteral("GoodsName"), value));
}

} // namespace
