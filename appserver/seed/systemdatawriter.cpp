/*
 * Builds the client's system-data files from a seed set. The constructor loads the seed's
 * system-kind tables into a private in-memory SQLite database, which lives until the destructor,
 * and builds the module code list from the seed's Module table. For each code, SourceOf finds the
 * table and optional SQL condition, and DataSet declares fields from that table's schema and
 * copies each queried value by its type class. Packet and WriteFiles serialize what DataSet
 * returns. The writer keeps a reference to the seed, so the seed must outlive it.
 */
#include "appserver/seed/systemdatawriter.h"

#include "appserver/seed/seedloader.h"
#include "appserver/seed/seedmetatable.h"
#include "metadata/core/systemdatalist.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace {

// Embedded double quotes are doubled inside the quotes: a"b becomes "a""b".
QString Quoted(const QString &identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

TSystemDataWriter::TSystemDataWriter(const TSeedSet &seed) : m_seed(seed)
{
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw ESeedError(QStringLiteral("cannot open an in-memory database"));
    // Only System-kind tables are loaded, so every query below sees just those tables.
    TSeedLoader(seed).Load(m_db, {TSeedTableKind::System});

    // The same list the client and the server build from the module registry.
    TModuleMetadata md;
    md.Modules.LoadFromRows(SeedMetaTable(seed, QStringLiteral("Module")));
    m_codes = BuildSystemDataCodeList(md.Modules);
}

TSystemDataWriter::~TSystemDataWriter()
{
    sqlite3_close(m_db);
}

// An absent or non-numeric setting gives 0 through toInt.
int TSystemDataWriter::EditCount() const
{
    return m_seed.Setting(QStringLiteral("SystemDataEditCount")).toInt();
}

TSystemDataWriter::TSource TSystemDataWriter::SourceOf(const QString &moduleCode) const
{
    if (!m_codes.contains(moduleCode))
        throw ESeedError(QStringLiteral("%1 is not a system table").arg(moduleCode));
    // A fixed system-data code whose module has its own declared table is read whole, with no
    // condition.
    if (const TSeedTableSchema *own = m_seed.Schema().TableOfModule(moduleCode);
        own && FixedSystemDataCodes().contains(moduleCode))
        return {own->Name, {}};
    // A base-data module: its table (and fixed condition) from the module SQL of table 1.
    TSource source;
    sqlite3_stmt *st = nullptr;
    const char *sql = "select s.TableName, s.SQLCondition, m.TableName from Module m"
                      " left join ModuleSQL s on s.ModuleNo=m.ModuleNo and s.TableNo=1 where m.ModuleCode=?";
    sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
    const QByteArray code = moduleCode.toUtf8();
    sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
        auto text = [st](int c) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            return p ? QString::fromUtf8(p) : QString();
        };
        // The table named by the module's table-1 SQL wins; when that is empty or no ModuleSQL row
        // matches, the Module row's own TableName is used. A NULL column reads as an empty string.
        source.Table = text(0).isEmpty() ? text(2) : text(0);
        source.Condition = text(1);
    }
    sqlite3_finalize(st);
    // No Module row for the code leaves Table empty, which fails here like a table name the seed
    // schema does not declare.
    if (source.Table.isEmpty() || !m_seed.Schema().Table(source.Table))
        throw ESeedError(QStringLiteral("the system table of %1 is not in the seed").arg(moduleCode));
    return source;
}

std::unique_ptr<TClientDataSet> TSystemDataWriter::DataSet(const QString &moduleCode) const
{
    const TSource source = SourceOf(moduleCode);
    const TSeedTableSchema &schema = *m_seed.Schema().Table(source.Table);
    auto ds = std::make_unique<TClientDataSet>();
    std::vector<TSeedDataType> types;
    // Fields follow the schema's column order and types keeps the same order, so the loop below
    // reads result column c as schema column c; the table must hold its columns in that order.
    for (const TSeedColumn &c : schema.Columns) {
        const TSeedDataType type = TSeedSchema::DataType(c.DataType);
        TFieldDef &def = ds->FieldDefs().Add(c.Name, type.FieldType, type.Size);
        def.Precision = type.Precision;
        types.push_back(type);
    }
    ds->CreateDataSet();

    QString sql = QStringLiteral("select * from %1").arg(Quoted(schema.Name));
    if (!source.Condition.isEmpty())
        sql += QStringLiteral(" where ") + source.Condition;
    // Module fields travel in their place order within each module table: the client
    // registers them in the order it receives them. Other tables go by their key.
    const QStringList keys = moduleCode == u"frmModuleField"
                                 ? QStringList{QStringLiteral("ModuleNo"), QStringLiteral("TableNo"), QStringLiteral("SerialNo")}
                                 : schema.KeyColumns();
    // With no key columns there is no order by, and rows come in whatever order SQLite returns.
    if (!keys.isEmpty()) {
        QStringList quoted;
        for (const QString &k : keys)
            quoted << Quoted(k);
        sql += QStringLiteral(" order by ") + quoted.join(u',');
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw ESeedError(QStringLiteral("%1: %2").arg(moduleCode, QString::fromUtf8(sqlite3_errmsg(m_db))));
    using C = TSeedDataType::TClass;
    // The statement is finalized on both paths, so an exception from the dataset still releases
    // it.
    try {
        while (sqlite3_step(st) == SQLITE_ROW) {
            ds->Append();
            for (int c = 0; c < int(types.size()); ++c) {
                // A NULL column is skipped, so that field stays as Append left it.
                if (sqlite3_column_type(st, c) == SQLITE_NULL)
                    continue;
                TField &f = ds->Fields(c);
                switch (types[size_t(c)].Class) {
                case C::Integer:
                    // An Integer column whose field is not Largeint keeps only the low 32 bits.
                    if (f.DataType() == TFieldType::Largeint)
                        f.SetAsLargeInt(sqlite3_column_int64(st, c));
                    else
                        f.SetAsInteger(int32_t(sqlite3_column_int64(st, c)));
                    break;
                case C::Boolean:
                    f.SetAsBoolean(sqlite3_column_int64(st, c) != 0);
                    break;
                case C::Blob:
                    f.SetAsBytes(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)),
                                            sqlite3_column_bytes(st, c)));
                    break;
                default:
                    // Decimals, dates and texts are stored as text, so they are read back as UTF-8
                    // with the byte count given explicitly.
                    f.SetAsString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                    sqlite3_column_bytes(st, c)));
                }
            }
            ds->Post();
        }
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    sqlite3_finalize(st);
    ds->MergeChangeLog();
    ds->First();
    return ds;
}

QByteArray TSystemDataWriter::Packet(const QString &moduleCode) const
{
    // Each call builds and queries a fresh dataset.
    return DataSet(moduleCode)->Data();
}

int TSystemDataWriter::WriteFiles(const QString &folder) const
{
    QDir dir(folder);
    // mkpath(".") creates the folder together with any missing parents.
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        throw ESeedError(QStringLiteral("%1: cannot create the folder").arg(folder));
    for (const QString &code : m_codes)
        DataSet(code)->SaveToFile(dir.filePath(code + QStringLiteral(".dataset")));
    // The ini file is written only after every dataset has been saved, so an exception from a
    // dataset leaves it unwritten. An edit count of 7 writes "[SystemData]\nEditCount=7\n".
    QFile ini(dir.filePath(QStringLiteral("SystemDataConfig.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ESeedError(QStringLiteral("%1: cannot be written").arg(ini.fileName()));
    ini.write(QStringLiteral("[SystemData]\nEditCount=%1\n").arg(EditCount()).toUtf8());
    return int(m_codes.size());
}
