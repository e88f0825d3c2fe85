/*
 * Keeps the interface-hint table as two hash lookups, code to number and number to text, filled
 * row by row from a loaded dataset. Result numbers become user-facing text through the context's
 * translator and module lookups. LoadInterfaceHints also reads the network-error number from the
 * table by its code, so that number is known only after loading. FormatHintMessageEx puts the
 * module, field caption and record value a result concerns in front of the hint text.
 */
#include "server/interfacehints.h"

#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "server/servercallcontext.h"

namespace {
const QString CrLf = QStringLiteral("\r\n");

// Returns -1 for a missing field, which Load treats as an error.
int FieldIndex(const TClientDataSet &table, const QString &name)
{
    const TField *field = table.FindField(name);
    return field ? field->Index() : -1;
}
} // namespace

void TInterfaceHints::Clear()
{
    m_numberByCode.clear();
    m_textByNumber.clear();
    m_loaded = false;
}

void TInterfaceHints::Add(int number, const QString &code, const QString &text)
{
    // The first row of a code or number wins, as a lookup from the top of the table would.
    if (!m_numberByCode.contains(code))
        m_numberByCode.insert(code, number);
    if (!m_textByNumber.contains(number))
        m_textByNumber.insert(number, text);
    // Any added row marks the table loaded, even when its code and number were both already
    // present.
    m_loaded = true;
}

bool TInterfaceHints::Load(int hintModuleNo, TClientDataSet &table, const QString &keyField,
                           const QString &codeField, const QString &nameField)
{
    Clear();
    m_hintModuleNo = hintModuleNo;
    const int key = FieldIndex(table, keyField);
    const int code = FieldIndex(table, codeField);
    const int name = FieldIndex(table, nameField);
    // All three columns must exist. A missing one throws before any row is read, leaving the
    // lookups empty from Clear.
    if (key < 0 || code < 0 || name < 0)
        throw EDatabaseError(QStringLiteral("The interface-hint table lacks one of the fields %1, %2, %3.")
                                 .arg(keyField, codeField, nameField));
    for (int row = 0; row < table.ViewCount(); ++row)
        Add(table.TextAt(row, key).toInt(), table.TextAt(row, code), table.TextAt(row, name));
    // Set here too, so an empty table, where Add never runs, still counts as loaded.
    m_loaded = true;
    return true;
}

int TInterfaceHints::GetInterfaceHintNo(const QString &code) const
{
    // An empty code gives 0, the success number, which is distinct from -1 for an unknown code.
    if (code.isEmpty())
        return 0;
    return m_numberByCode.value(code, -1);
}

std::optional<QString> TInterfaceHints::RawText(int number) const
{
    const auto it = m_textByNumber.constFind(number);
    if (it == m_textByNumber.constEnd())
        return std::nullopt;
    return *it;
}

bool LoadInterfaceHints(TServerCallContext &context, int hintModuleNo, TClientDataSet &table,
                        const QString &keyField, const QString &codeField, const QString &nameField)
{
    context.InterfaceHints.Load(hintModuleNo, table, keyField, codeField, nameField);
    // Looked up by code, so a table without that row leaves NetworkConnectionErrorHintNo at -1.
    context.NetworkConnectionErrorHintNo = context.InterfaceHints.GetInterfaceHintNo(QStringLiteral("NetworkConnectionError"));
    return true;
}

int GetInterfaceHintNo(const TServerCallContext &context, const QString &code)
{
    return context.InterfaceHints.GetInterfaceHintNo(code);
}

QString GetInterfaceHintText(const TServerCallContext &context, int number)
{
    // 0 is success and has no text.
    if (number == 0)
        return {};
    if (const auto text = context.InterfaceHints.RawText(number))
        return context.TranslateText(*text);
    // Unlisted numbers, including -1 from an unknown code, get a generic text naming the hint
    // module. Without a moduleName lookup the brackets are left empty.
    const auto &moduleName = context.HintLookups.moduleName;
    const QString name = moduleName ? moduleName(context.InterfaceHints.HintModuleNo()) : QString();
    return QStringLiteral("【") + context.TranslateText(name) + QStringLiteral("】") +
           context.TranslateText(QStringLiteral("未知错误。"));
}

QString GetInterfaceHintTextByCode(const TServerCallContext &context, const QString &code)
{
    return GetInterfaceHintText(context, GetInterfaceHintNo(context, code));
}

QString FormatHintMessageEx(const TServerCallContext &context, int number, int moduleNo, const QString &keyValue,
                            const QString &keyFieldName)
{
    if (number == 0)
        return {};
    const QString hint = GetInterfaceHintText(context, number);
    // Without a positive module number or a key value, only the hint text is returned.
    if (moduleNo <= 0 || keyValue.isEmpty())
        return hint;
    const THintLookups &lookups = context.HintLookups;
    // value starts as the raw key. For a base-data module with a resolvable field it is replaced
    // by the cached display value, and if that comes back empty the record line is left out.
    QString value = keyValue;
    const QString moduleName = lookups.moduleName ? lookups.moduleName(moduleNo) : QString();
    QString text = CrLf + CrLf + context.TranslateText(QStringLiteral("模块")) + QStringLiteral("【") +
                   context.TranslateText(moduleName) + QStringLiteral("】");
    if (lookups.isBaseDataModule && lookups.isBaseDataModule(moduleNo)) {
        // The field is chosen in this order: the caller's field name, then the module's primary
        // code field, then its name field.
        QString field = keyFieldName;
        if (field.isEmpty() && lookups.primaryCodeField)
            field = lookups.primaryCodeField(moduleNo);
        if (field.isEmpty() && lookups.nameField)
            field = lookups.nameField(moduleNo);
        if (!field.isEmpty()) {
            const std::optional<QString> caption =
                lookups.fieldCaption ? lookups.fieldCaption(moduleNo, field) : std::nullopt;
            if (caption)
                text += QStringLiteral(" - ") + context.TranslateText(QStringLiteral("字段")) + QStringLiteral("【 ") +
                        context.TranslateText(*caption) + QStringLiteral(" 】");
            value = lookups.cachedFieldValue ? lookups.cachedFieldValue(moduleNo, field, keyValue) : QString();
        }
    }
    if (!value.isEmpty())
        text += CrLf + QStringLiteral("【 ") + value + QStringLiteral(" 】");
    // The layout is two line breaks, the module and optional field caption line, an optional
    // bracketed record value on its own line, two more line breaks, then the hint.
    return text + CrLf + CrLf + hint;
}

QString FormatHintMessage(const TServerCallContext &context, int number, int moduleNo, const QString &keyValue)
{
    return FormatHintMessageEx(context, number, moduleNo, keyValue, QString());
}
