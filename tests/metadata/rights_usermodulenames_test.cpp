// The account set's own module names and field captions: read from the local module file
// and the server at start-up, and the editing of one name through the base-data edit screen.
#include "metadata/core/metatable.h"
#include "metadata/rights/usermodulenames.h"
#include "tests/metadata/cache_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace CacheFixture;

namespace {

// Module numbers of the two user-text modules; the expected edit-screen strings below begin with
// these numbers, so both edit calls open the screen of their own module.
constexpr int32_t UserModuleNo = 10020, UserFieldNo = 10021;

// Screen double: every `EditBaseDataRecordByModule` call is written to `opened` as text and
// answered with `saves`, so a test can play a save or a cancel; the other two screens give fixed
// answers.
class TEditScreens final : public TBaseDataScreens {
public:
    bool PointToBaseData(const TModuleClass &) override { return true; }
    bool ShowBaseDataEditForm(const TModuleClass &, int, QString &, QString &) override { return false; }
    // `keyText` is empty when the screen is opened to add a row and holds the row's key when an
    // existing row is edited, as the tests below expect.
    bool EditBaseDataRecordByModule(int moduleNo, QString &keyText, const QStringList &presets, QString &,
                                    int flag) override
    {
        // The multi-argument `arg` fills %2 and %3 together, then the flag fills %4. For example,
        // module 10020, an empty key, presets {"ModuleNo=1", "UserModuleName=A"} and flag 0 give
        // "10020 [] ModuleNo=1;UserModuleName=A 0".
        opened << QStringLiteral("%1 [%2] %3 %4").arg(moduleNo).arg(keyText, presets.join(u';')).arg(flag);
        return saves;
    }
    // `true` plays a saved edit and `false` a cancelled one; the hint after editing depends on it.
    bool saves = true;
    QStringList opened;
};

struct TNamesWorld : TWorld {
    // Declared before `names` because `names` is built from `folder.path()`, and members are
    // initialised in declaration order; the temporary folder holds the local module file.
    QTemporaryDir folder;
    TEditScreens screens;
    TUserModuleNames names{cache, folder.path(), &screens};

    TNamesWorld()
    {
        // The name module is keyed by `ModuleNo` alone, while the caption module below has a
        // three-part comma-separated key; that is why a caption edit presets three key parts.
        MetadataFixture::addModule(md, UserModuleNo, QStringLiteral("frmUserModule"), QStringLiteral("BaseData"),
                                   [](TModuleClass &m) {
                                       m.PrimaryKeyField = QStringLiteral("ModuleNo");
                                       m.PrimaryNameField = QStringLiteral("UserModuleName");
                                       m.EditDateField = QStringLiteral("EditDate");
                                   });
        MetadataFixture::addModule(md, UserFieldNo, QStringLiteral("frmUserModuleField"), QStringLiteral("BaseData"),
                                   [](TModuleClass &m) {
                                       m.PrimaryKeyField = QStringLiteral("ModuleNo,TableNo,FieldName");
                                       m.PrimaryNameField = QStringLiteral("UserFieldCaption");
                                       m.EditDateField = QStringLiteral("EditDate");
                                   });
        // Statement 1 of each module is registered; the tests answer its query through
        // `server.sqlData` at the key {module, 1}.
        md.SQLs.RegisterModuleSQL(UserModuleNo, 1);
        md.SQLs.RegisterModuleSQL(UserFieldNo, 1);
        cache.InitBaseDataCache();
        // The local module file holds two number-to-code rows. `MergeChangeLog` turns the added
        // rows into saved data before `SaveToFile`, and the file name is the one the lookup test
        // finds in `folder`.
        TClientDataSet file;
        define(file, {{"ModuleNo", TFieldType::Integer}, {"ModuleCode", TFieldType::WideString, 40}});
        addRow(file, {GoodsNo, "frmGoods"});
        addRow(file, {UserModuleNo, "frmUserModule"});
        file.MergeChangeLog();
        file.SaveToFile(folder.filePath(QStringLiteral("frmModule.dataset")));
        // Server tables with the same keys as the modules, so `upsert` can later store a user name
        // row for the edit test.
        server.table(UserModuleNo, {{"ModuleNo", TFieldType::Integer}, {"UserModuleName", TFieldType::WideString, 40},
                                    {"EditDate", TFieldType::DateTime}},
                     QStringLiteral("ModuleNo"));
        server.table(UserFieldNo, {{"ModuleNo", TFieldType::Integer}, {"TableNo", TFieldType::Integer},
                                   {"FieldName", TFieldType::WideString, 40},
                                   {"UserFieldCaption", TFieldType::WideString, 40}, {"EditDate", TFieldType::DateTime}},
                     QStringLiteral("ModuleNo,TableNo,FieldName"));
    }
};

TEST(UserModuleNames, ModuleNumberComesFromTheLocalModuleFile)
{
    TNamesWorld w;
    // The code lookup ignores case: "FRMUSERMODULE" finds the row saved as "frmUserModule". An
    // unknown code gives 0 and shows no message.
    EXPECT_EQ(w.names.GetModuleNoFromSystemFile(QStringLiteral("FRMUSERMODULE")), UserModuleNo);
    EXPECT_EQ(w.names.GetModuleNoFromSystemFile(QStringLiteral("frmNothing")), 0);
    EXPECT_TRUE(w.ui.plain.isEmpty());
    // Built without screens over a folder with no module file: the lookup gives 0 and shows
    // exactly one plain message.
    TUserModuleNames missing(w.cache, w.folder.filePath(QStringLiteral("elsewhere")));
    EXPECT_EQ(missing.GetModuleNoFromSystemFile(QStringLiteral("frmUserModule")), 0);
    ASSERT_EQ(w.ui.plain.size(), 1);
    EXPECT_TRUE(w.ui.plain.front().startsWith(QStringLiteral("安装包不正确。\r\n")));
}

TEST(UserModuleNames, NonEmptyNamesReplaceTheShippedOnes)
{
    TNamesWorld w;
    // The server names `GoodsNo`, returns an empty name for `GoodsTypeNo`, and returns a row for a
    // module that `rows` does not contain.
    w.server.sqlData[{UserModuleNo, 1}] =
        packet({{"ModuleNo", TFieldType::Integer}, {"UserModuleName", TFieldType::WideString, 40}},
               {{GoodsNo, "商品资料"}, {GoodsTypeNo, ""}, {424242, "无此模块"}});
    TMetaTable rows = MetadataFixture::makeTable({{"ModuleNo", TFieldType::Integer}, {"ModuleName", TFieldType::WideString}},
                                                 {{GoodsTypeNo, "商品类别"}, {GoodsNo, "商品"}});
    // The empty name leaves "商品类别" in place, the non-empty one replaces "商品", and the extra server
    // row is simply not applied.
    w.names.ApplyUserModuleNames(rows);
    EXPECT_EQ(rows.record(0).textValue(u"ModuleName"), "商品类别");
    EXPECT_EQ(rows.record(1).textValue(u"ModuleName"), "商品资料");

    // With the server offline, applying the names changes nothing.
    w.server.offline = true;
    TMetaTable untouched = MetadataFixture::makeTable(
        {{"ModuleNo", TFieldType::Integer}, {"ModuleName", TFieldType::WideString}}, {{GoodsNo, "商品"}});
    w.names.ApplyUserModuleNames(untouched);
    EXPECT_EQ(untouched.record(0).textValue(u"ModuleName"), "商品");
}

TEST(UserModuleNames, FieldCaptionsComeFromTheirTable)
{
    TNamesWorld w;
    // `GoodsCode` is given a shipped caption first; its caption row is empty, yet the expected
    // result is an empty caption. Unlike module names, an empty field caption does replace the
    // shipped one.
    w.md.Fields.GetModuleField(GoodsNo, 1, QStringLiteral("GoodsCode"))->FieldCaption = QStringLiteral("编号");
    w.server.sqlData[{UserFieldNo, 1}] =
        packet({{"ModuleNo", TFieldType::Integer}, {"TableNo", TFieldType::Integer}, {"FieldName", TFieldType::WideString, 40},
                {"UserFieldCaption", TFieldType::WideString, 40}},
               {{GoodsNo, 1, "GoodsName", "品名"}, {GoodsNo, 1, "GoodsCode", ""}, {GoodsNo, 1, "Nothing", "x"}});
    w.names.ApplyUserModuleFieldCaptions();
    EXPECT_EQ(w.md.Fields.GetModuleField(GoodsNo, 1, QStringLiteral("GoodsName"))->FieldCaption, "品名");
    EXPECT_EQ(w.md.Fields.GetModuleField(GoodsNo, 1, QStringLiteral("GoodsCode"))->FieldCaption, "");
}

TEST(UserModuleNames, EditingOpensAddOrEditModeAndHintsAfterASaveOnly)
{
    TNamesWorld w;
    {
        // No row exists yet, so the screen opens with an empty key and presets of the module
        // number and the current name; saving returns `true` and shows one hint.
        SCOPED_TRACE("no row yet: add mode with the number and current name");
        EXPECT_TRUE(w.names.EditUserModuleName(GoodsNo));
        EXPECT_EQ(w.screens.opened.last(), QStringLiteral("%1 [] ModuleNo=%2;UserModuleName=Goods 0")
                                               .arg(UserModuleNo)
                                               .arg(GoodsNo));
        EXPECT_EQ(w.ui.hints, QStringList({"重新登陆之后才会生效。\r\n请重新登陆。"}));
    }
    {
        SCOPED_TRACE("a row saved meanwhile on the server: edit mode with its name");
        // The row reaches the server after the first edit; the next edit finds it without the test
        // refreshing the cache, so it opens with the key and the server's name.
        w.server.upsert(UserModuleNo, {GoodsNo, "商品资料", at(13)});
        w.screens.saves = false;
        EXPECT_FALSE(w.names.EditUserModuleName(GoodsNo));
        EXPECT_EQ(w.screens.opened.last(), QStringLiteral("%1 [%2] ModuleNo=%2;UserModuleName=商品资料 0")
                                               .arg(UserModuleNo)
                                               .arg(GoodsNo));
        // A cancelled edit returns `false` and shows no hint, so the hint list keeps its single
        // entry.
        EXPECT_EQ(w.ui.hints.size(), 1); // cancelled: no second hint
    }
    {
        SCOPED_TRACE("a field caption: the three key parts preset");
        w.screens.saves = true;
        const TModuleFieldClass &f = *w.md.Fields.GetModuleField(GoodsNo, 1, QStringLiteral("GoodsName"));
        // The caption edit opens in add mode with `ModuleNo`, `TableNo` and `FieldName` preset and
        // an empty caption.
        EXPECT_TRUE(w.names.EditUserModuleFieldCaption(f));
        EXPECT_EQ(w.screens.opened.last(),
                  QStringLiteral("%1 [] ModuleNo=%2;TableNo=1;FieldName=GoodsName;UserFieldCaption= 0")
                      .arg(UserFieldNo)
                      .arg(GoodsNo));
    }
}

} // namespace
