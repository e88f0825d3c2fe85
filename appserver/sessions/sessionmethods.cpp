// The log-in proved to the stand-in (SCRAM-SHA-256) and the sessions of its connections
// (logins.h).
#include "appserver/appservermethods.h"
#include "appserver/sessions/employeepassword.h"
#include "platform/passwordhash.h"
#include "platform/rpc/rpcerrors.h"

namespace {

// The client's first message without its "n,," header (no channel binding is offered).
QString BareClientFirst(const QString &clientFirst)
{
    return clientFirst.startsWith(QStringLiteral("n,,")) ? clientFirst.mid(3) : clientFirst;
}

// Keys for a name or an employee that does not exist: the exchange looks the same as for one
// that does (a salt of its own, the same at every exchange, and the count of new keys) and
// then fails, so that it tells nobody which exist.
TScramKeys UnknownKeys(TLogIns &logIns, const QString &who)
{
    static const TScramKeys keys = TScramKeys::FromPassword(Scram::RandomText(32), TPasswordHash::DefaultIterations);
    TScramKeys shown = keys;
    shown.salt = logIns.UnknownSalt(who);
    return shown;
}

// Whether the employee may log in at all: a stopped account, or one without the log-in right,
// proves its password in vain. Asked only after a right proof, so that it tells a guesser
// nothing.
bool MayLogIn(TSqliteDatabase &db, qint64 employeeNo)
{
    TSqliteStatement row = db.Prepare(QStringLiteral(
        "select coalesce(StopFlag, 0) = 0 and coalesce(CanLoginSystem, 0) <> 0 from Employee where EmployeeNo = ?"));
    row.Bind(1, employeeNo);
    return row.Step() && row.Int64(0) != 0;
}

TLogIns::TConnection &ConnectionServed()
{
    TLogIns::TConnection *connection = TLogIns::Current();
    if (!connection)
        throw EServerError(TLogIns::NotLoggedIn());
    return *connection;
}

} // namespace

std::unique_ptr<TServerMethodsBase::TConnectionState> TAppServerMethods::NewConnectionState(const QString &peer)
{
    return std::make_unique<TLogIns::TConnection>(peer);
}

QString TAppServerMethods::ServerLogInBegin(qint32 &, const QString &strDatabaseName, qint32 intEmployeeNo,
                                            const QString &strClientFirst)
{
    TLogIns::TConnection &connection = ConnectionServed();
    const QString clientFirst = BareClientFirst(strClientFirst);
    QString user, clientNonce;
    if (!Scram::ParseClientFirstBare(clientFirst, user, clientNonce))
        throw EServerError(QStringLiteral("The log-in message is malformed."));
    const QString serverNonce = Scram::RandomText(24);
    if (intEmployeeNo <= 0) {
        TScramKeys keys;
        if (!m_registry.FindWithKeys(strDatabaseName, keys))
            keys = UnknownKeys(*m_logIns, TLogIns::AccountSetKey(strDatabaseName));
        connection.pendingName = TAccountSetRegistry::NormalName(strDatabaseName);
        connection.pendingClientFirst = clientFirst;
        connection.pendingServerFirst = Scram::ServerFirst(clientNonce, serverNonce, keys);
        return connection.pendingServerFirst;
    }
    // An employee logs in on a connection that opened his account set.
    if (!m_logIns->Staged(connection))
        throw EServerError(TLogIns::NotLoggedIn());
    std::optional<TScramKeys> keys =
        TEmployeePasswords(*m_model, m_store->Database(connection.accountSetCode), QString()).Keys(intEmployeeNo);
    connection.employeeNonce = serverNonce;
    connection.employeeClientFirst = clientFirst;
    return Scram::ServerFirst(
        clientNonce, serverNonce,
        keys ? *keys : UnknownKeys(*m_logIns, TLogIns::EmployeeKey(connection.accountSetCode, intEmployeeNo)));
}

QString TAppServerMethods::ServerLogInProve(qint32 &, qint32 intEmployeeNo, const QString &strClientFirst,
                                            const QString &strClientFinal)
{
    TLogIns::TConnection &connection = ConnectionServed();
    // The nonce is good for one proof, right or wrong: a recorded proof sent again fails.
    const QString serverNonce = std::exchange(connection.employeeNonce, QString());
    connection.employeeClientFirst.clear();
    const qint64 code = connection.accountSetCode;
    if (serverNonce.isEmpty() || code == 0)
        return QStringLiteral("e=") + TLogIns::NotLoggedIn();
    const QString who = TLogIns::EmployeeKey(code, intEmployeeNo);
    if (const qint64 waitMs = m_logIns->WaitLeftMs(connection, who); waitMs > 0)
        return QStringLiteral("e=") + TLogIns::TooManyAttempts(waitMs);
    const QString clientFirst = BareClientFirst(strClientFirst);
    QString user, clientNonce;
    const std::optional<TScramKeys> keys =
        TEmployeePasswords(*m_model, m_store->Database(code), QString()).Keys(intEmployeeNo);
    std::optional<Scram::TVerified> verified;
    if (keys && Scram::ParseClientFirstBare(clientFirst, user, clientNonce))
        verified = Scram::Verify(*keys, clientFirst, Scram::ServerFirst(clientNonce, serverNonce, *keys),
                                 strClientFinal);
    if (!verified) {
        m_logIns->Failed(connection, who);
        return QStringLiteral("e=invalid-proof");
    }
    m_logIns->Succeeded(connection, who);
    if (!MayLogIn(m_store->Database(code), intEmployeeNo))
        return QStringLiteral("e=account-stopped");
    m_logIns->Open(connection, code, intEmployeeNo, verified->sharedKey);
    return verified->serverFinal;
}

std::optional<TAppServerMethods::TAccountSetProved>
TAppServerMethods::AccountSetProof(TLogIns::TConnection &connection, const QString &name, const QString &proof,
                                   qint64 *waitMs)
{
    const QString normal = TAccountSetRegistry::NormalName(name);
    const QString clientFirst = std::exchange(connection.pendingClientFirst, QString());
    const QString serverFirst = std::exchange(connection.pendingServerFirst, QString());
    const QString pendingName = std::exchange(connection.pendingName, QString());
    const QString who = TLogIns::AccountSetKey(name);
    if (const qint64 wait = m_logIns->WaitLeftMs(connection, who); wait > 0) {
        if (waitMs)
            *waitMs = wait;
        return std::nullopt;
    }
    if (clientFirst.isEmpty() || pendingName != normal)
        return std::nullopt;
    TScramKeys keys;
    std::optional<TAccountSet> accountSet = m_registry.FindWithKeys(name, keys);
    std::optional<Scram::TVerified> verified =
        accountSet ? Scram::Verify(keys, clientFirst, serverFirst, proof) : std::nullopt;
    if (!verified) {
        m_logIns->Failed(connection, who);
        return std::nullopt;
    }
    m_logIns->Succeeded(connection, who);
    return TAccountSetProved{*std::move(accountSet), *std::move(verified)};
}

std::optional<Scram::TVerified> TAppServerMethods::EmployeeProof(TLogIns::TConnection &connection, qint64 code,
                                                                 qint32 employeeNo, const QString &proof,
                                                                 qint64 *waitMs)
{
    const QString serverNonce = std::exchange(connection.employeeNonce, QString());
    const QString clientFirst = std::exchange(connection.employeeClientFirst, QString());
    const QString who = TLogIns::EmployeeKey(code, employeeNo);
    if (const qint64 wait = m_logIns->WaitLeftMs(connection, who); wait > 0) {
        if (waitMs)
            *waitMs = wait;
        return std::nullopt;
    }
    if (serverNonce.isEmpty() || clientFirst.isEmpty() || code != connection.accountSetCode)
        return std::nullopt;
    QString user, clientNonce;
    const std::optional<TScramKeys> keys =
        TEmployeePasswords(*m_model, m_store->Database(code), QString()).Keys(employeeNo);
    std::optional<Scram::TVerified> verified;
    if (keys && Scram::ParseClientFirstBare(clientFirst, user, clientNonce))
        verified = Scram::Verify(*keys, clientFirst, Scram::ServerFirst(clientNonce, serverNonce, *keys), proof);
    if (!verified) {
        m_logIns->Failed(connection, who);
        return std::nullopt;
    }
    m_logIns->Succeeded(connection, who);
    return verified;
}

std::optional<TAccountSet> TAppServerMethods::ProvedAccountSet(const QString &name, const QString &proofOrPassword,
                                                               QString &serverFinal, qint64 &waitMs)
{
    TLogIns::TConnection *connection = TLogIns::Current();
    if (!connection) // a call of the process itself: the password
        return m_registry.Check(name, proofOrPassword);
    const QString serverFirst = connection->pendingServerFirst;
    std::optional<TAccountSetProved> proved = AccountSetProof(*connection, name, proofOrPassword, &waitMs);
    if (!proved)
        return std::nullopt;
    m_logIns->Open(*connection, proved->accountSet.code, 0, proved->verified.sharedKey);
    // The employee's exchange may follow at once: its server nonce is this exchange's whole
    // nonce (fresh, and known to both ends), the salt and count the client read beforehand.
    connection->employeeNonce = serverFirst.section(u',', 0, 0).mid(2);
    connection->employeeClientFirst.clear();
    serverFinal = proved->verified.serverFinal;
    return proved->accountSet;
}

bool TAppServerMethods::ServerResumeSession(qint32 &, const QString &strToken)
{
    return !strToken.isEmpty() && m_logIns->Resume(ConnectionServed(), strToken);
}

bool TAppServerMethods::ServerLogOut(qint32 &, const QString &strToken)
{
    return !strToken.isEmpty() && m_logIns->LogOut(ConnectionServed(), strToken);
}
