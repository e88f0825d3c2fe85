#include "appserver/sessions/logins.h"

#include "platform/loginwait.h"
#include "platform/rpc/rpcerrors.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <array>

namespace {

// What a connection may run before any log-in: the server dialog's and the version check's
// calls, the account sets' opening, checking and creation, the log-in itself, and the partner
// exchange's calls (a partner's server, which has no session of its own here).
constexpr std::array<QLatin1StringView, 22> OpenMethods{
    QLatin1StringView("TestConnectToServer"),
    QLatin1StringView("ServerTest3"), // the echoes change and tell nothing: connection tests
    QLatin1StringView("ServerTest4"),
    QLatin1StringView("ServerGetServerDateTime"),
    QLatin1StringView("GetVersionNo"),
    QLatin1StringView("GetApplicationExeDownloadLink"),
    QLatin1StringView("GetApplicationTypeExeZipDownloadLink"),
    QLatin1StringView("ServerIsOnTesmoraCloud"),
    QLatin1StringView("Interface_UserDatabase_IsAllowClientCreate"),
    QLatin1StringView("ServerCreateUserDatabase"),
    QLatin1StringView("ServerCheckDatabase"),
    QLatin1StringView("InterfaceUserDatabaseModifyPassword"),
    QLatin1StringView("ServerLogInBegin"),
    QLatin1StringView("ServerLogInProve"),
    QLatin1StringView("ServerResumeSession"),
    QLatin1StringView("ServerLogOut"),
    QLatin1StringView("InterfaceCheck_MyCodeInForeignSystem"),
    QLatin1StringView("InterfaceSupplyChain_SaveToForeignOrder"),
    QLatin1StringView("InterfaceSupplyChain_SaveToForeignOrder_Confirm"),
    QLatin1StringView("InterfaceGetSystemDataEditCount"),
    // The system tables are the program's own (they ship with the client), no account set's.
    QLatin1StringView("InterfaceGetSystemDataByIndex"),
    QLatin1StringView("InterfaceGetSystemDataByIndexList"),
};

// What a connection that opened an account set may run before an employee logged in: the
// system tables the client builds its modules from, the account set's own details, the data of
// the modules the log-in dialog reads (TLogIns::SetReadableBeforeLogIn), and an employee's
// change of his own password.
constexpr std::array<QLatin1StringView, 8> AccountSetMethods{
    QLatin1StringView("InterfaceGetModuleSqlData"),
    QLatin1StringView("InterfaceGetUserDatabaseInfo"),
    QLatin1StringView("InterfaceEmployeeModifyPassword"),
    QLatin1StringView("InterfaceGetModuleTableData"),
    QLatin1StringView("InterfaceGetModuleDataAndRefData"),
    QLatin1StringView("InterfaceSyncModuleTable"),
    QLatin1StringView("InterfaceSyncModuleRefTableList"),
    QLatin1StringView("InterfaceGetModuleSqlFieldData"),
};

template <size_t N>
bool Listed(const std::array<QLatin1StringView, N> &list, const TRpcMethod &method)
{
    return std::find(list.begin(), list.end(), QLatin1StringView(method.name)) != list.end();
}

// A token's use is written at most this often.
constexpr qint64 TouchEveryMs = 60 * 1000;

QByteArray HashOf(const QString &token)
{
    return Scram::Sha256(token.toLatin1());
}

// Failures are kept per source and name: past this many entries the oldest are forgotten
// first, so that a flood of made-up names cannot grow the server without bound.
constexpr qsizetype MostFailureEntries = 100000;

QString FailureKey(const TLogIns::TConnection &connection, const QString &who)
{
    return connection.source + u'\n' + who;
}

} // namespace

TLogIns::TLogIns(const QString &dataFolder, const TLogInSettings &settings)
    : m_settings(settings), m_db(QDir(dataFolder).filePath(QStringLiteral("sessions.sqlite")))
{
    m_db.Exec(QStringLiteral("create table if not exists Session ("
                             " TokenHash blob primary key not null,"
                             " Code integer not null,"
                             " EmployeeNo integer not null,"
                             " LastUsed integer not null)"));
    // The server's secret, made the first time and the same after every restart: the salts
    // of unknown names stay what they were.
    m_db.Exec(QStringLiteral("create table if not exists ServerSecret (Name text primary key not null, Value blob not null)"));
    m_db.Run(QStringLiteral("insert or ignore into ServerSecret (Name, Value) values ('UnknownNames', ?)"),
             {Scram::Sha256(Scram::RandomText(32).toLatin1() + Scram::RandomText(32).toLatin1())});
    TSqliteStatement row = m_db.Prepare(QStringLiteral("select Value from ServerSecret where Name = 'UnknownNames'"));
    if (row.Step())
        m_secret = row.Blob(0).toByteArray();
}

TLogIns::TConnection *TLogIns::Current()
{
    return dynamic_cast<TConnection *>(TServerMethodsBase::CurrentConnection());
}

QString TLogIns::NotLoggedIn()
{
    return QStringLiteral("未登录或者登录已经失效，请重新登录。");
}

QString TLogIns::TooManyAttempts(qint64 waitMs)
{
    return LogInWait::Text(waitMs);
}

qint64 TLogIns::NowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool TLogIns::Staged(TConnection &connection)
{
    if (connection.tokenHash.isEmpty())
        return false;
    const std::lock_guard lock(m_lock);
    const qint64 now = NowMs();
    if (connection.checkedGeneration == m_generation && now - connection.lastTouchMs < TouchEveryMs)
        return true;
    std::optional<qint64> lastUsed;
    {
        TSqliteStatement row = m_db.Prepare(QStringLiteral("select LastUsed from Session where TokenHash = ?"));
        row.Bind(1, connection.tokenHash);
        if (row.Step())
            lastUsed = row.Int64(0);
    }
    if (!lastUsed || now - *lastUsed > m_settings.idleSeconds * 1000) {
        m_db.Run(QStringLiteral("delete from Session where TokenHash = ?"), {connection.tokenHash});
        connection.tokenHash.clear();
        connection.accountSetCode = 0;
        connection.session.reset();
        connection.employeeNonce.clear();
        return false;
    }
    m_db.Run(QStringLiteral("update Session set LastUsed = ? where TokenHash = ?"), {now, connection.tokenHash});
    connection.lastTouchMs = now;
    connection.checkedGeneration = m_generation;
    return true;
}

void TLogIns::Admit(TConnection *connection, const TRpcMethod &method, const std::vector<TRpcValue> &values)
{
    if (Listed(OpenMethods, method))
        return;
    const bool staged = connection && Staged(*connection);
    const bool accountSetOnly = staged && !connection->session;
    if (!staged || (accountSetOnly && !Listed(AccountSetMethods, method)))
        throw EServerError(NotLoggedIn());
    // Module data before the employee logged in: the modules the log-in dialog reads only.
    if (accountSetOnly && method.params.size() > 2 && method.params[2].type == TRpcType::Int32 &&
        QLatin1StringView(method.params[2].name) == QLatin1StringView("intModuleNo")) {
        const qint32 *moduleNo = std::get_if<qint32>(&values[2]);
        if (!moduleNo || !m_readableBeforeLogIn || !m_readableBeforeLogIn(*moduleNo))
            throw EServerError(NotLoggedIn());
    }
    // A call on another account set than the one the connection proved is refused alike.
    if (method.HasCode() && values.size() > 1) {
        const qint64 *code = std::get_if<qint64>(&values[1]);
        if (!code || *code != connection->accountSetCode)
            throw EServerError(NotLoggedIn());
    }
}

QString TLogIns::AccountSetKey(const QString &name)
{
    return QStringLiteral("account set ") + name.trimmed().toLower();
}

QString TLogIns::EmployeeKey(qint64 code, int employeeNo)
{
    return QStringLiteral("employee %1 %2").arg(code).arg(employeeNo);
}

qint64 TLogIns::WaitLeftMs(const TConnection &connection, const QString &who)
{
    const std::lock_guard lock(m_lock);
    const auto [failures, last] = m_failures.value(FailureKey(connection, who), {0, 0});
    if (failures < m_settings.freeFailures)
        return 0;
    const int doublings = std::min(failures - m_settings.freeFailures, 20);
    const qint64 wait = std::min(m_settings.firstDelayMs << doublings, m_settings.longestDelayMs);
    return std::max<qint64>(0, last + wait - NowMs());
}

void TLogIns::Failed(const TConnection &connection, const QString &who)
{
    const std::lock_guard lock(m_lock);
    const qint64 now = NowMs();
    if (m_failures.size() >= MostFailureEntries) {
        // Forget what no longer counts; then, if still full, the oldest half.
        for (auto it = m_failures.begin(); it != m_failures.end();)
            it = now - it->second >= m_settings.forgetAfterMs ? m_failures.erase(it) : std::next(it);
        if (m_failures.size() >= MostFailureEntries) {
            std::vector<qint64> times;
            times.reserve(size_t(m_failures.size()));
            for (const auto &entry : std::as_const(m_failures))
                times.push_back(entry.second);
            auto middle = times.begin() + times.size() / 2;
            std::nth_element(times.begin(), middle, times.end());
            const qint64 cut = *middle;
            for (auto it = m_failures.begin(); it != m_failures.end();)
                it = it->second <= cut ? m_failures.erase(it) : std::next(it);
        }
    }
    auto &[failures, last] = m_failures[FailureKey(connection, who)];
    if (last != 0 && now - last >= m_settings.forgetAfterMs)
        failures = 0; // an old run of failures no longer counts
    ++failures;
    last = now;
}

void TLogIns::Succeeded(const TConnection &connection, const QString &who)
{
    const std::lock_guard lock(m_lock);
    m_failures.remove(FailureKey(connection, who));
}

QByteArray TLogIns::UnknownSalt(const QString &who)
{
    // As long as the salts the server makes (16 bytes).
    return Scram::Hmac(m_secret, who.toUtf8()).left(16);
}

void TLogIns::Open(TConnection &connection, qint64 code, int employeeNo, const QByteArray &sharedKey)
{
    const std::lock_guard lock(m_lock);
    const qint64 now = NowMs();
    if (!connection.tokenHash.isEmpty())
        // The stage held gives way: the account set's to the employee's session, an employee's
        // to the one who switched in after him.
        m_db.Run(QStringLiteral("delete from Session where TokenHash = ?"), {connection.tokenHash});
    connection.tokenHash = HashOf(Scram::SessionToken(sharedKey));
    m_db.Run(QStringLiteral("insert or replace into Session (TokenHash, Code, EmployeeNo, LastUsed) values (?, ?, ?, ?)"),
             {connection.tokenHash, code, employeeNo, now});
    connection.accountSetCode = code;
    if (employeeNo > 0)
        connection.session = TServerMethodsBase::TCallSession{code, employeeNo};
    else
        connection.session.reset();
    connection.lastTouchMs = now;
    connection.checkedGeneration = m_generation;
}

bool TLogIns::Resume(TConnection &connection, const QString &token)
{
    {
        const std::lock_guard lock(m_lock);
        TSqliteStatement row =
            m_db.Prepare(QStringLiteral("select Code, EmployeeNo from Session where TokenHash = ?"));
        row.Bind(1, HashOf(token));
        if (!row.Step())
            return false;
        connection.tokenHash = HashOf(token);
        connection.accountSetCode = row.Int64(0);
        const int employeeNo = int(row.Int64(1));
        if (employeeNo > 0)
            connection.session = TServerMethodsBase::TCallSession{connection.accountSetCode, employeeNo};
        else
            connection.session.reset();
        connection.checkedGeneration = -1; // Staged reads its last use
    }
    return Staged(connection);
}

bool TLogIns::LogOut(TConnection &connection, const QString &token)
{
    const std::lock_guard lock(m_lock);
    const QByteArray hash = HashOf(token);
    // Only the token the connection holds: a stranger who names another ends nothing.
    if (hash != connection.tokenHash)
        return false;
    m_db.Run(QStringLiteral("delete from Session where TokenHash = ?"), {hash});
    connection.tokenHash.clear();
    connection.accountSetCode = 0;
    connection.session.reset();
    connection.employeeNonce.clear();
    ++m_generation;
    return true;
}

void TLogIns::End(qint64 code, int employeeNo)
{
    // Every token, the one the change was made through too: a listener who took it off the
    // wire is out. The changer gets a fresh session from the change's own exchange (Open).
    const std::lock_guard lock(m_lock);
    if (employeeNo > 0)
        m_db.Run(QStringLiteral("delete from Session where Code = ? and EmployeeNo = ?"), {code, employeeNo});
    else
        m_db.Run(QStringLiteral("delete from Session where Code = ?"), {code});
    ++m_generation;
}
