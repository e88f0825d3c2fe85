#pragma once
// The registry of account sets: one row per account set in "registry.sqlite" of the
// data folder, with its name (lower case, unique), password keys (platform/scram.h), code, public key,
// user (company) name, contact details and the goods colour, size, shelf-life,
// manufacturing and unique-code switches. Each account set's data lives in a database file of its own, named by
// its code (never by the name a client typed). Calls of several threads may use it at once:
// it orders their uses of its one connection.
#include "appserver/sql/sqlitedatabase.h"
#include "platform/scram.h"

#include <QString>
#include <mutex>
#include <optional>

struct TAccountSet {
    QString name;
    qint64 code = 0;      // sent back by every call on the account set: random, so it cannot be guessed
    qint64 publicKey = 0; // random as well
    QString userName;
    QString contactInformation;
    QString channelOfHearingAbout;
    bool goodsColorEnabled = false;
    bool goodsSizeEnabled = false;
    bool shelfLifeEnabled = false;
    bool manufacturingEnabled = true;
    bool uniqueCodeEnabled = true;
};

class TAccountSetRegistry {
public:
    // Longest account-set name accepted.
    static constexpr int MaxNameLength = 64;

    explicit TAccountSetRegistry(const QString &dataFolder);

    // The form a name is stored and compared in: trimmed and lower case.
    static QString NormalName(const QString &name);
    // Empty on success; otherwise the reason (a text the client shows).
    QString Create(const TAccountSet &accountSet, const QString &password, TAccountSet *created = nullptr);
    // The account set when the name exists and the password matches.
    std::optional<TAccountSet> Check(const QString &name, const QString &password);
    std::optional<TAccountSet> FindByName(const QString &name);
    // The account set of that name with its password keys (for the log-in proof).
    std::optional<TAccountSet> FindWithKeys(const QString &name, TScramKeys &keys);
    std::optional<TAccountSet> FindByCode(qint64 code);
    bool ModifyPassword(const QString &name, const QString &password, const QString &newPassword);
    // Stores password keys the client made (TScramKeys::ToText) once the caller checked the old
    // password; false for an unknown name or a text that is no keys.
    bool SetKeys(const QString &name, const QString &keysText);
    // Removes an account set from the registry (its database file stays where it is).
    void Remove(const QString &name);
    // The database file of an account set.
    QString DatabasePath(qint64 code) const;
    // The registry's own database (the receipts of the calls that change it live there).
    TSqliteDatabase &Database() { return m_db; }

private:
    std::optional<TAccountSet> Find(const QString &where, const QVariant &value, QString *passwordHash = nullptr);
    qint64 UnusedCode();

    QString m_folder;
    TSqliteDatabase m_db;
    std::recursive_mutex m_lock; // held while m_db is used
};
