// The salary amounts of the employees for a payroll of a business year and month: one row per
// employee still employed (not stopped), with "EmployeeNo" and every amount column of the
// payroll's detail that the employee table keeps (basic salary, social insurance, housing
// fund, allowance in the demo), empty amounts as Null. The amounts are the employees'
// standing ones: the stand-in keeps no per-month figures, so every valid year and month
// answers the same rows. A stopped employee has no row; the client then empties that
// employee's amounts on the payroll. An employee who may not see finance figures gets the
// amounts empty.
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/sessions/readrights.h"
#include "appserver/sql/sqlitepacket.h"
#include "platform/rpc/rpcerrors.h"

#include <QStringList>

TRpcPacket TAppServerMethods::GetEmployeeSalaryAmount(qint32 &, qint64 intCode, qint32 intBusinessYear,
                                                      qint32 intBusinessMonth)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    if (intBusinessYear < 1 || intBusinessYear > 9999 || intBusinessMonth < 1 || intBusinessMonth > 12)
        throw EServerError(QStringLiteral("%1-%2 is no business year and month.")
                               .arg(intBusinessYear)
                               .arg(intBusinessMonth));
    const TModuleMetadata &md = m_model->Metadata();
    const QString employeeKey = QStringLiteral("EmployeeNo");
    const TModuleClass *payroll = md.Modules.GetModuleByCode(QStringLiteral("frmEmployeeSalaryOrder"));
    // The payroll screen's read: an employee who may not read the payroll reads no salary.
    if (payroll && !CallMayReadModule(*m_model, db, payroll->ModuleNo))
        throw EServerError(ModuleRightRefusal(*payroll));
    const TModuleFieldClass *employeeField = nullptr;
    if (payroll)
        for (const TModuleFieldClass *f : md.Fields.TableFields(payroll->ModuleNo, 2))
            if (f->KeyFieldName == employeeKey && f->RefModuleNo > 0)
                employeeField = f;
    const TSchemaTable *employees =
        employeeField ? m_model->Schema().TableOf(md, employeeField->RefModuleNo, 1) : nullptr;
    if (!employees || !employees->Column(employeeKey))
        throw EServerError(QStringLiteral("This account set keeps no payroll of employees."));

    QStringList amounts;
    for (const TModuleFieldClass *f : md.Fields.TableFields(payroll->ModuleNo, 2))
        if (!f->IsTempField && f->RefModuleNo == 0 && f->FieldDataTypeCode.startsWith(u"numeric") &&
            employees->Column(f->FieldName))
            amounts << TAccountSetSchema::Quoted(employees->Column(f->FieldName)->Name);
    QString where;
    if (employees->Column(u"StopFlag"))
        where = QStringLiteral(" where ifnull(StopFlag, 0) = 0");
    const QString key = TAccountSetSchema::Quoted(employees->Column(employeeKey)->Name);
    QString sql = QStringLiteral("select %1 from %2")
                      .arg(QStringList(QStringList{key} + amounts).join(u','),
                           TAccountSetSchema::Quoted(employees->Name));
    TSqliteStatement rows = db.Prepare(sql + where + QStringLiteral(" order by ") + key);
    // Every amount is a salary: an employee who may not see finance figures gets the rows empty.
    QStringList salaries;
    if (CallHidesFinance(*m_model, db))
        for (const QString &quoted : amounts)
            salaries << quoted.mid(1, quoted.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return Reply(WithColumnsEmptied(SqlitePacket::ToPacket(rows), salaries));
}
