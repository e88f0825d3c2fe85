/*
 * Opens and creates the SQLite database of each account set and keeps each open one in a map keyed
 * by account-set code. Database opens a set on first use: it checks the code in the registry,
 * takes the file path from there, applies the model's schema and fills helper rows; later calls
 * return the same object. CreateDatabase rebuilds a set's files from nothing using the seed tables
 * and the model schema, and for empty content adds a system employee. The clock supplies the
 * stamps written along the way.
 */
#include "appserver/accountsetstore.h"

#include "appserver/accountsetmodel.h"
#include "appserver/employeepassword.h"
#include "appserver/seed/seedloader.h"
#include "appserver/serverclock.h"
#include "metadata/core/commalist.h"
#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"

#include <QFile>

namespace {

// Deletes the database file together with SQLite's write-ahead-log and shared-memory files beside
// it. A file that does not exist is passed over.
void RemoveDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

TAccountSetStore::TAccountSetStore(TAccountSetRegistry &registry, const TAccountSetModel &model,
                                   const TSeedSet *seed, const TServerClock &clock)
    : m_registry(registry), m_model(model), m_seed(seed), m_clock(clock)
{
}

// The returned reference stays valid while the entry remains in m_open, which CreateDatabase
// erases for its code. An unknown code throws EServerError and opens nothing.
TSqliteDatabase &TAccountSetStore::Database(qint64 code)
{
    const auto it = m_open.find(code);
    if (it != m_open.end())
        return *it->second;
    if (!m_registry.FindByCode(code))
        throw EServerError(QStringLiteral("No account set has the code %1.").arg(code));
    auto db = std::make_unique<TSqliteDatabase>(m_registry.DatabasePath(code));
    m_model.Schema().Apply(*db);
    TAccountSetSchema::FillHelperRows(*db);
    // A database made before passwords were stored hashed gets them hashed now, once.
    TEmployeePasswords(m_model, *db, m_clock.Stamp()).HashPlainSecrets();
    return *m_open.emplace(code, std::move(db)).first->second;
}

// Any cached object for the code is dropped and the old files are removed before building. Demo
// content loads every account-set table kind of the seed; other content loads only system and
// helper tables. Without a seed, only the model schema and helper rows are made. On any exception
// the partial files are removed and the exception is rethrown, leaving no open database for the
// code.
void TAccountSetStore::CreateDatabase(qint64 code, TContent content)
{
    m_open.erase(code);
    const QString path = m_registry.DatabasePath(code);
    RemoveDatabaseFiles(path);
    try {
        auto db = std::make_unique<TSqliteDatabase>(path);
        const QList<TSeedTableKind> kinds = content == TContent::Demo
                                                ? TSeedLoader::AccountSetKinds()
                                                : QList<TSeedTableKind>{TSeedTableKind::System, TSeedTableKind::Helper};
        // The seed's tables first, whole, then what the metadata adds: every column added to
        // an existing table makes SQLite read the whole schema again, so the fewer the better.
        if (m_seed)
            TSeedLoader(*m_seed).CreateTables(db->Handle(), kinds);
        m_model.Schema().Apply(*db);
        if (m_seed)
            TSeedLoader(*m_seed).Load(db->Handle(), kinds);
        TAccountSetSchema::FillHelperRows(*db);
        if (content == TContent::Empty)
            AddSystemEmployee(*db);
        m_open[code] = std::move(db);
    } catch (...) {
        m_open.erase(code);
        RemoveDatabaseFiles(path);
        throw;
    }
}

// Returns without writing when the model has no frmEmployee module, no table for it, or a primary
// key of other than one column. Columns the table lacks, and empty names, are skipped. "insert or
// ignore" leaves an existing row with the same key unchanged.
void TAccountSetStore::AddSystemEmployee(TSqliteDatabase &db) const
{
    // The one employee a new account set starts with: the system employee, without a
    // password, so that the company can log in and set one.
    const TModuleClass *employees = m_model.Metadata().Modules.GetModuleByCode(QStringLiteral("frmEmployee"));
    const TSchemaTable *table =
        employees ? m_model.Schema().TableOf(m_model.Metadata(), employees->ModuleNo, 1) : nullptr;
    if (!table)
        return;
    const QString stamp = m_clock.Stamp();
    QStringList columns;
    QVariantList values;
    auto set = [&](const QString &column, const QVariant &value) {
        if (column.isEmpty() || !table->Column(column) || columns.contains(column, Qt::CaseInsensitive))
            return;
        columns << TAccountSetSchema::Quoted(column);
        values << value;
    };
    const QStringList keys = CommaParts(employees->PrimaryKeyField);
    if (keys.size() != 1)
        return;
    set(keys.first(), qint64(1));
    set(employees->PrimaryCodeField, QStringLiteral("0001"));
    set(employees->PrimaryNameField, QStringLiteral("系统管理员"));
    set(QStringLiteral("Password"), QString());
    set(QStringLiteral("SystemFlag"), qint64(1));
    set(QStringLiteral("CanLoginSystem"), qint64(1));
    set(QStringLiteral("CanViewFinanceField"), qint64(1));
    set(QStringLiteral("StopFlag"), qint64(0));
    set(QStringLiteral("CreateDate"), stamp);
    set(TAccountSetSchema::EditDateColumn(), stamp);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    TSqliteStatement insert = db.Prepare(QStringLiteral("insert or ignore into %1 (%2) values (%3)")
                                             .arg(TAccountSetSchema::Quoted(table->Name), columns.join(u','),
                                                  marks.join(u',')));
    for (int i = 0; i < values.size(); ++i)
        insert.Bind(i + 1, values[i]);
    insert.Step();
}
