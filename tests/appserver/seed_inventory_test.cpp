// What the program's source asks of the seed: every module code it names must be a module of
// the demo account set, every interface-hint code it looks up must be a hint, and every
// Chinese text it shows must have its English text in the language table. The source tree
// is read as it stands, so a code added anywhere without its seed row fails here.
#include "appserver/seed/seedset.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

QString SourceDir()
{
    return qEnvironmentVariable("TESMORA_SOURCE_DIR");
}

const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(SourceDir()));
    return seed;
}

// The text without its comments (string and character literals kept as they are), so that
// a quoted example in a comment is not taken for something the program uses.
QString WithoutComments(const QString &text)
{
    QString out;
    out.reserve(text.size());
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                ++i;
            } else if (c == u'/' && next == u'*') {
                state = Block;
                ++i;
            } else {
                if (c == u'"')
                    state = String;
                else if (c == u'\'')
                    state = Char;
                out += c;
            }
            break;
        case Line:
            if (c == u'\n') {
                state = Code;
                out += c;
            }
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                state = Code;
                ++i;
            }
            break;
        case String:
        case Char:
            out += c;
            if (c == u'\\' && i + 1 < text.size()) {
                out += next;
                ++i;
            } else if ((state == String && c == u'"') || (state == Char && c == u'\'')) {
                state = Code;
            }
            break;
        }
    }
    return out;
}

// The program's own source files: C++ outside the tests, benchmarks, fuzz targets, build
// folders and the seed itself (whose data is what is checked).
QHash<QString, QString> ProgramSources(const QStringList &skippedFolders = {})
{
    QHash<QString, QString> files; // relative path -> text
    const QString root = SourceDir();
    const QStringList skipped = QStringList{"build", "tests", "bench", "fuzz", ".git", "appserver/seed"} + skippedFolders;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (std::any_of(skipped.begin(), skipped.end(),
                        [&](const QString &s) { return relative.startsWith(s + u'/'); }))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(relative, WithoutComments(QString::fromUtf8(f.readAll())));
    }
    return files;
}

// Every string literal of the sources that matches the pattern, with one file it is in.
QHash<QString, QString> Literals(const QHash<QString, QString> &files, const QRegularExpression &pattern)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QHash<QString, QString> out;
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        auto matches = literal.globalMatch(f.value());
        while (matches.hasNext()) {
            const QString text = matches.next().captured(1);
            if (pattern.match(text).hasMatch() && !out.contains(text))
                out.insert(text, f.key());
        }
    }
    return out;
}

QSet<QString> Column(const char *table, const char *column)
{
    QSet<QString> out;
    const TSeedTable *t = Seed().Table(QLatin1String(table));
    const int c = t->ColumnIndex(QLatin1String(column));
    for (const auto &row : t->Rows) {
        if (row[c])
            out.insert(*row[c]);
    }
    return out;
}

TEST(SeedInventory, EveryModuleCodeTheProgramNamesIsAModule)
{
    // Names of forms that are not modules: shared dialogs, holder forms, developer windows and
    // the generic screens. A code the program names that is neither a module nor one of these
    // is a module the seed lacks.
    const QSet<QString> forms{
        "frmMain", "frmBase", "frmBaseData", "frmBaseDataEdit", "frmBaseOrder", "frmBaseReport", "frmBaseMap",
        "frmBaseOther", "frmBaseOcr", "frmBaseImage", "frmMessageDialog", "frmTreeView", "frmEditText",
        "frmShowTable", "frmShowDataGrid", "frmInputNumber", "frmInputGoodsColorSizeQuantity",
        "frmInputModuleFieldValue", "frmInputProductionDate", "frmInputStorageLocationCodeQuantity",
        "frmObjectPoolForm", "frmPopupButtonList", "frmFloatMessage", "frmQuickSelectDate", "frmDateCalendarPicker",
        "frmMyPendingAuditProcedureOrder", "frmOrderAuditProcedureAudit", "frmOrderAuditProcedureEdit",
        "frmSelectModule", "frmTestModule", "frmLaboratory", "frmHttpTool", "frmSelectServer",
        "frmSelectUserDatabase", "frmCreateUserDatabase", "frmModifyPassword", "frmUpgradeSystem", "frmQrCode",
        "frmSelectItem", "frmPieChartForm", "frmPieChartList", "frmLineChartForm", "frmCalculateQuantityAssistant",
        "frmPublicProgressBar", "frmBaseClientDataConnection", "frmSelectMultiItem"};
    const QSet<QString> modules = Column("Module", "ModuleCode");
    QSet<QString> baseData;
    const TSeedTable *m = Seed().Table(QStringLiteral("Module"));
    for (const auto &row : m->Rows) {
        if (row[m->ColumnIndex(QStringLiteral("ModuleTypeCode"))] == QStringLiteral("BaseData"))
            baseData.insert(*row[m->ColumnIndex(QStringLiteral("ModuleCode"))]);
    }
    static const QRegularExpression instance(QStringLiteral("^(frm[A-Za-z0-9]+)_[0-9]+$"));
    const auto codes = Literals(ProgramSources(), QRegularExpression(QStringLiteral("^frm[A-Za-z0-9_]+$")));
    QStringList missing;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        const QString &code = it.key();
        if (modules.contains(code) || forms.contains(code))
            continue;
        // The edit screen of a base-data module, and a further instance of a module's screen.
        if (code.endsWith(QStringLiteral("Edit")) && baseData.contains(code.chopped(4)))
            continue;
        if (const auto i = instance.match(code); i.hasMatch() && modules.contains(i.captured(1)))
            continue;
        missing << code + QStringLiteral(" (") + it.value() + u')';
    }
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "module codes the seed lacks:\n" << missing.join(u'\n').toStdString();
}

TEST(SeedInventory, EveryHintCodeTheProgramLooksUpIsAHint)
{
    const QSet<QString> hints = Column("InterfaceHint", "InterfaceHintCode");
    const auto codes = Literals(ProgramSources(),
                                QRegularExpression(QStringLiteral("^([A-Z][A-Za-z]*Hint_[A-Za-z_]+|"
                                                                  "NetworkConnectionError|FieldIsNotEnough)$")));
    QStringList missing;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        if (!hints.contains(it.key()))
            missing << it.key() + QStringLiteral(" (") + it.value() + u')';
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

// The language table's rules for a text that is not a key itself: a suffix word after a key,
// a prefix word before a key, a tail of Latin letters, digits and signs after a translatable
// head, and two translatable halves around "|".
class TEnglish {
public:
    explicit TEnglish(const QSet<QString> &keys) : m_keys(keys) {}

    bool Has(const QString &text) const
    {
        if (text.isEmpty() || m_keys.contains(text))
            return true;
        for (const char16_t *w : {u"序号", u"编号", u"名称", u"报表", u"审核标志"}) {
            const QString word = QString::fromUtf16(w);
            if (text.endsWith(word) && m_keys.contains(text.chopped(word.size())))
                return true;
        }
        for (const char16_t *w : {u"入库", u"退回", u"统计"}) {
            const QString word = QString::fromUtf16(w);
            if (text.startsWith(word) && m_keys.contains(text.mid(word.size())))
                return true;
        }
        qsizetype head = text.size();
        while (head > 0 && InTail(text[head - 1]))
            --head;
        if (head == 0)
            return true; // nothing to translate
        if (head < text.size())
            return Has(text.left(head));
        if (const qsizetype bar = text.indexOf(u'|'); bar >= 0)
            return Has(text.left(bar)) && Has(text.mid(bar + 1));
        return false;
    }

private:
    static bool InTail(QChar c)
    {
        return (c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral(" %&()+:[]_").contains(c))) ||
               QStringLiteral("←↑→↓").contains(c);
    }
    const QSet<QString> &m_keys;
};

TEST(SeedInventory, EveryChineseTextTheProgramShowsHasItsEnglishText)
{
    const QSet<QString> keys = Column("SystemLanguage", "Chinese");
    const TEnglish english(keys);
    // The words of an amount in Chinese capitals: such an amount is Chinese in every display
    // language (it is what invoices and vouchers require), so its words are never translated.
    const QSet<QString> moneyWords{"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "拾", "佰",
                                   "仟", "万", "亿", "元", "角", "分", "整", "负"};
    // The stand-in servers' own messages are not the client's texts.
    const auto texts = Literals(ProgramSources({QStringLiteral("appserver"), QStringLiteral("ocrservice")}),
                                QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
    QStringList missing;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        QString text = it.key();
        text.replace(QStringLiteral("\\r"), QStringLiteral("\r")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        if (!moneyWords.contains(text) && !english.Has(text))
            missing << text + QStringLiteral(" (") + it.value() + u')';
    }
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "texts without English:\n" << missing.join(u'\n').toStdString();
}

} // namespace
