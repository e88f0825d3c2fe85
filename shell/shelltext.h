#pragma once
// Short forms for the shell's user-visible literals: every Chinese text goes through the
// translation routine, and messages join their lines with CR LF.
#include "foundation/widgets/translation.h"

#include <QString>

// The text in the display language.
inline QString Tx(const char16_t *chinese)
{
    return TranslateText(QString::fromUtf16(chinese));
}

// Joins the lines of every message.
inline const QString LineSeparator = QStringLiteral("\r\n");
