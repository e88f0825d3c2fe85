#pragma once
// Key floors of new records, the parent-chain check of category modules and the copy of a
// manufacture process's time into a row.
#include <QString>
#include <cstdint>

class TAppContext;
class TClientDataSet;
class TRecordSet;
struct TModuleClass;

// The smallest number a new key starts from by the key field's SQL type: 100 for "tinyint",
// 1000 for "smallint", 100000 otherwise.
int64_t GetNewPrimaryKeyFloor(const QString &sqlTypeName);

// Walks from parentNo up the parents ("ParentNo") of the rows (keyed by keyField); a set of
// visited keys ends a loop. 0 when the chain never reaches ownKey; otherwise the hint number
// of "SaveHint_ParentTypeCanNotBeSubTypeOfItself" with the rows positioned on the row whose
// parent is ownKey.
int CheckParentNotDescendant(TAppContext &context, TRecordSet &rows, const QString &keyField, int64_t ownKey,
                             int64_t parentNo);

// The refusal of a material-component row that would make a material contain itself;
// true when the row passes.
bool CheckComponentNotSelfContained(TAppContext &context, const TModuleClass &module, TClientDataSet &row,
                                    QString &errorText);

// The bill-of-materials trees in the shared tree-view dialog, read-only: of a goods item
// (its name at the root) and of a material.
void ShowGoodsComponentTree(TAppContext &context, int goodsNo);
void ShowMaterialComponentTree(TAppContext &context, int materialNo);
// Fills the list screen's structure-button seams.
void InstallComponentTreeSeams();

// Copies the time unit and duration of the manufacture process into the row's fields.
void CopyManufactureProcessTime(TAppContext &context, const TModuleClass &module, int tableNo,
                                TClientDataSet &row, int processNo, int goodsNo);
