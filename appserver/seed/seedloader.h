#pragma once
// Loads seed tables into an SQLite database: each table is created when missing (typed with
// its declared SQL types, keyed by its declared key), a table that exists gains the declared
// columns it lacks, and the rows are inserted, all in one transaction: either every table of
// the chosen kinds is loaded or the database is left as it was.
#include "appserver/seed/seedset.h"

#include <QList>

struct sqlite3;

struct TSeedLoadResult {
    int Tables = 0;
    qint64 Rows = 0;
};

class TSeedLoader {
public:
    explicit TSeedLoader(const TSeedSet &seed) : m_seed(seed) {}

    // The tables of the given kinds (the setting table is never a database table). Throws
    // ESeedError naming the table file and line of a row SQLite refuses.
    TSeedLoadResult Load(sqlite3 *db, const QList<TSeedTableKind> &kinds) const;
    // Only the tables and columns, without rows.
    void CreateTables(sqlite3 *db, const QList<TSeedTableKind> &kinds) const;

    // The kinds an account-set database holds: its business data, the shipped system
    // tables (its select statements join them) and the typed-null helper tables.
    static QList<TSeedTableKind> AccountSetKinds()
    {
        return {TSeedTableKind::System, TSeedTableKind::Business, TSeedTableKind::Helper};
    }

private:
    void CreateTable(sqlite3 *db, const TSeedTableSchema &table) const;
    qint64 InsertRows(sqlite3 *db, const TSeedTable &table) const;

    const TSeedSet &m_seed;
};
