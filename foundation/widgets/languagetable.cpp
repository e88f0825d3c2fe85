/*
 * Keeps one process-wide translation table keyed by the Chinese text, together with the current
 * display language and the loader that supplies the table's rows. LoadLanguageTable asks the
 * loader to fill a dataset, takes the column list from the dataset's field names and rebuilds the
 * rows. BuildTranslationTable merges or replaces rows against the columns already set. Each row
 * holds one cell per column in column order, so a language number is a cell index. Lookup falls
 * back to the key text whenever there is no non-empty cell.
 */
#include "foundation/widgets/languagetable.h"

#include "foundation/widgets/qttranslations.h"
#include "platform/dataset/clientdataset.h"

#include <QFileInfo>

namespace {

struct TLanguageState {
    TLanguageTable table;
    // 0 is Chinese, so TranslationEnabled() is false until a language is chosen.
    int language = 0;
    TLanguageDataLoader loader;
};

TLanguageState &state()
{
    static TLanguageState s;
    return s;
}

} // namespace

QString TLanguageTable::CaptionOfColumn(const QString &columnName)
{
    static const struct {
        const char *column;
        const char16_t *caption;
    } captions[] = {
        {"Chinese", u"中文"},       {"English", u"English"},     {"French", u"Français"},
        {"Spanish", u"Español"},    {"Russian", u"Русский язык"}, {"Arabic", u"العربية"},
        {"Portuguese", u"Português"}, {"TraditionalChinese", u"繁體中文"},
    };
    // Matching is exact and case-sensitive; "english" gets no caption.
    for (const auto &c : captions)
        if (columnName == QLatin1String(c.column))
            return QString::fromUtf16(c.caption);
    return {};
}

void TLanguageTable::SetColumns(const QStringList &columnNames)
{
    // The captions are rebuilt alongside the names, so index i of both refers to the same
    // language.
    m_columnNames = columnNames;
    m_captions.clear();
    for (const QString &name : columnNames)
        m_captions << CaptionOfColumn(name);
}

QString TLanguageTable::ColumnName(int language) const
{
    // QStringList::value returns an empty string for an index outside the list.
    return m_columnNames.value(language);
}

QString TLanguageTable::Caption(int language) const
{
    return m_captions.value(language);
}

void TLanguageTable::Clear()
{
    m_index.clear();
    m_rows.clear();
}

void TLanguageTable::Build(const TClientDataSet &dataSet, bool clear)
{
    if (clear)
        Clear();
    // Reserves space only when the index is empty, using the dataset's row count as the size hint.
    if (m_index.isEmpty())
        m_index.reserve(dataSet.ViewCount());
    const TField *key = dataSet.FindField(u"Chinese");
    // Without a Chinese field nothing is added; with clear set, the table stays empty.
    if (!key)
        return;
    // Fields of the dataset for each language column, matched by name.
    std::vector<int> fieldOf;
    for (const QString &name : std::as_const(m_columnNames)) {
        const TField *f = dataSet.FindField(name);
        // A column missing from the dataset gets -1, and its cells become empty strings, which
        // Lookup treats as having no translation.
        fieldOf.push_back(f ? f->Index() : -1);
    }
    for (int pos = 0; pos < dataSet.ViewCount(); ++pos) {
        const QString text = dataSet.TextAt(pos, key->Index());
        auto it = m_index.find(text);
        int row;
        // A new key appends a row. A key seen before, even earlier in the same dataset, has its
        // whole row replaced, so the last occurrence wins.
        if (it == m_index.end()) {
            row = int(m_rows.size());
            m_index.insert(text, row);
            m_rows.emplace_back();
        } else {
            row = *it;
        }
        QStringList &cells = m_rows[size_t(row)];
        cells.clear();
        for (int f : fieldOf)
            cells << (f >= 0 ? dataSet.TextAt(pos, f) : QString());
    }
}

bool TLanguageTable::Lookup(const QString &text, int language, QString &result) const
{
    // Set first, so every false return leaves the caller with the original text.
    result = text;
    const auto it = m_index.constFind(text);
    if (it == m_index.constEnd())
        return false;
    const QStringList &cells = m_rows[size_t(*it)];
    // Also catches a row that has fewer cells than the requested language number.
    if (language < 0 || language >= cells.size())
        return false;
    // A row without a text for this language is no translation: keep the Chinese text
    // rather than show an empty caption.
    if (cells[language].isEmpty())
        return false;
    result = cells[language];
    return true;
}

TLanguageTable &LanguageTable()
{
    return state().table;
}

int CurrentLanguageFlag()
{
    return state().language;
}

void SetCurrentLanguageFlag(int language)
{
    state().language = language;
    // Qt's own dialogs and menus speak the same language as the program's texts.
    InstallQtTranslations(language);
}

bool TranslationEnabled()
{
    // Any value above 0 counts as a translated language; 0 (Chinese) and negative values do not.
    return state().language > 0;
}

void SetLanguageDataLoader(TLanguageDataLoader loader)
{
    state().loader = std::move(loader);
}

TLanguageDataLoader LanguageFileLoader(const QString &path)
{
    return [path](TClientDataSet &ds) {
        // Checked at each call, so the file may appear after the loader was installed.
        if (!QFileInfo::exists(path))
            return false;
        ds.LoadFromFile(path);
        return true;
    };
}

bool LoadLanguageTable()
{
    TLanguageDataLoader &loader = state().loader;
    if (!loader)
        return false;
    TClientDataSet ds;
    if (!loader(ds))
        return false;
    // Language numbers follow the dataset's field order: with the fields Chinese, English and
    // French, English is language 1.
    LanguageTable().SetColumns(ds.FieldNames());
    LanguageTable().Build(ds, true);
    return true;
}

void BuildTranslationTable(const TClientDataSet &dataSet, bool clear)
{
    LanguageTable().Build(dataSet, clear);
}
