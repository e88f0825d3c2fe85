/*
 * Turns the column-declaration table into one schema per table and maps each declared SQL type
 * code to a storage class and a data-packet field type. FromTable reads the rows in order, checks
 * each row's kind, data type and key order, and groups the columns by table name, letter case
 * ignored. It also fills two lookups: the lower-case table name to its position, and a module code
 * to its first table. A second pass checks that each table's key places run 1..n. Table and
 * TableOfModule answer through those lookups, and CreateTableSql turns one table's columns and key
 * into SQLite text.
 */
#include "appserver/seed/seedschema.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The row index is turned into the file's line through TSeedTable::LineOfRow, so the message
// points at the text line and not at the row's place in Rows.
[[noreturn]] void Fail(const TSeedTable &t, size_t row, const QString &what)
{
    throw ESeedError(QStringLiteral("%1, line %2: %3").arg(t.FileName).arg(TSeedTable::LineOfRow(row)).arg(what));
}

// Each embedded double quote is doubled before the name is wrapped in quotes, so a"b becomes
// "a""b" and any declared name can stand as an SQLite identifier.
QString Quoted(const QString &identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

const TSeedColumn *TSeedTableSchema::Column(const QString &name) const
{
    // This is a linear scan that returns the first match; FromTable refuses a column declared
    // twice, so a declared table has at most one match.
    for (const TSeedColumn &c : Columns) {
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QStringList TSeedTableSchema::KeyColumns() const
{
    std::vector<const TSeedColumn *> keys;
    for (const TSeedColumn &c : Columns) {
        if (c.KeyOrder > 0)
            keys.push_back(&c);
    }
    // FromTable makes sure the key places of a declared table are exactly 1..n, so this sort gives
    // the full key with no gaps.
    std::sort(keys.begin(), keys.end(), [](auto *a, auto *b) { return a->KeyOrder < b->KeyOrder; });
    QStringList out;
    for (const TSeedColumn *c : keys)
        out << c->Name;
    return out;
}

TSeedDataType TSeedSchema::DataType(const QString &code)
{
    using C = TSeedDataType::TClass;
    // Codes are compared trimmed and in lower case, so " NVARCHAR(50) " reads the same as
    // "nvarchar(50)".
    const QString t = code.trimmed().toLower();
    if (t == u"tinyint" || t == u"smallint")
        return {C::Integer, TFieldType::Smallint};
    if (t == u"int")
        return {C::Integer, TFieldType::Integer};
    if (t == u"bigint")
        return {C::Integer, TFieldType::Largeint};
    if (t == u"bit")
        return {C::Boolean, TFieldType::Boolean};
    if (t == u"date")
        return {C::Date, TFieldType::Date};
    if (t == u"datetime")
        return {C::DateTime, TFieldType::DateTime};
    if (t == u"image")
        return {C::Blob, TFieldType::Blob};
    if (t == u"ntext")
        return {C::Text, TFieldType::WideMemo};
    // Precision and scale have at most two digits each, and the code is accepted only when 1 <=
    // precision <= 38 and scale <= precision. For example, "numeric(18,2)" gives Decimal and BCD
    // with Size 2 and Precision 18, while "numeric(40,2)" falls through to the throw.
    static const QRegularExpression numeric(QStringLiteral("^numeric\\((\\d{1,2}),(\\d{1,2})\\)$"));
    // A leading n picks a wide string, and var may be present or not, giving the same result
    // either way. For example, "nvarchar(3072)" gives WideString of size 3072, "char(10)" gives
    // String of size 10, and a size of 0 falls through to the throw.
    static const QRegularExpression text(QStringLiteral("^(n?)(var)?char\\((\\d{1,4})\\)$"));
    if (const auto m = numeric.match(t); m.hasMatch()) {
        const int precision = m.captured(1).toInt();
        const int scale = m.captured(2).toInt();
        if (precision >= 1 && precision <= 38 && scale <= precision)
            return {C::Decimal, TFieldType::BCD, scale, precision};
    }
    if (const auto m = text.match(t); m.hasMatch()) {
        const int size = m.captured(3).toInt();
        if (size >= 1)
            return {C::Text, m.captured(1).isEmpty() ? TFieldType::String : TFieldType::WideString, size};
    }
    throw ESeedError(QStringLiteral("unknown data type \"%1\"").arg(code));
}

// This turns DataType's throw into false, so callers can test a code without handling the
// exception.
bool TSeedSchema::IsKnownDataType(const QString &code)
{
    try {
        DataType(code);
        return true;
    } catch (const ESeedError &) {
        return false;
    }
}

QString TSeedSchema::KindName(TSeedTableKind kind)
{
    switch (kind) {
    case TSeedTableKind::System:
        return QStringLiteral("System");
    case TSeedTableKind::Business:
        return QStringLiteral("Business");
    case TSeedTableKind::Helper:
        return QStringLiteral("Helper");
    case TSeedTableKind::Setting:
        return QStringLiteral("Setting");
    }
    // This is reached only for a value outside the four kinds, and the result is an empty name.
    return {};
}

TSeedSchema TSeedSchema::FromTable(const TSeedTable &t)
{
    const QStringList needed{QStringLiteral("TableName"), QStringLiteral("Kind"), QStringLiteral("ModuleCode"),
                             QStringLiteral("ColumnName"), QStringLiteral("DataType"), QStringLiteral("KeyOrder")};
    QList<int> at;
    for (const QString &n : needed) {
        const int i = t.ColumnIndex(n);
        if (i < 0)
            throw ESeedError(QStringLiteral("%1, line 1: no column %2").arg(t.FileName, n));
        at << i;
    }
    TSeedSchema schema;
    for (size_t r = 0; r < t.Rows.size(); ++r) {
        const auto &row = t.Rows[r];
        // A NULL cell reads as an empty string, so a NULL table or column name fails the check
        // just below.
        auto text = [&](int which) { return row[at[which]].value_or(QString()); };
        const QString tableName = text(0);
        const QString columnName = text(3);
        if (tableName.isEmpty() || columnName.isEmpty())
            Fail(t, r, QStringLiteral("a table and a column name are needed"));
        TSeedTableKind kind;
        const QString k = text(1);
        if (k == u"System")
            kind = TSeedTableKind::System;
        else if (k == u"Business")
            kind = TSeedTableKind::Business;
        else if (k == u"Helper")
            kind = TSeedTableKind::Helper;
        else if (k == u"Setting")
            kind = TSeedTableKind::Setting;
        else
            Fail(t, r, QStringLiteral("unknown kind \"%1\"").arg(k));
        if (!IsKnownDataType(text(4)))
            Fail(t, r, QStringLiteral("unknown data type \"%1\"").arg(text(4)));
        bool ok = false;
        // The key order must read as an integer of 0 or more, where 0 means the column is not in
        // the key. Empty text does not read as a number and fails.
        const int keyOrder = text(5).toInt(&ok);
        if (!ok || keyOrder < 0)
            Fail(t, r, QStringLiteral("key order \"%1\" is not a number").arg(text(5)));

        // The first row of a table creates its entry and fixes its kind and module; every later
        // row of that table must repeat them (checked below). A module code keeps the first table
        // that names it.
        const QString lower = tableName.toLower();
        auto found = schema.m_index.find(lower);
        if (found == schema.m_index.end()) {
            TSeedTableSchema table;
            table.Name = tableName;
            table.Kind = kind;
            table.ModuleCode = text(2);
            found = schema.m_index.insert(lower, int(schema.m_tables.size()));
            if (!table.ModuleCode.isEmpty() && !schema.m_moduleIndex.contains(table.ModuleCode))
                schema.m_moduleIndex.insert(table.ModuleCode, int(schema.m_tables.size()));
            schema.m_tables.push_back(std::move(table));
        }
        TSeedTableSchema &table = schema.m_tables[size_t(*found)];
        if (table.Kind != kind || table.ModuleCode != text(2))
            Fail(t, r, QStringLiteral("table %1 declared with another kind or module").arg(tableName));
        if (table.Column(columnName))
            Fail(t, r, QStringLiteral("column %1.%2 declared twice").arg(tableName, columnName));
        // The type is stored trimmed and in lower case, so CreateTableSql and later DataType calls
        // see the normalized code.
        table.Columns.push_back({columnName, text(4).trimmed().toLower(), keyOrder});
    }
    // Runs after all rows are read. Each table's positive key places are sorted and must equal 1,
    // 2, …, n. For example, places 1,3 fail at i=1, and so do 1,1. A table with no key column
    // passes.
    for (const TSeedTableSchema &table : schema.m_tables) {
        QList<int> orders;
        for (const TSeedColumn &c : table.Columns) {
            if (c.KeyOrder > 0)
                orders << c.KeyOrder;
        }
        std::sort(orders.begin(), orders.end());
        for (int i = 0; i < orders.size(); ++i) {
            if (orders[i] != i + 1)
                throw ESeedError(QStringLiteral("%1: the key of table %2 is not numbered 1 to %3")
                                     .arg(t.FileName, table.Name)
                                     .arg(orders.size()));
        }
    }
    return schema;
}

const TSeedTableSchema *TSeedSchema::Table(const QString &name) const
{
    const auto it = m_index.find(name.toLower());
    // The pointer points into m_tables, which only FromTable fills, so it stays valid as long as
    // the schema object lives.
    return it == m_index.end() ? nullptr : &m_tables[size_t(*it)];
}

const TSeedTableSchema *TSeedSchema::TableOfModule(const QString &moduleCode) const
{
    const auto it = m_moduleIndex.find(moduleCode);
    return it == m_moduleIndex.end() ? nullptr : &m_tables[size_t(*it)];
}

// For example, a table Goods with GoodsID int at key place 1 and Name nvarchar(50) gives: create
// table if not exists "Goods" ("GoodsID" int, "Name" nvarchar(50), primary key ("GoodsID")). With
// no key column, the constraint is left out.
QString TSeedSchema::CreateTableSql(const TSeedTableSchema &table)
{
    QStringList parts;
    for (const TSeedColumn &c : table.Columns)
        parts << Quoted(c.Name) + u' ' + c.DataType;
    const QStringList keys = table.KeyColumns();
    if (!keys.isEmpty()) {
        QStringList quoted;
        for (const QString &k : keys)
            quoted << Quoted(k);
        parts << QStringLiteral("primary key (%1)").arg(quoted.join(u','));
    }
    return QStringLiteral("create table if not exists %1 (%2)").arg(Quoted(table.Name), parts.join(u", "));
}
