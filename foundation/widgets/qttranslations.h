#pragma once
// Qt's own texts (the file dialog, the edit boxes' context menus, the standard buttons)
// shown in the display language, from the translations Qt ships ("qt_<locale>.qm" in Qt's
// translations folder, Debian package qt6-translations-l10n).
#include <QString>

// The locale name of Qt's catalogue for a language column of the language table:
// "Chinese" -> "zh_CN", "English" -> "en", "TraditionalChinese" -> "zh_TW", ...; empty for
// a column Qt has no catalogue name for.
QString QtLocaleNameOfLanguageColumn(const QString &columnName);

// Installs Qt's catalogue of the display language on the application, replacing the one
// installed before; a language without a catalogue leaves Qt's own English. True when a
// catalogue was installed. Does nothing before the application object exists.
bool InstallQtTranslations(int language);
