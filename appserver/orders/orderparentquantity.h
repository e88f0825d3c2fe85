#pragma once
// How much of its parent order a child order may take. A child (a delivery of a sale order, a
// return of a receipt) names its parent in its header; the children of one module share the
// parent's rows between them: of each item (the child module's detail key fields) the parent's
// quantity, its rows summed, less what the module's other audited children of that parent
// hold is what is left for this one. Children of the parent's other modules that move stock the
// same way on the same items share it too: a manufacture order's quality-passed and rejected
// receipts together make what it was to make. A saved child takes nothing until it is audited, and an
// unaudited one (and so a deleted one) has given its quantity back.
//
// A child module that keeps its orders in its parent's own table (the receiving half of a
// transfer) is the second half of the same order: it shares with nobody.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include "platform/dataset/fieldtype.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

struct TAuditOutcome;

// Quantities summed per item: the items' key texts (the key values joined with ",") in the
// order they first appear, their key values and their sums.
struct TItemQuantities {
    QStringList Items;
    QHash<QString, QVariantList> Keys;
    QHash<QString, TCurrency> Sums;

    void Add(const QString &item, const QVariantList &key, TCurrency quantity);
};

// The detail quantities of an order of the module summed per item of the key fields (a key
// column the detail lacks reads Null). EServerError when the module has no detail quantities.
TItemQuantities OrderQuantitiesPerItem(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo,
                                       qint64 orderNo, const QStringList &keys);

// What the parent order has left for a child order: the parent's quantities per item less
// those of the other audited orders of that parent, of the child module and of the modules
// sharing the parent with it (never below 0); items the
// others hold and the parent lacks are left 0. Nullopt when the parent module is not the child
// module's parent, or the child module names no parent in a table of its own.
std::optional<TItemQuantities> ParentQuantitiesLeft(const TAccountSetModel &model, TSqliteDatabase &db,
                                                    int32_t moduleNo, qint64 orderNo, int32_t parentModuleNo,
                                                    qint64 parentOrderNo, const QStringList &keys);

// Before an audit: refuses an order holding more of an item than its parent order has left for
// it, unless its module allows more than the parent's quantity. The refusal is "FieldIsNotEnough"
// naming the parent module, the parent order's number and its quantity field; answers whether
// it refused (the outcome then holds the refusal).
bool RefuseAboveParentQuantity(const TAccountSetModel &model, TSqliteDatabase &db, const TModuleClass &module,
                               qint64 orderNo, TAuditOutcome &outcome);
