#pragma once
// What synchronisation sends for a module since a client's edit stamp: the rows removed
// (their key columns and the second they were removed, from the deletion log) and the rows
// changed (the whole rows, through the module's statement without reference joins). Both
// compare with ">=": a row stamped in the very second of the client's stamp is sent again
// rather than lost, since the client may hold only part of that second. A client asking again
// with the same stamp while nothing was written gets the answer read the last time
// (TSqliteDatabase::KeptRead): the rows of the newest second come back on every order opening.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/queries/modulequery.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QByteArray>
#include <QList>
#include <optional>

class TModuleSync {
public:
    TModuleSync(const TAccountSetModel &model, const TModuleQuery &query) : m_model(model), m_query(query) {}

    // Whether the module's table 1 is a plain table with the module's edit-stamp column.
    bool CanSync(int32_t moduleNo) const;
    // The packets since the stamp (stored form "YYYY-MM-DD HH:MM:SS"); nullopt (Null on the
    // wire) for a module that cannot be synchronised.
    std::optional<QByteArray> RemovedRows(TSqliteDatabase &db, int32_t moduleNo, const QString &stamp) const;
    std::optional<QByteArray> ChangedRows(TSqliteDatabase &db, int32_t moduleNo, const QString &stamp) const;

    // The modules whose changes travel with a module's data, in the order the client lists
    // its stamps: the module itself first when it synchronises itself, then its
    // synchronisation list.
    QList<int32_t> SyncList(int32_t moduleNo, bool withSelf) const;
    // The modules a table refers to that can be synchronised, in the order of the client's
    // batch refresh.
    QList<int32_t> RefTableList(int32_t moduleNo, int32_t tableNo) const;

    // The stamps of a comma list in stored form; EServerError when one is malformed or when
    // the list has not as many stamps as expected.
    static QStringList Stamps(const QString &list, int expected);

private:
    const TAccountSetModel &m_model;
    const TModuleQuery &m_query;
};
