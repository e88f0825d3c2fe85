#pragma once
// The stand-in keeps every secret column (the employees' login password, any password-box
// field of a module's main table) as the log-in keys made from it (platform/scram.h), never as
// typed, and never answers it: the log-in is proved to the server. An empty value stays empty:
// "no password", as an account set's first employee starts.
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include "platform/scram.h"

#include <QString>
#include <optional>

class TEmployeePasswords {
public:
    TEmployeePasswords(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp)
        : m_model(model), m_db(db), m_stamp(std::move(stamp))
    {
    }

    // Changes an employee's password when the old one matches the stored one (its hash, or
    // a value still kept as typed; an empty or missing stored value matches an empty old
    // one). The new password is stored hashed (empty: no password) and the row's edit stamp
    // raised, so that clients' caches take it. False for an unknown employee or a wrong old
    // password; nothing changes then.
    // `reset`: an administrator's reset, which needs no old password.
    bool Change(qint64 employeeNo, const QString &oldPassword, const QString &newPassword, bool reset = false);
    // Stores keys the client made (TScramKeys::ToText; empty: no password) once the caller
    // checked who may set them, raising the row's edit stamp. False for an unknown employee or a
    // text that is no keys.
    bool SetKeys(qint64 employeeNo, const QString &keysText);
    // The salt and count of the employee's stored keys ("scram-sha-256$<iterations>$<salt>");
    // empty for no password, nullopt for an unknown employee.
    std::optional<QString> StoredPublicText(qint64 employeeNo);
    // The log-in keys of an employee; nullopt for an unknown one. An employee without a
    // password has the keys of the empty one.
    std::optional<TScramKeys> Keys(qint64 employeeNo);
    // What an employee's log-in needs beforehand, of every employee: "<no>$<iterations>$<salt>"
    // joined by ";" (the salt and count a SCRAM exchange tells anyone who begins one; no key).
    QString PublicKeys();
    // Whether the employee's stored password is this one (as Change matches an old one).
    bool Holds(qint64 employeeNo, const QString &password);

    // Replaces every secret value still kept as typed or as a salted hash (an account set made
    // before the log-in was proved to the server) by its keys and raises those rows' edit stamps; the number of rows changed.
    int HashPlainSecrets();

private:
    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    QString m_stamp;
};
