// The category tree of a base-data list: nodes by code prefix, counts of listed rows, the
// root total, the selected code, the pop-up menu with its add right and the added category's
// parent preset.
#include "basedata/basedatatypetree.h"

#include "metadata/cache/basedatacache.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/widgets/controlprops.h"
#include "shell/baseform/baseformservices.h"
#include "shell/shelltext.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/shell/shelltesting.h"

#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace CacheFixture;

// Each goods or customer module names its category module through ParentModuleNo in SetUp; the
// goods category module names itself, so its own list gets a tree too, and the warehouse's 0 gives
// it no categories.
constexpr int GoodsTypeModuleNo = 15001;
constexpr int GoodsModuleNo = 15002;
constexpr int CustomerTypeModuleNo = 15003;
constexpr int CustomerModuleNo = 15004;
constexpr int WarehouseModuleNo = 15005;

// Column order matches the upsert rows below: key, 20-character code, 40-character name, ParentNo,
// EditDate; only the first three take the prefix.
std::vector<TCol> typeCols(const char *prefix)
{
    const QString p = QString::fromLatin1(prefix);
    return {{p + "No", TFieldType::Integer},
            {p + "Code", TFieldType::WideString, 20},
            {p + "Name", TFieldType::WideString, 40},
            {"ParentNo", TFieldType::Integer},
            {"EditDate", TFieldType::DateTime}};
}

// The texts of a node's children, each followed by its own children in brackets.
QString shape(const QTreeWidgetItem *node)
{
    // Recursive, so every level nests. A root whose child "01" has a child "0101", plus a
    // childless "02", gives "01 [0101]; 02".
    QStringList parts;
    for (int i = 0; i < node->childCount(); ++i) {
        const QTreeWidgetItem *child = node->child(i);
        parts << (child->childCount() ? child->text(0) + QStringLiteral(" [") + shape(child) + u']' : child->text(0));
    }
    return parts.join(QStringLiteral("; "));
}

// SetUp builds the metadata, the fake server's tables and a cache over them, and points the
// CacheOf service at that cache; TearDown puts the saved services back.
class TypeTreeTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh context on each SetUp; the failure test calls SetUp and TearDown itself once per
        // case.
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = env->context.Metadata;
        using MetadataFixture::addFields;
        using MetadataFixture::addModule;
        // The table name is the module code less its first three characters, so "frmGoodsType"
        // reads table "GoodsType". The module is returned so a caller can set ModuleName, which
        // the root text and the Open menu item show.
        const auto baseData = [&](int no, const QString &code, const QString &prefix, int parentNo) -> TModuleClass & {
            return addModule(md, no, code, QStringLiteral("BaseData"), [&](TModuleClass &m) {
                m.PrimaryKeyField = prefix + QStringLiteral("No");
                m.FirstPrimaryKeyField = m.PrimaryKeyField;
                m.PrimaryCodeField = prefix + QStringLiteral("Code");
                m.PrimaryNameField = prefix + QStringLiteral("Name");
                m.EditDateField = QStringLiteral("EditDate");
                m.TableName = code.mid(3);
                m.ParentModuleNo = parentNo;
                m.CanAdd = true;
            });
        };
        baseData(GoodsTypeModuleNo, QStringLiteral("frmGoodsType"), QStringLiteral("GoodsType"), GoodsTypeModuleNo)
            .ModuleName = QStringLiteral("商品类别");
        baseData(GoodsModuleNo, QStringLiteral("frmGoods"), QStringLiteral("Goods"), GoodsTypeModuleNo);
        baseData(CustomerTypeModuleNo, QStringLiteral("frmCustomerType"), QStringLiteral("CustomerType"), 0)
            .ModuleName = QStringLiteral("客户类别");
        baseData(CustomerModuleNo, QStringLiteral("frmCustomer"), QStringLiteral("Customer"), CustomerTypeModuleNo);
        // Parent module 0: the warehouse list has no categories, and the test at the bottom
        // expects no tree for it.
        baseData(WarehouseModuleNo, QStringLiteral("frmWarehouse"), QStringLiteral("Warehouse"), 0);

        addFields(md, GoodsTypeModuleNo, 1, {"GoodsTypeNo", "GoodsTypeCode", "GoodsTypeName"});
        // ParentNo is marked as the parent field. Only the goods categories get it, which is why
        // they nest by code and why adding one presets "ParentNo=<key>".
        addFields(md, GoodsTypeModuleNo, 1, {"ParentNo"}, [](TModuleFieldClass &f) {
            f.KeyFieldName = QStringLiteral("ParentNo");
            f.OriFieldName = QStringLiteral("a.GoodsTypeNo");
            f.EditFlag = true;
        });
        // The customer categories have no parent field: a flat list whatever their codes.
        addFields(md, CustomerTypeModuleNo, 1, {"CustomerTypeNo", "CustomerTypeCode", "CustomerTypeName"});
        // Both category modules get an EditDate field and a registered SQL for table 1.
        for (int no : {GoodsTypeModuleNo, CustomerTypeModuleNo}) {
            addFields(md, no, 1, {"EditDate"});
            md.SQLs.RegisterModuleSQL(no, 1);
        }

        server.table(GoodsTypeModuleNo, typeCols("GoodsType"), QStringLiteral("GoodsTypeNo"));
        // Keys in another order than the codes: the tree follows the codes.
        server.upsert(GoodsTypeModuleNo, {1, "02", "零食", 0, at(8)});
        // Parents by key: "0101" under key 3 ("01"), "0201" under key 1 ("02"), "010101" under key
        // 2 ("0101").
        server.upsert(GoodsTypeModuleNo, {2, "0101", "碳酸", 3, at(8)});
        server.upsert(GoodsTypeModuleNo, {3, "01", "饮料", 0, at(8)});
        server.upsert(GoodsTypeModuleNo, {4, "0201", "薯片", 1, at(8)});
        server.upsert(GoodsTypeModuleNo, {5, "010101", "可乐类", 2, at(8)});
        server.table(CustomerTypeModuleNo, typeCols("CustomerType"), QStringLiteral("CustomerTypeNo"));
        server.upsert(CustomerTypeModuleNo, {1, "01", "批发", 0, at(8)});
        // "0101" starts with "01", yet with no parent field it stays a sibling of "01" in the
        // customer tree.
        server.upsert(CustomerTypeModuleNo, {2, "0101", "大客户", 0, at(8)});
        server.upsert(CustomerTypeModuleNo, {3, "02", "零售", 0, at(8)});

        // The cache is made only once the server holds every table and row, so its first load sees
        // them all.
        cache = std::make_unique<TBaseDataCache>(md, server);
        cache->InitBaseDataCache();
        // Kept so that TearDown can undo the CacheOf override and no later test reads this
        // fixture's cache.
        savedServices = BaseFormServices();
        BaseFormServices().CacheOf = [this](TAppContext &) { return cache.get(); };

        // Goods per category key: "01" ×2, "0101" ×3, "02" ×1, "0201" ×4, "010101" none.
        define(goods, {{"GoodsNo", TFieldType::Integer}, {"GoodsTypeNo", TFieldType::Integer}});
        // Goods keys map to codes as 3 → "01", 2 → "0101", 1 → "02", 4 → "0201", giving ten rows
        // and the root's 2 + 3 + 1 + 4 = 10.
        int no = 0;
        for (int typeNo : {3, 3, 2, 2, 2, 1, 4, 4, 4, 4})
            addRow(goods, {++no, typeNo});
        define(customers, {{"CustomerNo", TFieldType::Integer}, {"CustomerTypeNo", TFieldType::Integer}});
        // Key 2 ("0101") once and key 3 ("02") twice: counts (1) and (2), root total 3, and "01"
        // shows no count.
        addRow(customers, {1, 2});
        addRow(customers, {2, 3});
        addRow(customers, {3, 3});
    }
    // Services are restored before the context and cache are freed, so the replaced CacheOf never
    // outlives the cache it returns.
    void TearDown() override
    {
        BaseFormServices() = savedServices;
        env.reset();
        cache.reset();
    }

    // Dereferenced without a check: only for module numbers registered in SetUp.
    const TModuleClass &module(int no) { return *env->context.Metadata.Modules.GetModuleByNo(no); }

    // The tree as a list screen makes it, with callbacks that record their calls.
    QTreeWidget *makeTree(int moduleNo, TClientDataSet *list)
    {
        // Each call replaces the panel, destroying the previous one and the tree inside it. A tree
        // pointer from an earlier call must not be used after the next makeTree.
        panel = std::make_unique<QWidget>();
        panel->resize(240, 400);
        // Filter and Search only log their names; tests compare `calls` to see which one a click
        // or a save fired.
        callbacks.Filter = [this] { calls << QStringLiteral("filter"); };
        callbacks.Search = [this] { calls << QStringLiteral("search"); };
        // The list may be nullptr, as for the category module's own list.
        callbacks.ListDataSet = [list] { return list; };
        // Without a test's own callback the employee's own rights decide the add right.
        if (!rightByCallback)
            callbacks.OperationRight = nullptr;
        QTreeWidget *tree = nullptr;
        const TModuleClass *typeMP = nullptr;
        // The tree and the category module come back through the out parameters; categoryModule is
        // what every later RefreshTypeTree call takes.
        hasTypes = CreateTypeTree(env->context, panel.get(), module(moduleNo), callbacks, tree, typeMP);
        categoryModule = typeMP;
        return tree;
    }

    QAction *menuItem(QTreeWidget *tree, const char *name)
    {
        // nullptr for a module without categories; items are found by object name.
        QMenu *menu = TypeTreeMenu(tree);
        return menu ? menu->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
    }

    // Leaves any earlier selection in place; the selected-code test clears it before each case.
    static void select(QTreeWidget *tree, QTreeWidgetItem *item)
    {
        tree->setCurrentItem(item);
        item->setSelected(true);
    }

    // Depth-first over every item, first match wins. The root is skipped because a text without "
    // | " is read whole as a code, so the root could otherwise match.
    static QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &code)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (TypeNodeCode(*it) == code && *it != tree->topLevelItem(0))
                return *it;
        return nullptr;
    }

    std::unique_ptr<TShellTestContext> env;
    TFakeCacheServer server;
    std::unique_ptr<TBaseDataCache> cache;
    TBaseFormServices savedServices;
    TClientDataSet goods, customers;
    std::unique_ptr<QWidget> panel;
    TTypeTreeCallbacks callbacks;
    // Read by makeTree: true keeps a test's OperationRight callback, false clears it.
    bool rightByCallback = false;
    bool hasTypes = false;
    // The category module CreateTypeTree reported, passed on to RefreshTypeTree.
    const TModuleClass *categoryModule = nullptr;
    QStringList calls;
};

TEST_F(TypeTreeTest, CodesFormAHierarchyAndTheRootCountsEveryRow)
{
    QTreeWidget *tree = makeTree(GoodsModuleNo, &goods);
    ASSERT_TRUE(hasTypes);
    ASSERT_TRUE(RefreshTypeTree(env->context, categoryModule, false, tree, &goods));
    // A single root holds every category node.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    // 01 → 0101 → 010101 and 02 → 0201; a category without rows shows no count; the root
    // counts the goods of every category, 2 + 3 + 1 + 4.
    EXPECT_EQ(shape(root), QStringLiteral("01 | 饮料 (2) [0101 | 碳酸 (3) [010101 | 可乐类]]; 02 | 零食 (1) [0201 | 薯片 (4)]"));
    EXPECT_EQ(root->text(0), QStringLiteral("全部【商品类别】(10)"));
    // Every node that has children is expanded after a refresh.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        EXPECT_TRUE((*it)->isExpanded() || (*it)->childCount() == 0) << (*it)->text(0).toStdString();
    // Shown before the screenshot so the panel is laid out at its 240 × 400 size.
    panel->show();
    SaveScreenshot(panel.get(), QStringLiteral("basedata_typetree_goods"));
}

TEST_F(TypeTreeTest, WithoutAParentFieldEveryCategoryIsAChildOfTheRoot)
{
    QTreeWidget *tree = makeTree(CustomerModuleNo, &customers);
    ASSERT_TRUE(hasTypes);
    ASSERT_TRUE(RefreshTypeTree(env->context, categoryModule, false, tree, &customers));
    QTreeWidgetItem *root = tree->topLevelItem(0);
    // Flat, in code order, each with its row count; "01" has no customers and shows none.
    EXPECT_EQ(shape(root), QStringLiteral("01 | 批发; 0101 | 大客户 (1); 02 | 零售 (2)"));
    EXPECT_EQ(root->text(0), QStringLiteral("全部【客户类别】(3)"));
}

// AddTypeNode moves `node` to the node it adds, so each code is placed against the previous one.
TEST_F(TypeTreeTest, AddTypeNodeClimbsToTheNearestPrefix)
{
    struct TCase {
        QStringList codes;
        QString shape;
    };
    const std::vector<TCase> cases = {
        {{"01", "0101", "010101", "02", "0201"}, "01 [0101 [010101]]; 02 [0201]"},
        // From a grandchild straight back to the root, and from a grandchild to its grandparent.
        {{"01", "0101", "010101", "0102", "1"}, "01 [0101 [010101]; 0102]; 1"},
        // The comparison is case-sensitive.
        {{"A", "A1", "a1"}, "A [A1]; a1"},
    };
    for (const TCase &c : cases) {
        QTreeWidget tree;
        // The starting node is the root; text and code are both the code, so shape prints codes
        // only.
        QTreeWidgetItem *node = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("root")));
        for (const QString &code : c.codes)
            AddTypeNode(&tree, node, code, code);
        EXPECT_EQ(shape(tree.topLevelItem(0)), c.shape) << c.codes.join(u',').toStdString();
        // After the loop `node` is the last node added.
        EXPECT_EQ(TypeNodeCode(node), c.codes.last());
    }
}

TEST_F(TypeTreeTest, TheSelectedCodeIsThatOfAChildNodeNeverOfTheRoot)
{
    // A null tree gives false.
    EXPECT_FALSE([] {
        QString code;
        return GetSelectedTypeCode(nullptr, code);
    }());
    QTreeWidget tree;
    QString code = QStringLiteral("stale");
    // The output code is cleared even when false is returned.
    EXPECT_FALSE(GetSelectedTypeCode(&tree, code)); // no node
    EXPECT_TRUE(code.isEmpty());
    auto *root = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("全部【商品类别】(3)")));
    auto *child = new QTreeWidgetItem(root, QStringList(QStringLiteral("0101 | 碳酸 (3)")));
    auto *bare = new QTreeWidgetItem(root, QStringList(QStringLiteral("0202")));
    // The code is the text before " | ": empty here, so false. "0202" has no separator and is
    // taken whole.
    auto *blank = new QTreeWidgetItem(root, QStringList(QStringLiteral(" | 无代码")));
    EXPECT_FALSE(GetSelectedTypeCode(&tree, code)); // nothing selected

    struct TCase {
        QTreeWidgetItem *selected;
        bool result;
        QString code;
    };
    for (const TCase &c : std::vector<TCase>{{root, false, QString()},
                                             {child, true, QStringLiteral("0101")},
                                             {bare, true, QStringLiteral("0202")},
                                             {blank, false, QString()}}) {
        // Cleared each time, since select adds to the selection.
        tree.clearSelection();
        select(&tree, c.selected);
        EXPECT_EQ(GetSelectedTypeCode(&tree, code), c.result) << c.selected->text(0).toStdString();
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(TypeTreeTest, AReadingErrorIsShownAndTheRootStillGetsItsTotal)
{
    // The cached table has no such code column: reading the categories fails.
    env->context.Metadata.Modules.GetModuleByNo(GoodsTypeModuleNo)->PrimaryCodeField = QStringLiteral("TypeCode");
    QTreeWidget *tree = makeTree(GoodsModuleNo, &goods);
    TModalDriver driver;
    bool result = false;
    // Run from the event loop because the error shows a modal message. Called directly, it would
    // block before RunUntil and the driver could take the message.
    QTimer::singleShot(0, [&] { result = RefreshTypeTree(env->context, categoryModule, false, tree, &goods); });
    // Waits for both the recorded message and the root's text, the latter set after the error.
    ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty() && tree->topLevelItemCount() == 1 &&
                                      !tree->topLevelItem(0)->text(0).isEmpty(); }));
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("Error [function Init Type]: frmGoodsType"));
    // The refresh still reports success after the read error.
    EXPECT_TRUE(result);
    // No category could be read, yet the root still counts the list's ten rows.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("全部【商品类别】(10)"));
}

TEST_F(TypeTreeTest, ACategoryModuleWithoutKeyCodeOrNameLeavesTheTreeEmpty)
{
    const std::vector<std::function<void(TModuleClass &)>> faults = {
        [](TModuleClass &m) { m.PrimaryKeyField.clear(); },
        [](TModuleClass &m) { m.PrimaryCodeField.clear(); },
        [](TModuleClass &m) { m.PrimaryNameField = QStringLiteral("NoSuchField"); },
    };
    for (size_t i = 0; i < faults.size(); ++i) {
        // Each fault needs untouched metadata, so the fixture is rebuilt and torn down per case.
        // The SetUp after the loop leaves state for gtest's own TearDown.
        SetUp();
        faults[i](*env->context.Metadata.Modules.GetModuleByNo(GoodsTypeModuleNo));
        QTreeWidget *tree = makeTree(GoodsModuleNo, &goods);
        EXPECT_FALSE(RefreshTypeTree(env->context, categoryModule, false, tree, &goods)) << i;
        EXPECT_EQ(tree->topLevelItemCount(), 0) << i;
        // Unlike a module with no categories, a broken category module leaves the panel visible.
        EXPECT_FALSE(panel->isHidden()) << i; // the panel is still shown
        TearDown();
    }
    SetUp();
}

TEST_F(TypeTreeTest, TheTreeIsMadeOnlyForAModuleWithCategoriesAndAClickFilters)
{
    // No category module: no tree use, a hidden panel, no menu, and a refresh that returns false.
    QTreeWidget *tree = makeTree(WarehouseModuleNo, nullptr);
    EXPECT_FALSE(hasTypes);
    EXPECT_EQ(categoryModule, nullptr);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(TypeTreeMenu(tree), nullptr);
    EXPECT_FALSE(RefreshTypeTree(env->context, categoryModule, false, tree, nullptr));

    tree = makeTree(GoodsModuleNo, &goods);
    EXPECT_TRUE(hasTypes);
    EXPECT_EQ(categoryModule, &module(GoodsTypeModuleNo));
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(tree->objectName(), QStringLiteral("TreeViewType"));
    EXPECT_EQ(tree->parentWidget(), panel.get());
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    RefreshTypeTree(env->context, categoryModule, false, tree, &goods);
    QTreeWidgetItem *node = findNode(tree, QStringLiteral("0101"));
    ASSERT_NE(node, nullptr);
    // A click filters the list and does not search.
    emit tree->itemClicked(node, 0);
    EXPECT_EQ(calls, QStringList({"filter"}));
    // A new width of the left panel lays the screen out again.
    int relayouts = 0;
    // Set before makeTree so the new tree is made with it.
    callbacks.Relayout = [&relayouts] { ++relayouts; };
    tree = makeTree(GoodsModuleNo, &goods);
    panel->show();
    // Lets the first show's resize events finish before the count is taken.
    QCoreApplication::processEvents();
    const int before = relayouts;
    panel->resize(300, 400);
    QCoreApplication::processEvents();
    // Exactly one relayout for one width change.
    EXPECT_EQ(relayouts, before + 1);
}

TEST_F(TypeTreeTest, TheMenuAddsOnlyWithTheModulesAddFlagAndTheEmployeesAddRight)
{
    struct TCase {
        bool canAdd;
        bool system;
        int granted; // -1: the employee's own rights (none loaded), 0/1: the screen's answer
        bool enabled;
        bool editScreen = true; // the program has an edit screen for categories
    };
    // Add is enabled only with CanAdd, an edit screen and either a system employee or a granting
    // callback. A non-system employee with no rights loaded and no callback is refused.
    const std::vector<TCase> cases = {
        {true, true, -1, true},   {false, true, -1, false}, {true, false, -1, false},
        {true, false, 1, true},   {true, false, 0, false},  {false, false, 1, false},
        {true, true, -1, false, false},
    };
    for (const TCase &c : cases) {
        // Reset each case so the no-edit-screen case truly has none.
        env->context.EditBaseDataRecordByModule = nullptr;
        if (c.editScreen)
            env->context.EditBaseDataRecordByModule = [](TAppContext &, int, QString &, const QStringList &, bool,
                                                         QString &) { return false; };
        env->context.Metadata.Modules.GetModuleByNo(GoodsTypeModuleNo)->CanAdd = c.canAdd;
        env->context.State.CurrentEmployeeIsSystem = c.system;
        QStringList asked;
        rightByCallback = c.granted >= 0;
        if (rightByCallback)
            callbacks.OperationRight = [&asked, c](const TModuleClass &m, const QString &code) {
                asked << m.ModuleCode + u':' + code;
                return c.granted == 1;
            };
        QTreeWidget *tree = makeTree(GoodsModuleNo, &goods);
        QAction *add = menuItem(tree, "TypeTreeMenu_Add");
        QAction *open = menuItem(tree, "TypeTreeMenu_Open");
        ASSERT_NE(add, nullptr);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(add->text(), QStringLiteral("新增"));
        EXPECT_EQ(open->text(), QStringLiteral("打开【商品类别】"));
        // The Open item's tag is the category module's number.
        EXPECT_EQ(Tag(open), GoodsTypeModuleNo);
        EXPECT_EQ(add->isEnabled(), c.enabled) << c.canAdd << c.system << c.granted << c.editScreen;
        // When the callback is in play, the add right is asked exactly once, only where CanAdd and
        // an edit screen already allow it.
        if (rightByCallback && c.canAdd && c.editScreen) {
            EXPECT_EQ(asked, QStringList({"frmGoodsType:add"}));
        }
    }
}

TEST_F(TypeTreeTest, AddingPresetsTheSelectedCategoryAsParentAndRebuildsAfterASave)
{
    // A system employee, so Add is enabled throughout.
    env->context.State.CurrentEmployeeIsSystem = true;
    struct TEdit {
        int moduleNo;
        QStringList presets;
        bool autoSave;
    };
    std::vector<TEdit> edits;
    bool save = false;
    // Only a confirmed edit writes to the server; the tree must then read the new row back.
    env->context.EditBaseDataRecordByModule = [&](TAppContext &, int moduleNo, QString &key,
                                                  const QStringList &presets, bool autoSave, QString &) {
        edits.push_back({moduleNo, presets, autoSave});
        if (!save)
            return false;
        // The saved category reaches the server; the tree must read it back.
        server.upsert(GoodsTypeModuleNo, {6, "0102", "果汁", 3, at(9)});
        key = QStringLiteral("6");
        return true;
    };

    // The list of goods: a new goods category rebuilds the tree from a synced cache.
    QTreeWidget *tree = makeTree(GoodsModuleNo, &goods);
    RefreshTypeTree(env->context, categoryModule, false, tree, &goods);
    QAction *add = menuItem(tree, "TypeTreeMenu_Add");
    select(tree, findNode(tree, QStringLiteral("01")));
    // Category "01" has key 3, hence "ParentNo=3"; the edit opens without autoSave and the tree is
    // unchanged.
    add->trigger(); // cancelled: nothing changes
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].moduleNo, GoodsTypeModuleNo);
    EXPECT_EQ(edits[0].presets, QStringList({"ParentNo=3"}));
    EXPECT_FALSE(edits[0].autoSave);
    EXPECT_EQ(findNode(tree, QStringLiteral("0102")), nullptr);

    save = true;
    // "0101" has key 2, so the preset is "ParentNo=2". The saved row names parent 3, though, and
    // the new node lands under "01": the rebuild follows the saved data, not the preset.
    select(tree, findNode(tree, QStringLiteral("0101")));
    add->trigger();
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1].presets, QStringList({"ParentNo=2"}));
    // A save from the goods list neither filters nor searches.
    EXPECT_TRUE(calls.isEmpty());
    QTreeWidgetItem *added = findNode(tree, QStringLiteral("0102"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(TypeNodeCode(added->parent()), QStringLiteral("01"));

    // The root selected: no parent preset.
    select(tree, tree->topLevelItem(0));
    add->trigger();
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_TRUE(edits[2].presets.isEmpty());

    // A category list of its own: the save searches the list again.
    QTreeWidget *own = makeTree(GoodsTypeModuleNo, nullptr);
    RefreshTypeTree(env->context, categoryModule, false, own, nullptr);
    select(own, findNode(own, QStringLiteral("02")));
    menuItem(own, "TypeTreeMenu_Add")->trigger();
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[3].presets, QStringList({"ParentNo=1"}));
    EXPECT_EQ(calls, QStringList({"search"}));

    // A flat category module presets nothing.
    QTreeWidget *flat = makeTree(CustomerModuleNo, &customers);
    RefreshTypeTree(env->context, categoryModule, false, flat, &customers);
    select(flat, findNode(flat, QStringLiteral("01")));
    menuItem(flat, "TypeTreeMenu_Add")->trigger();
    ASSERT_EQ(edits.size(), 5u);
    EXPECT_EQ(edits[4].moduleNo, CustomerTypeModuleNo);
    EXPECT_TRUE(edits[4].presets.isEmpty());
}

TEST_F(TypeTreeTest, ADisabledAddNeverOpensTheEditScreen)
{
    env->context.State.CurrentEmployeeIsSystem = false; // no rights loaded: no add right
    int opened = 0;
    env->context.EditBaseDataRecordByModule = [&](TAppContext &, int, QString &, const QStringList &, bool,
                                                  QString &) {
        ++opened;
        return true;
    };
    QTreeWidget *tree = makeTree(GoodsModuleNo, &goods);
    QAction *add = menuItem(tree, "TypeTreeMenu_Add");
    ASSERT_FALSE(add->isEnabled());
    // Called directly, bypassing the action's trigger, so AddRecord itself must refuse while the
    // action is disabled.
    TBaseDataTypeClass::AddRecord(add);
    EXPECT_EQ(opened, 0);
}

} // namespace
