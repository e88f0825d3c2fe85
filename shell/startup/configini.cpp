/*
 * Wraps the ini routines for the config file, whose name comes from the data folders on every
 * call. Every write asks for owner-only file access.
 */
#include "shell/startup/configini.h"

#include "foundation/inifunctions.h"
#include "metadata/datafolders.h"

namespace ConfigIni {

QString FileName()
{
    return DataFolders().ConfigIniFileName;
}

QString Read(const QString &section, const QString &key)
{
    return ReadIniString(FileName(), section, key);
}

bool ReadBool(const QString &section, const QString &key)
{
    return ReadIniBool(FileName(), section, key);
}

void Write(const QString &section, const QString &key, const QString &value)
{
    WriteIniString(FileName(), section, key, value, TIniFileAccess::OwnerOnly);
}

void WriteBool(const QString &section, const QString &key, bool value)
{
    Write(section, key, BoolTo10(value));
}

QString CountdownText(const QString &section)
{
    // Examples: an empty value gives "3"; "0", "-2" or "abc" (toInt gives 0) give "1"; "5" is
    // returned as it stands.
    QString text = Read(section, QStringLiteral("AutoLoginAfterSeconds"));
    if (text.isEmpty())
        return QStringLiteral("3");
    if (text.toInt() < 1)
        return QStringLiteral("1");
    return text;
}

} // namespace ConfigIni
