#include "server/accountsetcalls.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/loginwait.h"
#include "platform/passwordhash.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcrequestidentity.h"
#include "platform/scram.h"
#include "platform/packet/packetreader.h"

#include "server/wrapperhelpers.h"

using namespace ServerWrappers;

namespace {

// What an account-set call answers when no answer with our version arrived: a reason,
// so that the caller never takes the failure for the empty text of success.
QString UnansweredText(const TServerCallContext &context, TAttemptEnd end)
{
    return end == TAttemptEnd::VersionMismatch ? context.TranslateText(QStringLiteral("服务器已经升级。"))
                                               : context.TranslateText(QStringLiteral("无法连接到服务器。"));
}

// What a log-in step says of a server that broke the exchange: a first message that does not
// extend the client's nonce or names a count outside the bounds, a final message that proves
// nothing, an empty answer where a proof was due.
QString NonConformingText(const TServerCallContext &context)
{
    return context.TranslateText(QStringLiteral("服务器的应答不合规则。"));
}

// A server's refusal of a log-in step as the user reads it, in the display's language: a wait
// with its seconds, any other reason through the language table (a reason it does not know
// stays as the server wrote it).
QString RefusalText(const TServerCallContext &context, const QString &refusal)
{
    if (const std::optional<qint64> seconds = LogInWait::Seconds(refusal))
        return LogInWait::Text(*seconds * 1000, [&](const QString &text) { return context.TranslateText(text); });
    return context.TranslateText(refusal);
}

// A password change's call: the server's refusal for a wait after failed proofs (the call's
// error, as its answer is only true or false) becomes the wait's text in `waitText` and no
// change; any other error goes on to the call layer.
bool ChangedUnlessWaiting(const TServerCallContext &context, QString *waitText, const std::function<bool()> &call)
{
    try {
        return call();
    } catch (const EServerError &e) {
        if (e.ClosedConnection() || !LogInWait::Seconds(e.message()))
            throw;
        if (waitText)
            *waitText = RefusalText(context, e.message());
        return false;
    }
}

// The keys the server is to store for a new password (empty: no password, where the owner
// allows one), made once for a call: each attempt carries the same.
QString NewPasswordKeys(const QString &newPassword, bool emptyIsNone)
{
    return emptyIsNone && newPassword.isEmpty()
               ? QString()
               : TScramKeys::FromPassword(newPassword, TPasswordHash::DefaultIterations).ToText();
}

} // namespace

std::optional<TAccountSetProofBegun> CallServerLogInBegin(TServerCallContext &context, const QString &databaseName)
{
    try {
        // The client's first message names the account set and a nonce, not the password.
        const TScramClient scram(databaseName, QString());
        qint32 versionNo = ClientVersionNo;
        const QString serverFirst = GetServerMethods(context).ServerLogInBegin(
            versionNo, databaseName, 0, QStringLiteral("n,,") + scram.ClientFirstBare());
        return TAccountSetProofBegun{scram.ClientNonce(), serverFirst};
    } catch (const EAppError &) {
        return std::nullopt;
    }
}

QString CallServerCheckDatabase(TServerCallContext &context, const QString &databaseName, const QString &password,
                                bool &goodsColorEnabled, bool &goodsSizeEnabled, bool &shelfLifeEnabled,
                                const TAccountSetProofBegun *begun)
{
    // The exchange begun ahead serves the first attempt; a second begins its own.
    std::optional<TAccountSetProofBegun> ahead = begun ? std::optional(*begun) : std::nullopt;
    // As every attempt begins (also when the call is only noted to travel with others).
    QString answer;
    qint64 code = context.UserDatabaseCode;
    qint64 publicKey = context.CurrentDataAccountPublicKey;
    QString userName = context.CurrentDataAccountUserName;
    bool color = goodsColorEnabled;
    bool size = goodsSizeEnabled;
    bool shelfLife = shelfLifeEnabled;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] {
        answer.clear();
        code = context.UserDatabaseCode;
        publicKey = context.CurrentDataAccountPublicKey;
        userName = context.CurrentDataAccountUserName;
        color = goodsColorEnabled;
        size = goodsSizeEnabled;
        shelfLife = shelfLifeEnabled;
    };
    QString token;
    QString nonce;
    steps.call = [&](qint32 &versionNo) {
        // The password is proved, never sent: the server's first message, then the proof in
        // the password's place.
        const std::optional<TAccountSetProofBegun> first = std::exchange(ahead, std::nullopt);
        TScramClient scram(databaseName, password, first ? first->clientNonce : QString());
        TServerMethodsBaseClient &proxy = GetServerMethods(context);
        QString serverFirst;
        if (first) {
            serverFirst = first->serverFirst;
        } else {
            qint32 beginVersionNo = ClientVersionNo;
            serverFirst = proxy.ServerLogInBegin(beginVersionNo, databaseName, 0,
                                                 QStringLiteral("n,,") + scram.ClientFirstBare());
        }
        token.clear();
        const std::optional<QString> proof = scram.ClientFinal(serverFirst);
        if (!proof) {
            // Not our nonce extended, or a count no server of ours uses: nothing is proved to it.
            answer = NonConformingText(context);
            return;
        }
        answer = proxy.ServerCheckDatabase(versionNo, databaseName, *proof, code, publicKey, userName, color, size,
                                           shelfLife);
        if (answer.startsWith(QStringLiteral("v="))) {
            // Opened: the server proves in turn that it holds the account set's keys.
            if (scram.VerifyServerFinal(answer)) {
                answer.clear();
                token = Scram::SessionToken(scram.SharedKey());
            } else {
                answer = NonConformingText(context);
            }
        } else if (answer.isEmpty()) {
            answer = NonConformingText(context); // "opened" without a proof of its own
        } else {
            answer = RefusalText(context, answer);
        }
        nonce = serverFirst.section(u',', 0, 0).mid(2);
    };
    steps.accept = [&] {
        if (answer.isEmpty()) {
            context.SessionToken = token;
            context.LogInNonce = nonce;
            context.EmployeeLogInKeys.clear(); // another account set's employees
            context.CurrentEmployeeNo = 0;
        }
        context.UserDatabaseCode = code;
        context.CurrentDataAccountPublicKey = publicKey;
        context.CurrentDataAccountUserName = userName;
        goodsColorEnabled = color;
        goodsSizeEnabled = size;
        shelfLifeEnabled = shelfLife;
    };
    const TAttemptEnd end = RunServerCall(context, steps);
    return end == TAttemptEnd::Succeeded ? answer : UnansweredText(context, end);
}

QString CallServerLogIn(TServerCallContext &context, int employeeNo, const QString &password,
                        const QString &clientNonce)
{
    QString answer;
    QString token;
    // The server's nonce is good for the first attempt only; the context forgets it once the
    // call has run (not while it is only recorded).
    QString serverNonce = context.LogInNonce;
    QString firstClientNonce = clientNonce;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] { answer.clear(); };
    steps.call = [&](qint32 &versionNo) {
        TScramClient scram(QString::number(employeeNo), password, std::exchange(firstClientNonce, QString()));
        TServerMethodsBaseClient &proxy = GetServerMethods(context);
        // Right after the account set was opened on this connection, the client knows the
        // employee's salt and count and the server's nonce: one call proves the password.
        // Otherwise (or when the server lost that nonce) the exchange begins with the server's
        // first message.
        QString serverFinal;
        int iterations = 0;
        QByteArray salt;
        const QString nonce = std::exchange(serverNonce, QString());
        if (!nonce.isEmpty() && TScramKeys::ParsePublic(QStringLiteral("scram-sha-256$") +
                                                            context.EmployeeLogInKeys.value(employeeNo),
                                                        iterations, salt)) {
            const std::optional<QString> proof = scram.ClientFinal(nonce, salt, iterations);
            serverFinal = proxy.ServerLogInProve(versionNo, employeeNo, scram.ClientFirstBare(), proof.value_or(QString()));
        }
        // Any refusal but a wrong password or a wait (the nonce gone with a reconnect): the
        // whole exchange once, whose answer stands.
        if (serverFinal.isEmpty() ||
            (serverFinal.startsWith(QStringLiteral("e=")) && serverFinal != QLatin1StringView("e=invalid-proof") &&
             !LogInWait::Seconds(serverFinal.mid(2)))) {
            scram = TScramClient(QString::number(employeeNo), password);
            qint32 beginVersionNo = ClientVersionNo;
            const QString serverFirst = proxy.ServerLogInBegin(beginVersionNo, QString(), employeeNo,
                                                               QStringLiteral("n,,") + scram.ClientFirstBare());
            const std::optional<QString> proof = scram.ClientFinal(serverFirst);
            if (!proof) {
                // Not our nonce extended, or a count no server of ours uses: no proof is sent.
                answer = NonConformingText(context);
                token.clear();
                return;
            }
            serverFinal = proxy.ServerLogInProve(versionNo, employeeNo, scram.ClientFirstBare(), *proof);
        }
        if (serverFinal.startsWith(QStringLiteral("e=invalid-proof")))
            answer = QStringLiteral("【") + context.TranslateText(QStringLiteral("密码")) + QStringLiteral("】") +
                     context.TranslateText(QStringLiteral("不正确。"));
        else if (serverFinal == QLatin1StringView("e=account-stopped"))
            answer = context.TranslateText(QStringLiteral("该账号已经被停用。"));
        else if (serverFinal.startsWith(QStringLiteral("e=")))
            answer = RefusalText(context, serverFinal.mid(2));
        else if (!scram.VerifyServerFinal(serverFinal)) // a server that does not hold the keys
            answer = context.TranslateText(QStringLiteral("服务器的应答不合规则。"));
        token = answer.isEmpty() ? Scram::SessionToken(scram.SharedKey()) : QString();
    };
    steps.accept = [&] {
        if (!answer.isEmpty())
            return;
        context.SessionToken = token;
        context.CurrentEmployeeNo = employeeNo;
    };
    const TAttemptEnd end = RunServerCall(context, steps);
    context.LogInNonce.clear();
    return end == TAttemptEnd::Succeeded ? answer : UnansweredText(context, end);
}

bool EmployeeHasNoPassword(const TServerCallContext &context, int employeeNo)
{
    int iterations = 0;
    QByteArray salt;
    return context.EmployeeLogInKeys.contains(employeeNo) &&
           TScramKeys::ParsePublic(QStringLiteral("scram-sha-256$") + context.EmployeeLogInKeys.value(employeeNo),
                                   iterations, salt) &&
           iterations == Scram::NoPasswordIterations && salt == QByteArray(Scram::NoPasswordSalt);
}

bool CallServerLogOut(TServerCallContext &context)
{
    const QString token = std::exchange(context.SessionToken, QString());
    if (token.isEmpty() || !context.ServerConnection.Connected())
        return false;
    // One attempt on the open connection: a log-out that cannot reach the server leaves the
    // token to its idle time.
    try {
        qint32 versionNo = ClientVersionNo;
        return context.ServerMethodsClient && context.ServerMethodsClient->ServerLogOut(versionNo, token);
    } catch (const EAppError &) {
        return false;
    }
}

QString CallServerCreateUserDatabase(TServerCallContext &context, const QString &databaseName,
                                     const QString &password, const QString &userName,
                                     const QString &contactInformation, const QString &channelOfHearingAbout,
                                     bool goodsColorEnabled, bool goodsSizeEnabled, bool shelfLifeEnabled)
{
    QString answer;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] { answer.clear(); };
    steps.call = [&](qint32 &versionNo) {
        answer = GetServerMethods(context).ServerCreateUserDatabase(versionNo, databaseName, password, userName,
                                                                     contactInformation, channelOfHearingAbout,
                                                                     goodsColorEnabled, goodsSizeEnabled,
                                                                     shelfLifeEnabled);
    };
    const TAttemptEnd end = RunServerCall(context, steps);
    return end == TAttemptEnd::Succeeded ? answer : UnansweredText(context, end);
}

bool CallInterface_UserDatabase_IsAllowClientCreate(TServerCallContext &context)
{
    return CallForValue<bool>(context, false, [](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.Interface_UserDatabase_IsAllowClientCreate(versionNo);
    });
}

bool CallInterfaceUserDatabaseModifyPassword(TServerCallContext &context, const QString &databaseName,
                                             const QString &password, const QString &newPassword, QString *waitText)
{
    if (waitText)
        waitText->clear();
    const QString keys = NewPasswordKeys(newPassword, false);
    // The server ends every stage of the account set and gives a changer who held one (the
    // account set open on this connection) the stage anew from the change's own exchange: a
    // client that held a session takes the token of the newest exchange the server knows.
    const bool hadSession = !context.SessionToken.isEmpty();
    QStringList fresh; // the tokens of this call's exchanges, the newest last
    bool changed = false;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] {
        changed = false;
        if (waitText)
            waitText->clear();
    };
    steps.call = [&](qint32 &versionNo) {
        TServerMethodsBaseClient &proxy = GetServerMethods(context);
        TScramClient scram(databaseName, password);
        qint32 beginVersionNo = ClientVersionNo;
        const QString serverFirst = proxy.ServerLogInBegin(beginVersionNo, databaseName, 0,
                                                           QStringLiteral("n,,") + scram.ClientFirstBare());
        const std::optional<QString> proof = scram.ClientFinal(serverFirst);
        if (!proof)
            return; // a server that broke the exchange learns nothing of the new password
        fresh << Scram::SessionToken(scram.SharedKey());
        changed = ChangedUnlessWaiting(context, waitText, [&] {
            return proxy.InterfaceUserDatabaseModifyPassword(versionNo, databaseName, *proof,
                                                             Scram::SealKeys(scram.SharedKey(), keys));
        });
        if (!changed || !hadSession)
            return;
        const TRpcRequestPause ownCall(context.ServerConnection);
        for (auto token = fresh.crbegin(); token != fresh.crend(); ++token) {
            qint32 resumeVersionNo = ClientVersionNo;
            if (proxy.ServerResumeSession(resumeVersionNo, *token)) {
                context.SessionToken = *token;
                break;
            }
        }
    };
    return RunServerCall(context, steps) == TAttemptEnd::Succeeded && changed;
}

bool CallInterfaceEmployeeModifyPassword(TServerCallContext &context, int employeeNo, const QString &password,
                                         const QString &newPassword, QString *waitText)
{
    if (waitText)
        waitText->clear();
    const QString keys = NewPasswordKeys(newPassword, true);
    // The server ends every session of the employee, and gives the one the change came through
    // anew from the change's own exchange: the logged-in employee changing his own password
    // goes on with that session's token.
    const bool own = employeeNo == context.CurrentEmployeeNo && !context.SessionToken.isEmpty();
    bool changed = false;
    QString fresh;         // the token of this attempt's exchange
    QString earlierFresh;  // the token of the attempt before, whose answer was lost
    bool resumedEarlier = false;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] {
        changed = false;
        if (waitText)
            waitText->clear();
    };
    steps.call = [&](qint32 &versionNo) {
        TServerMethodsBaseClient &proxy = GetServerMethods(context);
        resumedEarlier = false;
        if (own && context.SessionToken.isEmpty() && !earlierFresh.isEmpty()) {
            // The old token was ended: the lost attempt changed the password, and its session
            // is the one to go on with (the server answers this attempt from that change).
            const TRpcRequestPause ownCall(context.ServerConnection);
            qint32 resumeVersionNo = ClientVersionNo;
            if (proxy.ServerResumeSession(resumeVersionNo, earlierFresh)) {
                context.SessionToken = earlierFresh;
                resumedEarlier = true;
            }
        }
        // This exchange takes the place of the server's nonce the account set's opening left
        // for a one-call log-in: the log-in then begins its own.
        context.LogInNonce.clear();
        TScramClient scram(QString::number(employeeNo), password);
        qint32 beginVersionNo = ClientVersionNo;
        const QString serverFirst = proxy.ServerLogInBegin(beginVersionNo, QString(), employeeNo,
                                                           QStringLiteral("n,,") + scram.ClientFirstBare());
        const std::optional<QString> proof = scram.ClientFinal(serverFirst);
        if (!proof)
            return; // a server that broke the exchange learns nothing of the new password
        fresh = Scram::SessionToken(scram.SharedKey());
        earlierFresh = fresh;
        changed = ChangedUnlessWaiting(context, waitText, [&] {
            return proxy.InterfaceEmployeeModifyPassword(versionNo, context.UserDatabaseCode, employeeNo, *proof,
                                                         Scram::SealKeys(scram.SharedKey(), keys));
        });
    };
    steps.accept = [&] {
        if (changed && own && !resumedEarlier)
            context.SessionToken = fresh;
    };
    return RunServerCall(context, steps) == TAttemptEnd::Succeeded && changed;
}

bool CallInterfaceEmployeeResetPassword(TServerCallContext &context, int employeeNo, const QString &newPassword)
{
    if (employeeNo == context.CurrentEmployeeNo)
        return CallInterfaceEmployeeModifyPassword(context, employeeNo, QString(), newPassword);
    const QString keys = NewPasswordKeys(newPassword, true);
    return CallForValue<bool>(context, false, [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        const QByteArray key = Scram::SessionSealKey(Scram::Sha256(context.SessionToken.toLatin1()));
        return proxy.InterfaceEmployeeModifyPassword(versionNo, context.UserDatabaseCode, employeeNo, QString(),
                                                     Scram::SealKeys(key, keys));
    });
}

void CallInterfaceGetUserDatabaseInfo(TServerCallContext &context, TClientDataSet &dataSet)
{
    TPacketVariant reply;
    TServerCallSteps steps;
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceGetUserDatabaseInfo(versionNo, context.UserDatabaseCode);
    };
    steps.accept = [&] {
        LoadReply(dataSet, reply);
        // The salts and counts of the employees' keys: the log-in then proves a password in
        // one call (CallServerLogIn).
        context.EmployeeLogInKeys.clear();
        const TField *keys = dataSet.Active() && !dataSet.IsEmpty()
                                 ? dataSet.FindField(QStringLiteral("EmployeeLogInKeys"))
                                 : nullptr;
        for (const QString &entry : keys ? keys->AsString().split(u';', Qt::SkipEmptyParts) : QStringList()) {
            const int dollar = int(entry.indexOf(u'$'));
            if (dollar > 0)
                context.EmployeeLogInKeys.insert(entry.left(dollar).toInt(), entry.mid(dollar + 1));
        }
    };
    RunServerCall(context, steps);
}

QString CallInterfaceGetSystemParameter(TServerCallContext &context, const QString &systemParameterCode)
{
    return CallForValue<QString>(context, QString(), [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceGetSystemParameter(versionNo, context.UserDatabaseCode, systemParameterCode);
    });
}

QString GetSystemParameter(TServerCallContext &context, const QString &systemParameterCode)
{
    return CallInterfaceGetSystemParameter(context, systemParameterCode);
}

void CallInterfaceGetSystemDataByIndex(TServerCallContext &context, int index, qint32 &editCount,
                                       TPacketVariant &packet)
{
    TPacketVariant reply;
    qint32 counter = editCount;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] {
        packet.reset();
        reply.reset();
        counter = editCount;
    };
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceGetSystemDataByIndex(versionNo, index, counter);
    };
    steps.accept = [&] {
        packet = DecompressVariantData(reply);
        editCount = counter;
    };
    RunServerCall(context, steps);
}

bool CallInterfaceGetSystemDataByIndexList(TServerCallContext &context, const QList<int> &indexes, qint32 &editCount,
                                           std::vector<TPacketVariant> &packets)
{
    QStringList list;
    for (const int index : indexes)
        list << QString::number(index);
    TPacketVariant reply;
    qint32 counter = editCount;
    std::vector<TPacketVariant> tables;
    TServerCallSteps steps;
    steps.beforeAttempt = [&] {
        reply.reset();
        counter = editCount;
    };
    steps.call = [&](qint32 &versionNo) {
        reply = GetServerMethods(context).InterfaceGetSystemDataByIndexList(versionNo, list.join(u','), counter);
        // Read within the attempt: a reply that does not decode fails it.
        tables.clear();
        const TPacketVariant unpacked = DecompressVariantData(reply);
        if (!unpacked)
            return;
        const auto rows = ViewBlobRows(*unpacked);
        if (!rows || rows->size() != size_t(indexes.size()))
            throw EAppError(QStringLiteral("The server sent %1 system tables for %2 asked.")
                                .arg(rows ? rows->size() : 0)
                                .arg(indexes.size()));
        for (const std::optional<QByteArrayView> &table : *rows)
            tables.push_back(table && !table->isEmpty() ? TPacketVariant(table->toByteArray()) : TPacketVariant());
    };
    bool answered = false;
    steps.accept = [&] {
        packets = std::move(tables);
        editCount = counter;
        answered = true;
    };
    RunServerCall(context, steps);
    return answered;
}

qint32 CallInterfaceGetSystemDataEditCount(TServerCallContext &context)
{
    return CallForValue<qint32>(context, 0, [](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.InterfaceGetSystemDataEditCount(versionNo);
    });
}

QString CallServerGetBaiduApiAccessToken(TServerCallContext &context)
{
    return CallForValue<QString>(context, QString(), [&](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.ServerGetBaiduApiAccessToken(versionNo, context.UserDatabaseCode);
    });
}

qint32 CallServerGetHttpPortNo(TServerCallContext &context)
{
    return CallForValue<qint32>(context, 0, [](TServerMethodsBaseClient &proxy, qint32 &versionNo) {
        return proxy.ServerGetHttpPortNo(versionNo);
    });
}
