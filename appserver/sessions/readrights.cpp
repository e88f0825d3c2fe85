#include "appserver/sessions/readrights.h"

#include "appserver/sessions/callerrights.h"
#include "appserver/sessions/logins.h"
#include "appserver/sessions/operationright.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/servermethodsbase.h"

#include <QStringList>

namespace {

// Tables every logged-in client reads for itself, whatever screens he may open: his rights,
// the company, the users' names and translations, the system parameters, and the approval
// types his pending approvals (which the main window shows everyone) name.
constexpr const char *EveryonesModules[] = {
    "frmEmployeeModuleRight", "frmEmployeeModuleOperationRight", "frmCompany",         "frmUserModule",
    "frmUserModuleField",     "frmUserLanguage",                 "frmSystemParameter", "frmAuditProcedureType",
};

// The modules a module's screen reads to show its rows and to run its workflows.
QList<int32_t> LinkedModules(const TModuleMetadata &md, const TModuleClass &module)
{
    QList<int32_t> linked = module.SyncRefModuleNoList;
    linked << module.SubDataModuleNoList;
    for (const int32_t no :
         {module.DetailUseModuleNo, module.DetailUseKeyModuleNo, module.PaymentModuleNo, module.InvoiceModuleNo,
          module.ParentModuleNo, module.ReturnModuleNo, module.PrimarySubModuleNo, module.ReportModuleNo,
          module.DetailSourceModuleNo, module.UnfinishedParentReportModuleNo, module.DataSourceModuleNo})
        linked << no;
    for (int32_t tableNo = 1; tableNo <= 3; ++tableNo)
        for (const TModuleFieldClass *field : md.Fields.TableFields(module.ModuleNo, tableNo))
            linked << field->RefModuleNo << field->SourceModuleNo << field->SumFromModuleNo;
    // An order that moves stock shows the stock of its rows' goods (or materials) beside them,
    // and a goods row's split over storage locations proposes from the stock by location.
    TModuleClass *inventory = nullptr;
    if (module.UpdateInventoryFlag != 0 && GetInventoryModule(md, module, inventory) && inventory) {
        linked << inventory->ModuleNo;
        if (inventory->ModuleCode == u"frmInventory")
            if (const TModuleClass *byLocation = md.Modules.GetModuleByCode(QStringLiteral("frmInventoryStorageLocation")))
                linked << byLocation->ModuleNo;
    }
    return linked;
}

// Whether a flag column's text reads as set (a number other than 0, an older import's "True").
bool FlagSet(TSqliteStatement &row, int column)
{
    if (row.IsNull(column))
        return false;
    if (row.Type(column) == TSqliteType::Text) {
        const QString t = row.Text(column).trimmed().toLower();
        return !t.isEmpty() && t != u"0" && t != u"false";
    }
    return row.Int64(column) != 0;
}

// The modules the employee may open; every module for the system employee (nullopt). One
// read of his rights rows, as HasModuleRight answers module by module.
std::optional<QSet<int32_t>> OpenableModules(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo)
{
    if (IsSystemEmployee(model, db, employeeNo))
        return std::nullopt;
    QSet<int32_t> granted;
    const TModuleClass *rights = model.Metadata().Modules.GetModuleByCode(QStringLiteral("frmEmployeeModuleRight"));
    if (const TSchemaTable *table = rights ? model.Schema().TableOf(model.Metadata(), rights->ModuleNo, 1) : nullptr) {
        TSqliteStatement row = db.Prepare(QStringLiteral("select ModuleNo, EnabledFlag from %1 where EmployeeNo = ?")
                                              .arg(TAccountSetSchema::Quoted(table->Name)));
        row.Bind(1, qint64(employeeNo));
        while (row.Step())
            if (!row.IsNull(0) && FlagSet(row, 1))
                granted.insert(int32_t(row.Int64(0)));
    }
    QSet<int32_t> openable;
    for (const auto &module : model.Metadata().Modules.Items())
        if (module && (!module->RightControlEnabled || granted.contains(module->ModuleNo)))
            openable.insert(module->ModuleNo);
    return openable;
}

QSet<int32_t> ReadableFrom(const TModuleMetadata &md, const QSet<int32_t> &openable)
{
    QSet<int32_t> readable;
    QList<int32_t> pending(openable.begin(), openable.end());
    for (const auto &module : md.Modules.Items())
        if (module && IsSystemModuleNo(module->ModuleNo))
            pending << module->ModuleNo;
    for (const char *code : EveryonesModules)
        if (const TModuleClass *module = md.Modules.GetModuleByCode(QLatin1StringView(code)))
            pending << module->ModuleNo;
    while (!pending.isEmpty()) {
        const int32_t no = pending.takeLast();
        if (no <= 0 || readable.contains(no))
            continue;
        const TModuleClass *module = md.Modules.GetModuleByNo(no);
        if (!module)
            continue;
        readable.insert(no);
        pending << LinkedModules(md, *module);
    }
    return readable;
}

QString ModuleNumbersText(const QSet<int32_t> &modules)
{
    QStringList numbers;
    for (const int32_t no : modules)
        numbers << QString::number(no);
    return numbers.join(u',');
}

[[noreturn]] void RefuseModule(const TAccountSetModel &model, int32_t moduleNo)
{
    if (const TModuleClass *module = model.Metadata().Modules.GetModuleByNo(moduleNo))
        throw EServerError(ModuleRightRefusal(*module));
    throw EServerError(QStringLiteral("Module %1 is not defined.").arg(moduleNo));
}

// The module numbers a reading method names: its module parameters, and the modules of a
// list of tables brought up to date together.
QList<int32_t> NamedModules(const TRpcMethod &method, const std::vector<TRpcValue> &values)
{
    QList<int32_t> modules;
    // A count of waiting orders is answered 0 for a module the caller may not read: a map he
    // may open can list one.
    if (QLatin1StringView(method.name) == QLatin1StringView("GetUnAuditOrderCount"))
        return modules;
    for (size_t i = 0; i < method.params.size() && i < values.size(); ++i) {
        const QLatin1StringView name(method.params[i].name);
        if (name == QLatin1StringView("intModuleNo") || name == QLatin1StringView("intModuleNo2")) {
            if (const qint32 *no = std::get_if<qint32>(&values[i]))
                modules << *no;
        } else if (name == QLatin1StringView("strModuleEditDateList")) {
            if (const QString *list = std::get_if<QString>(&values[i]))
                for (const QString &entry : list->split(u',', Qt::SkipEmptyParts))
                    modules << entry.section(u';', 0, 0).trimmed().toInt();
        }
    }
    return modules;
}

// Before the log-in: only the plain reads the log-in dialog makes, of table 1, narrowed by
// nothing but the module's own condition.
void CheckReadBeforeLogIn(const TAccountSetModel &model, const TRpcMethod &method,
                          const std::vector<TRpcValue> &values)
{
    const QLatin1StringView name(method.name);
    // The combined and reference reads bring other modules' rows with them.
    if (name == QLatin1StringView("InterfaceGetModuleDataAndRefData") ||
        name == QLatin1StringView("InterfaceSyncModuleRefTableList") ||
        name == QLatin1StringView("InterfaceGetOrderModuleDataAndRefData"))
        throw EServerError(TLogIns::NotLoggedIn());
    int32_t moduleNo = 0;
    for (size_t i = 0; i < method.params.size() && i < values.size(); ++i)
        if (QLatin1StringView(method.params[i].name) == QLatin1StringView("intModuleNo"))
            if (const qint32 *no = std::get_if<qint32>(&values[i]))
                moduleNo = *no;
    for (size_t i = 0; i < method.params.size() && i < values.size(); ++i) {
        const QLatin1StringView param(method.params[i].name);
        const QString *text = std::get_if<QString>(&values[i]);
        const qint32 *number = std::get_if<qint32>(&values[i]);
        if (param == QLatin1StringView("intTableNo") && number && *number != 1)
            throw EServerError(TLogIns::NotLoggedIn());
        if (!text || text->trimmed().isEmpty())
            continue;
        if (param == QLatin1StringView("strWhere")) {
            // The module's own condition, as the start-up reads the tables, is no narrowing.
            const TModuleSQLClass *entry = model.Metadata().SQLs.GetModuleSQL(moduleNo, 1);
            if (!entry || text->trimmed() != entry->SQLCondition.trimmed())
                throw EServerError(TLogIns::NotLoggedIn());
        } else if (param == QLatin1StringView("strGroupByField") || param == QLatin1StringView("strFieldList") ||
                   param == QLatin1StringView("strOrderByField")) {
            throw EServerError(TLogIns::NotLoggedIn());
        }
    }
}

} // namespace

bool CallIsWithoutEmployee()
{
    return TServerMethodsBase::CurrentConnection() && !TServerMethodsBase::CallSession();
}

std::optional<QSet<int32_t>> CallReadableModules(const TAccountSetModel &model, TSqliteDatabase &db)
{
    const std::optional<int32_t> employee = SessionEmployee();
    if (!employee)
        return std::nullopt;
    // Worked out once while nothing is written (a change of rights is a write).
    const QByteArray kept = db.KeptRead(QStringLiteral("readable modules %1").arg(*employee), [&] {
        const std::optional<QSet<int32_t>> openable = OpenableModules(model, db, *employee);
        return openable ? ModuleNumbersText(ReadableFrom(model.Metadata(), *openable)).toLatin1()
                        : QByteArrayLiteral("*");
    });
    if (kept == "*")
        return std::nullopt;
    QSet<int32_t> modules;
    for (const QByteArray &no : kept.split(','))
        if (!no.isEmpty())
            modules.insert(no.toInt());
    return modules;
}

std::shared_ptr<const QSet<QString>> CallReadableTables(const TAccountSetModel &model, TSqliteDatabase &db)
{
    const std::optional<QSet<int32_t>> modules = CallReadableModules(model, db);
    if (!modules)
        return nullptr;
    auto tables = std::make_shared<QSet<QString>>();
    for (const int32_t no : *modules)
        for (int32_t tableNo : {1, 2})
            if (const TSchemaTable *table = model.Schema().TableOf(model.Metadata(), no, tableNo))
                tables->insert(table->Name.toLower());
    return tables;
}

bool CallMayReadModule(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo)
{
    const std::optional<QSet<int32_t>> modules = CallReadableModules(model, db);
    return !modules || modules->contains(moduleNo);
}

void CheckReadOfCall(const TAccountSetModel &model, TSqliteDatabase &db, const TRpcMethod &method,
                     const std::vector<TRpcValue> &values)
{
    if (CallIsWithoutEmployee()) {
        CheckReadBeforeLogIn(model, method, values);
        return;
    }
    const std::optional<QSet<int32_t>> readable = CallReadableModules(model, db);
    if (!readable)
        return;
    for (const int32_t no : NamedModules(method, values))
        if (!readable->contains(no))
            RefuseModule(model, no);
}

bool IsLogInDialogColumn(const TModuleClass &employees, const QString &column)
{
    const QString nameField = GetModuleNameField(employees);
    for (const QString &shown : {employees.PrimaryKeyField, employees.PrimaryCodeField, nameField,
                                 QStringLiteral("StopFlag"), QStringLiteral("CanLoginSystem")})
        if (!shown.isEmpty() && column.compare(shown, Qt::CaseInsensitive) == 0)
            return true;
    // The name's copies in the display languages.
    return !nameField.isEmpty() && column.startsWith(nameField + u'_', Qt::CaseInsensitive);
}
