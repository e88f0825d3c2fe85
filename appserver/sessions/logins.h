#pragma once
// Who is at the other end of each connection. A connection proves an account set's password
// (through ServerLogInBegin and ServerCheckDatabase), then an employee's (ServerLogInProve,
// after ServerLogInBegin or at once with the nonce the account set's exchange left): both are
// SCRAM-SHA-256 exchanges (platform/scram.h). Each proof leaves the connection a stage and a
// token that both ends derive from the exchange, so the token itself never crosses the wire
// when it is made. A later connection presents it (ServerResumeSession) and is where the first
// one was: after a failed attempt, a reconnect or a restart of the server, without the user
// typing again. The server keeps only the tokens' hashes ("sessions.sqlite" in the data
// folder); a token ends with the log-out, with a change of the employee's or the account
// set's password, and after an idle time.
//
// Failed proofs slow the next attempts of the same account set or employee from the same
// source (the peer's address): a few are free, then each must wait a growing time (capped)
// after the last one. Someone else's failures never make a rightful log-in from another source
// wait, and a success clears its own source's count only. Names that do not exist get a salt
// of their own, the same at every exchange, derived from a secret the server made once: the
// first message does not tell them from those that exist.
#include "appserver/sql/sqlitedatabase.h"
#include "platform/rpc/methodtable.h"
#include "platform/rpc/servermethodsbase.h"
#include "platform/scram.h"

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

struct TLogInSettings {
    qint64 idleSeconds = 8 * 3600; // a token unused this long has ended
    int freeFailures = 5;          // failed proofs before the next must wait
    qint64 firstDelayMs = 1000;    // the wait after the first failure past the free ones; doubles
    qint64 longestDelayMs = 30000; // the longest wait
    qint64 forgetAfterMs = 3600 * 1000; // failures this old no longer count
};

class TLogIns {
public:
    // What the stand-in keeps of one connection.
    class TConnection final : public TServerMethodsBase::TConnectionState {
    public:
        explicit TConnection(QString from = {}) : source(std::move(from)) {}
        const QString source;      // the peer's address: failures count per source
        qint64 accountSetCode = 0; // the account set proved or resumed; 0: none
        std::optional<TServerMethodsBase::TCallSession> session; // the employee logged in
        QByteArray tokenHash;      // the token of the stage the connection holds
        qint64 lastTouchMs = 0;    // when the token's last use was written
        qint64 checkedGeneration = -1;
        // The account set's exchange under way.
        QString pendingName;
        QString pendingClientFirst;
        QString pendingServerFirst;
        // The server's nonce of the next employee exchange (single use), and the client's first
        // message when ServerLogInBegin began it (a password change's proof names no message).
        QString employeeNonce;
        QString employeeClientFirst;
    };

    TLogIns(const QString &dataFolder, const TLogInSettings &settings);
    // Which modules' data a connection that opened an account set may read before an employee
    // logged in (the log-in dialog's employee list, the users' names and translations); none
    // until set.
    void SetReadableBeforeLogIn(std::function<bool(int moduleNo)> readable) { m_readableBeforeLogIn = std::move(readable); }

    static TConnection *Current();

    // Texts the client shows.
    static QString NotLoggedIn();
    // The refusal while a wait is on, with the seconds left (platform/loginwait.h).
    static QString TooManyAttempts(qint64 waitMs);

    // Whether the connection may run the method; throws the refusal otherwise. Checks its
    // token is still good and that a method's account-set code is the connection's.
    void Admit(TConnection *connection, const TRpcMethod &method, const std::vector<TRpcValue> &values);

    // Whom failures count against.
    static QString AccountSetKey(const QString &name);
    static QString EmployeeKey(qint64 code, int employeeNo);
    // Failures: the wait left (ms) before a proof may be tried for this key (account set,
    // employee) from the connection's source; 0: it may be tried now.
    qint64 WaitLeftMs(const TConnection &connection, const QString &who);
    void Failed(const TConnection &connection, const QString &who);
    void Succeeded(const TConnection &connection, const QString &who);
    // The salt shown for a name that does not exist (`who` as the failure keys name it): the
    // same at every exchange, unlike another name's, and not to be told from a real one.
    QByteArray UnknownSalt(const QString &who);

    // A stage proved by the exchange that gave `sharedKey`: the token both ends derive from
    // it is kept (hashed) and the connection holds it. employeeNo 0: the account set only.
    void Open(TConnection &connection, qint64 code, int employeeNo, const QByteArray &sharedKey);
    bool Resume(TConnection &connection, const QString &token);
    bool LogOut(TConnection &connection, const QString &token);
    // Ends the tokens of an employee (employeeNo > 0) or of every stage of an account set
    // (employeeNo < 0) after a password change, the calling connection's own too; connections
    // holding them lose their stage.
    void End(qint64 code, int employeeNo);

    // Whether the connection holds a stage whose token is still good (it loses it otherwise).
    bool Staged(TConnection &connection);

private:
    qint64 NowMs() const;

    TLogInSettings m_settings;
    std::function<bool(int moduleNo)> m_readableBeforeLogIn;
    std::mutex m_lock; // guards what follows
    TSqliteDatabase m_db;
    QHash<QString, std::pair<int, qint64>> m_failures; // source and who → failures, last failure (ms)
    QByteArray m_secret; // the server's own, made once and kept with the sessions
    // Raised by every End: a connection checks its token again when it changed.
    qint64 m_generation = 0;
};
