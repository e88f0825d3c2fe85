#pragma once
// Saving an order: the four packets a client sends (the header as it loaded it and as it is
// now, the detail rows as loaded and as they are now) applied in one transaction, so that a
// save stores the whole order or nothing.
//
// - A new order (no header row was loaded, or its order number is Null) gets a number: the
//   server's day as yyMMdd followed by a four-digit serial of the module. The highest serial
//   handed out per module and day is kept, so a number is never handed out twice, not even
//   after its order was deleted.
// - An existing order is refused when it is gone ("SaveHint_DataNotFound"), when someone saved
//   it after it was loaded (its stored edit stamp is not the loaded one, to the millisecond,
//   or the header came without the stamp the stored one has: "SaveHint_EditByOthers") and
//   when it is audited ("SaveHint_OrderIsAudited").
// - Both are refused when a required field is empty ("SaveHint_RequiredFieldIsEmpty": for a
//   new order any required header field, for a change one the client sent; a column not sent
//   keeps its stored value) and, for modules kept per business month, when another
//   order of the module has the same business year and month
//   ("SaveHint_SameYearMonthOrderExists").
// - Detail rows are matched by "SerialNo" between the loaded and the edited rows: new serials
//   are inserted, rows whose values differ are updated, serials no longer there are deleted.
//   Only the table's own columns are written (names and looked-up values the packets carry
//   are not), each written row is stamped, and the header's audit state and printed count are
//   never taken from a client: auditing and printing set them.
//
// Receipts: the client's call layer tries a call twice, so a reply lost after the commit would
// apply the same save again (a second order, for a new one). Each applied save leaves, in the
// same transaction, a receipt: the SHA-256 of the request's identity (the same in every attempt
// of one call), the module number and the four packets as they arrived, with the result and
// the order number. Only a resend of that very request is answered from its receipt and
// applies nothing; a new request equal to an earlier one is saved as it comes.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/queries/modulequery.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/sql/sqlitedatabase.h"
#include "platform/rpc/rpcvalue.h"

#include <QByteArray>
#include <QString>

class TWriteFault;

struct TOrderSaveRequest {
    int32_t ModuleNo = 0;
    TRpcPacket MasterOriginal; // as the client sent them: packed, or Null
    TRpcPacket Master;
    TRpcPacket DetailOriginal;
    TRpcPacket Detail;
};

struct TOrderSaveOutcome {
    qint32 HintNo = 0;  // 0 saved
    qint64 OrderNo = 0; // the saved order's number (0 after a refusal of a new order)
    bool FromReceipt = false;
};

class TOrderSave {
public:
    TOrderSave(const TAccountSetModel &model, const TModuleQuery &query, TSqliteDatabase &db,
               const TServerClock &clock, TWriteFault *fault = nullptr)
        : m_model(model), m_query(query), m_db(db), m_clock(clock), m_fault(fault)
    {
    }

    TOrderSaveOutcome Apply(const TOrderSaveRequest &request);

    // The receipt key of a request.
    static QByteArray Digest(const TOrderSaveRequest &request);
    // The server's own tables of saving (never readable by clients), made when missing.
    static void EnsureTables(TSqliteDatabase &db);
    static QString ReceiptTable() { return QStringLiteral("ServerOrderSaveReceipt"); }
    static QString NumberTable() { return QStringLiteral("ServerOrderNumber"); }
    // Removes the receipts of an order (with the order itself).
    static void ForgetReceipts(TSqliteDatabase &db, int32_t moduleNo, qint64 orderNo);
    // A new number of the module for the server's day, kept as the highest handed out (inside
    // the caller's transaction; the tables of EnsureTables must exist).
    static qint64 NextOrderNo(TSqliteDatabase &db, const TServerClock &clock, const TSchemaTable &table,
                              const QString &key, int32_t moduleNo);

    // A new number of the module for the server's day, kept as the highest handed out (the
    // server's own orders, as an MRP run's purchase plans, take theirs here too).
    qint64 NewOrderNo(const TSchemaTable &table, const QString &key, int32_t moduleNo);

private:

    const TAccountSetModel &m_model;
    const TModuleQuery &m_query;
    TSqliteDatabase &m_db;
    const TServerClock &m_clock;
    TWriteFault *m_fault;
};
