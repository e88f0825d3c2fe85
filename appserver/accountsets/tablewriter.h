#pragma once
// Writes rows of one account-set table the way every data method must: each inserted or
// updated row gets the server's stamp in "EditDate" (and a new row its "CreateDate" when
// it has none), each deleted row leaves its key and the second of its removal in the
// deletion log, so that synchronisation can report removed and changed rows. Rows are
// addressed by their locator columns: the primary key, else "OrderNo" and "SerialNo",
// else every column.
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

// Column values by column name, in the order given.
using TColumnValues = std::vector<std::pair<QString, QVariant>>;

// The value of the column (names compare without case); null when the column is absent.
const QVariant *ValueOf(const TColumnValues &values, QStringView column);
// Replaces the column's value, or appends the column.
void SetValue(TColumnValues &values, const QString &column, const QVariant &value);

class TTableWriter {
public:
    TTableWriter(TSqliteDatabase &db, const TSchemaTable &table, QString stamp);

    const TSchemaTable &Table() const { return m_table; }
    // The columns that identify a row of the table.
    static QStringList LocatorColumns(const TSchemaTable &table);
    const QStringList &Locator() const { return m_locator; }

    // The stored values of the row with these locator values (in locator order), by column
    // name; nullopt when no row has them.
    std::optional<TColumnValues> Find(const QVariantList &locator) const;
    // Inserts a row of the given columns (other columns of the table are left NULL).
    void Insert(const TColumnValues &values);
    // Inserts the row unless a row with its locator values exists; true when inserted.
    bool InsertIfMissing(const TColumnValues &values);
    // Updates the given columns of the row; false when no row has the locator values.
    bool Update(const QVariantList &locator, const TColumnValues &values);
    // Deletes the row and logs it; false when no row has the locator values.
    bool Delete(const QVariantList &locator);
    // The next free number of a single integer key: one above the highest in the table and
    // in its deletion log, so a removed key is never handed out again.
    qint64 NextKey() const;

    // The stored value of a locator value given as text (key texts are joined with ","):
    // integers for integer columns, the text otherwise.
    QVariant LocatorValue(int part, const QString &text) const;
    // Values of a key text; nullopt when it has not as many parts as the locator.
    std::optional<QVariantList> LocatorValues(const QString &keyText) const;
    static QString KeyText(const QVariantList &values);

private:
    QString LocatorCondition() const;

    TSqliteDatabase &m_db;
    const TSchemaTable &m_table;
    QString m_stamp;
    QStringList m_locator;
};
