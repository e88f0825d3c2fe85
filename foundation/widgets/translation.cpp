/*
 * Turns Chinese interface texts into the display language by table lookup. On a miss it falls back
 * to splitting off a suffix word, a prefix word, a trailing run or a "|" and translating the
 * parts. TranslateText applies the current language flag. TranslateForm walks a form's owned
 * components and rewrites captions, hints, menu texts and grid column titles through it.
 * TranslateDatasetFields rewrites chosen field values record by record. Field-name suffixes come
 * from the language table's column names.
 */
#include "foundation/widgets/translation.h"

#include "foundation/datasetscopes.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/tradchinese.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/ownerlist.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

const char16_t *const SuffixWords[] = {u"序号", u"编号", u"名称", u"报表", u"审核标志"};
const char16_t *const PrefixWords[] = {u"入库", u"退回", u"统计"};

// True for the characters a trailing run may hold: ASCII letters, digits, blank, the listed
// punctuation and the four arrows; any other non-ASCII character ends the run.
bool isTrailingRunChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128) {
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            return true;
        switch (u) {
        case ' ': case '%': case '&': case '(': case ')': case '+': case ':': case '[': case ']': case '_':
            return true;
        default:
            return false;
        }
    }
    return u == u'←' || u == u'↑' || u == u'→' || u == u'↓';
}

// The word's translation, or the word itself when it is no key.
QString wordIn(const QString &word, int language)
{
    QString out;
    LanguageTable().Lookup(word, language, out);
    return out;
}

} // namespace

bool LookupTranslation(const QString &text, int language, QString &result)
{
    return LanguageTable().Lookup(text, language, result);
}

QString TranslateTextToLanguage(const QString &text, int language)
{
    if (language == TLanguageTable::Chinese)
        return text;
    if (language == TLanguageTable::TraditionalChinese)
        return ToTraditionalChinese(text);
    if (text.isEmpty())
        return text;
    QString out;
    if (LookupTranslation(text, language, out))
        return out;
    // A suffix word is tried only when text is longer than the word, so the head is never empty;
    // words are tried in array order and the first whose head is a table key wins.
    for (const char16_t *w : SuffixWords) {
        const QString word = QString::fromUtf16(w);
        if (text.size() > word.size() && text.endsWith(word)) {
            QString head;
            if (LookupTranslation(text.left(text.size() - word.size()), language, head))
                return head + QLatin1Char(' ') + wordIn(word, language);
        }
    }
    // The same for prefix words, with the rest after the word as the part looked up.
    for (const char16_t *w : PrefixWords) {
        const QString word = QString::fromUtf16(w);
        if (text.size() > word.size() && text.startsWith(word)) {
            QString rest;
            if (LookupTranslation(text.mid(word.size()), language, rest))
                return wordIn(word, language) + QLatin1Char(' ') + rest;
        }
    }
    // This scans back from the last character while it belongs to a run; for "保存 (F5)" it stops at
    // "存", so split is 1 and the run is " (F5)".
    qsizetype split = text.size() - 1;
    while (split >= 0 && isTrailingRunChar(text[split]))
        --split;
    // Once the exact lookup has failed, a text made only of run characters, such as "OK" or "F5",
    // comes back as it stands.
    if (split < 0)
        return text; // all of it is a run
    // The head is translated by recursion and the run appended unchanged; the head ends in a
    // non-run character, so the recursive call goes on to the "|" step and does not loop.
    if (split < text.size() - 1)
        return TranslateTextToLanguage(text.left(split + 1), language) + text.mid(split + 1);
    // Only the first bar splits here; the right side goes through every rule again, so "a|b|c" is
    // split at each bar in turn, and an empty right side stays empty.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        const QString right = text.mid(bar + 1);
        return TranslateTextToLanguage(text.left(bar), language) + QLatin1Char('|') +
               (right.isEmpty() ? right : TranslateTextToLanguage(right, language));
    }
    return text;
}

QString TranslateText(const QString &text)
{
    return TranslateTextToLanguage(text, CurrentLanguageFlag());
}

QString GetLanguageColumnName(int language)
{
    return LanguageTable().ColumnName(language);
}

QString GetLanguageCaption(int language)
{
    return LanguageTable().Caption(language);
}

// Checks the number 0 directly; for any other language, "Name" becomes "Name_" followed by that
// language's column name.
QString AddLanguageSuffix(const QString &fieldName, int language)
{
    if (language == 0)
        return fieldName;
    return fieldName + QLatin1Char('_') + GetLanguageColumnName(language);
}

QString AppendCurrentLanguageSuffix(const QString &fieldName)
{
    return AddLanguageSuffix(fieldName, CurrentLanguageFlag());
}

namespace {

// Depth first: each action's text is translated, then its submenu's actions, at any depth.
void translateMenu(QMenu *menu)
{
    for (QAction *a : menu->actions()) {
        a->setText(TranslateText(a->text()));
        if (QMenu *sub = a->menu())
            translateMenu(sub);
    }
}

// An empty hint is left alone, with no lookup and no write.
void translateHint(QObject *c)
{
    const QString hint = Hint(c);
    if (!hint.isEmpty())
        SetHint(c, TranslateText(hint));
}

// Grids expose their column titles through these two properties, so that this layer
// needs no grid type.
void translateGridTitles(QObject *grid)
{
    // The titles are read, translated one by one in order, and written back as a whole list.
    const QStringList titles = grid->property("columnTitles").toStringList();
    QStringList out;
    for (const QString &t : titles)
        out << TranslateText(t);
    grid->setProperty("columnTitles", out);
}

} // namespace

// The window title is always translated. For each component, the first matching branch decides.
// Labels and buttons get caption and hint. Group boxes and objects with a "caption" property get
// the caption only. Menus, menu bars and grids are translated only when TranslationEnabled, which
// is read once before the loop.
void TranslateForm(QWidget *form)
{
    if (!form)
        return;
    form->setWindowTitle(TranslateText(form->windowTitle()));
    const bool enabled = TranslationEnabled();
    for (QObject *c : OwnedComponents(form)) {
        if (qobject_cast<QLabel *>(c) || qobject_cast<QAbstractButton *>(c)) {
            SetControlCaption(c, TranslateText(ControlCaption(c)));
            translateHint(c);
        } else if (qobject_cast<QGroupBox *>(c)) {
            SetControlCaption(c, TranslateText(ControlCaption(c)));
        } else if (c->metaObject()->indexOfProperty("caption") >= 0) {
            SetControlCaption(c, TranslateText(ControlCaption(c)));
        } else if (enabled) {
            if (auto *m = qobject_cast<QMenu *>(c))
                translateMenu(m);
            else if (auto *bar = qobject_cast<QMenuBar *>(c)) {
                // The bar's own actions are translated here, and their menus go to translateMenu.
                for (QAction *a : bar->actions()) {
                    a->setText(TranslateText(a->text()));
                    if (a->menu())
                        translateMenu(a->menu());
                }
            } else if (c->metaObject()->indexOfProperty("columnTitles") >= 0)
                translateGridTitles(c);
        }
    }
}

// Does nothing unless translation is enabled.
void TranslateDatasetFields(TClientDataSet &dataSet, const QString &fieldList)
{
    if (!TranslationEnabled())
        return;
    TQuietScope quiet(dataSet, TQuietScope::ReturnToRecNo);
    std::vector<TField *> fields;
    // Names are trimmed before lookup, so "A, B" finds field B; if no name matches, no record is
    // visited.
    for (const QString &name : fieldList.split(QLatin1Char(','))) {
        if (TField *f = dataSet.FindField(name.trimmed()))
            fields.push_back(f);
    }
    if (fields.empty())
        return;
    // Every record is put in edit mode and its listed fields rewritten in place, from the first
    // record to the end.
    dataSet.First();
    while (!dataSet.Eof()) {
        dataSet.Edit();
        for (TField *f : fields)
            f->SetAsString(TranslateText(f->AsString()));
        dataSet.Next();
    }
    // This ends the edit state left open by the last record's Edit.
    dataSet.CheckBrowseMode();
}
