#pragma once
// Key floors of new records, the parent-chain check of category modules, the bill of
// materials (the merged component relation, the self-containment check and the component
// trees) and the copy of a manufacture process's time into a row.
#include <QObject>
#include <QString>
#include <cstdint>

class QTreeWidget;
class TAppContext;
class TClientDataSet;
class TRecordSet;
struct TModuleClass;

// What a node of a record tree carries: the record's key, code and name. Tree nodes own it
// (a QObject so that the shared tree view frees it with its node).
class TBaseDataProperty final : public QObject {
public:
    int No = 0;
    QString Code;
    QString Name;
};

// The current row's key (the module's first key field), code and name.
TBaseDataProperty *CreateBaseDataProperty(const TModuleClass &module, const TClientDataSet &dataSet);

// The smallest number a new key starts from by the key field's SQL type: 100 for "tinyint",
// 1000 for "smallint", 100000 otherwise.
int64_t GetNewPrimaryKeyFloor(const QString &sqlTypeName);

// Walks from parentNo up the parents ("ParentNo") of the rows (keyed by keyField); a set of
// visited keys ends a loop. 0 when the chain never reaches ownKey; otherwise the hint number
// of "SaveHint_ParentTypeCanNotBeSubTypeOfItself" with the rows positioned on the row whose
// parent is ownKey.
int CheckParentNotDescendant(TAppContext &context, TRecordSet &rows, const QString &keyField, int64_t ownKey,
                             int64_t parentNo);

// The merged component relation: the fields "MaterialNo" (the made material, or a goods
// number negated), "ComponentNo" and "Quantity". The rows of the own-made components, then
// those of the outsourced ones, each table synced first; true when it has rows.
bool LoadMaterialComponentList(TAppContext &context, TClientDataSet &target);
// Whether the target material is reached from the material through the relation's rows
// (the material's components, their components, ...). Each material is walked once, so a
// loop stored elsewhere in the relation ends the walk.
bool IsMaterialReachable(const TClientDataSet &componentList, int fromMaterialNo, int targetMaterialNo);
// The refusal of a material-component row that would make a material contain itself: a
// row whose component is its parent, or whose component already contains the parent. On
// refusal the text is shown in a hint box, then the component's tree, and the text is
// handed back for the save's error box; true when the row passes.
bool CheckComponentNotSelfContained(TAppContext &context, const TModuleClass &module, TClientDataSet &row,
                                    QString &errorText);
// Fills the tree, breadth first, with the components of the root (its name at the top), one
// node per relation row: "code | name * quantity   (source type)". A material already among
// a node's ancestors is shown but not expanded again; a component missing from the
// material cache ends the build where it got to.
void BuildMaterialComponentTree(TAppContext &context, int rootNo, const TClientDataSet &componentList,
                                QTreeWidget &tree);

// The bill-of-materials trees in the shared tree-view dialog, read-only: of a goods item
// (its name at the root) and of a material.
void ShowGoodsComponentTree(TAppContext &context, int goodsNo);
void ShowMaterialComponentTree(TAppContext &context, int materialNo);
// Fills the list screen's structure-button seams.
void InstallComponentTreeSeams();

// Copies the time unit and duration of the manufacture process into the row's fields.
void CopyManufactureProcessTime(TAppContext &context, const TModuleClass &module, int tableNo,
                                TClientDataSet &row, int processNo, int goodsNo);
