#pragma once
// The column declarations of the seed tables ("schema.tsv" in the seed folder): one row per
// column with its table, the table's kind and module, the column's SQL data type (the data
// type codes of the field data-type table, such as "int", "numeric(18,2)", "nvarchar(3072)",
// plus "image" for pictures and "ntext" for long texts) and its place in the primary key.
#include "appserver/seed/seedtable.h"
#include "platform/dataset/fieldtype.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

enum class TSeedTableKind {
    System,   // shipped with the program, the same for every account set
    Business, // the data of one account set
    Helper,   // the typed-null tables the client's statements join
    Setting,  // settings of the stand-in server, not a table of the account set
};

struct TSeedColumn {
    QString Name;
    QString DataType; // as declared, lower case
    int KeyOrder = 0; // 1-based place in the primary key, 0 when not a key column
};

struct TSeedTableSchema {
    QString Name;
    TSeedTableKind Kind = TSeedTableKind::Business;
    QString ModuleCode; // the module whose table it is; empty for tables of no module
    std::vector<TSeedColumn> Columns;

    const TSeedColumn *Column(const QString &name) const; // letter case ignored; null when absent
    QStringList KeyColumns() const;                       // in key order
};

// What a declared data type means for storage and for data packets.
struct TSeedDataType {
    enum class TClass { Integer, Boolean, Decimal, Date, DateTime, Text, Blob };
    TClass Class = TClass::Text;
    TFieldType FieldType = TFieldType::WideString; // field type of a data packet column
    int Size = 0;                                  // characters of a text, decimals of a number
    int Precision = 0;                             // digits of a number
};

class TSeedSchema {
public:
    // Reads the declaration table; throws ESeedError for an unknown kind or data type, a
    // column declared twice or a key order that is not 1..n.
    static TSeedSchema FromTable(const TSeedTable &table);

    const std::vector<TSeedTableSchema> &Tables() const { return m_tables; }
    const TSeedTableSchema *Table(const QString &name) const; // letter case ignored
    const TSeedTableSchema *TableOfModule(const QString &moduleCode) const;

    // The meaning of a data type code; throws ESeedError for an unknown one.
    static TSeedDataType DataType(const QString &code);
    static bool IsKnownDataType(const QString &code);
    static QString KindName(TSeedTableKind kind);

    // "create table if not exists ..." for SQLite: every column typed with its declared SQL
    // type (so that the declaration can be read back), the key as a primary key constraint.
    static QString CreateTableSql(const TSeedTableSchema &table);

private:
    std::vector<TSeedTableSchema> m_tables;
    QHash<QString, int> m_index;       // lower-case name -> position
    QHash<QString, int> m_moduleIndex; // module code -> position of its first table
};
