#pragma once
// Small builders for metadata tests: modules, fields and system-table rows made by hand.
#include "metadata/core/metatable.h"
#include "metadata/core/modulemetadata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QVariant>
#include <ostream>
#include <functional>
#include <initializer_list>
#include <utility>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace MetadataFixture {

inline TModuleClass &addModule(TModuleMetadata &md, int32_t no, const QString &code, const QString &type,
                               const std::function<void(TModuleClass &)> &setup = {})
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = no;
    m->ModuleCode = code;
    m->ModuleName = code.mid(3);
    m->ModuleTypeCode = type;
    if (setup)
        setup(*m);
    return md.Modules.Append(std::move(m));
}

// Appends fields to one table in one run; returns the last one.
inline TModuleFieldClass *addFields(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                    std::initializer_list<QString> names,
                                    const std::function<void(TModuleFieldClass &)> &setup = {})
{
    md.Fields.CreateHash();
    int serial = int(md.Fields.TableFields(moduleNo, tableNo).size());
    TModuleFieldClass *last = nullptr;
    for (const QString &n : names) {
        last = md.Fields.AppendModuleField(moduleNo, tableNo, n, serial);
        if (setup)
            setup(*last);
    }
    return last;
}

// A table from column specs and rows: {{"ModuleNo", TFieldType::Integer}, ...}.
inline TMetaTable makeTable(std::initializer_list<std::pair<QString, TFieldType>> columns,
                            std::initializer_list<QVariantList> rows)
{
    TMetaTable t;
    for (const auto &[name, type] : columns)
        t.addColumn(name, type);
    for (const QVariantList &r : rows)
        t.addRow(r);
    return t;
}

// The field use types the metadata build refers to by code.
inline void addUseTypes(TModuleMetadata &md, std::initializer_list<QString> codes)
{
    int no = md.CodeLists.FieldUseTypeList.Count();
    for (const QString &c : codes)
        md.CodeLists.FieldUseTypeList.Add(QString::number(++no), c);
}

// A system table from a tab-separated fixture file: a line of column definitions
// "Name:Type[:Size]", then one line per row; "\N" is NULL; lines starting with "#" are
// comments. The stand-in server's seed files use the same form.
inline TMetaTable readTsvTable(const QString &path)
{
    static const QHash<QString, TFieldType> types{
        {QStringLiteral("Integer"), TFieldType::Integer},   {QStringLiteral("Smallint"), TFieldType::Smallint},
        {QStringLiteral("Largeint"), TFieldType::Largeint}, {QStringLiteral("Boolean"), TFieldType::Boolean},
        {QStringLiteral("Float"), TFieldType::Float},       {QStringLiteral("WideString"), TFieldType::WideString},
        {QStringLiteral("String"), TFieldType::String},     {QStringLiteral("WideMemo"), TFieldType::WideMemo},
        {QStringLiteral("DateTime"), TFieldType::DateTime}};
    TMetaTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    bool header = true;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        if (header) {
            for (const QString &c : cells)
                table.addColumn(c.section(u':', 0, 0), types.value(c.section(u':', 1, 1), TFieldType::WideString));
            header = false;
            continue;
        }
        QVariantList row;
        for (int i = 0; i < cells.size() && i < table.columnCount(); ++i) {
            const QString &c = cells[i];
            const TFieldType t = table.column(i).type;
            if (c == u"\\N")
                row.append(QVariant());
            else if (t == TFieldType::Integer || t == TFieldType::Smallint)
                row.append(c.toInt());
            else if (t == TFieldType::Largeint)
                row.append(c.toLongLong());
            else if (t == TFieldType::Boolean)
                row.append(c == u"1" || c.compare(u"true", Qt::CaseInsensitive) == 0);
            else if (t == TFieldType::Float)
                row.append(c.toDouble());
            else
                row.append(c);
        }
        table.addRow(row);
    }
    return table;
}

inline QString fixtureFolder()
{
    // From the source tree ctest names, not from __FILE__: a compiler cache with a base folder
    // makes __FILE__ relative to the build folder.
    return qEnvironmentVariable("TESMORA_SOURCE_DIR") + QStringLiteral("/tests/metadata/golden/fixture/");
}

// The metadata test account set's system tables, by module code (empty when absent).
inline TMetaTable fixtureTable(const QString &moduleCode)
{
    return readTsvTable(fixtureFolder() + moduleCode + QStringLiteral(".tsv"));
}

} // namespace MetadataFixture
