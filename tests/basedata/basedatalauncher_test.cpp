// The record launcher: the key a mode opens, the edit screen found or made by name and driven
// through its link, the "continue" loop of adding and editing, the cancel that leaves the list
// alone, the automatic save shown once, a screen already showing, the two-key page taking
// over, the launch by module number, and the launcher as the context installs it.
#include "basedata/basedatalauncher.h"

#include "basedata/basedatalistseams.h"
#include "basedata/basedataservices.h"
#include "foundation/recorditeration.h"
#include "metadata/cache/basedatascreens.h"
#include "platform/errors.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/basedata/basedatacommandtesting.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/scriptededitform.h"

#include <gtest/gtest.h>

namespace {

using CacheFixture::addRow;

// Module numbers the fixture registers in `SetUp`. The goods module is the main subject, the pair
// module has a two-field key, the brand module gets no edit screen class, and the order module is
// not a base-data module.
constexpr int GoodsModuleNo = 16001;
constexpr int PairModuleNo = 16002;
constexpr int NoEditModuleNo = 16003;
constexpr int SaleOrderModuleNo = 26001;

using Step = TScriptedEditStep;

// Each test gets a fresh shell context holding the four modules, the form classes, the counted
// search list and scripted edit screens for goods and pairs. `TearDown` puts back the list seams
// and clears the scripted-edit script, because both outlive a single test.
class LauncherTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = ctx().Metadata;
        using MetadataFixture::addModule;
        // Goods have a single key, so the first key field is that same field. Adding, editing and
        // deleting are all allowed.
        addModule(md, GoodsModuleNo, QStringLiteral("frmGoods"), QStringLiteral("BaseData"), [](TModuleClass &m) {
            m.PrimaryKeyField = QStringLiteral("GoodsNo");
            m.FirstPrimaryKeyField = m.PrimaryKeyField;
            m.CanAdd = m.CanEdit = m.CanDelete = true;
        });
        addModule(md, PairModuleNo, QStringLiteral("frmCustomerGoodsMapping"), QStringLiteral("BaseData"),
                  [](TModuleClass &m) {
                      // A multi-field key: the launcher sees the pair through
                      // `PrimaryKeyFieldIsMulti` and the first and second key fields. `CanDelete`
                      // is changed per case by the two-key page test.
                      m.PrimaryKeyField = QStringLiteral("CustomerNo,GoodsNo");
                      m.PrimaryKeyFieldIsMulti = true;
                      m.FirstPrimaryKeyField = QStringLiteral("CustomerNo");
                      m.SecondPrimaryKeyField = QStringLiteral("GoodsNo");
                      m.CanAdd = m.CanEdit = m.CanDelete = true;
                  });
        // Only the key is set here, and no `TfrmBrandEdit` is registered below, so this module is
        // the one whose edit screen the program lacks.
        addModule(md, NoEditModuleNo, QStringLiteral("frmBrand"), QStringLiteral("BaseData"),
                  [](TModuleClass &m) { m.PrimaryKeyField = QStringLiteral("BrandNo"); });
        // Its category is "Order" rather than "BaseData". The tests expect both
        // `EditBaseDataRecordByModule` and `PointToBaseData` to refuse it.
        addModule(md, SaleOrderModuleNo, QStringLiteral("frmSaleOrder"), QStringLiteral("Order"));
        RegisterFormClasses(*ctx().FormFactory);
        RegisterCountedSearchList(*ctx().FormFactory);
        // The goods have an edit screen of their own class; every other module has none yet.
        RegisterScriptedEditForm(*ctx().FormFactory, QStringLiteral("TfrmGoodsEdit"));
        // Needed by the pair test: when the two-key page does not take over, the launch falls
        // through to this edit screen.
        RegisterScriptedEditForm(*ctx().FormFactory, QStringLiteral("TfrmCustomerGoodsMappingEdit"));
        // A copy of the seams, so a test that replaces `ProcTwoKeyFieldDataAction` does not leak
        // into the next one.
        savedSeams = BaseDataListSeams();
    }
    void TearDown() override
    {
        // The seams and the script are restored before the context goes, so nothing left over from
        // this test still refers to that context.
        BaseDataListSeams() = savedSeams;
        ScriptedEditScript().Reset();
        env.reset();
    }

    TAppContext &ctx() { return env->context; }
    // Dereferences the lookup directly, so it is called only with the numbers registered in
    // `SetUp`.
    TModuleClass &module(int no) { return *ctx().Metadata.Modules.GetModuleByNo(no); }

    // The goods list with keys 1 to 4, standing on the third row; a search brings the rows
    // the server holds then (those keys plus the ones the script saved).
    TCountedSearchList &goodsList()
    {
        TModuleForm *made = nullptr;
        // Made through the form factory under the list's own name, so the launcher can later find
        // the edit screen by that name plus "Edit".
        EXPECT_TRUE(ctx().Forms->CreateModuleForm(made, QStringLiteral("frmGoods")));
        auto *list = dynamic_cast<TCountedSearchList *>(made);
        EXPECT_TRUE(list);
        SetUpListParts(*list, module(GoodsModuleNo), {{"GoodsNo", TFieldType::Integer}, {"GoodsName", TFieldType::WideString, 40}});
        for (int key : {1, 2, 3, 4})
            addRow(*list->dtsBaseData, {key, QStringLiteral("G%1").arg(key)});
        // Row 3 holds key 3, which is the key that modes 2 and 3 are expected to open.
        list->dtsBaseData->SetRecNo(3);
        // Stands in for the list's search. It adds a row named "new" for each saved key not
        // already present, then goes to the first row. Any row the list ends on after a launch
        // therefore comes from the launcher relocating it, not from this reload.
        list->reload = [](TfrmBaseData &l) {
            TClientDataSet &rows = *l.dtsBaseData;
            // `savedKeys` is read through a static rather than captured, so the lambda needs no
            // capture. Tests that search set it first.
            for (const QString &key : savedKeys())
                if (!rows.Locate(QStringLiteral("GoodsNo"), key.toInt()))
                    addRow(rows, {key.toInt(), QStringLiteral("new")});
            rows.First();
        };
        return *list;
    }
    static QStringList &savedKeys()
    {
        // Shared by every test in the process, so each test that depends on it assigns or clears
        // it.
        static QStringList keys;
        return keys;
    }
    // The current row's key as text, e.g. "13" after the continue loop.
    QString currentKey(TfrmBaseData &list) { return GetFieldListValues(*list.dtsBaseData, QStringLiteral("GoodsNo")); }

    std::unique_ptr<TShellTestContext> env;
    TBaseDataListSeams savedSeams;
};

TEST_F(LauncherTest, EachModeOpensItsKey)
{
    TCountedSearchList &list = goodsList();
    const struct {
        int mode;
        bool emptyList;
        bool result;
        const char *key;
    } cases[] = {
        {1, false, true, ""}, {2, false, true, "3"}, {3, false, true, "3"},
        {2, true, false, ""}, {3, true, false, ""},  {0, false, false, ""}, {4, false, false, ""},
    };
    // For example, mode 2 on row 3 returns true with "3", and mode 2 on an emptied list returns
    // false with "". The key starts as "left over" so that each case shows the call overwriting
    // it, even when it fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.emptyList ? " over an empty list" : ""));
        if (c.emptyList)
            list.dtsBaseData->EmptyDataSet();
        QString key = QStringLiteral("left over");
        EXPECT_EQ(GetKeyForMode(list, c.mode, key), c.result);
        EXPECT_EQ(key, QLatin1String(c.key));
        // Restores the four rows and row 3, so the case after an empty-list case sees the same
        // list as the first case.
        if (c.emptyList) {
            for (int k : {1, 2, 3, 4})
                addRow(*list.dtsBaseData, {k, QStringLiteral("G%1").arg(k)});
            list.dtsBaseData->SetRecNo(3);
        }
    }
}

// Three scripted saves: the first two tick "continue" and the third does not. The result should be
// three launches, a single search at the end, and the list standing on 13, the last key saved.
TEST_F(LauncherTest, ContinuingOpensAFreshAddOrTheSameRecordAgainUntilTheUserStops)
{
    const struct {
        const char *name;
        int mode;
        const char *keyIn;
        const char *listStandsOn;
    } cases[] = {
        // Every add starts empty; the list stands on the last record saved.
        {"add", 1, "", "13"},
        // Every edit reopens the record it started with.
        {"edit", 2, "3", "13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The script and `savedKeys` are shared, so each case resets both before making its own
        // list.
        ScriptedEditScript().Reset();
        savedKeys() = {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")};
        ScriptedEditScript().steps = {Step::Save(QStringLiteral("11"), true), Step::Save(QStringLiteral("12"), true),
                                      Step::Save(QStringLiteral("13"), false)};
        TCountedSearchList &list = goodsList();
        EXPECT_TRUE(AddOrEditBaseDataRecord(list, c.mode, QStringList()));

        const auto &launches = ScriptedEditScript().launches;
        // One launch per scripted step. A fourth launch would mean the third save's unticked
        // "continue" was ignored.
        ASSERT_EQ(launches.size(), 3u);
        for (const TBaseDataEditLaunch &l : launches) {
            // Every launch carries the starting key ("" for an add, "3" for an edit), not the key
            // just saved.
            EXPECT_EQ(l.keyText, QLatin1String(c.keyIn));
            EXPECT_EQ(l.editTypeFlag, c.mode);
            EXPECT_EQ(l.module, &module(GoodsModuleNo));
            EXPECT_TRUE(l.fieldValueList.isEmpty());
            EXPECT_TRUE(l.writeForeignFieldAfterOpen);
            EXPECT_FALSE(l.autoSaveAfterShow);
        }
        EXPECT_EQ(ScriptedEditScript().shownBy, QStringList(3, QStringLiteral("frmGoodsEdit")))
            << "one edit screen, found again by name";
        EXPECT_EQ(list.Searches, 1);
        EXPECT_EQ(currentKey(list), QLatin1String(c.listStandsOn));
        // The list came from the factory; deleting it lets the next case make a fresh one with
        // four rows.
        delete &list;
    }
}

TEST_F(LauncherTest, ASavedRecordTheSearchDoesNotBringBackLeavesTheListOnItsFormerRow)
{
    savedKeys().clear(); // saved, but the list does not show it (a filter, say)
    // Key 99 is saved but is not in `savedKeys`, so the reload does not bring it back and there is
    // no row to move to.
    ScriptedEditScript().steps = {Step::Save(QStringLiteral("99"))};
    TCountedSearchList &list = goodsList();
    EXPECT_TRUE(AddOrEditBaseDataRecord(list, 1, QStringList()));
    EXPECT_EQ(list.Searches, 1);
    EXPECT_EQ(list.dtsBaseData->RecNo(), 3);
}

TEST_F(LauncherTest, CancellingReturnsFalseEmptiesTheKeyAndLeavesTheListAlone)
{
    TCountedSearchList &list = goodsList();
    ScriptedEditScript().steps = {Step::Cancel()};
    // A lone cancel runs no search and moves no row.
    EXPECT_FALSE(AddOrEditBaseDataRecord(list, 2, QStringList()));
    EXPECT_EQ(list.Searches, 0);
    EXPECT_EQ(list.dtsBaseData->RecNo(), 3);

    // A save, then a cancel with "continue" ticked before: the saved key stays the answer.
    ScriptedEditScript().steps = {Step::Save(QStringLiteral("21"), true), Step::Cancel()};
    QString key = QStringLiteral("3"), error;
    EXPECT_TRUE(ShowBaseDataEditForm(list, 2, key, QStringList(), false, error));
    EXPECT_EQ(key, QStringLiteral("21"));

    ScriptedEditScript().steps = {Step::Cancel()};
    key = QStringLiteral("3");
    // With nothing saved, the call fails and empties the key it was given, here "3".
    EXPECT_FALSE(ShowBaseDataEditForm(list, 2, key, QStringList(), false, error));
    EXPECT_EQ(key, QString());
}

TEST_F(LauncherTest, SavingByItselfShowsTheScreenOnceWithThePresetValues)
{
    TCountedSearchList &list = goodsList();
    // The first step ticks "continue" and carries a message. Because this call saves by itself,
    // the second step is never reached.
    ScriptedEditScript().steps = {Step::Save(QStringLiteral("31"), true, QStringLiteral("【颜色】: 找不到")),
                                  Step::Save(QStringLiteral("32"))};
    const QStringList presets{QStringLiteral("GoodsName=甲"), QStringLiteral("Remark=乙")};
    QString key, error;
    EXPECT_TRUE(ShowBaseDataEditForm(list, 1, key, presets, true, error));
    // Even with "continue" ticked, an automatic save launches only once.
    ASSERT_EQ(ScriptedEditScript().launches.size(), 1u) << "the continue box does not count";
    const TBaseDataEditLaunch &l = ScriptedEditScript().launches.front();
    EXPECT_EQ(l.fieldValueList, presets);
    EXPECT_TRUE(l.autoSaveAfterShow);
    EXPECT_FALSE(l.writeForeignFieldAfterOpen);
    EXPECT_EQ(key, QStringLiteral("31"));
    // The scripted step's message is handed back through `error`.
    EXPECT_EQ(error, QStringLiteral("【颜色】: 找不到"));
}

TEST_F(LauncherTest, AScreenAlreadyShowingOrMissingOpensNothing)
{
    TCountedSearchList &list = goodsList();
    // Marks the edit screen as already on show; the launcher must then open nothing.
    ScriptedEditScript().showing = true;
    ScriptedEditScript().steps = {Step::Save(QStringLiteral("41"))};
    QString key = QStringLiteral("3"), error;
    EXPECT_FALSE(ShowBaseDataEditForm(list, 2, key, QStringList(), false, error));
    // Unlike a cancel, this failure leaves the key as it was.
    EXPECT_EQ(key, QStringLiteral("3")) << "the key is left as it was";
    EXPECT_TRUE(ScriptedEditScript().launches.empty());
    // The same refusal through the list-level call, which also runs no search.
    EXPECT_FALSE(AddOrEditBaseDataRecord(list, 2, QStringList()));
    EXPECT_EQ(list.Searches, 0);

    // A module whose edit screen the program does not have: nothing is made or shown.
    ScriptedEditScript().showing = false;
    TModuleForm *made = nullptr;
    ASSERT_TRUE(ctx().Forms->CreateModuleForm(made, QStringLiteral("frmBrand")));
    auto *brands = dynamic_cast<TCountedSearchList *>(made);
    ASSERT_TRUE(brands);
    SetUpListParts(*brands, module(NoEditModuleNo), {{"BrandNo", TFieldType::Integer}});
    key.clear();
    // Fails, and `frmBrandEdit` is never created, not even as an empty form.
    EXPECT_FALSE(ShowBaseDataEditForm(*brands, 1, key, QStringList(), false, error));
    EXPECT_EQ(ctx().Forms->FindFormByName(QStringLiteral("frmBrandEdit")), nullptr);
    EXPECT_TRUE(ScriptedEditScript().launches.empty());
}

TEST_F(LauncherTest, APairModuleThatGainsAndLosesPairsGoesToItsTwoKeyPage)
{
    QStringList pageCalls;
    // Records each call as mode:presets joined by ';', so "1:CustomerNo=5" means an add with that
    // preset.
    BaseDataListSeams().ProcTwoKeyFieldDataAction = [&](TfrmBaseData &, int mode, const QStringList &presets) {
        pageCalls << QString::number(mode) + u':' + presets.join(u';');
        return true;
    };
    TModuleForm *made = nullptr;
    ASSERT_TRUE(ctx().Forms->CreateModuleForm(made, QStringLiteral("frmCustomerGoodsMapping")));
    auto *list = dynamic_cast<TCountedSearchList *>(made);
    ASSERT_TRUE(list);
    TModuleClass &pairs = module(PairModuleNo);
    SetUpListParts(*list, pairs, {{"CustomerNo", TFieldType::Integer}, {"GoodsNo", TFieldType::Integer}});
    addRow(*list->dtsBaseData, {5, 7});

    const struct {
        const char *name;
        bool canDelete;
        bool seam;
        bool toPage;
    } cases[] = {
        {"add and delete allowed", true, true, true},
        {"no delete", false, true, false},
        {"no two-key page in the program", true, false, false},
    };
    // The two-key page takes over only when the seam is set and the module may delete. Either
    // missing sends the launch to the ordinary edit screen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pageCalls.clear();
        ScriptedEditScript().Reset();
        ScriptedEditScript().steps = {Step::Save(QStringLiteral("5,8"))};
        pairs.CanDelete = c.canDelete;
        if (!c.seam)
            BaseDataListSeams().ProcTwoKeyFieldDataAction = nullptr;
        EXPECT_TRUE(AddOrEditBaseDataRecord(*list, 1, {QStringLiteral("CustomerNo=5")}));
        EXPECT_EQ(pageCalls, c.toPage ? QStringList{QStringLiteral("1:CustomerNo=5")} : QStringList());
        EXPECT_EQ(ScriptedEditScript().launches.size(), c.toPage ? 0u : 1u);
        if (!c.toPage) {
            // When the ordinary screen opens instead of the page, the presets are dropped.
            EXPECT_TRUE(ScriptedEditScript().launches.front().fieldValueList.isEmpty())
                << "the preset values are the two-key page's";
        }
    }
}

TEST_F(LauncherTest, ByModuleAKeyEditsNoKeyAddsAndTheListIsFoundOrMade)
{
    const struct {
        const char *keyIn;
        int mode;
    } cases[] = {{"", 1}, {"7", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyIn);
        ScriptedEditScript().Reset();
        ScriptedEditScript().steps = {Step::Save(QStringLiteral("8"), true), Step::Save(QStringLiteral("9"))};
        QString key = QLatin1String(c.keyIn), error;
        // The final `false` means no automatic save, so the "continue" loop runs as it does from a
        // list.
        EXPECT_TRUE(EditBaseDataRecordByModule(ctx(), GoodsModuleNo, key, {QStringLiteral("GoodsName=x")}, false, error));
        EXPECT_EQ(key, QStringLiteral("9"));
        ASSERT_EQ(ScriptedEditScript().launches.size(), 2u);
        for (const TBaseDataEditLaunch &l : ScriptedEditScript().launches) {
            EXPECT_EQ(l.editTypeFlag, c.mode) << "never the view mode";
            EXPECT_EQ(l.keyText, QLatin1String(c.keyIn));
            EXPECT_EQ(l.fieldValueList, QStringList{QStringLiteral("GoodsName=x")});
        }
    }
    // The list was made once, hidden, and found the second time.
    EXPECT_TRUE(dynamic_cast<TfrmBaseData *>(ctx().Forms->FindFormByName(QStringLiteral("frmGoods"))));
    // A maximum suffix of 1 means the second case found the list made by the first rather than
    // making another.
    EXPECT_EQ(ctx().Forms->GetFormNameMaxSuffix(QStringLiteral("frmGoods")), 1);
    // The list made for this call is kept hidden.
    EXPECT_FALSE(ctx().Forms->FindFormByName(QStringLiteral("frmGoods"))->isVisible());

    // An order module has no list screen to edit in; an unknown module is a system error.
    QString key, error;
    EXPECT_FALSE(EditBaseDataRecordByModule(ctx(), SaleOrderModuleNo, key, {}, false, error));
    // An order module just returns false, but an unregistered number throws.
    EXPECT_THROW(EditBaseDataRecordByModule(ctx(), 99999, key, {}, false, error), EAppError);
}

TEST_F(LauncherTest, TheInstalledLauncherServesTheContextTheCacheAndTheUserNames)
{
    // Sets both the context's module-level launcher and the `BaseDataScreens` object used below.
    InstallBaseDataServices(ctx());
    ASSERT_TRUE(ctx().EditBaseDataRecordByModule);
    ASSERT_TRUE(ctx().BaseDataScreens);

    ScriptedEditScript().steps = {Step::Save(QStringLiteral("51"))};
    QString key, error;
    // `true` asks for an automatic save, which the launch then carries in `autoSaveAfterShow`.
    EXPECT_TRUE(ctx().EditBaseDataRecordByModule(ctx(), GoodsModuleNo, key, {}, true, error));
    EXPECT_EQ(key, QStringLiteral("51"));
    ASSERT_EQ(ScriptedEditScript().launches.size(), 1u);
    EXPECT_TRUE(ScriptedEditScript().launches.back().autoSaveAfterShow);

    TBaseDataScreens &screens = *ctx().BaseDataScreens;
    EXPECT_TRUE(screens.PointToBaseData(module(GoodsModuleNo)));
    EXPECT_FALSE(screens.PointToBaseData(module(SaleOrderModuleNo)));

    // A referenced record opens for viewing.
    key = QStringLiteral("2");
    // Mode 3 views the referenced record. The call returns false here, but the launch with mode 3
    // and key "2" is still recorded.
    EXPECT_FALSE(screens.ShowBaseDataEditForm(module(GoodsModuleNo), 3, key, error));
    ASSERT_EQ(ScriptedEditScript().launches.size(), 2u);
    EXPECT_EQ(ScriptedEditScript().launches.back().editTypeFlag, 3);
    EXPECT_EQ(ScriptedEditScript().launches.back().keyText, QStringLiteral("2"));

    // The user names' edit: flag 0 is no automatic save.
    ScriptedEditScript().steps = {Step::Save(QStringLiteral("52"))};
    key.clear();
    QString result;
    // The last argument 0 turns the automatic save off, as the next line checks. The key comes
    // back as the scripted save's key.
    EXPECT_TRUE(screens.EditBaseDataRecordByModule(GoodsModuleNo, key, {QStringLiteral("GoodsName=y")}, result, 0));
    EXPECT_FALSE(ScriptedEditScript().launches.back().autoSaveAfterShow);
    EXPECT_EQ(key, QStringLiteral("52"));
}

} // namespace
