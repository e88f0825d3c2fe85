// The bill of materials over the demo account set on the real stand-in: the component trees
// the list's structure button shows (breadth first, "code | name * quantity   (source)", the
// goods' name at the root), a component row refused by the edit screen's save when it would
// make a material contain itself (a hint box, then the component's tree, then the save's
// error, in that order, and nothing stored), and a loop written straight into the relation,
// which neither the walk nor the tree follows for ever.
//
// The demo's materials: bought 1 to 10 and 15, own-made 11 and 13, outsourced 12 and 14.
// Goods 1 takes 1, 7, 8, 9, 10 and 11; 11 takes 1 and 13; 13 takes 14; 14 takes 15.
#include "basedata/basedataproperty.h"
#include "shell/popups/popupwindows.h"
#include "shell/popups/treeviewform.h"
#include "tests/basedata/basedataedittesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QTreeWidget>

namespace {

// The texts of a tree level by level: "1: text" for the nodes under the root, and so on.
QStringList Levels(const QTreeWidget &tree)
{
    QStringList out;
    std::vector<std::pair<QTreeWidgetItem *, int>> work;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        work.push_back({tree.topLevelItem(i), 0});
    for (size_t i = 0; i < work.size(); ++i) {
        out << QString::number(work[i].second) + QStringLiteral(": ") + work[i].first->text(0);
        for (int c = 0; c < work[i].first->childCount(); ++c)
            work.push_back({work[i].first->child(c), work[i].second + 1});
    }
    return out;
}

QString Shown(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

class ComponentTree : public TBaseDataEditFixture {
protected:
    void SetUp() override
    {
        TBaseDataEditFixture::SetUp();
        InstallPopupWindows(); // as the program's main does
        // Every tree shown is read and closed; "tree <root>" joins the boxes in order.
        driver.On([this](QWidget *w) {
            auto *form = qobject_cast<TfrmTreeView *>(w);
            if (!form)
                return false;
            trees << Levels(*form->TreeViewBase);
            boxes << QStringLiteral("tree ") + form->TreeViewBase->topLevelItem(0)->text(0);
            if (!screenshotName.isEmpty()) {
                SaveScreenshot(form, screenshotName);
                screenshotName.clear();
            }
            form->reject();
            return true;
        });
    }

    void TearDown() override
    {
        UninstallPopupWindows();
        TBaseDataEditFixture::TearDown();
    }

    // Adds the component row through the module's edit screen and presses Save.
    void AddComponent(const QString &code, int parent, int component)
    {
        TfrmBaseDataEdit *edit = GenericEdit(code, 1);
        ASSERT_NE(edit, nullptr);
        const TModuleClass &m = module(code);
        TClientDataSet &row = *edit->dtsDetail;
        if (row.State() == TDataSetState::Browse)
            row.Edit();
        const auto name = [this](int material) {
            QString text;
            BaseFormCacheOf(ctx())->GetCachedNameByKey(module(QStringLiteral("frmMaterial")).ModuleNo, material, text);
            return text;
        };
        row.FieldByName(m.FirstPrimaryKeyField).SetAsInteger(parent);
        row.FieldByName(QStringLiteral("MaterialNo")).SetAsInteger(component);
        for (const auto &[keyField, no] : {std::pair{m.FirstPrimaryKeyField, parent},
                                           std::pair{QStringLiteral("MaterialNo"), component}}) {
            if (TModuleFieldClass *shown = ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 1, keyField);
                shown && shown->FieldName != keyField)
                row.FieldByName(shown->FieldName).SetAsString(name(no));
        }
        row.FieldByName(QStringLiteral("Quantity")).SetAsString(QStringLiteral("2"));
        edit->btnSaveClick();
    }
    // The stored component rows of the parent, as the client's merged relation holds them.
    bool Holds(int parent, int component)
    {
        TClientDataSet list;
        LoadMaterialComponentList(ctx(), list);
        return list.Locate(QStringLiteral("MaterialNo;ComponentNo"), QVariantList{parent, component});
    }
    // The refusal text: the made material's caption, its name, the reason.
    QString Refusal(const QString &code, const QString &materialName)
    {
        const TModuleClass &m = module(code);
        const TModuleFieldClass *shown =
            ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 1, m.FirstPrimaryKeyField);
        return ctx().Metadata.TranslateText(shown->FieldCaption) + QStringLiteral("【") + materialName +
               QStringLiteral("】:\r\n它在自己的组成清单中。");
    }

    QList<QStringList> trees;
    QString screenshotName;
};

} // namespace

TEST_F(ComponentTree, TheGoodsTreeOfTheStructureButtonShowsEveryLevelWithTheGoodsNameAtTheRoot)
{
    Start();
    TfrmBaseData *list = Show(QStringLiteral("frmGoods"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->btnStructure, nullptr);
    ASSERT_FALSE(list->btnStructure->isHidden());
    ASSERT_TRUE(list->dtsBaseData->Locate(QStringLiteral("GoodsNo"), 1));
    screenshotName = QStringLiteral("goods_component_tree");
    list->btnStructure->click();
    ASSERT_TRUE(RunUntil([&] { return !trees.isEmpty(); }));
    EXPECT_EQ(trees.first(), (QStringList{
                                 QStringLiteral("0: 纯棉圆领T恤"),
                                 QStringLiteral("1: M001 | 精梳棉针织布 * 1.2   (外购)"),
                                 QStringLiteral("1: M007 | 涤纶缝纫线 * 0.05   (外购)"),
                                 QStringLiteral("1: M008 | 织唛商标 * 1   (外购)"),
                                 QStringLiteral("1: M009 | 吊牌 * 1   (外购)"),
                                 QStringLiteral("1: M010 | 包装袋 * 1   (外购)"),
                                 QStringLiteral("1: M011 | 印花裁片 * 1   (自制)"),
                                 QStringLiteral("2: M001 | 精梳棉针织布 * 0.3   (外购)"),
                                 QStringLiteral("2: M013 | 印花色浆 * 0.02   (自制)"),
                                 QStringLiteral("3: M014 | 色母 * 0.5   (委外)"),
                                 QStringLiteral("4: M015 | 颜料粉 * 0.2   (外购)"),
                             }));
    // The node carries the material's key, code and name.
    QTreeWidgetItem *panel = TreeViewForm()->TreeViewBase->topLevelItem(0)->child(5);
    auto *data = dynamic_cast<TBaseDataProperty *>(TreeNodeData(panel));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->No, 11);
    EXPECT_EQ(data->Code, QStringLiteral("M011"));
    EXPECT_EQ(data->Name, QStringLiteral("印花裁片"));

    // The material list shows the material's own tree.
    TfrmBaseData *materials = Show(QStringLiteral("frmSelfMadeMaterial"));
    ASSERT_NE(materials, nullptr);
    ASSERT_NE(materials->btnStructure, nullptr);
    ASSERT_TRUE(materials->dtsBaseData->Locate(QStringLiteral("MaterialNo"), 13));
    materials->btnStructure->click();
    ASSERT_TRUE(RunUntil([&] { return trees.size() == 2; }));
    EXPECT_EQ(trees.last(), (QStringList{QStringLiteral("0: 印花色浆"), QStringLiteral("1: M014 | 色母 * 0.5   (委外)"),
                                         QStringLiteral("2: M015 | 颜料粉 * 0.2   (外购)")}));
}

TEST_F(ComponentTree, AComponentThatWouldContainItsParentIsRefusedWithHintTreeAndErrorInThatOrder)
{
    Start();
    const QString outsourced = QStringLiteral("frmOutsourcingMaterialComponent");
    const QString selfMade = QStringLiteral("frmSelfMadeMaterialComponent");
    // A (12) takes B (11), B takes C (14): both saved without a word.
    AddComponent(outsourced, 12, 11);
    EXPECT_EQ(boxes, QStringList());
    EXPECT_TRUE(Holds(12, 11));
    AddComponent(selfMade, 11, 14);
    EXPECT_EQ(boxes, QStringList());
    EXPECT_TRUE(Holds(11, 14));

    // C taking A would make C part of itself.
    AddComponent(outsourced, 14, 12);
    const QString refusal = Shown(Refusal(outsourced, QStringLiteral("色母")));
    EXPECT_EQ(boxes, (QStringList{refusal, QStringLiteral("tree 绣花贴布"), refusal}));
    ASSERT_EQ(trees.size(), 1);
    EXPECT_TRUE(trees.first().contains(QStringLiteral("1: M011 | 印花裁片 * 2   (自制)"))) << trees.first().join(u'|').toStdString();
    EXPECT_TRUE(trees.first().contains(QStringLiteral("2: M014 | 色母 * 2   (委外)"))) << trees.first().join(u'|').toStdString();
    EXPECT_FALSE(Holds(14, 12));

    // A material in its own list is refused at once.
    boxes.clear();
    trees.clear();
    AddComponent(selfMade, 13, 13);
    const QString itself = Shown(Refusal(selfMade, QStringLiteral("印花色浆")));
    EXPECT_EQ(boxes, (QStringList{itself, QStringLiteral("tree 印花色浆"), itself}));
    EXPECT_FALSE(Holds(13, 13));
}

// A loop stored elsewhere in the relation (2 takes 3, 3 takes 2 and 1): the walk ends, and
// the tree shows a material already above a node once more without opening it again.
TEST_F(ComponentTree, ALoopWrittenIntoTheRelationEndsTheWalkAndTheTree)
{
    Start();
    TClientDataSet list;
    LoadMaterialComponentList(ctx(), list);
    list.EmptyDataSet();
    for (const auto &[parent, component, quantity] :
         {std::tuple{1, 2, "1"}, std::tuple{2, 3, "2"}, std::tuple{3, 2, "3"}, std::tuple{3, 1, "4"}}) {
        list.Append();
        list.Fields(0).SetAsInteger(parent);
        list.Fields(1).SetAsInteger(component);
        list.Fields(2).SetAsString(QLatin1String(quantity));
        list.Post();
    }
    EXPECT_FALSE(IsMaterialReachable(list, 2, 9));
    EXPECT_TRUE(IsMaterialReachable(list, 2, 1));
    EXPECT_TRUE(IsMaterialReachable(list, 2, 2));
    QTreeWidget tree;
    BuildMaterialComponentTree(ctx(), 1, list, tree);
    EXPECT_EQ(Levels(tree), (QStringList{
                                QStringLiteral("0: 精梳棉针织布"),
                                QStringLiteral("1: M002 | 牛津纺布 * 1   (外购)"),
                                QStringLiteral("2: M003 | 牛仔布 * 2   (外购)"),
                                QStringLiteral("3: M002 | 牛津纺布 * 3   (外购)"),
                                QStringLiteral("3: M001 | 精梳棉针织布 * 4   (外购)"),
                            }));
    // A component the material cache lacks ends the build where it got to.
    list.Append();
    list.Fields(0).SetAsInteger(1);
    list.Fields(1).SetAsInteger(999);
    list.Fields(2).SetAsString(QStringLiteral("1"));
    list.Post();
    BuildMaterialComponentTree(ctx(), 1, list, tree);
    EXPECT_EQ(Levels(tree), (QStringList{QStringLiteral("0: 精梳棉针织布"), QStringLiteral("1: M002 | 牛津纺布 * 1   (外购)")}));
}
