#include "foundation/widgets/qttranslations.h"

#include "foundation/widgets/languagetable.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

struct TInstalled {
    std::unique_ptr<QTranslator> translator;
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
    if (localeName.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    // "qt_<locale>" gathers the catalogues of Qt's modules (qtbase and the others).
    if (!translator->load(QStringLiteral("qt_") + localeName, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    s.translator = std::move(translator);
    s.localeName = localeName;
    return true;
}
