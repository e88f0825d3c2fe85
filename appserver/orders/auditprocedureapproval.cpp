/*
 * Decides one approval step of an order and records the decision, then exposes those decisions as
 * server methods. Each decision loads the order's steps from the module's step table, or the
 * shared default one, and picks a step by serial order: the first unapproved one, or the last
 * approved one for a withdrawal. It then rewrites that one step row and appends one record row.
 * Writes adapt to the columns the tables really hold, and the step table is filtered on ModuleNo
 * only where that column exists. The server methods run each decision under TCallReceipts keyed by
 * a digest of the request, and a decision that changes a step forgets the receipts kept under that
 * step.
 */
#include "appserver/orders/auditprocedureapproval.h"
#include "appserver/sessions/callerrights.h"

#include "appserver/appservermethods.h"
#include "appserver/net/callreceipts.h"
#include "appserver/net/requestdigest.h"
#include "appserver/orders/orderaudit.h"
#include "appserver/orders/orderauditsteps.h"
#include "appserver/sql/sqlitepacket.h"
#include "metadata/core/moduletypes.h"
#include "platform/rpc/rpcerrors.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace {

QString Q(const QString &identifier)
{
    return TAccountSetSchema::Quoted(identifier);
}

} // namespace

TOrderApproval::TOrderApproval(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp)
    : m_model(model), m_db(db), m_stamp(std::move(stamp))
{
}

QString TOrderApproval::StepTable(const TModuleClass &module)
{
    const QString named = module.AuditProcedureTable.trimmed();
    // Surrounding whitespace is trimmed, so a name made only of spaces also falls back to the
    // shared table.
    return named.isEmpty() ? TOrderAudit::DefaultStepTable() : named;
}

QString TOrderApproval::RecordTable(const TModuleClass &module)
{
    const QString named = module.AuditProcedureRecordTable.trimmed();
    return named.isEmpty() ? DefaultRecordTable() : named;
}

qint32 TOrderApproval::Hint(const char *code) const
{
    // Hint codes are turned into the account set's hint numbers, which are what the decisions
    // return on a refusal.
    return m_model.HintNo(QLatin1String(code));
}

bool TOrderApproval::OrderAudited(const TModuleClass &module, qint64 orderNo) const
{
    const TSchemaTable *table = m_model.Schema().TableOf(m_model.Metadata(), module.ModuleNo, 1);
    // With no order table, no configured flag field or no such column, the order counts as not
    // audited, so CancelApprove is not blocked.
    if (!table || module.AuditFlagField.isEmpty() || !table->Column(module.AuditFlagField))
        return false;
    // Only the first field of a comma-separated key is used to find the order.
    const QString key = module.PrimaryKeyField.section(u',', 0, 0).trimmed();
    // ifnull makes a null flag read as 0, not audited; a missing order row makes Step fail, which
    // also gives false.
    TSqliteStatement read = m_db.Prepare(QStringLiteral("select ifnull(%1, 0) from %2 where %3 = ?1")
                                             .arg(Q(module.AuditFlagField), Q(table->Name), Q(key)));
    read.Bind(1, orderNo);
    return read.Step() && read.Int64(0) != 0;
}

std::optional<qint32> TOrderApproval::LoadSteps(int32_t moduleNo, qint64 orderNo, TOrderSteps &steps) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass &module = m_model.Module(moduleNo);
    const TSchemaTable *orders = m_model.Schema().TableOf(md, moduleNo, 1);
    const QString key = module.PrimaryKeyField.section(u',', 0, 0).trimmed();
    // A module set up without an order table is a server error that is thrown, while a missing
    // order below is only a refusal hint.
    if (!IsOrderModule(module) || !orders || key.isEmpty() || !orders->Column(key))
        throw EServerError(QStringLiteral("Module %1 has no table of orders.").arg(moduleNo));
    {
        // The order must exist before any step table is read, so a removed order answers
        // DataNotFound rather than "no pending step".
        TSqliteStatement order =
            m_db.Prepare(QStringLiteral("select 1 from %1 where %2 = ?1").arg(Q(orders->Name), Q(key)));
        order.Bind(1, orderNo);
        if (!order.Step())
            return Hint("SaveHint_DataNotFound");
    }
    // Module points into the model, so the steps stay usable only while the model lives.
    steps.Module = &module;
    steps.Table = StepTable(module);
    steps.Columns = HeldTableColumns(m_db, steps.Table);
    steps.Steps.clear();
    // A table that cannot say whose step it is holds no steps for anyone.
    const QStringList &c = steps.Columns;
    // Without these four columns the step list stays empty and no refusal is returned, so Approve
    // and Reject answer NoPendingStep and CancelApprove answers NoOperationRight.
    if (!c.contains(u"orderno") || !c.contains(u"serialno") || !c.contains(u"auditorno") || !c.contains(u"auditflag"))
        return std::nullopt;
    QString sql = QStringLiteral("select \"SerialNo\", \"AuditorNo\", ifnull(\"AuditFlag\", 0) from %1 "
                                 "where \"OrderNo\" = ?1")
                      .arg(Q(steps.Table));
    // Where the table holds no module column, rows are matched by order number alone.
    const bool byModule = c.contains(u"moduleno");
    if (byModule)
        sql += QStringLiteral(" and \"ModuleNo\" = ?2");
    TSqliteStatement read = m_db.Prepare(sql + QStringLiteral(" order by \"SerialNo\""));
    read.Bind(1, orderNo);
    if (byModule)
        read.Bind(2, moduleNo);
    while (read.Step()) {
        TStep step;
        step.SerialNo = int32_t(read.Int64(0));
        // A null auditor is read as 0.
        step.AuditorNo = read.IsNull(1) ? 0 : int32_t(read.Int64(1));
        step.Approved = read.Int64(2) != 0;
        steps.Steps.push_back(step);
    }
    return std::nullopt;
}

void TOrderApproval::UpdateStep(const TOrderSteps &steps, qint64 orderNo, int32_t serialNo,
                                const std::vector<std::pair<QString, QVariant>> &values) const
{
    // Placeholders are numbered in bind order. If all three given columns and the edit date are
    // held, they take ?1 to ?4, OrderNo ?5, SerialNo ?6 and ModuleNo ?7.
    QStringList sets;
    QVariantList bound;
    auto set = [&](const QString &column, const QVariant &value) {
        // The held columns are lower case, so names are compared lower-cased.
        if (steps.Columns.contains(column.toLower())) {
            bound << value;
            sets << QStringLiteral("%1 = ?%2").arg(Q(column)).arg(bound.size());
        }
    };
    for (const auto &[column, value] : values)
        set(column, value);
    set(TAccountSetSchema::EditDateColumn(), m_stamp);
    // When the table holds none of the columns, no update is issued, although AddRecord may still
    // add a record.
    if (sets.isEmpty())
        return;
    QString sql = QStringLiteral("update %1 set %2 where \"OrderNo\" = ?%3 and \"SerialNo\" = ?%4")
                      .arg(Q(steps.Table), sets.join(QStringLiteral(", ")))
                      .arg(bound.size() + 1)
                      .arg(bound.size() + 2);
    const bool byModule = steps.Columns.contains(u"moduleno");
    if (byModule)
        sql += QStringLiteral(" and \"ModuleNo\" = ?%1").arg(bound.size() + 3);
    TSqliteStatement write = m_db.Prepare(sql);
    for (int i = 0; i < bound.size(); ++i)
        write.Bind(i + 1, bound[i]);
    write.Bind(int(bound.size()) + 1, orderNo);
    write.Bind(int(bound.size()) + 2, serialNo);
    if (byModule)
        write.Bind(int(bound.size()) + 3, steps.Module->ModuleNo);
    write.Step();
}

void TOrderApproval::AddRecord(const TModuleClass &module, qint64 orderNo, int32_t serialNo, int32_t auditorNo,
                               bool approved, const QVariant &remark) const
{
    const QString table = RecordTable(module);
    const QStringList held = HeldTableColumns(m_db, table);
    // An empty column list means the record table does not exist, and the decision is then kept
    // without a record.
    if (held.isEmpty())
        return; // the module keeps no records
    QStringList columns;
    QVariantList values;
    auto add = [&](const QString &column, const QVariant &value) {
        if (held.contains(column.toLower())) {
            columns << Q(column);
            values << value;
        }
    };
    // Each column goes in only if the record table holds it, so a table without ModuleNo gets
    // records keyed by order and serial alone.
    add(QStringLiteral("ModuleNo"), module.ModuleNo);
    add(QStringLiteral("OrderNo"), orderNo);
    add(QStringLiteral("SerialNo"), serialNo);
    add(QStringLiteral("AuditorNo"), auditorNo);
    add(QStringLiteral("AuditFlag"), approved ? 1 : 0);
    add(QStringLiteral("RecordDate"), m_stamp);
    add(QStringLiteral("Remark"), remark);
    add(TAccountSetSchema::EditDateColumn(), m_stamp);
    // Records are numbered through the whole table, so one step keeps any number of them and
    // records of the same second still read in the order they were made.
    if (held.contains(u"recordno")) {
        // The next number is read inside the caller's transaction. A highest RecordNo of 7 gives
        // 8, and an empty table gives ifnull 0, so 1.
        TSqliteStatement last =
            m_db.Prepare(QStringLiteral("select ifnull(max(\"RecordNo\"), 0) from %1").arg(Q(table)));
        last.Step();
        add(QStringLiteral("RecordNo"), last.Int64(0) + 1);
    }
    // The marks ?1..?n follow the order of the columns and values that add collected.
    QStringList marks;
    for (int i = 1; i <= values.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    TSqliteStatement write = m_db.Prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                              .arg(Q(table), columns.join(u','), marks.join(u',')));
    for (int i = 0; i < values.size(); ++i)
        write.Bind(i + 1, values[i]);
    write.Step();
}

std::optional<qint32> TOrderApproval::LoadOperatorsPendingStep(int32_t moduleNo, qint64 orderNo,
                                                              int32_t operatorNo, TOrderSteps &steps,
                                                              std::vector<TStep>::const_iterator &pending) const
{
    // A refusal from LoadSteps, such as a missing order, is passed back unchanged.
    if (const auto refused = LoadSteps(moduleNo, orderNo, steps))
        return refused;
    // The first unapproved step in serial order is the pending one, and the steps after it are not
    // looked at.
    pending = std::find_if(steps.Steps.cbegin(), steps.Steps.cend(), [](const TStep &s) { return !s.Approved; });
    if (pending == steps.Steps.cend())
        return Hint("AuditProcedureHint_NoPendingStep");
    if (pending->AuditorNo != operatorNo)
        return Hint("RightHint_NoOperationRight");
    return std::nullopt;
}

qint32 TOrderApproval::Approve(int32_t moduleNo, qint64 orderNo, int32_t operatorNo, const QString &remark,
                              int32_t *changedStep)
{
    // The transaction opens before the steps are read, so the check and the writes see the same
    // state. An early return leaves without Commit.
    TSqliteTransaction transaction(m_db);
    TOrderSteps steps;
    std::vector<TStep>::const_iterator pending;
    if (const auto refused = LoadOperatorsPendingStep(moduleNo, orderNo, operatorNo, steps, pending))
        return *refused;
    // With steps 1 approved and 2 unapproved, whose auditor is 5, operator 5 marks step 2
    // approved, a record for step 2 is added and changedStep becomes 2.
    UpdateStep(steps, orderNo, pending->SerialNo,
               {{QStringLiteral("AuditFlag"), 1},
                {QStringLiteral("AuditDate"), m_stamp},
                {QStringLiteral("AuditRemark"), remark}});
    AddRecord(*steps.Module, orderNo, pending->SerialNo, operatorNo, true, remark);
    transaction.Commit();
    // changedStep is written only after the commit, so on a refusal it keeps the caller's value.
    if (changedStep)
        *changedStep = pending->SerialNo;
    return 0;
}

qint32 TOrderApproval::Reject(int32_t moduleNo, qint64 orderNo, int32_t operatorNo, const QString &remark,
                             int32_t *changedStep)
{
    TSqliteTransaction transaction(m_db);
    TOrderSteps steps;
    std::vector<TStep>::const_iterator pending;
    if (const auto refused = LoadOperatorsPendingStep(moduleNo, orderNo, operatorNo, steps, pending))
        return *refused;
    // The step before the pending one is approved (the pending step is the first that is
    // not); it has to be decided again.
    const TStep &back = pending == steps.Steps.begin() ? *pending : *std::prev(pending);
    std::vector<std::pair<QString, QVariant>> values{{QStringLiteral("RejectEmployeeNo"), operatorNo},
                                                     {QStringLiteral("RejectDate"), m_stamp},
                                                     {QStringLiteral("RejectRemark"), remark}};
    // back is unapproved only when it is the pending first step, and then its flag is left as it
    // is.
    if (back.Approved)
        values.insert(values.begin(), {QStringLiteral("AuditFlag"), 0});
    UpdateStep(steps, orderNo, back.SerialNo, values);
    // The record names the pending step that was rejected, while the update and changedStep name
    // the step gone back to.
    AddRecord(*steps.Module, orderNo, pending->SerialNo, operatorNo, false, remark);
    transaction.Commit();
    if (changedStep)
        *changedStep = back.SerialNo;
    return 0;
}

qint32 TOrderApproval::CancelApprove(int32_t moduleNo, qint64 orderNo, int32_t operatorNo, int32_t *changedStep)
{
    TSqliteTransaction transaction(m_db);
    TOrderSteps steps;
    if (const auto refused = LoadSteps(moduleNo, orderNo, steps))
        return *refused;
    // The audited check comes after LoadSteps, so a missing order still answers DataNotFound
    // first.
    if (OrderAudited(*steps.Module, orderNo))
        return Hint("AuditHint_AlreadyAudited");
    // The latest approval: the last approved step in serial order.
    auto latest = std::find_if(steps.Steps.rbegin(), steps.Steps.rend(), [](const TStep &s) { return s.Approved; });
    if (latest == steps.Steps.rend() || latest->AuditorNo != operatorNo)
        return Hint("RightHint_NoOperationRight");
    UpdateStep(steps, orderNo, latest->SerialNo,
               {{QStringLiteral("AuditFlag"), 0},
                {QStringLiteral("AuditDate"), QVariant()},
                {QStringLiteral("AuditRemark"), QVariant()}});
    // A withdrawal is recorded as not approved, with a null remark.
    AddRecord(*steps.Module, orderNo, latest->SerialNo, operatorNo, false, QVariant());
    transaction.Commit();
    if (changedStep)
        *changedStep = latest->SerialNo;
    return 0;
}

QByteArray TOrderApproval::Records(int32_t moduleNo, qint64 orderNo) const
{
    // The records of the module and order are ordered by RecordDate, then by RecordNo for records
    // with the same date.
    return OrderSideRowsPacket(m_db, RecordTable(m_model.Module(moduleNo)), m_model.Metadata().AuditRecordFieldList,
                               moduleNo, orderNo, {QStringLiteral("RecordDate"), QStringLiteral("RecordNo")});
}

// ---- the server methods ---------------------------------------------------------------

TRpcPacket TAppServerMethods::InterfaceGetOrderAuditProcedureRecordData(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                                        qint64 intOrderNo)
{
    // Reading records goes through no receipt, and each call builds a fresh TOrderApproval with
    // the current stamp.
    return Reply(TOrderApproval(*m_model, m_store->Database(intCode), m_clock.Stamp()).Records(intModuleNo, intOrderNo));
}

namespace {

// An approval step's request: the same approver may rightly take the next step with the same
// words, so only a resend of the same request (a lost answer) is a repeat.
QByteArray StepRequest(const char *method, qint64 code, qint32 moduleNo, qint64 orderNo, qint32 operatorNo,
                       const QString *remark)
{
    // The method name is part of the digest, so the same numbers sent to Approve and to Reject
    // give different digests. A null remark, as CancelApprove passes, adds no text.
    TRequestDigest request;
    request.AddText(QLatin1StringView(method));
    request.AddNumber(code);
    request.AddNumber(moduleNo);
    request.AddNumber(orderNo);
    request.AddNumber(operatorNo);
    if (remark)
        request.AddText(*remark);
    return request.Result();
}

// A decision's receipt is kept under the step whose approval it set or took back. Every
// decision that changes a step forgets the receipts of the step's earlier decisions, as a
// delete forgets a record's save: a request sent again after that with its old identity (a
// client of another make may keep one across other work) is decided again instead of being
// answered "done" for work undone since.
QString StepSubject(qint32 moduleNo, qint64 orderNo, int32_t serialNo)
{
    // Module 12, order 3001, step 2 give "AuditProcedureStep 12 3001 2", so each step has its own
    // receipt subject.
    return QStringLiteral("AuditProcedureStep %1 %2 %3").arg(moduleNo).arg(orderNo).arg(serialNo);
}

qint32 DecideStep(TSqliteDatabase &db, const TServerClock &clock, const char *method, const QByteArray &digest,
                  qint32 moduleNo, qint64 orderNo, const std::function<qint32(int32_t &step)> &decide)
{
    // A refusal hands Run its hint with false and no subject. A decision first forgets the step's
    // receipts, then hands Run the 0 answer with true and the step's subject. The caller gets the
    // reply's first value as an integer.
    return TCallReceipts::Run(db, clock, QLatin1StringView(method), digest,
                              [&] {
                                  // step stays 0 on a refusal, because the decisions leave
                                  // changedStep alone then.
                                  int32_t step = 0;
                                  const qint32 hint = decide(step);
                                  if (hint != 0)
                                      return TCallReceipts::TReply{{hint}, false};
                                  const QString subject = StepSubject(moduleNo, orderNo, step);
                                  TCallReceipts::Forget(db, subject);
                                  return TCallReceipts::TReply{{hint}, true, subject};
                              })
        .Values.value(0)
        .toInt();
}

} // namespace

qint32 TAppServerMethods::InterfaceOrderAuditProcedure_Approve(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                               qint64 intOrderNo, qint32 intOperatorNo,
                                                               const QString &strRemark)
{
    // The same database, chosen by intCode, holds the receipts and the steps, so both are written
    // against one store.
    TSqliteDatabase &db = m_store->Database(intCode);
    return DecideStep(db, m_clock, "InterfaceOrderAuditProcedure_Approve",
                      StepRequest("InterfaceOrderAuditProcedure_Approve", intCode, intModuleNo, intOrderNo,
                                  intOperatorNo, &strRemark),
                      intModuleNo, intOrderNo, [&](int32_t &step) {
                          // The operator checked against the step's auditor is what ActingEmployee
                          // returns for intOperatorNo, not the raw number.
                          return TOrderApproval(*m_model, db, m_clock.Stamp())
                              .Approve(intModuleNo, intOrderNo, ActingEmployee(intOperatorNo), strRemark, &step);
                      });
}

qint32 TAppServerMethods::InterfaceOrderAuditProcedure_Reject(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                              qint64 intOrderNo, qint32 intOperatorNo,
                                                              const QString &strRemark)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    return DecideStep(db, m_clock, "InterfaceOrderAuditProcedure_Reject",
                      StepRequest("InterfaceOrderAuditProcedure_Reject", intCode, intModuleNo, intOrderNo,
                                  intOperatorNo, &strRemark),
                      intModuleNo, intOrderNo, [&](int32_t &step) {
                          return TOrderApproval(*m_model, db, m_clock.Stamp())
                              .Reject(intModuleNo, intOrderNo, ActingEmployee(intOperatorNo), strRemark, &step);
                      });
}

qint32 TAppServerMethods::InterfaceOrderAuditProcedure_CancelApprove(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                                     qint64 intOrderNo, qint32 intOperatorNo)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    // No remark goes into the digest, so the same operator resending a withdrawal for the same
    // order gives the same digest.
    return DecideStep(db, m_clock, "InterfaceOrderAuditProcedure_CancelApprove",
                      StepRequest("InterfaceOrderAuditProcedure_CancelApprove", intCode, intModuleNo, intOrderNo,
                                  intOperatorNo, nullptr),
                      intModuleNo, intOrderNo, [&](int32_t &step) {
                          return TOrderApproval(*m_model, db, m_clock.Stamp())
                              .CancelApprove(intModuleNo, intOrderNo, ActingEmployee(intOperatorNo), &step);
                      });
}
