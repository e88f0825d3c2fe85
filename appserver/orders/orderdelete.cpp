/*
 * Deletes one order, with all that hangs on it, in a single transaction, and serves that as the
 * ServerDeleteOrder call. TOrderDelete::Delete first checks the module's delete flag and the
 * employee's right, and parses the number. Inside the transaction it finds the header, refuses an
 * audited order, and scans every module for an order that took detail rows from this one or is a
 * child of it. Only when nothing uses the order does it remove the header, the detail rows, the
 * approval rows and the save receipts, and then commit. ServerDeleteOrder runs this through
 * TCallReceipts with a digest of every argument.
 */
#include "appserver/orders/orderdelete.h"

#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/net/callreceipts.h"
#include "appserver/net/requestdigest.h"
#include "appserver/sessions/operationright.h"
#include "appserver/orders/ordersave.h"
#include "appserver/orders/ordertable.h"
#include "appserver/accountsets/tablewriter.h"
#include "appserver/net/writefault.h"
#include "metadata/core/moduletypes.h"

namespace {

bool IsSet(const QVariant *v)
{
    // Missing, invalid and null values count as unset. Text counts as set unless it is blank, "0"
    // or "false" (trimmed, any case), so "1" and "yes" are set; other types count as set when
    // their integer value is nonzero.
    if (!v || !v->isValid() || v->isNull())
        return false;
    if (v->typeId() == QMetaType::QString) {
        const QString t = v->toString().trimmed().toLower();
        return !t.isEmpty() && t != u"0" && t != u"false";
    }
    return v->toLongLong() != 0;
}

// The columns a table of the database holds, lower case.
QStringList TableColumns(TSqliteDatabase &db, const QString &table)
{
    QStringList columns;
    if (table.trimmed().isEmpty())
        return columns;
    TSqliteStatement info = db.Prepare(QStringLiteral("select name from pragma_table_info(?1)"));
    info.Bind(1, table);
    while (info.Step())
        columns << info.Text(0).toLower();
    return columns;
}

// Removes the rows of a table shared by the order modules that belong to this order.
void DeleteOrderRows(TSqliteDatabase &db, const QString &table, int32_t moduleNo, qint64 orderNo)
{
    const QStringList held = TableColumns(db, table.trimmed());
    // A table without an OrderNo column is left alone. If it also has a ModuleNo column, only this
    // module's rows are deleted, because other order modules may share the table.
    if (!held.contains(u"orderno"))
        return;
    QString sql = QStringLiteral("delete from %1 where \"OrderNo\" = ?1")
                      .arg(TAccountSetSchema::Quoted(table.trimmed()));
    if (held.contains(u"moduleno"))
        sql += QStringLiteral(" and \"ModuleNo\" = ?2");
    TSqliteStatement st = db.Prepare(sql);
    st.Bind(1, orderNo);
    if (held.contains(u"moduleno"))
        st.Bind(2, qint64(moduleNo));
    st.Step();
}

} // namespace

TOrderDeleteOutcome TOrderDelete::Delete(int32_t moduleNo, int32_t employeeNo, const QString &orderNoText)
{
    TOrderDeleteOutcome out;
    // Each refusal returns early with the hint number looked up by its code. Any use details set
    // before the call stay in out.
    auto refuse = [&](const char *code) {
        out.HintNo = m_model.HintNo(QLatin1StringView(code));
        return out;
    };
    const TOrderTable orders(m_model, m_query, m_db, moduleNo);
    const TModuleClass &module = orders.Module();
    // This check runs before the transaction starts, so a refusal here touches nothing.
    if (!module.CanDelete ||
        !HasOperationRight(m_model, m_db, employeeNo, moduleNo, QStringLiteral("delete")))
        return refuse("RightHint_NoOperationRight");
    bool numeric = false;
    const qint64 orderNo = orderNoText.trimmed().toLongLong(&numeric);
    // Only a positive whole number names an order. " 12 " parses to 12, while "abc", "0" and "-3"
    // are refused as not found.
    if (!numeric || orderNo <= 0)
        return refuse("SaveHint_DataNotFound");
    const TModuleMetadata &md = m_model.Metadata();
    const TSchemaTable *masterTable = m_model.Schema().TableOf(md, moduleNo, 1);
    const QString stamp = m_clock.Stamp();
    TTableWriter writer(m_db, *masterTable, stamp);

    // Everything from the lookup to the deletes happens inside the transaction, and every early
    // return leaves before Commit.
    TSqliteTransaction transaction(m_db);
    const std::optional<TColumnValues> stored = writer.Find({orderNo});
    if (!stored)
        return refuse("SaveHint_DataNotFound");
    // A module with no audit flag field never audits, so this check never blocks its orders.
    if (!module.AuditFlagField.isEmpty() && IsSet(ValueOf(*stored, module.AuditFlagField)))
        return refuse("AuditHint_AlreadyAudited");

    // Only the first part of a composite key is used. A module whose reference field is this key
    // is skipped below, because that column holds the order's own number rather than another
    // order's.
    const QString ownKey = module.PrimaryKeyField.section(u',', 0, 0);
    for (const auto &m : md.Modules.Items()) {
        // A module that takes its detail rows from this one marks the rows it took: this
        // header's column of its reference holds its order's number.
        if (m->DetailSourceModuleNo == moduleNo && !m->DetailTableRefKeyField.isEmpty() &&
            m->DetailTableRefKeyField.compare(ownKey, Qt::CaseInsensitive) != 0) {
            const QVariant *ref = ValueOf(*stored, m->DetailTableRefKeyField);
            // A blank value or "0" counts as no reference.
            if (ref && ref->isValid() && !ref->isNull() && !ref->toString().trimmed().isEmpty() &&
                ref->toString().trimmed() != u"0") {
                out.UseModuleNo = m->ModuleNo;
                out.UsedKeyText = ref->toString().trimmed();
                return refuse("OrderHint_UsedByAnotherOrder");
            }
        }
        // An order of a child module made from this one.
        if (m->ParentModuleNo != moduleNo || m->ParentOrderNoField.isEmpty() || !IsOrderModule(*m))
            continue;
        const TOrderTable children(m_model, m_query, m_db, m->ModuleNo);
        if (!children.Has(m->ParentOrderNoField))
            continue;
        // The order number goes in as number text, so the condition compares numbers.
        QStringList conditions{TOrderTable::Column(m->ParentOrderNoField) + u'=' + QString::number(orderNo)};
        // A child kept in this order's own row (a transfer in is the transfer out's row) is no
        // later order.
        conditions << children.KeyColumn() + QStringLiteral("<>") + QString::number(orderNo);
        qint64 child = 0;
        // min gives the lowest number among the child orders that use this one, so the refusal
        // names one definite order. A null result means there is no child order.
        children.Run(children.Select(QStringLiteral("min(%1)").arg(children.KeyColumn()), conditions),
                     [&](const TSqliteStatement &row) {
                         if (!row.IsNull(0))
                             child = row.Int64(0);
                         return false;
                     });
        if (child > 0) {
            out.UseModuleNo = m->ModuleNo;
            out.UsedKeyText = QString::number(child);
            return refuse("OrderHint_UsedByAnotherOrder");
        }
    }

    // The header goes first; m_fault, when set, is told once this first write is done.
    writer.Delete({orderNo});
    if (m_fault)
        m_fault->AfterFirstWrite("ServerDeleteOrder");
    if (const TSchemaTable *detailTable = m_model.Schema().TableOf(md, moduleNo, 2)) {
        // Detail rows are matched on the module's reference field, OrderNo by default, and only
        // when the detail table has that column.
        const QString ref = module.DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo")
                                                                    : module.DetailTableRefKeyField;
        if (const TSchemaColumn *column = detailTable->Column(ref))
            m_db.Run(QStringLiteral("delete from %1 where %2 = ?")
                         .arg(TAccountSetSchema::Quoted(detailTable->Name),
                              TAccountSetSchema::Quoted(column->Name)),
                     {orderNo});
    }
    DeleteOrderRows(m_db, module.AuditProcedureTable, moduleNo, orderNo);
    DeleteOrderRows(m_db, module.AuditProcedureRecordTable, moduleNo, orderNo);
    // The receipts of this order's saves are dropped too, and the single commit then makes all the
    // deletes take effect together.
    TOrderSave::ForgetReceipts(m_db, moduleNo, orderNo);
    transaction.Commit();
    return out;
}

qint32 TAppServerMethods::ServerDeleteOrder(qint32 &, qint64 intCode, qint32 intModuleNo,
                                            qint32 intOperatorNo, const QString &strOrderNo,
                                            qint32 &intUseModuleNo, QString &strKeyFieldValue)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    TRequestDigest request;
    request.AddText(QStringLiteral("ServerDeleteOrder"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddNumber(intOperatorNo);
    request.AddText(strOrderNo);
    // The incoming values of the output parameters are part of the digest as well.
    request.AddNumber(intUseModuleNo);
    request.AddText(strKeyFieldValue);
    const QVariantList reply =
        TCallReceipts::Run(db, m_clock, QStringLiteral("ServerDeleteOrder"), request.Result(),
                           [&] {
                               const TOrderDeleteOutcome outcome =
                                   TOrderDelete(*m_model, *m_query, db, m_clock, &m_writeFault)
                                       .Delete(intModuleNo, ActingEmployee(intOperatorNo), strOrderNo);
                               // The reply holds the hint, the using module and the order number,
                               // together with whether HintNo is zero.
                               return TCallReceipts::TReply{
                                   {outcome.HintNo, outcome.UseModuleNo, outcome.UsedKeyText}, outcome.HintNo == 0};
                           })
            .Values;
    // Reply values are read by position: 0 is the hint, 1 the using module, 2 the using order's
    // number. A missing value reads as 0 or as empty text.
    intUseModuleNo = reply.value(1).toInt();
    strKeyFieldValue = reply.value(2).toString();
    return reply.value(0).toInt();
}
