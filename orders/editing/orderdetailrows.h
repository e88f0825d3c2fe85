#pragma once
// Pieces of the detail-row commands of the order screen that stand on their own: the
// condition that selects a chosen parent order's unfinished rows, and the loader those rows
// go through.
#include <QString>
#include <functional>

class TfrmBaseOrder;
struct TModuleClass;

// The rows of parent order `orderNo` whose finish flag is not set; for modules that hold one
// item per order also only that item (the first part of `keyValues`, matched against the
// first part of the module's DetailUseKeyField). Every value enters as an SQL literal.
QString ParentOrderRowsCondition(const TModuleClass &module, const TModuleClass &parentModule, const QString &orderNo,
                                 const QString &keyValues);

// Loads a parent order's unfinished rows into the screen's detail; by default
// LoadParentOrderUnfinishedDetail. Replaceable, so that what a choice asks for can be seen.
using TParentOrderRowsLoader =
    std::function<void(TfrmBaseOrder &screen, int parentModuleNo, const QString &rowCondition)>;
TParentOrderRowsLoader &ParentOrderRowsLoader();
