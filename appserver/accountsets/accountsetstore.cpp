#include "appserver/accountsets/accountsetstore.h"

#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sessions/employeepassword.h"
#include "appserver/seed/seedloader.h"
#include "appserver/accountsets/serverclock.h"
#include "metadata/core/commalist.h"
#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"

#include <QFile>

#include <atomic>

namespace {

// The reading connections of this thread, by store and account-set code; closed when the
// thread ends.
struct TThreadReader {
    quint64 made = 0; // the file it reads: the store's count of makings of that code
    std::unique_ptr<TSqliteDatabase> db;
};
struct TThreadReaders {
    const TAccountSetStore *reading = nullptr; // the store whose TReadingScope is open here
    std::map<std::pair<quint64, qint64>, TThreadReader> open;
};
thread_local TThreadReaders t_readers;

quint64 NextStoreId()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

void RemoveDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

TAccountSetStore::TAccountSetStore(TAccountSetRegistry &registry, const TAccountSetModel &model,
                                   const TSeedSet *seed, const TServerClock &clock)
    : m_registry(registry), m_model(model), m_seed(seed), m_clock(clock), m_id(NextStoreId())
{
}

TAccountSetStore::TReadingScope::TReadingScope(const TAccountSetStore &store) : m_before(t_readers.reading)
{
    t_readers.reading = &store;
}

TAccountSetStore::TReadingScope::~TReadingScope()
{
    t_readers.reading = m_before;
}

TSqliteDatabase &TAccountSetStore::Database(qint64 code)
{
    quint64 made = 0;
    TSqliteDatabase &writer = Writer(code, &made);
    if (t_readers.reading != this)
        return writer;
    TThreadReader &reader = t_readers.open[{m_id, code}];
    if (!reader.db || reader.made != made) {
        reader.db.reset();
        reader.db = std::make_unique<TSqliteDatabase>(writer.Path(), TSqliteDatabase::TAccess::ReadOnly);
        reader.made = made;
    }
    return *reader.db;
}

TSqliteDatabase &TAccountSetStore::Writer(qint64 code, quint64 *made)
{
    {
        const std::lock_guard lock(m_openLock);
        const auto it = m_open.find(code);
        if (it != m_open.end()) {
            if (made)
                *made = m_made[code];
            return *it->second;
        }
    }
    // The registry is asked without holding the lock: a call that creates an account set
    // holds the registry while it makes the database.
    if (!m_registry.FindByCode(code))
        // The code stays out of the text: clients see it.
        throw EServerError(QStringLiteral("No account set has this code."));
    // Opened (and brought up to the schema) once, by whichever call asks first.
    const std::lock_guard lock(m_openLock);
    if (made)
        *made = m_made[code];
    if (const auto it = m_open.find(code); it != m_open.end())
        return *it->second;
    auto db = std::make_unique<TSqliteDatabase>(m_registry.DatabasePath(code));
    m_model.Schema().Apply(*db);
    TAccountSetSchema::FillHelperRows(*db);
    // A database made before passwords were stored hashed gets them hashed now, once.
    TEmployeePasswords(m_model, *db, m_clock.Stamp()).HashPlainSecrets();
    return *m_open.emplace(code, std::move(db)).first->second;
}

void TAccountSetStore::CreateDatabase(qint64 code, TContent content)
{
    const std::lock_guard lock(m_openLock);
    ++m_made[code];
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
        // An empty account set gets every table too (the approval steps, say, which no module
        // describes), only without the demo's rows.
        if (m_seed)
            TSeedLoader(*m_seed).CreateTables(db->Handle(), TSeedLoader::AccountSetKinds());
        m_model.Schema().Apply(*db);
        if (m_seed)
            TSeedLoader(*m_seed).Load(db->Handle(), kinds);
        TAccountSetSchema::FillHelperRows(*db);
        if (content == TContent::Empty)
            AddSystemEmployee(*db);
        // The seed's passwords (salted hashes) are kept as the log-in keys from the start.
        TEmployeePasswords(m_model, *db, m_clock.Stamp()).HashPlainSecrets();
        m_open[code] = std::move(db);
    } catch (...) {
        m_open.erase(code);
        RemoveDatabaseFiles(path);
        throw;
    }
}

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
