#pragma once
// The main table of an order module as the order methods read it: the table, its order-number
// column and the module's fixed condition. The statements are composed in Transact-SQL over
// alias "a" and run through the module query (adapted, read-only, identifiers checked,
// within the time limit).
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/queries/modulequery.h"
#include "appserver/sql/sqlitedatabase.h"

#include "platform/dataset/fieldtype.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A stored number as money: integers, floats and number texts; nullopt for Null and for
// anything else.
std::optional<TCurrency> StoredCurrency(const TSqliteStatement &row, int column);

class TOrderTable {
public:
    // EServerError for a module that is no order module or has no table of orders.
    TOrderTable(const TAccountSetModel &model, const TModuleQuery &query, TSqliteDatabase &db,
                int32_t moduleNo);

    const TModuleClass &Module() const { return m_module; }
    // "a.[Column]" of the order number.
    QString KeyColumn() const { return Column(m_key); }
    // Whether the table stores the column (letter case ignored); false for an empty name.
    bool Has(const QString &column) const;
    // "a.[Column]".
    static QString Column(const QString &name);
    // The statement "select <list> from [Table] a" with the fixed condition and the given ones
    // ANDed, then " order by <orderBy>" when given; each condition is sound Transact-SQL of the
    // server's own making.
    QString Select(const QString &list, QStringList conditions, const QString &orderBy = {}) const;
    // Runs a statement of Select, calling `row` for each row until it answers false.
    void Run(const QString &tsql, const std::function<bool(const TSqliteStatement &)> &row) const;

private:
    const TModuleClass &m_module;
    const TModuleQuery &m_query;
    TSqliteDatabase &m_db;
    const TSchemaTable *m_table = nullptr;
    QString m_key;
    QString m_fixedCondition;
};

// Another order of the table's module with the given business year and month than orderNo:
// the smallest such number, 0 when there is none.
qint64 AnotherOrderOfYearMonth(const TOrderTable &orders, qint32 year, qint32 month, qint64 orderNo);
