#pragma once
// Deleting an order, in one transaction. Refused, with nothing removed, when the employee
// lacks the module's delete right (or the module allows no deletion:
// "RightHint_NoOperationRight"), when the order is gone ("SaveHint_DataNotFound"), when it is
// audited ("AuditHint_AlreadyAudited") and when a later order uses it
// ("OrderHint_UsedByAnotherOrder", naming that order's module and number): an order of a
// module that takes its detail rows from this module and whose reference column in this
// order's header holds its number, or an order of a child module whose parent-order column
// holds this order's number. Otherwise the header, its detail rows, its approval steps and
// their records, and the receipts of its saves go.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/queries/modulequery.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QString>

class TWriteFault;

struct TOrderDeleteOutcome {
    qint32 HintNo = 0;
    int32_t UseModuleNo = 0; // the module of the order that uses this one
    QString UsedKeyText;     // that order's number
};

class TOrderDelete {
public:
    TOrderDelete(const TAccountSetModel &model, const TModuleQuery &query, TSqliteDatabase &db,
                 const TServerClock &clock, TWriteFault *fault = nullptr)
        : m_model(model), m_query(query), m_db(db), m_clock(clock), m_fault(fault)
    {
    }

    TOrderDeleteOutcome Delete(int32_t moduleNo, int32_t employeeNo, const QString &orderNoText);

private:
    const TAccountSetModel &m_model;
    const TModuleQuery &m_query;
    TSqliteDatabase &m_db;
    const TServerClock &m_clock;
    TWriteFault *m_fault;
};
