/*
 * Builds and drives the category tree on the left panel of a base-data list. Under an "All" root
 * it shows the categories of the module's parent module, each node reading "code | name (count)",
 * nested by code prefix when the categories have a ParentNo field. CreateTypeTree makes the tree
 * and attaches a state object as its child, and the menu and item handlers find that state by
 * walking up from the control that fired. RefreshTypeTree fills the tree from the cache and the
 * list's rows. AddRecord opens the category's edit screen and afterwards refreshes the list or the
 * tree.
 */
#include "basedata/basedatatypetree.h"

#include "foundation/datasetfunctions.h"
#include "foundation/numberfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/ownerlist.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseform.h"
#include "shell/baseform/baseformservices.h"
#include "shell/layout/layouthelpers.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <exception>

namespace {

// Image indices handed to AddPopupMenuItem for the two menu items.
constexpr int AddImage = 0;
constexpr int OpenImage = 72;
// Splits a node's text: the code comes before it, the name and count after it.
const QString NodeSeparator = QStringLiteral(" | ");

// What the tree's handlers need, kept as a child of the tree so that a handler finds it by
// walking from the control that fired.
class TTypeTreeState final : public QObject {
public:
    // Parented to the tree, so it is destroyed with it. Context and Module are held by reference
    // and must outlive the tree. Module is the list's module; TypeMP is its category module or
    // null.
    TTypeTreeState(QTreeWidget *tree, TAppContext &context, const TModuleClass &module, const TModuleClass *typeMP,
                   TTypeTreeCallbacks callbacks)
        : QObject(tree), Tree(tree), Context(context), Module(module), TypeMP(typeMP), Callbacks(std::move(callbacks))
    {
        setObjectName(QStringLiteral("TypeTreeState"));
    }
    QTreeWidget *Tree;
    TAppContext &Context;
    const TModuleClass &Module;
    const TModuleClass *TypeMP;
    TTypeTreeCallbacks Callbacks;
    // Guarded, so a destroyed menu reads as null in TypeTreeMenu.
    QPointer<QMenu> Menu;
};

TTypeTreeState *stateOfTree(const QTreeWidget *tree)
{
    // Only a direct child with that exact object name counts, and the dynamic_cast rejects any
    // other object of that name.
    return tree ? dynamic_cast<TTypeTreeState *>(
                      tree->findChild<QObject *>(QStringLiteral("TypeTreeState"), Qt::FindDirectChildrenOnly))
                : nullptr;
}

TTypeTreeState *stateOf(const QObject *control)
{
    // At each step a control's component owner is preferred over its Qt parent, so a handler fired
    // from an object not parented under the tree still reaches the tree through its owner.
    for (const QObject *o = control; o;) {
        if (auto *tree = qobject_cast<const QTreeWidget *>(o))
            if (TTypeTreeState *state = stateOfTree(tree))
                return state;
        const QObject *owner = ComponentOwner(o);
        o = owner ? owner : o->parent();
    }
    return nullptr;
}

bool mayAddTo(TTypeTreeState &state, const TModuleClass &typeMP)
{
    // Without an edit screen for the category there is nothing "新增" could open.
    if (!typeMP.CanAdd || !state.Context.CanEditBaseDataRecords(typeMP.ModuleCode))
        return false;
    // A right callback from the list overrides the general operation-right check.
    if (state.Callbacks.OperationRight)
        return state.Callbacks.OperationRight(typeMP, QStringLiteral("add"));
    return GetModuleOperationRight(state.Context, typeMP, QStringLiteral("add"));
}

QString translatedModuleName(const TModuleClass &module)
{
    return TranslateText(module.ModuleName);
}

} // namespace

QString TypeNodeCode(const QTreeWidgetItem *node)
{
    if (!node)
        return QString();
    const QString text = node->text(0);
    const qsizetype at = text.indexOf(NodeSeparator);
    // Example: "A01 | Tools (3)" gives "A01"; text without the separator, such as the root's, is
    // returned whole.
    return at < 0 ? text : text.left(at);
}

bool CreateTypeTree(TAppContext &context, QWidget *pnlLeft, const TModuleClass &module,
                    const TTypeTreeCallbacks &callbacks, QTreeWidget *&tree, const TModuleClass *&typeMP)
{
    tree = CreateTreeView(pnlLeft, pnlLeft, TAlign::Client);
    tree->setObjectName(TypeTreeName);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without a parent module number the module has no categories and typeMP is null.
    typeMP = module.ParentModuleNo > 0 ? context.Metadata.Modules.GetModuleByNo(module.ParentModuleNo) : nullptr;
    auto *state = new TTypeTreeState(tree, context, module, typeMP, callbacks);
    if (pnlLeft) {
        // The left panel is shown only for modules with a category module; the tree and its state
        // are made either way.
        pnlLeft->setVisible(typeMP != nullptr);
        if (callbacks.Relayout)
            WatchResize(pnlLeft, callbacks.Relayout);
    }
    // On false no menu and no click handler are attached.
    if (!typeMP)
        return false;
    // Made after the state above, because the menu's add item reads that state to decide whether
    // it is enabled.
    state->Menu = CreateTypeTreeMenu(context, *typeMP, tree, callbacks);
    // Any click, on a category or on the root, reruns the list's filter.
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [state](QTreeWidgetItem *, int) {
        if (state->Callbacks.Filter)
            state->Callbacks.Filter();
    });
    return true;
}

bool GetSelectedTypeCode(const QTreeWidget *tree, QString &code)
{
    code.clear();
    if (!tree || tree->topLevelItemCount() == 0)
        return false;
    const QTreeWidgetItem *selected = tree->currentItem();
    // The root ("All"), or a current item that is not selected, gives no code.
    if (!selected || !selected->isSelected() || selected == tree->topLevelItem(0))
        return false;
    code = TypeNodeCode(selected);
    return !code.isEmpty();
}

void AddTypeNode(QTreeWidget *tree, QTreeWidgetItem *&node, const QString &code, const QString &text)
{
    if (!tree)
        return;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QTreeWidgetItem *parent = node ? node : root;
    // Relies on codes arriving sorted, so a sub-category's code starts with its parent's. Example:
    // after A, A01 and A0101, the code B climbs from A0101 past A01 and A to the root.
    if (parent && parent != root && !code.startsWith(TypeNodeCode(parent))) {
        // Climb to the nearest category whose code begins this one, the root at last.
        do
            parent = parent->parent();
        while (parent && parent != root && !code.startsWith(TypeNodeCode(parent)));
        if (!parent)
            parent = root;
    }
    // node becomes the new item, so the next code starts its search here; a tree without a root
    // takes the item at the top level.
    node = parent ? new QTreeWidgetItem(parent, QStringList(text)) : new QTreeWidgetItem(tree, QStringList(text));
}

bool RefreshTypeTree(TAppContext &context, const TModuleClass *typeMP, bool forceSync, QTreeWidget *tree,
                     TClientDataSet *listDataSet)
{
    if (!tree)
        return false;
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    tree->clear();
    // A missing category module, or a missing key, code or name field, returns false and leaves
    // the tree empty, without even the root.
    if (!typeMP)
        return false;
    const TModuleFieldRegistry &fields = context.Metadata.Fields;
    const QString keyField = typeMP->PrimaryKeyField;
    const QString codeField = typeMP->PrimaryCodeField;
    const TModuleFieldClass *nameField =
        typeMP->PrimaryNameField.isEmpty() ? nullptr
                                           : fields.GetModuleField(typeMP->ModuleNo, 1, typeMP->PrimaryNameField);
    if (keyField.isEmpty() || codeField.isEmpty() || !nameField || nameField->FieldName.isEmpty())
        return false;
    // The root is made before the fill, so it still gets its total if the fill throws.
    auto *root = new QTreeWidgetItem(tree, QStringList(QString()));

    TStringList counts;
    // The list's rows are counted per category key, and each node looks its key up here for its
    // "(n)".
    if (listDataSet && listDataSet->Active() && listDataSet->FindField(keyField))
        CountRecordsByKey(*listDataSet, keyField, counts);

    try {
        TBaseDataCache *cache = BaseFormCacheOf(context);
        TBaseDataRecordSet *cached = nullptr;
        if (cache && cache->GetCachedBaseDataSetEx(typeMP->ModuleNo, cached, forceSync) && cached &&
            cached->Active()) {
            TClientDataSet categories;
            CopyDataSetWith(*cached, categories);
            TModuleFieldClass *parentField = nullptr;
            // Only a category module with a ParentNo field is nested; without one, every category
            // sits directly under the root in the rows' order.
            const bool hierarchical =
                fields.FindModuleFieldByKeyFieldName(typeMP->ModuleNo, 1, QStringLiteral("ParentNo"), parentField);
            // Sorted by code ascending, the order the prefix climb of AddTypeNode depends on; the
            // sort is set on the local categories set.
            if (hierarchical)
                categories.SetSortText(codeField + QStringLiteral(" ASC"));
            const TField &code = categories.FieldByName(codeField);
            const TField &key = categories.FieldByName(keyField);
            QTreeWidgetItem *current = root;
            for (categories.First(); !categories.Eof(); categories.Next()) {
                QString text = code.AsString() + NodeSeparator +
                               (cache ? cache->GetFieldTextInLanguage(*nameField, categories) : QString());
                // A category without list rows gets no count suffix.
                const int at = counts.IndexOfName(key.AsString());
                if (at >= 0)
                    text += QStringLiteral(" (") + counts.ValueFromIndex(at) + u')';
                if (hierarchical)
                    AddTypeNode(tree, current, code.AsString(), text);
                else
                    new QTreeWidgetItem(root, QStringList(text));
            }
        }
        tree->expandAll();
    } catch (const std::exception &) {
        ShowErrorMessage(TypeTreeInitErrorText + typeMP->ModuleCode);
    }

    // "All" counts every row of the list, those of sub-categories and those without a
    // category too, not only the top categories' own rows.
    int total = 0;
    // Example: counts 3=4 and 5=2 make the root read "全部【name】(6)".
    for (int i = 0; i < counts.Count(); ++i)
        total += StrToIntZero(counts.ValueFromIndex(i));
    root->setText(0, Tx(u"全部") + QStringLiteral("【") + translatedModuleName(*typeMP) + QStringLiteral("】(") +
                         QString::number(total) + u')');
    return true;
}

QMenu *CreateTypeTreeMenu(TAppContext &context, const TModuleClass &typeMP, QTreeWidget *tree,
                          const TTypeTreeCallbacks &callbacks)
{
    Q_UNUSED(callbacks);
    QMenu *menu = CreatePopupMenu(tree);
    menu->setObjectName(QStringLiteral("TypeTreeMenu"));
    QAction *add = AddPopupMenuItem(menu, Tx(u"新增"), AddImage, [](QObject *sender) {
        TBaseDataTypeClass::AddRecord(sender);
    });
    add->setObjectName(QStringLiteral("TypeTreeMenu_Add"));
    TTypeTreeState *state = stateOfTree(tree);
    // Set once here from the state found on the tree; without a state the item stays disabled.
    add->setEnabled(state && mayAddTo(*state, typeMP));
    QAction *open = AddPopupMenuItem(menu, Tx(u"打开") + QStringLiteral("【") + translatedModuleName(typeMP) +
                                               QStringLiteral("】"),
                                     OpenImage, [&context](QObject *sender) {
                                         // Skipped while context.Forms is unset.
                                         if (context.Forms)
                                             TGeneralFormObject::ClickToOpenModuleFormByTag(context, sender);
                                     });
    open->setObjectName(QStringLiteral("TypeTreeMenu_Open"));
    // ClickToOpenModuleFormByTag opens the module whose number is in the tag, here the category
    // module's.
    SetTag(open, typeMP.ModuleNo);
    if (tree) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        // Through the guarded pointer, a request that comes after the menu is destroyed does
        // nothing.
        QPointer<QMenu> guarded(menu);
        QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [tree, guarded](const QPoint &at) {
            if (guarded)
                guarded->popup(tree->viewport()->mapToGlobal(at));
        });
    }
    return menu;
}

QMenu *TypeTreeMenu(const QTreeWidget *tree)
{
    TTypeTreeState *state = stateOfTree(tree);
    return state ? state->Menu.data() : nullptr;
}

void TBaseDataTypeClass::AddRecord(QObject *sender)
{
    TTypeTreeState *state = stateOf(sender);
    if (!state || !state->TypeMP)
        return;
    // A disabled item never adds, whatever fired it.
    if (auto *item = qobject_cast<QAction *>(sender); item && !item->isEnabled())
        return;
    TAppContext &context = state->Context;
    const TModuleClass &typeMP = *state->TypeMP;
    QString code;
    // With the root or nothing selected, code stays empty and no parent is preset.
    GetSelectedTypeCode(state->Tree, code);

    QStringList presets;
    TBaseDataCache *cache = BaseFormCacheOf(context);
    QString selectedKey;
    TModuleFieldClass *parentField = nullptr;
    // A parent is preset only when the category module is its own parent module, the selected code
    // is cached and ParentNo is editable. The preset "field=value" puts the new category under the
    // selected one.
    if (cache && !code.isEmpty() && cache->GetCachedKeyByCode(typeMP.ModuleNo, code, false, selectedKey) &&
        typeMP.ParentModuleNo == typeMP.ModuleNo &&
        context.Metadata.Fields.FindEditableFieldByKeyFieldName(typeMP.ModuleNo, 1, QStringLiteral("ParentNo"),
                                                                parentField)) {
        QString value;
        cache->GetCachedFieldValue(typeMP.ModuleNo, selectedKey, GetModuleFieldOriName(*parentField), value);
        presets << parentField->FieldName + u'=' + value;
    }

    // Without an edit seam, or when the edit is cancelled or fails, the call ends here without a
    // refresh.
    if (!context.EditBaseDataRecordByModule)
        return;
    QString keyText, errorText;
    if (!context.EditBaseDataRecordByModule(context, typeMP.ModuleNo, keyText, presets, false, errorText))
        return;
    // A list of the category module itself reruns its search. Any other list keeps its rows and
    // only the tree is rebuilt, synced, with counts from the list's rows.
    if (typeMP.ModuleNo == state->Module.ModuleNo) {
        if (state->Callbacks.Search)
            state->Callbacks.Search();
    } else {
        RefreshTypeTree(context, &typeMP, true, state->Tree,
                        state->Callbacks.ListDataSet ? state->Callbacks.ListDataSet() : nullptr);
    }
}
