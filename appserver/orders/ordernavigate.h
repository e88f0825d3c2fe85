#pragma once
// The order the navigation buttons of an order screen move to: the first, previous, next or
// last order number of the module's main table, among the orders of an audit state, of one
// creator, and of a further condition the client gives.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/queries/modulequery.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QString>
#include <cstdint>

// What a navigation asks for.
struct TOrderNavigationRequest {
    int32_t ModuleNo = 0;
    // 0 every order, 1 orders not audited (the flag false or Null), 2 audited orders.
    int32_t AuditFlag = 0;
    // 1 the smallest number, 2 the largest below OrderNo, 3 the smallest above it, 4 the largest.
    int32_t NavigateFlag = 1;
    int64_t OrderNo = 0;
    // Above 0: only the orders this employee created.
    int32_t CreatorNo = 0;
    // Empty, or one read-only condition on the main table (alias "a").
    QString OtherWhere;
};

class TOrderNavigation {
public:
    TOrderNavigation(const TAccountSetModel &model, const TModuleQuery &query, TSqliteDatabase &db)
        : m_model(model), m_query(query), m_db(db)
    {
    }

    // The order number to move to, 0 when no order fits. A flag out of its range, a module
    // without a main table or an order key, and a condition that is no sound read-only
    // fragment are refused (EServerError or EAppError, which the client sees as a failed
    // call).
    int64_t OrderNo(const TOrderNavigationRequest &request) const;

    // The Transact-SQL statement that finds the number; empty when no order can fit (an
    // audited order asked of a module without an audit flag, a creator asked of a module
    // that records none).
    QString Statement(const TOrderNavigationRequest &request) const;

private:
    const TAccountSetModel &m_model;
    const TModuleQuery &m_query;
    TSqliteDatabase &m_db;
};
