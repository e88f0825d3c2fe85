/*
 * Keeps writing calls idempotent across retries. Run keys a receipt by the request's fingerprint
 * joined to its identity, and either replays the stored reply or applies the call and stores its
 * reply, all inside one SQLite transaction. Reply values are serialized with QDataStream, so any
 * QVariantList round-trips through the Reply blob. EnsureTable creates the table lazily before
 * every use.
 */
#include "appserver/net/callreceipts.h"

#include "appserver/accountsets/accountsetschema.h"
#include "appserver/accountsets/serverclock.h"
#include "platform/rpc/servermethodsbase.h"

#include <QDataStream>
#include <QIODevice>

namespace {

QByteArray Encoded(const QVariantList &values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned so that receipts written by one run decode the same way in a
    // later one.
    out.setVersion(QDataStream::Qt_6_0);
    out << values;
    return bytes;
}

QVariantList Decoded(const QByteArray &bytes)
{
    QVariantList values;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    in >> values;
    return values;
}

} // namespace

void TCallReceipts::EnsureTable(TSqliteDatabase &db)
{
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
    db.Run(QStringLiteral("delete from %1 where Subject = ?").arg(TAccountSetSchema::Quoted(Table())), {subject});
}

TCallReceipts::TOutcome TCallReceipts::Run(TSqliteDatabase &db, const TServerClock &clock, const QString &method,
                                           const QByteArray &digest, const std::function<TReply()> &apply,
                                           const std::function<bool()> &holds)
{
    TOutcome out;
    const QByteArray identity = TServerMethodsBase::RequestIdentity();
    // Without an identity no receipt is read or written, so the table is not even created on this
    // path.
    if (identity.isEmpty()) {
        // Nothing could tell a resend of this request from a new one: it is decided as it comes.
        TSqliteTransaction transaction(db);
        out.Values = apply().Values;
        transaction.Commit();
        return out;
    }
    // The receipt's key: the request's fingerprint, then the identity its attempts share.
    const QByteArray key = digest + identity;
    const QDateTime now = clock.Now();
    // Only receipts stamped at or after this point count: with KeptDays 1, a receipt written 25
    // hours ago is ignored here and deleted below.
    const QString since = TServerClock::StampText(now.addDays(-KeptDays));
    EnsureTable(db);
    TSqliteTransaction transaction(db);
    TSqliteStatement receipt = db.Prepare(
        QStringLiteral("select Reply from %1 where Digest = ? and EditDate >= ?").arg(TAccountSetSchema::Quoted(Table())));
    receipt.Bind(1, key).Bind(2, since);
    // holds is asked only once a receipt row was found; when it says false, the call is applied
    // anew and its receipt is replaced under the same key.
    if (receipt.Step() && (!holds || holds())) {
        out.Values = Decoded(receipt.Bytes(0));
        out.FromReceipt = true;
        return out;
    }

    const TReply reply = apply();
    out.Values = reply.Values;
    if (reply.Applied) {
        // A receipt older than a day under the same key gives way to this one.
        db.Run(QStringLiteral("insert or replace into %1 (Digest, Method, Subject, Reply, EditDate)"
                              " values (?, ?, ?, ?, ?)")
                   .arg(TAccountSetSchema::Quoted(Table())),
               {key, method, reply.Subject.isEmpty() ? QVariant() : QVariant(reply.Subject), Encoded(reply.Values),
                TServerClock::StampText(now)});
        db.Run(QStringLiteral("delete from %1 where EditDate < ?").arg(TAccountSetSchema::Quoted(Table())), {since});
    }
    transaction.Commit();
    return out;
}
