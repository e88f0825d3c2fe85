/*
 * Keeps the SHA-256 of each issued partner key in table ServerPartnerKey, which is made on first
 * write and holds one row per partner module and record. Hash gives the lowercase hex digest that
 * Holder looks up and that Store writes lowered, so a seeded hash in upper case still matches.
 * Holder answers 0 for an implausible key or before any key was stored, without making the table.
 * StoreSeeded turns each seed row's partner code into its record number and stores it through
 * Store. Refuse is the one refusal for a failed partner check.
 */
#include "appserver/sessions/partnerkeys.h"

#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/seed/seedset.h"
#include "metadata/core/moduleroles.h"
#include "platform/rpc/rpcerrors.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QString KeyTable()
{
    return QStringLiteral("ServerPartnerKey");
}

// Keyed by module and record, so each record holds at most one key.
void EnsureTable(TSqliteDatabase &db)
{
    db.Exec(QStringLiteral("create table if not exists %1 (PartnerModuleNo integer not null,"
                           " PartnerNo integer not null, KeyHash text not null, IssueDate text not null,"
                           " primary key (PartnerModuleNo, PartnerNo))")
                .arg(TAccountSetSchema::Quoted(KeyTable())));
}

} // namespace

namespace PartnerKeys {

QString NewKey()
{
    quint32 words[4];
    // Four 32-bit words, each written as 8 zero-padded hex digits (the word 0x1a gives
    // "0000001a"), make a 32-digit key.
    QRandomGenerator::system()->fillRange(words, 4);
    QString key;
    for (const quint32 w : words)
        key += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return key;
}

QString Hash(const QString &key)
{
    // Gives 64 lowercase hex digits of the digest of the key's UTF-8 bytes, the form Holder
    // compares against.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void Store(TSqliteDatabase &db, int32_t partnerModuleNo, qint64 partnerNo, const QString &keyHash,
           const QString &stamp)
{
    EnsureTable(db);
    // A later key for the same record replaces the hash and the issue date. The hash is lowered so
    // that a seeded upper-case one matches what Hash gives.
    db.Run(QStringLiteral("insert into %1 (PartnerModuleNo, PartnerNo, KeyHash, IssueDate) values (?, ?, ?, ?)"
                          " on conflict (PartnerModuleNo, PartnerNo) do update set KeyHash = excluded.KeyHash,"
                          " IssueDate = excluded.IssueDate")
               .arg(TAccountSetSchema::Quoted(KeyTable())),
           {qint64(partnerModuleNo), partnerNo, keyHash.toLower(), stamp});
}

namespace {

bool TableExists(TSqliteDatabase &db)
{
    // Asked on reading connections too: a table not made yet holds no key.
    TSqliteStatement exists = db.Prepare(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?"));
    exists.Bind(1, KeyTable());
    // True only when sqlite_master lists the table; nothing is created here.
    return exists.Step();
}

bool MayBeKey(const QString &key)
{
    // An empty key, or one longer than 256 characters, is refused before hashing and answers 0
    // like an unknown one.
    return !key.isEmpty() && key.size() <= 256;
}

} // namespace

qint64 Holder(TSqliteDatabase &db, int32_t partnerModuleNo, const QString &key)
{
    if (!MayBeKey(key) || !TableExists(db))
        return 0;
    // Should two records hold the same hash, the lowest record number answers.
    TSqliteStatement find = db.Prepare(QStringLiteral("select PartnerNo from %1 where PartnerModuleNo = ? and KeyHash = ?"
                                                      " order by PartnerNo limit 1")
                                           .arg(TAccountSetSchema::Quoted(KeyTable())));
    // Looked up by the hash, never the key: how long the lookup takes tells at most how much of
    // a guess's hash matches some stored hash, which says nothing of any key.
    find.Bind(1, qint64(partnerModuleNo)).Bind(2, Hash(key));
    return find.Step() ? find.Int64(0) : 0;
}

void StoreSeeded(TSqliteDatabase &db, const TSeedSet &seed, const TAccountSetModel &model, const QString &stamp)
{
    const TSeedTable *keys = seed.Table(QStringLiteral("StandInPartnerKey"));
    if (!keys)
        return;
    const int moduleColumn = keys->ColumnIndex(QStringLiteral("ModuleCode"));
    const int codeColumn = keys->ColumnIndex(QStringLiteral("PartnerCode"));
    const int hashColumn = keys->ColumnIndex(QStringLiteral("KeyHash"));
    // A seed without the table, or without any of its three columns, stores nothing and raises no
    // error.
    if (moduleColumn < 0 || codeColumn < 0 || hashColumn < 0)
        return;
    const TModuleMetadata &md = model.Metadata();
    for (const auto &row : keys->Rows) {
        // Rows with any empty cell are skipped.
        if (!row[moduleColumn] || !row[codeColumn] || !row[hashColumn])
            continue;
        const TModuleClass *module = md.Modules.GetModuleByCode(*row[moduleColumn]);
        const TSchemaTable *table = module ? model.Schema().TableOf(md, module->ModuleNo, 1) : nullptr;
        const TSchemaColumn *key = table ? table->Column(module->PrimaryKeyField) : nullptr;
        const TSchemaColumn *code = table ? table->Column(GetPrimaryCodeOrNameField(*module)) : nullptr;
        // Throws instead of skipping when the module code gives no module with a table, key column
        // and code-or-name column.
        if (!key || !code)
            throw EAppError(QStringLiteral("The seed's partner key names no partner record: %1 %2")
                                .arg(*row[moduleColumn], *row[codeColumn]));
        TSqliteStatement find = db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?")
                                               .arg(TAccountSetSchema::Quoted(key->Name),
                                                    TAccountSetSchema::Quoted(table->Name),
                                                    TAccountSetSchema::Quoted(code->Name)));
        find.Bind(1, *row[codeColumn]);
        // Finding no record with that code also throws, which stops the load at this row.
        if (!find.Step())
            throw EAppError(QStringLiteral("The seed's partner key names no partner record: %1 %2")
                                .arg(*row[moduleColumn], *row[codeColumn]));
        // The seed supplies the hash itself, so no key is hashed here.
        Store(db, module->ModuleNo, find.Int64(0), *row[hashColumn], stamp);
    }
}

void Refuse()
{
    // Missing keys, wrong keys and unknown account sets all get this one message, so the caller
    // cannot tell which case happened.
    throw EServerError(QStringLiteral(
        "The partner's server refuses the call: it needs the key it issued for this link, and the call carries "
        "none or another (or names an account set it does not have). Ask the partner's administrator for the key issued to your company and enter it in "
        "the partner's record (\"Key the partner issued\")."));
}

} // namespace PartnerKeys
