#include "server/servercall.h"

#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcrequestidentity.h"
#include "platform/rpc/rpcwait.h"

#include <QRegularExpression>

namespace {
const QString CrLf = QStringLiteral("\r\n");

// The user's line for a failure, by what failed; the language table holds each.
QString FailureLine(const EAppError &error)
{
    if (const auto *transport = dynamic_cast<const ETransportError *>(&error)) {
        switch (transport->failure()) {
        case TTransportFailure::Unreachable:
            return QStringLiteral("连接服务器失败。");
        case TTransportFailure::TimedOut:
            return QStringLiteral("服务器在规定的时间内没有应答。");
        case TTransportFailure::Lost:
            return QStringLiteral("与服务器的连接中断了。");
        case TTransportFailure::Cancelled:
            return QStringLiteral("已取消等待服务器的应答。");
        case TTransportFailure::Busy:
            return QStringLiteral("上一个服务器请求还在等待应答。");
        case TTransportFailure::Other:
            break;
        }
        return QStringLiteral("服务器的应答不合规则。");
    }
    if (dynamic_cast<const EServerError *>(&error))
        return QStringLiteral("服务器报告了一个错误。");
    if (dynamic_cast<const EDecodeError *>(&error) || dynamic_cast<const EDecompressionError *>(&error) ||
        dynamic_cast<const EReadError *>(&error))
        return QStringLiteral("服务器的应答无法读取。");
    return QStringLiteral("服务器请求失败。");
}

// Restores the connection's time-outs when a short test ends.
class TTimeoutsRestorer {
public:
    TTimeoutsRestorer(TRpcConnection &connection, const TRpcTimeouts &during)
        : m_connection(connection), m_saved(connection.Timeouts())
    {
        m_connection.SetTimeouts(during);
    }
    ~TTimeoutsRestorer() { m_connection.SetTimeouts(m_saved); }
    TTimeoutsRestorer(const TTimeoutsRestorer &) = delete;
    TTimeoutsRestorer &operator=(const TTimeoutsRestorer &) = delete;

private:
    TRpcConnection &m_connection;
    TRpcTimeouts m_saved;
};
} // namespace

QString CallFailureText(const TServerCallContext &context, const EAppError &error)
{
    QString technical = error.message();
    if (!error.detail().isEmpty())
        technical += QStringLiteral(" (") + error.detail() + u')';
    if (const std::optional<qint64> limitMs = StoppedQueryTimeLimitMs(error)) {
        // Whole seconds as such, a limit below them with its fraction.
        const QString seconds = *limitMs % 1000 == 0 ? QString::number(*limitMs / 1000)
                                                     : QString::number(double(*limitMs) / 1000.0, 'g', 6);
        return context.TranslateText(QStringLiteral("服务器在 %1 秒后停止了该查询。请缩小查询的范围后再试。"))
                   .arg(seconds) +
               CrLf + technical;
    }
    return context.TranslateText(FailureLine(error)) + CrLf + technical;
}

bool IsCancelledCall(const EAppError &error)
{
    const auto *transport = dynamic_cast<const ETransportError *>(&error);
    return transport && transport->failure() == TTransportFailure::Cancelled;
}

bool IsRefusedCall(const EAppError &error)
{
    const auto *server = dynamic_cast<const EServerError *>(&error);
    return server && !server->ClosedConnection();
}

std::optional<qint64> StoppedQueryTimeLimitMs(const EAppError &error)
{
    if (!IsRefusedCall(error))
        return std::nullopt;
    // The stand-in's words for a statement it stopped (docs/rpc-frames.md).
    static const QRegularExpression stopped(QStringLiteral("time limit of (\\d+) ms"));
    const QRegularExpressionMatch match = stopped.match(error.message());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(ms) : std::nullopt;
}

TServerMethodsBaseClient &GetServerMethods(TServerCallContext &context)
{
    if (context.ServerConnection.Connected() && context.ServerMethodsClient)
        return *context.ServerMethodsClient;
    context.ServerConnection.Open();
    // reset() clears the pointer before it frees the old proxy.
    context.ServerMethodsClient.reset();
    context.ServerMethodsClient = std::make_unique<TServerMethodsBaseClient>(context.ServerConnection);
    // A new connection to the own server resumes the session: a second attempt, a reconnect
    // and a restarted server go on without the user typing again. A partner's server never
    // sees the token.
    if (!context.SessionToken.isEmpty() && context.ServerConnection.HostName() == context.CurrentServerAddress &&
        context.ServerConnection.Port() == context.CurrentServerPort) {
        // Outside the user's request: the resume must neither take the identity a resent
        // request carries nor count as that request's answer.
        const TRpcRequestPause ownCall(context.ServerConnection);
        qint32 versionNo = ClientVersionNo;
        if (!context.ServerMethodsClient->ServerResumeSession(versionNo, context.SessionToken))
            context.SessionToken.clear(); // ended (log-out, password change, idle): calls are refused
    }
    return *context.ServerMethodsClient;
}

QString VersionBoxText(const TServerCallContext &context, qint32 serverVersionNo)
{
    const QString versionLabel = QStringLiteral("[") + context.TranslateText(QStringLiteral("版本号")) +
                                 QStringLiteral("]: ");
    return context.TranslateText(QStringLiteral("服务器已经升级。")) + CrLf +
           context.TranslateText(QStringLiteral("服务器")) + versionLabel + QString::number(serverVersionNo) + CrLf +
           context.TranslateText(QStringLiteral("您的")) + versionLabel + QString::number(ClientVersionNo) + CrLf +
           context.TranslateText(QStringLiteral("请重新登陆。"));
}

bool CheckServerVersionNo(TServerCallContext &context, qint32 versionNo)
{
    if (versionNo == ClientVersionNo)
        return true;
    context.Ui->ShowErrorMessage(TCallBox::Version, VersionBoxText(context, versionNo));
    context.Ui->RequestProgramEnd();
    return false;
}

QString BuildConnectionErrorText(TServerCallContext &context)
{
    // The last two lines are translated once more as one text after the last was
    // translated alone, as the language table holds them that way.
    context.ConnectionErrorText =
        context.TranslateText(QStringLiteral("无法连接到服务器。")) + CrLf +
        context.TranslateText(QStringLiteral("如果您的设备无法连接网络，请向网络管理员寻求帮助。") + CrLf +
                              context.TranslateText(QStringLiteral(
                                  "如果您的设备可以正常连接网络，则可能是服务器出现了异常，请与软件提供商联系。")));
    return context.ConnectionErrorText;
}

void ShowConnectionBox(TServerCallContext &context, const QString &message)
{
    context.Ui->ShowErrorMessage(TCallBox::Connection, context.ConnectionErrorText + CrLf + message);
}

void AfterServerCall(TServerCallContext &) {}

void ReconnectServer(TServerCallContext &context)
{
    context.ServerConnection.SetHostName(context.CurrentServerAddress);
    context.ServerConnection.SetPort(context.CurrentServerPort);
    context.ServerConnection.Close();
    GetServerMethods(context);
    AfterServerCall(context);
}

bool TestServerConnection(TServerCallContext &context, const QString &host, int port, QString *failureText)
{
    bool answer = false;
    context.ServerConnection.SetHostName(host);
    context.ServerConnection.SetPort(port);
    context.ServerConnection.Close();
    try {
        const TTimeoutsRestorer shortWait(context.ServerConnection, RpcConnectionTestTimeouts);
        TRpcWaitScope waiting(RpcConnectionTestTimeouts.attemptMs);
        answer = GetServerMethods(context).TestConnectToServer();
    } catch (const EAppError &e) {
        context.ServerConnection.Close();
        if (failureText)
            *failureText = CallFailureText(context, e);
        else
            ShowConnectionBox(context, CallFailureText(context, e));
        answer = false;
    }
    AfterServerCall(context);
    return answer;
}

TAttemptEnd RunServerCall(TServerCallContext &context, const TServerCallSteps &steps)
{
    // Both attempts are one request: the server applies it once and answers a resent one
    // from what the first did, never a new request that happens to be equal.
    const TRpcRequestScope request(context.ServerConnection, steps.requestIdentity);
    if (context.ServerConnection.Recorder()) {
        // Recorded to be sent together with others (servercallbatch.h): the request leaves by
        // TRpcCallRecorded; nothing is reset, shown or handed to the caller before it really runs.
        qint32 versionNo = ClientVersionNo;
        steps.call(versionNo);
        throw TRpcCallRecorded{}; // a call that sent nothing runs as it is, later
    }
    TAttemptEnd end = TAttemptEnd::Failed;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (steps.beforeAttempt)
            steps.beforeAttempt();
        bool finished = false;
        try {
            qint32 versionNo = ClientVersionNo;
            {
                // The busy sign and the waiting box last while the attempt talks to the
                // server; the boxes below come after them.
                TRpcWaitScope waiting(context.ServerConnection.Timeouts().attemptMs);
                steps.call(versionNo);
            }
            if (!steps.checkVersion || CheckServerVersionNo(context, versionNo)) {
                if (steps.accept)
                    steps.accept();
                end = TAttemptEnd::Succeeded;
            } else {
                end = TAttemptEnd::VersionMismatch;
            }
            finished = true; // an answer, matching or not, is never followed by another attempt
        } catch (const EAppError &e) {
            // A refusal kept from calls sent together left the connection serving, with the
            // replies of the others still on it.
            const auto *server = dynamic_cast<const EServerError *>(&e);
            if (!server || !server->FromKeptReply())
                context.ServerConnection.Close();
            if (IsRefusedCall(e)) {
                // The server decided: the same request would be refused again, and the
                // connection was never the trouble.
                context.Ui->ShowErrorMessage(TCallBox::Refused, CallFailureText(context, e));
                end = TAttemptEnd::Failed;
                finished = true;
            } else if (attempt == 2 || IsCancelledCall(e)) {
                // A cancel is the user's answer: no second attempt asks them to wait again.
                ShowConnectionBox(context, CallFailureText(context, e));
                end = TAttemptEnd::Failed;
                finished = true;
            } else {
                end = TAttemptEnd::FailedRetrying;
            }
        }
        if (steps.afterAttempt)
            steps.afterAttempt(end);
        AfterServerCall(context);
        if (finished)
            break;
    }
    return end;
}

void ShowHintBox(TServerCallContext &context, int resultNo)
{
    context.Ui->ShowErrorMessage(TCallBox::Hint, GetInterfaceHintText(context, resultNo));
}
