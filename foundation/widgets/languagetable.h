#pragma once
// The language table: one row per Chinese text of the interface, one column per display
// language, loaded from the shipped system table "frmSystemLanguage" and extended by the
// user's own translations. Language 0 is Chinese (no translation), language 7 Traditional
// Chinese (computed, see tradchinese.h); every other language is looked up here.
//
// Where the rows come from is the loader's business: the system-data layer installs one
// that reads the system table from memory or from its shipped file.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TClientDataSet;

class TLanguageTable {
public:
    static constexpr int Chinese = 0;
    static constexpr int TraditionalChinese = 7;

    // Column names in field order; the display names follow from them.
    void SetColumns(const QStringList &columnNames);
    int ColumnCount() const { return int(m_columnNames.size()); }
    QString ColumnName(int language) const;  // empty outside the columns
    QString Caption(int language) const;     // display name; empty for an unknown column
    // Adds the dataset's rows (key: its "Chinese" field). With clear, the rows held so far
    // are dropped first. A key met again has its row overwritten.
    void Build(const TClientDataSet &dataSet, bool clear);
    // The row's text for the language when the exact text is a key and the row holds a
    // text for it.
    bool Lookup(const QString &text, int language, QString &result) const;
    int RowCount() const { return int(m_rows.size()); }
    void Clear();

    // Display name of a language column name ("English" -> "English", "French" ->
    // "Français", ...); empty for a name not known.
    static QString CaptionOfColumn(const QString &columnName);

private:
    QStringList m_columnNames;
    QStringList m_captions;
    QHash<QString, int> m_index;
    std::vector<QStringList> m_rows;
};

// The process-wide table, display language and loader.
TLanguageTable &LanguageTable();
int CurrentLanguageFlag();
void SetCurrentLanguageFlag(int language);
bool TranslationEnabled(); // CurrentLanguageFlag() > 0

// Fills the dataset with the rows of "frmSystemLanguage"; false when no data is available.
using TLanguageDataLoader = std::function<bool(TClientDataSet &dataSet)>;
void SetLanguageDataLoader(TLanguageDataLoader loader);
// A loader that reads a packet file; false when the file does not exist.
TLanguageDataLoader LanguageFileLoader(const QString &path);

// Loads the table through the loader (columns from the dataset's fields, rows replaced);
// false when the loader has no data.
bool LoadLanguageTable();
// Merges rows (the user's language module) or replaces them (clear).
void BuildTranslationTable(const TClientDataSet &dataSet, bool clear);
