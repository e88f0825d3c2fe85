#pragma once
// "Config.ini" in the software-data folder: the last server, the display language, the
// last account set and employee with their remembered passwords, the auto-login switches,
// the keys left for the updater. It holds remembered secrets, so every write keeps the file
// at mode 0600. Values are written only when they differ from the stored ones.
#include <QString>

namespace ConfigIni {
QString FileName();
QString Read(const QString &section, const QString &key);
bool ReadBool(const QString &section, const QString &key);
void Write(const QString &section, const QString &key, const QString &value);
void WriteBool(const QString &section, const QString &key, bool value);

// The countdown text of a dialog's auto-login: the stored one, "3" when empty, "1" when
// below 1 (a text that is no number counts as 0).
QString CountdownText(const QString &section);
} // namespace ConfigIni
