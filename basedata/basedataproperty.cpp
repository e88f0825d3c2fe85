/*
 * Key floors for new records, the loop check on a category's parent chain, and the bill of
 * materials. The merged component relation is built from the cached component modules into a
 * three-column data set, read back into a hash of lines by parent, and walked either to refuse
 * self-containment or to fill the shared tree view. LoadMaterialComponentList feeds
 * IsMaterialReachable, BuildMaterialComponentTree and the two Show functions. The goods tree first
 * adds its own rows under the negated goods number and then builds like a material tree. The last
 * function copies a process's time fields from the cache into a row.
 */
#include "basedata/basedataproperty.h"

#include "basedata/basedatalistseams.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/moduledatasetroutines.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/popups/treeviewform.h"
#include "shell/shelltext.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>
#include <memory>
#include <optional>
#include <vector>

int64_t GetNewPrimaryKeyFloor(const QString &sqlTypeName)
{
    // Trimmed and compared without case, so " SMALLINT " gives 1000; any other type, such as "int"
    // or "bigint", gets the 100000 floor.
    const QString type = sqlTypeName.trimmed();
    if (type.compare(u"tinyint", Qt::CaseInsensitive) == 0)
        return 100;
    if (type.compare(u"smallint", Qt::CaseInsensitive) == 0)
        return 1000;
    return 100000;
}

namespace {

// The integer in a field of the current row; null, empty or not a number read 0.
int64_t IntegerOf(const TClientDataSet &rows, const QString &fieldName)
{
    const TField *field = rows.FindField(fieldName);
    // A missing field also reads 0, and so does text such as "12.5", because toLongLong fails on
    // it.
    return field ? field->AsString().trimmed().toLongLong() : 0;
}

} // namespace

int CheckParentNotDescendant(TAppContext &context, TRecordSet &rows, const QString &keyField, int64_t ownKey,
                             int64_t parentNo)
{
    // Looked up only on refusal, so a passing check makes no hint call.
    const auto refused = [&context] {
        return GetInterfaceHintNo(context.Call, QStringLiteral("SaveHint_ParentTypeCanNotBeSubTypeOfItself"));
    };
    // A record not saved yet has no descendants.
    if (parentNo == 0 || ownKey == 0 || !rows.Active() || !rows.FindField(keyField) ||
        !rows.FindField(QStringLiteral("ParentNo")))
        return 0;
    // A record made its own parent: the rows are left on the record's own row for the caller.
    if (parentNo == ownKey) {
        rows.Locate(keyField, QVariant(qlonglong(ownKey)));
        return refused();
    }
    // The walk starts from the parent being saved, not the stored one: a new loop is caught
    // before it reaches the server. Stored data that already loops elsewhere ends the walk
    // at its first repeated key instead of running for ever.
    QSet<int64_t> visited;
    // Worked example: ownKey 5 and parentNo 8, where row 8 has ParentNo 12 and row 12 has ParentNo
    // 5. The walk visits 8, then 12, reads 5 and refuses with the rows on row 12.
    for (int64_t p = parentNo; p != 0;) {
        if (visited.contains(p))
            return 0;
        visited.insert(p);
        // A parent that is not among the rows ends the chain without refusal.
        if (!rows.Locate(keyField, QVariant(qlonglong(p))))
            return 0;
        const int64_t next = IntegerOf(rows, QStringLiteral("ParentNo"));
        if (next == 0)
            return 0;
        // The rows stay on the row whose parent is the record (the descendant named).
        if (next == ownKey)
            return refused();
        p = next;
    }
    return 0;
}

TBaseDataProperty *CreateBaseDataProperty(const TModuleClass &module, const TClientDataSet &dataSet)
{
    // Made without a parent object, so the caller owns it until it is handed to a tree node.
    auto *property = new TBaseDataProperty;
    // The key is read as a 64-bit integer and cut to int; a missing key field gives 0.
    property->No = int(IntegerOf(dataSet, module.FirstPrimaryKeyField));
    // An empty field name in the module leaves Code (and below, Name) empty instead of looking up
    // a field.
    if (const TField *code = module.PrimaryCodeField.isEmpty() ? nullptr : dataSet.FindField(module.PrimaryCodeField))
        property->Code = code->AsString();
    if (const TField *name = module.PrimaryNameField.isEmpty() ? nullptr : dataSet.FindField(module.PrimaryNameField))
        property->Name = name->AsString();
    return property;
}

namespace {

const QString MergedParentField = QStringLiteral("MaterialNo");
const QString MergedComponentField = QStringLiteral("ComponentNo");
const QString MergedQuantityField = QStringLiteral("Quantity");

void CreateMergedList(TClientDataSet &target)
{
    // Closing the set and clearing its definitions drops any earlier rows. AppendMergedRow and
    // RelationOf read the fixed column order 0, 1, 2 by position.
    target.Close();
    target.FieldDefs().Clear();
    target.FieldDefs().Add(MergedParentField, TFieldType::Integer);
    target.FieldDefs().Add(MergedComponentField, TFieldType::Integer);
    target.FieldDefs().Add(MergedQuantityField, TFieldType::Currency);
    target.CreateDataSet();
}

void AppendMergedRow(TClientDataSet &target, int parent, int component, const QString &quantity)
{
    target.Append();
    target.Fields(0).SetAsInteger(parent);
    target.Fields(1).SetAsInteger(component);
    // Quantity text that does not parse goes in as a default TCurrency instead of failing the
    // append.
    target.Fields(2).SetAsCurrency(TCurrency::fromString(quantity.trimmed()).value_or(TCurrency{}));
    target.Post();
}

// Appends the cached rows of a component module: every row, or (with a parent number) the
// run of rows of that parent, whose number goes in as given by `asParent`.
void AppendComponentRows(TBaseDataRecordSet &rows, const TModuleClass &module, TClientDataSet &target,
                         std::optional<int> onlyParent = std::nullopt, int asParent = 0)
{
    const int first = rows.FieldIndex(module.FirstPrimaryKeyField);
    const int second = rows.FieldIndex(GetSecondaryPrimaryKeyField(module));
    const int quantity = rows.FieldIndex(MergedQuantityField);
    // A module without either key column adds nothing; a missing quantity column gives every row
    // an empty quantity text.
    if (first < 0 || second < 0)
        return;
    bool inRun = false;
    for (uint32_t row : rows.NaturalRows()) {
        const int parent = rows.CellText(row, first).toInt();
        if (onlyParent) {
            // The rows of one parent lie together in the cache's key order.
            if (parent != *onlyParent) {
                // Once the parent's run has started, the first row of another parent ends the
                // scan.
                if (inRun)
                    break;
                continue;
            }
            inRun = true;
        }
        // Example: goods 7 with onlyParent 7 and asParent -7 appends each of its component rows as
        // (-7, component, quantity).
        AppendMergedRow(target, onlyParent ? asParent : parent, rows.CellText(row, second).toInt(),
                        quantity < 0 ? QString() : rows.CellText(row, quantity));
    }
}

struct TComponentLine {
    int component = 0;
    TCurrency quantity;
};
using TComponentRelation = QHash<int, std::vector<TComponentLine>>;

// The relation by parent number, each parent's lines in the list's order.
TComponentRelation RelationOf(const TClientDataSet &list)
{
    TComponentRelation relation;
    // An inactive list, or one with fewer than three columns, gives an empty relation, so every
    // walk over it finds nothing.
    if (!list.Active() || list.FieldCount() < 3)
        return relation;
    for (int pos = 0; pos < list.ViewCount(); ++pos) {
        // Read by view position in the list's current order; a parent text that is not a number
        // groups under 0.
        const int parent = list.TextAt(pos, 0).toInt();
        relation[parent].push_back(TComponentLine{
            list.TextAt(pos, 1).toInt(), TCurrency::fromString(list.TextAt(pos, 2).trimmed()).value_or(TCurrency{})});
    }
    return relation;
}

QString ComponentTreeCaption()
{
    return Tx(u"结构图"); // the caption of the button that shows it
}

} // namespace

bool LoadMaterialComponentList(TAppContext &context, TClientDataSet &target)
{
    // The target is rebuilt before the cache is checked, so it is empty, not stale, when false
    // comes back for want of a cache.
    CreateMergedList(target);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache)
        return false;
    // Own-made rows come before outsourced ones. A module code missing from the metadata, or a
    // table that fails to refresh, is skipped and is not an error.
    for (const char *code : {"frmSelfMadeMaterialComponent", "frmOutsourcingMaterialComponent"}) {
        const TModuleClass *module = context.Metadata.Modules.GetModuleByCode(QLatin1String(code));
        TBaseDataRecordSet *rows = nullptr;
        if (module && cache->RefreshCachedBaseDataSet(module->ModuleNo, rows) && rows && rows->Active())
            AppendComponentRows(*rows, *module, target);
    }
    return target.ViewCount() > 0;
}

bool IsMaterialReachable(const TClientDataSet &componentList, int fromMaterialNo, int targetMaterialNo)
{
    // The relation is rebuilt from the list on each call.
    const TComponentRelation relation = RelationOf(componentList);
    // Each material's components are walked once: a loop elsewhere in the stored relation
    // is passed over instead of being walked for ever.
    QSet<int> visited{fromMaterialNo};
    std::vector<int> pending{fromMaterialNo};
    while (!pending.empty()) {
        const int material = pending.back();
        pending.pop_back();
        const auto it = relation.constFind(material);
        if (it == relation.constEnd())
            continue;
        for (const TComponentLine &line : *it) {
            if (line.component == targetMaterialNo)
                return true;
            if (!visited.contains(line.component)) {
                visited.insert(line.component);
                pending.push_back(line.component);
            }
        }
    }
    return false;
}

bool CheckComponentNotSelfContained(TAppContext &context, const TModuleClass &module, TClientDataSet &row,
                                    QString &errorText)
{
    errorText.clear();
    const TField *parentField = row.FindField(module.FirstPrimaryKeyField);
    const TField *componentField = row.FindField(GetSecondaryPrimaryKeyField(module));
    // A row without both key fields, or with either key 0, passes unchecked.
    if (!parentField || !componentField)
        return true;
    const int parent = parentField->AsString().trimmed().toInt();
    const int component = componentField->AsString().trimmed().toInt();
    if (parent == 0 || component == 0)
        return true;
    // A direct self-reference is refused without loading the relation. Otherwise the row is
    // refused when its component already reaches its parent, e.g. saving parent 10 with component
    // 20 while 20 contains 30 and 30 contains 10.
    bool refused = parent == component;
    if (!refused) {
        TClientDataSet list;
        refused = LoadMaterialComponentList(context, list) && IsMaterialReachable(list, component, parent);
    }
    if (!refused)
        return true;
    const TModuleMetadata &md = context.Metadata;
    // The message names the parent through the first table's field keyed by the first key field.
    // It uses that field's value in the row when there is one, else the raw key text.
    const TModuleFieldClass *shown = md.Fields.GetModuleFieldByKeyFieldName(module.ModuleNo, 1, module.FirstPrimaryKeyField);
    const TField *value = shown ? row.FindField(shown->FieldName) : nullptr;
    errorText = (shown ? md.TranslateText(shown->FieldCaption) : QString()) + QStringLiteral("【") +
                (value ? value->AsString() : parentField->AsString()) + QStringLiteral("】:") + LineSeparator +
                Tx(u"它在自己的组成清单中。");
    ShowHintMessage(errorText);
    // The tree opened is the component's, and since the component reaches the parent it shows the
    // path back to it.
    ShowMaterialComponentTree(context, component);
    return false;
}

void BuildMaterialComponentTree(TAppContext &context, int rootNo, const TClientDataSet &componentList,
                                QTreeWidget &tree)
{
    tree.clearSelection();
    tree.clear();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const TModuleMetadata &md = context.Metadata;
    const TModuleClass *material = md.Modules.GetModuleByCode(QStringLiteral("frmMaterial"));
    TBaseDataRecordSet *rows = nullptr;
    std::unique_ptr<TBaseDataProperty> rootData;
    // The root's key, code and name come from the material cache, refreshed first. When the root
    // is not found there, as with a negated goods number, it carries only its number and an empty
    // name.
    if (cache && material && cache->LocateCachedRecordRefreshed(material->ModuleNo, rows, QString::number(rootNo)))
        rootData.reset(CreateBaseDataProperty(*material, *rows));
    else {
        rootData = std::make_unique<TBaseDataProperty>();
        rootData->No = rootNo;
    }
    const QString rootText = rootData->Name;
    auto *root = new TTreeViewNode({rootText}, std::move(rootData));
    tree.addTopLevelItem(root);
    // Without the cache or the material module the tree is just the root.
    if (!cache || !material)
        return;
    const TModuleFieldClass *sourceField =
        md.Fields.GetModuleFieldByKeyFieldName(material->ModuleNo, 1, QStringLiteral("MaterialSourceTypeNo"));
    const TComponentRelation relation = RelationOf(componentList);

    // Breadth first: a node's material is expanded unless it is one of the node's own
    // ancestors, so a loop in the stored relation shows once and the tree stays finite.
    struct TWork {
        TTreeViewNode *node;
        int no;
        QSet<int> path; // the node's material and its ancestors'
    };
    std::vector<TWork> work;
    work.push_back(TWork{root, rootNo, {rootNo}});
    // Indexing work[i] anew each time, instead of holding a reference, keeps the loop valid while
    // push_back reallocates the vector. Items pushed during the loop are visited later, which
    // makes the build breadth first.
    for (size_t i = 0; i < work.size(); ++i) {
        const auto it = relation.constFind(work[i].no);
        if (it == relation.constEnd())
            continue;
        for (const TComponentLine &line : *it) {
            // On success, rows is positioned on the component's material row, which is read below
            // for its property and source type.
            if (!cache->LocateCachedRecord(material->ModuleNo, rows, QString::number(line.component)))
                return;
            std::unique_ptr<TBaseDataProperty> data(CreateBaseDataProperty(*material, *rows));
            QString source;
            // The source-type name stays empty when the material has no such column, the field has
            // no reference module, or the name is not cached.
            if (const TField *sourceNo = rows->FindField(QStringLiteral("MaterialSourceTypeNo"));
                sourceNo && sourceField && sourceField->RefModuleNo > 0)
                cache->GetCachedNameByKey(sourceField->RefModuleNo, sourceNo->AsString().toLongLong(), source);
            const QString text = data->Code + QStringLiteral(" | ") + data->Name + QStringLiteral(" * ") +
                                 line.quantity.toString() + QStringLiteral("   (") + source + u')';
            auto *child = new TTreeViewNode({text}, std::move(data));
            work[i].node->addChild(child);
            // Example: A contains B and B contains A. B is expanded under A with path {A, B}; the
            // A under B is shown but not expanded, because A is in that path.
            if (work[i].path.contains(line.component))
                continue;
            QSet<int> path = work[i].path;
            path.insert(line.component);
            work.push_back(TWork{child, line.component, std::move(path)});
        }
    }
}

void ShowGoodsComponentTree(TAppContext &context, int goodsNo)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    const TModuleClass *goodsComponent =
        context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoodsComponent"));
    if (!cache || !goodsComponent)
        return;
    TClientDataSet list;
    // Its result is ignored, so a goods item whose components are not materials still gets its own
    // rows below.
    LoadMaterialComponentList(context, list);
    // Goods rows go in under the negated goods number: goods and materials never share one.
    TBaseDataRecordSet *rows = nullptr;
    if (cache->RefreshCachedBaseDataSet(goodsComponent->ModuleNo, rows) && rows && rows->Active())
        AppendComponentRows(*rows, *goodsComponent, list, goodsNo, -goodsNo);
    if (list.ViewCount() == 0)
        return;
    QTreeWidget &tree = *TreeViewForm()->TreeViewBase;
    BuildMaterialComponentTree(context, -goodsNo, list, tree);
    const TModuleFieldClass *goodsField = context.Metadata.Fields.GetModuleFieldByKeyFieldName(
        goodsComponent->ModuleNo, 1, goodsComponent->FirstPrimaryKeyField);
    QString name;
    if (goodsField && goodsField->RefModuleNo > 0)
        cache->GetCachedNameByKey(goodsField->RefModuleNo, goodsNo, name);
    // The root found no material under the negated number, so its empty text is replaced here by
    // the goods name from the key field's reference module.
    if (QTreeWidgetItem *root = tree.topLevelItem(0))
        root->setText(0, name);
    ShowTreeViewDialog(ComponentTreeCaption());
}

void ShowMaterialComponentTree(TAppContext &context, int materialNo)
{
    TClientDataSet list;
    // Nothing is shown when there are no component rows at all.
    if (!LoadMaterialComponentList(context, list))
        return;
    BuildMaterialComponentTree(context, materialNo, list, *TreeViewForm()->TreeViewBase);
    ShowTreeViewDialog(ComponentTreeCaption());
}

void InstallComponentTreeSeams()
{
    TBaseDataListSeams &seams = BaseDataListSeams();
    seams.ShowGoodsComponentTree = [](TAppContext &context, int goodsNo) { ShowGoodsComponentTree(context, goodsNo); };
    // The module argument is not used; only the material number reaches the tree.
    seams.ShowMaterialComponentTree = [](TAppContext &context, const TModuleClass &, int materialNo) {
        ShowMaterialComponentTree(context, materialNo);
    };
}

void CopyManufactureProcessTime(TAppContext &context, const TModuleClass &module, int tableNo,
                                TClientDataSet &row, int processNo, int goodsNo)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    // Without a cache, or with process number 0, the row is left as it was.
    if (!cache || processNo == 0)
        return;
    TModuleMetadata &md = context.Metadata;
    // The goods' own time for the process wins over the process's general one.
    const TModuleClass *source = nullptr;
    TBaseDataRecordSet *cached = nullptr;
    if (goodsNo > 0) {
        const TModuleClass *goodsProcess =
            md.Modules.GetModuleByCode(QStringLiteral("frmGoodsManufactureProcess"));
        // The goods-process key text is the two keys joined with a comma, e.g. "7,3" for goods 7
        // and process 3.
        if (goodsProcess &&
            cache->LocateCachedRecord(goodsProcess->ModuleNo, cached,
                                      QString::number(goodsNo) + u',' + QString::number(processNo)))
            source = goodsProcess;
    }
    if (!source) {
        const TModuleClass *process = md.Modules.GetModuleByCode(QStringLiteral("frmManufactureProcess"));
        if (process && cache->LocateCachedRecord(process->ModuleNo, cached, QString::number(processNo)))
            source = process;
    }
    if (!source || !cached)
        return;
    // Each use type is copied on its own; a type missing from either module's fields is skipped
    // and the other is still copied.
    for (const QString &useType : {QStringLiteral("TimeUnit"), QStringLiteral("TimeDuration")}) {
        TModuleFieldClass *target = nullptr;
        TModuleFieldClass *from = nullptr;
        if (!md.Fields.FindModuleFieldByUseTypeCode(module.ModuleNo, tableNo, useType, target) ||
            !md.Fields.FindModuleFieldByUseTypeCode(source->ModuleNo, 1, useType, from))
            continue;
        // The lambda lets the copy turn a reference key into its cached name.
        CopyMappedFieldValue(row, *target, *cached, *from, [cache](int32_t refModuleNo, const QString &key) {
            QString name;
            cache->GetCachedNameByKeyString(refModuleNo, key, name);
            return name;
        });
        // The cache keeps raw rows, whose reference columns are empty: the display text of a
        // reference is found through its key.
        TField *shown = row.FindField(target->FieldName);
        const TField *key = from->KeyFieldName.isEmpty() ? nullptr : cached->FindField(from->KeyFieldName);
        QString display;
        // Filled only when the copied display text came out empty and the source field refers to
        // another module.
        if (from->RefModuleNo > 0 && shown && shown->AsString().isEmpty() && key &&
            cache->GetReferenceDisplayValue(*from, key->AsString(), display)) {
            row.Edit();
            shown->SetAsString(display);
            row.Post();
        }
    }
}
