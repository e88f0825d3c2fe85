/*
 * Reads and writes single ini values through TIniFile, opening the file afresh on each call, and
 * converts Booleans to and from the text stored there.
 */
#include "foundation/inifunctions.h"

QString ReadIniString(const QString &fileName, const QString &section, const QString &key)
{
    return TIniFile(fileName).readString(section, key);
}

bool ReadIniBool(const QString &fileName, const QString &section, const QString &key)
{
    return TextToBool(ReadIniString(fileName, section, key));
}

void WriteIniString(const QString &fileName, const QString &section, const QString &key, const QString &value,
                    TIniFileAccess access)
{
    // An equal value is not written back, so an unchanged setting never touches the file; the
    // comparison is case-sensitive.
    if (ReadIniString(fileName, section, key) == value)
        return;
    TIniFile(fileName, access).writeString(section, key, value);
}

QString BoolTo10(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString BoolTo1Empty(bool value)
{
    return value ? QStringLiteral("1") : QString();
}

bool TextToBool(const QString &text)
{
    // Lowercasing first makes "FALSE" and "False" read as false as well.
    const QString lower = text.toLower();
    return !(lower.isEmpty() || lower == QLatin1String("false") || lower == QLatin1String("0") ||
             lower == QStringLiteral("否"));
}
