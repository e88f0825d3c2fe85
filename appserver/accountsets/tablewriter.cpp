/*
 * Writes rows of one schema table through prepared SQLite statements, finding each row by the
 * locator columns fixed at construction. Every statement binds its values by position in the same
 * order as the placeholders built from the locator and the column lists. Insert and Update take
 * the stamp given to the constructor for the EditDate and CreateDate columns, and Delete writes
 * that stamp into the deletion log. NextKey reads both the table and that log, so numbers go on
 * rising after deletions. The free helpers ValueOf and SetValue look up and change name/value
 * lists, ignoring case.
 */
#include "appserver/accountsets/tablewriter.h"

#include "appserver/sql/sqlitepacket.h"
#include "platform/rpc/rpcerrors.h"

namespace {

// Maps the SQLite storage class of the column in the current row to a QVariant: 64-bit integer,
// double, text or bytes. NULL gives a null QVariant.
QVariant StoredValueAt(const TSqliteStatement &st, int c)
{
    switch (st.Type(c)) {
    case TSqliteType::Integer:
        return QVariant(st.Int64(c));
    case TSqliteType::Float:
        return QVariant(st.Double(c));
    case TSqliteType::Text:
        return QVariant(st.Text(c));
    case TSqliteType::Blob:
        return QVariant(st.Bytes(c));
    case TSqliteType::Null:
        break;
    }
    return QVariant();
}

// True when the declared SQL type maps to Integer, Largeint or Smallint. Only these types make
// LocatorValue read key text as a number.
bool IsIntegerType(const QString &dataType)
{
    return SqlitePacket::FieldSpecOf(dataType).Type == TFieldType::Integer ||
           SqlitePacket::FieldSpecOf(dataType).Type == TFieldType::Largeint ||
           SqlitePacket::FieldSpecOf(dataType).Type == TFieldType::Smallint;
}

} // namespace

// The writer keeps references to the database and the schema table, so both must outlive it. The
// locator is worked out once here.
TTableWriter::TTableWriter(TSqliteDatabase &db, const TSchemaTable &table, QString stamp)
    : m_db(db), m_table(table), m_stamp(std::move(stamp)), m_locator(LocatorColumns(table))
{
}

// A table with a primary key uses that key. A table without one but with OrderNo and SerialNo uses
// those two, in the schema's spelling. Any other table uses every column, in schema order.
QStringList TTableWriter::LocatorColumns(const TSchemaTable &table)
{
    if (!table.KeyColumns.isEmpty())
        return table.KeyColumns;
    if (table.Column(u"OrderNo") && table.Column(u"SerialNo"))
        return {table.Column(u"OrderNo")->Name, table.Column(u"SerialNo")->Name};
    QStringList all;
    for (const TSchemaColumn &c : table.Columns)
        all << c.Name;
    return all;
}

// Uses IS rather than =, which in SQLite also matches when both sides are NULL, so a row with a
// NULL locator column can still be found. The placeholders follow the order of m_locator.
QString TTableWriter::LocatorCondition() const
{
    QStringList parts;
    for (const QString &c : m_locator)
        parts << TAccountSetSchema::Quoted(c) + QStringLiteral(" is ?");
    return parts.join(QStringLiteral(" and "));
}

// Example: the values 12, null and "A" become "12,,A", because a null value becomes an empty part.
QString TTableWriter::KeyText(const QVariantList &values)
{
    QStringList parts;
    for (const QVariant &v : values)
        parts << (v.isNull() ? QString() : v.toString());
    return parts.join(u',');
}

// A part outside the locator looks up an empty column name. For an integer column, " 12 " becomes
// the number 12 and so matches a stored integer; text that is not a number is kept as text.
QVariant TTableWriter::LocatorValue(int part, const QString &text) const
{
    const TSchemaColumn *column = m_table.Column(m_locator.value(part));
    if (column && IsIntegerType(column->DataType)) {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(text);
    }
    return QVariant(text);
}

// Splits on every comma, so a key text must hold exactly one comma fewer than the locator has
// columns.
std::optional<QVariantList> TTableWriter::LocatorValues(const QString &keyText) const
{
    const QStringList parts = keyText.split(u',');
    if (parts.size() != m_locator.size())
        return std::nullopt;
    QVariantList values;
    for (int i = 0; i < parts.size(); ++i)
        values << LocatorValue(i, parts[i]);
    return values;
}

// Returns only the first matching row, with every stored column under the name SQLite reports, in
// table order.
std::optional<TColumnValues> TTableWriter::Find(const QVariantList &locator) const
{
    TSqliteStatement st = m_db.Prepare(QStringLiteral("select * from %1 where %2 limit 1")
                                           .arg(TAccountSetSchema::Quoted(m_table.Name), LocatorCondition()));
    for (int i = 0; i < locator.size(); ++i)
        st.Bind(i + 1, locator[i]);
    if (!st.Step())
        return std::nullopt;
    TColumnValues row;
    for (int c = 0; c < st.ColumnCount(); ++c)
        row.emplace_back(st.ColumnName(c), StoredValueAt(st, c));
    return row;
}

// A caller's EditDate is always dropped and, when the table has that column, replaced by the
// stamp. A CreateDate is kept when given and not null; otherwise the stamp is used. Example: ID 5
// with a null CreateDate, on a table with both date columns, inserts ID 5 plus the stamp in both
// CreateDate and EditDate.
void TTableWriter::Insert(const TColumnValues &values)
{
    TColumnValues all;
    bool hasCreateDate = false;
    for (const auto &[name, value] : values) {
        if (name.compare(TAccountSetSchema::EditDateColumn(), Qt::CaseInsensitive) == 0)
            continue;
        if (name.compare(u"CreateDate", Qt::CaseInsensitive) == 0) {
            if (value.isNull())
                continue;
            hasCreateDate = true;
        }
        all.emplace_back(name, value);
    }
    // Uses the schema's spelling of the column, and a table without CreateDate gets none.
    if (!hasCreateDate && m_table.Column(u"CreateDate"))
        all.emplace_back(m_table.Column(u"CreateDate")->Name, m_stamp);
    if (m_table.Column(TAccountSetSchema::EditDateColumn()))
        all.emplace_back(TAccountSetSchema::EditDateColumn(), m_stamp);
    QStringList names, marks;
    for (const auto &[name, value] : all) {
        names << TAccountSetSchema::Quoted(name);
        marks << QStringLiteral("?");
    }
    TSqliteStatement st = m_db.Prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                           .arg(TAccountSetSchema::Quoted(m_table.Name), names.join(u','),
                                                marks.join(u',')));
    for (int i = 0; i < int(all.size()); ++i)
        st.Bind(i + 1, all[size_t(i)].second);
    st.Step();
}

// Locator values are taken from the given columns ignoring case, and the last match wins. A
// locator column that is not given is searched for as NULL.
bool TTableWriter::InsertIfMissing(const TColumnValues &values)
{
    QVariantList locator;
    for (const QString &c : m_locator) {
        QVariant value;
        for (const auto &[name, v] : values) {
            if (name.compare(c, Qt::CaseInsensitive) == 0)
                value = v;
        }
        locator << value;
    }
    if (Find(locator))
        return false;
    Insert(values);
    return true;
}

// A CreateDate or EditDate given by the caller is never written; EditDate gets the stamp when the
// table has it. The set values are bound first, then the locator values, matching the placeholder
// order of the statement.
bool TTableWriter::Update(const QVariantList &locator, const TColumnValues &values)
{
    QStringList sets;
    QVariantList bound;
    for (const auto &[name, value] : values) {
        if (name.compare(TAccountSetSchema::EditDateColumn(), Qt::CaseInsensitive) == 0 ||
            name.compare(u"CreateDate", Qt::CaseInsensitive) == 0)
            continue;
        sets << TAccountSetSchema::Quoted(name) + QStringLiteral(" = ?");
        bound << value;
    }
    if (m_table.Column(TAccountSetSchema::EditDateColumn())) {
        sets << TAccountSetSchema::Quoted(TAccountSetSchema::EditDateColumn()) + QStringLiteral(" = ?");
        bound << m_stamp;
    }
    // With nothing to set, no statement runs and the result only says whether the row exists.
    if (sets.isEmpty())
        return Find(locator).has_value();
    TSqliteStatement st = m_db.Prepare(QStringLiteral("update %1 set %2 where %3")
                                           .arg(TAccountSetSchema::Quoted(m_table.Name), sets.join(u','),
                                                LocatorCondition()));
    int position = 1;
    for (const QVariant &v : bound)
        st.Bind(position++, v);
    for (const QVariant &v : locator)
        st.Bind(position++, v);
    st.Step();
    // Read right after the step so that it reflects this update; 0 means no row had the locator
    // values.
    return m_db.Changes() > 0;
}

// Removes every row that matches the locator, then writes one deletion-log row: the table name,
// EditDate holding the stamp, and Key1 to KeyN from the locator values in key order. A table
// without a key, or with more key columns than MaxKeyColumns, is deleted without a log row.
bool TTableWriter::Delete(const QVariantList &locator)
{
    TSqliteStatement st = m_db.Prepare(
        QStringLiteral("delete from %1 where %2").arg(TAccountSetSchema::Quoted(m_table.Name), LocatorCondition()));
    for (int i = 0; i < locator.size(); ++i)
        st.Bind(i + 1, locator[i]);
    st.Step();
    if (m_db.Changes() == 0)
        return false;
    if (!m_table.KeyColumns.isEmpty() && m_table.KeyColumns.size() <= TAccountSetSchema::MaxKeyColumns) {
        QStringList names{QStringLiteral("TableName"), QStringLiteral("EditDate")};
        QVariantList values{m_table.Name, m_stamp};
        for (int i = 0; i < m_table.KeyColumns.size(); ++i) {
            names << QStringLiteral("Key%1").arg(i + 1);
            values << locator.value(i);
        }
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        TSqliteStatement log = m_db.Prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                                .arg(TAccountSetSchema::Quoted(TAccountSetSchema::DeletionLogTable()),
                                                     names.join(u','), marks.join(u',')));
        for (int i = 0; i < values.size(); ++i)
            log.Bind(i + 1, values[i]);
        log.Step();
    }
    return true;
}

// Throws EServerError unless the table has exactly one key column. Each of the three parts falls
// back to 0 when it finds nothing, so an empty table with no logged deletions gives 1. Example:
// stored keys 3 and 8 plus a logged Key1 of 11 give 12.
qint64 TTableWriter::NextKey() const
{
    if (m_table.KeyColumns.size() != 1)
        throw EServerError(QStringLiteral("Table %1 has no single key to number.").arg(m_table.Name));
    const QString key = TAccountSetSchema::Quoted(m_table.KeyColumns.first());
    // The largest key read as a whole number, through the key's index: the largest of the
    // numeric keys (all sort before any text, so the last of them below '' is the largest),
    // and then the keys stored as text, which are read one by one as before (a table of
    // numbered rows holds none). A bare max over the cast keys walked the whole table on
    // every new row, so that each saved row took longer than the one before it.
    TSqliteStatement st = m_db.Prepare(
        QStringLiteral("select max(ifnull((select cast(%1 as integer) from %2 where %1 < '' order by %1 desc limit 1), 0),"
                       " ifnull((select max(cast(%1 as integer)) from %2 where %1 >= ''), 0),"
                       " ifnull((select max(cast(Key1 as integer)) from %3 where TableName = ? collate nocase), 0))")
            .arg(key, TAccountSetSchema::Quoted(m_table.Name),
                 TAccountSetSchema::Quoted(TAccountSetSchema::DeletionLogTable())));
    // The only placeholder is the table name in the deletion-log part, which is matched without
    // regard to case.
    st.Bind(1, m_table.Name);
    st.Step();
    return st.Int64(0) + 1;
}

// Returns the first match. The pointer points into the vector and is no longer valid once the
// vector grows or is destroyed.
const QVariant *ValueOf(const TColumnValues &values, QStringView column)
{
    for (const auto &[name, value] : values) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

// Only the first column of that name, ignoring case, changes. A new column goes at the end with
// the given spelling.
void SetValue(TColumnValues &values, const QString &column, const QVariant &value)
{
    for (auto &[name, v] : values) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    values.emplace_back(column, value);
}
