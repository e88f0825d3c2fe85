#include "shell/mainwindow/moduleformfactory.h"

#include "platform/errors.h"
#include "shell/dialogs/employeeloginscreen.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/map/basemap.h"

TModuleFormCreator PlaceholderScreenCreator()
{
    return [](TAppContext &context, const QString &className) -> TModuleForm * {
        return new TfrmPlaceholderScreen(context, className);
    };
}

void TModuleFormFactory::RegisterClass(const QString &className, TModuleFormCreator creator,
                                       const QStringList &ancestors)
{
    // An ancestor is added only when absent, so an ancestor registered earlier, real or
    // placeholder, is never overwritten here.
    for (const QString &a : ancestors)
        if (!m_classes.contains(a)) {
            m_classes.insert(a, TEntry{PlaceholderScreenCreator(), true});
            m_order << a;
        }
    // An empty creator marks the entry as a placeholder. Registering a name again replaces its
    // entry but keeps its first position in m_order.
    const bool placeholder = !creator;
    if (!m_classes.contains(className))
        m_order << className;
    m_classes.insert(className, TEntry{creator ? std::move(creator) : PlaceholderScreenCreator(), placeholder});
}

bool TModuleFormFactory::IsRegistered(const QString &className) const
{
    return m_classes.contains(className);
}

bool TModuleFormFactory::IsPlaceholder(const QString &className) const
{
    const auto it = m_classes.constFind(className);
    return it != m_classes.constEnd() && it->placeholder;
}

TModuleForm *TModuleFormFactory::TryCreate(TAppContext &context, const QString &className) const
{
    const auto it = m_classes.constFind(className);
    if (it == m_classes.constEnd())
        return nullptr;
    // The creator is never empty, because RegisterClass substitutes the placeholder creator.
    return it->creator(context, className);
}

TModuleForm *TModuleFormFactory::Create(TAppContext &context, const QString &className) const
{
    if (TModuleForm *form = TryCreate(context, className))
        return form;
    throw EAppError(QStringLiteral("Class %1 not found").arg(className));
}

QString GenericScreenClassOfType(const QString &moduleTypeCode)
{
    static const struct {
        const char *type;
        const char *className;
    } table[] = {
        {"BaseData", "TfrmBaseData"}, {"BaseDataEdit", "TfrmBaseDataEdit"}, {"Order", "TfrmBaseOrder"},
        {"Report", "TfrmBaseReport"}, {"Map", "TfrmBaseMap"},             {"Other", "TfrmBaseOther"},
    };
    // Exact, case-sensitive match: "Report" gives "TfrmBaseReport", but "report" gives an empty
    // string.
    for (const auto &row : table)
        if (moduleTypeCode == QLatin1String(row.type))
            return QLatin1String(row.className);
    return {};
}

void RegisterFormClasses(TModuleFormFactory &factory)
{
    // Each class with the ancestors its registration makes known. Screens not built yet are
    // placeholders.
    static const struct {
        const char *className;
        const char *ancestors;
    } table[] = {
        {"TfrmBaseData", "TfrmBase"},
        {"TfrmBaseDataEdit", "TfrmBase"},
        {"TfrmBaseOrder", "TfrmBase"},
        {"TfrmBaseReport", "TfrmBase"},
        {"TfrmBaseMap", ""},
        {"TfrmEmployeeLogin", ""},
        {"TfrmSimpleFTP", ""},
        {"TfrmEmployeeModuleOperationRight", "TfrmBase,TfrmBaseOther"},
        {"TfrmGoodsEdit", "TfrmBase,TfrmBaseDataEdit"},
        {"TfrmGoodsSKUImage", "TfrmBase"},
        {"TfrmGoodsPromotionSettingEdit", "TfrmBase,TfrmBaseDataEdit"},
        {"TfrmCheckInvoice", ""},
        {"TfrmTest", ""},
        {"TfrmMrpOperation", "TfrmBase,TfrmBaseOther"},
        {"TfrmMrpOperationHelp", "TfrmBase,TfrmBaseOther"},
        {"TfrmOcrInvoice", "TfrmBase,TfrmBaseOcr"},
        {"TfrmOcrImageText", "TfrmBase,TfrmBaseOcr"},
        {"TfrmOcrBusinessCard", "TfrmBase,TfrmBaseOcr"},
    };
    for (const auto &row : table) {
        const QString name = QLatin1String(row.className);
        if (factory.IsRegistered(name) && !factory.IsPlaceholder(name))
            continue; // a real screen registered before keeps its entry
        // These two classes get real creators and ignore the ancestors column.
        if (name == QLatin1String("TfrmBaseMap")) {
            factory.RegisterClass(name, [](TAppContext &context, const QString &className) -> TModuleForm * {
                return new TfrmBaseMap(context, className);
            });
            continue;
        }
        if (name == QLatin1String("TfrmEmployeeLogin")) {
            factory.RegisterClass(name, [](TAppContext &context, const QString &className) -> TModuleForm * {
                return new TfrmEmployeeLoginScreen(context, className);
            });
            continue;
        }
        // The ancestors column is comma-separated: "TfrmBase,TfrmBaseOther" makes both names known
        // as placeholders if they are absent. An empty column gives no ancestors, not a list
        // holding one empty name.
        const QString ancestors = QLatin1String(row.ancestors);
        factory.RegisterClass(name, TModuleFormCreator(),
                              ancestors.isEmpty() ? QStringList() : ancestors.split(u','));
    }
}
