#pragma once
// A thin owner of one SQLite database file and its prepared statements, for the
// stand-in server's own tables (the account-set registry, each account set's data).
// Every value is bound as a parameter; errors raise EAppError with SQLite's text.
// A database and its statements are used by one thread at a time (the connection is opened
// without a mutex of its own): whoever shares one between threads orders their uses.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// The storage class of a value as SQLite reports it.
enum class TSqliteType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

// One value of a statement's current row, valid until the statement's next Step or Reset.
// Reading a cell's type and then its value through it takes one call into the statement
// instead of two or three, each of which checks the statement again: on a table of a million
// rows that checking was a fifth of the reading. The statement's connection is opened
// without a mutex, the mode in which SQLite reads such a value as it reads the statement.
class TSqliteCell {
public:
    explicit TSqliteCell(sqlite3_value *value) : m_value(value) {}
    TSqliteType Type() const;
    qint64 Int64() const;
    double Double() const;
    // Without a copy, as the statement's own.
    QByteArrayView Utf8() const;
    QByteArrayView Blob() const;

private:
    sqlite3_value *m_value;
};

class TSqliteStatement {
public:
    // Takes ownership of the prepared statement.
    TSqliteStatement(sqlite3 *db, sqlite3_stmt *statement) : m_db(db), m_statement(statement) {}
    ~TSqliteStatement();
    TSqliteStatement(TSqliteStatement &&other) noexcept;
    TSqliteStatement(const TSqliteStatement &) = delete;
    TSqliteStatement &operator=(const TSqliteStatement &) = delete;

    // Binds by position (1-based): Null, bool, integers, double, QString, QByteArray.
    TSqliteStatement &Bind(int position, const QVariant &value);
    // Advances to the next row; false when there are no more.
    bool Step();
    // Back to before the first row with the bindings cleared, to run it again.
    void Reset();
    // The statement's text as prepared.
    QString Sql() const;
    int ColumnCount() const;
    // The parameters the text has ("?", ":name"...).
    int ParameterCount() const;
    QString ColumnName(int column) const;
    // The declared type of the table column a result column reads ("int", "numeric(18,2)");
    // empty for an expression.
    QString DeclaredType(int column) const;
    TSqliteType Type(int column) const;
    bool IsNull(int column) const;
    qint64 Int64(int column) const;
    double Double(int column) const;
    QString Text(int column) const;
    QByteArray Bytes(int column) const;
    // The value's UTF-8 text (or bytes) without a copy; valid until the next Step or Reset.
    QByteArrayView Utf8(int column) const;
    QByteArrayView Blob(int column) const;
    TSqliteCell Cell(int column) const;
    sqlite3_stmt *Handle() const { return m_statement; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
};

// Runs a block in one transaction: rolled back unless Commit is called. Opened while the
// connection is already in a transaction it becomes a part of that one (a savepoint): its
// Commit keeps its work for the outer transaction to commit, its rollback undoes its own work
// only.
class TSqliteTransaction {
public:
    explicit TSqliteTransaction(class TSqliteDatabase &db);
    ~TSqliteTransaction();
    TSqliteTransaction(const TSqliteTransaction &) = delete;
    TSqliteTransaction &operator=(const TSqliteTransaction &) = delete;
    void Commit();

private:
    class TSqliteDatabase &m_db;
    QString m_savepoint; // empty for the outermost transaction
    bool m_done = false;
};

class TSqliteDatabase {
public:
    enum class TAccess { ReadWrite, ReadOnly };
    // Opens (creating when missing, unless read-only) the file; EAppError when it cannot.
    explicit TSqliteDatabase(const QString &path, TAccess access = TAccess::ReadWrite);
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase &) = delete;
    TSqliteDatabase &operator=(const TSqliteDatabase &) = delete;

    sqlite3 *Handle() const { return m_db; }
    const QString &Path() const { return m_path; }
    // Runs statements without parameters (schema scripts).
    void Exec(const QString &sql);
    TSqliteStatement Prepare(const QString &sql);
    // Prepares, binds the values in order and runs a statement that returns no rows.
    void Run(const QString &sql, std::initializer_list<QVariant> values = {});
    qint64 Changes() const;

    // A further connection on the same file that only reads, the index-th, opened on first
    // use and kept while this one lives: the pieces of a long read run side by side on these,
    // each on one thread. Null for a database that lives in memory.
    TSqliteDatabase *Reader(size_t index);
    // The readers opened so far.
    size_t ReaderCount() const { return m_readers.size(); }
    // No transaction is open on this connection: the readers see what it wrote.
    bool InAutocommit() const;

    // The answer of a read, made by `read` or kept from the last time the same key was read:
    // a kept answer is given only while the file is as it was then (no connection committed
    // a change, this one changed no row, the schema is the same), so it is what the read
    // would answer again. Answers of more than MaxKeptReadBytes are not kept, nor those read
    // inside a transaction (its changes may yet be rolled back).
    QByteArray KeptRead(const QString &key, const std::function<QByteArray()> &read);
    static constexpr qsizetype MaxKeptReadBytes = 1 << 20;

private:
    // What tells the file's state apart: the data version (commits of other connections), the
    // schema version and the rows this connection changed.
    std::array<qint64, 3> fileState();

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::vector<std::unique_ptr<TSqliteDatabase>> m_readers;
    sqlite3_stmt *m_stateStatement = nullptr;
    std::array<qint64, 3> m_keptState{-1, -1, -1};
    QHash<QString, QByteArray> m_keptReads;
    qsizetype m_keptBytes = 0;
};

// Bounds the time the statements of a database may run while it lives: past the deadline
// SQLite stops the statement being stepped, whose step then fails; Exceeded tells that
// failure from any other. A single-threaded server so keeps answering its other
// connections whatever a client's query costs. A zero budget sets no bound.
class TSqliteTimeLimit {
public:
    TSqliteTimeLimit(TSqliteDatabase &db, std::chrono::milliseconds budget);
    ~TSqliteTimeLimit();
    TSqliteTimeLimit(const TSqliteTimeLimit &) = delete;
    TSqliteTimeLimit &operator=(const TSqliteTimeLimit &) = delete;

    bool Exceeded() const { return m_exceeded; }

private:
    static int Check(void *self);

    sqlite3 *m_db;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_active;
    bool m_exceeded = false;
};
