#pragma once
// The seed folder read whole: the column declarations and every table file they name. The
// set checks that the files and the declarations agree (every file declared, every declared
// table present, every column of a file declared for its table, every value readable as its
// column's type, no key given twice), so that whatever loads it may trust it.
#include "appserver/seed/seedschema.h"
#include "appserver/seed/seedtable.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class TSeedSet {
public:
    // Reads "<folder>/schema.tsv" and every "<folder>/<Table>.tsv"; throws ESeedError.
    // With an overlay folder, each "<overlay>/<Table>.tsv" replaces the seed's table of that
    // name whole (another company's data over the same schema); an overlay table the seed
    // does not have, or a schema file in the overlay, is an error.
    static TSeedSet Load(const QString &folder, const QString &overlayFolder = {});
    // The same from tables already in memory (tests): the one named "schema" declares the rest.
    static TSeedSet FromTables(std::vector<TSeedTable> tables);

    const TSeedSchema &Schema() const { return m_schema; }
    const std::vector<TSeedTable> &Tables() const { return m_tables; }
    const TSeedTable *Table(const QString &name) const; // letter case ignored
    // The same for a change made after loading (a stand-in option); the values must stay valid.
    TSeedTable *EditableTable(const QString &name);
    // The declaration of the table a file holds (never null for a table of the set).
    const TSeedTableSchema &SchemaOf(const TSeedTable &table) const;

    // A value of the setting table ("StandInSetting": SettingCode, SettingValue); empty when absent.
    QString Setting(const QString &code) const;

    // A seed value as the SQLite value to store: integers and Booleans as 64-bit integers,
    // decimals, dates and texts as text, pictures decoded from base64. Throws ESeedError for a
    // value that does not fit its type (with file, line and column in the message).
    static QVariant StorageValue(const TSeedDataType &type, const TSeedValue &value);

private:
    TSeedSchema m_schema;
    std::vector<TSeedTable> m_tables;
    QHash<QString, int> m_index;
};

// The folder of the seed tables in a source tree.
QString SeedDataFolder(const QString &sourceDir);
