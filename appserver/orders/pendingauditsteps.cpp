#include "appserver/orders/pendingauditsteps.h"

#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/sql/sqlitepacket.h"
#include "platform/rpc/rpcerrors.h"

#include <QStringList>

namespace {
const QString Steps = QLatin1String(TPendingAuditSteps::StepTable);

// A step is pending when it is not approved and no step before it in the same order is
// waiting either. The employee is parameter 1 of the whole statement.
QString pendingCondition()
{
    return QStringLiteral("ifnull(p.AuditFlag, 0) = 0 and p.AuditorNo = ?1 and not exists (select 1 from %1 q "
                          "where q.ModuleNo = p.ModuleNo and q.OrderNo = p.OrderNo and q.SerialNo < p.SerialNo "
                          "and ifnull(q.AuditFlag, 0) = 0)")
        .arg(TAccountSetSchema::Quoted(Steps));
}

// The types of the reply's columns, for the parts of the statement that read no table
// column (the empty reply).
QString columnType(const QString &name)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("ModuleNo"), QStringLiteral("int")},
        {QStringLiteral("OrderNo"), QStringLiteral("bigint")},
        {QStringLiteral("OrderDate"), QStringLiteral("date")},
        {QStringLiteral("SerialNo"), QStringLiteral("int")},
        {QStringLiteral("AuditorNo"), QStringLiteral("int")},
        {QStringLiteral("AuditProcedureTypeNo"), QStringLiteral("int")},
        {QStringLiteral("Remark"), QStringLiteral("nvarchar(3072)")},
    };
    return types.value(name);
}
} // namespace

QString TPendingAuditSteps::ModuleSelect(int32_t moduleNo) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass *module = md.Modules.GetModuleByNo(moduleNo);
    const TSchemaTable *table = m_model.Schema().TableOf(md, moduleNo, 1);
    if (!module || !table)
        return {};
    const QString dateField = module->OrderDateField.isEmpty() ? QStringLiteral("OrderDate") : module->OrderDateField;
    const QString keyField = module->PrimaryKeyField;
    if (keyField.isEmpty() || keyField.contains(u',') || !table->Column(keyField) || !table->Column(dateField))
        return {};
    return QStringLiteral("select p.ModuleNo as ModuleNo, p.OrderNo as OrderNo, o.%1 as OrderDate, "
                          "p.SerialNo as SerialNo, p.AuditorNo as AuditorNo, "
                          "p.AuditProcedureTypeNo as AuditProcedureTypeNo, p.Remark as Remark "
                          "from %2 p join %3 o on o.%4 = p.OrderNo where p.ModuleNo = %5 and %6")
        .arg(TAccountSetSchema::Quoted(dateField), TAccountSetSchema::Quoted(Steps),
             TAccountSetSchema::Quoted(table->Name), TAccountSetSchema::Quoted(keyField), QString::number(moduleNo),
             pendingCondition());
}

QByteArray TPendingAuditSteps::Packet(int32_t employeeNo) const
{
    QStringList parts;
    {
        TSqliteStatement modules = m_db.Prepare(
            QStringLiteral("select distinct p.ModuleNo from %1 p where %2 order by p.ModuleNo")
                .arg(TAccountSetSchema::Quoted(Steps), pendingCondition()));
        modules.Bind(1, employeeNo);
        while (modules.Step()) {
            const QString part = ModuleSelect(int32_t(modules.Int64(0)));
            if (!part.isEmpty())
                parts << part;
        }
    }
    // The columns, typed, even when nothing waits (it names the parameter too, so that the
    // statement always has one).
    parts << QStringLiteral("select ModuleNo, OrderNo, null as OrderDate, SerialNo, AuditorNo, "
                            "AuditProcedureTypeNo, Remark from %1 where 0 and ?1 is null")
                 .arg(TAccountSetSchema::Quoted(Steps));
    TSqliteStatement statement =
        m_db.Prepare(QStringLiteral("select * from (%1) order by ModuleNo, OrderNo").arg(parts.join(u" union all ")));
    statement.Bind(1, employeeNo);
    return SqlitePacket::ToPacket(statement, columnType);
}

TRpcPacket TAppServerMethods::InterfaceGetPendingOrderAuditProcedureData(qint32 &, qint64 intCode,
                                                                          qint32 intEmployeeNo)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    // The list names the orders of every module that wait for the employee: his own, which the
    // main window shows him whatever screens he may open, or, for an administrator, anyone's.
    // Another employee's list would tell orders of modules the caller may not read.
    if (const std::optional<int32_t> caller = SessionEmployee();
        caller && *caller != intEmployeeNo && !CallIsAdministrator(*m_model, db))
        throw EServerError(OperationRightRefusal());
    return Reply(TPendingAuditSteps(*m_model, db).Packet(intEmployeeNo));
}
