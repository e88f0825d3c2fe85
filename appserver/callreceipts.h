#pragma once
// Receipts of the writing calls the stand-in applied. The client's call layer tries every call
// twice; when the answer of an applied call is lost (the connection dropped after the commit,
// the server killed before it answered), the second attempt would otherwise apply the call
// again (a second record for one new base-data row, one print counted twice, a log line
// written twice) or be refused although the first was applied (an audit, unaudit, delete or
// approval step already done), telling the user that what worked failed.
//
// So a writing call runs in one transaction with its receipt: the fingerprint of its request
// (TRequestDigest over the method's name and every parameter the client sent but the
// version), the time, and the reply it got. An equal request that counts as a repeat is
// answered with that reply and applies nothing. Which equal request counts as a repeat depends
// on the method:
//  - TRepeat::AnyConnection: the request names the state it changes as the client loaded it
//    (the edit stamps of the rows as loaded), so a later equal request can only be the same
//    save sent again: after a lost answer by the call layer, or by the user pressing Save once
//    more after the connection box.
//  - TRepeat::FirstCallOfConnection: the same request may rightly come again (a second print,
//    another log line alike, the next approval step of the same approver). The call layer's
//    second attempt always comes first on a connection of its own (it closes the failed one
//    and opens another); a call after others on its connection is a new request and is
//    applied.
// Only calls that were applied leave a receipt (a refusal wrote nothing, and its repeat is
// decided again); a call that raises leaves none, its work rolled back with it. Receipts are
// kept a day by the server's clock, far longer than a client retries (one attempt lasts five
// minutes at most), and dropped after that when later receipts are written.
#include "appserver/sqlitedatabase.h"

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

    enum class TRepeat { AnyConnection, FirstCallOfConnection };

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
    // the receipt an equal one left when it counts as a repeat. Transactions `apply` opens on
    // `db` become parts of that one. A request whose fingerprint leaves a secret out (a
    // password, kept only as a slow salted hash) names `holds`: its receipt answers only while
    // that is true (the password asked for is the one stored).
    static TOutcome Run(TSqliteDatabase &db, const TServerClock &clock, TRepeat repeat, const QString &method,
                        const QByteArray &digest, const std::function<TReply()> &apply,
                        const std::function<bool()> &holds = {});

    // Drops the receipts of a subject (inside the caller's transaction).
    static void Forget(TSqliteDatabase &db, const QString &subject);
    // Makes the table of receipts when the database lacks it.
    static void EnsureTable(TSqliteDatabase &db);

    // Counts a call that reached a method on this thread: the stand-in serves each connection
    // on a thread of its own, so the count is that of the connection's calls.
    static void CallBegins();
    // Whether the call being run is the first of its connection.
    static bool FirstCallOfConnection();
};
