#pragma once
// Saving a goods record with its SKU rows: the goods record as loaded and as edited and the
// goods' SKU rows as loaded and as edited, applied in one transaction, so that the goods and
// its SKU set are stored together or not at all. A goods whose size type changed, or which
// lost a colour, would otherwise be stored while the removal of its SKU rows is refused
// because an order uses one of them, and the stored goods would then name a size type or a
// colour count its SKU rows do not have.
//
// - The goods record is saved as a base-data record (basedatasave.h), with its refusals.
// - Every edited SKU row is the saved goods' own: its goods number becomes the saved goods'
//   number (a new goods' rows arrive without one). SKU rows as loaded must all be the
//   goods' own, and a new goods has none ("SaveHint_InvalidValue").
// - The SKU rows are then saved as a set (rows gone deleted, new ones inserted, changed ones
//   updated). A refused row refuses the whole save and names its SKU: a row to remove that is
//   in use ("DeleteHint_UsedByAnotherRecord", with the module and key of the record using
//   it), an SKU another goods holds ("SaveHint_SKUUsedByAnotherGoods"), a row saved by
//   someone else since it was loaded ("SaveHint_EditByOthers").
//
// Receipts: the client's call layer tries a call twice, so a reply lost after the commit
// would save the goods again (a second goods, for a new one). Each applied save leaves, in
// the same transaction, a receipt: the SHA-256 of the request's identity (the same in every
// attempt of one call), the module number, the key text and the four packets as they arrived,
// with the saved goods' key. Only a resend of that very request is answered from its receipt
// and applies nothing.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/accountsets/serverclock.h"
#include "appserver/sql/sqlitedatabase.h"
#include "platform/rpc/rpcvalue.h"

#include <QByteArray>
#include <QString>

class TWriteFault;

struct TGoodsSaveRequest {
    int32_t ModuleNo = 0;
    TRpcPacket Original; // the goods record as loaded (Null for a new goods), packed
    TRpcPacket Data;     // the goods record as edited
    TRpcPacket SkuOriginal;
    TRpcPacket Sku;
    QString KeyText; // the goods' key text, empty for a new goods
};

struct TGoodsSaveOutcome {
    qint32 HintNo = 0;      // 0 saved
    QString KeyText;        // the saved goods' key (the one sent after a refusal)
    QString AnotherKeyText; // the other goods record of a refusal of the goods record
    QString Sku;            // the SKU text of the SKU row a refusal is about
    int32_t UseModuleNo = 0; // the module of the record that uses a row to be removed
    QString UsedKeyText;    // that record's key
    bool FromReceipt = false;
};

class TGoodsSave {
public:
    TGoodsSave(const TAccountSetModel &model, TSqliteDatabase &db, const TServerClock &clock,
               TWriteFault *fault = nullptr)
        : m_model(model), m_db(db), m_clock(clock), m_fault(fault)
    {
    }

    TGoodsSaveOutcome Apply(const TGoodsSaveRequest &request);

    // The receipt key of a request.
    static QByteArray Digest(const TGoodsSaveRequest &request);
    // The server's own receipt table (never readable by clients), made when missing.
    static void EnsureTables(TSqliteDatabase &db);
    static QString ReceiptTable() { return QStringLiteral("ServerGoodsSaveReceipt"); }

private:
    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    const TServerClock &m_clock;
    TWriteFault *m_fault;
};
