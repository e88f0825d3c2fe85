#pragma once
// Whether a base-data record is used, and its deletion. A record is used by every row of
// another table whose reference columns (a field's key columns naming the record's module)
// hold its key. Rows of a table whose own primary key contains those columns are not uses
// but the record's own sub-rows (the SKUs and mappings of goods, the rights of an employee):
// they go with the record, unless they are used themselves, which then keeps the record.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// The first record found that uses another: its module and its key text.
struct TDataUse {
    int32_t ModuleNo = 0;
    QString KeyText;
};

class TDataUsage {
public:
    TDataUsage(const TAccountSetModel &model, TSqliteDatabase &db) : m_model(model), m_db(db) {}

    // The key values of a module record from its key text (key columns joined with ",");
    // nullopt when the module has no keyed table or the text has not as many parts.
    std::optional<QVariantList> KeyValues(int32_t moduleNo, const QString &keyText) const;

    std::optional<TDataUse> FindUse(int32_t moduleNo, const QVariantList &keyValues) const;
    // Deletes the record and its sub-rows, logging each removal with the stamp; a use keeps
    // everything and is returned. deleted tells whether the record existed.
    std::optional<TDataUse> Delete(int32_t moduleNo, const QVariantList &keyValues, const QString &stamp,
                                   bool &deleted) const;

private:
    struct TReference {
        int32_t ModuleNo = 0; // the module whose field refers
        int32_t TableNo = 0;
        const TSchemaTable *Table = nullptr;
        QStringList Columns;  // paired with the referenced key columns, in order
        bool SubRows = false; // the columns are part of the table's primary key
    };
    std::vector<TReference> References(int32_t moduleNo) const;
    std::optional<TDataUse> FindUse(int32_t moduleNo, const QVariantList &keyValues, int depth) const;
    void DeleteSubRows(int32_t moduleNo, const QVariantList &keyValues, const QString &stamp, int depth) const;
    std::vector<QVariantList> Rows(const TReference &ref, const QStringList &columns, const QVariantList &keyValues,
                                   const TSchemaTable *ownTable, const QVariantList &ownKey, int limit) const;
    // The module whose table 1 a table is; 0 when none.
    int32_t ModuleOfTable(const TSchemaTable &table) const;

    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
};
