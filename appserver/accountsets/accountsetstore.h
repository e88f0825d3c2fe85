#pragma once
// The databases of the account sets: made when an account set is created, opened on first
// use by code and kept open. Opening brings a database up to the schema of the metadata
// (missing tables and columns are added, nothing is dropped), so a database made before a
// field existed can be read with the statements composed now; passwords a database made
// before they were hashed still holds as typed are hashed then.
//
// Each account set has one connection that writes, used by one call at a time. A call that
// only reads gets, while a TReadingScope lives on its thread, read-only connections of that
// thread's own (opened on first use, closed when the thread ends): the reading calls of many
// clients then run side by side, each on the last committed state (the databases keep a
// write-ahead log), beside the call that writes.
#include "appserver/accountsets/accountsetregistry.h"
#include "appserver/sql/sqlitedatabase.h"

#include <map>
#include <memory>
#include <mutex>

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

    // The database of the account set with this code; EServerError for a code no account set
    // has. Inside a TReadingScope: this thread's read-only connection to it.
    TSqliteDatabase &Database(qint64 code);

    // While it lives, Database() on this thread answers read-only connections of the thread.
    class TReadingScope {
    public:
        explicit TReadingScope(const TAccountSetStore &store);
        ~TReadingScope();
        TReadingScope(const TReadingScope &) = delete;
        TReadingScope &operator=(const TReadingScope &) = delete;

    private:
        const TAccountSetStore *m_before;
    };
    // Makes the database file of a new account set (replacing any file left under that
    // code); the file is removed again when making it fails.
    void CreateDatabase(qint64 code, TContent content);

private:
    void AddSystemEmployee(TSqliteDatabase &db) const;
    // The writing connection, opened (and brought up to the schema) on first use; with the
    // number of times the file under that code was made anew.
    TSqliteDatabase &Writer(qint64 code, quint64 *made = nullptr);

    TAccountSetRegistry &m_registry;
    const TAccountSetModel &m_model;
    const TSeedSet *m_seed;
    const TServerClock &m_clock;
    std::map<qint64, std::unique_ptr<TSqliteDatabase>> m_open;
    std::map<qint64, quint64> m_made; // CreateDatabase calls by code: a reader of an older file is opened anew
    std::mutex m_openLock;            // guards m_open and m_made
    // Tells this store's connections in a thread's cache from those of an earlier store.
    const quint64 m_id;
};
