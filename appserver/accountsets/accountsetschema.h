#pragma once
// The tables of an account set as the module metadata defines them: for every module table
// with a plain table name, the columns its fields store (plain fields with their data type,
// the key columns of reference fields), the primary key of table 1, and for every business
// table an "EditDate" that the server stamps. Two tables of the server's own sit beside
// them and are never readable by clients: the deletion log (the keys of removed rows with
// the second they were removed, for synchronisation) and the operation log.
//
// The schema is also the list of identifiers a client's SQL may read: a table or column it
// does not hold is refused.
#include "metadata/core/modulemetadata.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class TSqliteDatabase;

struct TSchemaColumn {
    QString Name;
    QString DataType; // the metadata's data type code ("int", "numeric(18,2)"...); may be empty
};

struct TSchemaTable {
    QString Name;
    std::vector<TSchemaColumn> Columns;
    QStringList KeyColumns;    // the primary key; empty for tables keyed by nothing (details)
    QList<int32_t> ModuleNos;  // the modules whose table it is, in registry order
    bool Business = false;     // a table of a module numbered above 9999
    bool Helper = false;       // one of the typed-null tables the statements join
    QStringList UniqueColumns; // columns of a module's unique fields, whose saves look for a clash ignoring case

    const TSchemaColumn *Column(QStringView name) const; // letter case ignored
};

class TAccountSetSchema {
public:
    // Server tables: never module tables, never readable by a client.
    static QString DeletionLogTable() { return QStringLiteral("ServerDeletionLog"); }
    static QString OperationLogTable() { return QStringLiteral("ServerOperationLog"); }
    // Key columns a deletion-log row can hold.
    static constexpr int MaxKeyColumns = 8;
    static QString EditDateColumn() { return QStringLiteral("EditDate"); }

    explicit TAccountSetSchema(const TModuleMetadata &md);

    const std::vector<TSchemaTable> &Tables() const { return m_tables; }
    const TSchemaTable *Table(QStringView name) const; // letter case ignored
    // The plain table of (module, table number); null when it has none.
    const TSchemaTable *TableOf(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo) const;

    // Makes the tables in the database: missing tables are created, missing columns added,
    // nothing dropped or retyped; the server's two log tables are made too.
    void Apply(TSqliteDatabase &db) const;
    // The rows of the integer and check-box helper tables that are missing (one row per
    // integer from -1 to 1000, the check-box values 0 and 1).
    static void FillHelperRows(TSqliteDatabase &db);
    // Adds one column to a table of the schema when the database lacks it; false when it
    // was there already.
    static bool AddColumn(TSqliteDatabase &db, const QString &table, const TSchemaColumn &column);

    // Whether a client statement may read this table and column (column empty: the table
    // alone, as in count(*)). Letter case ignored. Every column of a system table may be
    // read (clients hold those tables anyway); a business table only through the columns
    // the metadata defines.
    bool IsKnown(QStringView table, QStringView column) const;

    static QString Quoted(const QString &identifier);

private:
    void AddModuleTables(const TModuleMetadata &md, bool reports);
    void AddHelperTables(const TModuleMetadata &md);
    TSchemaTable &TableNamed(const QString &name);

    std::vector<TSchemaTable> m_tables;
    QHash<QString, int> m_index; // lower-case name -> position
};
