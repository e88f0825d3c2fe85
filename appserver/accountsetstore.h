#pragma once
// The databases of the account sets: opened on first use by code and kept open,
// created from the account-set schema when an account set is made.
#include "appserver/accountsetregistry.h"
#include "appserver/sqlitedatabase.h"

#include <map>
#include <memory>

class TAccountSetStore {
public:
    static QString BuiltInSchema() { return QStringLiteral(":/appserver/accountset.sql"); }

    TAccountSetStore(TAccountSetRegistry &registry, QString schemaPath = BuiltInSchema());

    // The database of the account set with this code; EServerError for a code no account set has.
    TSqliteDatabase &Database(qint64 code);
    // Makes the database file of a new account set from the schema.
    void CreateDatabase(qint64 code);

private:
    TAccountSetRegistry &m_registry;
    QString m_schemaPath;
    std::map<qint64, std::unique_ptr<TSqliteDatabase>> m_open;
};
