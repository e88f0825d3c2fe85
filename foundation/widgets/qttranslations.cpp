#include "foundation/widgets/qttranslations.h"

#include "foundation/widgets/languagetable.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

// Qt's texts of the display language that the shipped catalogue lacks; they are looked up
// after nothing else answered.
class TCatalogueGaps final : public QTranslator {
public:
    explicit TCatalogueGaps(const QString &localeName) : m_localeName(localeName) {}
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!context || !sourceText || !m_localeName.startsWith(QLatin1String("zh")))
            return {};
        // The kinds of files in the file dialog's list (QAbstractFileIconProvider::type).
        static const struct {
            const char *source, *chinese;
        } kinds[] = {{"Folder", "文件夹"}, {"File", "文件"}, {"%1 File", "%1 文件"}, {"Drive", "驱动器"},
                     {"Shortcut", "快捷方式"}, {"Alias", "替身"}};
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        for (const auto &k : kinds)
            if (qstrcmp(sourceText, k.source) == 0)
                return QString::fromUtf8(k.chinese);
        return {};
    }
    bool isEmpty() const override { return false; }

private:
    QString m_localeName;
};

struct TInstalled {
    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<QTranslator> gaps;
    QString localeName;
};

TInstalled &installed()
{
    static TInstalled s;
    return s;
}

// The column names of the language table in the order the program has always used; the
// table's own columns win when it is loaded.
QString columnOfLanguage(int language)
{
    const QString fromTable = LanguageTable().ColumnName(language);
    if (!fromTable.isEmpty())
        return fromTable;
    static const char *const fallback[] = {"Chinese", "English", "French",     "Spanish",
                                           "Russian", "Arabic",  "Portuguese", "TraditionalChinese"};
    if (language == TLanguageTable::TraditionalChinese)
        return QStringLiteral("TraditionalChinese");
    return language >= 0 && language < int(std::size(fallback)) ? QLatin1String(fallback[language]) : QString();
}

} // namespace

QString QtLocaleNameOfLanguageColumn(const QString &columnName)
{
    static const struct {
        const char *column;
        const char *locale;
    } names[] = {
        {"Chinese", "zh_CN"}, {"English", "en"},  {"French", "fr"},     {"Spanish", "es"},
        {"Russian", "ru"},    {"Arabic", "ar"},   {"Portuguese", "pt_BR"}, {"TraditionalChinese", "zh_TW"},
    };
    for (const auto &n : names)
        if (columnName == QLatin1String(n.column))
            return QLatin1String(n.locale);
    return {};
}

bool InstallQtTranslations(int language)
{
    if (!QCoreApplication::instance())
        return false;
    const QString localeName = QtLocaleNameOfLanguageColumn(columnOfLanguage(language));
    TInstalled &s = installed();
    if (s.translator && s.localeName == localeName)
        return true;
    if (s.translator) {
        QCoreApplication::removeTranslator(s.translator.get());
        s.translator.reset();
        s.localeName.clear();
    }
    if (s.gaps) {
        QCoreApplication::removeTranslator(s.gaps.get());
        s.gaps.reset();
    }
    if (localeName.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    // "qt_<locale>" gathers the catalogues of Qt's modules (qtbase and the others).
    if (!translator->load(QStringLiteral("qt_") + localeName, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Installed before the catalogue, so that it is asked after it.
    s.gaps = std::make_unique<TCatalogueGaps>(localeName);
    QCoreApplication::installTranslator(s.gaps.get());
    QCoreApplication::installTranslator(translator.get());
    s.translator = std::move(translator);
    s.localeName = localeName;
    return true;
}

QLocale QtDisplayLocale()
{
    const TInstalled &s = installed();
    return s.localeName.isEmpty() ? QLocale() : QLocale(s.localeName);
}
