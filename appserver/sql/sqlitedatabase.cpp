#include "appserver/sql/sqlitedatabase.h"

#include "platform/errors.h"

#include <sqlite3.h>

#include <atomic>

namespace {

[[noreturn]] void Fail(sqlite3 *db, const QString &doing)
{
    throw EAppError(QStringLiteral("Database error while %1: %2").arg(doing, QString::fromUtf8(sqlite3_errmsg(db))));
}

// SQLite counts the memory it holds under one mutex of the whole process, taken at every
// allocation and release of every connection: statements read side by side on connections of
// their own (the spans of a long list) spent much of their time waiting on each other there.
// Nothing here asks SQLite how much memory it holds, so the counting is turned off. It can
// only be turned off before SQLite starts, so this runs as the library loads; when something
// started SQLite earlier, the call fails and the counting stays on, as before.
[[maybe_unused]] const bool MemoryCountingOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

} // namespace

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(m_statement);
}

TSqliteStatement::TSqliteStatement(TSqliteStatement &&other) noexcept
    : m_db(other.m_db), m_statement(other.m_statement)
{
    other.m_statement = nullptr;
}

TSqliteStatement &TSqliteStatement::Bind(int position, const QVariant &value)
{
    int rc;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(m_statement, position);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(m_statement, position, value.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_statement, position, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        rc = sqlite3_bind_blob64(m_statement, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                 SQLITE_TRANSIENT);
        break;
    }
    default: {
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_statement, position);
            break;
        }
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(m_statement, position, text.constData(), sqlite3_uint64(text.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        Fail(m_db, QStringLiteral("binding parameter %1").arg(position));
    return *this;
}

bool TSqliteStatement::Step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(m_db, QStringLiteral("running a statement"));
}

void TSqliteStatement::Reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

QString TSqliteStatement::DeclaredType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_statement, column));
}

TSqliteType TSqliteStatement::Type(int column) const
{
    return TSqliteType(sqlite3_column_type(m_statement, column));
}

QString TSqliteStatement::Sql() const
{
    return QString::fromUtf8(sqlite3_sql(m_statement));
}

int TSqliteStatement::ParameterCount() const
{
    return sqlite3_bind_parameter_count(m_statement);
}

int TSqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString TSqliteStatement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

bool TSqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 TSqliteStatement::Int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double TSqliteStatement::Double(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString TSqliteStatement::Text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
}

QByteArray TSqliteStatement::Bytes(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return data ? QByteArray(data, sqlite3_column_bytes(m_statement, column)) : QByteArray();
}

QByteArrayView TSqliteStatement::Utf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

QByteArrayView TSqliteStatement::Blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

TSqliteCell TSqliteStatement::Cell(int column) const
{
    return TSqliteCell(sqlite3_column_value(m_statement, column));
}

TSqliteType TSqliteCell::Type() const
{
    return TSqliteType(sqlite3_value_type(m_value));
}

qint64 TSqliteCell::Int64() const
{
    return sqlite3_value_int64(m_value);
}

double TSqliteCell::Double() const
{
    return sqlite3_value_double(m_value);
}

QByteArrayView TSqliteCell::Utf8() const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(m_value));
    return text ? QByteArrayView(text, sqlite3_value_bytes(m_value)) : QByteArrayView();
}

QByteArrayView TSqliteCell::Blob() const
{
    const auto *data = static_cast<const char *>(sqlite3_value_blob(m_value));
    return data ? QByteArrayView(data, sqlite3_value_bytes(m_value)) : QByteArrayView();
}

TSqliteDatabase::TSqliteDatabase(const QString &path, TAccess access) : m_path(path)
{
    // Multi-thread mode: the connection has no mutex of its own, which a serialized one
    // takes and drops in every sqlite3_column_* call (about a quarter of the time of a
    // million-row reply). Safe because no two threads ever use one connection at once: the
    // server's writing calls run one at a time on an account set's one writing connection,
    // its reading calls each on read-only connections of their own thread, and the control
    // commands that touch the methods' state while no call runs; the time limit's progress
    // handler runs inside the step it stops. The server's locks also order one thread's use
    // of a connection before the next thread's. Separate connections on separate threads
    // stay safe: SQLite keeps its global mutexes.
    const int mode = access == TAccess::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EAppError(QStringLiteral("Cannot open a database: %1").arg(why), path);
    }
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
    if (access == TAccess::ReadWrite)
        Exec(QStringLiteral("pragma foreign_keys = on; pragma journal_mode = wal;"));
}

TSqliteDatabase *TSqliteDatabase::Reader(size_t index)
{
    const char *file = sqlite3_db_filename(m_db, "main");
    if (!file || !*file)
        return nullptr;
    while (m_readers.size() <= index)
        m_readers.push_back(std::make_unique<TSqliteDatabase>(QString::fromUtf8(file), TAccess::ReadOnly));
    return m_readers[index].get();
}

bool TSqliteDatabase::InAutocommit() const
{
    return sqlite3_get_autocommit(m_db) != 0;
}

TSqliteDatabase::~TSqliteDatabase()
{
    m_readers.clear(); // first, so that this connection, closing last, can tidy the log away
    sqlite3_finalize(m_stateStatement);
    sqlite3_close(m_db);
}

std::array<qint64, 3> TSqliteDatabase::fileState()
{
    if (!m_stateStatement &&
        sqlite3_prepare_v2(m_db,
                           "select (select data_version from pragma_data_version()),"
                           " (select schema_version from pragma_schema_version())",
                           -1, &m_stateStatement, nullptr) != SQLITE_OK)
        throw EAppError(QStringLiteral("Database error: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))), m_path);
    std::array<qint64, 3> state{-1, -1, sqlite3_total_changes64(m_db)};
    const int rc = sqlite3_step(m_stateStatement);
    if (rc == SQLITE_ROW) {
        state[0] = sqlite3_column_int64(m_stateStatement, 0);
        state[1] = sqlite3_column_int64(m_stateStatement, 1);
    }
    sqlite3_reset(m_stateStatement);
    if (rc != SQLITE_ROW)
        throw EAppError(QStringLiteral("Database error: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))), m_path);
    return state;
}

QByteArray TSqliteDatabase::KeptRead(const QString &key, const std::function<QByteArray()> &read)
{
    // Inside a transaction a read may see changes of this connection that are rolled back
    // later, which would leave the state as it was after them: nothing is kept or answered.
    if (!InAutocommit())
        return read();
    // The state is taken before the read: a change committed while it runs makes the next
    // state differ, so an answer is never kept under a state older than what it read.
    const std::array<qint64, 3> state = fileState();
    if (state != m_keptState) {
        m_keptReads.clear();
        m_keptBytes = 0;
        m_keptState = state;
    }
    if (const auto kept = m_keptReads.constFind(key); kept != m_keptReads.cend())
        return *kept;
    QByteArray answer = read();
    if (answer.size() <= MaxKeptReadBytes) {
        if (m_keptBytes + answer.size() > 8 * MaxKeptReadBytes) {
            m_keptReads.clear();
            m_keptBytes = 0;
        }
        m_keptReads.insert(key, answer);
        m_keptBytes += answer.size();
    }
    return answer;
}

void TSqliteDatabase::Exec(const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString why = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw EAppError(QStringLiteral("Database error: %1").arg(why), m_path);
    }
}

TSqliteStatement TSqliteDatabase::Prepare(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        Fail(m_db, QStringLiteral("preparing a statement"));
    return TSqliteStatement(m_db, statement);
}

void TSqliteDatabase::Run(const QString &sql, std::initializer_list<QVariant> values)
{
    TSqliteStatement statement = Prepare(sql);
    int position = 1;
    for (const QVariant &value : values)
        statement.Bind(position++, value);
    statement.Step();
}

qint64 TSqliteDatabase::Changes() const
{
    return sqlite3_changes64(m_db);
}

TSqliteTransaction::TSqliteTransaction(TSqliteDatabase &db) : m_db(db)
{
    if (m_db.InAutocommit()) {
        m_db.Exec(QStringLiteral("begin immediate"));
        return;
    }
    // Each one names its own savepoint, so that an inner one never releases an outer.
    static std::atomic<quint64> counter{0};
    m_savepoint = QStringLiteral("nested_%1").arg(++counter);
    m_db.Exec(QStringLiteral("savepoint ") + m_savepoint);
}

TSqliteTransaction::~TSqliteTransaction()
{
    if (m_done)
        return;
    if (m_savepoint.isEmpty()) {
        sqlite3_exec(m_db.Handle(), "rollback", nullptr, nullptr, nullptr);
        return;
    }
    const QByteArray undo = QStringLiteral("rollback to %1; release %1").arg(m_savepoint).toUtf8();
    sqlite3_exec(m_db.Handle(), undo.constData(), nullptr, nullptr, nullptr);
}

void TSqliteTransaction::Commit()
{
    m_db.Exec(m_savepoint.isEmpty() ? QStringLiteral("commit") : QStringLiteral("release ") + m_savepoint);
    m_done = true;
}

namespace {
// Virtual-machine steps between two looks at the clock: often enough to stop within a
// millisecond or so, rarely enough to cost nothing measurable.
constexpr int StepsPerClockCheck = 10000;
} // namespace

TSqliteTimeLimit::TSqliteTimeLimit(TSqliteDatabase &db, std::chrono::milliseconds budget)
    : m_db(db.Handle()), m_deadline(std::chrono::steady_clock::now() + budget), m_active(budget.count() > 0)
{
    if (m_active)
        sqlite3_progress_handler(m_db, StepsPerClockCheck, &TSqliteTimeLimit::Check, this);
}

TSqliteTimeLimit::~TSqliteTimeLimit()
{
    if (m_active)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

int TSqliteTimeLimit::Check(void *self)
{
    auto *limit = static_cast<TSqliteTimeLimit *>(self);
    if (std::chrono::steady_clock::now() >= limit->m_deadline)
        limit->m_exceeded = true;
    return limit->m_exceeded ? 1 : 0;
}
