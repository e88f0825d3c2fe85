/*
 * Loads a seed folder of TSV tables into a checked set, with an optional overlay folder whose
 * tables replace same-named tables whole. Load reads the files and hands them to FromTables.
 * FromTables takes out the schema table and builds a TSeedSchema from it, then checks each other
 * table: it must be declared and not given twice, each of its columns must be declared, each value
 * must convert through StorageValue, and its key columns must be present, non-NULL and unique. It
 * also checks that every declared table has a file. Lookups go through the lower-case name, and
 * Setting reads code/value pairs from the StandInSetting table.
 */
#include "appserver/seed/seedset.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

[[noreturn]] void Fail(const TSeedTable &t, size_t row, const QString &column, const QString &what)
{
    throw ESeedError(QStringLiteral("%1, line %2, column %3: %4")
                         .arg(t.FileName)
                         .arg(TSeedTable::LineOfRow(row))
                         .arg(column, what));
}

// The pattern allows an optional minus and 1–19 digits. toLongLong then rejects what lies outside
// 64 bits: "9999999999999999999" matches but overflows, so it is refused. A leading plus or spaces
// never match.
bool IsInteger(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9]{1,19}$"));
    if (!re.match(s).hasMatch())
        return false;
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

} // namespace

// A NULL value gives an empty QVariant. Integers and booleans become qlonglong, pictures become
// decoded bytes, and decimals, dates and texts stay as their text once checked.
QVariant TSeedSet::StorageValue(const TSeedDataType &type, const TSeedValue &value)
{
    using C = TSeedDataType::TClass;
    if (!value)
        return QVariant();
    const QString &s = *value;
    switch (type.Class) {
    case C::Integer:
        if (!IsInteger(s))
            throw ESeedError(QStringLiteral("\"%1\" is not an integer").arg(s));
        return s.toLongLong();
    case C::Boolean:
        if (s == u"1")
            return qlonglong(1);
        if (s == u"0")
            return qlonglong(0);
        throw ESeedError(QStringLiteral("\"%1\" is not 0 or 1").arg(s));
    case C::Decimal: {
        // Digits with an optional fraction of at least one digit are accepted, so "1." and ".5"
        // fail. The decimals after the point must not exceed the declared scale: "12.345" against
        // numeric(18,2) has 3 and fails. The precision is not checked here.
        static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        if (!re.match(s).hasMatch())
            throw ESeedError(QStringLiteral("\"%1\" is not a decimal number").arg(s));
        const qsizetype point = s.indexOf(u'.');
        const int decimals = point < 0 ? 0 : int(s.size() - point - 1);
        if (decimals > type.Size)
            throw ESeedError(QStringLiteral("\"%1\" has more than %2 decimals").arg(s).arg(type.Size));
        return s;
    }
    case C::Date:
        // The text must have this exact layout and name a real day; a day past the end of its
        // month fails like a wrong layout.
        if (!QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).isValid())
            throw ESeedError(QStringLiteral("\"%1\" is not a date YYYY-MM-DD").arg(s));
        return s;
    case C::DateTime:
        if (!QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
            throw ESeedError(QStringLiteral("\"%1\" is not a date and time YYYY-MM-DD HH:MM:SS").arg(s));
        return s;
    case C::Text:
        return s;
    case C::Blob: {
        // Decoding aborts on any character outside base64, and that case is reported as a bad
        // picture.
        const auto decoded = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw ESeedError(QStringLiteral("a picture must be written in base64"));
        return *decoded;
    }
    }
    // Reached only for a class outside the enumerators; the text is kept as it stands.
    return s;
}

TSeedSet TSeedSet::FromTables(std::vector<TSeedTable> tables)
{
    TSeedSet set;
    // The first table named schema, letter case ignored, supplies the declarations. It is removed
    // from the list so that it is not checked as a data table.
    auto schemaTable = std::find_if(tables.begin(), tables.end(), [](const TSeedTable &t) {
        return t.Name.compare(QStringLiteral("schema"), Qt::CaseInsensitive) == 0;
    });
    if (schemaTable == tables.end())
        throw ESeedError(QStringLiteral("the seed has no schema table"));
    set.m_schema = TSeedSchema::FromTable(*schemaTable);
    tables.erase(schemaTable);

    for (TSeedTable &t : tables) {
        const TSeedTableSchema *declared = set.m_schema.Table(t.Name);
        if (!declared)
            throw ESeedError(QStringLiteral("%1: table %2 is not declared in the schema").arg(t.FileName, t.Name));
        if (set.m_index.contains(t.Name.toLower()))
            throw ESeedError(QStringLiteral("%1: table %2 given twice").arg(t.FileName, t.Name));
        std::vector<TSeedDataType> types;
        // types runs parallel to t.Columns, so types[c] is the type of the value in cell c of
        // every row.
        for (const QString &column : t.Columns) {
            const TSeedColumn *c = declared->Column(column);
            if (!c)
                throw ESeedError(QStringLiteral("%1, line 1: column %2 is not declared for table %3")
                                     .arg(t.FileName, column, declared->Name));
            types.push_back(TSeedSchema::DataType(c->DataType));
        }
        // Every value must be readable as its type, and no key may be given twice.
        QList<int> keyAt;
        for (const QString &k : declared->KeyColumns()) {
            const int i = t.ColumnIndex(k);
            if (i < 0)
                throw ESeedError(QStringLiteral("%1, line 1: key column %2 is missing").arg(t.FileName, k));
            keyAt << i;
        }
        QSet<QString> keys;
        for (size_t r = 0; r < t.Rows.size(); ++r) {
            const auto &row = t.Rows[r];
            for (qsizetype c = 0; c < row.size(); ++c) {
                try {
                    StorageValue(types[size_t(c)], row[c]);
                } catch (const ESeedError &e) {
                    // The conversion message is thrown again with the file, line and column added.
                    Fail(t, r, t.Columns[c], e.message());
                }
            }
            if (keyAt.isEmpty())
                continue;
            QStringList parts;
            for (int i : keyAt) {
                if (!row[i])
                    Fail(t, r, t.Columns[i], QStringLiteral("a key column holds NULL"));
                parts << *row[i];
            }
            // The parts are joined with the unit separator 0x1F, so the keys ("a,b","c") and
            // ("a","b,c") stay distinct; the message below joins them with commas only for
            // reading.
            const QString key = parts.join(QChar(0x1F));
            if (keys.contains(key))
                Fail(t, r, keyAt.size() == 1 ? t.Columns[keyAt[0]] : QStringLiteral("(key)"),
                     QStringLiteral("the key %1 is given twice").arg(parts.join(u',')));
            keys.insert(key);
        }
        // The position is recorded before the move, so it equals the index the table gets from
        // push_back.
        set.m_index.insert(t.Name.toLower(), int(set.m_tables.size()));
        set.m_tables.push_back(std::move(t));
    }
    // Runs after all files are taken, so a declared table without a file fails the whole load.
    for (const TSeedTableSchema &declared : set.m_schema.Tables()) {
        if (!set.m_index.contains(declared.Name.toLower()))
            throw ESeedError(QStringLiteral("table %1 is declared but has no file").arg(declared.Name));
    }
    return set;
}

TSeedSet TSeedSet::Load(const QString &folder, const QString &overlayFolder)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw ESeedError(QStringLiteral("%1: no such seed folder").arg(folder));
    std::vector<TSeedTable> tables;
    // Only *.tsv files are read, sorted by name, and the tables keep that order.
    const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        tables.push_back(ReadSeedTable(dir.filePath(f)));
    // Each overlay table must replace a table of the main folder with the same name, letter case
    // ignored; it can neither add a table nor replace the schema. The replacement is checked in
    // FromTables against the main schema like any other table.
    if (!overlayFolder.isEmpty()) {
        const QDir overlay(overlayFolder);
        if (!overlay.exists())
            throw ESeedError(QStringLiteral("%1: no such seed overlay folder").arg(overlayFolder));
        for (const QString &f : overlay.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
            TSeedTable table = ReadSeedTable(overlay.filePath(f));
            if (table.Name.compare(QStringLiteral("schema"), Qt::CaseInsensitive) == 0)
                throw ESeedError(QStringLiteral("%1: an overlay cannot replace the schema").arg(table.FileName));
            auto namesake = std::find_if(tables.begin(), tables.end(), [&table](const TSeedTable &t) {
                return t.Name.compare(table.Name, Qt::CaseInsensitive) == 0;
            });
            if (namesake == tables.end())
                throw ESeedError(QStringLiteral("%1: the seed has no table %2 to replace").arg(table.FileName, table.Name));
            *namesake = std::move(table);
        }
    }
    return FromTables(std::move(tables));
}

const TSeedTable *TSeedSet::Table(const QString &name) const
{
    const auto it = m_index.find(name.toLower());
    return it == m_index.end() ? nullptr : &m_tables[size_t(*it)];
}

TSeedTable *TSeedSet::EditableTable(const QString &name)
{
    // The const_cast only removes the const that Table adds, since m_tables belongs to this
    // non-const object.
    return const_cast<TSeedTable *>(Table(name));
}

const TSeedTableSchema &TSeedSet::SchemaOf(const TSeedTable &table) const
{
    // There is no null check: FromTables stored only declared tables, so the lookup finds each
    // table of this set.
    return *m_schema.Table(table.Name);
}

QString TSeedSet::Setting(const QString &code) const
{
    // The result is empty when the table or either column is absent, when no row has the code, or
    // when the value is NULL. The code is compared with letter case, and the first matching row
    // wins.
    const TSeedTable *t = Table(QStringLiteral("StandInSetting"));
    if (!t)
        return {};
    const int c = t->ColumnIndex(QStringLiteral("SettingCode"));
    const int v = t->ColumnIndex(QStringLiteral("SettingValue"));
    if (c < 0 || v < 0)
        return {};
    for (const auto &row : t->Rows) {
        if (row[c] && *row[c] == code)
            return row[v].value_or(QString());
    }
    return {};
}

QString SeedDataFolder(const QString &sourceDir)
{
    // Only builds the path under the given source folder; whether the folder exists is not checked
    // here.
    return QDir(sourceDir).filePath(QStringLiteral("appserver/seed/data"));
}
