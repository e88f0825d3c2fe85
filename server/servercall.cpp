#include "server/servercall.h"

#include "platform/errors.h"

namespace {
const QString CrLf = QStringLiteral("\r\n");
} // namespace

TServerMethodsBaseClient &GetServerMethods(TServerCallContext &context)
{
    if (context.ServerConnection.Connected() && context.ServerMethodsClient)
        return *context.ServerMethodsClient;
    context.ServerConnection.Open();
    // reset() clears the pointer before it frees the old proxy.
    context.ServerMethodsClient.reset();
    context.ServerMethodsClient = std::make_unique<TServerMethodsBaseClient>(context.ServerConnection);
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

bool TestServerConnection(TServerCallContext &context, const QString &host, int port)
{
    bool answer = false;
    context.ServerConnection.SetHostName(host);
    context.ServerConnection.SetPort(port);
    context.ServerConnection.Close();
    try {
        answer = GetServerMethods(context).TestConnectToServer();
    } catch (const EAppError &e) {
        context.ServerConnection.Close();
        ShowConnectionBox(context, e.message());
        answer = false;
    }
    AfterServerCall(context);
    return answer;
}

TAttemptEnd RunServerCall(TServerCallContext &context, const TServerCallSteps &steps)
{
    TAttemptEnd end = TAttemptEnd::Failed;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (steps.beforeAttempt)
            steps.beforeAttempt();
        bool finished = false;
        try {
            qint32 versionNo = ClientVersionNo;
            steps.call(versionNo);
            if (!steps.checkVersion || CheckServerVersionNo(context, versionNo)) {
                if (steps.accept)
                    steps.accept();
                end = TAttemptEnd::Succeeded;
            } else {
                end = TAttemptEnd::VersionMismatch;
            }
            finished = true; // an answer, matching or not, is never followed by another attempt
        } catch (const EAppError &e) {
            context.ServerConnection.Close();
            if (attempt == 2) {
                ShowConnectionBox(context, e.message());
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
