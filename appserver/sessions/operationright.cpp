/*
 * Answers employee rights by querying the account set's own tables, each found through its module
 * code and that module's table 1. IsSystemEmployee is asked first by both HasModuleRight and
 * HasOperationRight and grants everything. Otherwise the module-right row decides, and for an
 * operation also a row of the operation-right table joined to the operation table by the
 * operation's code. Every flag goes through StepsToSetFlag, so a missing row refuses.
 */
#include "appserver/sessions/operationright.h"

namespace {

// Gives null for an unknown code, and then also hands back a null module when one is asked for.
const TSchemaTable *TableOfCode(const TAccountSetModel &model, const char *code,
                                const TModuleClass **module = nullptr)
{
    const TModuleClass *m = model.Metadata().Modules.GetModuleByCode(QLatin1StringView(code));
    if (module)
        *module = m;
    return m ? model.Schema().TableOf(model.Metadata(), m->ModuleNo, 1) : nullptr;
}

} // namespace

bool StepsToSetFlag(TSqliteStatement &st)
{
    // Only the first row is read, and a NULL flag counts as not set.
    if (!st.Step() || st.IsNull(0))
        return false;
    if (st.Type(0) == TSqliteType::Text) {
        // "True" is set once lowered, while " FALSE " and "0" are not.
        const QString t = st.Text(0).trimmed().toLower();
        return !t.isEmpty() && t != u"0" && t != u"false";
    }
    return st.Int64(0) != 0;
}

bool IsSystemEmployee(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo)
{
    const TModuleClass *employees = nullptr;
    const TSchemaTable *employeeTable = TableOfCode(model, "frmEmployee", &employees);
    // employees is set here because a table was found for it. Without a SystemFlag column or a key
    // field, nobody is a system employee.
    if (!employeeTable || !employeeTable->Column(u"SystemFlag") || employees->PrimaryKeyField.isEmpty())
        return false;
    TSqliteStatement system = db.Prepare(QStringLiteral("select SystemFlag from %1 where %2 = ?")
                                             .arg(TAccountSetSchema::Quoted(employeeTable->Name),
                                                  TAccountSetSchema::Quoted(employees->PrimaryKeyField)));
    system.Bind(1, qint64(employeeNo));
    return StepsToSetFlag(system);
}

namespace {

// The module right of an employee who is not the system employee.
bool ModuleRightRowEnabled(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo, int32_t moduleNo)
{
    // A module not under right control is open without any rights row.
    if (!model.Module(moduleNo).RightControlEnabled)
        return true;
    const TSchemaTable *rights = TableOfCode(model, "frmEmployeeModuleRight");
    if (!rights)
        return false;
    TSqliteStatement right = db.Prepare(QStringLiteral("select EnabledFlag from %1 where EmployeeNo = ? and ModuleNo = ?")
                                            .arg(TAccountSetSchema::Quoted(rights->Name)));
    right.Bind(1, qint64(employeeNo)).Bind(2, qint64(moduleNo));
    return StepsToSetFlag(right);
}

} // namespace

bool HasModuleRight(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo, int32_t moduleNo)
{
    return IsSystemEmployee(model, db, employeeNo) || ModuleRightRowEnabled(model, db, employeeNo, moduleNo);
}

bool HasOperationRight(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo,
                       int32_t moduleNo, const QString &operationCode)
{
    if (IsSystemEmployee(model, db, employeeNo))
        return true;
    if (!ModuleRightRowEnabled(model, db, employeeNo, moduleNo))
        return false;
    const TModuleClass *operationModule = nullptr;
    const TSchemaTable *operations = TableOfCode(model, "frmOperation", &operationModule);
    const TSchemaTable *operationRights = TableOfCode(model, "frmEmployeeModuleOperationRight");
    // When both tables are found, operationModule is set, because TableOfCode yields no table
    // without a module.
    if (!operations || !operationRights)
        return false;
    // The operation is matched by its code ignoring case, through the operation table's key, so
    // "Delete" and "delete" name the same right.
    TSqliteStatement right =
        db.Prepare(QStringLiteral("select r.EnabledFlag from %1 r join %2 o on o.%3 = r.OperationNo"
                                  " where r.EmployeeNo = ? and r.ModuleNo = ? and o.%4 = ? collate nocase")
                       .arg(TAccountSetSchema::Quoted(operationRights->Name),
                            TAccountSetSchema::Quoted(operations->Name),
                            TAccountSetSchema::Quoted(operationModule->PrimaryKeyField),
                            TAccountSetSchema::Quoted(operationModule->PrimaryCodeField)));
    right.Bind(1, qint64(employeeNo)).Bind(2, qint64(moduleNo)).Bind(3, operationCode);
    return StepsToSetFlag(right);
}
