// The printed count of an order, and the two settings a client asks about the server itself:
// the port of its web pages (the order-state page a customer scans) and whether it runs as
// the maker's hosted service.
#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/net/callreceipts.h"
#include "appserver/net/requestdigest.h"
#include "appserver/orders/ordertable.h"
#include "appserver/accountsets/tablewriter.h"
#include "appserver/net/writefault.h"
#include "platform/rpc/rpcerrors.h"

void TAppServerMethods::ServerIncPrintedCount(qint32 &, qint64 intCode, qint32 intModuleNo, qint64 intOrderNo)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const TOrderTable orders(*m_model, *m_query, db, intModuleNo);
    const TModuleClass &module = orders.Module();
    const TSchemaTable *table = m_model->Schema().TableOf(m_model->Metadata(), intModuleNo, 1);
    const TSchemaColumn *count =
        module.PrintedCountField.isEmpty() ? nullptr : table->Column(module.PrintedCountField);
    if (!count)
        throw EServerError(QStringLiteral("Module %1 keeps no printed count.").arg(intModuleNo));
    // Only a print the employee may make is counted; the method answers nothing, so a refusal is
    // an error the client shows.
    if (OperationRefusal(*m_model, db, intModuleNo, QStringLiteral("print")) != 0)
        throw EServerError(QStringLiteral("The employee has no right to print the orders of module %1.")
                               .arg(intModuleNo));
    // Every print is counted: only a resend of the same request (a lost answer) is taken for
    // the print counted before.
    TRequestDigest request;
    request.AddText(QStringLiteral("ServerIncPrintedCount"));
    request.AddNumber(intCode);
    request.AddNumber(intModuleNo);
    request.AddNumber(intOrderNo);
    TCallReceipts::Run(db, m_clock, QStringLiteral("ServerIncPrintedCount"), request.Result(), [&] {
                           TSqliteTransaction transaction(db);
                           // Stamped like every change: a screen that loaded the order before
                           // the print reloads it before its next save (printing ends with a
                           // reload).
                           db.Run(QStringLiteral("update %1 set %2 = ifnull(%2, 0) + 1, %3 = ? where %4 = ?")
                                      .arg(TAccountSetSchema::Quoted(table->Name),
                                           TAccountSetSchema::Quoted(count->Name),
                                           TAccountSetSchema::Quoted(TAccountSetSchema::EditDateColumn()),
                                           TAccountSetSchema::Quoted(module.PrimaryKeyField.section(u',', 0, 0))),
                                  {m_clock.Stamp(), intOrderNo});
                           m_writeFault.AfterFirstWrite("ServerIncPrintedCount");
                           transaction.Commit();
                           return TCallReceipts::TReply{};
                       });
}

qint32 TAppServerMethods::ServerGetHttpPortNo(qint32 &)
{
    return m_config.httpPortNo;
}
