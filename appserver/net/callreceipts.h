#pragma once
// Receipts of the writing calls the stand-in applied. The client's call layer tries every call
// twice; when the answer of an applied call is lost (the connection dropped after the commit,
// the server killed before it answered), the second attempt would otherwise apply the call
// again (a second record for one new base-data row, one print counted twice, a log line
// written twice) or be refused although the first was applied (an audit, unaudit, delete or
// approval step already done), telling the user that what worked failed.
//
// So a writing call runs in one transaction with its receipt: the identity the client gave the
// request (the same in every attempt of one call, platform/rpc/rpcrequestidentity.h), the
// fingerprint of the request (TRequestDigest over the method's name and every parameter the
// client sent but the version), the time, and the reply it got. Only a request carrying the
// same identity and the same fingerprint is a repeat: it is answered with that reply and
// applies nothing. A new request that happens to be equal (an audit after an unaudit, a second
// print, another log line alike, a new record with the fields of an earlier one) carries a new
// identity and is decided again, whatever the receipts hold. A request without an identity
// (a client that sends none) is applied as it comes and leaves no receipt.
//
// Only calls that were applied leave a receipt (a refusal wrote nothing, and its repeat is
// decided again); a call that raises leaves none, its work rolled back with it. Receipts are
// kept a day by the server's clock, far longer than a client retries (one attempt lasts five
// minutes at most), and dropped after that when later receipts are written.
#include "appserver/sql/sqlitedatabase.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class TServerClock;

class TCallReceipts {
public:
    static QString Table() { return QStringLiteral("ServerCallReceipt"); }
    static constexpr int KeptDays = 1;

    // What a call answered: its reply values (its result and Var parameters, in an order of
    // the method's own), whether it applied anything (only then is a receipt kept), and, when
    // not empty, what it made, so that Forget can drop its receipt when that is removed.
    struct TReply {
        QVariantList Values;
        bool Applied = true;
        QString Subject;
    };
    struct TOutcome {
        QVariantList Values;
        bool FromReceipt = false;
    };

    // Runs `apply` in one transaction on `db` with its receipt, or answers the request from
    // the receipt its earlier attempt left. The identity is that of the request being served
    // (TServerMethodsBase::RequestIdentity). Transactions `apply` opens on `db` become parts of
    // that one. A request whose fingerprint leaves a secret out (a password, kept only as a
    // slow salted hash) names `holds`: its receipt answers only while that is true (the
    // password asked for is the one stored).
    static TOutcome Run(TSqliteDatabase &db, const TServerClock &clock, const QString &method,
                        const QByteArray &digest, const std::function<TReply()> &apply,
                        const std::function<bool()> &holds = {});

    // Drops the receipts of a subject (inside the caller's transaction).
    static void Forget(TSqliteDatabase &db, const QString &subject);
    // Makes the table of receipts when the database lacks it.
    static void EnsureTable(TSqliteDatabase &db);
};
