#pragma once
// The databases of the account sets: made when an account set is created, opened on first
// use by code and kept open. Opening brings a database up to the schema of the metadata
// (missing tables and columns are added, nothing is dropped), so a database made before a
// field existed can be read with the statements composed now; passwords a database made
// before they were hashed still holds as typed are hashed then.
#include "appserver/accountsetregistry.h"
#include "appserver/sqlitedatabase.h"

#include <map>
#include <memory>

class TAccountSetModel;
class TSeedSet;
class TServerClock;

class TAccountSetStore {
public:
    // What a new account set holds besides its tables.
    enum class TContent {
        Empty, // the system tables, the helper tables and the system employee
        Demo,  // everything the seed holds: the demo company's data
    };

    // seed may be null: new account sets then get only the tables and the system employee.
    TAccountSetStore(TAccountSetRegistry &registry, const TAccountSetModel &model, const TSeedSet *seed,
                     const TServerClock &clock);

    // The database of the account set with this code; EServerError for a code no account set has.
    TSqliteDatabase &Database(qint64 code);
    // Makes the database file of a new account set (replacing any file left under that
    // code); the file is removed again when making it fails.
    void CreateDatabase(qint64 code, TContent content);

private:
    void AddSystemEmployee(TSqliteDatabase &db) const;

    TAccountSetRegistry &m_registry;
    const TAccountSetModel &m_model;
    const TSeedSet *m_seed;
    const TServerClock &m_clock;
    std::map<qint64, std::unique_ptr<TSqliteDatabase>> m_open;
};
