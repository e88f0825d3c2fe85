/*
 * Creates or widens the tables of the chosen kinds and fills them with the seed's rows through the
 * SQLite C API. Load and CreateTables each open one TTransaction and walk the seed's tables,
 * skipping the setting kind and any kind not asked for. They call CreateTable, which reads the
 * table's existing columns to choose between creating the table and adding the columns it lacks.
 * Load then calls InsertRows, which prepares one insert per table and reuses it for each row. Any
 * SQLite failure throws ESeedError, and the transaction's destructor then rolls back everything
 * done since the begin.
 */
#include "appserver/seed/seedloader.h"

#include <QSet>

#include <sqlite3.h>

namespace {

// Wraps an identifier in double quotes and doubles any quote inside, so seed table and column
// names can be spliced into SQL; a name a"b becomes "a""b".
QString Quoted(const QString &identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The message of the latest failure on this connection, used after calls that report only a result
// code.
QString LastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Runs SQL that needs no bindings and yields no rows. On failure it prefers the message
// sqlite3_exec filled in and falls back to the connection's message; it frees the message and
// throws with the action in doing as prefix.
void Exec(sqlite3 *db, const QString &sql, const QString &doing)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : LastError(db);
        sqlite3_free(message);
        throw ESeedError(QStringLiteral("%1: %2").arg(doing, text));
    }
}

// A prepared statement that finalizes itself.
class TStatement {
public:
    // Prepares the first statement of sql and throws on failure, quoting the SQL in the error.
    TStatement(sqlite3 *db, const QString &sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_statement, nullptr) != SQLITE_OK)
            throw ESeedError(QStringLiteral("cannot prepare \"%1\": %2").arg(sql, LastError(db)));
    }
    // Finalizing is tied to scope, so an exception during binding or stepping does not leak the
    // statement. Copying is deleted because two copies would finalize it twice.
    ~TStatement() { sqlite3_finalize(m_statement); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;
    sqlite3_stmt *operator*() const { return m_statement; }

    // Binds by the QVariant's type. Invalid or null values become SQL NULL, LongLong becomes an
    // integer and QByteArray a blob. Every other type is bound as its string form in UTF-8 text,
    // and the column's affinity then decides the stored type. SQLITE_TRANSIENT makes SQLite copy
    // the bytes, which is needed because bytes and text are destroyed when their branch ends.
    void Bind(int position, const QVariant &value)
    {
        int rc;
        if (!value.isValid() || value.isNull()) {
            rc = sqlite3_bind_null(m_statement, position);
        } else if (value.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(m_statement, position, value.toLongLong());
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_statement, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
        } else {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_statement, position, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            throw ESeedError(QStringLiteral("cannot bind a value: %1").arg(LastError(m_db)));
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// Rolls back unless committed, so that a failed load leaves the database untouched.
class TTransaction {
public:
    // begin immediate takes the write lock at once, so a busy database fails here, before any
    // table is touched, rather than partway through the load.
    explicit TTransaction(sqlite3 *db) : m_db(db)
    {
        Exec(db, QStringLiteral("begin immediate"), QStringLiteral("beginning the load"));
    }
    // The rollback's result is ignored because this runs during unwinding, where throwing would
    // terminate the program.
    ~TTransaction()
    {
        if (!m_done)
            sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    }
    // m_done is set only after the commit succeeds, so a failed commit still leaves the rollback
    // to the destructor.
    void Commit()
    {
        Exec(m_db, QStringLiteral("commit"), QStringLiteral("commit"));
        m_done = true;
    }

private:
    sqlite3 *m_db;
    bool m_done = false;
};

// Lists the table's column names (column 1 of table_info) in lower case, because SQLite matches
// column names without regard to case. The set is empty when the table does not exist, and
// CreateTable takes that as the sign to create it.
QSet<QString> ExistingColumns(sqlite3 *db, const QString &table)
{
    QSet<QString> out;
    TStatement st(db, QStringLiteral("pragma table_info(%1)").arg(Quoted(table)));
    while (sqlite3_step(*st) == SQLITE_ROW)
        out.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(*st, 1))).toLower());
    return out;
}

} // namespace

void TSeedLoader::CreateTable(sqlite3 *db, const TSeedTableSchema &table) const
{
    const QSet<QString> existing = ExistingColumns(db, table.Name);
    if (existing.isEmpty()) {
        Exec(db, TSeedSchema::CreateTableSql(table), QStringLiteral("creating table %1").arg(table.Name));
        return;
    }
    // An existing table only gains columns: none are dropped or retyped, and the added columns
    // carry only their declared type, not the declared key.
    for (const TSeedColumn &c : table.Columns) {
        if (!existing.contains(c.Name.toLower()))
            Exec(db, QStringLiteral("alter table %1 add column %2 %3").arg(Quoted(table.Name), Quoted(c.Name), c.DataType),
                 QStringLiteral("adding column %1.%2").arg(table.Name, c.Name));
    }
}

qint64 TSeedLoader::InsertRows(sqlite3 *db, const TSeedTable &table) const
{
    if (table.Rows.empty())
        return 0;
    // Columns follow the seed file's header, not the schema's order, so each row's values line up
    // with the placeholders by position. Every header column must be declared, since Column(c) is
    // used without a check.
    const TSeedTableSchema &schema = m_seed.SchemaOf(table);
    QStringList names, marks;
    std::vector<TSeedDataType> types;
    for (const QString &c : table.Columns) {
        names << Quoted(c);
        marks << QStringLiteral("?");
        types.push_back(TSeedSchema::DataType(schema.Column(c)->DataType));
    }
    TStatement insert(db, QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(Quoted(schema.Name), names.join(u','), marks.join(u',')));
    for (size_t r = 0; r < table.Rows.size(); ++r) {
        const auto &row = table.Rows[r];
        // The reset lets one prepared insert serve every row; each row then binds its values
        // again.
        sqlite3_reset(*insert);
        // SQLite positions are 1-based, hence c + 1. Each value goes through StorageValue for its
        // column's declared type before it is bound.
        for (qsizetype c = 0; c < row.size(); ++c)
            insert.Bind(int(c) + 1, TSeedSet::StorageValue(types[size_t(c)], row[c]));
        // A refused row is reported with its file name and its line in that file, taken from
        // LineOfRow.
        if (sqlite3_step(*insert) != SQLITE_DONE)
            throw ESeedError(QStringLiteral("%1, line %2: %3")
                                 .arg(table.FileName)
                                 .arg(TSeedTable::LineOfRow(r))
                                 .arg(LastError(db)));
    }
    return qint64(table.Rows.size());
}

void TSeedLoader::CreateTables(sqlite3 *db, const QList<TSeedTableKind> &kinds) const
{
    TTransaction transaction(db);
    for (const TSeedTableSchema &t : m_seed.Schema().Tables()) {
        // Setting tables are skipped even when their kind is in kinds.
        if (t.Kind != TSeedTableKind::Setting && kinds.contains(t.Kind))
            CreateTable(db, t);
    }
    transaction.Commit();
}

TSeedLoadResult TSeedLoader::Load(sqlite3 *db, const QList<TSeedTableKind> &kinds) const
{
    TSeedLoadResult result;
    // One transaction covers every table, so a row refused in a later table also undoes the tables
    // already loaded.
    TTransaction transaction(db);
    for (const TSeedTable &t : m_seed.Tables()) {
        const TSeedTableSchema &schema = m_seed.SchemaOf(t);
        if (schema.Kind == TSeedTableKind::Setting || !kinds.contains(schema.Kind))
            continue;
        // Only tables present in the seed's data are created here, unlike CreateTables, which
        // walks every declared table. Tables is counted even for a table without rows.
        CreateTable(db, schema);
        result.Rows += InsertRows(db, t);
        ++result.Tables;
    }
    transaction.Commit();
    return result;
}
