#pragma once
// What an order's audit books besides its stock and its partner's open amount: the balance
// of every money account its rows pay from or into, and the last sale date of the goods a
// sale sends out. Runs inside the audit's transaction, so that it stands or falls with it.
//
//   account balance ("AccountAmount" of the account a row names): each row of an order that
//       moves money adds its amount in the order's money direction (receipts in, payments
//       out); a row that names an account to move the money to (a transfer) gives that
//       account what it takes from its own. An unaudit takes exactly that back.
//   last sale date ("LastSaleDate" of each goods of a sale, an order that sends goods out of
//       stock for a customer's money): an audit moves it on to the order's date unless it is
//       later already. An unaudit of the order that gave the date puts back the latest date
//       of the goods' sales still audited (none when there is none); a later date, set by
//       another sale, stays.
#include "appserver/orders/orderaudit.h"

#include <QString>
#include <vector>

class TOrderBalances {
public:
    TOrderBalances(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp);

    // After the order's audit flag is written: sign 1 for an audit, -1 for an unaudit. The
    // balance changes are noted in the book (so that they are summed with the other changes).
    void Move(const TModuleClass &module, const TStoredRow &master, const std::vector<TStoredRow> &details,
              int sign, TFieldBook &book) const;

    // Whether an audited order of the module is a sale: goods going out of stock for a
    // customer's money (a sales delivery, a retail sale).
    static bool IsSale(const TModuleClass &module);

private:
    void MoveAccounts(const TModuleClass &module, const TStoredRow &master, const std::vector<TStoredRow> &details,
                      int sign, TFieldBook &book) const;
    void MoveLastSaleDates(const TModuleClass &module, const TStoredRow &master,
                           const std::vector<TStoredRow> &details, int sign) const;
    // The latest date (YYYY-MM-DD) of the goods' audited sales; empty when none.
    QString LatestSale(const QVariant &goodsNo) const;
    // The module a field of the module's table refers to by its key, else the one of the code.
    const TModuleClass *Referred(const TModuleClass &module, int tableNo, const QString &keyField,
                                 const char *fallbackCode) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    QString m_stamp;
};
