#pragma once
// The price the stand-in quotes for an item entered on an order's detail row.
//
// The item is named by its key text: the values of the order module's DetailUseKeyField
// parts ("GoodsNo,ColorNo,SizeNo" for goods), whole numbers joined by ",", one per part;
// any other text is refused. The price comes from, in this order:
//   - the parent order, when one is given (> 0) and the module has a parent module: the
//     parent module's price column of the parent order's first detail row (by SerialNo)
//     with the same key values;
//   - the goods record for goods orders: RetailPrice on the retail modules
//     ("frmRetailOrder", "frmRetailReturnOrder"), SalePrice on the other customer-side
//     modules (a customer field and no supplier field), PurchasePrice on every other one;
//   - the material record's Price for the material orders;
//   - 0 for everything else (processes, accounts), and when the record is missing.
// The partner number is taken but plays no part: the stand-in keeps no partner prices.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <optional>

class TOrderDetailPrice {
public:
    TOrderDetailPrice(const TAccountSetModel &model, TSqliteDatabase &db) : m_model(model), m_db(db) {}

    // Throws EServerError for an unknown order module or a key text that does not fit it.
    TCurrency Price(int32_t moduleNo, qint64 parentOrderNo, const QString &keyText) const;

private:
    std::optional<TCurrency> ParentPrice(const TModuleClass &module, qint64 parentOrderNo, const QStringList &parts,
                                         const QList<qint64> &values) const;
    TCurrency ItemPrice(const TModuleClass &module, const QStringList &parts, const QList<qint64> &values) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
};
