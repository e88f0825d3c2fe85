#pragma once
// The one rule set for every ini file of the client: a missing file, section or key reads
// as the empty text; a value is written only when it differs (case-sensitively) from the
// stored one, so writing the empty text to a missing key creates nothing; Booleans are
// written "1"/"0" and read leniently. Each call opens the file afresh, so what one routine
// (or another program, such as the updater) wrote is seen by the next read.
#include "platform/inifile.h"

#include <QString>

QString ReadIniString(const QString &fileName, const QString &section, const QString &key);
bool ReadIniBool(const QString &fileName, const QString &section, const QString &key);
// Throws EIniFileError ("Unable to write to " + file name) when the file cannot be written.
// Files that hold remembered secrets pass TIniFileAccess::OwnerOnly: they are kept at mode 0600.
void WriteIniString(const QString &fileName, const QString &section, const QString &key, const QString &value,
                    TIniFileAccess access = TIniFileAccess::Shared);

QString BoolTo10(bool value);     // "1" or "0"
QString BoolTo1Empty(bool value); // "1" or the empty text, for conditions left out when false
// False for "false", "0", "否" (any letter case) and the empty text; true for anything else.
bool TextToBool(const QString &text);
