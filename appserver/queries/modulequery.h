#pragma once
// The select statements the data methods run for one module table: the statement the
// metadata composed for it (the very text the client composes), narrowed by the module's
// fixed condition and by the client's where, group-by, field-list and order-by texts. Each
// client text is checked as a fragment first; the whole statement is then adapted to SQLite
// and prepared read-only, one statement, with every table and column it reads checked
// against the schema, so a text can only read what the metadata defines.
//
//   where      ANDed with the fixed condition (a leading "and" is dropped) (whose bare names are taken as the table's own
//              columns); it fills the "%s" of a statement that has one. A text marked as
//              continuing the statement's condition (a report's " and ...") is appended to
//              that condition ("1=1" without one) as it stands
//   field list replaces the select list: plain column names of the module's table, each
//              bare or qualified by the statement's alias ("GoodsCode", "a.GoodsCode"), maybe
//              answered under another name ("a.GoodsCode as Code"); it may start with "top
//              N" or "distinct"
//   group-by   with a field list: appended as it stands; without one the statement becomes a
//              derived table grouped by those columns that answers the grouped columns and
//              the summed fields (summed) only. Grouped by the order key alone (the order
//              list of one row per order), the rows of the statement without the grouping are
//              grouped in memory instead, to the same answer; where the statement allows, its
//              detail rows and each order's own columns are read apart (orderlistsplit.h)
//   order-by   appended: plain column names of the module's table, each with "asc" or
//              "desc" where wanted
//
// A statement that carries any of these texts reads only the tables its own statement reads
// and those of the modules the call may read (readrights.h); a where's subquery on any other
// table is refused.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/sql/rowgrouping.h"
#include "appserver/sql/sqlauthorizer.h"
#include "appserver/sql/sqlitedatabase.h"
#include "appserver/sql/sqlitepacket.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TServerClock;

// Which composed statement of a table.
enum class TModuleStatement {
    NullReferences, // stored columns, reference columns as typed NULLs (cache loads, sync)
    WithReferences, // reference columns read through joins (lists, reports, searches, the
                    // record an edit screen loads); secret columns are left out
};

struct TClientSqlTexts {
    QString Where;
    QString GroupBy;
    QString FieldList;
    QString OrderBy;
    // The where text continues the statement's own condition (a report's " and ..."): it is
    // appended to that condition as it stands instead of being made a term of its own.
    bool WhereContinuesStatement = false;
};

// What a statement reads as NULL wherever it reads it (the authorizer sees the stored table and
// column however the text names them): the secret columns, and the finance columns for an
// employee who may not see them (TWithheldColumns, callerrights.h).
// The tables it may read at all (lower case; null: every table the schema knows).
struct THiddenReads {
    bool Secrets = false;
    bool Finance = false;
    std::shared_ptr<const QSet<QString>> ReadableTables;
};

class TModuleQuery {
public:
    TModuleQuery(const TAccountSetModel &model, const TServerClock &clock);

    // The Transact-SQL text for (module, table); EServerError for a table without a statement
    // and EAppError for a client text that is not a sound fragment.
    QString Compose(int32_t moduleNo, int32_t tableNo, TModuleStatement kind, const TClientSqlTexts &texts,
                    TSqliteDatabase &db) const;
    // Adapts a Transact-SQL text and prepares it read-only with the identifier check; the
    // columns `hidden` names read as NULL.
    TSqliteStatement Prepare(TSqliteDatabase &db, const QString &tsql, const THiddenReads &hidden = {}) const;
    // What a statement answered to this call hides: the secrets when it carries a client's
    // texts, the finance figures when the call's session employee may not see them; with a
    // client's texts, it reads only the tables of the modules the call may read.
    THiddenReads HiddenReads(TSqliteDatabase &db, bool clientTexts) const;
    // The tables the statement of a table reads before any client's text (lower case).
    QSet<QString> BaseTables(TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo, TModuleStatement kind) const;
    // Refuses a field list or an order-by that is not a comma list of plain column names of
    // the statement (bare or qualified by an alias; an order-by's with "asc" or "desc", a
    // field list's with the name it answers under, after "top N" or "distinct").
    void RefuseAllButColumnNames(const QString &list, bool orderBy) const;
    // Bounds the time one composed statement may run (zero: no bound); past it the call
    // fails with an error that names the limit.
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    std::chrono::milliseconds TimeLimit() const { return m_timeLimit; }
    // A list of one row per order is grouped in memory from its rows (on, the default) or by
    // the composed statement's own grouping, whose answer it equals.
    void SetGroupOrdersInMemory(bool on) { m_groupOrdersInMemory = on; }
    // Runs the steps of a composed statement under the time limit; past it the error names
    // the limit.
    void RunWithinTimeLimit(TSqliteDatabase &db, const std::function<void()> &run) const;
    // Composes, runs and returns the rows as a data packet.
    QByteArray Packet(TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo, TModuleStatement kind,
                      const TClientSqlTexts &texts) const;

    // The statement text of a table before the client's texts; empty when it has none.
    QString BaseStatement(int32_t moduleNo, int32_t tableNo, TModuleStatement kind) const;
    // Columns that hold secrets: the employees' login password and every password box of
    // a module's main table. Screens never receive them; only the cache loads and
    // synchronisations carry them, for the log-in that compares passwords on the client.
    static bool IsSecretColumn(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, const QString &column);
    // Refuses a client's SQL text (a condition, field list, group-by or order-by) that names
    // a secret column of any table, as a name, bracketed or quoted, qualified or not: a
    // condition such as "Password = 'x'" would tell by its row count whether a guess is
    // right, in its own module or through a subquery from another one.
    void RefuseSecretColumnNames(const QString &fragment) const;
    // A client's condition as one term: a text that continues the statement's own condition
    // (" and a.GoodsNo='7'", as the edit screens load one record) loses its leading "and".
    static QString ContinuedCondition(const QString &where);
    // Drops the table qualifiers of the names in a fragment ("a.OrderNo desc" → "OrderNo desc"),
    // for texts that address the columns of a derived table.
    static QString Unqualified(const QString &fragment);
    // Qualifies the bare column names of a condition with a table alias ("ModuleNo>9999" →
    // "a.ModuleNo>9999"), so that a module's fixed condition names its own table's column
    // even where joined tables have a column of the same name.
    static QString Qualified(const QString &condition, const QString &alias);
    // Qualifies the bare names of a client's condition, field list or order-by that are
    // columns of the statement's own table (`isOwnColumn`) with its alias ("Remark" →
    // "a.Remark"), so that a name a joined table shares reads the order's own column, as the
    // client means it. Aliases in a field list ("sum(a.X) X", "x as Y") stay as written; a
    // fragment holding a subquery is left as it is (its names may be the inner table's).
    static QString QualifiedOwnColumns(const QString &fragment, const QString &alias,
                                       const std::function<bool(QStringView)> &isOwnColumn);

    // A table shorter than twice this many rows is read by one statement; a longer one by
    // a connection for each this many rows, as many as there are threads. A list of ten
    // thousand goods or SKUs, opened often, so goes on four connections instead of taking
    // one statement about 15 ms for the 3.4 MB of the goods.
    static constexpr int64_t MinRowsPerPiece = 2500;
    // The spans of row ids those connections read: this many a connection, none shorter
    // than the second.
    static constexpr size_t SpansPerReader = 4;
    static constexpr int64_t MinRowsPerSpan = 1000;

private:
    // The rows of a prepared statement as a data packet, typed by the module's fields.
    static QByteArray Rows(TSqliteStatement &statement, const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                           bool withholdSecrets);
    // How the module's fields type the result columns that read no table column, and which
    // columns hold secrets.
    static SqlitePacket::TColumnTypeOf ColumnTypes(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo);
    static SqlitePacket::TColumnWithheld WithheldColumns(const TModuleMetadata &md, int32_t moduleNo, int32_t tableNo);
    // The rows of a whole table's statement read in spans of the table's rows, on as many
    // connections side by side; nullopt when it must be read by the one statement.
    std::optional<QByteArray> RowsSideBySide(TSqliteDatabase &db, const TSqliteStatement &statement,
                                             int32_t moduleNo, int32_t tableNo, bool withholdSecrets,
                                             const THiddenReads &hidden) const;
    // The rows of a statement that reads a union of several selects (a report over several
    // order kinds) with each select on a connection of its own side by side, put one after
    // another in the union's order; nullopt when it must be read by the one statement.
    std::optional<QByteArray> UnionPartsSideBySide(TSqliteDatabase &db, const TSqliteStatement &statement,
                                                   int32_t moduleNo, int32_t tableNo, bool withholdSecrets,
                                                   const THiddenReads &hidden) const;
    // The rows of a list grouped by the order key (one row per order), grouped in memory from
    // the rows of the statement without the grouping (rowgrouping.h); nullopt when the
    // composed statement must group them (a field list, an order-by, a grouping by anything
    // else, result columns of the same name).
    std::optional<QByteArray> GroupedOrders(TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo,
                                            TModuleStatement kind, const TClientSqlTexts &texts,
                                            bool withholdSecrets, const THiddenReads &hidden) const;
    // The same groups read as two statements, the detail rows' and the orders' own columns
    // (orderlistsplit.h); nullopt when the statement is not taken apart.
    std::optional<QByteArray> OrdersReadApart(TSqliteDatabase &db, const TSqliteStatement &rows, const QString &key,
                                              const std::vector<TGroupedColumn> &columns, int32_t moduleNo,
                                              int32_t tableNo, bool withholdSecrets, const THiddenReads &hidden) const;
    // The grouping's one name when it is the module's order key (an order's number), else empty.
    QString OrderKeyOfGrouping(int32_t moduleNo, const QString &groupBy) const;
    // The authorizer's options: the schema's identifiers, the hidden columns, the tables
    // readable at all.
    TSqlAuthorizer::Options AuthorizerOptions(const THiddenReads &hidden) const;
    TSqliteStatement PrepareWith(TSqliteDatabase &db, const QString &tsql, const TSqlAuthorizer::Options &options) const;
    QString GroupedStatement(const QString &inner, int32_t moduleNo, int32_t tableNo, const QString &groupBy,
                             TSqliteDatabase &db) const;

    const TAccountSetModel &m_model;
    const TServerClock &m_clock;
    std::chrono::milliseconds m_timeLimit{0};
    bool m_groupOrdersInMemory = true;
    QSet<QString> m_secretNames; // lower case
    TWithheldColumns m_withheld;
    mutable std::mutex m_baseTablesLock; // guards what follows
    mutable QHash<QString, QSet<QString>> m_baseTables; // "module,table,kind" → tables
};
