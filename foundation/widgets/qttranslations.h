#pragma once
// Qt's own texts (the file dialog, the edit boxes' context menus, the standard buttons)
// shown in the display language, from the translations Qt ships ("qt_<locale>.qm" in Qt's
// translations folder, Debian package qt6-translations-l10n).
#include <QLocale>
#include <QString>

// The locale name of Qt's catalogue for a language column of the language table:
// "Chinese" -> "zh_CN", "English" -> "en", "TraditionalChinese" -> "zh_TW", ...; empty for
// a column Qt has no catalogue name for.
QString QtLocaleNameOfLanguageColumn(const QString &columnName);

// Installs Qt's catalogue of the display language on the application, replacing the one
// installed before; a language without a catalogue leaves Qt's own English. True when a
// catalogue was installed. Does nothing before the application object exists. Texts the
// shipped catalogue lacks (Qt 6 moved the file kinds "Folder", "File" ... to a context the
// Chinese catalogue of Debian 12 does not have) are filled in for Chinese.
bool InstallQtTranslations(int language);

// The locale of the catalogue installed last (dates and numbers Qt writes for the user in
// the display language); the default locale when none is installed.
QLocale QtDisplayLocale();
