/*
 * Exercises translation against a small in-memory language table. SetUp builds rows keyed by
 * Chinese with English and French columns, installs a loader that copies their serialized data
 * into the dataset it is handed, loads the table and selects English. TearDown goes back to
 * language 0, removes the loader and clears the shared table, so tests don't see each other's
 * rows. The tests cover the text rules, computed language 7, column names and captions, merging,
 * loading from a saved file, and translating registered form components and dataset columns in
 * place.
 */
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/translation.h"
#include "foundation/widgets/tradchinese.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Language flags: 1 maps to the "English" column, as checked in ColumnsCaptionsAndSuffixes.
constexpr int English = 1;
constexpr int French = 2;

// A language table as the shipped system table holds it: Chinese key, one column per language.
void fillLanguageRows(TClientDataSet &ds, std::initializer_list<std::vector<QVariant>> rows)
{
    // Rows are given in Chinese, English, French order; an empty QString leaves that language
    // without a translation.
    defineFields(ds, {{"Chinese", TFieldType::WideString},
                      {"English", TFieldType::WideString},
                      {"French", TFieldType::WideString}});
    appendRows(ds, rows);
}

class TranslationTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        TClientDataSet ds;
        fillLanguageRows(ds, {{QStringLiteral("商品"), QStringLiteral("Goods"), QStringLiteral("Marchandise")},
                              {QStringLiteral("名称"), QStringLiteral("Name"), QStringLiteral("Nom")},
                              {QStringLiteral("编号"), QStringLiteral("No."), QString()},
                              {QStringLiteral("仓库"), QStringLiteral("Warehouse"), QStringLiteral("Entrepôt")},
                              {QStringLiteral("入库"), QStringLiteral("Stock-in"), QString()},
                              {QStringLiteral("入库单"), QStringLiteral("Receipt"), QString()},
                              {QStringLiteral("单"), QStringLiteral("Order"), QString()},
                              {QStringLiteral("保存"), QStringLiteral("Save"), QStringLiteral("Enregistrer")},
                              {QStringLiteral("确定"), QStringLiteral("OK"), QString()},
                              {QStringLiteral("金额"), QStringLiteral("Amount"), QString()},
                              {QStringLiteral("单价"), QStringLiteral("Price"), QString()}});
        // The dataset is local to SetUp, so its bytes are copied out now. The shared pointer lets
        // every copy of the loader reuse one array on each load.
        SetLanguageDataLoader([rows = std::make_shared<QByteArray>(ds.Data())](TClientDataSet &into) {
            into.SetData(*rows);
            return true;
        });
        // Failing here stops the test, since every case depends on the loaded rows.
        ASSERT_TRUE(LoadLanguageTable());
        // TranslateText and the suffix helpers follow this current flag, while
        // TranslateTextToLanguage takes its language explicitly.
        SetCurrentLanguageFlag(English);
    }
    void TearDown() override
    {
        SetCurrentLanguageFlag(0);
        SetLanguageDataLoader({});
        LanguageTable().Clear();
    }
};

} // namespace

// Traced examples: 入库仓库 has no exact key, so the prefix 入库 gives Stock-in and the rest gives
// Warehouse, joined by a space. For 商品编号 in French, 商品 becomes Marchandise and 编号, which has no
// French, is kept.
TEST_F(TranslationTest, RulesInOrder)
{
    struct Case {
        const char16_t *text;
        int language;
        const char16_t *expected;
    } cases[] = {
        {u"商品", 0, u"商品"},                       // Chinese: nothing changes
        {u"商品|名称 (F5)", 0, u"商品|名称 (F5)"},
        {u"商品", English, u"Goods"},                // exact
        {u"商品", French, u"Marchandise"},
        {u"编号", French, u"编号"},                  // a row without that language keeps the text
        {u"商品名称", English, u"Goods Name"},       // suffix word
        {u"商品编号", French, u"Marchandise 编号"},  // the word has no French: the word itself
        {u"商品序号", English, u"Goods 序号"},       // a suffix word that is no key
        {u"入库单", English, u"Receipt"},            // an exact key wins over the prefix rule
        {u"入库仓库", English, u"Stock-in Warehouse"}, // prefix word
        {u"退回仓库", English, u"退回 Warehouse"},
        {u"保存 (F5)", English, u"Save (F5)"},       // trailing run kept
        {u"金额:", English, u"Amount:"},
        {u"商品金额|单价", English, u"商品金额|Price"}, // both sides of "|"
        {u"商品|名称", English, u"Goods|Name"},
        {u"商品|", English, u"Goods|"},
        {u"OK (Enter)", English, u"OK (Enter)"},     // all of it a run
        {u"ABC_123 ←", French, u"ABC_123 ←"},
        {u"未知", English, u"未知"},
        {u"", English, u""},
        {u"商品", 9, u"商品"},                        // no such language column
        {u"保存 (F5)", 9, u"保存 (F5)"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + " / " + std::to_string(c.language));
        EXPECT_EQ(TranslateTextToLanguage(text, c.language), QString::fromUtf16(c.expected));
    }
    // Uses the current flag, set to English in SetUp.
    EXPECT_EQ(TranslateText(QStringLiteral("仓库")), QStringLiteral("Warehouse"));
}

// Language 7 is computed character for character, with or without a table row.
TEST_F(TranslationTest, TraditionalChineseKeepsTheLength)
{
    struct Case {
        const char16_t *text, *expected;
    } cases[] = {
        {u"简体中文", u"簡體中文"},
        {u"无法连接到服务器。", u"無法連接到服務器。"},
        {u"发货单后台", u"發貨單後臺"},
        {u"OK (Enter) 123", u"OK (Enter) 123"},
        {u"", u""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const QString out = TranslateTextToLanguage(text, 7);
        EXPECT_EQ(out, QString::fromUtf16(c.expected));
        // Each character maps to exactly one character, so lengths match.
        EXPECT_EQ(out.size(), text.size());
    }
    // The pair table must be strictly ascending by simplified character, which also rules out
    // duplicate keys.
    for (int i = 1; i < TradChinesePairCount; ++i)
        ASSERT_LT(TradChinesePairs[i - 1].simplified, TradChinesePairs[i].simplified);
}

TEST_F(TranslationTest, ColumnsCaptionsAndSuffixes)
{
    EXPECT_EQ(GetLanguageColumnName(English), QStringLiteral("English"));
    EXPECT_EQ(GetLanguageCaption(French), QStringLiteral("Français"));
    EXPECT_EQ(GetLanguageCaption(0), QStringLiteral("中文"));
    // Flag 5 has no caption, so an empty string comes back.
    EXPECT_TRUE(GetLanguageCaption(5).isEmpty());
    EXPECT_EQ(AddLanguageSuffix(QStringLiteral("GoodsName"), 0), QStringLiteral("GoodsName"));
    // The suffix comes from the current language, English.
    EXPECT_EQ(AppendCurrentLanguageSuffix(QStringLiteral("GoodsName")), QStringLiteral("GoodsName_English"));
    EXPECT_TRUE(TranslationEnabled());
}

TEST_F(TranslationTest, MergesReplaceAndAdd)
{
    const int before = LanguageTable().RowCount();
    TClientDataSet user;
    fillLanguageRows(user, {{QStringLiteral("商品"), QStringLiteral("Item"), QString()},
                            {QStringLiteral("客户"), QStringLiteral("Customer"), QString()}});
    // One user row replaces the existing 商品 row and one is new, so the count grows by exactly 1.
    BuildTranslationTable(user, false);
    EXPECT_EQ(LanguageTable().RowCount(), before + 1);
    EXPECT_EQ(TranslateText(QStringLiteral("商品")), QStringLiteral("Item"));
    EXPECT_EQ(TranslateText(QStringLiteral("客户")), QStringLiteral("Customer"));
    EXPECT_EQ(TranslateText(QStringLiteral("仓库")), QStringLiteral("Warehouse")); // earlier rows kept
    // With true, the table is replaced, leaving only the two user rows, and 仓库 no longer
    // translates.
    BuildTranslationTable(user, true);
    EXPECT_EQ(LanguageTable().RowCount(), 2);
    EXPECT_EQ(TranslateText(QStringLiteral("仓库")), QStringLiteral("仓库"));
}

TEST_F(TranslationTest, LoadingFromTheShippedFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frmSystemLanguage.dataset"));
    SetLanguageDataLoader(LanguageFileLoader(path));
    // Until the file exists, loading reports failure.
    EXPECT_FALSE(LoadLanguageTable()); // no file yet
    TClientDataSet ds;
    fillLanguageRows(ds, {{QStringLiteral("客户"), QStringLiteral("Customer"), QStringLiteral("Client")}});
    ds.SaveToFile(path);
    ASSERT_TRUE(LoadLanguageTable());
    EXPECT_EQ(TranslateTextToLanguage(QStringLiteral("客户"), French), QStringLiteral("Client"));
    EXPECT_EQ(TranslateText(QStringLiteral("商品")), QStringLiteral("商品")); // rows replaced
    SetLanguageDataLoader({});
    // With no loader installed, loading reports failure.
    EXPECT_FALSE(LoadLanguageTable());
}

TEST_F(TranslationTest, FormsAreTranslatedInCreationOrder)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("仓库"));
    auto *label = new QLabel(QStringLiteral("金额:"), &form);
    SetHint(label, QStringLiteral("单价"));
    auto *button = new QPushButton(QStringLiteral("保存 (F5)"), &form);
    auto *box = new QCheckBox(QStringLiteral("商品"), &form);
    auto *panel = new TPanel(&form);
    panel->setCaption(QStringLiteral("编号"));
    QMenu menu;
    QAction *item = menu.addAction(QStringLiteral("保存"));
    QMenu *sub = menu.addMenu(QStringLiteral("商品"));
    QAction *deep = sub->addAction(QStringLiteral("名称"));
    // A child of the form that is not registered; it stays untranslated, which shows that
    // TranslateForm walks the registered components, not the widget tree.
    auto *notOwned = new QLabel(QStringLiteral("商品"), &form);
    for (QObject *c : {static_cast<QObject *>(label), static_cast<QObject *>(button), static_cast<QObject *>(box),
                       static_cast<QObject *>(panel), static_cast<QObject *>(&menu)})
        RegisterOwnedComponent(&form, c);
    TranslateForm(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Warehouse"));
    EXPECT_EQ(label->text(), QStringLiteral("Amount:"));
    EXPECT_EQ(Hint(label), QStringLiteral("Price"));
    EXPECT_EQ(button->text(), QStringLiteral("Save (F5)"));
    EXPECT_EQ(box->text(), QStringLiteral("Goods"));
    EXPECT_EQ(panel->caption(), QStringLiteral("No."));
    EXPECT_EQ(item->text(), QStringLiteral("Save"));
    EXPECT_EQ(deep->text(), QStringLiteral("Name"));
    EXPECT_EQ(notOwned->text(), QStringLiteral("商品"));

    // In Chinese, menus are left alone (and so are the Chinese texts).
    SetCurrentLanguageFlag(0);
    QWidget chinese;
    QMenu menu2;
    menu2.addAction(QStringLiteral("保存"));
    RegisterOwnedComponent(&chinese, &menu2);
    TranslateForm(&chinese);
    EXPECT_EQ(menu2.actions().first()->text(), QStringLiteral("保存"));
}

TEST_F(TranslationTest, DatasetFieldsKeepTheirPlaceAndQuiet)
{
    TClientDataSet ds;
    defineFields(ds, {{"Name", TFieldType::WideString}, {"Kind", TFieldType::WideString}, {"No", TFieldType::Integer}});
    appendRows(ds, {{QStringLiteral("商品"), QStringLiteral("仓库"), 1},
                    {QStringLiteral("名称"), QStringLiteral("入库单"), 2},
                    {QStringLiteral("未知"), QStringLiteral("商品"), 3}});
    ds.SetRecNo(2);
    TScrollCounter scrolls(ds);
    // The field list mixes a name that does not exist and a name with a leading space; the first
    // is skipped and the second still matches Kind.
    TranslateDatasetFields(ds, QStringLiteral("Name,Missing, Kind"));
    // The current record, 2, is kept.
    EXPECT_EQ(ds.RecNo(), 2);
    // No scroll notifications were raised while the rows were rewritten.
    EXPECT_EQ(scrolls.count, 0);
    EXPECT_EQ(columnTexts(ds, "Name"), (QStringList{"Goods", "Name", QStringLiteral("未知")}));
    EXPECT_EQ(columnTexts(ds, "Kind"), (QStringList{"Warehouse", "Receipt", "Goods"}));
    // The dataset is back in Browse state, with no edit left open.
    EXPECT_EQ(ds.State(), TDataSetState::Browse);

    SetCurrentLanguageFlag(0);
    TClientDataSet chinese;
    defineFields(chinese, {{"Name", TFieldType::WideString}});
    appendRows(chinese, {{QStringLiteral("商品")}});
    // In language 0 the column is left as it was.
    TranslateDatasetFields(chinese, QStringLiteral("Name"));
    EXPECT_EQ(columnTexts(chinese, "Name"), QStringList{QStringLiteral("商品")});
}
