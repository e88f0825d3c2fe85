#pragma once
// The keys this server issued for its links with partner companies. A partner's calls (its
// identity check, its orders and their confirmation) are the only ones taken without a log-in:
// each must carry the key issued for the record under which this company knows the partner.
// Only a key's SHA-256 is kept, in a table of the account set that no client reads; the key
// itself is shown once, when issued. Keys are 128 random bits, so the hash needs no salt or
// stretching: there is nothing to guess.
#include "appserver/sql/sqlitedatabase.h"

#include <QString>

class TSeedSet;
class TAccountSetModel;

namespace PartnerKeys {

// A new key: 32 hexadecimal digits from the system's random source.
QString NewKey();
QString Hash(const QString &key);

// The record's key becomes this hash (an earlier key stops working).
void Store(TSqliteDatabase &db, int32_t partnerModuleNo, qint64 partnerNo, const QString &keyHash,
           const QString &stamp);
// The record of the partner module whose key `key` is; 0 when none holds it. A partner call is
// answered for that record only, so nothing about other records is told to a caller without
// their key.
qint64 Holder(TSqliteDatabase &db, int32_t partnerModuleNo, const QString &key);

// The seed's issued keys (table StandInPartnerKey: module code, the partner record's code,
// the key's hash) for the records the account set holds.
void StoreSeeded(TSqliteDatabase &db, const TSeedSet &seed, const TAccountSetModel &model, const QString &stamp);

// The refusal of a partner call without the right key (or naming an account set this server
// does not have: the two are not told apart), for the partner's user to act on.
[[noreturn]] void Refuse();

} // namespace PartnerKeys
