#pragma once
// Columns of cached tables that hold secrets: the employees' login passwords. The stand-in
// never answers them (the log-in is proved to it); should a server still send one, the cache
// keeps it hidden, and every copy the cache or the module-data loading makes for screens,
// grids, exports, prints and local files leaves it out.
//
// A module's secret columns are the table-1 fields whose control is a password box, and
// always "Password" of the employee module, whatever its metadata says.
#include <QHash>
#include <QString>
#include <QStringList>

class TModuleMetadata;

class TSecretColumns {
public:
    void Clear() { m_columns.clear(); }
    void BuildFromMetadata(const TModuleMetadata &md);
    void Add(int moduleNo, const QString &columnName);
    bool IsSecret(int moduleNo, QStringView columnName) const;
    // Names as added (empty when the module has none).
    QStringList ColumnsOf(int moduleNo) const { return m_columns.value(moduleNo); }

    static constexpr QStringView PasswordControlType = u"PasswordText";

private:
    QHash<int, QStringList> m_columns;
};
