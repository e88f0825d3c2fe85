/*
 * Answers, for the call being served, which employee's rights apply and what they permit, by
 * querying the employee and rights tables found through the account set's metadata. Each check
 * starts from SessionEmployee. A call without a session is either the process's own (no
 * connection), which passes every check and sees everything, or a connection's before log-in,
 * which passes the right checks here but has finance hidden. The refusal helpers turn a failed
 * check into a hint number or client text, and TWithheldColumns and the packet helpers blank
 * secret and finance columns of outgoing data.
 */
#include "appserver/sessions/callerrights.h"

#include "appserver/queries/modulequery.h"
#include "appserver/sessions/operationright.h"
#include "metadata/core/financefields.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/servermethodsbase.h"

namespace {

const TModuleClass *ModuleOfCode(const TAccountSetModel &model, const char *code)
{
    return model.Metadata().Modules.GetModuleByCode(QLatin1StringView(code));
}

} // namespace

std::optional<int32_t> SessionEmployee()
{
    if (const TServerMethodsBase::TCallSession *session = TServerMethodsBase::CallSession())
        return session->employeeNo;
    return std::nullopt;
}

// For example, with session employee 7, a call naming employee 3 is decided by 7; without a
// session it is decided by 3.
int32_t ActingEmployee(int32_t namedEmployeeNo)
{
    return SessionEmployee().value_or(namedEmployeeNo);
}

bool MayViewFinance(const TAccountSetModel &model, TSqliteDatabase &db, int32_t employeeNo)
{
    // Without the employees module, its main table or its primary-key column name, nobody is
    // granted finance figures.
    const TModuleClass *employees = ModuleOfCode(model, "frmEmployee");
    const TSchemaTable *table = employees ? model.Schema().TableOf(model.Metadata(), employees->ModuleNo, 1) : nullptr;
    if (!table || employees->PrimaryKeyField.isEmpty())
        return false;
    // SystemFlag is tried first, so a system employee qualifies even without CanViewFinanceField.
    // A column the table lacks is skipped, and if neither column exists the answer is false.
    for (const char16_t *name : {u"SystemFlag", u"CanViewFinanceField"}) {
        const TSchemaColumn *flag = table->Column(QStringView(name));
        if (!flag)
            continue;
        TSqliteStatement st = db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?")
                                             .arg(TAccountSetSchema::Quoted(flag->Name),
                                                  TAccountSetSchema::Quoted(table->Name),
                                                  TAccountSetSchema::Quoted(employees->PrimaryKeyField)));
        st.Bind(1, qint64(employeeNo));
        if (StepsToSetFlag(st))
            return true;
    }
    return false;
}

bool CallHidesFinance(const TAccountSetModel &model, TSqliteDatabase &db)
{
    const std::optional<int32_t> employee = SessionEmployee();
    // No session: an in-process call (no connection) hides nothing, while a connection that has
    // not logged in hides the figures.
    if (!employee)
        return TServerMethodsBase::CurrentConnection() != nullptr;
    return !MayViewFinance(model, db, *employee);
}

QString CallAnswerVariant(const TAccountSetModel &model, TSqliteDatabase &db)
{
    // This is tested first because CallHidesFinance is also true in this case. Testing it first
    // gives a pre-log-in answer a different key suffix from a logged-in answer with finance
    // withheld. An in-process call, or an employee allowed the figures, gets an empty suffix.
    if (TServerMethodsBase::CurrentConnection() && !SessionEmployee())
        return QStringLiteral(" before log-in");
    return CallHidesFinance(model, db) ? QStringLiteral(" finance withheld") : QString();
}

qint32 OperationRefusal(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo,
                        const QString &operationCode)
{
    const std::optional<int32_t> employee = SessionEmployee();
    if (!employee || HasOperationRight(model, db, *employee, moduleNo, operationCode))
        return 0;
    return model.HintNo(QStringLiteral("RightHint_NoOperationRight"));
}

bool IsRightsModule(const TAccountSetModel &model, int32_t moduleNo)
{
    // Matching is by module number, so a metadata that lacks either module never matches.
    for (const char *code : {"frmEmployeeModuleRight", "frmEmployeeModuleOperationRight"})
        if (const TModuleClass *m = ModuleOfCode(model, code); m && m->ModuleNo == moduleNo)
            return true;
    return false;
}

qint32 RightsEditRefusal(const TAccountSetModel &model, TSqliteDatabase &db)
{
    const std::optional<int32_t> employee = SessionEmployee();
    if (!employee)
        return 0;
    const TModuleClass *editor = ModuleOfCode(model, "frmEmployeeModuleOperationRight");
    // If the rights editor's module is absent from the metadata, a call with a session is refused,
    // since no module right can be checked.
    if (editor && HasModuleRight(model, db, *employee, editor->ModuleNo))
        return 0;
    return model.HintNo(QStringLiteral("RightHint_NoOperationRight"));
}

qint32 RowWriteRefusal(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo,
                       const QString &operationCode)
{
    // For example, a write to frmEmployeeModuleRight's module goes to RightsEditRefusal whatever
    // operationCode says; every other module is checked for that operation code.
    return IsRightsModule(model, moduleNo) ? RightsEditRefusal(model, db)
                                           : OperationRefusal(model, db, moduleNo, operationCode);
}

bool CallIsAdministrator(const TAccountSetModel &model, TSqliteDatabase &db)
{
    const std::optional<int32_t> employee = SessionEmployee();
    return !employee || IsSystemEmployee(model, db, *employee);
}

QString AdministratorOnlyRefusal(const QString &what)
{
    return QStringLiteral("对不起，只有系统管理员可以") + what + QStringLiteral("。");
}

bool CallHasModuleRight(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo)
{
    const std::optional<int32_t> employee = SessionEmployee();
    return !employee || HasModuleRight(model, db, *employee, moduleNo);
}

QString ModuleRightRefusal(const TModuleClass &module)
{
    return QStringLiteral("模块【%1】:\r\n对不起，您没有该模块的访问权限。").arg(module.ModuleName);
}

bool CallHasAnyOperationRight(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo,
                              std::initializer_list<const char *> operationCodes)
{
    const std::optional<int32_t> employee = SessionEmployee();
    if (!employee)
        return true;
    // The first code the employee holds ends the search; with a session, an empty list gives
    // false.
    for (const char *code : operationCodes)
        if (HasOperationRight(model, db, *employee, moduleNo, QLatin1StringView(code)))
            return true;
    return false;
}

QString OperationRightRefusal()
{
    return QStringLiteral("对不起，您没有该操作的权限。");
}

QString TWithheldColumns::Key(QStringView table, QStringView column)
{
    // Lower-casing both parts makes lookups case-blind, e.g. ("Employee", "Password") gives
    // "employee.password".
    return (table.toString() + u'.' + column.toString()).toLower();
}

TWithheldColumns TWithheldColumns::Of(const TAccountSetModel &model)
{
    TWithheldColumns out;
    const TModuleMetadata &md = model.Metadata();
    for (const auto &module : md.Modules.Items()) {
        // Both tables of each module (numbers 1 and 2) are scanned; a number the module stores no
        // table for is skipped.
        for (int32_t tableNo : {1, 2}) {
            const TSchemaTable *table = model.Schema().TableOf(md, module->ModuleNo, tableNo);
            if (!table)
                continue;
            // Finance field names that are not real columns of the table are dropped, and the key
            // uses the column's stored spelling. Tables shared by several modules add the same
            // keys again, which the set collapses.
            for (const QString &name : FinanceFieldNames(md, *module, tableNo))
                if (const TSchemaColumn *column = table->Column(name))
                    out.Finance.insert(Key(table->Name, column->Name));
            for (const TSchemaColumn &column : table->Columns)
                if (TModuleQuery::IsSecretColumn(md, module->ModuleNo, tableNo, column.Name))
                    out.Secret.insert(Key(table->Name, column.Name));
        }
    }
    return out;
}

QByteArray WithColumnsEmptied(const QByteArray &packet, const QStringList &columns)
{
    // With nothing to blank, the same bytes come back without being unpacked.
    if (packet.isEmpty() || columns.isEmpty())
        return packet;
    TClientDataSet rows;
    rows.SetData(packet);
    std::vector<std::pair<TField *, bool>> held; // with its read-only flag, kept in the packet
    for (const QString &name : columns)
        if (TField *field = rows.FindField(name)) {
            // Read-only fields are made writable so that Clear can run. Their flags are put back
            // before packing.
            held.emplace_back(field, field->ReadOnly());
            field->SetReadOnly(false);
        }
    // When none of the names is a field of the packet, the original bytes are returned rather than
    // a repacked copy.
    if (held.empty())
        return packet;
    rows.SetLogChanges(false);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        rows.Edit();
        for (const auto &[field, readOnly] : held)
            field->Clear();
        rows.Post();
    }
    for (const auto &[field, readOnly] : held)
        field->SetReadOnly(readOnly);
    return rows.Data();
}

QByteArray WithColumnsEmptiedBut(const QByteArray &packet, const std::function<bool(const QString &)> &kept)
{
    if (packet.isEmpty())
        return packet;
    TClientDataSet rows;
    rows.SetData(packet);
    QStringList emptied;
    // The packet is unpacked here only to learn its field names; WithColumnsEmptied unpacks it
    // again to blank them.
    for (const QString &name : rows.FieldNames())
        if (!kept(name))
            emptied << name;
    return WithColumnsEmptied(packet, emptied);
}

QByteArray WithFinanceWithheld(const TAccountSetModel &model, TSqliteDatabase &db, int32_t moduleNo, int32_t tableNo,
                               const QByteArray &packet)
{
    const TModuleClass *module = model.Metadata().Modules.GetModuleByNo(moduleNo);
    // An unknown module number, or a caller allowed to see the figures, gets the packet unchanged.
    if (!module || !CallHidesFinance(model, db))
        return packet;
    return WithColumnsEmptied(packet, FinanceFieldNames(model.Metadata(), *module, tableNo));
}
