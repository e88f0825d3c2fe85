#include "appserver/sql/sqlauthorizer.h"

#include "platform/errors.h"

#include <sqlite3.h>

namespace {

struct TContext {
    const TSqlAuthorizer::Options &options;
    QString refusal; // the first reason to refuse; SQLite's own message is less clear
};

QString actionName(int action)
{
    switch (action) {
    case SQLITE_INSERT:
        return QStringLiteral("INSERT");
    case SQLITE_UPDATE:
        return QStringLiteral("UPDATE");
    case SQLITE_DELETE:
        return QStringLiteral("DELETE");
    case SQLITE_PRAGMA:
        return QStringLiteral("PRAGMA");
    case SQLITE_ATTACH:
        return QStringLiteral("ATTACH");
    case SQLITE_DETACH:
        return QStringLiteral("DETACH");
    case SQLITE_TRANSACTION:
        return QStringLiteral("a transaction");
    case SQLITE_SAVEPOINT:
        return QStringLiteral("a savepoint");
    case SQLITE_RECURSIVE:
        return QStringLiteral("a recursive query");
    default:
        return QStringLiteral("changing the schema");
    }
}

bool isSystemTable(const QString &table)
{
    return table.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive);
}

QString readRefusal(const TSqlAuthorizer::Options &options, const char *tableText, const char *columnText,
                    const char *database)
{
    const QString table = QString::fromUtf8(tableText ? tableText : "");
    const QString column = QString::fromUtf8(columnText ? columnText : "");
    if (isSystemTable(table))
        return QStringLiteral("The SQL text may not read the system table \"%1\"").arg(table);
    if (database && !options.databases.contains(QString::fromUtf8(database), Qt::CaseInsensitive))
        return QStringLiteral("The SQL text may not read the database \"%1\"")
            .arg(QString::fromUtf8(database));
    if (options.isReadableTable && !options.isReadableTable(table))
        return QStringLiteral("The SQL text may not read the table \"%1\"").arg(table);
    if (options.isKnownIdentifier && !options.isKnownIdentifier(table, column))
        return column.isEmpty()
                   ? QStringLiteral("The SQL text names the unknown table \"%1\"").arg(table)
                   : QStringLiteral("The SQL text names the unknown column \"%1.%2\"").arg(table, column);
    return {};
}

int authorize(void *data, int action, const char *third, const char *fourth, const char *database,
              const char * /*triggerOrView*/)
{
    auto *context = static_cast<TContext *>(data);
    if (!context->refusal.isEmpty())
        return SQLITE_DENY;
    // Nothing may unwind through SQLite's C frames.
    try {
        switch (action) {
        case SQLITE_SELECT:
            return SQLITE_OK;
        case SQLITE_READ:
            context->refusal = readRefusal(context->options, third, fourth, database);
            if (context->refusal.isEmpty() && fourth && *fourth && context->options.isHiddenColumn &&
                context->options.isHiddenColumn(QString::fromUtf8(third ? third : ""), QString::fromUtf8(fourth)))
                return SQLITE_IGNORE;
            break;
        case SQLITE_FUNCTION: {
            const QString function = QString::fromUtf8(fourth ? fourth : "");
            if (!TSqlAuthorizer::isAllowedFunction(function))
                context->refusal = QStringLiteral("The SQL function \"%1\" is not allowed").arg(function);
            break;
        }
        default:
            // A schema change announces itself first as a write to the schema table.
            context->refusal = QStringLiteral("The SQL text may only read data: %1 is not allowed")
                                   .arg(third && isSystemTable(QString::fromUtf8(third))
                                            ? QStringLiteral("changing the schema")
                                            : actionName(action));
            break;
        }
    } catch (const EAppError &error) {
        context->refusal = QStringLiteral("The SQL text could not be checked: %1").arg(error.message());
    } catch (...) {
        context->refusal = QStringLiteral("The SQL text could not be checked");
    }
    return context->refusal.isEmpty() ? SQLITE_OK : SQLITE_DENY;
}

bool isSqliteBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// True when only blanks, comments and ";" follow the first statement (by SQLite's
// own rules: a block comment left open runs to the end of the text).
bool onlyBlanksLeft(const char *p, const char *end)
{
    while (p < end) {
        if (isSqliteBlank(*p) || *p == ';') {
            ++p;
        } else if (*p == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (*p == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p < end && !(*p == '*' && p + 1 < end && p[1] == '/'))
                ++p;
            p = p < end ? p + 2 : end;
        } else {
            return false;
        }
    }
    return true;
}

// RAII: the connection's authorizer is ours exactly while the statement compiles.
class TAuthorizerScope {
public:
    TAuthorizerScope(sqlite3 *db, TContext *context) : m_db(db)
    {
        sqlite3_set_authorizer(db, authorize, context);
    }
    ~TAuthorizerScope() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    TAuthorizerScope(const TAuthorizerScope &) = delete;
    TAuthorizerScope &operator=(const TAuthorizerScope &) = delete;

private:
    sqlite3 *m_db;
};

} // namespace

void TSqlStatementFinalizer::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

TSqlAuthorizer::TSqlAuthorizer(Options options) : m_options(std::move(options)) {}

bool TSqlAuthorizer::isAllowedFunction(QStringView name)
{
    // What the adapter writes and what plain reading queries need; nothing that
    // loads code, reveals the engine, or builds huge values from small input
    // (printf, randomblob, zeroblob).
    static const char16_t *const allowed[] = {
        u"abs",          u"avg",          u"ceil",      u"ceiling", u"char",        u"coalesce",
        u"count",        u"date",         u"datetime",  u"exp",     u"floor",       u"glob",
        u"group_concat", u"ifnull",       u"iif",       u"instr",   u"julianday",   u"length",
        u"like",         u"ln",           u"log",       u"log10",   u"lower",       u"ltrim",
        u"max",          u"min",          u"mod",       u"nullif",  u"pi",          u"pow",
        u"power",        u"replace",      u"round",     u"rtrim",   u"sign",        u"sqrt",
        u"strftime",     u"substr",       u"substring", u"sum",     u"time",        u"total",
        u"trim",         u"unicode",      u"unixepoch", u"upper",   u"row_number",  u"rank",
        u"dense_rank",   u"ntile",        u"lag",       u"lead",    u"first_value", u"last_value",
        u"nth_value",    u"percent_rank", u"cume_dist",
    };
    for (const char16_t *function : allowed) {
        if (name.compare(QStringView(function), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TSqlStatement TSqlAuthorizer::prepare(sqlite3 *db, const QString &sql) const
{
    if (sql.size() > MaxSqlLength)
        throw EAppError(
            QStringLiteral("The SQL text is longer than %1 characters").arg(QString::number(MaxSqlLength)));
    if (sql.contains(QChar(u'\0')))
        throw EAppError(QStringLiteral("The SQL text holds a NUL character"));
    const QByteArray utf8 = sql.toUtf8();
    TContext context{m_options, {}};
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    int rc = SQLITE_OK;
    {
        const TAuthorizerScope scope(db, &context);
        rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()) + 1, SQLITE_PREPARE_NO_VTAB, &raw,
                                &tail);
    }
    TSqlStatement statement(raw);
    if (rc != SQLITE_OK) {
        if (!context.refusal.isEmpty())
            throw EAppError(context.refusal);
        throw EAppError(
            QStringLiteral("The SQL text does not compile: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    if (!statement)
        throw EAppError(QStringLiteral("The SQL text holds no statement"));
    if (!onlyBlanksLeft(tail, utf8.constData() + utf8.size()))
        throw EAppError(QStringLiteral("Only one statement is allowed in the SQL text"));
    if (!sqlite3_stmt_readonly(statement.get()))
        throw EAppError(QStringLiteral("The SQL text may only read data"));
    return statement;
}
