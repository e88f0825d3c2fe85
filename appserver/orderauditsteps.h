#pragma once
// The approval steps of one order, as the order screen loads them with the order: the rows of
// the module's approval-step table for that order in the order of their serial numbers, with
// the stored columns of the approval-step field list (the display columns the client looks up
// itself). A column the table lacks comes as a typed Null; a module without an approval-step
// table, or no order, gives the columns and no rows, so that a client always replaces the
// steps of the order it showed before.
#include "appserver/accountsetmodel.h"
#include "appserver/sqlitedatabase.h"

#include <QByteArray>
#include <QStringList>

class TOrderAuditSteps {
public:
    TOrderAuditSteps(const TAccountSetModel &model, TSqliteDatabase &db) : m_model(model), m_db(db) {}

    QByteArray Packet(int32_t moduleNo, qint64 orderNo) const;

    // The stored columns of the approval-step field list, in its order.
    static QStringList StoredColumns(const TModuleMetadata &md);

private:
    // The columns the database's table holds (lower case); empty when it has no such table.
    QStringList TableColumns(const QString &table) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
};
