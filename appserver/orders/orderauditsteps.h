#pragma once
// The approval steps of one order, as the order screen loads them with the order: the rows of
// the module's approval-step table for that order in the order of their serial numbers, with
// the stored columns of the approval-step field list (the display columns the client looks up
// itself). A column the table lacks comes as a typed Null; a module without an approval-step
// table, or no order, gives the columns and no rows, so that a client always replaces the
// steps of the order it showed before.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QByteArray>
#include <QStringList>

// The columns of a field list the server stores: its fields that read no other module.
QStringList StoredFieldListColumns(const TOwnedModuleFieldArray &fields);
// The columns a table holds (lower case); empty when there is no such table.
QStringList HeldTableColumns(TSqliteDatabase &db, const QString &table);
// One order's rows of a table kept beside the orders (steps, records), with the stored columns
// of the field list, a column the table lacks as a typed Null; only the module's rows when the
// table names modules; ordered by those of the columns given that the table holds. A table
// that cannot say its order gives the columns and no rows.
QByteArray OrderSideRowsPacket(TSqliteDatabase &db, const QString &table, const TOwnedModuleFieldArray &fields,
                               int32_t moduleNo, qint64 orderNo, const QStringList &orderBy);

class TOrderAuditSteps {
public:
    TOrderAuditSteps(const TAccountSetModel &model, TSqliteDatabase &db) : m_model(model), m_db(db) {}

    QByteArray Packet(int32_t moduleNo, qint64 orderNo) const;

    // The stored columns of the approval-step field list, in its order.
    static QStringList StoredColumns(const TModuleMetadata &md);

private:
    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
};
