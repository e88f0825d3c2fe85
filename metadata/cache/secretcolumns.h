#pragma once
// Columns of cached tables that hold secrets: the employees' login passwords, which the
// login compares on the client (the server protocol has no login method), as the server
// answers them (salted hashes; an older server's values as typed). The cache keeps them,
// hidden, for that comparison only; every copy the cache or the module-data loading
// makes for screens, grids, exports, prints and local files leaves them out.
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
