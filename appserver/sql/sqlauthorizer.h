#pragma once
// Prepares SQL that came (in part) from the client so that it can only read.
//
// While the statement is compiled, SQLite's authorizer sees every action: only
// SELECT, reads of ordinary tables of the allowed databases and calls of a fixed
// list of functions pass; PRAGMA, ATTACH, writes, schema changes, transactions,
// recursive queries, the sqlite_* tables and functions such as load_extension are
// refused, and virtual tables (pragma_*, dbstat, json_each...) are not even found. Each column
// read (and each table read without columns, as in count(*)) can also be checked
// against the names the metadata knows. Exactly one statement is compiled: any
// text after it other than blanks, comments and ";" is refused, so a stacked
// "; drop table" never reaches SQLite.
#include "appserver/sql/sqladapter.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

struct TSqlStatementFinalizer {
    void operator()(sqlite3_stmt *statement) const;
};
using TSqlStatement = std::unique_ptr<sqlite3_stmt, TSqlStatementFinalizer>;

class TSqlAuthorizer {
public:
    // The longest SQL text we compile: the longest the adapter gives.
    static constexpr qsizetype MaxSqlLength = TSqlAdapter::MaxOutputLength;

    struct Options {
        // Called for each table and column the statement reads (column empty when a
        // table is named without reading a column, as in count(*)); false refuses
        // the statement with an error naming the identifier. Unset: every ordinary
        // table of the allowed databases may be read.
        std::function<bool(QStringView table, QStringView column)> isKnownIdentifier;
        // Called for each column the statement reads, by the table and column SQLite reads it
        // from (whatever a union, a CTE, a row value, a subquery or an alias calls it): true
        // makes the statement read NULL there. Unset: every column reads its values.
        std::function<bool(QStringView table, QStringView column)> isHiddenColumn;
        // Called for each table the statement reads (whatever a subquery, a union or a CTE
        // calls it): false refuses the statement with an error naming the table. Unset: every
        // table the other options let through.
        std::function<bool(QStringView table)> isReadableTable;
        // Schemas the statement may read.
        QStringList databases{QStringLiteral("main")};
    };

    TSqlAuthorizer() = default;
    explicit TSqlAuthorizer(Options options);

    // Compiles one read-only statement on db. Throws EAppError with a message
    // naming what was refused (or SQLite's own message). The connection's
    // authorizer is replaced while compiling and cleared afterwards.
    TSqlStatement prepare(sqlite3 *db, const QString &sql) const;

    // Functions a statement may call (lower case); everything else is refused.
    static bool isAllowedFunction(QStringView name);

private:
    Options m_options;
};
