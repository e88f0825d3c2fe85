#pragma once
// The orders waiting for one employee's approval: an order's approval steps are approved in
// the order of their serial numbers, so the step whose turn it is is the order's first step
// not yet approved, and the order waits for that step's auditor.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QByteArray>

class TPendingAuditSteps {
public:
    TPendingAuditSteps(const TAccountSetModel &model, TSqliteDatabase &db) : m_model(model), m_db(db) {}

    // One row per order whose pending step belongs to the employee: "ModuleNo", "OrderNo",
    // "OrderDate", "SerialNo", "AuditorNo", "AuditProcedureTypeNo" and "Remark" of that step.
    // Steps of orders that no longer exist are left out. The names of the module and of the
    // step's type are display columns the client looks up itself.
    QByteArray Packet(int32_t employeeNo) const;

    // The table of the approval steps kept beside the orders.
    static constexpr const char *StepTable = "OrderAuditProcedure";

private:
    // The piece of the statement reading the pending steps of one order module; empty when
    // the module's table cannot say the order's date.
    QString ModuleSelect(int32_t moduleNo) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
};
