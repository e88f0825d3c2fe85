/*
 * Keeps the reply of each applied writing call in one SQLite table, keyed by its request digest,
 * and answers a repeated request from that reply. Run makes the table if needed and opens a
 * transaction. It looks for a receipt no older than KeptDays and, failing that, calls apply,
 * stores the encoded reply with the current stamp, prunes older receipts and commits. A per-thread
 * counter, raised by CallBegins, tells Run whether the call is the first one on its thread.
 */
#include "appserver/callreceipts.h"

#include "appserver/accountsetschema.h"
#include "appserver/serverclock.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Each thread has its own count, which starts at zero. Nothing here resets it, so it grows with
// every call the thread runs.
thread_local qint64 t_callsOfConnection = 0;

// The stream version is fixed so that Decoded reads stored receipts with the same layout that
// wrote them.
QByteArray Encoded(const QVariantList &values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << values;
    return bytes;
}

// Must use the same stream version as Encoded, or stored replies would be misread.
QVariantList Decoded(const QByteArray &bytes)
{
    QVariantList values;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    in >> values;
    return values;
}

} // namespace

void TCallReceipts::CallBegins()
{
    ++t_callsOfConnection;
}

bool TCallReceipts::FirstCallOfConnection()
{
    // True only when exactly one CallBegins has run on this thread. It is false before any call
    // and false from the second call on.
    return t_callsOfConnection == 1;
}

void TCallReceipts::EnsureTable(TSqliteDatabase &db)
{
    // The EditDate index serves the age filter and the pruning; the Subject index serves Forget.
    db.Exec(QStringLiteral("create table if not exists %1 (Digest blob primary key, Method text not null,"
                           " Subject text, Reply blob not null, EditDate text not null);"
                           "create index if not exists %2 on %1 (EditDate);"
                           "create index if not exists %3 on %1 (Subject)")
                .arg(TAccountSetSchema::Quoted(Table()),
                     TAccountSetSchema::Quoted(Table() + QStringLiteral("_EditDate")),
                     TAccountSetSchema::Quoted(Table() + QStringLiteral("_Subject"))));
}

void TCallReceipts::Forget(TSqliteDatabase &db, const QString &subject)
{
    EnsureTable(db);
    // Rows stored with a NULL Subject never match "= ?", so calls that named no subject are never
    // dropped here.
    db.Run(QStringLiteral("delete from %1 where Subject = ?").arg(TAccountSetSchema::Quoted(Table())), {subject});
}

TCallReceipts::TOutcome TCallReceipts::Run(TSqliteDatabase &db, const TServerClock &clock, TRepeat repeat,
                                           const QString &method, const QByteArray &digest,
                                           const std::function<TReply()> &apply,
                                           const std::function<bool()> &holds)
{
    TOutcome out;
    const QDateTime now = clock.Now();
    // The cut-off is one day before now: at noon, receipts stamped before noon of the previous day
    // no longer count and are pruned.
    const QString since = TServerClock::StampText(now.addDays(-KeptDays));
    EnsureTable(db);
    TSqliteTransaction transaction(db);
    // A FirstCallOfConnection call is looked up only on the first call of its thread; later calls
    // always apply.
    if (repeat == TRepeat::AnyConnection || FirstCallOfConnection()) {
        TSqliteStatement receipt =
            db.Prepare(QStringLiteral("select Reply from %1 where Digest = ? and EditDate >= ?")
                           .arg(TAccountSetSchema::Quoted(Table())));
        receipt.Bind(1, digest).Bind(2, since);
        // An absent holds counts as true.
        if (receipt.Step() && (!holds || holds())) {
            out.Values = Decoded(receipt.Bytes(0));
            out.FromReceipt = true;
            return out;
        }
    }

    const TReply reply = apply();
    out.Values = reply.Values;
    if (reply.Applied) {
        // A receipt of the same request, older than a day or left by a call that was not a
        // repeat of it, gives way to this one.
        db.Run(QStringLiteral("insert or replace into %1 (Digest, Method, Subject, Reply, EditDate)"
                              " values (?, ?, ?, ?, ?)")
                   .arg(TAccountSetSchema::Quoted(Table())),
               {digest, method, reply.Subject.isEmpty() ? QVariant() : QVariant(reply.Subject), Encoded(reply.Values),
                TServerClock::StampText(now)});
        // Pruning happens only when a receipt is written, so an idle table keeps its old rows.
        db.Run(QStringLiteral("delete from %1 where EditDate < ?").arg(TAccountSetSchema::Quoted(Table())), {since});
    }
    transaction.Commit();
    return out;
}
