#pragma once
// The category tree in the left panel of a base-data list: the categories of the list
// module's category module (its ParentModuleNo), each with the number of listed rows that
// carry it; a click filters the list by the selected category, a pop-up menu adds a category
// (preset as a child of the selected one) or opens the category module. A category module
// that is its own parent and has a "ParentNo" field forms a hierarchy by code prefix.
//
// Node texts: code + " | " + name [+ " (" + count + ")"]; the root, always the first node,
// reads "全部【category module】(total)".
#include <QString>
#include <functional>

class QMenu;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TAppContext;
class TClientDataSet;
struct TModuleClass;

// What the list screen lends the tree. Empty entries do nothing.
struct TTypeTreeCallbacks {
    // The list's filter, run when a category is clicked.
    std::function<void()> Filter;
    // The list's search (which rebuilds the tree), run after a category was added to the
    // list's own module.
    std::function<void()> Search;
    // Lays the screen out again after the left panel changed its size.
    std::function<void()> Relayout;
    // The list's rows, counted per category.
    std::function<TClientDataSet *()> ListDataSet;
    // Whether the employee may run an operation ("add") in a module. Empty: the employee's
    // operation rights of that module.
    std::function<bool(const TModuleClass &module, const QString &operationCode)> OperationRight;
};

inline const QString TypeTreeName = QStringLiteral("TreeViewType");
inline const QString TypeTreeInitErrorText = QStringLiteral("Error [function Init Type]: ");

// Makes the read-only tree filling the left panel; typeMP := the module's category module
// (null without one). The panel is visible exactly when there is one, which is the result.
bool CreateTypeTree(TAppContext &context, QWidget *pnlLeft, const TModuleClass &module,
                    const TTypeTreeCallbacks &callbacks, QTreeWidget *&tree, const TModuleClass *&typeMP);
// The code of the selected category: false without a tree, without a selection, on the root
// or for an empty code.
bool GetSelectedTypeCode(const QTreeWidget *tree, QString &code);
// Rebuilds the tree from the category module's cached table (synced first when forced) and
// the list's rows. False without a category module or when it lacks a key, code or name field.
bool RefreshTypeTree(TAppContext &context, const TModuleClass *typeMP, bool forceSync, QTreeWidget *tree,
                     TClientDataSet *listDataSet);
// Adds a node under node, or under the nearest ancestor whose code begins the new code (the
// root at last); node := the new node.
void AddTypeNode(QTreeWidget *tree, QTreeWidgetItem *&node, const QString &code, const QString &text);
// The pop-up menu: "新增" (enabled only when the category module takes new records and the
// employee has its "add" right) and "打开【category module】".
QMenu *CreateTypeTreeMenu(TAppContext &context, const TModuleClass &typeMP, QTreeWidget *tree,
                          const TTypeTreeCallbacks &callbacks);
// The tree's pop-up menu; null for another widget.
QMenu *TypeTreeMenu(const QTreeWidget *tree);
// The code of a node: its text before the first " | ", the whole text without one.
QString TypeNodeCode(const QTreeWidgetItem *node);

class TBaseDataTypeClass {
public:
    // "新增": the category module's edit screen in add mode, preset as a child of the
    // selected category; after a save the list is searched again (own module) or the tree
    // rebuilt from a synced cache.
    static void AddRecord(QObject *sender);
};
